// The sanity-check file of a channel: its creation, the check of the user's
// irradiance, and the seven-line block of each observation, byte for byte.
#include <climits>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "KALMO_INIT_STRUCT.h"
#include "KALMO_REPORT.h"
#include "KALMO_SANITY_CHECKS.h"
#include "test_support.h"

using kalmo_test::CaptureStdout;
using kalmo_test::LogLine;
using kalmo_test::ReasonLine;
using kalmo_test::MaskTimes;
using kalmo_test::ReadFile;
using kalmo_test::ScopedWorkDir;
using kalmo_test::WriteFile;

namespace {

// The text of each name is the first line of the block written for that observation.
const char kFirst[] = "X_YZ-AGENCY-Town,MOON+OBS,SAT1+IMGR_C_AGCY_20130314120000_01.nc";
const char kSecond[] = "X_YZ-AGENCY-Town,MOON+OBS,SAT1+IMGR_C_AGCY_20140820231500_01.nc";
// The path the creation call is expected to return for SAT1, IMGR and VIS1. It lies under
// ./results, relative to the working folder.
const char kPath[] = "./results/sanity_check_SAT1+IMGR+VIS1.info";
// The block header has a 40-character quantity column and two 25-character value columns, and the
// last column is padded too.
const char kHeader[] =
    "Quantity                                User                     Imgt Processing          \n";

// A reset channel list given only the satellite and instrument that appear in the sanity file
// name.
stList_Chans Sat1Imgr() {
  stList_Chans chans;
  KALMO_INIT_STRUCT_LIST_CHANS(&chans);
  chans.pcSat = "SAT1";
  chans.pcInstr = "IMGR";
  return chans;
}

// Only the four quantities the block compares are set; every other field keeps its reset value.
stKALMO_BASIC_OUTPUTS User(double irr, long dc, double offset, long pixels) {
  stKALMO_BASIC_OUTPUTS basic;
  KALMO_INIT_STRUCT_KALMO_BASIC_OUTPUTS(&basic);
  basic.dIrr_OBS = irr;
  basic.lDC_OBS = dc;
  basic.dOffDC_OBS = offset;
  basic.lNumPix_OBS = pixels;
  return basic;
}

stKALMO_BASIC_OUTPUTS_IMGT Own(double irr, long dc, double offset, long pixels) {
  // The aggregate order is irradiance, count, offset, then pixels.
  return {irr, dc, offset, pixels};
}

// All four values are left at their fill values, which the block prints as -999.
stKALMO_BASIC_OUTPUTS_IMGT OwnFill() {
  stKALMO_BASIC_OUTPUTS_IMGT own;
  KALMO_INIT_STRUCT_KALMO_BASIC_OUTPUTS_IMGT(&own);
  return own;
}

// Creates the file of channel VIS1, appends one block and returns the line of
// the block that starts with line_start.
std::string AppendOne(const stKALMO_BASIC_OUTPUTS& user, const stKALMO_BASIC_OUTPUTS_IMGT& own,
                      const std::string& line_start) {
  std::string path;
  const stList_Chans chans = Sat1Imgr();
  // The creation call sets path, and the block is appended to whatever path it returns.
  EXPECT_EQ(KALMO_REPORT_CREATE_SANITY_INFO(&chans, "VIS1", &path), 0);
  EXPECT_EQ(KALMO_SANITY_CHECKS(&user, &own, kFirst, path), 0);
  const std::string text = ReadFile(path);
  const size_t at = text.find(line_start);
  EXPECT_NE(at, std::string::npos) << text;
  // Returns the line with its newline, or an empty result when the line is missing. If no newline
  // follows, npos + 1 wraps to 0, so substr takes the rest of the text.
  return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) + 1 - at);
}

