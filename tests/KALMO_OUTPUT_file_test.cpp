// The lunar calibration file: its name, layout and initial content at
// creation, and the values each (channel, observation) pair writes into it.
#include <netcdf.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KALMO_INIT_STRUCT.h"
#include "KALMO_OUTPUT.h"
#include "nc_reader.h"
#include "test_support.h"

using kalmo_test::CaptureStdout;
using kalmo_test::LogLine;
using kalmo_test::MaskTimes;
using kalmo_test::NcdfLine;
using kalmo_test::NcReader;
using kalmo_test::ReasonLine;
using kalmo_test::ScopedWorkDir;

namespace {

// Routine names that begin the log lines expected from creation and from appending.
const char kCreate[] = "KALMO_OUTPUT_CREATE";
const char kAppend[] = "KALMO_OUTPUT_APPEND";

// The 14 digits just before the last "_" are the time stamp. Both names are 63 characters long: 17
// + 9 + 9 + 8 + 14 + 6.
const char kFirstName[] = "X_YZ-AGENCY-Town,MOON+OBS,SAT1+IMGR_C_AGCY_20130314120000_01.nc";
const char kLastName[] = "X_YZ-AGENCY-Town,MOON+OBS,SAT1+IMGR_C_AGCY_20140820231500_01.nc";
// Creation keeps the first name up to its first ",", inserts "SATCAL+ROLOVISNIR,", then adds the
// SRF satellite and instrument ("SAT1+IMGR"). Next comes the text from the first "_" after the
// last "+" up to the time stamp, and "_00.nc" ends the name. The name is 17 + 18 + 9 + 8 + 14 + 6
// = 72 characters, plus 10 for "./results/" gives 82.
const char kExamplePath[] =
    "./results/X_YZ-AGENCY-Town,SATCAL+ROLOVISNIR,SAT1+IMGR_C_AGCY_20130314120000_00.nc";

// Everything KALMO_OUTPUT_CREATE reads.
struct Inputs {
  stList_Chans chans;
  stList_Strings files;
  stKALMO_OBS obs;
  stROLO_INPUTS rolo;
};

// Fills the list and its count, and sets iString_Length to the longest name. An empty list leaves
// the length at 0, and a shorter name in the middle does not change it.
void SetFiles(const std::vector<std::string>& names, stList_Strings* files) {
  files->ppcList = names;
  files->iString_Num = static_cast<int>(names.size());
  files->iString_Length = 0;
  for (const std::string& name : names) {
    files->iString_Length = std::max(files->iString_Length, static_cast<int>(name.size()));
  }
}

// The first and last observation files of the worked example, two channels
// whose names differ in length, a 40 x 30 imagette and a 5-character frame.
Inputs WorkedExample() {
  Inputs in;
  KALMO_INIT_STRUCT_LIST_CHANS(&in.chans);
  KALMO_INIT_STRUCT_LIST_STRINGS(&in.files);
  KALMO_INIT_STRUCT_KALMO_OBS(&in.obs);
  KALMO_INIT_STRUCT_ROLO_INPUTS(&in.rolo);
  in.chans.pcSat = "SAT1";
  in.chans.pcInstr = "IMGR";
  in.chans.pcWMO_Instr_Code = "(123,456)";
  // The names VIS06 (5 characters) and NIR016 (6) set chan_strlen to 6, so the VIS06 row ends in a
  // single NUL.
  for (const auto& name_lambda : {std::make_pair("VIS06", 0.635), std::make_pair("NIR016", 1.61)}) {
    stChannel channel;
    KALMO_INIT_STRUCT_CHANNEL(&channel);
    channel.pcChan_Name = name_lambda.first;
    channel.dChan_Lambda = name_lambda.second;
    in.chans.ppstChannel.push_back(channel);
  }
  // Must match the list length; ChannelCountDiffersFromList sets it to 3 to get a refusal.
  in.chans.iChan_Num = 2;
  SetFiles({kFirstName, kLastName}, &in.files);
  in.obs.iCols = 40;
  in.obs.iRows = 30;
  in.rolo.pcRef_Frame = "J2000";
  return in;
}

int Create(const Inputs& in, std::string* path) {
  return KALMO_OUTPUT_CREATE(&in.chans, &in.files, &in.obs, &in.rolo, path);
}

// ncdump output with the two creation dates replaced by the masked stamp.
std::string MaskDates(const std::string& dump) {
  // $1 keeps the attribute name and its opening quote, and only the ISO stamp is replaced by
  // kMaskedTime. The dump can then be compared with a fixed fixture.
  static const std::regex dates(R"re((:date_(created|modified) = ")\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ")re");
  return std::regex_replace(dump, dates, std::string("$1") + kalmo_test::kMaskedTime + "\"");
}

