// The companion on whole calibration files: a run of the real executables in
// scratch working folders on data sets written by the demo generator.
#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "KALMO_INIT_STRUCT.h"
#include "KALMO_INPUT.h"
#include "misc.h"
#include "nc_reader.h"
#include "rolo/rolo_geometry.h"
#include "rolo/rolo_model.h"
#include "rolo/rolo_report.h"
#include "test_support.h"

using kalmo_test::LogLine;
using kalmo_test::MaskTimes;
using kalmo_test::NcdfLine;
using kalmo_test::NcDump;
using kalmo_test::ReadDoubles;
using kalmo_test::ReadFile;
using kalmo_test::RunProgram;
using kalmo_test::ScopedWorkDir;
using kalmo_test::WriteFile;

namespace fs = std::filesystem;

namespace {

const std::string (&kObs)[3] = kalmo_test::kDemoObs;
const std::string& kCalibName = kalmo_test::kDemoCalibName;
const std::string kCalib = "./results/" + kCalibName;
const std::string kRoutine = "KALMO_ROLO_COMPLETE";

const char* const kScalars[] = {"sat_selen_lat", "sat_selen_lon", "dist_sat_moon",
                                "sun_selen_lat", "sun_selen_lon", "dist_sun_moon",
                                "phase_ang"};
const char* const kPositions[] = {"sat_pos", "sun_pos", "moon_pos"};
const char* const kModelNames[] = {"irr_rolo", "rolo_spectr", "rolo_smooth_spectr", "rolo_lambdas",
                                   "apollo_lambdas"};
const std::string kSrf = "./SRFs/VESTRA_SRF,PELOR2+ORBIS_v1.nc";

// Every variable the companion writes.
std::vector<std::string> CompletedNames() {
  std::vector<std::string> names(std::begin(kScalars), std::end(kScalars));
  names.insert(names.end(), std::begin(kPositions), std::end(kPositions));
  names.insert(names.end(), std::begin(kModelNames), std::end(kModelNames));
  return names;
}

// Data set of three observation files and two channels in the working
// folder, and the calibration run on it.
void GenerateAndRun() {
  const auto data =
      RunProgram(std::string(KALMO_TOOLS_DIR) + "/kalmo_demo_data", {".", "3", "2"});
  ASSERT_EQ(data.status, 0) << data.out;
  const auto run = kalmo_test::RunKalmo({"PELOR2"});
  ASSERT_EQ(run.status, 0) << run.out;
}

kalmo_test::RunResult RunRolo(const std::vector<std::string>& args,
                              const std::string& exe = KALMO_ROLO_EXE) {
  return RunProgram(exe, args);
}

// The geometry of observation file d as the library computes it, positions in
// the calibration file's frame (ITRF93, the generator's).
RoloGeometry Expected(size_t d) {
  stROLO_INPUTS inputs;
  KALMO_INIT_STRUCT_ROLO_INPUTS(&inputs);
  EXPECT_EQ(KALMO_INPUT_READ_ROLO_INPUTS(kObs[d], &inputs), 0);
  RoloGeometry g;
  EXPECT_EQ(RoloComputeGeometry(inputs.dEpoch_Time, {inputs.dX_Sat, inputs.dY_Sat, inputs.dZ_Sat},
                                inputs.pcRef_Frame, "ITRF93", &g), 0) << g.reason;
  return g;
}

// The lunar model of the working folder's SRF file, as the companion loads it.
RoloInstrumentModel Instrument() {
  stList_Chans chans;
  KALMO_INIT_STRUCT_LIST_CHANS(&chans);
  kalmo_test::CaptureStdout quiet;  // the reader logs the channel count
  EXPECT_EQ(KALMO_INPUT_READ_CHANS(kSrf.substr(7), &chans), 0);
  quiet.Finish();
  RoloInstrumentModel instrument;
  std::string table;
  std::string cause;
  EXPECT_EQ(RoloLoadInstrumentModel(kSrf, chans, &instrument, &table, &cause), 0) << cause;
  return instrument;
}

// Checks the model variables of date d of the calibration file, whose
// channels are those of the SRF file: the library's values, or fill. A
// channel listed in without_irradiance has no irr_rolo.
void ExpectModel(size_t d, bool completed, const std::vector<size_t>& without_irradiance = {}) {
  const RoloInstrumentModel instrument = Instrument();
  const RoloDateModel model =
      completed ? RoloModelOfDate(instrument.model, Expected(d)) : RoloDateModel();
  const std::vector<double> irr = ReadDoubles(kCalib, "irr_rolo");
  const std::vector<double> bands = ReadDoubles(kCalib, "rolo_spectr");
  const std::vector<double> smooth = ReadDoubles(kCalib, "rolo_smooth_spectr");
  const size_t n_chan = instrument.channels.size();
  for (size_t c = 0; c < n_chan; ++c) {
    SCOPED_TRACE("channel " + std::to_string(c + 1));
    const bool has_irradiance =
        completed && std::find(without_irradiance.begin(), without_irradiance.end(), c) ==
                         without_irradiance.end();
    EXPECT_EQ(irr[d * n_chan + c], has_irradiance
                                       ? RoloChannelIrradiance(instrument.channels[c].weights,
                                                               model.ratios, model.distance_factor)
                                       : -999.0);
    for (size_t k = 0; k < 32; ++k) {
      EXPECT_EQ(bands[(d * n_chan + c) * 32 + k], completed ? model.band_reflectance[k] : -999.0);
    }
    for (size_t i = 0; i < 221; ++i) {
      EXPECT_EQ(smooth[(d * n_chan + c) * 221 + i],
                completed ? model.smooth_reflectance[i] : -999.0);
    }
  }
}

// Checks date d of the calibration file: the library's geometry and model,
// or fill.
void ExpectDate(size_t d, bool completed) {
  SCOPED_TRACE("date " + std::to_string(d + 1));
  const RoloGeometry g = completed ? Expected(d) : RoloGeometry();
  const double scalars[] = {g.sat_selen_lat, g.sat_selen_lon, g.dist_sat_moon, g.sun_selen_lat,
                            g.sun_selen_lon, g.dist_sun_moon, g.phase_ang};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(ReadDoubles(kCalib, kScalars[i])[d], completed ? scalars[i] : -999.0)
        << kScalars[i];
  }
  const std::array<double, 3>* positions[] = {&g.sat_pos, &g.sun_pos, &g.moon_pos};
  for (size_t i = 0; i < 3; ++i) {
    const std::vector<double> values = ReadDoubles(kCalib, kPositions[i]);
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(values[d * 3 + k], completed ? (*positions[i])[k] : -999.0) << kPositions[i];
    }
  }
  ExpectModel(d, completed);
}