TEST(SanityCheckFile, WorkedExampleByteForByte) {
  ScopedWorkDir dir;
  CaptureStdout capture;
  std::string path;
  const stList_Chans chans = Sat1Imgr();
  ASSERT_EQ(KALMO_REPORT_CREATE_SANITY_INFO(&chans, "VIS1", &path), 0);
  EXPECT_EQ(path, kPath);
  // Creating the file writes nothing into it; lines are only added by KALMO_SANITY_CHECKS.
  EXPECT_EQ(ReadFile(path), "");

  stKALMO_BASIC_OUTPUTS first = User(3.61e-7, 73102, 29.875, 37);
  stKALMO_BASIC_OUTPUTS_IMGT first_own = Own(3.6e-7, 73080, 30.0, 36);
  // Real values print with 18 decimals, so 3.61e-7 becomes 0.000000361000000000. Counts print as
  // plain integers.
  EXPECT_EQ(KALMO_SANITY_CHECKS(&first, &first_own, kFirst, path), 0);
  // The user irradiance is at d_FillValue, so it is logged as missing, yet the call still returns
  // 0 and writes the block.
  stKALMO_BASIC_OUTPUTS second = User(d_FillValue, i_FillValue, d_FillValue, i_FillValue);
  stKALMO_BASIC_OUTPUTS_IMGT second_own = OwnFill();
  EXPECT_EQ(KALMO_SANITY_CHECKS(&second, &second_own, kSecond, path), 0);

  // Each block is the file name, the header, four quantity lines and a blank line. Blocks follow
  // one another in the order of the calls.
  const std::string expected =
      std::string(kFirst) + "\n" + kHeader +
      "Observed Irradiance                     0.000000361000000000     0.000000360000000000     \n"
      "Observed DC                             73102                    73080                    \n"
      "DC Offset                               29.875000000000000000    30.000000000000000000    \n"
      "Total number of pixels                  37                       36                       \n"
      "\n" +
      kSecond + "\n" + kHeader +
      "Observed Irradiance                     -999.000000000000000000  -999.000000000000000000  \n"
      "Observed DC                             -999                     -999                     \n"
      "DC Offset                               -999.000000000000000000  -999.000000000000000000  \n"
      "Total number of pixels                  -999                     -999                     \n"
      "\n";
  EXPECT_EQ(ReadFile(path), expected);
  // Exactly two log lines are expected: the file creation and the missing irradiance of the second
  // observation. The first observation logs nothing.
  EXPECT_EQ(MaskTimes(capture.Finish()),
            LogLine("KALMO_REPORT_CREATE_SANITY_INFO", std::string("Created text file ") + kPath) +
                LogLine("KALMO_SANITY_CHECKS",
                        std::string("COMPULSORY INFORMATION Irr_OBS MISSING IN FILE ") + kSecond));
}

struct IrradianceCase {
  const char* name;
  double irr;
  bool missing;
};

// An irradiance counts as missing at or below -999. So -998.9 and 0 count as present and -1000
// counts as missing, while NaN is treated as present.
const IrradianceCase kIrradianceCases[] = {
    {"FillValueIsMissing", -999.0, true},
    {"JustAboveIsPresent", -998.9, false},
    {"BelowFillValueIsMissing", -1000.0, true},
    {"NanIsPresent", std::nan(""), false},
    {"ZeroIsPresent", 0.0, false},
};

class MissingIrradianceTest : public testing::TestWithParam<IrradianceCase> {};

