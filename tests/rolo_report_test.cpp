// The calibration report's numbers: the ratio statistics against hand-checked
// tables, the split into all dates and dates within the phase range, the CSV
// table read back by a strict RFC 4180 reader, and the reading of a
// calibration file.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "misc.h"
#include "rolo/rolo_report.h"
#include "rolo/rolo_stats.h"
#include "test_support.h"

using kalmo_test::CaptureStdout;
using kalmo_test::CaseName;
using kalmo_test::LogLine;
using kalmo_test::MaskTimes;
using kalmo_test::NcdfLine;
using kalmo_test::ScopedWorkDir;

namespace {

// A Julian year in seconds, so points kYear apart give slopes per year; added to kT0 it lands six
// hours into 2026-01-01, since 2025 has 365 days.
constexpr double kYear = 365.25 * 86400.0;
constexpr double kDay = 86400.0;
constexpr double kT0 = 1735689600.0;  // 2025-01-01T00:00:00Z
// Marks an expected value as absent in the tables below; ExpectClose then demands a NaN back.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One row of the table-driven statistics test: the input points, each written as time, phase angle
// and ratio, followed by the expected RatioStats fields.
struct StatsCase {
  const char* name;
  std::vector<RatioPoint> points;
  int n;
  double mean, std_dev;  // NaN: none expected
  // The trend is in percent of the mean per year: in NoisyLineByHand a slope of 0.8 per year over
  // a mean of 2.5 gives 32, and its standard error sqrt(residual sum / (n - 2) / sum of squared
  // year offsets) is scaled the same way.
  double trend, trend_se;  // NaN: no trend expected
  // The exact text expected, which is empty in every row that expects a trend.
  const char* no_trend_reason;
  double corr;  // NaN: no correlation expected
  const char* no_corr_reason;
};

// Every figure can be checked by hand; the tolerances only absorb rounding.
const StatsCase kStatsCases[] = {
    {"ConstantRatioHasZeroTrend",
     {{kT0, 10, 0.95}, {kT0 + 50 * kDay, 30, 0.95}, {kT0 + 100 * kDay, 20, 0.95},
      {kT0 + 400 * kDay, 60, 0.95}},
     4, 0.95, 0.0, 0.0, 0.0, "", kNaN, "the ratio does not vary"},
    // 0.95 at the middle date, -1 % of it per year, dates symmetric about it.
    {"LinearDriftIsRecoveredExactly",
     {{kT0, 10, 0.95 * 1.01}, {kT0 + kYear, 20, 0.95}, {kT0 + 2 * kYear, 30, 0.95 * 0.99}},
     3, 0.95, 0.0095, -1.0, 0.0, "", -1.0, ""},
    // Ratios 1, 3, 2, 4 a year apart: slope 0.8 per year, mean 2.5, residuals
    // -0.3, 0.9, -0.9, 0.3, slope error sqrt(1.8 / 2 / 5); phases 10 to 40.
    {"NoisyLineByHand",
     {{kT0, 10, 1.0}, {kT0 + kYear, 20, 3.0}, {kT0 + 2 * kYear, 30, 2.0},
      {kT0 + 3 * kYear, 40, 4.0}},
     4, 2.5, std::sqrt(5.0 / 3.0), 32.0, 100.0 * std::sqrt(0.18) / 2.5, "", 0.8, ""},
    {"TwoDatesHaveNoTrend",
     {{kT0, 10, 0.9}, {kT0 + kYear, 20, 1.0}},
     2, 0.95, 0.1 / std::sqrt(2.0), kNaN, kNaN, "fewer than 3 dates", kNaN,
     "fewer than 3 dates with a phase angle"},
    {"ShortSpanHasNoTrend",
     {{kT0, 10, 0.9}, {kT0 + 10 * kDay, 20, 1.0}, {kT0 + 20 * kDay, 30, 0.95}},
     3, 0.95, 0.05, kNaN, kNaN, "dates span 20 days, less than 30", 0.5, ""},
    {"DatesWithoutPhaseLeaveTheCorrelation",
     {{kT0, kNaN, 0.9}, {kT0 + kYear, 20, 1.0}, {kT0 + 2 * kYear, 30, 0.95}},
     3, 0.95, 0.05, 2.5 / 0.95, 100.0 * std::sqrt(0.001875) / 0.95, "", kNaN,
     "fewer than 3 dates with a phase angle"},
    {"OneDateHasNoSpread", {{kT0, 10, 0.9}}, 1, 0.9, kNaN, kNaN, kNaN, "fewer than 3 dates",
     kNaN, "fewer than 3 dates with a phase angle"},
    {"NoDate", {}, 0, kNaN, kNaN, kNaN, kNaN, "fewer than 3 dates", kNaN,
     "fewer than 3 dates with a phase angle"},
};

// A NaN expectation requires NaN. Otherwise the tolerance is 1e-12 absolute for expected values up
// to 1 in size and relative above that, e.g. 3.2e-11 for a trend of 32.
void ExpectClose(double expected, double actual, const char* what) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << what << " " << actual;
  } else {
    EXPECT_NEAR(actual, expected, 1e-12 * std::fmax(1.0, std::fabs(expected))) << what;
  }
}

