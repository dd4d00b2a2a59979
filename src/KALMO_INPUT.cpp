#include "KALMO_INPUT.h"

#include <dirent.h>
#include <netcdf.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "KALMO_INIT_STRUCT.h"
#include "KALMO_REPORT.h"
#include "misc.h"
#include "nc_file.h"
#include "nc_input_check.h"

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Calls visit(name) for every entry of an open directory, in listing order;
// "." and ".." included, since only the name is tested.
template <typename Visit>
void ForEachEntry(DIR* dir, Visit visit) {
  while (const struct dirent* entry = readdir(dir)) visit(std::string(entry->d_name));
}

constexpr char kNoNameFormat[] = "no name contains \"%s\"";

}  // namespace

int KALMO_INPUT_COUNT_FILES(const std::string& cRef_String,
                            const std::string& cDirectory, int piFiles_Info[2]) {
  const char cRoutine_Call[] = "KALMO_INPUT_COUNT_FILES";
  DirHandle dir(opendir(cDirectory.c_str()));
  if (!dir) {
    const int error = errno;
    KALMO_REPORT_PRINT_MESSAGE(cRoutine_Call, "Cannot access the directory " + cDirectory);
    LogReason(cRoutine_Call, cDirectory, std::strerror(error));
    return 1;
  }
  int count = 0;
  int length = 0;
  // The longest matching name sets the list's name length, so that names of
  // different lengths all fit (the calibration file sizes its name dimension
  // from it).
  ForEachEntry(dir.get(), [&](const std::string& name) {
    if (name.find(cRef_String) == std::string::npos) return;
    ++count;
    length = std::max(length, static_cast<int>(name.size()));
  });
  piFiles_Info[0] = count;
  piFiles_Info[1] = length;
  return 0;
}

int KALMO_INPUT_LIST_FILES(const std::string& cRef_String,
                           const std::string& cDirectory,
                           stList_Strings* pstFiles_List) {
  const char cRoutine_Call[] = "KALMO_INPUT_LIST_FILES";
  const std::string no_file_message = "Cannot find any useful file in the directory " + cDirectory;
  const std::string no_file_cause = StrPrintf(kNoNameFormat, cRef_String.c_str());
  int iFiles_Info[2] = {-1, -1};
  // A directory that cannot be read has had its reason logged already.
  const bool counted_all = KALMO_INPUT_COUNT_FILES(cRef_String, cDirectory, iFiles_Info) == 0;
  if (iFiles_Info[0] <= 0 && iFiles_Info[1] <= 0) {
    KALMO_REPORT_PRINT_MESSAGE(cRoutine_Call, no_file_message);
    if (counted_all) LogReason(cRoutine_Call, cDirectory, no_file_cause);
    return 1;
  }

  DirHandle dir(opendir(cDirectory.c_str()));
  if (!dir) {
    const int error = errno;
    KALMO_REPORT_PRINT_MESSAGE(cRoutine_Call, "Cannot access the directory " + cDirectory);
    LogReason(cRoutine_Call, cDirectory, std::strerror(error));
    return 1;
  }
  // The directory may have changed since it was counted: store no more names
  // than were counted, and keep only those actually found.
  const size_t counted = static_cast<size_t>(iFiles_Info[0]);
  std::vector<std::string> names;
  names.reserve(counted);
  ForEachEntry(dir.get(), [&](const std::string& name) {
    if (names.size() < counted && name.find(cRef_String) != std::string::npos) {
      names.push_back(name);
    }
  });
  if (names.empty()) {
    KALMO_REPORT_PRINT_MESSAGE(cRoutine_Call, no_file_message);
    LogReason(cRoutine_Call, cDirectory, no_file_cause);
    return 1;
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return string_cmp(a, b) < 0;
  });
  size_t longest = 0;
  for (const std::string& name : names) longest = std::max(longest, name.size());

  pstFiles_List->iString_Num = static_cast<int>(names.size());
  pstFiles_List->iString_Length = static_cast<int>(longest);
  pstFiles_List->ppcList = std::move(names);
  return 0;
}

// ---------------------------------------------------------------------------
// netCDF readers
// ---------------------------------------------------------------------------

