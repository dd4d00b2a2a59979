// The lunar observation reader: the channel match, the values and imagettes
// of the matched channel only, the accepted and refused types and shapes, and
// every failure leaving the record as it was reset.
#include <netcdf.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KALMO_INIT_STRUCT.h"
#include "KALMO_INPUT.h"
#include "misc.h"
#include "test_support.h"

using kalmo_test::ApplyEdits;
using kalmo_test::CaptureStdout;
using kalmo_test::CaseName;
using kalmo_test::Edit;
using kalmo_test::LogLine;
using kalmo_test::MaskTimes;
using kalmo_test::NcGen;
using kalmo_test::NcdfLine;
using kalmo_test::ReadFile;
using kalmo_test::ReadFixture;
using kalmo_test::ReadGenerated;
using kalmo_test::ReasonLine;
using kalmo_test::ScopedWorkDir;
using kalmo_test::WriteFile;

namespace {

// Routine name carried by each log and reason line this reader prints.
const char kRoutine[] = "KALMO_INPUT_READ_OBS";
const char kObsName[] = "ZEFIR1_lunar_20230101.nc";
// Full path shown in reason lines; the reader itself is given only kObsName and looks under
// ./data/.
const std::string kObsPath = std::string("./data/") + kObsName;

// The fixture's imagettes: 5 columns x 4 rows, Moon on columns 2-3, rows 1-2.
constexpr int kCols = 5;
constexpr int kRows = 4;
// Expected dark count for column c, row r and channel k: Moon pixels start at 2000 and sky pixels
// at 30, plus 100 per channel, 10 per column and the row number. For c=2, r=1, k=1 this is
// 2000+100+20+1=2121. The radiance imagette holds count/40, here 53.025.
int FixtureCount(int c, int r, int k) {
  const bool moon = (c == 2 || c == 3) && (r == 1 || r == 2);
  return (moon ? 2000 : 30) + 100 * k + 10 * c + r;
}

// Status, captured log and the observation record after one read.
struct ReadResult {
  int status;
  std::string log;  // time stamps masked
  stKALMO_OBS obs;
};

// Writes the base observation fixture with the edits as ./data/<kObsName> in
// the given format and reads channel sel from it into a reset record.
ReadResult ReadObs(const std::vector<Edit>& edits, const std::string& sel,
                   const std::string& kind = "classic") {
  ReadResult result;
  // The init routine is passed along with the reader, so the record starts from its reset state.
  result.status = ReadGenerated(
      {"obs_base.cdl", edits, std::string("data/") + kObsName, kind}, KALMO_INIT_STRUCT_KALMO_OBS,
      [&](stKALMO_OBS* obs) { return KALMO_INPUT_READ_OBS(kObsName, sel, obs); }, &result.obs,
      &result.log);
  return result;
}

// Reals and integers are at their fill values after initialisation, but the imagette size fields
// are 0 and the arrays are empty.
void ExpectObsReset(const stKALMO_OBS& obs) {
  for (double value : {obs.dIrr_OBS, obs.dOffDC_OBS, obs.dPixSA_OBS, obs.dOverSamp_OBS,
                       obs.dCal_Coef}) {
    EXPECT_EQ(value, d_FillValue);
  }
  EXPECT_EQ(obs.lDC_OBS, i_FillValue);
  EXPECT_EQ(obs.lNumPix_OBS, i_FillValue);
  EXPECT_EQ(obs.iCal_Off, i_FillValue);
  EXPECT_EQ(obs.iThld_DC, i_FillValue);
  EXPECT_EQ(obs.iCols, 0);
  EXPECT_EQ(obs.iRows, 0);
  EXPECT_TRUE(obs.pdImgt_Rad.empty());
  EXPECT_TRUE(obs.piImgt_DC.empty());
}

// The edits that store the fixture's imagette variable var (row, col, chan),
// as satellite operators write it: its declaration and its values, which the
// fixture lists column by column.
std::vector<Edit> RowsFirst(const std::string& var, bool radiance) {
  const std::string cdl = ReadFixture("obs_base.cdl");
  // The block runs from the variable's data line through its closing semicolon and is replaced
  // whole.
  const size_t from = cdl.find("  " + var + " =");
  const std::string values = cdl.substr(from, cdl.find(';', from) + 1 - from);
  std::string rows_first = "  " + var + " =";
  // Rows are outermost, then columns, with the channel innermost, because in CDL data for a (row,
  // col, chan) declaration the last dimension varies fastest.
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      for (int k = 0; k < 3; ++k) {
        const int count = FixtureCount(c, r, k);
        // %.17g writes each radiance so that it reads back as the same double, which keeps the
        // test's exact comparisons valid.
        rows_first += radiance ? StrPrintf(" %.17g,", count / 40.0) : StrPrintf(" %d,", count);
      }
    }
  }
  // The loop leaves a trailing comma; that last one becomes the closing semicolon.
  rows_first.back() = ';';
  // Both edits are needed: the new values under the old (col, row, chan) declaration would be
  // stored in the wrong order.
  return {{values, rows_first}, {var + "(col, row, chan)", var + "(row, col, chan)"}};
}