class RatioStatsTable : public testing::TestWithParam<StatsCase> {};

TEST_P(RatioStatsTable, MatchesHandComputation) {
  const StatsCase& c = GetParam();
  const RatioStats s = ComputeRatioStats(c.points);
  EXPECT_EQ(s.n, c.n);
  ExpectClose(c.mean, s.mean, "mean");
  ExpectClose(c.std_dev, s.std_dev, "std");
  // A NaN expected trend means none may be reported, and the values are compared only when one is.
  EXPECT_EQ(s.has_trend, !std::isnan(c.trend));
  if (s.has_trend) {
    ExpectClose(c.trend, s.trend, "trend");
    ExpectClose(c.trend_se, s.trend_se, "trend standard error");
  }
  EXPECT_EQ(s.no_trend_reason, c.no_trend_reason);
  // The correlation uses only points with a phase angle: in DatesWithoutPhaseLeaveTheCorrelation
  // two such points leave none, while the trend still uses all three dates.
  EXPECT_EQ(s.has_corr, !std::isnan(c.corr));
  if (s.has_corr) ExpectClose(c.corr, s.corr, "correlation");
  EXPECT_EQ(s.no_corr_reason, c.no_corr_reason);
}

INSTANTIATE_TEST_SUITE_P(Cases, RatioStatsTable, testing::ValuesIn(kStatsCases), CaseName());

TEST(RatioStats, ConstantRatioIsExact) {
  // Identical ratios whose sum does not divide back exactly must still give
  // that ratio, zero spread and zero trend, bit for bit.
  std::vector<RatioPoint> points;
  // Seven dates 40 days apart span 240 days, beyond the 30-day minimum, so a trend is computed and
  // must come out as exactly zero.
  for (int i = 0; i < 7; ++i) points.push_back({kT0 + i * 40 * kDay, 5.0 + i, 0.1});
  const RatioStats s = ComputeRatioStats(points);
  EXPECT_EQ(s.mean, 0.1);
  EXPECT_EQ(s.std_dev, 0.0);
  EXPECT_EQ(s.trend, 0.0);
  EXPECT_EQ(s.trend_se, 0.0);
}

// Three dates, two channels. Date 1 is outside the phase range; in date 2 the
// model irradiance of channel B is a fill value and the observation of
// channel A is missing.
ReportInput ThreeDates() {
  ReportInput input;
  // The first file name holds commas and the second double quotes, so the CSV writer must quote
  // and escape them; the phase angles are 10, 95 and 92 deg.
  input.dates = {
      {kT0, "X_YZ-AGENCY-Town,MOON+OBS,SAT1+IMGR_C_20250101000000_01.nc", 10.0, -45.5, 1.25,
       -3.5},
      {kT0 + kYear, "name with \"quotes\"", 95.0, 60.0, -2.0, 4.0},
      {kT0 + 2 * kYear, "plain.nc", 92.0, -999.0, -999.0, -999.0}};
  input.channels = {{"A", 0.45}, {"B,2", 1.6}};
  // The irradiances are laid out date-major at index date * 2 + channel, and -999 is the fill
  // value that drops that date for that channel.
  input.irr_obs = {1.0 / 3.0, 2e-3, 0.9, 2.1e-3, -999.0, 1.9e-3};
  input.irr_rolo = {0.35, 2.2e-3, 1.0, 2.0e-3, 0.37, -999.0};
  return input;
}