namespace {

// Statuses shown when an item exists but cannot be used as this program needs
// it: a type that would have to be guessed at, or a shape that does not match
// the buffer the item is read into. Both are refused rather than read.
constexpr int kWrongTypeStatus = NC_EBADTYPE;
constexpr int kWrongShapeStatus = NC_EINVALCOORDS;

constexpr char kOpenFailed[] = "Problem in the opening of the NetCDF file ";
constexpr char kCloseFailed[] = "Problem in closing of the NetCDF file ";

// What a variable or attribute must hold. Counts and codes must be stored as
// integers (a stored 3.7 would otherwise be cut to 3 without notice), and the
// library refuses a value beyond the buffer's range; real quantities accept
// any numeric type, which the library converts into double. Names are
// characters, or either characters or netCDF-4 strings (kName).
enum class Kind { kReal, kInteger, kText, kName };

bool IsKind(nc_type type, Kind kind) {
  switch (type) {
    case NC_BYTE: case NC_SHORT: case NC_INT: case NC_INT64:
    case NC_UBYTE: case NC_USHORT: case NC_UINT: case NC_UINT64:
      return kind == Kind::kReal || kind == Kind::kInteger;
    case NC_FLOAT: case NC_DOUBLE:
      return kind == Kind::kReal;
    case NC_CHAR:
      return kind == Kind::kText || kind == Kind::kName;
    case NC_STRING:
      return kind == Kind::kName;
    default:  // user-defined types
      return false;
  }
}

// What an item of kind must be, for the reason line of a refusal.
const char* Expected(Kind kind) {
  switch (kind) {
    case Kind::kReal: return "a numeric type";
    case Kind::kInteger: return "an integer type";
    case Kind::kText: return "char";
    case Kind::kName: return "string or char";
  }
  return "";
}

// An open input file as its reader sees it: the handle, the path that reason
// lines name, and why this program refused the item being read (empty when
// only the library's status speaks).
struct Input {
  NcFile file;
  std::string path;
  std::string cause;
  int id() const { return file.id(); }
};

// Records why the program refuses an item; returns the status shown for it.
int Refuse(Input* in, int status, const std::string& cause) {
  in->cause = cause;
  return status;
}

// The CDL name of a type ("double", "int", "char", "string", ...).
std::string TypeName(int ncid, nc_type type) {
  char name[NC_MAX_NAME + 1] = {0};
  if (nc_inq_type(ncid, type, name, nullptr) != NC_NOERR) return StrPrintf("%d", type);
  return name;
}

// Refuses item name, of the given type, for not being of kind.
int RefuseType(Input* in, const char* name, nc_type type, Kind kind) {
  return Refuse(in, kWrongTypeStatus,
                StrPrintf("%s is of type %s; expected %s", name,
                          TypeName(in->id(), type).c_str(), Expected(kind)));
}

// Checked, followed by the reason line naming the file: why the program
// itself refused the item, or the library's text for the status. True when
// the item was read.
bool CheckedRead(const char* routine, Input* in, int status, const char* message) {
  if (Checked(routine, status, message)) return true;
  LogReason(routine, in->path, in->cause.empty() ? nc_strerror(status) : in->cause);
  return false;
}

// Logs a failure that has no status, and its reason line.
void FailRead(const char* routine, const Input& in, const std::string& message,
              const std::string& cause) {
  KALMO_REPORT_PRINT_MESSAGE(routine, message);
  LogReason(routine, in.path, cause);
}

// The name of a dimension, "?" when it cannot be had.
std::string DimName(int ncid, int dimid) {
  char name[NC_MAX_NAME + 1] = {0};
  return nc_inq_dimname(ncid, dimid, name) == NC_NOERR ? name : "?";
}

// "(a, b, c)": the names of the dimensions, in order.
std::string DimNames(int ncid, const std::vector<int>& dimids) {
  std::string names = "(";
  for (size_t i = 0; i < dimids.size(); ++i) {
    names += (i > 0 ? ", " : "") + DimName(ncid, dimids[i]);
  }
  return names + ")";
}

struct Dim {
  int id = -1;
  size_t len = 0;
};

// Look-up and length of a dimension. A failed look-up ends the item with its
// own status: its id is not valid for the length query.
int ReadDim(int ncid, const char* name, Dim* dim) {
  int status = nc_inq_dimid(ncid, name, &dim->id);
  if (status == NC_NOERR) status = nc_inq_dimlen(ncid, dim->id, &dim->len);
  return status;
}

struct Var {
  int id = -1;
  nc_type type = NC_NAT;
  std::vector<int> dimids;
};

// Look-up of a variable, with its type checked against kind.
int FindVar(Input* in, const char* name, Kind kind, Var* var) {
  const int ncid = in->id();
  int status = nc_inq_varid(ncid, name, &var->id);
  if (status != NC_NOERR) return status;
  int ndims = 0;
  status = nc_inq_var(ncid, var->id, nullptr, &var->type, &ndims, nullptr, nullptr);
  if (status != NC_NOERR) return status;
  if (!IsKind(var->type, kind)) return RefuseType(in, name, var->type, kind);
  var->dimids.assign(static_cast<size_t>(ndims), -1);
  return ndims > 0 ? nc_inq_vardimid(ncid, var->id, var->dimids.data()) : NC_NOERR;
}

int GetBlock(int ncid, int varid, const size_t* start, const size_t* count, double* out) {
  return nc_get_vara_double(ncid, varid, start, count, out);
}
int GetBlock(int ncid, int varid, const size_t* start, const size_t* count, int* out) {
  return nc_get_vara_int(ncid, varid, start, count, out);
}
int GetBlock(int ncid, int varid, const size_t* start, const size_t* count, char* out) {
  return nc_get_vara_text(ncid, varid, start, count, out);
}
int GetBlock(int ncid, int varid, const size_t* start, const size_t* count, char** out) {
  return nc_get_vara_string(ncid, varid, start, count, out);
}

// Reads the block start/count (one entry per dimension of var) into out, each
// value converted by the library to T; out holds the product of the counts.
// An empty block is not read at all, so out may then be empty.
template <typename T>
int ReadBlock(int ncid, const Var& var, const size_t* start, const size_t* count, T* out) {
  for (size_t i = 0; i < var.dimids.size(); ++i) {
    if (count[i] == 0) return NC_NOERR;
  }
  return GetBlock(ncid, var.id, start, count, out);
}

// Reads the block start/count of the variable name, which must hold a type of
// kind and exactly the dimensions dimids, so that start and count match its
// rank and the block fits out.
template <typename T>
int ReadVar(Input* in, const char* name, Kind kind, std::initializer_list<int> dimids,
            const size_t* start, const size_t* count, T* out) {
  Var var;
  const int status = FindVar(in, name, kind, &var);
  if (status != NC_NOERR) return status;
  const std::vector<int> expected(dimids);
  if (var.dimids != expected) {
    return Refuse(in, kWrongShapeStatus,
                  StrPrintf("%s has dimensions %s; expected %s", name,
                            DimNames(in->id(), var.dimids).c_str(),
                            DimNames(in->id(), expected).c_str()));
  }
  return ReadBlock(in->id(), var, start, count, out);
}

// Opens cDirectory + name read-only, logging the failure.
// A path that is not a regular file, or a classic file that lacks bytes, is
// never handed to the library.
bool OpenInput(const char* routine, const char* cDirectory, const std::string& name,
               Input* in) {
  in->path = cDirectory + name;
  int status = CheckInputFile(in->path, &in->cause);
  if (status == NC_NOERR) status = in->file.Open(in->path, NC_NOWRITE);
  return CheckedRead(routine, in, status, kOpenFailed);
}

// Upper bound of the values of one block that a reader holds in memory (an
// imagette of one channel, the SRF samples of every channel, the channel
// names): far above any real instrument, it keeps a file that declares
// absurd dimensions from taking the machine's memory and time.
constexpr unsigned long long kMaxBlockValues = 16777216;
constexpr int kTooLargeStatus = NC_ENOMEM;
constexpr char kTooLargeFormat[] = "%s = %s is more than the limit of %llu values";

// The number of values of a block of the named dimensions, or
// kTooLargeStatus with the refusal's cause when it, or one of the lengths,
// exceeds kMaxBlockValues (an empty block may not hide an absurd length).
// The product is taken in 64 bits and checked, so it cannot wrap in either
// build.
int BlockValues(Input* in, std::initializer_list<std::pair<const char*, size_t>> dims,
                size_t* values) {
  unsigned long long product = 1;
  bool within = true;
  std::string names;
  std::string lengths;
  for (const auto& dim : dims) {
    within = within && dim.second <= kMaxBlockValues &&
             !__builtin_mul_overflow(product, dim.second, &product) &&
             product <= kMaxBlockValues;
    names += (names.empty() ? "" : " x ") + std::string(dim.first);
    lengths += (lengths.empty() ? "" : " x ") + std::to_string(dim.second);
  }
  if (!within) {
    return Refuse(in, kTooLargeStatus,
                  StrPrintf(kTooLargeFormat, names.c_str(), lengths.c_str(), kMaxBlockValues));
  }
  *values = static_cast<size_t>(product);
  return NC_NOERR;
}

bool CloseInput(const char* routine, Input* in) {
  return CheckedRead(routine, in, in->file.Close(), kCloseFailed);
}

// The text of a character slot: up to its first NUL byte, at most size bytes.
std::string SlotText(const char* slot, size_t size) {
  return std::string(slot, std::find(slot, slot + size, '\0'));
}

// ---- SRF file ----

constexpr char kSrfNameNotCut[] =
    "Cannot cut the satellite and instrument names from the SRF file name ";
constexpr char kSrfNameNotCutCause[] =
    "the name does not read <any>,<satellite>+<instrument>_<any>";
constexpr char kSatCodeFailed[] =
    "Problem in the reading of the global attribute wmo_satellite_code from the NetCDF file ";
constexpr char kInstrCodeFailed[] =
    "Problem in the reading of the global attribute wmo_satellite_instrument_code from the "
    "NetCDF file ";
constexpr char kChannelDimFailed[] =
    "Problem in the reading of the dimension channel from the NetCDF file ";
constexpr char kSampleDimFailed[] =
    "Problem in the reading of the dimension sample from the NetCDF file ";
constexpr char kWavelengthFailed[] =
    "Problem in the reading of the variable wavelength from the NetCDF file ";
constexpr char kNoChannel[] = "Cannot find channels to calibrate\n";
constexpr char kNoChannelCause[] =
    "no channel has its leading positive wavelengths within 0.3-2.5 micrometres";
constexpr char kChannelCount[] = "Total number of channels to calibrate: %2i";
constexpr char kChannelIdFailed[] =
    "Problem in the reading of the variable channel_id from the NetCDF file ";
constexpr char kChannelVarFailed[] =
    "Problem in the reading of the variable channel from the NetCDF file ";
constexpr char kSrfFailed[] = "Problem in the reading of the variable srf from the NetCDF file ";
constexpr char kWmoCodeFormat[] = "(%lld,%lld)";

// Wavelength limits of the ROLO lunar model, micrometres, both inclusive.
constexpr double dROLO_range[2] = {0.3, 2.5};

// The file name is "<anything>,<satellite>+<instrument>_<anything>": the
// satellite lies between the last comma and the last plus sign, the
// instrument between that plus sign and the first underscore after it.
// False when a landmark is missing or a name would be empty.
bool CutSatInstr(const std::string& name, std::string* pcSat, std::string* pcInstr) {
  const size_t comma = name.rfind(',');
  const size_t plus = name.rfind('+');
  if (comma == std::string::npos || plus == std::string::npos || plus < comma) return false;
  const size_t underscore = name.find('_', plus + 1);
  if (underscore == std::string::npos) return false;
  *pcSat = name.substr(comma + 1, plus - comma - 1);
  *pcInstr = name.substr(plus + 1, underscore - plus - 1);
  return !pcSat->empty() && !pcInstr->empty();
}

// A WMO code: one integer value, read as 64 bits in both builds so that the
// code text is the same whatever the width of long.
int ReadWmoCode(Input* in, const char* name, long long* code) {
  const int ncid = in->id();
  nc_type type = NC_NAT;
  size_t len = 0;
  const int status = nc_inq_att(ncid, NC_GLOBAL, name, &type, &len);
  if (status != NC_NOERR) return status;
  if (!IsKind(type, Kind::kInteger)) return RefuseType(in, name, type, Kind::kInteger);
  if (len != 1) {
    return Refuse(in, kWrongShapeStatus,
                  StrPrintf("%s holds %zu values; expected one", name, len));
  }
  return nc_get_att_longlong(ncid, NC_GLOBAL, name, code);
}

// Number of samples kept for channel c, 0 when it is skipped: the leading
// run of positive wavelengths, provided it starts at or above the lower limit
// and ends at or below the upper one. w holds the (sample, channel) block of
// S samples of N channels. A NaN fails every comparison and so ends the run
// or skips the channel.
int KeptSamples(const std::vector<double>& w, size_t S, size_t N, size_t c) {
  if (S == 0 || !(w[c] >= dROLO_range[0])) return 0;
  size_t n = 0;
  while (n < S && w[n * N + c] > 0.0) ++n;
  return w[(n - 1) * N + c] > dROLO_range[1] ? 0 : static_cast<int>(n);
}

// The texts that nc_get_vara_string allocates, released on every path.
class NcStrings {
 public:
  explicit NcStrings(size_t count) : texts_(count, nullptr) {}
  ~NcStrings() {
    if (!texts_.empty()) nc_free_string(texts_.size(), texts_.data());
  }
  NcStrings(const NcStrings&) = delete;
  NcStrings& operator=(const NcStrings&) = delete;
  char** data() { return texts_.data(); }
  std::string at(size_t i) const { return texts_[i] ? texts_[i] : ""; }