TEST_P(MissingIrradianceTest, LogsAndStillAppends) {
  ScopedWorkDir dir;
  // The file is created empty beforehand because KALMO_SANITY_CHECKS opens it for appending.
  WriteFile(kPath, "");
  const stKALMO_BASIC_OUTPUTS user = User(GetParam().irr, 1, 1.0, 1);
  const stKALMO_BASIC_OUTPUTS_IMGT own = OwnFill();
  CaptureStdout capture;
  EXPECT_EQ(KALMO_SANITY_CHECKS(&user, &own, kFirst, kPath), 0);
  const std::string expected_log =
      GetParam().missing
          ? LogLine("KALMO_SANITY_CHECKS",
                    std::string("COMPULSORY INFORMATION Irr_OBS MISSING IN FILE ") + kFirst)
          : "";
  EXPECT_EQ(MaskTimes(capture.Finish()), expected_log);
  // rfind from position 0 checks that the file begins with kFirst, which shows the block is
  // written whether or not the irradiance is missing.
  EXPECT_EQ(ReadFile(kPath).rfind(kFirst, 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingIrradianceTest, testing::ValuesIn(kIrradianceCases),
                         kalmo_test::CaseName());

struct WideCase {
  const char* name;
  stKALMO_BASIC_OUTPUTS user;
  stKALMO_BASIC_OUTPUTS_IMGT own;
  const char* line_start;
  const char* expected_line;
};

// Each value is left-aligned in a 25-character field with no separator. A 26-character text such
// as 1234567 with 18 decimals therefore runs straight into the next column, and NaN prints as
// "nan" padded to 25.
const WideCase kWideCases[] = {
    // 26 characters push the own column one place to the right.
    {"OffsetPushesColumn", User(1.0, 1, 1234567.0, 1), Own(1.0, 1, 30.0, 1), "DC Offset",
     "DC Offset                               1234567.000000000000000000"
     "30.000000000000000000    \n"},
    {"NanOffset", User(1.0, 1, 30.0, 1), Own(1.0, 1, std::nan(""), 1), "DC Offset",
     "DC Offset                               30.000000000000000000    "
     "nan                      \n"},
    // Texts beyond 29 characters are written whole.
    {"HugeValuesWhole", User(1.0, 1, 1e12, 1), Own(1.0, 1, -1e9, 1), "DC Offset",
     "DC Offset                               1000000000000.000000000000000000"
     "-1000000000.000000000000000000\n"},
    {"CountsAtIntLimits", User(1.0, INT_MAX, 1.0, 1), Own(1.0, INT_MIN, 1.0, 1), "Observed DC",
     "Observed DC                             2147483647               "
     "-2147483648              \n"},
};

class WideValueTest : public testing::TestWithParam<WideCase> {};

TEST_P(WideValueTest, PrintedWhole) {
  ScopedWorkDir dir;
  CaptureStdout capture;
  // AppendOne creates a fresh file in the scoped folder, so each case reads back only its own
  // block.
  EXPECT_EQ(AppendOne(GetParam().user, GetParam().own, GetParam().line_start),
            GetParam().expected_line);
}

INSTANTIATE_TEST_SUITE_P(Cases, WideValueTest, testing::ValuesIn(kWideCases),
                         kalmo_test::CaseName());

TEST(SanityCheckFile, CountBeyondIntPrintedInFullWhereLongHoldsIt) {
  // The guard must come first because 8589934588 does not fit in a 32-bit long. Where long has 64
  // bits the count prints in full rather than cut to int.
  if (sizeof(long) < 8) GTEST_SKIP() << "long has 32 bits in this build";
  ScopedWorkDir dir;
  CaptureStdout capture;
  const long big = static_cast<long>(8589934588LL);  // skipped where long has 32 bits
  EXPECT_EQ(AppendOne(User(1.0, big, 1.0, 1), Own(1.0, big, 1.0, 1), "Observed DC"),
            "Observed DC                             8589934588               "
            "8589934588               \n");
}

TEST(SanityCheckFile, RecreationEmptiesAnEarlierFile) {
  ScopedWorkDir dir;
  // Text left from an earlier run must be gone after creation, so creation truncates the file
  // rather than adding to it.
  WriteFile(kPath, "left from an earlier run\n");
  CaptureStdout capture;
  std::string path;
  const stList_Chans chans = Sat1Imgr();
  EXPECT_EQ(KALMO_REPORT_CREATE_SANITY_INFO(&chans, "VIS1", &path), 0);
  EXPECT_EQ(ReadFile(kPath), "");
}

TEST(SanityCheckFile, ResultsFolderThatCannotBeWritten) {
  ScopedWorkDir dir(false);  // no ./results/
  CaptureStdout capture;
  std::string path;
  const stList_Chans chans = Sat1Imgr();
  // Creation fails with 1 but still sets the path. The later append then fails on its own with 1,
  // and each failure logs a line plus a reason carrying the system error text.
  EXPECT_EQ(KALMO_REPORT_CREATE_SANITY_INFO(&chans, "VIS1", &path), 1);
  EXPECT_EQ(path, kPath);
  const stKALMO_BASIC_OUTPUTS user = User(1.0, 1, 1.0, 1);
  const stKALMO_BASIC_OUTPUTS_IMGT own = OwnFill();
  EXPECT_EQ(KALMO_SANITY_CHECKS(&user, &own, kFirst, kPath), 1);
  EXPECT_EQ(MaskTimes(capture.Finish()),
            LogLine("KALMO_REPORT_CREATE_SANITY_INFO", "Cannot create the sanity check file") +
                ReasonLine("KALMO_REPORT_CREATE_SANITY_INFO", kPath, "No such file or directory") +
                LogLine("KALMO_REPORT_UPDATE_SANITY_INFO",
                        "Cannot open the sanity check file for appending information") +
                ReasonLine("KALMO_REPORT_UPDATE_SANITY_INFO", kPath, "No such file or directory"));
}

TEST(SanityCheckFile, BlockThatCannotBeWrittenIsAFailure) {
  const stKALMO_BASIC_OUTPUTS user = User(1.0, 1, 1.0, 1);
  const stKALMO_BASIC_OUTPUTS_IMGT own = OwnFill();
  CaptureStdout capture;
  // Opening /dev/full succeeds but writing to it fails with no space left. That write failure is
  // expected to return 1 and to be logged under the same message as a failed open.
  EXPECT_EQ(KALMO_REPORT_UPDATE_SANITY_INFO("/dev/full", &user, &own, kFirst), 1);
  EXPECT_EQ(MaskTimes(capture.Finish()),
            LogLine("KALMO_REPORT_UPDATE_SANITY_INFO",
                    "Cannot open the sanity check file for appending information") +
                ReasonLine("KALMO_REPORT_UPDATE_SANITY_INFO", "/dev/full",
                           "No space left on device"));
}

}  // namespace