// ncdump text without what the companion may change: the two attributes and
// the data of the geometry variables.
std::string WithoutCompleted(const std::string& dump) {
  std::string kept;
  bool skipping = false;
  size_t start = 0;
  while (start < dump.size()) {
    const size_t end = dump.find('\n', start);
    const std::string line = dump.substr(start, end - start + 1);
    start = end + 1;
    if (!skipping) {
      for (const char* prefix : {"\t\t:date_modified = ", "\t\t:history = "}) {
        skipping = skipping || line.rfind(prefix, 0) == 0;
      }
      for (const std::string& name : CompletedNames()) {
        skipping = skipping || line.rfind(" " + name + " =", 0) == 0;
      }
    }
    if (!skipping) kept += line;
    if (skipping && line.size() >= 2 && line.compare(line.size() - 2, 2, ";\n") == 0) {
      skipping = false;
    }
  }
  return kept;
}

TEST(RoloCompanion, CompletesEveryDateAndNothingElse) {
  ScopedWorkDir work(false);
  GenerateAndRun();
  const std::string before = NcDump(kCalib);
  const auto result = RunRolo({"PELOR2"});
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.err, "");
  // The completed file's report follows, from the file's own values.
  ReportInput content;
  ASSERT_EQ(KALMO_ROLO_REPORT_READ(kCalib, &content), 0);
  const std::vector<ChannelStats> stats = ComputeChannelStats(content);
  const ReportPaths report = ReportPathsFor(kCalib);
  std::string report_log = LogLine("KALMO_ROLO_REPORT", "Created report file " + report.table);
  for (size_t c = 0; c < stats.size(); ++c) {
    const std::string& name = content.channels[c].name;
    report_log +=
        LogLine("KALMO_ROLO_REPORT", StatsLine(name, "all dates", stats[c].all)) +
        LogLine("KALMO_ROLO_REPORT", StatsLine(name, "phase 2-92 deg", stats[c].in_range));
  }
  report_log += LogLine("KALMO_ROLO_REPORT", "Created report file " + report.stats) +
                LogLine("KALMO_ROLO_REPORT_PLOT", "Created plot " + report.png) +
                LogLine("KALMO_ROLO_REPORT_PLOT", "Created plot " + report.svg);
  EXPECT_EQ(MaskTimes(result.out),
            "PELOR2\n" +
                LogLine("KALMO_INPUT_READ_CHANS", "Total number of channels to calibrate:  2") +
                LogLine("main", "Number of lunar calibration files:    1") +
                LogLine(kRoutine,
                        "Completed 3 of 3 dates of the lunar calibration file " + kCalib) +
                report_log);
  const std::string after = NcDump(kCalib);
  EXPECT_EQ(WithoutCompleted(after), WithoutCompleted(before));
  EXPECT_NE(after.find("\t\t:history = \"first release of the KALMO application\\n\",\n"
                       "\t\t\t\"" ),
            std::string::npos);
  for (size_t d = 0; d < 3; ++d) ExpectDate(d, true);
  const std::vector<double> rolo_lambdas = ReadDoubles(kCalib, "rolo_lambdas");
  const std::vector<double> apollo_lambdas = ReadDoubles(kCalib, "apollo_lambdas");
  EXPECT_EQ(rolo_lambdas.front(), 0.35);
  EXPECT_EQ(rolo_lambdas.back(), 2.3836);
  EXPECT_EQ(apollo_lambdas.front(), 0.3);
  EXPECT_EQ(apollo_lambdas[1], 0.31);
  EXPECT_EQ(apollo_lambdas.back(), 2.5);
  // The demo data's user irradiance is the model's times the imager's gain,
  // 0.95 falling by 1 % a year, plus a noise within 0.3 % of 0.95; the third
  // file has none.
  const std::vector<double> dates = ReadDoubles(kCalib, "date");
  const std::vector<double> observed = ReadDoubles(kCalib, "irr_obs");
  const std::vector<double> model = ReadDoubles(kCalib, "irr_rolo");
  for (size_t i = 0; i < 4; ++i) {
    const double years = (dates[i / 2] - dates[0]) / (365.25 * 86400.0);
    EXPECT_NEAR(observed[i] / model[i], 0.95 * (1.0 - 0.01 * years), 0.95 * 0.0031) << i;
  }
  EXPECT_EQ(observed[4], -999.0);
  // The calibration file, two sanity-check files and the six report files.
  EXPECT_EQ(std::distance(fs::directory_iterator("results"), fs::directory_iterator()), 9);

  // A second completion computes the same values and adds one history line.
  std::vector<std::vector<double>> first;
  for (const char* name : kScalars) first.push_back(ReadDoubles(kCalib, name));
  ASSERT_EQ(RunRolo({"PELOR2"}).status, 0);
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(ReadDoubles(kCalib, kScalars[i]), first[i]);
  const std::string again = NcDump(kCalib, "-h");
  const std::string line = " KALMO_rolo: ROLO geometry with ERFA ";
  size_t lines = 0;
  for (size_t at = again.find(line); at != std::string::npos; at = again.find(line, at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 2u);
}