 private:
  std::vector<char*> texts_;
};

// The N channel names of channel_id: a netCDF-4 string variable (channel),
// or characters (channel, <any length dimension>) as community tools write
// them, each name up to its first NUL or the end of its slot.
int ReadChannelIds(Input* in, const Dim& channel, std::vector<std::string>* ids) {
  const int ncid = in->id();
  Var var;
  int status = FindVar(in, "channel_id", Kind::kName, &var);
  if (status != NC_NOERR) return status;
  const auto refuse_shape = [&](const char* expected) {
    return Refuse(in, kWrongShapeStatus,
                  StrPrintf("channel_id has dimensions %s; expected %s",
                            DimNames(ncid, var.dimids).c_str(), expected));
  };
  const size_t start[2] = {0, 0};
  const size_t N = channel.len;
  if (var.type == NC_STRING) {
    if (var.dimids != std::vector<int>{channel.id}) return refuse_shape("(channel) for strings");
    NcStrings texts(N);
    status = ReadBlock(ncid, var, start, &N, texts.data());
    for (size_t c = 0; c < N && status == NC_NOERR; ++c) ids->push_back(texts.at(c));
    return status;
  }
  if (var.dimids.size() != 2 || var.dimids[0] != channel.id) {
    return refuse_shape("(channel, <length>) for characters");
  }
  size_t slot = 0;
  status = nc_inq_dimlen(ncid, var.dimids[1], &slot);
  if (status != NC_NOERR) return status;
  size_t values = 0;
  const std::string slot_name = DimName(ncid, var.dimids[1]);
  status = BlockValues(in, {{"channel", N}, {slot_name.c_str(), slot}}, &values);
  if (status != NC_NOERR) return status;
  const size_t count[2] = {N, slot};
  std::vector<char> chars(values);
  status = ReadBlock(ncid, var, start, count, chars.data());
  for (size_t c = 0; c < N && status == NC_NOERR; ++c) {
    ids->push_back(SlotText(chars.data() + c * slot, slot));
  }
  return status;
}

constexpr char kChannelNamesUnusable[] = "Cannot use the channel names of the SRF file";
constexpr char kEmptyNameFormat[] = "channel_id is empty at index %zu";
constexpr char kSameNameFormat[] = "channel_id \"%s\" is given at indices %zu and %zu";

// Why the names of the kept channels (kept[c] > 0) cannot stand for them, or
// an empty text. Observation files are matched and sanity-check files named
// by the channel name: an empty name would match any slot, and a name given
// twice would take the first one's data and file.
std::string UnusableChannelName(const std::vector<std::string>& names,
                                const std::vector<int>& kept) {
  std::map<std::string, size_t> seen;
  for (size_t c = 0; c < kept.size() && c < names.size(); ++c) {
    if (kept[c] == 0) continue;
    if (names[c].empty()) return StrPrintf(kEmptyNameFormat, c);
    const auto first = seen.emplace(names[c], c);
    if (!first.second) {
      return StrPrintf(kSameNameFormat, names[c].c_str(), first.first->second, c);
    }
  }
  return "";
}

// ---- Lunar observation file ----

constexpr char kChanStrlenDimFailed[] =
    "Problem in the reading of the dimension chan_strlen from the NetCDF file ";
constexpr char kChanDimFailed[] =
    "Problem in the reading of the dimension chan from the NetCDF file ";
constexpr char kColDimFailed[] = "Problem in the reading of the dimension col from the NetCDF file ";
constexpr char kRowDimFailed[] = "Problem in the reading of the dimension row from the NetCDF file ";
constexpr char kChannelNameFailed[] =
    "Problem in the reading of the variable channel_name from the NetCDF file ";
constexpr char kNoMatch[] =
    "Problem in the matching of the channel name between the SRF file and the lunar "
    "observation file";
constexpr char kNoMatchFormat[] = "no slot of channel_name contains \"%s\"";
constexpr char kIrrObsFailed[] =
    "Problem in the reading of the variable irr_obs from the NetCDF file ";
constexpr char kDcObsFailed[] =
    "Problem in the reading of the variable dc_obs_num from the NetCDF file ";
constexpr char kDcOffsetFailed[] =
    "Problem in the reading of the variable dc_obs_offset from the NetCDF file ";
constexpr char kMoonPixNumFailed[] =
    "Problem in the reading of the variable moon_pix_num from the NetCDF file ";
constexpr char kPixSolidAngFailed[] =
    "Problem in the reading of the variable pix_solid_ang from the NetCDF file ";
constexpr char kOvrsampFailed[] =
    "Problem in the reading of the variable oversamp_fa from the NetCDF file ";
constexpr char kMoonPixThldFailed[] =
    "Problem in the reading of the variable moon_mask_thld from the NetCDF file ";
constexpr char kRadImgtFailed[] =
    "Problem in the reading of the variable rad_obs from the NetCDF file ";
constexpr char kDcImgtFailed[] = "Problem in the reading of the variable dc_obs from the NetCDF file ";

constexpr char kDateFailed[] =
    "Problem in the reading of the variable time_imgt from the NetCDF file ";
constexpr char kSatPosFailed[] =
    "Problem in the reading of the variable sat_pos from the NetCDF file ";
constexpr char kSatRefDimFailed[] =
    "Problem in the reading of the variable satref_strlen from the NetCDF file ";
constexpr char kSatPosRefFailed[] =
    "Problem in the reading of the variable satpos_ref from the NetCDF file ";

// The imagette dimensions of an observation file and the channel to read.
struct ImgtDims {
  Dim col;
  Dim row;
  Dim chan;
  size_t k;  // matched channel index
};

// Look-up of an imagette variable, of kind, stored (col, row, chan) or, then
// *rows_first, (row, col, chan); any other layout is refused.
int FindImagette(Input* in, const char* name, Kind kind, const ImgtDims& dims, Var* var,
                 bool* rows_first) {
  const int status = FindVar(in, name, kind, var);
  if (status != NC_NOERR) return status;
  const std::vector<int> col_first = {dims.col.id, dims.row.id, dims.chan.id};
  const std::vector<int> row_first = {dims.row.id, dims.col.id, dims.chan.id};
  *rows_first = var->dimids == row_first;
  if (*rows_first || var->dimids == col_first) return NC_NOERR;
  const int ncid = in->id();
  return Refuse(in, kWrongShapeStatus,
                StrPrintf("%s has dimensions %s; expected %s or %s", name,
                          DimNames(ncid, var->dimids).c_str(), DimNames(ncid, col_first).c_str(),
                          DimNames(ncid, row_first).c_str()));
}

// Reads channel k of an imagette variable into out (col.len x row.len values)
// in the record's orientation (ImgtIndex). Operators store imagettes
// (row, col, chan) as well as (col, row, chan); each variable is recognised
// by its dimension names, read as one block and, when rows come first,
// rearranged in memory. Any other layout is refused.
template <typename T>
int ReadImagette(Input* in, const char* name, Kind kind, const ImgtDims& dims,
                 std::vector<T>* out) {
  const int ncid = in->id();
  Var var;
  bool rows_first = false;
  const int status = FindImagette(in, name, kind, dims, &var, &rows_first);
  if (status != NC_NOERR) return status;
  const size_t cols = dims.col.len;
  const size_t rows = dims.row.len;
  const size_t start[3] = {0, 0, dims.k};
  const size_t count[3] = {rows_first ? rows : cols, rows_first ? cols : rows, 1};
  if (!rows_first) return ReadBlock(ncid, var, start, count, out->data());
  std::vector<T> block(out->size());
  const int read = ReadBlock(ncid, var, start, count, block.data());
  if (read != NC_NOERR) return read;
  for (size_t r = 0; r < rows; ++r) {
    for (size_t c = 0; c < cols; ++c) (*out)[ImgtIndex(c, r, rows)] = block[r * cols + c];
  }
  return NC_NOERR;
}

// Index of the first of the C slots of L characters in names whose text
// contains the channel name, or C when none does.
size_t ChannelSlot(const std::vector<char>& names, size_t C, size_t L,
                   const std::string& pcSel_Chan) {
  for (size_t i = 0; i < C; ++i) {
    if (SlotText(names.data() + i * L, L).find(pcSel_Chan) != std::string::npos) return i;
  }
  return C;
}

// The observation time: one value, from a scalar or from a variable whose
// every dimension has length 1. More values than one are refused rather than
// one of them picked.
int ReadSingleValue(Input* in, const char* name, double* value) {
  const int ncid = in->id();
  Var var;
  int status = FindVar(in, name, Kind::kReal, &var);
  if (status != NC_NOERR) return status;
  for (int dimid : var.dimids) {
    size_t len = 0;
    status = nc_inq_dimlen(ncid, dimid, &len);
    if (status != NC_NOERR) return status;
    if (len != 1) {
      return Refuse(in, kWrongShapeStatus,
                    StrPrintf("%s has %zu values along %s; expected a single value", name, len,
                              DimName(ncid, dimid).c_str()));
    }
  }
  const std::vector<size_t> start(std::max<size_t>(var.dimids.size(), 1), 0);
  const std::vector<size_t> count(start.size(), 1);
  return ReadBlock(ncid, var, start.data(), count.data(), value);
}

// The first three elements of a one-dimensional variable; a shorter one is
// refused by the library (start + count beyond the dimension).
int ReadFirstThree(Input* in, const char* name, double xyz[3]) {
  Var var;
  const int status = FindVar(in, name, Kind::kReal, &var);
  if (status != NC_NOERR) return status;
  if (var.dimids.size() != 1) {
    return Refuse(in, kWrongShapeStatus,
                  StrPrintf("%s has dimensions %s; expected one dimension", name,
                            DimNames(in->id(), var.dimids).c_str()));
  }
  const size_t start = 0;
  const size_t count = 3;
  return ReadBlock(in->id(), var, &start, &count, xyz);
}

}  // namespace