// ---- Reading a channel, in both file formats and both imagette layouts ----

struct LayoutCase {
  std::string name;
  std::string kind;  // file format
  bool rad_rows_first;
  bool dc_rows_first;
};

// The last two cases give the two imagettes different layouts, so each variable's layout must be
// recognised on its own.
const LayoutCase kLayoutCases[] = {
    {"ClassicColRow", "classic", false, false},
    {"NetCdf4ColRow", "nc4", false, false},
    {"ClassicRowCol", "classic", true, true},
    {"NetCdf4RowCol", "nc4", true, true},
    {"RadianceRowColCountsColRow", "classic", true, false},
    {"RadianceColRowCountsRowCol", "nc4", false, true},
};

class ReadObsLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(ReadObsLayout, ReadsTheMatchedChannelWithImagettesColumnAfterColumn) {
  const LayoutCase& layout = GetParam();
  ScopedWorkDir work;
  std::vector<Edit> edits;
  if (layout.rad_rows_first) edits = RowsFirst("rad_obs_imgt", true);
  if (layout.dc_rows_first) {
    for (const Edit& edit : RowsFirst("dc_obs_imgt", false)) edits.push_back(edit);
  }
  ASSERT_TRUE(NcGen(ApplyEdits(ReadFixture("obs_base.cdl"), edits),
                    std::string("data/") + kObsName, layout.kind));
  // Irradiances of the three channels in file order; B1, B3 and B5 select slots 0, 1 and 2.
  const double irr[] = {4.053e-08, 4.253e-08, 4.453e-08};
  const char* const names[] = {"B1", "B3", "B5"};
  // One file, three reads: each read takes only the matched channel's slot from every per-channel
  // variable.
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(names[k]);
    stKALMO_OBS obs;
    KALMO_INIT_STRUCT_KALMO_OBS(&obs);
    // Whatever the record held, these two leave as fill values.
    obs.dCal_Coef = 1.5;
    obs.iCal_Off = 7;
    CaptureStdout capture;
    ASSERT_EQ(KALMO_INPUT_READ_OBS(kObsName, names[k], &obs), 0);
    EXPECT_EQ(capture.Finish(), "");
    EXPECT_EQ(obs.dIrr_OBS, irr[k]);
    // Dark counts are 8106, 8506 and 8906; the offsets step the same way, as 50.25, 150.25 and
    // 250.25.
    EXPECT_EQ(obs.lDC_OBS, 8106 + 400 * k);
    EXPECT_EQ(obs.dOffDC_OBS, 50.25 + 100 * k);
    EXPECT_EQ(obs.lNumPix_OBS, 4);
    EXPECT_EQ(obs.dPixSA_OBS, 4e-10);
    EXPECT_EQ(obs.dOverSamp_OBS, 2.0);
    EXPECT_EQ(obs.dCal_Coef, d_FillValue);
    EXPECT_EQ(obs.iCal_Off, i_FillValue);
    EXPECT_EQ(obs.iThld_DC, 1000);
    // iCols and iRows come from the col and row dimensions, 5 and 4, whichever order the file
    // uses.
    EXPECT_EQ(obs.iCols, kCols);
    EXPECT_EQ(obs.iRows, kRows);
    ASSERT_EQ(obs.piImgt_DC.size(), static_cast<size_t>(kCols * kRows));
    ASSERT_EQ(obs.pdImgt_Rad.size(), static_cast<size_t>(kCols * kRows));
    // Column c, row r at element c * nrow + r, on a non-square imagette,
    // whatever the file's layout.
    for (int c = 0; c < kCols; ++c) {
      for (int r = 0; r < kRows; ++r) {
        // Column-major packing: column 2, row 1 sits at 2*4+1 = 9, so reading this 5x4 imagette
        // with rows and columns swapped would land on other values.
        const size_t at = static_cast<size_t>(c * kRows + r);
        EXPECT_EQ(obs.piImgt_DC[at], FixtureCount(c, r, k)) << "c=" << c << " r=" << r;
        EXPECT_EQ(obs.pdImgt_Rad[at], FixtureCount(c, r, k) / 40.0) << "c=" << c << " r=" << r;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadObsLayout, testing::ValuesIn(kLayoutCases), CaseName());

// ---- Channel match ----

struct MatchCase {
  std::string name;
  std::string channel_names;  // the CDL data of channel_name
  std::string sel;
  int index;  // matched slot, -1 for no match
};

// Slots are four characters wide, as the twelve values for three channels in ChannelNameNumeric
// show. A slot matches when it contains the asked name anywhere, and the first such slot wins, so
// B30 in slot 0 matches B3. ABCD fills its slot with no NUL, yet DB3 does not match across ABCD
// and the next slot's B3. B3456 cannot fit in a slot at all.
const MatchCase kMatchCases[] = {
    {"ContainedInLongerName", "\"B30\", \"B3\", \"B5\"", "B3", 0},
    {"ContainedAfterPrefix", "\"B1\", \"XB3\", \"B3\"", "B3", 1},
    {"LastSlot", "\"B1\", \"B5\", \"B3\"", "B3", 2},
    {"NameFillingItsSlot", "\"ABCD\", \"B3\", \"B5\"", "ABCD", 0},
    {"NothingBeyondAFullSlot", "\"ABCD\", \"B3\", \"B5\"", "DB3", -1},
    {"CaseMatters", "\"B1\", \"B3\", \"B5\"", "b3", -1},
    {"LongerThanTheSlot", "\"B1\", \"B3\", \"B5\"", "B3456", -1},
};

class Match : public testing::TestWithParam<MatchCase> {};

TEST_P(Match, FirstSlotContainingTheNameWins) {
  const MatchCase& c = GetParam();
  ScopedWorkDir work;
  const ReadResult r =
      ReadObs({{"\"B1\", \"B3\", \"B5\"", c.channel_names}}, c.sel);
  // A failed match returns 1 and leaves every field at its reset value.
  if (c.index < 0) {
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.log, LogLine(kRoutine,
                             "Problem in the matching of the channel name between the SRF "
                             "file and the lunar observation file") +
                         ReasonLine(kRoutine, kObsPath,
                                    "no slot of channel_name contains \"" + c.sel + "\""));
    ExpectObsReset(r.obs);
  } else {
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.log, "");
    EXPECT_EQ(r.obs.lDC_OBS, 8106 + 400 * c.index);  // identifies the slot
    // The first imagette element confirms that the imagettes were taken from the same slot.
    EXPECT_EQ(r.obs.piImgt_DC[0], FixtureCount(0, 0, c.index));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Match, testing::ValuesIn(kMatchCases), CaseName());

// chan is unlimited with no records, so there is no slot to search. Only channel_name is declared,
// and the reported failure is the match, not any of the absent variables.
TEST(ReadObs, EmptyChannelDimensionMatchesNothing) {
  ScopedWorkDir work;
  ASSERT_TRUE(NcGen(
      "netcdf empty {\n"
      "dimensions:\n  chan_strlen = 4 ;\n  chan = UNLIMITED ;\n  col = 5 ;\n  row = 4 ;\n"
      "variables:\n  char channel_name(chan, chan_strlen) ;\n}\n",
      std::string("data/") + kObsName, "nc4"));
  stKALMO_OBS obs;
  KALMO_INIT_STRUCT_KALMO_OBS(&obs);
  CaptureStdout capture;
  EXPECT_EQ(KALMO_INPUT_READ_OBS(kObsName, "B3", &obs), 1);
  EXPECT_EQ(MaskTimes(capture.Finish()),
            LogLine(kRoutine,
                    "Problem in the matching of the channel name between the SRF file "
                    "and the lunar observation file") +
                ReasonLine(kRoutine, kObsPath, "no slot of channel_name contains \"B3\""));
  ExpectObsReset(obs);
}

// ---- Counts, types and shapes that are read ----

TEST(ReadObs, CountsKeepValueAndSignInTheLongFields) {
  ScopedWorkDir work;
  const std::vector<Edit> edits = {{"dc_obs = 8106, 8506", "dc_obs = 3000000, -2147483647"},
                                   {"moon_pix_num = 4, 4", "moon_pix_num = -7, 3000000"}};
  ReadResult r = ReadObs(edits, "B1");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.obs.lDC_OBS, 3000000L);
  EXPECT_EQ(r.obs.lNumPix_OBS, -7L);
  r = ReadObs(edits, "B3");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.obs.lDC_OBS, -2147483647L);
  EXPECT_EQ(r.obs.lNumPix_OBS, 3000000L);
}

