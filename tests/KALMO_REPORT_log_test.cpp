// The console log line and its netCDF variant, byte for byte.
#include <cstdlib>
#include <regex>

#include <gtest/gtest.h>

#include "KALMO_REPORT.h"
#include "test_support.h"

using kalmo_test::CaptureStdout;
using kalmo_test::MaskTimes;

namespace {

// One expected console line: the routine and message that are passed in, and the text expected
// after the masked stamp and one space.
struct LogCase {
  const char* name;
  const char* routine;
  std::string message;
  const char* expected;  // after the masked time stamp
};

// Messages are padded to 50 characters. A message of exactly 50 reaches the newline with no
// padding, and a routine name too long for its field pushes the separator right rather than being
// cut.
const LogCase kLogCases[] = {
    {"ShortFieldsArePadded", "main", "Cannot find the SRF file",
     " - main                           : Cannot find the SRF file                          \n"},
    {"FiftyCharacterMessageEndsAtNewline", "main", std::string(50, 'm'),
     " - main                           : mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm\n"},
    {"LongRoutineShiftsSeparator", "KALMO_REPORT_CREATE_SANITY_INFO", "x",
     " - KALMO_REPORT_CREATE_SANITY_INFO : x                                                 \n"},
    {"MessageWithNewlineKeepsPadding", "KALMO_INPUT_READ_CHANS", "Cannot find channels to calibrate\n",
     " - KALMO_INPUT_READ_CHANS         : Cannot find channels to calibrate\n                \n"},
};

class LogLineTest : public testing::TestWithParam<LogCase> {};

TEST_P(LogLineTest, MatchesLayout) {
  const LogCase& c = GetParam();
  CaptureStdout capture;
  KALMO_REPORT_PRINT_MESSAGE(c.routine, c.message);
  // MaskTimes replaces the real stamp, so the comparison does not depend on the clock.
  EXPECT_EQ(MaskTimes(capture.Finish()),
            std::string(kalmo_test::kMaskedTime) + " " + c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LogLineTest, testing::ValuesIn(kLogCases), kalmo_test::CaseName());

// Sixty characters exceed the 50-character field, so the message is written whole and the line
// grows instead.
TEST(LogLine, SixtyCharacterMessageMakesLongerLine) {
  CaptureStdout capture;
  KALMO_REPORT_PRINT_MESSAGE("main", std::string(60, 'x'));
  const std::string line = capture.Finish();
  EXPECT_EQ(line.size(), 118u);  // 117 characters and the newline
  // The message starts at offset 57, after the stamp, the routine field and the separator.
  EXPECT_EQ(line.substr(57), std::string(60, 'x') + "\n");
}

TEST(LogLine, TimeStampIsUtcWhateverTheZone) {
  const char* old_tz = std::getenv("TZ");
  const std::string saved = old_tz ? old_tz : "";
  // The zone change only reaches the C time functions after tzset.
  setenv("TZ", "Asia/Kolkata", 1);  // a zone with a half-hour offset
  tzset();
  CaptureStdout capture;
  KALMO_REPORT_PRINT_MESSAGE("main", "m");
  const std::string line = capture.Finish();
  // TZ is restored before any assertion can end the test, so a failed check cannot leave the zone
  // changed for later tests.
  if (old_tz) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  ASSERT_TRUE(std::regex_search(line, std::regex(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ )")));
  const time_t now = time(nullptr);
  struct tm utc;
  gmtime_r(&now, &utc);
  // Minutes agree in UTC (the local zone would differ by 30 minutes);
  // allow for a minute that turns over between the two readings.
  const int logged_minute = std::stoi(line.substr(14, 2));
  // The minute after the logged one is also accepted, because the clock is read after the line is
  // logged. For example, a logged 59 passes against a UTC minute of 0, since (59 + 1) % 60 = 0.
  EXPECT_TRUE(logged_minute == utc.tm_min || (logged_minute + 1) % 60 == utc.tm_min)
      << line;
}

struct NcdfCase {
  const char* name;
  int code;
  const char* expected_message;
};

// The code is right-aligned in four characters: 2 becomes "   2", -51 becomes " -51", and -101
// fills the whole field.
const NcdfCase kNcdfCases[] = {
    {"SingleDigit", 2, "Problem in the opening of the NetCDF file    2"},
    {"NegativeTwoDigits", -51, "Problem in the opening of the NetCDF file  -51"},
    {"FourCharacters", -101, "Problem in the opening of the NetCDF file -101"},
};

class NcdfLineTest : public testing::TestWithParam<NcdfCase> {};

TEST_P(NcdfLineTest, AppendsRightAlignedCode) {
  const NcdfCase& c = GetParam();
  CaptureStdout capture;
  KALMO_REPORT_PRINT_NCDF_STD_MESSAGE("KALMO_INPUT_READ_OBS",
                                      "Problem in the opening of the NetCDF file ", c.code);
  EXPECT_EQ(MaskTimes(capture.Finish()),
            kalmo_test::LogLine("KALMO_INPUT_READ_OBS", c.expected_message));
}

INSTANTIATE_TEST_SUITE_P(Cases, NcdfLineTest, testing::ValuesIn(kNcdfCases), kalmo_test::CaseName());

TEST(ReasonLine, NamesFileAndCauseWithUnprintableBytesEscaped) {
  CaptureStdout capture;
  // The file name and cause are joined after "Reason: " with ": ". Tab, DEL, a lone 0xC3 byte and
  // the cause's newline are each written as \x and two uppercase hex digits.
  LogReason("KALMO_INPUT_READ_OBS", std::string("./data/a\tb\x7f\xc3", 12),
            "expected (col, row, chan)\n");
  EXPECT_EQ(MaskTimes(capture.Finish()),
            kalmo_test::LogLine("KALMO_INPUT_READ_OBS",
                                "Reason: ./data/a\\x09b\\x7F\\xC3: expected (col, row, chan)\\x0A"));
}

}  // namespace