int KALMO_INPUT_READ_CHANS(const std::string& pcNCDFSRF_Name,
                           stList_Chans* pstList_Chans) {
  const char cRoutine_Call[] = "KALMO_INPUT_READ_CHANS";
  std::string pcSat;
  std::string pcInstr;
  // Checked first: it needs nothing from the file.
  if (!CutSatInstr(pcNCDFSRF_Name, &pcSat, &pcInstr)) {
    KALMO_REPORT_PRINT_MESSAGE(cRoutine_Call, kSrfNameNotCut + pcNCDFSRF_Name);
    LogReason(cRoutine_Call, cDirectory_KALMO_SRF + pcNCDFSRF_Name, kSrfNameNotCutCause);
    return 1;
  }
  Input in;
  if (!OpenInput(cRoutine_Call, cDirectory_KALMO_SRF, pcNCDFSRF_Name, &in)) return 1;
  const int ncid = in.id();

  long long lWMO_Sat_Code = 0;
  long long lWMO_Sat_Instr_Code = 0;
  Dim channel;
  Dim sample;
  if (!CheckedRead(cRoutine_Call, &in, ReadWmoCode(&in, "wmo_satellite_code", &lWMO_Sat_Code),
                   kSatCodeFailed) ||
      !CheckedRead(cRoutine_Call, &in,
                   ReadWmoCode(&in, "wmo_satellite_instrument_code", &lWMO_Sat_Instr_Code),
                   kInstrCodeFailed) ||
      !CheckedRead(cRoutine_Call, &in, ReadDim(ncid, "channel", &channel), kChannelDimFailed) ||
      !CheckedRead(cRoutine_Call, &in, ReadDim(ncid, "sample", &sample), kSampleDimFailed)) {
    return 1;
  }
  const size_t N = channel.len;
  const size_t S = sample.len;
  size_t values = 0;
  if (!CheckedRead(cRoutine_Call, &in, BlockValues(&in, {{"channel", N}}, &values),
                   kChannelDimFailed) ||
      !CheckedRead(cRoutine_Call, &in, BlockValues(&in, {{"sample", S}, {"channel", N}}, &values),
                   kWavelengthFailed)) {
    return 1;
  }
  // The (sample, channel) variables are read whole, once: the samples of
  // channel c are then elements c, c + N, c + 2N, ...
  const size_t start[2] = {0, 0};
  const size_t count[2] = {S, N};
  std::vector<double> wavelength(values);
  if (!CheckedRead(cRoutine_Call, &in,
                   ReadVar(&in, "wavelength", Kind::kReal, {sample.id, channel.id}, start,
                           count, wavelength.data()),
                   kWavelengthFailed)) {
    return 1;
  }

  // Selection pass.
  std::vector<int> iChans_Lambda_Num(N, 0);
  int iChans_Flag_Tot = 0;
  for (size_t c = 0; c < N; ++c) {
    iChans_Lambda_Num[c] = KeptSamples(wavelength, S, N, c);
    if (iChans_Lambda_Num[c] > 0) ++iChans_Flag_Tot;
  }
  if (iChans_Flag_Tot == 0) {
    FailRead(cRoutine_Call, in, kNoChannel, kNoChannelCause);
    return 1;
  }
  KALMO_REPORT_PRINT_MESSAGE(cRoutine_Call, StrPrintf(kChannelCount, iChans_Flag_Tot));

  // The list head is filled before the channels are read; a failure from here
  // on leaves the channel entries in their reset state.
  stChannel empty_channel;
  KALMO_INIT_STRUCT_CHANNEL(&empty_channel);
  pstList_Chans->pcSat = pcSat;
  pstList_Chans->pcInstr = pcInstr;
  pstList_Chans->pcWMO_Instr_Code =
      StrPrintf(kWmoCodeFormat, lWMO_Sat_Code, lWMO_Sat_Instr_Code);
  pstList_Chans->iChan_Num = iChans_Flag_Tot;
  pstList_Chans->ppstChannel.assign(static_cast<size_t>(iChans_Flag_Tot), empty_channel);

  // Reading pass: names, central wavelengths and responses of every channel
  // in one call each, then the selected channels packed in file order.
  std::vector<std::string> channel_id;
  std::vector<double> central(N);
  std::vector<double> srf(values);
  if (!CheckedRead(cRoutine_Call, &in, ReadChannelIds(&in, channel, &channel_id),
                   kChannelIdFailed) ||
      !CheckedRead(cRoutine_Call, &in,
                   ReadVar(&in, "channel", Kind::kReal, {channel.id}, start, &N,
                           central.data()),
                   kChannelVarFailed) ||
      !CheckedRead(cRoutine_Call, &in,
                   ReadVar(&in, "srf", Kind::kReal, {sample.id, channel.id}, start, count,
                           srf.data()),
                   kSrfFailed)) {
    return 1;
  }
  const std::string unusable = UnusableChannelName(channel_id, iChans_Lambda_Num);
  if (!unusable.empty()) {
    FailRead(cRoutine_Call, in, kChannelNamesUnusable, unusable);
    return 1;
  }
  size_t iProg_in_st = 0;
  for (size_t c = 0; c < N; ++c) {
    const int n = iChans_Lambda_Num[c];
    if (n == 0) continue;
    stChannel& chan = pstList_Chans->ppstChannel[iProg_in_st++];
    chan.pcChan_Name = channel_id[c];
    chan.dChan_Lambda = central[c];
    chan.iChan_Lambda_Num = n;
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
      chan.pdChan_Lambda_SRF.push_back(wavelength[i * N + c]);
      chan.pdChan_SRF.push_back(srf[i * N + c]);
    }
  }
  return CloseInput(cRoutine_Call, &in) ? 0 : 1;
}

