// The report written beside a calibration file: table, statistics and the
// gnuplot figure, with the cases where no figure can be drawn, and the same
// tables from both builds of the companion.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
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
using kalmo_test::RunProgram;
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

// Whether two texts agree: equal, or both numbers within 1e-9 relative.
bool SameWithin1e9(const std::string& a, const std::string& b) {
  if (a == b) return true;
  char* end_a = nullptr;
  char* end_b = nullptr;
  const double x = std::strtod(a.c_str(), &end_a);
  const double y = std::strtod(b.c_str(), &end_b);
  if (a.empty() || b.empty() || *end_a != '\0' || *end_b != '\0') return false;
  return std::fabs(x - y) <= 1e-9 * std::fmax(std::fabs(x), std::fabs(y));
}

// The words of a text, split at blanks, commas and line ends.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == ',' || c == '\n' || c == '\r') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// The path of the calibration file that a run wrote in results/, or "".
std::string CalibrationFileInResults() {
  for (const auto& entry : fs::directory_iterator("results")) {
    if (entry.path().extension() == ".nc") return entry.path().string();
  }
  return "";
}

// Data sets of the demo generator, whose imager loses 1 % of its first gain,
// 0.95, a year: the trend that the report fits to every channel's ratio finds
// that drift (-0.0095 a year over the mean ratio) within its standard error,
// over all dates and within the phase range. The first is the demo itself.
class DemoTrend : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(DemoTrend, RecoversTheImagersDrift) {
  ScopedWorkDir work(false);
  ASSERT_EQ(RunProgram(std::string(KALMO_TOOLS_DIR) + "/kalmo_demo_data", GetParam()).status, 0);
  ASSERT_EQ(kalmo_test::RunKalmo({"PELOR2"}).status, 0);
  const auto completed = RunProgram(KALMO_ROLO_EXE, {"PELOR2"});
  ASSERT_EQ(completed.status, 0) << completed.out;
  const std::string cal = CalibrationFileInResults();
  ReportInput input;
  ASSERT_EQ(KALMO_ROLO_REPORT_READ(cal, &input), 0);
  const std::vector<ChannelStats> stats = ComputeChannelStats(input);
  ASSERT_FALSE(stats.empty());
  for (size_t c = 0; c < stats.size(); ++c) {
    for (const RatioStats* s : {&stats[c].all, &stats[c].in_range}) {
      ASSERT_TRUE(s->has_trend) << input.channels[c].name << ": " << s->no_trend_reason;
      const double drift = 100.0 * 0.95 * -0.01 / s->mean;
      EXPECT_LE(std::fabs(s->trend - drift), s->trend_se)
          << input.channels[c].name << ": " << s->trend << " +/- " << s->trend_se
          << " %/year against " << drift;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(DataSets, DemoTrend,
                         ::testing::Values(std::vector<std::string>{"."},
                                           std::vector<std::string>{".", "12", "5"},
                                           std::vector<std::string>{".", "30", "2"}));

// The 32-bit companion (ERFA's i386 library computes with the x87 unit)
// writes the same table and statistics as this build up to a relative 1e-9.
TEST(ReportFiles, BothBuildsAgree) {
  const std::string peer_run = KALMO_PEER_EXE;
  if (peer_run.empty()) GTEST_SKIP() << "no build of the other architecture";
  const std::string peer = (fs::path(peer_run).parent_path() / "KALMO_rolo32.exe").string();
  if (!fs::exists(peer)) GTEST_SKIP() << "the other architecture is not built";
  ScopedWorkDir work(false);
  ASSERT_EQ(RunProgram(std::string(KALMO_TOOLS_DIR) + "/kalmo_demo_data", {".", "8", "3"}).status,
            0);
  ASSERT_EQ(kalmo_test::RunKalmo({"PELOR2"}).status, 0);
  const std::string cal = CalibrationFileInResults();
  ASSERT_FALSE(cal.empty());
  fs::copy_file(cal, "run.nc");
  const ReportPaths paths = ReportPathsFor(cal);
  std::string tables[2];
  std::string stats[2];
  const std::string exes[2] = {KALMO_ROLO_EXE, peer};
  for (int b = 0; b < 2; ++b) {
    fs::copy_file("run.nc", cal, fs::copy_options::overwrite_existing);
    fs::remove(paths.table);
    fs::remove(paths.stats);
    const auto result = RunProgram(exes[b], {"PELOR2"});
    ASSERT_EQ(result.status, 0) << result.out;
    tables[b] = ReadFile(paths.table);
    stats[b] = ReadFile(paths.stats);
  }
  std::vector<std::vector<std::string>> rows[2];
  ASSERT_TRUE(kalmo_test::ReadCsv(tables[0], &rows[0]));
  ASSERT_TRUE(kalmo_test::ReadCsv(tables[1], &rows[1]));
  ASSERT_EQ(rows[0].size(), rows[1].size());
  EXPECT_GT(rows[0].size(), 1u);
  double largest = 0.0;
  for (size_t r = 0; r < rows[0].size(); ++r) {
    ASSERT_EQ(rows[0][r].size(), rows[1][r].size());
    for (size_t c = 0; c < rows[0][r].size(); ++c) {
      const std::string& mine = rows[0][r][c];
      const std::string& other = rows[1][r][c];
      EXPECT_TRUE(SameWithin1e9(mine, other)) << "row " << r << ": " << mine << " / " << other;
      const double x = std::strtod(mine.c_str(), nullptr);
      if (r > 0 && !mine.empty() && x != 0.0) {
        const double y = std::strtod(other.c_str(), nullptr);
        largest = std::fmax(largest, std::fabs(x - y) / std::fabs(x));
      }
    }
  }
  std::printf("largest relative difference of the two builds' tables: %.3g\n", largest);
  const std::vector<std::string> words[2] = {Words(stats[0]), Words(stats[1])};
  ASSERT_EQ(words[0].size(), words[1].size()) << stats[0] << stats[1];
  for (size_t w = 0; w < words[0].size(); ++w) {
    EXPECT_TRUE(SameWithin1e9(words[0][w], words[1][w])) << words[0][w] << " / " << words[1][w];
  }
}

}  // namespace
