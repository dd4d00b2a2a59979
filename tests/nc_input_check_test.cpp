// The checks made before the netCDF library is given an input file: regular
// files only, and classic files that hold every byte their header promises.
#include "nc_input_check.h"

#include <netcdf.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

using kalmo_test::CaseName;
using kalmo_test::NcGen;
using kalmo_test::ReadFile;
using kalmo_test::ReadFixture;
using kalmo_test::ScopedWorkDir;
using kalmo_test::WriteFile;

namespace fs = std::filesystem;

namespace {

struct Verdict {
  int status;
  std::string cause;
};

Verdict Check(const std::string& path) {
  Verdict verdict{0, ""};
  verdict.status = CheckInputFile(path, &verdict.cause);
  return verdict;
}

// ---- Files written by the library: accepted whole, refused once cut ----

// Three record variables of different slab sizes, a fixed one after them.
const char kRecordCdl[] = R"(netcdf records {
dimensions:
  t = UNLIMITED ;
  n = 3 ;
variables:
  int a(t, n) ;
  byte b(t) ;
  short c(t) ;
  double d(n) ;
data:
  a = 1, 2, 3, 4, 5, 6, 7, 8, 9 ;
  b = 1, 2, 3 ;
  c = 1, 2, 3 ;
  d = 1, 2, 3 ;
}
)";

// One record variable of one byte: the library packs its records.
const char kPackedRecordCdl[] = R"(netcdf packed {
dimensions:
  t = UNLIMITED ;
variables:
  byte b(t) ;
data:
  b = 1, 2, 3, 4, 5, 6, 7 ;
}
)";

struct WrittenCase {
  const char* name;
  std::string cdl;
  const char* kind;
};

const WrittenCase kWrittenCases[] = {
    {"ObservationClassic", "obs", "classic"},
    {"Observation64BitOffset", "obs", "64-bit offset"},
    {"ObservationCdf5", "obs", "64-bit data"},
    {"RecordVariables", kRecordCdl, "classic"},
    {"PackedRecords", kPackedRecordCdl, "classic"},
    {"PackedRecordsCdf5", kPackedRecordCdl, "64-bit data"},
};

class WrittenFile : public testing::TestWithParam<WrittenCase> {};