int KALMO_INPUT_READ_OBS(const std::string& pcNCDFImgt_Name,
                         const std::string& pcSel_Chan, stKALMO_OBS* pstKALMO_OBS) {
  const char cRoutine_Call[] = "KALMO_INPUT_READ_OBS";
  Input in;
  if (!OpenInput(cRoutine_Call, cDirectory_KALMO_data, pcNCDFImgt_Name, &in)) return 1;
  const int ncid = in.id();

  Dim chan_strlen;
  Dim chan;
  Dim col;
  Dim row;
  if (!CheckedRead(cRoutine_Call, &in, ReadDim(ncid, "chan_strlen", &chan_strlen),
                   kChanStrlenDimFailed) ||
      !CheckedRead(cRoutine_Call, &in, ReadDim(ncid, "chan", &chan), kChanDimFailed) ||
      !CheckedRead(cRoutine_Call, &in, ReadDim(ncid, "col", &col), kColDimFailed) ||
      !CheckedRead(cRoutine_Call, &in, ReadDim(ncid, "row", &row), kRowDimFailed)) {
    return 1;
  }
  const size_t L = chan_strlen.len;
  const size_t C = chan.len;
  size_t names_size = 0;
  size_t values = 0;
  if (!CheckedRead(cRoutine_Call, &in,
                   BlockValues(&in, {{"chan", C}, {"chan_strlen", L}}, &names_size),
                   kChannelNameFailed) ||
      !CheckedRead(cRoutine_Call, &in,
                   BlockValues(&in, {{"col", col.len}, {"row", row.len}}, &values),
                   kRadImgtFailed)) {
    return 1;
  }
  const size_t names_start[2] = {0, 0};
  const size_t names_count[2] = {C, L};
  std::vector<char> names(names_size);
  if (!CheckedRead(cRoutine_Call, &in,
                   ReadVar(&in, "channel_name", Kind::kText, {chan.id, chan_strlen.id},
                           names_start, names_count, names.data()),
                   kChannelNameFailed)) {
    return 1;
  }
  const size_t k = ChannelSlot(names, C, L, pcSel_Chan);
  if (k == C) {
    FailRead(cRoutine_Call, in, kNoMatch, StrPrintf(kNoMatchFormat, pcSel_Chan.c_str()));
    return 1;
  }

  // Working values, at the fill values until read; the record is written
  // only once everything has been read.
  double irr_obs = d_FillValue;
  int dc_obs = i_FillValue;
  double dc_obs_offset = d_FillValue;
  int moon_pix_num = i_FillValue;
  double pix_solid_ang = d_FillValue;
  double ovrsamp_fa = d_FillValue;
  int moon_pix_thld = i_FillValue;
  const size_t one = 1;
  auto read_at_k = [&](const char* name, Kind kind, auto* value, const char* message) {
    return CheckedRead(cRoutine_Call, &in, ReadVar(&in, name, kind, {chan.id}, &k, &one, value),
                       message);
  };
  if (!read_at_k("irr_obs", Kind::kReal, &irr_obs, kIrrObsFailed) ||
      !read_at_k("dc_obs", Kind::kInteger, &dc_obs, kDcObsFailed) ||
      !read_at_k("dc_obs_offset", Kind::kReal, &dc_obs_offset, kDcOffsetFailed) ||
      !read_at_k("moon_pix_num", Kind::kInteger, &moon_pix_num, kMoonPixNumFailed) ||
      !read_at_k("pix_solid_ang", Kind::kReal, &pix_solid_ang, kPixSolidAngFailed) ||
      !read_at_k("ovrsamp_fa", Kind::kReal, &ovrsamp_fa, kOvrsampFailed) ||
      !read_at_k("moon_pix_thld", Kind::kInteger, &moon_pix_thld, kMoonPixThldFailed)) {
    return 1;
  }

  const ImgtDims dims = {col, row, chan, k};
  std::vector<double> rad_obs_imgt(values);
  std::vector<int> dc_obs_imgt(values);
  if (!CheckedRead(cRoutine_Call, &in,
                   ReadImagette(&in, "rad_obs_imgt", Kind::kReal, dims, &rad_obs_imgt),
                   kRadImgtFailed) ||
      !CheckedRead(cRoutine_Call, &in,
                   ReadImagette(&in, "dc_obs_imgt", Kind::kInteger, dims, &dc_obs_imgt),
                   kDcImgtFailed)) {
    return 1;
  }

  pstKALMO_OBS->dIrr_OBS = irr_obs;
  pstKALMO_OBS->lDC_OBS = dc_obs;
  pstKALMO_OBS->dOffDC_OBS = dc_obs_offset;
  pstKALMO_OBS->lNumPix_OBS = moon_pix_num;
  pstKALMO_OBS->dPixSA_OBS = pix_solid_ang;
  pstKALMO_OBS->dOverSamp_OBS = ovrsamp_fa;
  pstKALMO_OBS->dCal_Coef = d_FillValue;
  pstKALMO_OBS->iCal_Off = i_FillValue;
  pstKALMO_OBS->pdImgt_Rad = std::move(rad_obs_imgt);
  pstKALMO_OBS->piImgt_DC = std::move(dc_obs_imgt);
  pstKALMO_OBS->iCols = static_cast<int>(col.len);
  pstKALMO_OBS->iRows = static_cast<int>(row.len);
  pstKALMO_OBS->iThld_DC = moon_pix_thld;
  return CloseInput(cRoutine_Call, &in) ? 0 : 1;
}