// Float, short and int64 variables are accepted for fields that are double, int or long in the
// record. The expected values are the file's narrower values widened, so 4.253e-08 is compared as
// the nearest float, not as the double.
TEST(ReadObs, OtherNumericWidthsAreConvertedExactly) {
  ScopedWorkDir work;
  const ReadResult r = ReadObs({{"double irr_obs(", "float irr_obs("},
                                {"int dc_obs(", "int64 dc_obs("},
                                {"int moon_pix_thld(", "short moon_pix_thld("},
                                {"double rad_obs_imgt(", "float rad_obs_imgt("},
                                {"int dc_obs_imgt(", "short dc_obs_imgt("},
                                {"dc_obs_imgt:_FillValue = -999 ;", "dc_obs_imgt:_FillValue = -999s ;"}},
                               "B3", "nc4");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.obs.dIrr_OBS, static_cast<double>(4.253e-08f));
  EXPECT_EQ(r.obs.lDC_OBS, 8506);
  EXPECT_EQ(r.obs.iThld_DC, 1000);
  // Element 9 is column 2, row 1. For B3 (k=1) its count is 2121 and its radiance is 53.025,
  // stored here as a float.
  EXPECT_EQ(r.obs.pdImgt_Rad[2 * kRows + 1], static_cast<double>(53.025f));
  EXPECT_EQ(r.obs.piImgt_DC[2 * kRows + 1], FixtureCount(2, 1, 1));
}