// The whole file passes; a cut that removes more than the last variable's
// padding (at most 3 bytes) is refused, from the header on: about a hundred
// cuts spread over the file, the last one 4 bytes short.
TEST_P(WrittenFile, PassesWholeAndIsRefusedWhenCut) {
  ScopedWorkDir work(false);
  const WrittenCase& c = GetParam();
  const std::string cdl = c.cdl == "obs" ? ReadFixture("obs_base.cdl") : c.cdl;
  ASSERT_TRUE(NcGen(cdl, "whole.nc", c.kind));
  const std::string whole = ReadFile("whole.nc");
  const Verdict intact = Check("whole.nc");
  EXPECT_EQ(intact.status, NC_NOERR) << intact.cause;
  EXPECT_EQ(intact.cause, "");
  std::vector<size_t> cuts;
  for (size_t cut = 4; cut + 4 < whole.size(); cut += whole.size() / 100 + 1) cuts.push_back(cut);
  cuts.push_back(whole.size() - 4);
  for (size_t cut : cuts) {
    WriteFile("cut.nc", whole.substr(0, cut));
    const Verdict verdict = Check("cut.nc");
    ASSERT_EQ(verdict.status, NC_ETRUNC) << "cut at " << cut;
    ASSERT_NE(verdict.cause.find(std::to_string(cut) + " bytes)"), std::string::npos)
        << verdict.cause;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, WrittenFile, testing::ValuesIn(kWrittenCases), CaseName());

// ---- Hand-made headers ----

// Writer of a classic header, field by field, big-endian.
class Header {
 public:
  explicit Header(char version) : version_(version) { bytes_ = std::string("CDF") + version; }
  Header& U32(uint64_t value) { return Bytes(value, 4); }
  Header& NonNeg(uint64_t value) { return Bytes(value, version_ == 5 ? 8 : 4); }
  Header& Offset(uint64_t value) { return Bytes(value, version_ == 1 ? 4 : 8); }
  Header& Name(const std::string& name) {
    NonNeg(name.size());
    bytes_ += name;
    bytes_.append((4 - name.size() % 4) % 4, '\0');
    return *this;
  }
  Header& Absent() { return U32(0).NonNeg(0); }
  Header& Raw(const std::string& bytes) {
    bytes_ += bytes;
    return *this;
  }
  size_t size() const { return bytes_.size(); }
  const std::string& bytes() const { return bytes_; }

 private:
  Header& Bytes(uint64_t value, int count) {
    for (int i = count - 1; i >= 0; --i) bytes_ += static_cast<char>((value >> (8 * i)) & 0xff);
    return *this;
  }
  char version_;
  std::string bytes_;
};

// A file of one dimension x of length x_len and one variable v(x) of the
// given type whose data start right after the header; `data` bytes follow.
// The variable's dimension id and the list tags come from the arguments, so
// a case can break exactly one field.
std::string OneVariable(char version, uint64_t x_len, uint64_t type, size_t data,
                        uint64_t dimid = 0, uint64_t dim_tag = 0x0A) {
  const auto build = [&](uint64_t begin) {
    Header h(version);
    h.NonNeg(0).U32(dim_tag).NonNeg(1).Name("x").NonNeg(x_len);
    h.Absent();
    h.U32(0x0B).NonNeg(1).Name("v").NonNeg(1).NonNeg(dimid).Absent().U32(type).NonNeg(4 * x_len);
    return h.Offset(begin);
  };
  const size_t begin = build(0).size();
  return build(begin).bytes() + std::string(data, '\0');
}

struct HeaderCase {
  const char* name;
  std::string bytes;
  int status;
  std::string cause;
};

const HeaderCase kHeaderCases[] = {
    {"Valid", OneVariable(1, 3, NC_INT, 12), NC_NOERR, ""},
    {"DataBeyondEnd", OneVariable(1, 100000, NC_INT, 12), NC_ETRUNC,
     "the data of the variable v end at byte 400080, beyond the end of the file (92 bytes)"},
    {"ProductWraps", OneVariable(5, (uint64_t{1} << 62) + 1, NC_DOUBLE, 8), NC_ETRUNC,
     "the variable v declares more data than a file can hold"},
    {"UnknownDimension", OneVariable(1, 3, NC_INT, 12, 7), NC_ETRUNC,
     "the header does not follow the classic format: a variable names a dimension that does "
     "not exist"},
    {"WrongListTag", OneVariable(1, 3, NC_INT, 12, 0, 0x0B), NC_ETRUNC,
     "the header does not follow the classic format: a list tag is wrong"},
    {"UnknownType", OneVariable(1, 3, 99, 12), NC_ETRUNC,
     "the header does not follow the classic format: a variable type is unknown"},
    {"UnsignedTypeInCdf1", OneVariable(1, 3, NC_UINT, 12), NC_ETRUNC,
     "the header does not follow the classic format: a variable type is unknown"},
    {"HugeAttribute",
     Header(1).NonNeg(0).Absent().U32(0x0C).NonNeg(1).Name("a").U32(NC_CHAR).NonNeg(0x7fffffff)
         .Raw("abcd").bytes(),
     NC_ETRUNC, "the header runs past the end of the file (44 bytes)"},
    {"HugeNameLength", Header(2).NonNeg(0).U32(0x0A).NonNeg(1).NonNeg(0xfffffff0).bytes(),
     NC_ETRUNC, "the header runs past the end of the file (20 bytes)"},
    {"HugeDimensionCount", Header(5).NonNeg(0).U32(0x0A).NonNeg(uint64_t{1} << 60).bytes(),
     NC_ETRUNC, "the header runs past the end of the file (24 bytes)"},
    {"NotClassic", "\x89HDF\r\n\x1a\n", NC_NOERR, ""},
    {"TooShortForMagic", "CD", NC_NOERR, ""},
};

class HandMadeHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(HandMadeHeader, GivesItsVerdict) {
  ScopedWorkDir work(false);
  const HeaderCase& c = GetParam();
  WriteFile("file.nc", c.bytes);
  const Verdict verdict = Check("file.nc");
  EXPECT_EQ(verdict.status, c.status);
  EXPECT_EQ(verdict.cause, c.cause);
}

INSTANTIATE_TEST_SUITE_P(Cases, HandMadeHeader, testing::ValuesIn(kHeaderCases), CaseName());

// The valid hand-made file is one the library reads: the cases above break
// a header that is otherwise sound.
TEST(HandMadeHeader, ValidOneIsReadByTheLibrary) {
  ScopedWorkDir work(false);
  WriteFile("file.nc", kHeaderCases[0].bytes);
  int ncid = -1;
  ASSERT_EQ(nc_open("file.nc", NC_NOWRITE, &ncid), NC_NOERR);
  int values[3] = {1, 1, 1};
  EXPECT_EQ(nc_get_var_int(ncid, 0, values), NC_NOERR);
  EXPECT_EQ(values[2], 0);
  nc_close(ncid);
}

// ---- Other kinds of files ----

TEST(InputKind, OnlyRegularFilesAreOpened) {
  ScopedWorkDir work(false);
  fs::create_directory("dir.nc");
  ASSERT_EQ(mkfifo("fifo.nc", 0600), 0);
  fs::create_symlink("dir.nc", "link.nc");
  EXPECT_EQ(Check("dir.nc").status, NC_ENOTNC);
  EXPECT_EQ(Check("dir.nc").cause, "not a regular file but a directory");
  // Checking a FIFO does not wait for a writer.
  EXPECT_EQ(Check("fifo.nc").cause, "not a regular file but a FIFO");
  EXPECT_EQ(Check("/dev/null").cause, "not a regular file but a character device");
  EXPECT_EQ(Check("link.nc").cause, "not a regular file but a directory");
  // A missing file is left to the library, which names its own status.
  EXPECT_EQ(Check("missing.nc").status, NC_NOERR);
  EXPECT_EQ(Check("missing.nc").cause, "");
}

}  // namespace