// Open file descriptors of this process: equal before and after a call that
// opened a file means the call closed it.
size_t OpenFdCount() {
  // Reads the Linux /proc/self/fd listing. The iterator's own descriptor is counted in both
  // counts, so it cancels out when they are compared.
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

// is_empty throws when results is missing, so only use this with a ScopedWorkDir that creates the
// folder.
bool ResultsEmpty() { return std::filesystem::is_empty("results"); }
// A failure line with a netCDF status, and its reason line: the library's text.
std::string NcdfFailure(const char* routine, const std::string& message, int code) {
  return NcdfLine(routine, message, code) + ReasonLine(routine, kExamplePath, nc_strerror(code));
}

// At creation, both the modified and the created date come from the same moment, so the two
// attributes match.
TEST(Create, WorkedExampleMatchesExpectedDump) {
  ScopedWorkDir work;
  const Inputs in = WorkedExample();
  std::string path;
  CaptureStdout capture;
  ASSERT_EQ(Create(in, &path), 0);
  EXPECT_EQ(MaskTimes(capture.Finish()), LogLine(kCreate, std::string("Created output file ") + kExamplePath));
  EXPECT_EQ(path, kExamplePath);
  EXPECT_EQ(path.size(), 82u);
  // One comparison pins the order, types and lengths of the dimensions, the
  // variables with their attributes, the global attributes and the content;
  // it runs unchanged in the 32-bit and the 64-bit build.
  EXPECT_EQ(MaskDates(kalmo_test::NcDump(path)), kalmo_test::ReadFixture("KALMO_OUTPUT_created.cdl"));
  // The -k option prints only the file kind, which must be classic.
  EXPECT_EQ(kalmo_test::NcDump(path, "-k"), "classic\n");
  NcReader file(path);
  EXPECT_EQ(file.Att("date_created"), file.Att("date_modified"));
}

TEST(Create, TextRowsArePaddedWithNul) {
  ScopedWorkDir work;
  const Inputs in = WorkedExample();
  std::string path;
  CaptureStdout capture;
  ASSERT_EQ(Create(in, &path), 0);
  NcReader file(path);
  EXPECT_EQ(file.Chars("channel_name"), std::string("VIS06\0NIR016", 12));
  EXPECT_EQ(file.Chars("sat_pos_ref"), std::string("J2000\0", 6));
  // At creation each moon_obs_file row is all NUL: two rows of 63, which makes 126 bytes.
  EXPECT_EQ(file.Chars("moon_obs_file"), std::string(2 * std::string(kFirstName).size(), '\0'));
}

// With one name, both time_coverage_s and time_coverage_l come from it, and the date dimension has
// length 1.
TEST(Create, SingleFileAndSrfNamesOfSatelliteAndInstrument) {
  ScopedWorkDir work;
  Inputs in = WorkedExample();
  // The SRF file's spelling wins over the observation file names'.
  in.chans.pcSat = "SATX";
  in.chans.pcInstr = "IMAGER2";
  SetFiles({kFirstName}, &in.files);
  std::string path;
  CaptureStdout capture;
  ASSERT_EQ(Create(in, &path), 0);
  const std::string name = "X_YZ-AGENCY-Town,SATCAL+ROLOVISNIR,SATX+IMAGER2_C_AGCY_20130314120000_00.nc";
  EXPECT_EQ(path, "./results/" + name);
  NcReader file(path);
  EXPECT_EQ(file.Att("id"), name);
  EXPECT_EQ(file.Att("title"), "VESTRA SATX+IMAGER2 vs ROLO1.0 lunar calibration file");
  EXPECT_EQ(file.Att("instrument"), "SATX IMAGER2");
  EXPECT_EQ(file.Att("time_coverage_s"), "20130314120000");
  EXPECT_EQ(file.Att("time_coverage_l"), "20130314120000");
  EXPECT_EQ(file.DimLength("date"), 1u);
}

TEST(Create, MissingResultsFolderFailsAtCreationWithPathKnown) {
  // With false, the results folder is not made. The path is still filled in before the creation
  // fails with ENOENT.
  ScopedWorkDir work(false);
  std::string path;
  CaptureStdout capture;
  EXPECT_EQ(Create(WorkedExample(), &path), 1);
  EXPECT_EQ(MaskTimes(capture.Finish()),
            NcdfFailure(kCreate, "Problem in creation of the output NetCDF file ", ENOENT));
  EXPECT_EQ(path, kExamplePath);
}

// A name that cannot be taken (here a directory; a read-only file for a user
// other than root) fails as the creation would, and what is there stays.
TEST(Create, NameThatCannotBeTakenIsLeftAsItWas) {
  ScopedWorkDir work;
  // A directory at the target name makes creation fail with EISDIR. The directory and its content
  // must remain, and nothing else may be added to results.
  std::filesystem::create_directory(kExamplePath);
  kalmo_test::WriteFile(std::string(kExamplePath) + "/kept", "x");
  std::string path;
  CaptureStdout capture;
  EXPECT_EQ(Create(WorkedExample(), &path), 1);
  EXPECT_EQ(MaskTimes(capture.Finish()),
            NcdfFailure(kCreate, "Problem in creation of the output NetCDF file ", EISDIR));
  EXPECT_EQ(kalmo_test::ReadFile(std::string(kExamplePath) + "/kept"), "x");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("results"),
                          std::filesystem::directory_iterator()),
            1);
}

