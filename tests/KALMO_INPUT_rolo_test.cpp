// The observation time and position reader: date, the first three elements
// of sat_pos, the reference-frame text, and every failure leaving the record
// as it was reset.
#include <netcdf.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KALMO_INIT_STRUCT.h"
#include "KALMO_INPUT.h"
#include "test_support.h"

using kalmo_test::CaseName;
using kalmo_test::Edit;
using kalmo_test::LogLine;
using kalmo_test::NcdfLine;
using kalmo_test::ReadGenerated;
using kalmo_test::ReasonLine;
using kalmo_test::ScopedWorkDir;

namespace {

// Routine name that opens every log line these tests expect from the reader.
const char kRoutine[] = "KALMO_INPUT_READ_ROLO_INPUTS";
// The reader gets this bare name, while ReadRolo writes the generated file under data/; the
// expected reason line therefore names it as ./data/ followed by this name.
const char kObsName[] = "ZEFIR1_lunar_20230101.nc";

// Keeps the return status, the captured log and the record after the call together, so each test
// can check all three from one read.
struct ReadResult {
  int status;
  std::string log;  // time stamps masked
  stROLO_INPUTS rolo;
};

// The cases pair a piece of the obs_base.cdl text with its replacement. ReadRolo builds the file
// from the edited text in the given netCDF kind, resets the record with
// KALMO_INIT_STRUCT_ROLO_INPUTS, and then runs the reader on it.
ReadResult ReadRolo(const std::vector<Edit>& edits, const std::string& kind = "classic") {
  ReadResult result;
  result.status = ReadGenerated(
      {"obs_base.cdl", edits, std::string("data/") + kObsName, kind},
      KALMO_INIT_STRUCT_ROLO_INPUTS,
      [](stROLO_INPUTS* rolo) { return KALMO_INPUT_READ_ROLO_INPUTS(kObsName, rolo); },
      &result.rolo, &result.log);
  return result;
}

class ReadRoloFormat : public testing::TestWithParam<std::string> {};

// The unedited template has to give the same values, and no log at all, in both file kinds.
TEST_P(ReadRoloFormat, ReadsTimePositionAndFrame) {
  ScopedWorkDir work;
  const ReadResult r = ReadRolo({}, GetParam());
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.log, "");
  // Exact equality is enough here, because values such as .5, .125 and .25 are exact in binary
  // floating point.
  EXPECT_EQ(r.rolo.dEpoch_Time, 1672574405.5);
  EXPECT_EQ(r.rolo.dX_Sat, -35786.125);
  EXPECT_EQ(r.rolo.dY_Sat, 22164.25);
  EXPECT_EQ(r.rolo.dZ_Sat, 12.5);
  EXPECT_EQ(r.rolo.pcRef_Frame, "J2000");
}

// Each test runs once for the classic kind and once for the nc4 kind.
INSTANTIATE_TEST_SUITE_P(Formats, ReadRoloFormat, testing::Values("classic", "nc4"));

// ---- Accepted variants of the format ----

struct VariantCase {
  std::string name;
  std::vector<Edit> edits;
  double epoch;
  double z;
  std::string frame;
};

// LongerPositionGivesItsFirstThree grows xyz to 4 and appends 99.0, but Z still reads 12.5. ECI000
// fills the six characters of sat_ref_strlen exactly. A date with a one-element dimension still
// reads as a single value. The int date 1672574405 reads back as 1672574405.0.
const VariantCase kVariantCases[] = {
    {"LongerPositionGivesItsFirstThree",
     {{"xyz = 3", "xyz = 4"}, {"22164.25, 12.5", "22164.25, 12.5, 99.0"}},
     1672574405.5, 12.5, "J2000"},
    {"FrameFillingItsLength", {{"\"J2000\"", "\"ECI000\""}}, 1672574405.5, 12.5, "ECI000"},
    {"DateOfOneElement",
     {{"xyz = 3 ;", "xyz = 3 ;\n  one = 1 ;"}, {"double date ;", "double date(one) ;"}},
     1672574405.5, 12.5, "J2000"},
    {"IntegerDate", {{"double date ;", "int date ;"}, {"1672574405.5", "1672574405"}},
     1672574405.0, 12.5, "J2000"},
};

class Variant : public testing::TestWithParam<VariantCase> {};