// ---- Failures ----

struct FailureCase {
  std::string name;
  std::vector<Edit> edits;
  std::string kind;  // file format
  std::string item;  // as the message names it
  int code;
  std::string reason = "";  // cause of the reason line; empty: none
};

// The edits that rename a variable everywhere in the fixture.
std::vector<Edit> RenameVar(const std::string& name) {
  return {{" " + name + "(", " " + name + "_x("},
          {" " + name + ":", " " + name + "_x:"},
          {" " + name + " =", " " + name + "_x ="}};
}

// item is the message's wording, which for several variables differs from the name in the file.
// dc_obs is reported as dc_obs_num, ovrsamp_fa as oversamp_fa, moon_pix_thld as moon_mask_thld,
// and the imagettes as rad_obs and dc_obs. IrrObsOtherDimensionOfSameLength swaps chan for xyz,
// also of length 3, and is still refused, so the dimension itself is checked, not its length.
const FailureCase kFailureCases[] = {
    {"ChanStrlenMissing", {{"chan_strlen", "name_len"}}, "classic", "dimension chan_strlen",
     NC_EBADDIM},
    {"ChanMissing", {{"chan = 3", "band = 3"}, {"(chan,", "(band,"}, {"chan)", "band)"}},
     "classic", "dimension chan", NC_EBADDIM},
    {"ColMissing", {{"col = 5", "column = 5"}, {"(col,", "(column,"}}, "nc4", "dimension col",
     NC_EBADDIM},
    {"RowMissing", {{"row = 4", "line = 4"}, {" row,", " line,"}}, "classic", "dimension row",
     NC_EBADDIM},
    {"ChannelNameMissing", RenameVar("channel_name"), "nc4", "variable channel_name",
     NC_ENOTVAR},
    {"ChannelNameOtherDimension", {{"channel_name(chan, chan_strlen)",
                                    "channel_name(chan, sat_ref_strlen)"}},
     "classic", "variable channel_name", NC_EINVALCOORDS,
     "channel_name has dimensions (chan, sat_ref_strlen); expected (chan, chan_strlen)"},
    {"ChannelNameNumeric", {{"char channel_name(", "int channel_name("},
                            {"\"B1\", \"B3\", \"B5\"", "1, 3, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0"}},
     "classic", "variable channel_name", NC_EBADTYPE, "channel_name is of type int; expected char"},
    {"IrrObsMissing", RenameVar("irr_obs"), "classic", "variable irr_obs", NC_ENOTVAR},
    {"IrrObsOtherDimensionOfSameLength", {{"irr_obs(chan)", "irr_obs(xyz)"}}, "classic",
     "variable irr_obs", NC_EINVALCOORDS, "irr_obs has dimensions (xyz); expected (chan)"},
    {"DcObsMissing", RenameVar("dc_obs"), "nc4", "variable dc_obs_num", NC_ENOTVAR},
    {"DcObsReal", {{"int dc_obs(", "double dc_obs("}}, "classic", "variable dc_obs_num",
     NC_EBADTYPE, "dc_obs is of type double; expected an integer type"},
    {"DcObsBeyond32Bits", {{"int dc_obs(", "int64 dc_obs("}, {"= 8106,", "= 5000000000,"}},
     "nc4", "variable dc_obs_num", NC_ERANGE},
    {"DcObsOffsetMissing", RenameVar("dc_obs_offset"), "classic", "variable dc_obs_offset",
     NC_ENOTVAR},
    {"MoonPixNumMissing", RenameVar("moon_pix_num"), "classic", "variable moon_pix_num",
     NC_ENOTVAR},
    {"PixSolidAngMissing", RenameVar("pix_solid_ang"), "classic", "variable pix_solid_ang",
     NC_ENOTVAR},
    {"OvrsampFaMissing", RenameVar("ovrsamp_fa"), "classic", "variable oversamp_fa",
     NC_ENOTVAR},
    {"MoonPixThldMissing", RenameVar("moon_pix_thld"), "nc4", "variable moon_mask_thld",
     NC_ENOTVAR},
    {"MoonPixThldReal", {{"int moon_pix_thld(", "float moon_pix_thld("}}, "classic",
     "variable moon_mask_thld", NC_EBADTYPE,
     "moon_pix_thld is of type float; expected an integer type"},
    {"RadImgtMissing", RenameVar("rad_obs_imgt"), "classic", "variable rad_obs", NC_ENOTVAR},
    {"RadImgtOtherLastDimension",
     {{"rad_obs_imgt(col, row, chan)", "rad_obs_imgt(row, col, xyz)"}}, "classic",
     "variable rad_obs", NC_EINVALCOORDS,
     "rad_obs_imgt has dimensions (row, col, xyz)"
     "; expected (col, row, chan) or (row, col, chan)"},
    {"RadImgtExtraDimension",
     {{"xyz = 3 ;", "xyz = 3 ;\n  one = 1 ;"},
      {"rad_obs_imgt(col, row, chan)", "rad_obs_imgt(col, row, chan, one)"}},
     "nc4", "variable rad_obs", NC_EINVALCOORDS,
     "rad_obs_imgt has dimensions (col, row, chan, one)"
     "; expected (col, row, chan) or (row, col, chan)"},
    {"DcImgtMissing", RenameVar("dc_obs_imgt"), "nc4", "variable dc_obs", NC_ENOTVAR},
    {"DcImgtChanFirst", {{"dc_obs_imgt(col, row, chan)", "dc_obs_imgt(chan, col, row)"}},
     "classic", "variable dc_obs", NC_EINVALCOORDS,
     "dc_obs_imgt has dimensions (chan, col, row)"
     "; expected (col, row, chan) or (row, col, chan)"},
    {"DcImgtChanBetween", {{"dc_obs_imgt(col, row, chan)", "dc_obs_imgt(row, chan, col)"}},
     "classic", "variable dc_obs", NC_EINVALCOORDS,
     "dc_obs_imgt has dimensions (row, chan, col)"
     "; expected (col, row, chan) or (row, col, chan)"},
};

class ReadObsFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ReadObsFailure, LogsTheItemAndLeavesTheRecordReset) {
  const FailureCase& c = GetParam();
  ScopedWorkDir work;
  // Every case asks for B1, which would match if the file were intact.
  const ReadResult r = ReadObs(c.edits, "B1", c.kind);
  EXPECT_EQ(r.status, 1);
  const std::string reason =
      ReasonLine(kRoutine, kObsPath, c.reason.empty() ? nc_strerror(c.code) : c.reason);
  // Each of these failures prints one netCDF line and one reason line, and the record stays reset
  // whichever variable failed, so nothing read before the failure is kept.
  EXPECT_EQ(r.log, NcdfLine(kRoutine,
                            "Problem in the reading of the " + c.item + " from the NetCDF file ",
                            c.code) +
                       reason);
  ExpectObsReset(r.obs);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadObsFailure, testing::ValuesIn(kFailureCases), CaseName());

// ---- Files that are not (whole) netCDF files, for both observation readers ----

struct UnreadableCase {
  std::string name;
  std::string kind;  // format of the file that is cut; empty: content as given
  size_t keep;       // bytes kept of it
  std::string content;
  int code;  // status of the opening
  std::string cause;  // of the reason line; empty: the library's text for code
};

// NoFile writes nothing and TextFile writes plain text; the two Cut cases write the first keep
// bytes of a complete file generated from the base fixture.
const UnreadableCase kUnreadableCases[] = {
    {"NoFile", "", 0, "", ENOENT, ""},
    {"TextFile", "", 0, "netcdf obs {}\n", NC_ENOTNC, ""},
    // Refused before the library reads it: the first variable of the
    // header already lies beyond the cut.
    {"ClassicHeaderCut", "classic", 500, "", NC_ETRUNC,
     "the data of the variable channel_name end at byte 1744, beyond the end of the file "
     "(500 bytes)"},
    {"NetCdf4Cut", "nc4", 2048, "", NC_EHDFERR, ""},
};

