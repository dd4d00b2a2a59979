// The report written beside a calibration file: table, statistics and the
// gnuplot figure, with the cases where no figure can be drawn.
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "misc.h"
#include "rolo/rolo_plot.h"
#include "rolo/rolo_report.h"
#include "test_support.h"

using kalmo_test::CaptureStdout;
using kalmo_test::LogLine;
using kalmo_test::MaskTimes;
using kalmo_test::ReadFile;
using kalmo_test::ScopedWorkDir;
using kalmo_test::WriteFile;

namespace {

namespace fs = std::filesystem;

constexpr double kYear = 365.25 * 86400.0;
const char kCal[] = "./results/X_YZ-AGENCY-Town,SATCAL+ROLOVISNIR,SAT1+IMGR_C_20250101000000_00.nc";

// Eight dates over two years, two channels drifting by -1 and +0.5 % per
// year; the last date lies outside the phase range.
ReportInput TwoYears() {
  ReportInput input;
  input.channels = {{"VN045", 0.45}, {"NIR_16", 1.6}};
  for (int d = 0; d < 8; ++d) {
    const double years = d * 0.3;
    input.dates.push_back({1735689600.0 + years * kYear, StrPrintf("obs_%d.nc", d),
                           d == 7 ? 120.0 : 5.0 + 10.0 * d, 30.0, 1.0, -2.0});
    input.irr_rolo.insert(input.irr_rolo.end(), {2.0e-6, 1.0e-6});
    input.irr_obs.insert(input.irr_obs.end(),
                         {2.0e-6 * 0.95 * (1.0 - 0.01 * years), 1.0e-6 * (1.0 + 0.005 * years)});
  }
  return input;
}

bool Exists(const std::string& path) { return fs::exists(path); }

// Width and height of a PNG file, or {0, 0} when it is not one.
std::pair<int, int> PngSize(const std::string& path) {
  const std::string bytes = ReadFile(path);
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      bytes.compare(12, 4, "IHDR") != 0) {
    return {0, 0};
  }
  const auto be32 = [&](size_t at) {
    int v = 0;
    for (size_t i = 0; i < 4; ++i) v = v * 256 + static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

// No hidden temporary file may stay behind in results/.
void ExpectNoTemporaryFile() {
  for (const auto& entry : fs::directory_iterator("results")) {
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
  }
}

// Sets PATH for the life of the object.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& value) : saved_(std::getenv("PATH")) {
    setenv("PATH", value.c_str(), 1);
  }
  ~ScopedPath() { setenv("PATH", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

struct Outcome {
  int status;
  std::string log;  // with masked time stamps
};
Outcome Report(const ReportInput& input) {
  CaptureStdout capture;
  const int status = KALMO_ROLO_REPORT(kCal, input);
  return {status, MaskTimes(capture.Finish())};
}
bool Logged(const Outcome& outcome, const std::string& lines) {
  return outcome.log.find(lines) != std::string::npos;
}

TEST(ReportFiles, TableStatisticsAndPlot) {
  ScopedWorkDir dir;
  const ReportPaths paths = ReportPathsFor(kCal);
  const Outcome outcome = Report(TwoYears());
  ASSERT_EQ(outcome.status, 0) << outcome.log;

  const std::vector<ChannelStats> stats = ComputeChannelStats(TwoYears());
  EXPECT_NEAR(stats[0].in_range.trend, -1.0 / (1.0 - 0.01 * 0.9), 1e-9);
  const std::string vn045_in_range = StatsLine("VN045", "phase 2-92 deg", stats[0].in_range);
  EXPECT_TRUE(Logged(outcome, LogLine("KALMO_ROLO_REPORT", vn045_in_range))) << outcome.log;
  EXPECT_NE(ReadFile(paths.stats).find("\n" + vn045_in_range + "\n"), std::string::npos);
  EXPECT_EQ(ReadFile(paths.table), ReportTable(TwoYears()));
  EXPECT_TRUE(Logged(outcome, LogLine("KALMO_ROLO_REPORT_PLOT", "Created plot " + paths.png)))
      << outcome.log;

  EXPECT_EQ(PngSize(paths.png), std::make_pair(kPlotWidth, kPlotHeight));
  EXPECT_NE(ReadFile(paths.svg).find("<svg"), std::string::npos);
  // The legend names the channels; gnuplot's own script and data stay for a redraw.
  EXPECT_NE(ReadFile(paths.svg).find("NIR_16"), std::string::npos);
  EXPECT_TRUE(Exists(paths.script));
  EXPECT_TRUE(Exists(paths.data));
  ExpectNoTemporaryFile();
}

TEST(ReportFiles, NoUsableDateNoPlot) {
  ScopedWorkDir dir;
  const ReportPaths paths = ReportPathsFor(kCal);
  // An image of an earlier report must not stay beside the new table.
  WriteFile(paths.png, "old");
  ReportInput input = TwoYears();
  for (double& model : input.irr_rolo) model = -999.0;
  const Outcome outcome = Report(input);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(
      Logged(outcome, LogLine("KALMO_ROLO_REPORT_PLOT", "No plot: no date has both irradiances")))
      << outcome.log;
  EXPECT_TRUE(Exists(paths.table));
  EXPECT_TRUE(Exists(paths.stats));
  EXPECT_FALSE(Exists(paths.png));
  EXPECT_FALSE(Exists(paths.svg));
  EXPECT_FALSE(Exists(paths.script));
  ExpectNoTemporaryFile();
}

TEST(ReportFiles, WithoutGnuplotTableAndStatisticsStillWritten) {
  ScopedWorkDir dir;
  const ReportPaths paths = ReportPathsFor(kCal);
  fs::create_directory("empty_bin");
  ScopedPath path(fs::absolute("empty_bin").string());
  const Outcome outcome = Report(TwoYears());
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(Logged(outcome, LogLine("KALMO_ROLO_REPORT_PLOT",
                                      "No plot: gnuplot is not installed (not found on the "
                                      "PATH); the script is " + paths.script)))
      << outcome.log;
  EXPECT_TRUE(Exists(paths.table));
  EXPECT_TRUE(Exists(paths.stats));
  EXPECT_TRUE(Exists(paths.script));
  EXPECT_FALSE(Exists(paths.png));
  ExpectNoTemporaryFile();
}

TEST(ReportFiles, FailingGnuplotIsAFailureWithoutImage) {
  ScopedWorkDir dir;
  const ReportPaths paths = ReportPathsFor(kCal);
  // A gnuplot that starts its image and then fails, as on a broken install.
  fs::create_directory("bin");
  WriteFile("bin/gnuplot",
            "#!/bin/sh\necho partial > .X_YZ-AGENCY-Town,SATCAL+ROLOVISNIR,"
            "SAT1+IMGR_C_20250101000000_00_report.png.tmp\necho 'line 3: broken' >&2\nexit 1\n");
  chmod("bin/gnuplot", 0755);
  ScopedPath path(fs::absolute("bin").string() + ":/usr/bin:/bin");
  const Outcome outcome = Report(TwoYears());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(Logged(outcome,
                     LogLine("KALMO_ROLO_REPORT_PLOT", "Cannot draw the report plot " + paths.png) +
                         LogLine("KALMO_ROLO_REPORT_PLOT",
                                 "Reason: " + paths.script + ": gnuplot: line 3: broken")))
      << outcome.log;
  EXPECT_TRUE(Exists(paths.table));
  EXPECT_FALSE(Exists(paths.png));
  ExpectNoTemporaryFile();
}

TEST(ReportFiles, UnwritableFolderIsAFailure) {
  ScopedWorkDir dir(false);
  const Outcome outcome = Report(TwoYears());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(Logged(outcome, LogLine("KALMO_ROLO_REPORT", "Cannot write the report file " +
                                                                ReportPathsFor(kCal).table)))
      << outcome.log;
}

}  // namespace
