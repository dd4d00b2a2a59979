// Whole calibration runs of the real executable in scratch working folders,
// on data sets written by the demo generator.
#include <netcdf.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "misc.h"
#include "nc_reader.h"
#include "test_support.h"

using kalmo_test::CaseName;
using kalmo_test::LogLine;
using kalmo_test::MaskTimes;
using kalmo_test::ReasonLine;
using kalmo_test::NcDump;
using kalmo_test::ReadDoubles;
using kalmo_test::ReadFile;
using kalmo_test::RunKalmo;
using kalmo_test::RunProgram;
using kalmo_test::ScopedWorkDir;
using kalmo_test::WriteFile;

namespace fs = std::filesystem;

namespace {

const std::string (&kObs)[3] = kalmo_test::kDemoObs;
const std::string kCalib = "./results/" + kalmo_test::kDemoCalibName;
const std::string kSanity[] = {"./results/sanity_check_PELOR2+ORBIS+VN045.info",
                               "./results/sanity_check_PELOR2+ORBIS+VN220.info"};

// Three observation files; channels VN045 and VN220 inside the ROLO range and
// IR390 outside it. The third file lacks the user's irradiance.
void Generate(const std::string& folder = ".") {
  const auto result =
      RunProgram(std::string(KALMO_TOOLS_DIR) + "/kalmo_demo_data", {folder, "3", "2"});
  ASSERT_EQ(result.status, 0) << result.out;
}

std::string MissingIrradiance() {
  return LogLine("KALMO_SANITY_CHECKS", "COMPULSORY INFORMATION Irr_OBS MISSING IN FILE " + kObs[2]);
}

TEST(CalibrationRun, TwoChannelsThreeFiles) {
  ScopedWorkDir work(false);
  Generate();
  const auto result = RunKalmo({"PELOR2"});
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.err, "");
  // Pairs run channel by channel; the first channel's sanity-check file is
  // created before the calibration file, which the first pair creates.
  EXPECT_EQ(MaskTimes(result.out),
            "PELOR2\n" +
                LogLine("KALMO_INPUT_READ_CHANS", "Total number of channels to calibrate:  2") +
                LogLine("main", "Number of lunar observation files:    3") +
                LogLine("KALMO_REPORT_CREATE_SANITY_INFO", "Created text file " + kSanity[0]) +
                LogLine("KALMO_OUTPUT_CREATE", "Created output file " + kCalib) +
                MissingIrradiance() +
                LogLine("KALMO_REPORT_CREATE_SANITY_INFO", "Created text file " + kSanity[1]) +
                MissingIrradiance());

  // Every value lands at (date, channel). The observation files hold VN045,
  // VN220 and IR390 in that order, so channel c of the run is channel c of
  // each file.
  for (const char* name : {"irr_obs", "dc_obs", "dc_obs_offset", "moon_pix_num",
                           "pix_solid_ang", "ovrsamp_fa", "moon_pix_thld"}) {
    const std::string out_name = std::string(name) == "ovrsamp_fa" ? "oversamp_fa" : name;
    const std::vector<double> written = ReadDoubles(kCalib, out_name.c_str());
    ASSERT_EQ(written.size(), 6u) << name;
    for (size_t d = 0; d < 3; ++d) {
      const std::vector<double> observed = ReadDoubles("data/" + kObs[d], name);
      for (size_t c = 0; c < 2; ++c) {
        EXPECT_EQ(written[d * 2 + c], observed[c]) << name << " at " << d << "," << c;
      }
    }
  }
  const std::vector<double> dates = ReadDoubles(kCalib, "date");
  for (size_t d = 0; d < 3; ++d) {
    EXPECT_EQ(dates[d], ReadDoubles("data/" + kObs[d], "date")[0]);
  }
  for (double rolo : ReadDoubles(kCalib, "irr_rolo")) EXPECT_EQ(rolo, -999.0);
  for (double phase : ReadDoubles(kCalib, "phase_ang")) EXPECT_EQ(phase, -999.0);