class Unreadable : public testing::TestWithParam<UnreadableCase> {};

// Both readers go through the same opening and print the same status and cause, each under its own
// routine name.
TEST_P(Unreadable, BothReadersFailAtTheOpening) {
  const UnreadableCase& c = GetParam();
  ScopedWorkDir work;
  const std::string path = std::string("data/") + kObsName;
  if (!c.kind.empty()) {
    ASSERT_TRUE(NcGen(ReadFixture("obs_base.cdl"), "whole.nc", c.kind));
    WriteFile(path, ReadFile("whole.nc").substr(0, c.keep));
  } else if (c.code != ENOENT) {
    WriteFile(path, c.content);
  }
  const std::string open_failed = "Problem in the opening of the NetCDF file ";
  stKALMO_OBS obs;
  KALMO_INIT_STRUCT_KALMO_OBS(&obs);
  stROLO_INPUTS rolo;
  KALMO_INIT_STRUCT_ROLO_INPUTS(&rolo);
  CaptureStdout capture;
  EXPECT_EQ(KALMO_INPUT_READ_OBS(kObsName, "B1", &obs), 1);
  EXPECT_EQ(KALMO_INPUT_READ_ROLO_INPUTS(kObsName, &rolo), 1);
  const std::string cause = c.cause.empty() ? nc_strerror(c.code) : c.cause;
  EXPECT_EQ(MaskTimes(capture.Finish()),
            NcdfLine(kRoutine, open_failed, c.code) + ReasonLine(kRoutine, kObsPath, cause) +
                NcdfLine("KALMO_INPUT_READ_ROLO_INPUTS", open_failed, c.code) +
                ReasonLine("KALMO_INPUT_READ_ROLO_INPUTS", kObsPath, cause));
  ExpectObsReset(obs);
  // The ROLO record also keeps its initialised epoch and reference frame.
  EXPECT_EQ(rolo.dEpoch_Time, d_FillValue);
  EXPECT_EQ(rolo.pcRef_Frame, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, Unreadable, testing::ValuesIn(kUnreadableCases), CaseName());

}  // namespace