// A creation replaces a previous file only once complete, and leaves no
// hidden file behind; a leftover of a killed run is replaced.
TEST(Create, ReplacesThePreviousFileAndLeavesNoHiddenFile) {
  ScopedWorkDir work;
  kalmo_test::WriteFile(kExamplePath, "previous run");
  // The hidden name is "./results/." + the file name + ".tmp", built by cutting "./results/" off
  // the example path.
  const std::string hidden =
      "./results/." + std::string(kExamplePath).substr(std::string("./results/").size()) + ".tmp";
  kalmo_test::WriteFile(hidden, "left by a killed run");
  std::string path;
  CaptureStdout capture;
  ASSERT_EQ(Create(WorkedExample(), &path), 0);
  EXPECT_EQ(kalmo_test::NcDump(path, "-k"), "classic\n");
  EXPECT_FALSE(std::filesystem::exists(hidden));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("results"),
                          std::filesystem::directory_iterator()),
            1);
}

// sat_pos_ref keeps six characters whatever the frame is, so the seven-character "J2000XY" fails
// with NC_EEDGE. This happens after the "Created" line has already been logged.
TEST(Create, FrameLongerThanSixCharactersFailsAndLeavesFileClosed) {
  ScopedWorkDir work;
  Inputs in = WorkedExample();
  in.rolo.pcRef_Frame = "J2000XY";
  std::string path;
  const size_t fds = OpenFdCount();
  CaptureStdout capture;
  EXPECT_EQ(Create(in, &path), 1);
  EXPECT_EQ(MaskTimes(capture.Finish()),
            LogLine(kCreate, std::string("Created output file ") + kExamplePath) +
                NcdfFailure(kCreate, "Problem in the initialization of the variable sat_pos_ref in the NetCDF file ",
                            NC_EEDGE));
  EXPECT_EQ(OpenFdCount(), fds);
  // The partial file has its real name, as the log says, and nothing else is left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("results"),
                          std::filesystem::directory_iterator()),
            1);
  // The steps before the failing one are in the file.
  NcReader file(path);
  EXPECT_EQ(file.Doubles("central_wavelength"), (std::vector<double>{0.635, 1.61}));
  // central_wavelength, written before the frame, survives; the frame row stays all NUL.
  EXPECT_EQ(file.Chars("sat_pos_ref"), std::string(6, '\0'));
}

