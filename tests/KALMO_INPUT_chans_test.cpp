// The SRF file reader: names cut from the file name, WMO codes, channel
// selection by wavelength range, packing, and every failure with the state it
// leaves the channel list in.
#include <netcdf.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KALMO_INIT_STRUCT.h"
#include "KALMO_INPUT.h"
#include "test_support.h"

using kalmo_test::CaptureStdout;
using kalmo_test::CaseName;
using kalmo_test::Edit;
using kalmo_test::LogLine;
using kalmo_test::MaskTimes;
using kalmo_test::NcGen;
using kalmo_test::NcdfLine;
using kalmo_test::ReadFixture;
using kalmo_test::ReadGenerated;
using kalmo_test::ReasonLine;
using kalmo_test::ScopedWorkDir;
using kalmo_test::WriteFile;

namespace {

// Routine name that LogLine, NcdfLine and ReasonLine put on each expected line; every message the
// reader prints in these tests is built with it.
const char kRoutine[] = "KALMO_INPUT_READ_CHANS";
// Commas and plus signs before the last ones, and an underscore before the
// last comma, must not disturb the cut.
const char kSrfName[] = "W_SRF,VIS+IR,ZEFIR1+IMGR_v1_2.nc";
// The reader is handed only kSrfName and finds the file under ./SRFs/. Reason lines name this full
// path, so expected failures are built from it and not from the bare name.
const std::string kSrfPath = std::string("./SRFs/") + kSrfName;

// What one reader call leaves behind. status is 0 on success and 1 on each failure checked here,
// log is the captured standard output, and list is the channel list afterwards.
struct ReadResult {
  int status;
  std::string log;  // time stamps masked
  stList_Chans list;
};

// Writes the base SRF fixture with the edits as ./SRFs/<name> in the given
// format and reads it.
ReadResult ReadSrf(const std::vector<Edit>& edits, const std::string& name = kSrfName,
                   const std::string& kind = "nc4") {
  ReadResult result;
  // ReadGenerated gets the fixture, the edits, the target path under the work directory and the
  // format, plus the init routine and the reader. The lambda passes the bare name, not the path.
  result.status = ReadGenerated(
      {"srf_base.cdl", edits, "SRFs/" + name, kind}, KALMO_INIT_STRUCT_LIST_CHANS,
      [&](stList_Chans* list) { return KALMO_INPUT_READ_CHANS(name, list); }, &result.list,
      &result.log);
  return result;
}

// This is the state KALMO_INIT_STRUCT_LIST_CHANS leaves: empty names and code, a count of zero and
// no channel records. A failure that happens before the list head is filled must leave exactly
// this.
void ExpectListReset(const stList_Chans& list) {
  EXPECT_EQ(list.pcSat, "");
  EXPECT_EQ(list.pcInstr, "");
  EXPECT_EQ(list.pcWMO_Instr_Code, "");
  EXPECT_EQ(list.iChan_Num, 0);
  EXPECT_TRUE(list.ppstChannel.empty());
}

// Doubles are compared exactly, so each expected value must be the very one written in the
// fixture's CDL. iChan_Lambda_Num is checked against the number of kept samples, which can be
// smaller than the sample dimension of 4.
void ExpectChannel(const stChannel& chan, const std::string& name, double lambda,
                   const std::vector<double>& wavelengths, const std::vector<double>& srf) {
  EXPECT_EQ(chan.pcChan_Name, name);
  EXPECT_EQ(chan.dChan_Lambda, lambda);
  EXPECT_EQ(chan.iChan_Lambda_Num, static_cast<int>(wavelengths.size()));
  EXPECT_EQ(chan.pdChan_Lambda_SRF, wavelengths);
  EXPECT_EQ(chan.pdChan_SRF, srf);
}

// With no edits the fixture has five channels, B1 to B5, of four samples each, and three of them
// pass. The name cut on kSrfName: after the last comma ZEFIR1+IMGR_v1_2.nc remains, the last plus
// gives satellite ZEFIR1, and the text up to the next underscore gives instrument IMGR.
TEST(ReadChans, SelectsInRangeChannelsPackedInFileOrder) {
  ScopedWorkDir work;
  const ReadResult r = ReadSrf({});
  ASSERT_EQ(r.status, 0);
  // The logged count is of selected channels, not of the five in the file, and it is printed even
  // when the read succeeds.
  EXPECT_EQ(r.log, LogLine(kRoutine, "Total number of channels to calibrate:  3"));
  EXPECT_EQ(r.list.pcSat, "ZEFIR1");
  EXPECT_EQ(r.list.pcInstr, "IMGR");
  // The code joins wmo_satellite_code 55 and the instrument code 207 as (satellite,instrument),
  // with no space.
  EXPECT_EQ(r.list.pcWMO_Instr_Code, "(55,207)");
  // iChan_Num equals the number of packed records, so the skipped B2 and B4 leave no gaps.
  EXPECT_EQ(r.list.iChan_Num, 3);
  ASSERT_EQ(r.list.ppstChannel.size(), 3u);
  // B2 (first sample 0.2999) and B4 (last 2.5001) are skipped; B3 keeps only
  // the run before its zero, B5 its exact bounds before the fill value.
  ExpectChannel(r.list.ppstChannel[0], "B1", 0.475, {0.40, 0.45, 0.50, 0.55},
                {0.11, 0.21, 0.31, 0.41});
  ExpectChannel(r.list.ppstChannel[1], "B3", 0.55, {0.5, 0.6}, {0.13, 0.23});
  // The centre wavelength is read from the channel variable, not derived. B5's kept samples 0.3,
  // 1.0 and 2.5 average about 1.27, yet 1.4 is expected. B1's 0.475 happens to equal its mean.
  ExpectChannel(r.list.ppstChannel[2], "B5", 1.4, {0.3, 1.0, 2.5}, {0.15, 0.25, 0.35});
}

// ---- channel_id as netCDF-4 strings or as characters ----

struct ChannelIdCase {
  std::string name;
  // Edits to the base fixture; with none, channel_id stays a netCDF-4 string variable.
  std::vector<Edit> edits;
  std::string kind;  // file format
};

// channel_id as a character array of slots of the given length.
std::vector<Edit> CharacterIds(const std::string& slot) {
  return {{"  sample = 4 ;", "  sample = 4 ;\n  id_len = " + slot + " ;"},
          {"string channel_id(channel)", "char channel_id(channel, id_len)"}};
}

// Strings appear only with nc4 because the classic format has no string type; character slots are
// tried in both formats.
const ChannelIdCase kChannelIdCases[] = {
    {"StringsNetCdf4", {}, "nc4"},
    {"CharactersNulPaddedNetCdf4", CharacterIds("6"), "nc4"},
    {"CharactersNulPaddedClassic", CharacterIds("6"), "classic"},
    // Names of two characters fill their slots: no NUL ends them.
    {"CharactersFillingTheirSlotsClassic", CharacterIds("2"), "classic"},
};

class ChannelId : public testing::TestWithParam<ChannelIdCase> {};

// Every representation must give the same three records as the unedited read, names B1, B3 and B5
// included.
TEST_P(ChannelId, GivesTheSameChannelList) {
  const ChannelIdCase& c = GetParam();
  ScopedWorkDir work;
  const ReadResult r = ReadSrf(c.edits, kSrfName, c.kind);
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_EQ(r.log, LogLine(kRoutine, "Total number of channels to calibrate:  3"));
  ASSERT_EQ(r.list.ppstChannel.size(), 3u);
  ExpectChannel(r.list.ppstChannel[0], "B1", 0.475, {0.40, 0.45, 0.50, 0.55},
                {0.11, 0.21, 0.31, 0.41});
  ExpectChannel(r.list.ppstChannel[1], "B3", 0.55, {0.5, 0.6}, {0.13, 0.23});
  ExpectChannel(r.list.ppstChannel[2], "B5", 1.4, {0.3, 1.0, 2.5}, {0.15, 0.25, 0.35});
}

INSTANTIATE_TEST_SUITE_P(Cases, ChannelId, testing::ValuesIn(kChannelIdCases), CaseName());

// The LL suffixes make both global attributes 64-bit in the CDL. 5000000000 lies above the 32-bit
// range and -3000000000 below it, so the code string shows both are held and printed whole, sign
// included.
TEST(ReadChans, WmoCodesBeyond32BitsAreShownWhole) {
  ScopedWorkDir work;
  const ReadResult r = ReadSrf({{"wmo_satellite_code = 55", "wmo_satellite_code = 5000000000LL"},
                                {"instrument_code = 207", "instrument_code = -3000000000LL"}});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.list.pcWMO_Instr_Code, "(5000000000,-3000000000)");
}

