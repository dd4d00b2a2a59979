// The lunar model's tables compiled into the executable, and their CSV reader.
#include "rolo/rolo_data.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// Every file of data/rolo/ is embedded byte for byte, header included.
TEST(RoloTable, EmbedsEveryFileUnchanged) {
  // Each embedded table is compared with the file of the same name under data/rolo, so a file
  // edited on disk but not embedded again fails here.
  for (const char* name :
       {"rolo_bands.csv", "rolo_constants.csv", "apollo16_soil_62231.csv",
        "apollo_breccia.csv", "wehrli_1985_asc.csv", "iau_moon_rotation_base.csv",
        "iau_moon_rotation_terms.csv"}) {
    SCOPED_TRACE(name);
    const std::string on_disk =
        kalmo_test::ReadFile(std::string(KALMO_FIXTURE_DIR) + "/../../data/rolo/" + name);
    // Unknown names also give an empty string, so an empty read would let the comparison pass
    // without this check.
    ASSERT_FALSE(on_disk.empty());
    EXPECT_EQ(RoloTable(name), on_disk);
  }
  // A name outside the table list, even another file of that directory, yields an empty string
  // rather than an error.
  EXPECT_EQ(RoloTable("README.md"), "");
  EXPECT_EQ(RoloTable("no_such.csv"), "");
}

TEST(RoloLoadTable, ReadsColumnsAndNamedValues) {
  RoloCsv bands;
  std::string cause;
  // Status 0 means success; on failure the cause is streamed into the assertion message.
  ASSERT_EQ(RoloLoadTable("rolo_bands.csv", &bands, &cause), 0) << cause;
  std::vector<double> wavelengths;
  ASSERT_EQ(RoloCsvNumbers(bands, "wavelength_nm", &wavelengths, &cause), 0) << cause;
  // 32 bands, from 350 nm to 2383.6 nm; exact equality holds because both sides come from the same
  // decimal text.
  ASSERT_EQ(wavelengths.size(), 32u);
  EXPECT_EQ(wavelengths.front(), 350.0);
  EXPECT_EQ(wavelengths.back(), 2383.6);

  RoloCsv constants;
  ASSERT_EQ(RoloLoadTable("rolo_constants.csv", &constants, &cause), 0) << cause;
  double au = 0.0;
  // Finds the row whose "name" field is astronomical_unit_km and reads its "value" column.
  ASSERT_EQ(RoloCsvValue(constants, "name", "astronomical_unit_km", "value", &au, &cause), 0);
  EXPECT_EQ(au, 149597870.7);

  EXPECT_EQ(RoloLoadTable("missing.csv", &constants, &cause), 1);
  EXPECT_EQ(cause, "no such table");
}

struct CsvCase {
  const char* name;
  const char* text;
  const char* cause;  // empty: parses, and column "v" holds 1.5 and -2e3
};

// Row numbers in the messages count data lines from 1, without the header: in ShortRow the line
// "b" is row 2. The offending field is echoed as it stands, so LeadingBlank shows two spaces and
// EmptyField ends after the colon.
const CsvCase kCsvCases[] = {
    {"Plain", "k,v\na,1.5\nb,-2e3\n", ""},
    {"CrlfAndBlankLines", "k,v\r\n\r\na,1.5\r\nb,-2e3", ""},
    {"Empty", "", "no header line"},
    {"BlankOnly", "\n\n", "no header line"},
    {"ShortRow", "k,v\na,1.5\nb\n", "row 2 has 1 fields, the header 2"},
    {"LongRow", "k,v\na,1.5,7\n", "row 1 has 3 fields, the header 2"},
    {"RepeatedColumn", "v,v\n1,2\n", "column v appears twice in the header"},
    {"TrailingText", "k,v\na,1.5x\n", "row 1 of column v is not a number: 1.5x"},
    {"LeadingBlank", "k,v\na, 1.5\n", "row 1 of column v is not a number:  1.5"},
    {"EmptyField", "k,v\na,\n", "row 1 of column v is not a number: "},
    {"NotFinite", "k,v\na,nan\n", "row 1 of column v is not a number: nan"},
};

class RoloCsvTest : public testing::TestWithParam<CsvCase> {};

TEST_P(RoloCsvTest, ParsesOrNamesTheFault) {
  const CsvCase& c = GetParam();
  RoloCsv csv;
  std::vector<double> values;
  std::string cause;
  // A parse failure gives status 1 and skips the column read, so cause keeps the parse message.
  const int status = RoloParseCsv(c.text, &csv, &cause) != 0
                         ? 1
                         : RoloCsvNumbers(csv, "v", &values, &cause);
  if (std::string(c.cause).empty()) {
    ASSERT_EQ(status, 0) << cause;
    EXPECT_EQ(values, (std::vector<double>{1.5, -2e3}));
    // rows holds no header and no blank lines: rows[1] is "b,-2e3" in both passing cases.
    EXPECT_EQ(csv.rows[1][0], "b");
  } else {
    EXPECT_EQ(status, 1);
    EXPECT_EQ(cause, c.cause);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RoloCsvTest, testing::ValuesIn(kCsvCases),
                         kalmo_test::CaseName());

TEST(RoloCsvValue, RefusesMissingOrAmbiguousKeys) {
  RoloCsv csv;
  std::string cause;
  // Parsing accepts the repeated key "b" and the non-number "x"; they are refused only at lookup.
  ASSERT_EQ(RoloParseCsv("name,value\na,1\nb,2\nb,3\nc,x\n", &csv, &cause), 0);
  double value = 0.0;
  EXPECT_EQ(RoloCsvValue(csv, "name", "a", "value", &value, &cause), 0);
  EXPECT_EQ(value, 1.0);
  const std::pair<const char*, const char*> faults[] = {
      {"z", "no row z"}, {"b", "more than one row b"}, {"c", "value of c is not a number: x"}};
  for (const auto& fault : faults) {
    EXPECT_EQ(RoloCsvValue(csv, "name", fault.first, "value", &value, &cause), 1);
    EXPECT_EQ(cause, fault.second);
  }
  // Key "a" exists, so this failure comes from the missing column alone.
  EXPECT_EQ(RoloCsvValue(csv, "name", "a", "unit", &value, &cause), 1);
  EXPECT_EQ(cause, "no column unit");
}

}  // namespace