// Inputs that cannot give a calibration file are refused before anything is
// created.
struct RefusalCase {
  const char* name;
  void (*edit)(Inputs*);
  std::string log;
};

// The reason line names the observation file under ./data/, with the same reason as the first
// line.
std::string BadName(const std::string& file, const std::string& reason) {
  return LogLine(kCreate, "Cannot name the calibration file after the observation file " + file + ": " +
                              reason) +
         ReasonLine(kCreate, "./data/" + file, reason);
}

// A dimension of length 0 is refused with NC_EDIMSIZE. The reason line names that dimension and
// its cause.
std::string EmptyDim(const std::string& dim, const std::string& reason) {
  return NcdfLine(kCreate, "Problem in the definition of the dimension " + dim + " in the NetCDF file ",
                  NC_EDIMSIZE) +
         ReasonLine(kCreate, kExamplePath, "the dimension " + dim + " would have length 0: " + reason);
}


// ShortTimeStamp has only 13 characters before its last "_" ("A-B,C+D_20130"). LongTail ends in
// "_001.nc", which is 7 characters. LastNameLonger has 'X' at offset 43, where the first name's
// time stamp begins, so the 14 characters there are not all digits. LastNameShorter drops
// "_C_AGCY".
const RefusalCase kRefusalCases[] = {
    {"NoComma", [](Inputs* in) { SetFiles({"X_YZ-AGENCY-Town_MOON+OBS_20130314120000_01.nc"}, &in->files); },
     BadName("X_YZ-AGENCY-Town_MOON+OBS_20130314120000_01.nc", "no \",\" in the name")},
    {"MinusOnlyAfterComma",
     [](Inputs* in) { SetFiles({"XYZAGENCY,MOON+OBS-1,SAT1+IMGR_C_AGCY_20130314120000_01.nc"}, &in->files); },
     BadName("XYZAGENCY,MOON+OBS-1,SAT1+IMGR_C_AGCY_20130314120000_01.nc", "no \"-\" before its first \",\"")},
    {"PlusOnlyBeforeComma",
     [](Inputs* in) { SetFiles({"X-Y+Z,MOON_OBS_SAT1_IMGR_C_AGCY_20130314120000_01.nc"}, &in->files); },
     BadName("X-Y+Z,MOON_OBS_SAT1_IMGR_C_AGCY_20130314120000_01.nc", "no \"+\" after its first \",\"")},
    {"NoUnderscoreAfterLastPlus",
     [](Inputs* in) { SetFiles({"X_YZ-AGENCY-Town,MOON+OBS,SAT1+IMGR.20130314120000.01.nc"}, &in->files); },
     BadName("X_YZ-AGENCY-Town,MOON+OBS,SAT1+IMGR.20130314120000.01.nc", "no \"_\" after its last \"+\"")},
    {"ShortTimeStamp", [](Inputs* in) { SetFiles({"A-B,C+D_20130_01.nc"}, &in->files); },
     BadName("A-B,C+D_20130_01.nc", "fewer than 14 characters before its last \"_\"")},
    {"LongTail",
     [](Inputs* in) { SetFiles({"X_YZ-AGENCY-Town,MOON+OBS,SAT1+IMGR_C_AGCY_20130314120000_001.nc"}, &in->files); },
     BadName("X_YZ-AGENCY-Town,MOON+OBS,SAT1+IMGR_C_AGCY_20130314120000_001.nc",
             "not 6 characters from its last \"_\" to its end")},
    {"LastNameShorter",
     [](Inputs* in) { SetFiles({kFirstName, "X_YZ-AGENCY-Town,MOON+OBS,SAT1+IMGR_20140820231500_01.nc"}, &in->files); },
     BadName("X_YZ-AGENCY-Town,MOON+OBS,SAT1+IMGR_20140820231500_01.nc",
             "shorter than the first observation file name")},
    {"TimeStampNotDigits",
     [](Inputs* in) { SetFiles({"X_YZ-AGENCY-Town,MOON+OBS,SAT1+IMGR_C_AGCY_2013031412000x_01.nc"}, &in->files); },
     BadName("X_YZ-AGENCY-Town,MOON+OBS,SAT1+IMGR_C_AGCY_2013031412000x_01.nc",
             "the 14 characters before its last \"_\" are not all digits")},
    {"LastNameLonger",
     [](Inputs* in) {
       SetFiles({kFirstName, "X_YZ-AGENCY-Town,MOON+OBS,SAT1+IMGR_C_AGCY_X20140820231500_01.nc"}, &in->files);
     },
     BadName("X_YZ-AGENCY-Town,MOON+OBS,SAT1+IMGR_C_AGCY_X20140820231500_01.nc",
             "not 14 digits where the first observation file name has its time stamp")},
    {"NoObservationFile", [](Inputs* in) { SetFiles({}, &in->files); },
     LogLine(kCreate, "Cannot name the calibration file: the observation file list is empty") +
         ReasonLine(kCreate, "./data/", "no observation file was given")},
    {"ChannelCountDiffersFromList", [](Inputs* in) { in->chans.iChan_Num = 3; },
     LogLine(kCreate, "Cannot create the calibration file: the channel count differs from the length of its list") +
         ReasonLine(kCreate, kExamplePath, "nothing was created")},
    {"NoChannel",
     [](Inputs* in) {
       in->chans.ppstChannel.clear();
       in->chans.iChan_Num = 0;
     },
     EmptyDim("chan", "no channel to calibrate")},
    {"EmptyChannelNames",
     [](Inputs* in) {
       for (stChannel& channel : in->chans.ppstChannel) channel.pcChan_Name.clear();
     },
     EmptyDim("chan_strlen", "every channel name is empty")},
    {"NoImagetteColumns", [](Inputs* in) { in->obs.iCols = 0; },
     EmptyDim("col", "the first observation's imagettes have no columns")},
    {"NoImagetteRows", [](Inputs* in) { in->obs.iRows = 0; },
     EmptyDim("row", "the first observation's imagettes have no rows")},
};