int KALMO_INPUT_READ_ROLO_INPUTS(const std::string& pcNCDFImgt_Name,
                                 stROLO_INPUTS* pstROLO_INPUTS) {
  const char cRoutine_Call[] = "KALMO_INPUT_READ_ROLO_INPUTS";
  Input in;
  if (!OpenInput(cRoutine_Call, cDirectory_KALMO_data, pcNCDFImgt_Name, &in)) return 1;
  const int ncid = in.id();

  double epoch_time = d_FillValue;
  double sat_pos[3] = {d_FillValue, d_FillValue, d_FillValue};
  Dim sat_ref_strlen;
  if (!CheckedRead(cRoutine_Call, &in, ReadSingleValue(&in, "date", &epoch_time), kDateFailed) ||
      !CheckedRead(cRoutine_Call, &in, ReadFirstThree(&in, "sat_pos", sat_pos), kSatPosFailed) ||
      !CheckedRead(cRoutine_Call, &in, ReadDim(ncid, "sat_ref_strlen", &sat_ref_strlen),
                   kSatRefDimFailed)) {
    return 1;
  }
  size_t values = 0;
  if (!CheckedRead(cRoutine_Call, &in,
                   BlockValues(&in, {{"sat_ref_strlen", sat_ref_strlen.len}}, &values),
                   kSatPosRefFailed)) {
    return 1;
  }
  const size_t start = 0;
  std::vector<char> sat_pos_ref(values);
  if (!CheckedRead(cRoutine_Call, &in,
                   ReadVar(&in, "sat_pos_ref", Kind::kText, {sat_ref_strlen.id}, &start,
                           &sat_ref_strlen.len, sat_pos_ref.data()),
                   kSatPosRefFailed)) {
    return 1;
  }

  pstROLO_INPUTS->dEpoch_Time = epoch_time;
  pstROLO_INPUTS->dX_Sat = sat_pos[0];
  pstROLO_INPUTS->dY_Sat = sat_pos[1];
  pstROLO_INPUTS->dZ_Sat = sat_pos[2];
  pstROLO_INPUTS->pcRef_Frame = SlotText(sat_pos_ref.data(), sat_pos_ref.size());
  return CloseInput(cRoutine_Call, &in) ? 0 : 1;
}