TEST_P(Variant, IsReadAsDocumented) {
  const VariantCase& c = GetParam();
  ScopedWorkDir work;
  const ReadResult r = ReadRolo(c.edits);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.rolo.dEpoch_Time, c.epoch);
  EXPECT_EQ(r.rolo.dZ_Sat, c.z);
  EXPECT_EQ(r.rolo.pcRef_Frame, c.frame);
}

INSTANTIATE_TEST_SUITE_P(Cases, Variant, testing::ValuesIn(kVariantCases), CaseName());

// ---- Failures ----

struct FailureCase {
  std::string name;
  std::vector<Edit> edits;
  // The reader's name for the item, which need not match the variable name: time_imgt stands for
  // date, and satpos_ref for sat_pos_ref.
  std::string item;  // as the message names it
  int code;
  // When this is empty, the expected reason line carries nc_strerror(code) instead.
  std::string reason = "";  // cause of the reason line; empty: none
};

// DateMissing renames date in its declaration, its attributes and its data, so the only outcome is
// NC_ENOTVAR. PositionOfTwoElements shortens xyz to 2, below the three elements read, which gives
// NC_EEDGE. FrameLengthMissing renames the length dimension, which gives NC_EBADDIM.
const FailureCase kFailureCases[] = {
    {"DateMissing", {{" date ;", " time ;"}, {" date:", " time:"}, {" date =", " time ="}},
     "time_imgt", NC_ENOTVAR},
    {"DateOfTwoValues",
     {{"xyz = 3 ;", "xyz = 3 ;\n  two = 2 ;"},
      {"double date ;", "double date(two) ;"},
      {"1672574405.5", "1672574405.5, 1672574406.5"}},
     "time_imgt", NC_EINVALCOORDS, "date has 2 values along two; expected a single value"},
    {"DateText",
     {{"xyz = 3 ;", "xyz = 3 ;\n  one = 1 ;"},
      {"double date ;", "char date(one) ;"},
      {"1672574405.5", "\"1\""}},
     "time_imgt", NC_EBADTYPE, "date is of type char; expected a numeric type"},
    {"PositionOfTwoElements", {{"xyz = 3", "xyz = 2"}, {"22164.25, 12.5", "22164.25"}},
     "sat_pos", NC_EEDGE},
    {"PositionTwoDimensional",
     {{"sat_pos(xyz)", "sat_pos(xyz, xyz)"},
      {"22164.25, 12.5", "22164.25, 12.5, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0"}},
     "sat_pos", NC_EINVALCOORDS, "sat_pos has dimensions (xyz, xyz); expected one dimension"},
    {"FrameLengthMissing", {{"sat_ref_strlen = 6", "ref_len = 6"}, {"(sat_ref_strlen)", "(ref_len)"}},
     "satref_strlen", NC_EBADDIM},
    {"FrameMissing", {{"sat_pos_ref", "frame"}}, "satpos_ref", NC_ENOTVAR},
    {"FrameOtherDimension", {{"sat_pos_ref(sat_ref_strlen)", "sat_pos_ref(col)"}},
     "satpos_ref", NC_EINVALCOORDS,
     "sat_pos_ref has dimensions (col); expected (sat_ref_strlen)"},
};

class ReadRoloFailure : public testing::TestWithParam<FailureCase> {};

// Each failure returns 1 and logs a netCDF failure line naming the item, followed by a reason
// line.
TEST_P(ReadRoloFailure, LogsTheItemAndLeavesTheRecordReset) {
  const FailureCase& c = GetParam();
  ScopedWorkDir work;
  const ReadResult r = ReadRolo(c.edits);
  EXPECT_EQ(r.status, 1);
  const std::string reason = ReasonLine(kRoutine, std::string("./data/") + kObsName,
                                        c.reason.empty() ? nc_strerror(c.code) : c.reason);
  EXPECT_EQ(r.log, NcdfLine(kRoutine,
                            "Problem in the reading of the variable " + c.item +
                                " from the NetCDF file ",
                            c.code) +
                       reason);
  // Cases such as PositionOfTwoElements keep a valid date in the file, yet dEpoch_Time must still
  // equal d_FillValue. No field may keep a value once any item has failed.
  EXPECT_EQ(r.rolo.dEpoch_Time, d_FillValue);
  EXPECT_EQ(r.rolo.dX_Sat, d_FillValue);
  EXPECT_EQ(r.rolo.dY_Sat, d_FillValue);
  EXPECT_EQ(r.rolo.dZ_Sat, d_FillValue);
  EXPECT_EQ(r.rolo.pcRef_Frame, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadRoloFailure, testing::ValuesIn(kFailureCases), CaseName());

}  // namespace