TEST(ChannelStats, AllDatesAndInRangeDates) {
  const ReportInput input = ThreeDates();
  const std::vector<ChannelStats> stats = ComputeChannelStats(input);
  ASSERT_EQ(stats.size(), 2u);
  // A: dates 0 and 1 usable, date 1 outside 2-92 deg.
  EXPECT_EQ(stats[0].all.n, 2);
  // Channel A ratios are (1/3)/0.35 on date 0 and 0.9/1.0 on date 1; date 2 has no observation.
  EXPECT_DOUBLE_EQ(stats[0].all.mean, (1.0 / 3.0 / 0.35 + 0.9) / 2.0);
  // Only date 0 is in range: date 1 has phase 95 deg, above the 92 deg upper limit that
  // InRangeLabel reports.
  EXPECT_EQ(stats[0].in_range.n, 1);
  // B: dates 0 and 1 usable.
  EXPECT_EQ(stats[1].all.n, 2);
  // For B the ratios 2e-3/2.2e-3 and 2.1e-3/2.0e-3 are used; date 2 drops out through its model
  // fill value.
  EXPECT_EQ(stats[1].in_range.n, 1);
  EXPECT_EQ(InRangeLabel(input), "phase 2-92 deg");
  // Mean and std are printed with %#.10g, ten significant digits with trailing zeros kept, and
  // with two dates both reasons appear in parentheses.
  EXPECT_EQ(StatsLine("A", "all dates", stats[0].all),
            "A all dates: n = 2, mean = " + StrPrintf("%#.10g", stats[0].all.mean) +
                ", std = " + StrPrintf("%#.10g", stats[0].all.std_dev) +
                ", trend = none (fewer than 3 dates), correlation with phase angle = none "
                "(fewer than 3 dates with a phase angle)");
}

TEST(ChannelStats, LineOfATrend) {
  const RatioStats s = ComputeRatioStats(kStatsCases[2].points);
  // From NoisyLineByHand: mean 2.5 shows as 2.500000000, std sqrt(5/3) as 1.290994449, and the
  // trend error 100 * sqrt(0.18) / 2.5 as 16.97056275 %/year.
  EXPECT_EQ(StatsLine("VN045", "phase 2-92 deg", s),
            "VN045 phase 2-92 deg: n = 4, mean = 2.500000000, std = 1.290994449, "
            "trend = 32.00000000 +/- 16.97056275 %/year, "
            "correlation with phase angle = 0.8000000000");
}

TEST(ReportTable, StrictCsvThatRoundTripsEveryValue) {
  const ReportInput input = ThreeDates();
  std::vector<std::vector<std::string>> rows;
  ASSERT_TRUE(kalmo_test::ReadCsv(ReportTable(input), &rows)) << ReportTable(input);
  // One header row plus one row per date and channel pair, 3 x 2 = 6, with fill values included.
  ASSERT_EQ(rows.size(), 7u);
  const std::vector<std::string> header = {
      "time_utc", "date_s_since_1970", "moon_obs_file", "channel_name",
      "central_wavelength_um", "phase_ang_deg", "sun_selen_lon_deg", "sat_selen_lat_deg",
      "sat_selen_lon_deg", "irr_obs_W_m-2_um-1", "irr_rolo_W_m-2_um-1", "ratio_obs_rolo"};
  EXPECT_EQ(rows[0], header);
  for (size_t r = 1; r < rows.size(); ++r) ASSERT_EQ(rows[r].size(), header.size()) << r;

  const auto value = [](const std::string& cell) { return std::strtod(cell.c_str(), nullptr); };
  for (size_t d = 0; d < 3; ++d) {
    for (size_t c = 0; c < 2; ++c) {
      // Rows run date by date and, within a date, channel by channel, so date d, channel c sits at
      // row 1 + 2d + c.
      const std::vector<std::string>& row = rows[1 + d * 2 + c];
      const ReportDate& date = input.dates[d];
      EXPECT_EQ(row[2], date.obs_file);
      EXPECT_EQ(row[3], input.channels[c].name);
      EXPECT_EQ(value(row[1]), date.time);
      EXPECT_EQ(value(row[4]), input.channels[c].central_wavelength);
      EXPECT_EQ(value(row[5]), date.phase_ang);
      const double obs = input.irr_obs[d * 2 + c];
      const double model = input.irr_rolo[d * 2 + c];
      // Every value comes back bit for bit; a fill value leaves the cell empty.
      EXPECT_EQ(row[9].empty() ? -999.0 : value(row[9]), obs);
      EXPECT_EQ(row[10].empty() ? -999.0 : value(row[10]), model);
      // The ratio cell is empty when either irradiance is a fill value; otherwise it must equal
      // the double quotient obs / model exactly.
      if (obs == -999.0 || model == -999.0) {
        EXPECT_EQ(row[11], "");
      } else {
        EXPECT_EQ(value(row[11]), obs / model);
      }
    }
  }
  EXPECT_EQ(rows[1][0], "2025-01-01T00:00:00Z");
  // kT0 + kYear is 365.25 days later, and 2025 has 365 days, so the quarter day shows as 06:00:00.
  EXPECT_EQ(rows[3][0], "2026-01-01T06:00:00Z");
  // 1/3 needs 17 significant digits, 0.33333333333333331, to parse back to the same double.
  EXPECT_EQ(rows[1][9], "0.33333333333333331");
  EXPECT_EQ(rows[5][6], "");  // Sun longitude of date 2 is a fill value.
  EXPECT_EQ(rows[5][7], "");
}