// Writes text at the start of row row of a character variable of a netCDF
// file (the rest of the row becomes NULs).
void PutText(const std::string& path, const char* name, size_t row, const std::string& text) {
  int ncid = -1;
  int varid = -1;
  int ndims = 0;
  int dimids[NC_MAX_VAR_DIMS];
  ASSERT_EQ(nc_open(path.c_str(), NC_WRITE, &ncid), NC_NOERR) << path;
  ASSERT_EQ(nc_inq_varid(ncid, name, &varid), NC_NOERR) << name;
  nc_inq_var(ncid, varid, nullptr, nullptr, &ndims, dimids, nullptr);
  size_t width = 0;
  nc_inq_dimlen(ncid, dimids[ndims - 1], &width);
  std::string padded = text;
  padded.resize(width, '\0');
  const size_t start[2] = {row, 0};
  const size_t count[2] = {1, width};
  ASSERT_EQ(nc_put_vara_text(ncid, varid, ndims == 1 ? start + 1 : start,
                             ndims == 1 ? count + 1 : count, padded.data()), NC_NOERR);
  ASSERT_EQ(nc_close(ncid), NC_NOERR);
}

void PutFillPosition(const std::string& path) {
  int ncid = -1;
  int varid = -1;
  const double fill[3] = {-999.0, -999.0, -999.0};
  const size_t start = 0;
  const size_t count = 3;
  ASSERT_EQ(nc_open(path.c_str(), NC_WRITE, &ncid), NC_NOERR) << path;
  ASSERT_EQ(nc_inq_varid(ncid, "sat_pos", &varid), NC_NOERR);
  ASSERT_EQ(nc_put_vara_double(ncid, varid, &start, &count, fill), NC_NOERR);
  ASSERT_EQ(nc_close(ncid), NC_NOERR);
}

