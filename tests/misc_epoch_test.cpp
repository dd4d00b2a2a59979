// Conversion of epoch seconds into calendar text, with the rounding carry.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "misc.h"
#include "test_support.h"

namespace {

// One row of the parameterised test: seconds since 1970-01-01T00:00:00 UTC, and the text the
// conversion must give.
struct EpochCase {
  const char* name;
  double time;
  const char* text;
};

const EpochCase kEpochCases[] = {
    {"Epoch", 0.0, "1970-01-01T00:00:00"},
    {"Billion", 1234567890.0, "2009-02-13T23:31:30"},
    {"SecondBeforeEpoch", -1.0, "1969-12-31T23:59:59"},
    {"RoundsDown", 86399.4, "1970-01-01T23:59:59"},
    {"RoundsIntoNextDay", 86399.6, "1970-01-02T00:00:00"},
    {"CarryStopsOnLeapDay", 951782399.7, "2000-02-29T00:00:00"},
    {"HalfSecondCrossesYearEnd", 946684799.5, "2000-01-01T00:00:00"},
    {"DayBeforeEpoch", -86400.0, "1969-12-31T00:00:00"},
    {"HalfSecondBeforeLeapDay2000", 951782399.5, "2000-02-29T00:00:00"},
    // Divisible by 4 but not a leap year: no 29 February to carry into.
    {"HalfSecondBefore1March2100", 4107542399.5, "2100-03-01T00:00:00"},
    {"HalfSecondBefore1March1900", -2203891200.5, "1900-03-01T00:00:00"},
    {"HalfSecondBefore1March2000", 951868799.5, "2000-03-01T00:00:00"},
    {"HalfSecondBefore2100", 4102444799.5, "2100-01-01T00:00:00"},
    {"NegativeCarryIntoMarch1969", -26438400.5, "1969-03-01T00:00:00"},
    {"NegativeHalfSecondBefore1600", -11670912000.5, "1600-03-01T00:00:00"},
    // A fraction of a day that rounds to a whole day carries as well.
    {"TinyNegativeTime", -1e-12, "1970-01-01T00:00:00"},
    {"YearOne", -62135596800.0, "0001-01-01T00:00:00"},
    {"BeyondYear9999", 253402300800.0, "10000-01-01T00:00:00"},
};

class EpochTest : public testing::TestWithParam<EpochCase> {};

TEST_P(EpochTest, GivesCalendarText) {
  // The string starts non-empty, so each case also shows that the call replaces the text instead
  // of appending to it.
  std::string text = "stale";
  epoch_time_in_calendar(GetParam().time, &text);
  EXPECT_EQ(text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, EpochTest, testing::ValuesIn(kEpochCases),
                         kalmo_test::CaseName());

// Not-a-number, infinities and huge values give empty text, and so does -2.2e11, which is earlier
// than the year-one case above.
TEST(Epoch, TimesOutsideTheCalendarGiveEmptyText) {
  for (double time : {std::nan(""), std::numeric_limits<double>::infinity(), -1e300, 1e300,
                      -2.2e11}) {
    std::string text = "stale";
    epoch_time_in_calendar(time, &text);
    // Streaming the time names the failing input in the message.
    EXPECT_EQ(text, "") << time;
  }
}

}  // namespace
