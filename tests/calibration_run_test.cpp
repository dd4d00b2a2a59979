// The calibration run that reads each observation file once against the
// per-pair reading: the same inputs give the same status, log and files, for
// successful runs and for runs that stop at a failing pair.
#include "calibration_run.h"

#include <netcdf.h>

#include <filesystem>
#include <map>
#include <regex>

#include <gtest/gtest.h>

#include "KALMO_INIT_STRUCT.h"
#include "KALMO_INPUT.h"
#include "KALMO_OUTPUT.h"
#include "test_support.h"

using kalmo_test::CaptureStdout;
using kalmo_test::CaseName;
using kalmo_test::MaskTimes;
using kalmo_test::ReadFile;
using kalmo_test::RunProgram;
using kalmo_test::ScopedWorkDir;
using kalmo_test::WriteFile;

namespace fs = std::filesystem;

namespace {

const std::string kObs[] = {"data/" + kalmo_test::kDemoObs[0], "data/" + kalmo_test::kDemoObs[1],
                            "data/" + kalmo_test::kDemoObs[2]};
const std::string kCalib = "results/" + kalmo_test::kDemoCalibName;

// A demo data set in folder: three observation files of 24 columns x 16 rows
// stored (row, col, chan), three channels inside the ROLO range and two
// outside, in the given format.
void Generate(const std::string& folder, const std::string& format = "classic") {
  const auto result = RunProgram(std::string(KALMO_TOOLS_DIR) + "/kalmo_demo_data",
                                 {folder, "3", "3", "2", "24x16", format});
  ASSERT_EQ(result.status, 0) << result.out;
}

// Changes a generated observation file in place through the library.
void EditObservation(const std::string& path, void (*edit)(int ncid)) {
  int ncid = -1;
  ASSERT_EQ(nc_open(path.c_str(), NC_WRITE, &ncid), NC_NOERR) << path;
  edit(ncid);
  ASSERT_EQ(nc_close(ncid), NC_NOERR) << path;
}

void RenameVariable(int ncid, const char* from, const char* to) {
  int varid = -1;
  ASSERT_EQ(nc_inq_varid(ncid, from, &varid), NC_NOERR) << from;
  ASSERT_EQ(nc_redef(ncid), NC_NOERR);
  ASSERT_EQ(nc_rename_var(ncid, varid, to), NC_NOERR) << from;
  ASSERT_EQ(nc_enddef(ncid), NC_NOERR);
}

// Rewrites an observation file through its CDL text with the edits applied.
void Rewrite(const std::string& path, const std::vector<kalmo_test::Edit>& edits,
             const std::string& kind = "classic") {
  ASSERT_TRUE(
      kalmo_test::NcGen(kalmo_test::ApplyEdits(kalmo_test::NcDump(path), edits), path, kind));
}

// The generator stores the imagettes rows first, as the operators do; these
// edits store them columns first.
const kalmo_test::Edit kRadColumnsFirst = {"double rad_obs_imgt(row, col, chan)",
                                           "double rad_obs_imgt(col, row, chan)"};
const kalmo_test::Edit kDcColumnsFirst = {"int dc_obs_imgt(row, col, chan)",
                                          "int dc_obs_imgt(col, row, chan)"};

struct RunCase {
  const char* name;
  void (*prepare)();  // builds the data set in the current folder
  int status;
};

const RunCase kRunCases[] = {
    {"ClassicFiles", [] { Generate("."); }, 0},
    {"NetCdf4Files", [] { Generate(".", "netcdf4"); }, 0},
    {"MixedFormats",
     [] {
       Generate(".");
       Generate("nc4", "netcdf4");
       fs::copy_file("nc4/" + kObs[1], kObs[1], fs::copy_options::overwrite_existing);
       fs::remove_all("nc4");
     },
     0},
    // The same values taken as 16 rows of 24 columns stored columns first,
    // in every file, then each variable on its own.
    {"ColRowChanLayout",
     [] {
       Generate(".");
       for (const std::string& obs : kObs) Rewrite(obs, {kRadColumnsFirst, kDcColumnsFirst});
     },
     0},
    {"MixedLayouts",
     [] {
       Generate(".");
       Rewrite(kObs[0], {kRadColumnsFirst});
       Rewrite(kObs[2], {kDcColumnsFirst});
     },
     0},
    // A value of a channel that is not calibrated, beyond 32 bits: the one
    // read refuses the whole variable, the per-pair readers never read it.
    {"CountOutOfRangeInChannelLeftOut",
     [] {
       Generate(".", "netcdf4");
       Rewrite(kObs[1],
               {{"int moon_pix_thld(chan)", "int64 moon_pix_thld(chan)"},
                {"moon_pix_thld = 100, 100, 100, 100, 100 ;",
                 "moon_pix_thld = 100, 100, 100, 100, 1099511627776 ;"}},
               "nc4");
     },
     0},
    {"ChannelMissingInLaterFile",
     [] {
       Generate(".");
       // The second channel's slot of the last file no longer names it.
       EditObservation(kObs[2], [](int ncid) {
         int varid = -1;
         ASSERT_EQ(nc_inq_varid(ncid, "channel_name", &varid), NC_NOERR);
         const size_t start[2] = {1, 0};
         const size_t count[2] = {1, 2};
         ASSERT_EQ(nc_put_vara_text(ncid, varid, start, count, "XX"), NC_NOERR);
       });
     },
     1},
    {"PositionMissingInFirstFile",
     [] {
       Generate(".");
       EditObservation(kObs[0], [](int ncid) { RenameVariable(ncid, "sat_pos", "sat_poz"); });
     },
     1},
    {"PositionMissingInLaterFile",
     [] {
       Generate(".");
       EditObservation(kObs[1], [](int ncid) { RenameVariable(ncid, "sat_pos", "sat_poz"); });
     },
     1},
    {"UnreadableFile",
     [] {
       Generate(".");
       WriteFile(kObs[1], "truncated");
     },
     1},
    {"CalibrationFileNotCreated",
     [] {
       Generate(".");
       fs::create_directory(kCalib);
     },
     1},
};

struct Outcome {
  int status = -1;
  std::string log;
  std::map<std::string, std::string> results;  // file name: content, time stamps masked
};

// Runs the calibration in folder with the given reading, in this process.
Outcome RunIn(const std::string& folder, ObsReading reading) {
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  stList_Strings srf_list;
  stList_Strings files;
  stList_Chans chans;
  KALMO_INIT_STRUCT_LIST_STRINGS(&srf_list);
  KALMO_INIT_STRUCT_LIST_STRINGS(&files);
  KALMO_INIT_STRUCT_LIST_CHANS(&chans);
  Outcome outcome;
  {
    CaptureStdout capture;
    if (KALMO_INPUT_LIST_FILES("PELOR2", cDirectory_KALMO_SRF, &srf_list) == 0) {
      outcome.status = RunCalibration("PELOR2", srf_list, &files, &chans, reading);
    }
    outcome.log = MaskTimes(capture.Finish());
  }
  // The creation time of the calibration file is the only byte that may
  // differ; its text has the same length whenever it was written.
  static const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
  for (const auto& entry : fs::directory_iterator("results")) {
    if (!entry.is_regular_file()) continue;
    outcome.results[entry.path().filename().string()] =
        std::regex_replace(ReadFile(entry.path().string()), stamp, kalmo_test::kMaskedTime);
  }
  fs::current_path(previous);
  return outcome;
}

class CalibrationRunReading : public testing::TestWithParam<RunCase> {};

TEST_P(CalibrationRunReading, OnceEqualsPerPair) {
  ScopedWorkDir work(false);
  fs::create_directory("per_pair");
  fs::current_path("per_pair");
  GetParam().prepare();
  fs::current_path("..");
  fs::copy("per_pair", "once", fs::copy_options::recursive);

  const Outcome reference = RunIn("per_pair", ObsReading::kPerPair);
  const Outcome once = RunIn("once", ObsReading::kOncePerFile);
  EXPECT_EQ(reference.status, GetParam().status) << reference.log;
  EXPECT_EQ(once.status, reference.status);
  EXPECT_EQ(once.log, reference.log);
  ASSERT_FALSE(reference.results.empty());
  EXPECT_EQ(once.results.size(), reference.results.size());
  for (const auto& file : reference.results) {
    const auto found = once.results.find(file.first);
    ASSERT_NE(found, once.results.end()) << file.first;
    EXPECT_TRUE(found->second == file.second) << file.first << " differs";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CalibrationRunReading, testing::ValuesIn(kRunCases),
                         CaseName());

// A pair is in the file, for any reader, as soon as Append returns, while the
// writer still holds the file open: a run killed then keeps it.
TEST(PairWriter, PairReachesTheFileBeforeTheClose) {
  ScopedWorkDir work(false);
  Generate(".");
  stList_Strings files;
  stList_Chans chans;
  stKALMO_OBS obs;
  stROLO_INPUTS rolo;
  stROLO_SPACETIME geometry;
  stKALMO_BASIC_OUTPUTS basic;
  KALMO_INIT_STRUCT_LIST_STRINGS(&files);
  KALMO_INIT_STRUCT_LIST_CHANS(&chans);
  KALMO_INIT_STRUCT_KALMO_OBS(&obs);
  KALMO_INIT_STRUCT_ROLO_INPUTS(&rolo);
  KALMO_INIT_STRUCT_ROLO_SPACETIME(&geometry);
  KALMO_INIT_STRUCT_KALMO_BASIC_OUTPUTS(&basic);
  std::string path;
  {
    CaptureStdout quiet;
    ASSERT_EQ(KALMO_INPUT_READ_CHANS("VESTRA_SRF,PELOR2+ORBIS_v1.nc", &chans), 0);
    ASSERT_EQ(KALMO_INPUT_LIST_FILES("PELOR2", cDirectory_KALMO_data, &files), 0);
    ASSERT_EQ(KALMO_INPUT_READ_OBS(files.ppcList[1], chans.ppstChannel[2].pcChan_Name, &obs), 0);
    ASSERT_EQ(KALMO_INPUT_READ_ROLO_INPUTS(files.ppcList[1], &rolo), 0);
    ASSERT_EQ(KALMO_OUTPUT_CREATE(&chans, &files, &obs, &rolo, &path), 0);
  }
  KALMO_OUTPUT_stKALMO_BASIC_OUTPUTS(&obs, &rolo, &basic, &chans.ppstChannel[2],
                                     files.ppcList[1]);
  PairWriter writer;
  ASSERT_EQ(writer.Append(path, 2, 1, &obs, &basic, &geometry), 0);

  int ncid = -1;
  int varid = -1;
  ASSERT_EQ(nc_open(path.c_str(), NC_NOWRITE, &ncid), NC_NOERR);
  ASSERT_EQ(nc_inq_varid(ncid, "irr_obs", &varid), NC_NOERR);
  const size_t at[2] = {1, 2};
  double irr_obs = 0.0;
  EXPECT_EQ(nc_get_var1_double(ncid, varid, at, &irr_obs), NC_NOERR);
  EXPECT_EQ(irr_obs, obs.dIrr_OBS);
  EXPECT_NE(irr_obs, d_FillValue);
  nc_close(ncid);
  EXPECT_EQ(writer.Close(), 0);
  EXPECT_EQ(writer.Close(), 0);  // nothing left open
}

}  // namespace
