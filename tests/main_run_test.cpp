// Whole calibration runs of the real executable in scratch working folders,
// on data sets written by the demo generator.
#include <netcdf.h>

#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "test_support.h"

using kalmo_test::CaseName;
using kalmo_test::LogLine;
using kalmo_test::MaskTimes;
using kalmo_test::NcDump;
using kalmo_test::ReadFile;
using kalmo_test::RunKalmo;
using kalmo_test::RunProgram;
using kalmo_test::ScopedWorkDir;
using kalmo_test::WriteFile;

namespace fs = std::filesystem;

namespace {

const std::string kObsPrefix = "W_XX-VESTRA-Lunaria,MOON+OBS,PELOR2+ORBIS_C_VSTR_";
const std::string kObs[] = {kObsPrefix + "20250115213000_01.nc",
                            kObsPrefix + "20250123064048_01.nc",
                            kObsPrefix + "20250130155136_01.nc"};
const std::string kCalib =
    "./results/W_XX-VESTRA-Lunaria,SATCAL+ROLOVISNIR,PELOR2+ORBIS_C_VSTR_20250115213000_00.nc";
const std::string kSanity[] = {"./results/sanity_check_PELOR2+ORBIS+VN045.info",
                               "./results/sanity_check_PELOR2+ORBIS+VN220.info"};

// Three observation files; channels VN045 and VN220 inside the ROLO range and
// IR390 outside it. The third file lacks the user's irradiance.
void Generate(const std::string& folder = ".") {
  const auto result =
      RunProgram(std::string(KALMO_TOOLS_DIR) + "/kalmo_demo_data", {folder, "3", "2"});
  ASSERT_EQ(result.status, 0) << result.out;
}

std::vector<double> ReadDoubles(const std::string& path, const char* name) {
  int ncid = -1;
  int varid = -1;
  std::vector<double> values(64, -1.0);
  EXPECT_EQ(nc_open(path.c_str(), NC_NOWRITE, &ncid), NC_NOERR) << path;
  EXPECT_EQ(nc_inq_varid(ncid, name, &varid), NC_NOERR) << name;
  int ndims = 0;
  int dims[NC_MAX_VAR_DIMS];
  nc_inq_varndims(ncid, varid, &ndims);
  nc_inq_vardimid(ncid, varid, dims);
  size_t total = 1;
  for (int i = 0; i < ndims; ++i) {
    size_t len = 0;
    nc_inq_dimlen(ncid, dims[i], &len);
    total *= len;
  }
  values.resize(total);
  EXPECT_EQ(nc_get_var_double(ncid, varid, values.data()), NC_NOERR) << name;
  nc_close(ncid);
  return values;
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
         LogLine("main", "Problem in the reading of the SRF file"),
     false, 0},
    {"NoObservationFile",
     [] { fs::remove_all("data"); fs::create_directory("data"); },
     kReadChans +
         LogLine("KALMO_INPUT_LIST_FILES", "Cannot find any useful file in the directory ./data/") +
         LogLine("main", "Cannot find any observation file"),
     false, 0},
    {"ResultsFolderMissing",
     [] { fs::remove_all("results"); },
     kReadChans + kCount +
         LogLine("KALMO_REPORT_CREATE_SANITY_INFO", "Cannot create the sanity check file") +
         LogLine("main", "Cannot create the sanity check file"),
     false, 0},
    {"SecondObservationUnreadable",
     [] { WriteFile("data/" + kObs[1], "truncated"); },
     kReadChans + kCount + kSanityCreated +
         LogLine("KALMO_OUTPUT_CREATE", "Created output file " + kCalib) +
         kalmo_test::NcdfLine("KALMO_INPUT_READ_OBS", "Problem in the opening of the NetCDF file ",
                              NC_ENOTNC) +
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
         LogLine("main", "Cannot read the information to fill the stROLO_INPUTS structure")},
    {"ObservationNameWithoutLandmark",
     kFixtureNoMinus,
     {},
     LogLine("KALMO_OUTPUT_CREATE",
             "Cannot name the calibration file after the observation file " + kFixtureNoMinus +
                 ": no \"-\" before its first \",\"") +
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