class CreateRefusalTest : public testing::TestWithParam<RefusalCase> {};

// Every refusal returns 1, logs exactly its expected lines and leaves results empty.
TEST_P(CreateRefusalTest, LogsReasonAndCreatesNothing) {
  ScopedWorkDir work;
  Inputs in = WorkedExample();
  GetParam().edit(&in);
  std::string path;
  CaptureStdout capture;
  EXPECT_EQ(Create(in, &path), 1);
  EXPECT_EQ(MaskTimes(capture.Finish()), GetParam().log);
  EXPECT_TRUE(ResultsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, CreateRefusalTest, testing::ValuesIn(kRefusalCases), kalmo_test::CaseName());

// Three dates, the middle name one character shorter than the others, and
// values that differ from every fill value.
struct AppendSetup {
  Inputs in = WorkedExample();
  std::string path;
  stKALMO_BASIC_OUTPUTS basic;
  stROLO_SPACETIME geometry;

  AppendSetup() {
    SetFiles({kFirstName, "X_YZ-AGENCY-Town,MOON+OBS,SAT1+IMGR_C_AGCY_20131014120000_1.nc", kLastName},
             &in.files);
    CaptureStdout quiet;
    EXPECT_EQ(Create(in, &path), 0);
    in.obs.dIrr_OBS = 2.5;
    // Close to the 32-bit int maximum of 2147483647, yet it fits the int variable dc_obs.
    in.obs.lDC_OBS = 2000000000L;
    in.obs.dOffDC_OBS = 12.25;
    in.obs.lNumPix_OBS = 4321;
    in.obs.dPixSA_OBS = 1.0e-10;
    in.obs.dOverSamp_OBS = 1.5;
    in.obs.iThld_DC = 77;
    in.rolo.dEpoch_Time = 1381752000.0;
    KALMO_INIT_STRUCT_KALMO_BASIC_OUTPUTS(&basic);
    KALMO_OUTPUT_stKALMO_BASIC_OUTPUTS(&in.obs, &in.rolo, &basic, &in.chans.ppstChannel[1],
                                       in.files.ppcList[1]);
    KALMO_INIT_STRUCT_ROLO_SPACETIME(&geometry);
    geometry.dSel_Lat_Sat = 1.0;
    geometry.dSel_Lon_Sat = 2.0;
    geometry.dSel_Dis_Sat = 3.0;
    geometry.dSel_Lat_Sun = 4.0;
    geometry.dSel_Lon_Sun = 5.0;
    geometry.dSel_Dis_Sun = 6.0;
    geometry.dPhase_Angle = 7.0;
  }
  int Append(int channel, int date) {
    return KALMO_OUTPUT_APPEND(path, channel, date, &in.obs, &basic, &geometry);
  }
};

// A (date) variable that holds value at date index 1 only, and a (date, chan)
// variable of two channels that holds it at (1, 1) only.
template <typename T>
std::vector<T> AtDate1(T fill, T value) {
  return {fill, value, fill};
}
template <typename T>
std::vector<T> AtDate1Chan1(T fill, T value) {
  // Row-major (date, chan) with two channels: position (1, 1) is index 1 × 2 + 1 = 3.
  return {fill, fill, fill, value, fill, fill};
}

TEST(Append, ValuesLandAtTheirDateAndChannelOnly) {
  ScopedWorkDir work;
  AppendSetup setup;
  const size_t fds = OpenFdCount();
  CaptureStdout capture;
  ASSERT_EQ(setup.Append(1, 1), 0);
  EXPECT_EQ(capture.Finish(), "");
  EXPECT_EQ(OpenFdCount(), fds);
  NcReader file(setup.path);
  const std::string row(std::string(kFirstName).size(), '\0');
  // Row 1 holds the 62-character middle name plus one NUL, padded to 63; rows 0 and 2 are still
  // all NUL.
  EXPECT_EQ(file.Chars("moon_obs_file"), row + setup.in.files.ppcList[1] + '\0' + row);
  EXPECT_EQ(file.Doubles("date"), AtDate1(-999.0, 1381752000.0));
  // irr_rolo and sat_pos (3 dates × 3) are not touched by the append and keep -999.
  EXPECT_EQ(file.Doubles("irr_rolo"), std::vector<double>(6, -999.0));
  EXPECT_EQ(file.Doubles("irr_obs"), AtDate1Chan1(-999.0, 2.5));
  EXPECT_EQ(file.Ints("dc_obs"), AtDate1Chan1(-999, 2000000000));
  EXPECT_EQ(file.Doubles("dc_obs_offset"), AtDate1Chan1(-999.0, 12.25));
  EXPECT_EQ(file.Ints("moon_pix_num"), AtDate1Chan1(-999, 4321));
  EXPECT_EQ(file.Doubles("pix_solid_ang"), AtDate1Chan1(-999.0, 1.0e-10));
  EXPECT_EQ(file.Doubles("oversamp_fa"), AtDate1Chan1(-999.0, 1.5));
  EXPECT_EQ(file.Ints("moon_pix_thld"), AtDate1Chan1(-999, 77));
  const char* selenographic[] = {"sat_selen_lat", "sat_selen_lon", "dist_sat_moon", "sun_selen_lat",
                                 "sun_selen_lon", "dist_sun_moon", "phase_ang"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(file.Doubles(selenographic[i]), AtDate1(-999.0, i + 1.0)) << selenographic[i];
  }
  EXPECT_EQ(file.Doubles("sat_pos"), std::vector<double>(9, -999.0));
  EXPECT_EQ(file.Doubles("central_wavelength"), (std::vector<double>{0.635, 1.61}));
}

TEST(Append, FailureMidwayKeepsEarlierValuesOfThePair) {
  ScopedWorkDir work;
  AppendSetup setup;
  // The same layout without dc_obs, the fifth variable written.
  std::string cdl = kalmo_test::NcDump(setup.path, "-h");
  // The regex drops every line where dc_obs is followed by "(" or ":", which covers its
  // declaration and its attributes. dc_obs_offset is kept, because "_" follows dc_obs there.
  cdl = std::regex_replace(cdl, std::regex(R"(\n[^\n]*dc_obs[(:][^\n]*)"), "");
  ASSERT_TRUE(kalmo_test::NcGen(cdl, setup.path));
  const size_t fds = OpenFdCount();
  CaptureStdout capture;
  EXPECT_EQ(setup.Append(1, 1), 1);
  EXPECT_EQ(MaskTimes(capture.Finish()),
            NcdfFailure(kAppend, "Problem in the appending of the variable dc_obs in the NetCDF file ", NC_ENOTVAR));
  EXPECT_EQ(OpenFdCount(), fds);
  NcReader file(setup.path);
  // irr_obs, written before dc_obs, is kept; dc_obs_offset, written after it, is never reached.
  EXPECT_EQ(file.Doubles("irr_obs"), AtDate1Chan1(-999.0, 2.5));
  EXPECT_EQ(file.Doubles("dc_obs_offset"), std::vector<double>(6, -999.0));
}

struct AppendFailureCase {
  const char* name;
  void (*edit)(AppendSetup*);
  int date;
  std::string log;
};

// A name of 64 characters exceeds the 63-character row (NC_EEDGE). Date 3 is beyond the three
// entries of the date dimension, so the first write, to moon_obs_file, fails with NC_EINVALCOORDS.
// The phase_ang message says "of the NetCDF file", unlike the others.
const AppendFailureCase kAppendFailureCases[] = {
    {"NameLongerThanDimension", [](AppendSetup* s) { s->basic.pcLunObs_File = std::string(kFirstName) + "x"; }, 1,
     NcdfFailure(kAppend, "Problem in the appending of the variable moon_obs_file in the NetCDF file ", NC_EEDGE)},
    {"FileRemoved", [](AppendSetup* s) { std::remove(s->path.c_str()); }, 1,
     NcdfFailure(kAppend, "Problem in the opening of the NetCDF file ", 2)},
    {"NotNetcdf", [](AppendSetup* s) { kalmo_test::WriteFile(s->path, "not a netCDF file"); }, 1,
     NcdfFailure(kAppend, "Problem in the opening of the NetCDF file ", NC_ENOTNC)},
    {"MissingPhaseAngle",
     [](AppendSetup* s) {
       const std::string cdl = std::regex_replace(kalmo_test::NcDump(s->path, "-h"),
                                                  std::regex(R"(\n[^\n]*phase_ang[(:][^\n]*)"), "");
       kalmo_test::NcGen(cdl, s->path);
     },
     1,
     NcdfFailure(kAppend, "Problem in the appending of the variable phase_ang of the NetCDF file ", NC_ENOTVAR)},
    {"DateBeyondDimension", [](AppendSetup*) {}, 3,
     NcdfFailure(kAppend, "Problem in the appending of the variable moon_obs_file in the NetCDF file ",
              NC_EINVALCOORDS)},
};

class AppendFailureTest : public testing::TestWithParam<AppendFailureCase> {};

// Whichever step fails, the open-descriptor count must end where it began.
TEST_P(AppendFailureTest, LogsTheFailingStepAndClosesTheFile) {
  ScopedWorkDir work;
  AppendSetup setup;
  GetParam().edit(&setup);
  const size_t fds = OpenFdCount();
  CaptureStdout capture;
  EXPECT_EQ(setup.Append(1, GetParam().date), 1);
  EXPECT_EQ(MaskTimes(capture.Finish()), GetParam().log);
  EXPECT_EQ(OpenFdCount(), fds);
}

INSTANTIATE_TEST_SUITE_P(Cases, AppendFailureTest, testing::ValuesIn(kAppendFailureCases),
                         kalmo_test::CaseName());

}  // namespace