  // Blocks in file order, one per observation file.
  for (const std::string& sanity : kSanity) {
    const std::string text = ReadFile(sanity);
    EXPECT_LT(text.find(kObs[0]), text.find(kObs[1])) << sanity;
    EXPECT_LT(text.find(kObs[1]), text.find(kObs[2])) << sanity;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 21) << sanity;
  }

  // A second run replaces the files instead of adding to them.
  const std::string first_sanity = ReadFile(kSanity[0]);
  ASSERT_EQ(RunKalmo({"PELOR2"}).status, 0);
  EXPECT_EQ(ReadFile(kSanity[0]), first_sanity);
  EXPECT_EQ(std::distance(fs::directory_iterator("results"), fs::directory_iterator()), 3);
}

struct FailureCase {
  const char* name;
  void (*breaks)();           // what the case changes in the generated data set
  std::string expected_tail;  // log after the echo, the SRF read and the file count
  bool calibration_file;      // whether ./results/ holds the calibration file
  int sanity_files;           // number of sanity-check files left
};

const std::string kReadChans =
    LogLine("KALMO_INPUT_READ_CHANS", "Total number of channels to calibrate:  2");
const std::string kCount = LogLine("main", "Number of lunar observation files:    3");
const std::string kSanityCreated =
    LogLine("KALMO_REPORT_CREATE_SANITY_INFO", "Created text file " + kSanity[0]);

const FailureCase kFailureCases[] = {
    {"SrfFileUnreadable",
     [] { WriteFile("SRFs/VESTRA_SRF,PELOR2+ORBIS_v1.nc", "not a netCDF file"); },
     kalmo_test::NcdfLine("KALMO_INPUT_READ_CHANS", "Problem in the opening of the NetCDF file ",
                          NC_ENOTNC) +
         ReasonLine("KALMO_INPUT_READ_CHANS", "./SRFs/VESTRA_SRF,PELOR2+ORBIS_v1.nc",
                    "NetCDF: Unknown file format") +
         LogLine("main", "Problem in the reading of the SRF file"),
     false, 0},
    {"NoObservationFile",
     [] { fs::remove_all("data"); fs::create_directory("data"); },
     kReadChans +
         LogLine("KALMO_INPUT_LIST_FILES", "Cannot find any useful file in the directory ./data/") +
         ReasonLine("KALMO_INPUT_LIST_FILES", "./data/", "no name contains \"PELOR2\"") +
         LogLine("main", "Cannot find any observation file"),
     false, 0},
    {"ResultsFolderMissing",
     [] { fs::remove_all("results"); },
     kReadChans + kCount +
         LogLine("KALMO_REPORT_CREATE_SANITY_INFO", "Cannot create the sanity check file") +
         ReasonLine("KALMO_REPORT_CREATE_SANITY_INFO", kSanity[0], "No such file or directory") +
         LogLine("main", "Cannot create the sanity check file"),
     false, 0},
    {"SecondObservationUnreadable",
     [] { WriteFile("data/" + kObs[1], "truncated"); },
     kReadChans + kCount + kSanityCreated +
         LogLine("KALMO_OUTPUT_CREATE", "Created output file " + kCalib) +
         kalmo_test::NcdfLine("KALMO_INPUT_READ_OBS", "Problem in the opening of the NetCDF file ",
                              NC_ENOTNC) +
         ReasonLine("KALMO_INPUT_READ_OBS", "./data/" + kObs[1], "NetCDF: Unknown file format") +
         LogLine("main", "Cannot read the information to fill the stKALMO_OBS structure"),
     true, 1},
};

class CalibrationRunFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(CalibrationRunFailure, StopsAtFirstFailingStage) {
  ScopedWorkDir work(false);
  Generate();
  const FailureCase& c = GetParam();
  c.breaks();
  const auto result = RunKalmo({"PELOR2"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(MaskTimes(result.out), "PELOR2\n" + c.expected_tail);
  EXPECT_EQ(fs::exists(kCalib), c.calibration_file);
  int sanity = 0;
  if (fs::exists("results")) {
    for (const auto& entry : fs::directory_iterator("results")) {
      sanity += entry.path().extension() == ".info";
    }
  }
  EXPECT_EQ(sanity, c.sanity_files);
}

INSTANTIATE_TEST_SUITE_P(Cases, CalibrationRunFailure, testing::ValuesIn(kFailureCases),
                         CaseName());

TEST(CalibrationRun, LaterFailureKeepsEarlierPairs) {
  ScopedWorkDir work(false);
  Generate();
  WriteFile("data/" + kObs[2], "truncated");
  ASSERT_EQ(RunKalmo({"PELOR2"}).status, 1);
  const std::vector<double> dates = ReadDoubles(kCalib, "date");
  EXPECT_EQ(dates[0], ReadDoubles("data/" + kObs[0], "date")[0]);
  EXPECT_EQ(dates[1], ReadDoubles("data/" + kObs[1], "date")[0]);
  EXPECT_EQ(dates[2], -999.0);
  const std::string sanity = ReadFile(kSanity[0]);
  EXPECT_NE(sanity.find(kObs[1]), std::string::npos);
  EXPECT_EQ(sanity.find(kObs[2]), std::string::npos);
}

// Runs on the small reader fixtures: SRF channels B1, B3 and B5, and one
// observation file that a case names and edits.
struct FixtureFailureCase {
  const char* name;
  std::string obs_name;
  std::vector<kalmo_test::Edit> obs_edits;
  std::string expected_failure;  // log lines after the sanity-check file's creation
};

const std::string kFixtureObs = "X_YZ-AGENCY-Town,MOON+OBS,SAT1+IMGR_C_AGCY_20130314120000_01.nc";
const std::string kFixtureNoMinus = "X_YZ_AGENCY_Town,MOON+OBS,SAT1+IMGR_C_AGCY_20130314120000_01.nc";

const FixtureFailureCase kFixtureFailureCases[] = {
    {"PositionMissingOnFirstPair",
     kFixtureObs,
     {{"double sat_pos(", "double position("}, {"sat_pos:", "position:"}, {"sat_pos =", "position ="}},
     kalmo_test::NcdfLine("KALMO_INPUT_READ_ROLO_INPUTS",
                          "Problem in the reading of the variable sat_pos from the NetCDF file ",
                          NC_ENOTVAR) +
         ReasonLine("KALMO_INPUT_READ_ROLO_INPUTS", "./data/" + kFixtureObs,
                    "NetCDF: Variable not found") +
         LogLine("main", "Cannot read the information to fill the stROLO_INPUTS structure")},
    {"ImagetteLayoutRefused",
     kFixtureObs,
     {{"rad_obs_imgt(col, row, chan)", "rad_obs_imgt(row, col, xyz)"}},
     kalmo_test::NcdfLine("KALMO_INPUT_READ_OBS",
                          "Problem in the reading of the variable rad_obs from the NetCDF file ",
                          NC_EINVALCOORDS) +
         LogLine("KALMO_INPUT_READ_OBS",
                 "Reason: ./data/" + kFixtureObs +
                     ": rad_obs_imgt has dimensions (row, col, xyz); expected (col, row, chan) "
                     "or (row, col, chan)") +
         LogLine("main", "Cannot read the information to fill the stKALMO_OBS structure")},
    {"ObservationNameWithoutLandmark",
     kFixtureNoMinus,
     {},
     LogLine("KALMO_OUTPUT_CREATE",
             "Cannot name the calibration file after the observation file " + kFixtureNoMinus +
                 ": no \"-\" before its first \",\"") +
         ReasonLine("KALMO_OUTPUT_CREATE", "./data/" + kFixtureNoMinus,
                    "no \"-\" before its first \",\"") +
         LogLine("main", "Cannot create the lunar calibration output file")},
};

class FixtureRunFailure : public testing::TestWithParam<FixtureFailureCase> {};

// A failure on the first pair leaves the first channel's sanity-check file,
// empty, and no calibration file.
TEST_P(FixtureRunFailure, LeavesEmptySanityFileAndNoCalibrationFile) {
  ScopedWorkDir work;
  const FixtureFailureCase& c = GetParam();
  ASSERT_TRUE(kalmo_test::NcGen(kalmo_test::ReadFixture("srf_base.cdl"),
                                "SRFs/SRF,SAT1+IMGR_v1.nc", "nc4"));
  ASSERT_TRUE(kalmo_test::NcGen(
      kalmo_test::ApplyEdits(kalmo_test::ReadFixture("obs_base.cdl"), c.obs_edits),
      "data/" + c.obs_name));
  const auto result = RunKalmo({"SAT1"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(MaskTimes(result.out),
            "SAT1\n" +
                LogLine("KALMO_INPUT_READ_CHANS", "Total number of channels to calibrate:  3") +
                LogLine("main", "Number of lunar observation files:    1") +
                LogLine("KALMO_REPORT_CREATE_SANITY_INFO",
                        "Created text file ./results/sanity_check_SAT1+IMGR+B1.info") +
                c.expected_failure);
  EXPECT_EQ(ReadFile("results/sanity_check_SAT1+IMGR+B1.info"), "");
  EXPECT_EQ(std::distance(fs::directory_iterator("results"), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, FixtureRunFailure, testing::ValuesIn(kFixtureFailureCases),
                         CaseName());

// ---- Files in the layout that satellite operators write ----

// One observation of channels B1 and B3 as an operator writes it: imagettes
// of 13 columns x 12 rows stored (row, col, chan), or (col, row, chan) for
// its twin; a one-element date; units, fill values, valid ranges and
// standard names; no user irradiance for B3. The last column holds no data;
// a Moon of 2 x 2 pixels fills the middle (columns 5-6, rows 5-6, outside
// every border band) on a background of 30 counts. The user's values are
// those that the imagettes integrate to, as in the operators' files.
std::string OperatorObsCdl(bool rows_first) {
  constexpr int kCols = 13;
  constexpr int kRows = 12;
  const auto count = [](int c, int r, int k) {
    if (c == kCols - 1) return -999;
    const bool moon = (c == 5 || c == 6) && (r == 5 || r == 6);
    return moon ? 2000 + 100 * k + 10 * c + r : 30;
  };
  const auto radiance = [&](int c, int r, int k) {
    return count(c, r, k) == -999 ? -999.0 : count(c, r, k) / 40.0;
  };
  std::string dc_values;
  std::string rad_values;
  const int outer = rows_first ? kRows : kCols;
  const int inner = rows_first ? kCols : kRows;
  for (int i = 0; i < outer; ++i) {
    for (int j = 0; j < inner; ++j) {
      const int c = rows_first ? j : i;
      const int r = rows_first ? i : j;
      for (int k = 0; k < 2; ++k) {
        dc_values += StrPrintf(" %d,", count(c, r, k));
        rad_values += StrPrintf(" %.17g,", radiance(c, r, k));
      }
    }
  }
  dc_values.back() = ';';
  rad_values.back() = ';';
  // The user's irradiance of B1, summed in the order of the integration.
  double sum = 0.0;
  for (int c = 0; c < kCols; ++c) {
    for (int r = 0; r < kRows; ++r) {
      if (count(c, r, 0) >= 1000) sum += radiance(c, r, 0);
    }
  }
  const double irr = (4e-10 * sum) * (1.0 / 2.0);
  const std::string dims = rows_first ? "(row, col, chan)" : "(col, row, chan)";
  return "netcdf operator {\n"
         "dimensions:\n"
         "  chan = 2 ;\n  chan_strlen = 6 ;\n  date = 1 ;\n  sat_ref_strlen = 6 ;\n"
         "  sat_xyz = 3 ;\n  col = 13 ;\n  row = 12 ;\n"
         "variables:\n"
         "  char channel_name(chan, chan_strlen) ;\n"
         "    channel_name:long_name = \"channel name\" ;\n"
         "  double irr_obs(chan) ;\n"
         "    irr_obs:units = \"W m-2 um-1\" ;\n    irr_obs:_FillValue = -999. ;\n"
         "    irr_obs:valid_min = 0. ;\n    irr_obs:valid_max = 1. ;\n"
         "  int dc_obs(chan) ;\n    dc_obs:_FillValue = -999 ;\n"
         "  double dc_obs_offset(chan) ;\n    dc_obs_offset:_FillValue = -999. ;\n"
         "  int moon_pix_num(chan) ;\n    moon_pix_num:_FillValue = -999 ;\n"
         "  double pix_solid_ang(chan) ;\n    pix_solid_ang:units = \"sr\" ;\n"
         "  double ovrsamp_fa(chan) ;\n    ovrsamp_fa:units = \"1\" ;\n"
         "  int moon_pix_thld(chan) ;\n    moon_pix_thld:_FillValue = -999 ;\n"
         "  double rad_obs_imgt" + dims + " ;\n"
         "    rad_obs_imgt:units = \"W m-2 sr-1 um-1\" ;\n"
         "    rad_obs_imgt:_FillValue = -999. ;\n"
         "    rad_obs_imgt:standard_name = \"toa_outgoing_radiance_per_unit_wavelength\" ;\n"
         "  int dc_obs_imgt" + dims + " ;\n"
         "    dc_obs_imgt:_FillValue = -999 ;\n"
         "    dc_obs_imgt:valid_min = 0 ;\n    dc_obs_imgt:valid_max = 4095 ;\n"
         "  double date(date) ;\n"
         "    date:units = \"seconds since 1970-01-01T00:00:00Z\" ;\n"
         "    date:standard_name = \"time\" ;\n"
         "  double sat_pos(sat_xyz) ;\n    sat_pos:units = \"km\" ;\n"
         "  char sat_pos_ref(sat_ref_strlen) ;\n"
         "data:\n"
         "  channel_name = \"B1\", \"B3\" ;\n" +
         StrPrintf("  irr_obs = %.17g, -999 ;\n", irr) +
         StrPrintf("  dc_obs = %d, %d ;\n", count(5, 5, 0) + count(5, 6, 0) + count(6, 5, 0) +
                                               count(6, 6, 0),
                   count(5, 5, 1) + count(5, 6, 1) + count(6, 5, 1) + count(6, 6, 1)) +
         "  dc_obs_offset = 30, 30 ;\n  moon_pix_num = 4, 4 ;\n"
         "  pix_solid_ang = 4e-10, 4e-10 ;\n  ovrsamp_fa = 2, 2 ;\n"
         "  moon_pix_thld = 1000, 1000 ;\n"
         "  rad_obs_imgt =" + rad_values + "\n"
         "  dc_obs_imgt =" + dc_values + "\n"
         "  date = 1378987200 ;\n  sat_pos = 42164.5, -12.25, 3.5 ;\n"
         "  sat_pos_ref = \"ITRF93\" ;\n"
         "}\n";
}

// The run on the operators' layout: its log, sanity-check files and
// calibration file are those of the same data stored (col, row, chan), and
// KALMO's integration equals the user's values to the last digit.
TEST(CalibrationRun, OperatorLayoutRunsLikeItsColumnFirstTwin) {
  ScopedWorkDir work(false);
  const std::string obs = "X_YZ-AGENCY-Town,MOON+OBS,SAT1+IMGR_C_AGCY_20130912120000_01.nc";
  // B1 and B3 of the SRF fixture; B5 moved out of the ROLO range.
  const std::string srf = kalmo_test::ApplyEdits(kalmo_test::ReadFixture("srf_base.cdl"),
                                                 {{"2.3, 0.3,", "2.3, 0.2,"}});
  std::map<std::string, kalmo_test::RunResult> runs;
  for (const char* twin : {"rows_first", "cols_first"}) {
    for (const char* dir : {"SRFs", "data", "results"}) {
      fs::create_directories(std::string(twin) + "/" + dir);
    }
    ASSERT_TRUE(kalmo_test::NcGen(srf, std::string(twin) + "/SRFs/SRF,SAT1+IMGR_v1.nc", "nc4"));
    ASSERT_TRUE(kalmo_test::NcGen(OperatorObsCdl(std::string(twin) == "rows_first"),
                                  std::string(twin) + "/data/" + obs, "nc4"));
    fs::current_path(twin);
    runs[twin] = RunKalmo({"SAT1"});
    fs::current_path("..");
  }
  const auto& ours = runs["rows_first"];
  ASSERT_EQ(ours.status, 0) << ours.out;
  EXPECT_EQ(MaskTimes(ours.out), MaskTimes(runs["cols_first"].out));
  EXPECT_NE(ours.out.find("COMPULSORY INFORMATION Irr_OBS MISSING IN FILE " + obs),
            std::string::npos);
  for (const char* chan : {"B1", "B3"}) {
    const std::string sanity = std::string("/results/sanity_check_SAT1+IMGR+") + chan + ".info";
    const std::string text = ReadFile("rows_first" + sanity);
    EXPECT_EQ(text, ReadFile("cols_first" + sanity)) << chan;
    // Each quantity line: the user's value, then the integration's.
    std::istringstream lines(text);
    std::string line;
    int compared = 0;
    while (std::getline(lines, line)) {
      if (line.size() < 90 || line.rfind("Quantity", 0) == 0) continue;
      const std::string user = line.substr(40, 25);
      if (line.rfind("Observed Irradiance", 0) == 0 && std::string(chan) == "B3") continue;
      EXPECT_EQ(user, line.substr(65, 25)) << chan << ": " << line;
      ++compared;
    }
    EXPECT_GE(compared, 3) << text;
  }
  const std::string calib =
      "/results/X_YZ-AGENCY-Town,SATCAL+ROLOVISNIR,SAT1+IMGR_C_AGCY_20130912120000_00.nc";
  const std::regex stamps(R"(:date_(created|modified) = "[^"]*")");
  const std::string dump = std::regex_replace(NcDump("rows_first" + calib), stamps, "");
  EXPECT_EQ(dump, std::regex_replace(NcDump("cols_first" + calib), stamps, ""));
  EXPECT_NE(dump.find("col = 13 ;"), std::string::npos);
  EXPECT_NE(dump.find("row = 12 ;"), std::string::npos);
}

// Both builds, run on the same data, print the same log and write the same
// files; only the creation time stamps of the calibration file may differ.
TEST(CalibrationRun, BothBuildsWriteIdenticalResults) {
  const std::string peer = KALMO_PEER_EXE;
  if (peer.empty() || !fs::exists(peer)) GTEST_SKIP() << "no peer build to compare with";
  ScopedWorkDir work(false);
  for (const char* build : {"a", "b"}) Generate(build);
  fs::current_path("a");
  const auto ours = RunKalmo({"PELOR2"});
  fs::current_path("../b");
  const auto theirs = RunProgram(peer, {"PELOR2"});
  fs::current_path("..");
  ASSERT_EQ(ours.status, 0);
  ASSERT_EQ(theirs.status, 0);
  EXPECT_EQ(MaskTimes(ours.out), MaskTimes(theirs.out));
  for (const std::string& sanity : kSanity) {
    EXPECT_EQ(ReadFile("a/" + sanity), ReadFile("b/" + sanity)) << sanity;
  }
  const std::regex dates(R"(:date_(created|modified) = "[^"]*")");
  const auto dump = [&](const char* build) {
    return std::regex_replace(NcDump(std::string(build) + "/" + kCalib), dates, ":date_$1 = \"\"");
  };
  EXPECT_EQ(dump("a"), dump("b"));
  EXPECT_EQ(fs::file_size("a/" + kCalib), fs::file_size("b/" + kCalib));
}

}  // namespace