// ---- Selection of one channel (B1) by its four wavelength samples ----

struct SelectionCase {
  std::string name;
  std::vector<std::string> samples;  // B1's wavelengths, in CDL
  std::vector<double> kept;          // empty when B1 is skipped
};

// The rule these cases trace takes the run of positive, non-NaN samples from the first one. The
// channel is kept only if that run is non-empty, its first value is at least 0.3 and its last at
// most 2.5, both bounds included. In OnlyTheRunEndIsCompared the run is 0.4, 0.5, ended by -1.0,
// so the later 3.0 never counts.
const SelectionCase kSelectionCases[] = {
    {"FirstSampleZero", {"0.0", "0.4", "0.5", "0.6"}, {}},
    {"FirstSampleFillValue", {"-999.0", "0.4", "0.5", "0.6"}, {}},
    {"FirstSampleNaN", {"NaN", "0.4", "0.5", "0.6"}, {}},
    {"NaNEndsTheRun", {"0.4", "NaN", "0.5", "0.6"}, {0.4}},
    {"OnlyTheRunEndIsCompared", {"0.4", "0.5", "-1.0", "3.0"}, {0.4, 0.5}},
    {"AllPositiveLastAbove", {"0.4", "0.5", "0.6", "2.6"}, {}},
    {"AllPositiveLastAtBound", {"0.4", "0.5", "0.6", "2.5"}, {0.4, 0.5, 0.6, 2.5}},
};