// One date (or every date) that cannot be completed, and why.
struct DateCase {
  const char* name;
  void (*breaks)();
  std::vector<size_t> failed;  // dates, from 1
  std::string reason_file;     // the file the reason line names
  std::string cause;
};

const DateCase kDateCases[] = {
    {"MissingObservationFile", [] { fs::remove("data/" + kObs[1]); }, {2},
     "./data/" + kObs[1], "no such observation file"},
    {"UnreadableObservationFile", [] { WriteFile("data/" + kObs[1], "not a netCDF file"); }, {2},
     "./data/" + kObs[1], "time, position or frame unreadable"},
    {"UnknownObservationFrame", [] { PutText("data/" + kObs[2], "sat_pos_ref", 0, "TEME"); },
     {3}, "./data/" + kObs[2], "unknown reference frame TEME"},
    {"FillPosition", [] { PutFillPosition("data/" + kObs[0]); }, {1}, "./data/" + kObs[0],
     "satellite position missing (fill value or not a number)"},
    // The name comes from a file: it is never followed out of ./data/.
    {"NameWithDirectory", [] { PutText(kCalib, "moon_obs_file", 1, "/etc/passwd"); }, {2},
     "./data//etc/passwd", "observation file name holds a directory"},
    {"NoName", [] { PutText(kCalib, "moon_obs_file", 0, ""); }, {1}, kCalib,
     "no observation file name for this date"},
    // Positions cannot be written in a frame the companion does not know.
    {"UnknownFrameOfTheCalibrationFile", [] { PutText(kCalib, "sat_pos_ref", 0, "ECI"); },
     {1, 2, 3}, kCalib, "unknown reference frame ECI of the calibration file"},
};

class RoloCompanionDates : public testing::TestWithParam<DateCase> {};