TEST(ReportTable, NoDateGivesTheHeaderOnly) {
  ReportInput input = ThreeDates();
  input.dates.clear();
  input.irr_obs.clear();
  input.irr_rolo.clear();
  std::vector<std::vector<std::string>> rows;
  ASSERT_TRUE(kalmo_test::ReadCsv(ReportTable(input), &rows));
  EXPECT_EQ(rows.size(), 1u);
}

TEST(ReportPaths, EndingsThatNoCalibrationFileHas) {
  // The .nc ending is replaced by _report plus one extension per output in the same directory, and
  // the commas and plus signs of the name are kept.
  const ReportPaths paths = ReportPathsFor("./results/A,SATCAL+ROLOVISNIR,S+I_X_00.nc");
  EXPECT_EQ(paths.table, "./results/A,SATCAL+ROLOVISNIR,S+I_X_00_report.csv");
  EXPECT_EQ(paths.stats, "./results/A,SATCAL+ROLOVISNIR,S+I_X_00_report.txt");
  EXPECT_EQ(paths.png, "./results/A,SATCAL+ROLOVISNIR,S+I_X_00_report.png");
  EXPECT_EQ(paths.svg, "./results/A,SATCAL+ROLOVISNIR,S+I_X_00_report.svg");
  EXPECT_EQ(paths.script, "./results/A,SATCAL+ROLOVISNIR,S+I_X_00_report.gp");
  EXPECT_EQ(paths.data, "./results/A,SATCAL+ROLOVISNIR,S+I_X_00_report.dat");
}

// The run's calibration file, completed with geometry and model values; the
// second date lies outside the phase range and its second channel has no
// observation, its first no model value.
std::string CompletedCdl() {
  // Each edit goes through ReplaceAll, so a fixture that no longer holds one of these texts fails
  // the test. The second date, 1767268800.5, is 365 days, 12 hours and half a second after kT0,
  // and the last edit lowers the upper phase limit to 90 deg.
  return kalmo_test::ApplyEdits(
      kalmo_test::ReadFixture("KALMO_OUTPUT_created.cdl"),
      {{" date = _, _ ;", " date = 1735689600, 1767268800.5 ;"},
       {" moon_obs_file =\n  \"\",\n  \"\" ;",
        " moon_obs_file =\n  \"A,MOON+OBS,S+I_X_01.nc\",\n  \"B\" ;"},
       {" sat_selen_lat = _, _ ;", " sat_selen_lat = 1.5, -2.25 ;"},
       {" sat_selen_lon = _, _ ;", " sat_selen_lon = 3.5, -4.75 ;"},
       {" sun_selen_lon = _, _ ;", " sun_selen_lon = -45.5, 120.125 ;"},
       {" phase_ang = _, _ ;", " phase_ang = 10.25, 95 ;"},
       {" irr_obs =\n  _, _,\n  _, _ ;", " irr_obs =\n  0.33333333333333331, 2e-06,\n  0.1, _ ;"},
       {" irr_rolo =\n  _, _,\n  _, _ ;", " irr_rolo =\n  0.35, 2.2e-06,\n  _, 3e-06 ;"},
       {"\"92 deg\"", "\"90 deg\""}});
}