class Selection : public testing::TestWithParam<SelectionCase> {};

TEST_P(Selection, KeepsTheLeadingPositiveRunWithinRange) {
  const SelectionCase& c = GetParam();
  ScopedWorkDir work;
  // B1 is the first value of each line of the wavelength data.
  const ReadResult r = ReadSrf({{"0.40, 0.2999", c.samples[0] + ", 0.2999"},
                                {"0.45, 0.5,", c.samples[1] + ", 0.5,"},
                                {"0.50, 0.6,", c.samples[2] + ", 0.6,"},
                                {"0.55, 0.7,", c.samples[3] + ", 0.7,"}});
  ASSERT_EQ(r.status, 0);
  // B3 and B5 pass in every case, so the count is 2 when B1 is skipped and 3 when it is kept; B1,
  // first in the file, then heads the packed list.
  const size_t selected = c.kept.empty() ? 2 : 3;
  EXPECT_EQ(r.log, LogLine(kRoutine, std::string("Total number of channels to calibrate:  ") +
                                         std::to_string(selected)));
  ASSERT_EQ(r.list.ppstChannel.size(), selected);
  if (c.kept.empty()) {
    // With B1 gone, B3 moves to the first slot, which shows the list is packed rather than holding
    // a gap.
    EXPECT_EQ(r.list.ppstChannel[0].pcChan_Name, "B3");
  } else {
    EXPECT_EQ(r.list.ppstChannel[0].pcChan_Name, "B1");
    // Both arrays are cut to the run, so the SRF values shrink along with the wavelengths.
    EXPECT_EQ(r.list.ppstChannel[0].pdChan_Lambda_SRF.size(), c.kept.size());
    EXPECT_EQ(r.list.ppstChannel[0].pdChan_SRF.size(), c.kept.size());
    EXPECT_EQ(r.list.ppstChannel[0].pdChan_Lambda_SRF, c.kept);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Selection, testing::ValuesIn(kSelectionCases), CaseName());

// ---- Satellite and instrument cut from the file name ----

struct NameCase {
  std::string name;
  std::string file;
  std::string sat;  // empty when the name cannot be cut
  std::string instr;
};

// In A,ZE+F1+IMGR_x.nc the last plus splits the name, not the first, so the satellite keeps its
// own plus. In A_b,ZEFIR1+IM_GR_x.nc the instrument ends at the first underscore after that plus,
// giving IM. A cut fails when a separator is missing in this order, or when either part would be
// empty.
const NameCase kNameCases[] = {
    {"PlusSignInsideSatellite", "A,ZE+F1+IMGR_x.nc", "ZE+F1", "IMGR"},
    {"FirstUnderscoreAfterPlusEndsInstrument", "A_b,ZEFIR1+IM_GR_x.nc", "ZEFIR1", "IM"},
    {"NoComma", "SRF_ZEFIR1+IMGR_x.nc", "", ""},
    {"NoPlusAfterLastComma", "A+B,ZEFIR1_IMGR.nc", "", ""},
    {"NoUnderscoreAfterLastPlus", "A_B,ZEFIR1+IMGR.nc", "", ""},
    {"EmptySatellite", "A,+IMGR_x.nc", "", ""},
    {"EmptyInstrument", "A,ZEFIR1+_x.nc", "", ""},
};

class NameCut : public testing::TestWithParam<NameCase> {};

TEST_P(NameCut, CutsBetweenLastCommaLastPlusAndNextUnderscore) {
  const NameCase& c = GetParam();
  ScopedWorkDir work;
  const ReadResult r = ReadSrf({}, c.file);
  // A name that cannot be cut fails with status 1 and only these two log lines. The list stays as
  // initialised, so no satellite, instrument or code is kept.
  if (c.sat.empty()) {
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.log, LogLine(kRoutine,
                             "Cannot cut the satellite and instrument names from the SRF "
                             "file name " + c.file) +
                         ReasonLine(kRoutine, "./SRFs/" + c.file,
                                    "the name does not read <any>,<satellite>+<instrument>_<any>"));
    ExpectListReset(r.list);
  } else {
    // Successful cuts are checked only for the two names; the rest of the read uses the same
    // fixture as the first test.
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.list.pcSat, c.sat);
    EXPECT_EQ(r.list.pcInstr, c.instr);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, NameCut, testing::ValuesIn(kNameCases), CaseName());