// ---------------------------------------------------------------------------
// One read of a whole observation file
// ---------------------------------------------------------------------------

namespace {

// Largest imagette block (columns x rows x channels, 16 Mi values) read in
// one piece, and longest reference-frame text: far beyond any real
// instrument. A file that declares more is left to the per-pair readers,
// whose memory is one channel's imagette.
constexpr std::uint64_t kMaxOnceElements = std::uint64_t{1} << 24;
constexpr size_t kMaxRefFrameLength = 4096;

// Piece in which the library moves a classic file's data for the one read:
// a whole imagette variable in a few reads. Below 512 KiB, so that the
// allocator reuses the library's buffer from file to file in the 32-bit
// build as well (a larger one is mapped and unmapped for every file).
constexpr size_t kReadOnceBuffer = size_t{1} << 18;

// The product of the lengths into *product; false when it exceeds
// kMaxOnceElements (whatever the width of size_t, nothing can wrap).
bool BoundedProduct(std::initializer_list<size_t> lengths, size_t* product) {
  std::uint64_t value = 1;
  for (size_t len : lengths) {
    if (len > kMaxOnceElements) return false;
    value *= len;
    if (value > kMaxOnceElements) return false;
  }
  *product = static_cast<size_t>(value);
  return true;
}

// A (chan) variable read whole: the same look-up, type and shape checks as
// the per-pair read of one of its elements.
template <typename T>
bool ReadPerChannel(Input* in, const char* name, Kind kind, const Dim& chan,
                    std::vector<T>* values) {
  const size_t start = 0;
  values->resize(chan.len);
  return ReadVar(in, name, kind, {chan.id}, &start, &chan.len, values->data()) == NC_NOERR;
}

// Every channel of an imagette variable as one block, in the file's order,
// which ReadImagette accepts: (col, row, chan), or (row, col, chan) and then
// *rows_first.
template <typename T>
int ReadWholeImagette(Input* in, const char* name, Kind kind, const ImgtDims& dims,
                      std::vector<T>* out, bool* rows_first) {
  Var var;
  const int status = FindImagette(in, name, kind, dims, &var, rows_first);
  if (status != NC_NOERR) return status;
  const size_t start[3] = {0, 0, 0};
  const size_t count[3] = {*rows_first ? dims.row.len : dims.col.len,
                           *rows_first ? dims.col.len : dims.row.len, dims.chan.len};
  return ReadBlock(in->id(), var, start, count, out->data());
}

// Everything of KALMO_INPUT_READ_OBS and KALMO_INPUT_READ_ROLO_INPUTS, for
// every channel of the list, from the open file; false at the first item that
// either reader would refuse or that the one read does not take.
bool ReadWholeObservation(Input* in, const stList_Chans& chans, ObsFileContent* content) {
  const int ncid = in->id();
  Dim chan_strlen;
  Dim chan;
  Dim col;
  Dim row;
  if (ReadDim(ncid, "chan_strlen", &chan_strlen) != NC_NOERR ||
      ReadDim(ncid, "chan", &chan) != NC_NOERR || ReadDim(ncid, "col", &col) != NC_NOERR ||
      ReadDim(ncid, "row", &row) != NC_NOERR) {
    return false;
  }
  const size_t C = chan.len;
  const size_t L = chan_strlen.len;
  size_t names_size = 0;
  size_t imgt_size = 0;
  if (!BoundedProduct({C, L}, &names_size) || !BoundedProduct({col.len, row.len, C}, &imgt_size)) {
    return false;
  }
  const size_t names_start[2] = {0, 0};
  const size_t names_count[2] = {C, L};
  std::vector<char> names(names_size);
  if (ReadVar(in, "channel_name", Kind::kText, {chan.id, chan_strlen.id}, names_start,
              names_count, names.data()) != NC_NOERR) {
    return false;
  }
  content->slots.clear();
  for (const stChannel& channel : chans.ppstChannel) {
    content->slots.push_back(ChannelSlot(names, C, L, channel.pcChan_Name));
    if (content->slots.back() == C) return false;
  }
  if (!ReadPerChannel(in, "irr_obs", Kind::kReal, chan, &content->irr_obs) ||
      !ReadPerChannel(in, "dc_obs", Kind::kInteger, chan, &content->dc_obs) ||
      !ReadPerChannel(in, "dc_obs_offset", Kind::kReal, chan, &content->dc_obs_offset) ||
      !ReadPerChannel(in, "moon_pix_num", Kind::kInteger, chan, &content->moon_pix_num) ||
      !ReadPerChannel(in, "pix_solid_ang", Kind::kReal, chan, &content->pix_solid_ang) ||
      !ReadPerChannel(in, "ovrsamp_fa", Kind::kReal, chan, &content->ovrsamp_fa) ||
      !ReadPerChannel(in, "moon_pix_thld", Kind::kInteger, chan, &content->moon_pix_thld)) {
    return false;
  }
  // Both imagette variables whole, every channel interleaved as in the file.
  const ImgtDims dims = {col, row, chan, 0};
  content->rad_obs_imgt.resize(imgt_size);
  content->dc_obs_imgt.resize(imgt_size);
  if (ReadWholeImagette(in, "rad_obs_imgt", Kind::kReal, dims, &content->rad_obs_imgt,
                        &content->rad_rows_first) != NC_NOERR ||
      ReadWholeImagette(in, "dc_obs_imgt", Kind::kInteger, dims, &content->dc_obs_imgt,
                        &content->dc_rows_first) != NC_NOERR) {
    return false;
  }
  content->cols = col.len;
  content->rows = row.len;
  content->chans = C;

  stROLO_INPUTS& rolo = content->rolo;
  KALMO_INIT_STRUCT_ROLO_INPUTS(&rolo);
  double sat_pos[3] = {d_FillValue, d_FillValue, d_FillValue};
  Dim sat_ref_strlen;
  if (ReadSingleValue(in, "date", &rolo.dEpoch_Time) != NC_NOERR ||
      ReadFirstThree(in, "sat_pos", sat_pos) != NC_NOERR ||
      ReadDim(ncid, "sat_ref_strlen", &sat_ref_strlen) != NC_NOERR ||
      sat_ref_strlen.len > kMaxRefFrameLength) {
    return false;
  }
  const size_t start = 0;
  std::vector<char> sat_pos_ref(sat_ref_strlen.len);
  if (ReadVar(in, "sat_pos_ref", Kind::kText, {sat_ref_strlen.id}, &start,
              &sat_ref_strlen.len, sat_pos_ref.data()) != NC_NOERR) {
    return false;
  }
  rolo.dX_Sat = sat_pos[0];
  rolo.dY_Sat = sat_pos[1];
  rolo.dZ_Sat = sat_pos[2];
  rolo.pcRef_Frame = SlotText(sat_pos_ref.data(), sat_pos_ref.size());
  return true;
}

// Copies file channel slots[s] of an interleaved block of C channels, stored
// in the file's order, into planes[s] in the record's orientation (ImgtIndex),
// for every s. Stored columns first, the block is the record's order and is
// walked once. Stored rows first, it is walked in bands of a few rows, so
// that each plane is written a cache line at a time (a band's rows are
// consecutive in the record) rather than a value per line.
template <typename T>
void Deinterleave(const std::vector<T>& block, const ObsFileContent& content, bool rows_first,
                  const std::vector<T*>& planes) {
  const size_t cols = content.cols;
  const size_t rows = content.rows;
  const size_t C = content.chans;
  const auto take = [&](size_t in_file, size_t at) {
    const T* pixel = block.data() + in_file * C;
    for (size_t s = 0; s < planes.size(); ++s) planes[s][at] = pixel[content.slots[s]];
  };
  if (!rows_first) {
    for (size_t p = 0; p < cols * rows; ++p) take(p, p);
    return;
  }
  constexpr size_t kBand = 8;
  for (size_t first = 0; first < rows; first += kBand) {
    const size_t last = std::min(rows, first + kBand);
    for (size_t c = 0; c < cols; ++c) {
      for (size_t r = first; r < last; ++r) take(r * cols + c, ImgtIndex(c, r, rows));
    }
  }
}

}  // namespace