TEST_P(RoloCompanionDates, LeaveTheirDateAtFillAndCompleteTheOthers) {
  const DateCase& c = GetParam();
  ScopedWorkDir work(false);
  GenerateAndRun();
  c.breaks();
  const auto result = RunRolo({"PELOR2"});
  EXPECT_EQ(result.status, 1);
  std::string expected;
  for (size_t date : c.failed) {
    expected += LogLine(kRoutine, "Cannot complete date " + std::to_string(date) +
                                      " of the lunar calibration file " + kCalibName) +
                LogLine(kRoutine, "Reason: " + c.reason_file + ": " + c.cause);
  }
  expected += LogLine(kRoutine, "Completed " + std::to_string(3 - c.failed.size()) +
                                    " of 3 dates of the lunar calibration file " + kCalib);
  const std::string out = MaskTimes(result.out);
  EXPECT_NE(out.find(expected), std::string::npos) << out;
  for (size_t d = 0; d < 3; ++d) {
    ExpectDate(d, std::find(c.failed.begin(), c.failed.end(), d + 1) == c.failed.end());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RoloCompanionDates, testing::ValuesIn(kDateCases),
                         kalmo_test::CaseName());

// A date beyond the model's 2-92 deg of phase angle is written all the same,
// with a log line saying so.
TEST(RoloCompanion, ExtrapolatesBeyondTheFittedPhaseAngles) {
  ScopedWorkDir work(false);
  GenerateAndRun();
  // Half a lunation later the phase angle is about 180 deg minus the demo's.
  int ncid = -1;
  int varid = -1;
  double date = 0.0;
  ASSERT_EQ(nc_open(("data/" + kObs[1]).c_str(), NC_WRITE, &ncid), NC_NOERR);
  ASSERT_EQ(nc_inq_varid(ncid, "date", &varid), NC_NOERR);
  ASSERT_EQ(nc_get_var_double(ncid, varid, &date), NC_NOERR);
  date += 15.0 * 86400.0;
  ASSERT_EQ(nc_put_var_double(ncid, varid, &date), NC_NOERR);
  ASSERT_EQ(nc_close(ncid), NC_NOERR);
  const double phase = Expected(1).phase_ang;
  ASSERT_GT(phase, 92.0);
  const auto result = RunRolo({"PELOR2"});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(MaskTimes(result.out)
                .find(LogLine(kRoutine,
                              "Lunar model extrapolated at date 2 of the lunar "
                              "calibration file " +
                                  kCalibName + ": phase angle " + StrPrintf("%.2f", phase) +
                                  " deg outside 2-92 deg")),
            std::string::npos)
      << result.out;
  for (size_t d = 0; d < 3; ++d) ExpectDate(d, true);
}

// Makes channel 2 of the SRF file a single sample (the rest fill).
void OneSampleInChannel2() {
  int ncid = -1;
  int varid = -1;
  const std::vector<double> fill(59, -999.0);
  const size_t start[2] = {1, 1};
  const size_t count[2] = {59, 1};
  ASSERT_EQ(nc_open(kSrf.c_str(), NC_WRITE, &ncid), NC_NOERR);
  ASSERT_EQ(nc_inq_varid(ncid, "wavelength", &varid), NC_NOERR);
  ASSERT_EQ(nc_put_vara_double(ncid, varid, start, count, fill.data()), NC_NOERR);
  ASSERT_EQ(nc_close(ncid), NC_NOERR);
}

// A channel of the calibration file without irradiance keeps irr_rolo at fill
// with its reason; every other value is completed.
TEST(RoloCompanion, ChannelWithoutIrradiance) {
  const struct {
    void (*breaks)();
    std::string channel;
    std::string cause;
  } cases[] = {
      {[] { PutText(kCalib, "channel_name", 1, "VN999"); }, "VN999", "no calibrated channel VN999"},
      {OneSampleInChannel2, "VN220", "channel VN220: fewer than two spectral response samples"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    ScopedWorkDir work(false);
    GenerateAndRun();
    c.breaks();
    const auto result = RunRolo({"PELOR2"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(
        MaskTimes(result.out)
            .find(LogLine(kRoutine, "Cannot compute the lunar irradiance of channel " + c.channel +
                                        " of the lunar calibration file " + kCalibName) +
                  LogLine(kRoutine, "Reason: " + kSrf + ": " + c.cause) +
                  LogLine(kRoutine,
                          "Completed 3 of 3 dates of the lunar calibration file " + kCalib)),
        std::string::npos)
        << result.out;
    for (size_t d = 0; d < 3; ++d) ExpectModel(d, true, {1});
  }
}

struct WholeFileCase {
  const char* name;
  void (*breaks)();
  std::string expected_tail;  // log after the SRF read and the file count
};

void RenameSunPos() {
  int ncid = -1;
  int varid = -1;
  ASSERT_EQ(nc_open(kCalib.c_str(), NC_WRITE, &ncid), NC_NOERR);
  ASSERT_EQ(nc_redef(ncid), NC_NOERR);
  ASSERT_EQ(nc_inq_varid(ncid, "sun_pos", &varid), NC_NOERR);
  ASSERT_EQ(nc_rename_var(ncid, varid, "sun_xyz"), NC_NOERR);
  ASSERT_EQ(nc_close(ncid), NC_NOERR);
}

const WholeFileCase kWholeFileCases[] = {
    {"VariableMissing", RenameSunPos,
     LogLine(kRoutine, "The lunar calibration file does not have the layout of the run") +
         LogLine(kRoutine, "Reason: " + kCalib + ": no variable sun_pos")},
    {"NotNetcdf", [] { WriteFile(kCalib, "not a netCDF file"); },
     NcdfLine(kRoutine, "Problem in the opening of the NetCDF file ", NC_ENOTNC) +
         LogLine(kRoutine, "Reason: " + kCalib + ": NetCDF: Unknown file format")},
    // Something else holds the temporary name: the copy cannot be made, and
    // what holds the name is not removed.
    {"TemporaryNameTaken", [] { fs::create_directory("results/." + kCalibName + ".tmp"); },
     LogLine(kRoutine, "Cannot write the completed lunar calibration file") +
         LogLine(kRoutine, "Reason: " + kCalib + ": cannot create the temporary file")},
};

class RoloCompanionWholeFile : public testing::TestWithParam<WholeFileCase> {};

TEST_P(RoloCompanionWholeFile, LeavesTheOriginalUntouched) {
  const WholeFileCase& c = GetParam();
  ScopedWorkDir work(false);
  GenerateAndRun();
  c.breaks();
  const std::string original = ReadFile(kCalib);
  std::vector<std::string> listing;
  for (const auto& entry : fs::directory_iterator("results")) listing.push_back(entry.path());
  const auto result = RunRolo({"PELOR2"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(MaskTimes(result.out),
            "PELOR2\n" +
                LogLine("KALMO_INPUT_READ_CHANS", "Total number of channels to calibrate:  2") +
                LogLine("main", "Number of lunar calibration files:    1") + c.expected_tail);
  EXPECT_EQ(ReadFile(kCalib), original);
  std::vector<std::string> after;
  for (const auto& entry : fs::directory_iterator("results")) after.push_back(entry.path());
  std::sort(listing.begin(), listing.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, listing);
}

INSTANTIATE_TEST_SUITE_P(Cases, RoloCompanionWholeFile, testing::ValuesIn(kWholeFileCases),
                         kalmo_test::CaseName());

struct CommandCase {
  const char* name;
  std::vector<std::string> args;
  void (*prepares)();  // the working folder before the companion runs
  int status;
  std::vector<std::string> expected;  // texts the output holds
};

const CommandCase kCommandCases[] = {
    {"NoArgument", {}, [] {}, 1, {"Usage: ./'KALMO_rolo executable name' [--help] SAT_NAME\n"}},
    {"Help", {"--help"}, [] {}, 1, {"Usage: ./'KALMO_rolo", "'KALMO_rolo executable'\n"}},
    {"TwoArguments", {"PELOR2", "ZEFIR1"}, [] {}, 1, {"'KALMO_rolo executable'\n"}},
    {"NoSrfFile", {"ZEFIR1"}, [] {}, 1, {LogLine("main", "Cannot find the SRF file")}},
    // Before the run ./results/ holds only names that are not calibration
    // files: a sanity-check file and a hidden temporary one.
    {"NoCalibrationFile",
     {"PELOR2"},
     [] {
       WriteFile("results/sanity_check_PELOR2+ORBIS+VN045.info", "");
       WriteFile("results/." + kCalibName + ".tmp", "");
     },
     1,
     {LogLine("main", "Cannot find any lunar calibration file")}},
};

class RoloCompanionCommand : public testing::TestWithParam<CommandCase> {};

TEST_P(RoloCompanionCommand, ExitsWithItsStatus) {
  const CommandCase& c = GetParam();
  ScopedWorkDir work(false);
  const auto data =
      RunProgram(std::string(KALMO_TOOLS_DIR) + "/kalmo_demo_data", {".", "3", "2"});
  ASSERT_EQ(data.status, 0);
  c.prepares();
  const auto result = RunRolo(c.args);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.err, "");
  for (const std::string& text : c.expected) {
    EXPECT_NE(MaskTimes(result.out).find(text), std::string::npos) << text << "\n" << result.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RoloCompanionCommand, testing::ValuesIn(kCommandCases),
                         kalmo_test::CaseName());

// The 32-bit companion (ERFA's i386 library computes with the x87 unit)
// writes the same geometry as this build up to a relative 1e-9.
TEST(RoloCompanion, BothBuildsAgree) {
  const std::string peer_run = KALMO_PEER_EXE;
  if (peer_run.empty()) GTEST_SKIP() << "no build of the other architecture";
  const std::string peer = (fs::path(peer_run).parent_path() / "KALMO_rolo32.exe").string();
  // The peer is named at configure time and built with its own tree.
  if (!fs::exists(peer)) GTEST_SKIP() << "the other architecture is not built";
  ScopedWorkDir work(false);
  GenerateAndRun();
  fs::copy_file(kCalib, "peer.nc");
  ASSERT_EQ(RunRolo({"PELOR2"}).status, 0);
  // Kept under its own name, which ncdump shows.
  const std::string own = "own/" + kCalibName;
  fs::create_directory("own");
  fs::copy_file(kCalib, own);
  fs::copy_file("peer.nc", kCalib, fs::copy_options::overwrite_existing);
  const auto result = RunRolo({"PELOR2"}, peer);
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(WithoutCompleted(NcDump(kCalib)), WithoutCompleted(NcDump(own)));
  double largest = 0.0;
  for (const std::string& name_text : CompletedNames()) {
    const char* name = name_text.c_str();
    const std::vector<double> mine = ReadDoubles(own, name);
    const std::vector<double> other = ReadDoubles(kCalib, name);
    ASSERT_EQ(mine.size(), other.size());
    for (size_t i = 0; i < mine.size(); ++i) {
      EXPECT_LE(std::fabs(mine[i] - other[i]), 1e-9 * std::fabs(mine[i])) << name << " " << i;
      largest = std::max(largest, std::fabs(mine[i] - other[i]) / std::fabs(mine[i]));
    }
  }
  std::printf("largest relative difference of the two builds: %.3g\n", largest);
}

}  // namespace