// ---- Failures ----

// Renames the channel variable (not the dimension of the same name).
const std::vector<Edit> kNoChannelVariable = {{"double channel(", "double centre("},
                                              {"channel:", "centre:"},
                                              {"  channel = 0.475", "  centre = 0.475"}};

// One way to break the base SRF fixture, with the log it must produce and whether the failure
// comes before or after the list head is written.
struct FailureCase {
  std::string name;
  std::vector<Edit> edits;
  std::string message;  // the log message, without status code
  int code;             // netCDF status shown, or 0 for a plain log line
  bool head_filled;     // the list head was filled before the failure
  std::string reason = "";  // cause of the reason line; empty: none
};

const char kSatCode[] =
    "Problem in the reading of the global attribute wmo_satellite_code from the NetCDF file ";
const char kInstrCode[] =
    "Problem in the reading of the global attribute wmo_satellite_instrument_code from the "
    "NetCDF file ";
const char kWavelength[] = "Problem in the reading of the variable wavelength from the NetCDF file ";
// Printed with LogLine and no netCDF status. The cases using it have code 0, which also selects
// kNoChannelCause as the reason.
const char kNoChannel[] = "Cannot find channels to calibrate\n";
const char kNoChannelCause[] =
    "no channel has its leading positive wavelengths within 0.3-2.5 micrometres";