bool ReadObsFileOnce(const std::string& pcNCDFImgt_Name, const stList_Chans& chans,
                     ObsFileContent* content) {
  // Nothing is logged here: a refusal's reason is the per-pair readers' to log.
  Input in;
  in.path = cDirectory_KALMO_data + pcNCDFImgt_Name;
  // A file the per-pair readers refuse at their opening (not a regular file,
  // a classic file lacking bytes) is not opened here either.
  if (CheckInputFile(in.path, &in.cause) != NC_NOERR) return false;
  if (in.file.Open(in.path, NC_NOWRITE, kReadOnceBuffer) != NC_NOERR) return false;
  bool read = false;
  try {
    read = ReadWholeObservation(&in, chans, content);
  } catch (const std::bad_alloc&) {
    read = false;  // the per-pair readers take the file, one imagette at a time
  }
  return in.file.Close() == NC_NOERR && read;
}

void TakeChannelObs(const ObsFileContent& content, std::vector<stKALMO_OBS>* records) {
  const size_t pixels = content.cols * content.rows;
  const size_t selected = content.slots.size();
  records->resize(selected);
  std::vector<double*> rad(selected);
  std::vector<int*> dc(selected);
  for (size_t s = 0; s < selected; ++s) {
    const size_t k = content.slots[s];
    // Every field is set, so a record of the previous file can be reused
    // as it is: its imagettes keep their memory when the size is the same.
    stKALMO_OBS& obs = (*records)[s];
    obs.dIrr_OBS = content.irr_obs[k];
    obs.lDC_OBS = content.dc_obs[k];
    obs.dOffDC_OBS = content.dc_obs_offset[k];
    obs.lNumPix_OBS = content.moon_pix_num[k];
    obs.dPixSA_OBS = content.pix_solid_ang[k];
    obs.dOverSamp_OBS = content.ovrsamp_fa[k];
    obs.dCal_Coef = d_FillValue;
    obs.iCal_Off = i_FillValue;
    obs.pdImgt_Rad.resize(pixels);
    obs.piImgt_DC.resize(pixels);
    obs.iCols = static_cast<int>(content.cols);
    obs.iRows = static_cast<int>(content.rows);
    obs.iThld_DC = content.moon_pix_thld[k];
    rad[s] = obs.pdImgt_Rad.data();
    dc[s] = obs.piImgt_DC.data();
  }
  Deinterleave(content.rad_obs_imgt, content, content.rad_rows_first, rad);
  Deinterleave(content.dc_obs_imgt, content, content.dc_rows_first, dc);
}