TEST(ReportRead, EveryValueOfTheCalibrationFile) {
  ScopedWorkDir dir;
  ASSERT_TRUE(kalmo_test::NcGen(CompletedCdl(), "./results/cal.nc"));
  ReportInput input;
  ASSERT_EQ(KALMO_ROLO_REPORT_READ("./results/cal.nc", &input), 0);
  ASSERT_EQ(input.dates.size(), 2u);
  EXPECT_EQ(input.dates[0].obs_file, "A,MOON+OBS,S+I_X_01.nc");
  EXPECT_EQ(input.dates[1].obs_file, "B");
  EXPECT_EQ(input.dates[1].time, 1767268800.5);
  EXPECT_EQ(input.dates[1].phase_ang, 95.0);
  EXPECT_EQ(input.dates[1].sun_selen_lon, 120.125);
  EXPECT_EQ(input.dates[1].sat_selen_lat, -2.25);
  EXPECT_EQ(input.dates[1].sat_selen_lon, -4.75);
  ASSERT_EQ(input.channels.size(), 2u);
  EXPECT_EQ(input.channels[1].name, "NIR016");
  EXPECT_EQ(input.channels[1].central_wavelength, 1.61);
  // Each placeholder left as _ in the CDL is read back as the fill value -999, in date-major
  // order.
  EXPECT_EQ(input.irr_obs, (std::vector<double>{1.0 / 3.0, 2e-6, 0.1, -999.0}));
  EXPECT_EQ(input.irr_rolo, (std::vector<double>{0.35, 2.2e-6, -999.0, 3e-6}));
  EXPECT_EQ(input.phase_min, 2.0);
  EXPECT_EQ(input.phase_max, 90.0);

  // The table gives back the file's values to the last bit.
  std::vector<std::vector<std::string>> rows;
  ASSERT_TRUE(kalmo_test::ReadCsv(ReportTable(input), &rows));
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[1][9], "0.33333333333333331");
  // Row 4 is date 1, channel B, with no observation; row 3 is date 1, channel A, without a model
  // value; so both ratios are empty.
  EXPECT_EQ(rows[4][9], "");
  EXPECT_EQ(rows[3][10], "");
  EXPECT_EQ(rows[3][11], "");
  EXPECT_EQ(rows[4][11], "");
  // The time 12:00:00.5 is shown rounded up to 12:00:01 rather than cut to 12:00:00.
  EXPECT_EQ(rows[3][0], "2026-01-01T12:00:01Z");
}

// Each case edits the completed CDL so that the read fails at one check, and gives the netCDF
// status and the reason text the log must show.
struct ReadFailureCase {
  const char* name;
  std::vector<kalmo_test::Edit> edits;  // of the completed file; none: not netCDF
  int code;
  const char* cause;
};

// Renaming through ReplaceAll changes every use, so ncgen still accepts the CDL while the reader
// misses the expected name; the shape case also supplies four values so that the date by chan
// variable can be generated.
const ReadFailureCase kReadFailures[] = {
    {"NotNetcdf", {}, -51, "opening: NetCDF: Unknown file format"},
    {"VariableMissing", {{"irr_rolo", "irr_rolx"}}, -49,
     "variable irr_rolo: NetCDF: Variable not found"},
    {"DimensionMissing", {{"lunar_obs_strlen", "obs_strlen"}}, -46,
     "dimension lunar_obs_strlen: NetCDF: Invalid dimension ID or name"},
    {"VariableOfAnotherShape", {{"double phase_ang(date)", "double phase_ang(date, chan)"},
                                {" phase_ang = 10.25, 95 ;", " phase_ang = 1, 2, 3, 4 ;"}},
     -57, "variable phase_ang: not of the calibration file's shape"},
};

class ReportReadFailure : public testing::TestWithParam<ReadFailureCase> {};

TEST_P(ReportReadFailure, LogsTheStatusAndTheReason) {
  const ReadFailureCase& c = GetParam();
  ScopedWorkDir dir;
  if (c.edits.empty()) {
    // Plain text under the .nc name, which the library rejects as an unknown format.
    kalmo_test::WriteFile("./results/cal.nc", "not a netCDF file");
  } else {
    ASSERT_TRUE(kalmo_test::NcGen(kalmo_test::ApplyEdits(CompletedCdl(), c.edits),
                                  "./results/cal.nc"));
  }
  ReportInput input;
  CaptureStdout capture;
  EXPECT_EQ(KALMO_ROLO_REPORT_READ("./results/cal.nc", &input), 1);
  // The log must hold exactly two lines, the status line with its code and a reason line naming
  // the file, with time stamps masked so that they compare equal.
  EXPECT_EQ(MaskTimes(capture.Finish()),
            NcdfLine("KALMO_ROLO_REPORT_READ",
                     "Problem in the reading of the report inputs from the NetCDF file ", c.code) +
                LogLine("KALMO_ROLO_REPORT_READ",
                        std::string("Reason: ./results/cal.nc: ") + c.cause));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportReadFailure, testing::ValuesIn(kReadFailures), CaseName());

}  // namespace