// The head_filled split shows the reading order. The WMO attributes, the channel and sample
// dimensions and wavelength come before the list head and count are written; channel_id, channel
// and srf come after. EveryChannelOutOfRange moves B1's first sample to 0.29, B3's to -1.0 and
// B5's last kept one to 2.6, so no channel passes. NoSample makes sample unlimited with no
// records, leaving zero samples.
const FailureCase kFailureCases[] = {
    {"SatCodeMissing", {{":wmo_satellite_code = 55 ;", ""}}, kSatCode, NC_ENOTATT, false},
    {"SatCodeText", {{"code = 55", "code = \"55\""}}, kSatCode, NC_EBADTYPE, false,
     "wmo_satellite_code is of type char; expected an integer type"},
    {"SatCodeOutOfRange", {{"code = 55", "code = 18446744073709551615ULL"}}, kSatCode,
     NC_ERANGE, false},
    {"InstrCodeTwoValues", {{"code = 207", "code = 207, 208"}}, kInstrCode, NC_EINVALCOORDS,
     false, "wmo_satellite_instrument_code holds 2 values; expected one"},
    {"InstrCodeReal", {{"code = 207", "code = 207.0"}}, kInstrCode, NC_EBADTYPE, false,
     "wmo_satellite_instrument_code is of type double; expected an integer type"},
    {"ChannelDimensionMissing",
     {{"channel = 5 ;", "chan = 5 ;"}, {"channel)", "chan)"}},
     "Problem in the reading of the dimension channel from the NetCDF file ", NC_EBADDIM, false},
    {"SampleDimensionMissing",
     {{"sample = 4", "samples = 4"}, {"(sample,", "(samples,"}},
     "Problem in the reading of the dimension sample from the NetCDF file ", NC_EBADDIM, false},
    {"WavelengthMissing", {{"wavelength", "lambda"}}, kWavelength, NC_ENOTVAR, false},
    {"WavelengthTransposed", {{"wavelength(sample, channel)", "wavelength(channel, sample)"}},
     kWavelength, NC_EINVALCOORDS, false,
     "wavelength has dimensions (channel, sample); expected (sample, channel)"},
    {"WavelengthText",
     {{"double wavelength(sample, channel)", "string wavelength(sample, channel)"},
      {"0.40, 0.2999, 0.5, 2.3, 0.3,", "\"\", \"\", \"\", \"\", \"\","},
      {"0.45, 0.5, 0.6, 2.4, 1.0,", "\"\", \"\", \"\", \"\", \"\","},
      {"0.50, 0.6, 0.0, 2.5, 2.5,", "\"\", \"\", \"\", \"\", \"\","},
      {"0.55, 0.7, 0.7, 2.5001, -999.0", "\"\", \"\", \"\", \"\", \"\""}},
     kWavelength, NC_EBADTYPE, false, "wavelength is of type string; expected a numeric type"},
    {"EveryChannelOutOfRange",
     {{"0.40, 0.2999", "0.29, 0.2999"}, {"2.5, 2.5,", "2.5, 2.6,"}, {"0.5, 2.3,", "-1.0, 2.3,"}},
     kNoChannel, 0, false},
    {"NoSample",
     {{"sample = 4", "sample = UNLIMITED"},
      {"  wavelength =\n    0.40, 0.2999, 0.5, 2.3, 0.3,\n    0.45, 0.5, 0.6, 2.4, 1.0,\n"
       "    0.50, 0.6, 0.0, 2.5, 2.5,\n    0.55, 0.7, 0.7, 2.5001, -999.0 ;\n",
       ""},
      {"  srf =\n    0.11, 0.12, 0.13, 0.14, 0.15,\n    0.21, 0.22, 0.23, 0.24, 0.25,\n"
       "    0.31, 0.32, 0.33, 0.34, 0.35,\n    0.41, 0.42, 0.43, 0.44, 0.45 ;\n",
       ""}},
     kNoChannel, 0, false},
    {"ChannelIdMissing", {{"channel_id", "channel_name"}},
     "Problem in the reading of the variable channel_id from the NetCDF file ", NC_ENOTVAR,
     true},
    {"ChannelIdNumeric",
     {{"string channel_id(", "int channel_id("},
      {"\"B1\", \"B2\", \"B3\", \"B4\", \"B5\"", "1, 2, 3, 4, 5"}},
     "Problem in the reading of the variable channel_id from the NetCDF file ", NC_EBADTYPE,
     true, "channel_id is of type int; expected string or char"},
    {"ChannelIdCharactersTransposed",
     {{"  sample = 4 ;", "  sample = 4 ;\n  id_len = 2 ;"},
      {"string channel_id(channel)", "char channel_id(id_len, channel)"},
      {"\"B1\", \"B2\", \"B3\", \"B4\", \"B5\"", "\"BBBBB\", \"12345\""}},
     "Problem in the reading of the variable channel_id from the NetCDF file ",
     NC_EINVALCOORDS, true,
     "channel_id has dimensions (id_len, channel); expected (channel, <length>) for characters"},
    {"ChannelIdStringsOfOtherDimension",
     {{"string channel_id(channel)", "string channel_id(sample)"},
      {"\"B1\", \"B2\", \"B3\", \"B4\", \"B5\"", "\"B1\", \"B2\", \"B3\", \"B4\""}},
     "Problem in the reading of the variable channel_id from the NetCDF file ",
     NC_EINVALCOORDS, true, "channel_id has dimensions (sample); expected (channel) for strings"},
    {"ChannelVariableMissing", kNoChannelVariable,
     "Problem in the reading of the variable channel from the NetCDF file ", NC_ENOTVAR, true},
    {"SrfMissing", {{"srf(", "response("}, {"srf:", "response:"}, {"  srf =", "  response ="}},
     "Problem in the reading of the variable srf from the NetCDF file ", NC_ENOTVAR, true},
    {"SrfTransposed", {{"srf(sample, channel)", "srf(channel, sample)"}},
     "Problem in the reading of the variable srf from the NetCDF file ", NC_EINVALCOORDS, true,
     "srf has dimensions (channel, sample); expected (sample, channel)"},
};

class ReadChansFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ReadChansFailure, LogsTheItemAndLeavesTheListAsDocumented) {
  const FailureCase& c = GetParam();
  ScopedWorkDir work;
  const ReadResult r = ReadSrf(c.edits);
  EXPECT_EQ(r.status, 1);
  // The failure's line, then the reason line naming the file: the case's
  // cause, or the library's text for the status.
  const std::string cause =
      !c.reason.empty() ? c.reason : c.code == 0 ? kNoChannelCause : nc_strerror(c.code);
  const std::string failure =
      (c.code == 0 ? LogLine(kRoutine, c.message) : NcdfLine(kRoutine, c.message, c.code)) +
      ReasonLine(kRoutine, kSrfPath, cause);
  // Early failures print only the failure lines and leave the list fully reset.
  if (!c.head_filled) {
    EXPECT_EQ(r.log, failure);
    ExpectListReset(r.list);
    return;
  }
  // Late failures follow the count line. The head keeps satellite, instrument, code and a count of
  // 3, while each of the three records is back at its initialised values, so the records exist but
  // hold no data.
  EXPECT_EQ(r.log, LogLine(kRoutine, "Total number of channels to calibrate:  3") + failure);
  EXPECT_EQ(r.list.pcSat, "ZEFIR1");
  EXPECT_EQ(r.list.pcInstr, "IMGR");
  EXPECT_EQ(r.list.pcWMO_Instr_Code, "(55,207)");
  EXPECT_EQ(r.list.iChan_Num, 3);
  ASSERT_EQ(r.list.ppstChannel.size(), 3u);
  for (const stChannel& chan : r.list.ppstChannel) {
    EXPECT_EQ(chan.pcChan_Name, "");
    EXPECT_EQ(chan.dChan_Lambda, d_FillValue);
    EXPECT_EQ(chan.iChan_Lambda_Num, i_FillValue);
    EXPECT_TRUE(chan.pdChan_SRF.empty());
    EXPECT_TRUE(chan.pdChan_Lambda_SRF.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadChansFailure, testing::ValuesIn(kFailureCases),
                         CaseName());

// Files that are not (whole) netCDF files fail at the opening.
TEST(ReadChans, UnreadableFilesFailAtTheOpening) {
  ScopedWorkDir work;
  const std::string open_failed = "Problem in the opening of the NetCDF file ";
  // ENOENT is a system errno, not a netCDF code, yet it goes through the same netCDF line and
  // nc_strerror text as the others.
  const struct {
    const char* content;  // nullptr: no file at all
    int code;
  } cases[] = {{nullptr, ENOENT}, {"netcdf srf {}\n", NC_ENOTNC}, {"", NC_EHDFERR}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // The file is removed each round, so the missing-file case starts with no file and a later
    // case finds nothing left over.
    std::remove((std::string("SRFs/") + kSrfName).c_str());
    if (c.content != nullptr) WriteFile(std::string("SRFs/") + kSrfName, c.content);
    // The truncated case first writes the empty content, then replaces it with the first 1024
    // bytes of a complete netCDF-4 file made from the base fixture.
    if (c.code == NC_EHDFERR) {
      // A netCDF-4 file cut after its first kilobyte.
      ASSERT_TRUE(NcGen(ReadFixture("srf_base.cdl"), "whole.nc", "nc4"));
      WriteFile(std::string("SRFs/") + kSrfName,
                kalmo_test::ReadFile("whole.nc").substr(0, 1024));
    }
    stList_Chans list;
    KALMO_INIT_STRUCT_LIST_CHANS(&list);
    CaptureStdout capture;
    // The reader is called directly, not through ReadSrf, since these contents are not generated
    // from edited CDL.
    EXPECT_EQ(KALMO_INPUT_READ_CHANS(kSrfName, &list), 1);
    EXPECT_EQ(MaskTimes(capture.Finish()), NcdfLine(kRoutine, open_failed, c.code) +
                                               ReasonLine(kRoutine, kSrfPath, nc_strerror(c.code)));
    ExpectListReset(list);
  }
}

}  // namespace
