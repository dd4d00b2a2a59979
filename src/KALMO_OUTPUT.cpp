#include "KALMO_OUTPUT.h"

#include <fcntl.h>
#include <netcdf.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "KALMO_INIT_STRUCT.h"
#include "KALMO_INPUT.h"
#include "KALMO_REPORT.h"
#include "misc.h"
#include "nc_file.h"

namespace {

// Home page of the inter-calibration programme, quoted in the `project`
// attribute of every calibration file.
constexpr char kProjectAttribute[] = "VESTRA <https://vestra.example.int>";

constexpr char kNameInfix[] = ",SATCAL+ROLOVISNIR,";
constexpr char kNameEnding[] = "_00.nc";

// Every observation file name carries a 14-character time stamp right before
// its last "_", which is followed by two characters and ".nc".
constexpr size_t kTimeStampLength = 14;
constexpr size_t kNameTailLength = 6;

constexpr char kBadNameText[] = "Cannot name the calibration file after the observation file ";
constexpr char kEmptyListText[] =
    "Cannot name the calibration file: the observation file list is empty";
constexpr char kBadCountText[] = "Cannot create the calibration file: the ";
constexpr char kNoTimeStampText[] = "the 14 characters before its last \"_\" are not all digits";
constexpr char kLastNoTimeStampText[] =
    "not 14 digits where the first observation file name has its time stamp";
constexpr char kNotCreated[] = "nothing was created";

// Parts of the calibration file name taken from the observation file names.
struct NameParts {
  std::string pcSuff;              // first name up to its first ","
  std::string pcInst;              // between its first "-" and its first ","
  std::string pcEnd;               // from the first "_" after the last "+" to the tail
  std::string pcTime_Stamp_First;  // time stamp of the first name
  std::string pcTime_Stamp_Last;   // same position in the last name
};

// Why a name lacks its landmarks, or an empty text when it has them all.
std::string MissingLandmark(const std::string& name) {
  const size_t comma = name.find(',');
  if (comma == std::string::npos) return "no \",\" in the name";
  const size_t minus = name.find('-');
  if (minus == std::string::npos || minus > comma) {
    return "no \"-\" before its first \",\"";
  }
  const size_t last_plus = name.rfind('+');
  if (last_plus == std::string::npos || last_plus < comma) {
    return "no \"+\" after its first \",\"";
  }
  if (name.find('_', last_plus) == std::string::npos) {
    return "no \"_\" after its last \"+\"";
  }
  const size_t end_time = name.rfind('_');
  if (end_time < kTimeStampLength) {
    return "fewer than 14 characters before its last \"_\"";
  }
  if (name.size() - end_time != kNameTailLength) {
    return "not 6 characters from its last \"_\" to its end";
  }
  return "";
}

// Logs that the calibration file cannot be named after the observation file
// name, why, and the reason line naming the file in its directory.
void BadName(const char* cRoutine_Call, const std::string& name, const std::string& why) {
  KALMO_REPORT_PRINT_MESSAGE(cRoutine_Call, kBadNameText + name + ": " + why);
  LogReason(cRoutine_Call, cDirectory_KALMO_data + name, why);
}

bool IsTimeStamp(const std::string& text) {
  return text.size() == kTimeStampLength &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads the landmarks of the first and last names into *parts; logs why and
// returns 1 when a name does not have them.
int TakeNameParts(const std::vector<std::string>& names, const char* cRoutine_Call,
                  NameParts* parts) {
  if (names.empty()) {
    KALMO_REPORT_PRINT_MESSAGE(cRoutine_Call, kEmptyListText);
    LogReason(cRoutine_Call, cDirectory_KALMO_data, "no observation file was given");
    return 1;
  }
  const std::string& first = names.front();
  const std::string& last = names.back();
  const std::string missing = MissingLandmark(first);
  if (!missing.empty()) {
    BadName(cRoutine_Call, first, missing);
    return 1;
  }
  // The last time stamp is read at the first name's position, so the last
  // name must reach at least as far.
  if (last.size() < first.size()) {
    BadName(cRoutine_Call, last, "shorter than the first observation file name");
    return 1;
  }
  const size_t comma = first.find(',');
  const size_t minus = first.find('-');
  const size_t first_end = first.find('_', first.rfind('+'));
  const size_t pos_time = first.rfind('_') - kTimeStampLength;
  // Both stamps go into the time coverage attributes: anything but digits
  // there (a last name of another layout, say) would be a false date.
  if (!IsTimeStamp(first.substr(pos_time, kTimeStampLength))) {
    BadName(cRoutine_Call, first, kNoTimeStampText);
    return 1;
  }
  if (!IsTimeStamp(last.substr(pos_time, kTimeStampLength))) {
    BadName(cRoutine_Call, last, kLastNoTimeStampText);
    return 1;
  }
  parts->pcSuff = first.substr(0, comma);
  parts->pcInst = first.substr(minus + 1, comma - minus - 1);
  parts->pcEnd = first.substr(first_end, first.size() - first_end - kNameTailLength);
  parts->pcTime_Stamp_First = first.substr(pos_time, kTimeStampLength);
  parts->pcTime_Stamp_Last = last.substr(pos_time, kTimeStampLength);
  return 0;
}

// The calibration file's name, which is also its `id` attribute.
std::string CalibrationFileName(const NameParts& parts, const stList_Chans& chans) {
  return parts.pcSuff + kNameInfix + chans.pcSat + "+" + chans.pcInstr + parts.pcEnd +
         kNameEnding;
}

// Dimensions of the calibration file, in the order they are defined.
enum LayoutDim : int {
  kChan,
  kChanStrlen,
  kDate,
  kSatRefStrlen,
  kCol,
  kRow,
  kSatXyz,
  kLambdaRolo,
  kLambdaApollo,
  kLunarObsStrlen,
  kDimCount
};

constexpr std::array<const char*, kDimCount> kDimNames = {
    "chan", "chan_strlen", "date",        "sat_ref_strlen",  "col",
    "row",  "sat_xyz",     "lambda_rolo", "lambda_apollo", "lunar_obs_strlen"};

// The fixed lengths: reference-frame text, position components, ROLO and
// Apollo wavelengths.
constexpr size_t kSatRefLength = 6;
constexpr size_t kXyzLength = 3;
constexpr size_t kRoloLength = 32;
constexpr size_t kApolloLength = 221;

// Why a dimension taken from the inputs would be empty; nc_def_dim would
// make a dimension of length 0 unlimited, which the layout never has.
constexpr std::array<const char*, kDimCount> kEmptyDimReasons = {
    "no channel to calibrate",
    "every channel name is empty",
    "no observation file",
    "",
    "the first observation's imagettes have no columns",
    "the first observation's imagettes have no rows",
    "",
    "",
    "",
    "the observation file names are empty"};

struct VarDef {
  const char* name;
  nc_type type;
  std::vector<LayoutDim> dims;
  const char* long_name;
  const char* units;  // nullptr: no units attribute
};

// The 27 variables in the order they are defined. Every numeric variable has
// a _FillValue; text variables have none.
const std::vector<VarDef>& VarDefs() {
  static const std::vector<VarDef> defs = {
      {"date", NC_DOUBLE, {kDate}, "time of lunar observation",
       "seconds since 1970-01-01T00:00:00Z"},
      {"moon_obs_file", NC_CHAR, {kDate, kLunarObsStrlen}, "lunar observation file name", nullptr},
      {"channel_name", NC_CHAR, {kChan, kChanStrlen}, "channel identifier", nullptr},
      {"central_wavelength", NC_DOUBLE, {kChan}, "nominal channel central wavelength", "micron"},
      {"sat_selen_lat", NC_DOUBLE, {kDate}, "satellite selenographic latitude", "degrees"},
      {"sat_selen_lon", NC_DOUBLE, {kDate}, "satellite selenographic longitude", "degrees"},
      {"dist_sat_moon", NC_DOUBLE, {kDate}, "satellite moon distance", "km"},
      {"sun_selen_lat", NC_DOUBLE, {kDate}, "sun selenographic latitude", "degrees"},
      {"sun_selen_lon", NC_DOUBLE, {kDate}, "sun selenographic longitude", "degrees"},
      {"dist_sun_moon", NC_DOUBLE, {kDate}, "sun moon distance", "AU"},
      {"phase_ang", NC_DOUBLE, {kDate}, "moon phase angle", "degrees"},
      {"sat_pos_ref", NC_CHAR, {kSatRefStrlen}, "reference frame of satellite position", nullptr},
      {"sat_pos", NC_DOUBLE, {kDate, kSatXyz}, "satellite position x y z in sat_pos_ref", "km"},
      {"sun_pos", NC_DOUBLE, {kDate, kSatXyz}, "sun position x y z in sat_pos_ref", "km"},
      {"moon_pos", NC_DOUBLE, {kDate, kSatXyz}, "moon position x y z in sat_pos_ref", "km"},
      {"irr_obs", NC_DOUBLE, {kDate, kChan}, "observed moon irradiance", "W m^(-2) micron^(-1)"},
      {"irr_rolo", NC_DOUBLE, {kDate, kChan}, "rolo irradiance", "W m^(-2) micron^(-1)"},
      {"dc_obs", NC_INT, {kDate, kChan}, "integrated digital counts of lunar observation",
       nullptr},
      {"dc_obs_offset", NC_DOUBLE, {kDate, kChan}, "averaged digital counts offset of deep space",
       nullptr},
      {"moon_pix_num", NC_INT, {kDate, kChan}, "number of moon pixels", nullptr},
      {"pix_solid_ang", NC_DOUBLE, {kDate, kChan}, "pixel solid angle", "sr"},
      {"oversamp_fa", NC_DOUBLE, {kDate, kChan}, "oversampling factor", nullptr},
      {"moon_pix_thld", NC_INT, {kDate, kChan}, "digital count threshold for moon masking",
       nullptr},
      {"rolo_spectr", NC_DOUBLE, {kDate, kChan, kLambdaRolo},
       "rolo reflectance spectrum at rolo wavelengths", "1"},
      {"rolo_lambdas", NC_DOUBLE, {kLambdaRolo}, "rolo wavelengths", "micron"},
      {"rolo_smooth_spectr", NC_DOUBLE, {kDate, kChan, kLambdaApollo},
       "rolo reflectance spectrum at apollo wavelengths", "1"},
      {"apollo_lambdas", NC_DOUBLE, {kLambdaApollo}, "apollo wavelengths", "micron"},
  };
  return defs;
}

// The routine and the calibration file that every failure of a creation step
// names: its own line, then the reason line.
struct Step {
  const char* routine;
  std::string path;
  bool Checked(int status, const std::string& message) const {
    return CheckedFile(routine, path, status, message);
  }
};

int PutTextAtt(int ncid, int varid, const char* name, const std::string& value) {
  return nc_put_att_text(ncid, varid, name, value.size(), value.data());
}

// Writes the 29 global attributes in their order. Returns 1 after logging the
// first failure.
int PutGlobalAttributes(int ncid, const stList_Chans& chans, const NameParts& parts,
                        const Step& step) {
  const std::string& sat = chans.pcSat;
  const std::string& instr = chans.pcInstr;
  const std::string date_created = get_time();
  const std::vector<std::pair<const char*, std::string>> before_dates = {
      {"Conventions", "CF-1.6"},
      {"Metadata_Conventions", "Unidata Dataset Discovery v1.0"},
      {"standard_name_vocabulary", "CF Standard Name Table (Version 21, 12 January 2013)"},
      {"project", kProjectAttribute},
      {"title", "VESTRA " + sat + "+" + instr + " vs ROLO1.0 lunar calibration file"},
      {"summary", "Lunar calibration file"},
      {"keywords", "lunar calibration, KALMO"},
      {"references", " "},
      {"institution", parts.pcInst},
      {"licence", " "},
      {"creator_name", " "},
      {"creator_email", " "},
      {"creator_url", " "},
      {"instrument", sat + " " + instr},
      {"instrument_wmo_code", chans.pcWMO_Instr_Code},
  };
  const std::vector<std::pair<const char*, std::string>> after_dates = {
      {"history", "first release of the KALMO application"},
      {"id", CalibrationFileName(parts, chans)},
      {"wmo_data_category", "30"},
      {"wmo_international_data_subcategory", " "},
      {"processing_level", "v0.1.0"},
      {"atbd_url", " "},
      {"atbd_doi", " "},
      {"time_coverage_s", parts.pcTime_Stamp_First},
      {"time_coverage_l", parts.pcTime_Stamp_Last},
      {"phase_angle_min", "2 deg"},
      {"phase_angle_max", "92 deg"},
      {"reference_model", "ROLO version ???"},
  };
  const auto put_each = [&](const std::vector<std::pair<const char*, std::string>>& atts) {
    for (const auto& att : atts) {
      if (!step.Checked(PutTextAtt(ncid, NC_GLOBAL, att.first, att.second),
                        std::string("Problem in the definition of the global attribute ") +
                            att.first + " in the NetCDF file ")) {
        return 1;
      }
    }
    return 0;
  };
  if (put_each(before_dates) != 0) return 1;
  const int dates_status = PutTextAtt(ncid, NC_GLOBAL, "date_created", date_created) +
                           PutTextAtt(ncid, NC_GLOBAL, "date_modified", date_created);
  if (!step.Checked(dates_status,
                    "Problem in the definition of the global attributes date_created/date_modified "
                    "in the NetCDF file ")) {
    return 1;
  }
  return put_each(after_dates);
}

std::string DimFailureText(LayoutDim dim) {
  return std::string("Problem in the definition of the dimension ") + kDimNames[dim] +
         " in the NetCDF file ";
}

// Lengths of the ten dimensions, from the inputs and the fixed sizes.
std::array<size_t, kDimCount> DimLengths(const stList_Chans& chans,
                                         const stList_Strings& files,
                                         const stKALMO_OBS& obs) {
  size_t iMax_chan_strlen = 0;
  for (const stChannel& channel : chans.ppstChannel) {
    iMax_chan_strlen = std::max(iMax_chan_strlen, channel.pcChan_Name.size());
  }
  const auto count = [](int value) { return value > 0 ? static_cast<size_t>(value) : 0; };
  return {count(chans.iChan_Num), iMax_chan_strlen, count(files.iString_Num),
          kSatRefLength,          count(obs.iCols),  count(obs.iRows),
          kXyzLength,             kRoloLength,       kApolloLength,
          count(files.iString_Length)};
}

// Refuses, before anything is created, inputs that would change the layout:
// a dimension of length 0 or a count that disagrees with its list.
int CheckLayoutInputs(const stList_Chans& chans, const stList_Strings& files,
                      const std::array<size_t, kDimCount>& lengths, const Step& step) {
  if (static_cast<size_t>(chans.iChan_Num) != chans.ppstChannel.size() ||
      static_cast<size_t>(files.iString_Num) != files.ppcList.size()) {
    const char* list = static_cast<size_t>(chans.iChan_Num) != chans.ppstChannel.size()
                           ? "channel"
                           : "observation file";
    KALMO_REPORT_PRINT_MESSAGE(step.routine, kBadCountText + std::string(list) +
                                                 " count differs from the length of its list");
    LogReason(step.routine, step.path, kNotCreated);
    return 1;
  }
  for (int dim = 0; dim < kDimCount; ++dim) {
    if (lengths[static_cast<size_t>(dim)] > 0) continue;
    KALMO_REPORT_PRINT_NCDF_STD_MESSAGE(step.routine, DimFailureText(static_cast<LayoutDim>(dim)),
                                        NC_EDIMSIZE);
    LogReason(step.routine, step.path,
              std::string("the dimension ") + kDimNames[dim] +
                  " would have length 0: " + kEmptyDimReasons[dim]);
    return 1;
  }
  return 0;
}

// Defines the dimensions and the variables with their attributes, in their
// order. Returns 1 after logging the first failure.
int DefineLayout(int ncid, const std::array<size_t, kDimCount>& lengths, std::vector<int>* varids,
                 const Step& step) {
  std::array<int, kDimCount> dimids{};
  for (size_t dim = 0; dim < kDimCount; ++dim) {
    if (!step.Checked(nc_def_dim(ncid, kDimNames[dim], lengths[dim], &dimids[dim]),
                      DimFailureText(static_cast<LayoutDim>(dim)))) {
      return 1;
    }
  }
  for (const VarDef& def : VarDefs()) {
    std::vector<int> var_dims;
    for (LayoutDim dim : def.dims) var_dims.push_back(dimids[dim]);
    int varid = -1;
    int status = nc_def_var(ncid, def.name, def.type, static_cast<int>(var_dims.size()),
                            var_dims.data(), &varid);
    // Attributes are only written under an identifier that was handed out:
    // a failed definition leaves varid meaningless (or naming another one).
    if (status == NC_NOERR) {
      status += PutTextAtt(ncid, varid, "long_name", def.long_name);
      if (def.type == NC_DOUBLE) {
        status += nc_put_att_double(ncid, varid, "_FillValue", NC_DOUBLE, 1, &d_FillValue);
      } else if (def.type == NC_INT) {
        status += nc_put_att_int(ncid, varid, "_FillValue", NC_INT, 1, &i_FillValue);
      }
      if (def.units != nullptr) status += PutTextAtt(ncid, varid, "units", def.units);
    }
    if (!step.Checked(status, std::string("Problem in the definition of the variable ") + def.name +
                                  " in the NetCDF file ")) {
      return 1;
    }
    varids->push_back(varid);
  }
  return 0;
}

// Upper bound of the elements written by one fill call: large enough that a
// run with thousands of dates takes a few dozen calls per variable, small
// enough that the buffer stays bounded however many dates there are.
constexpr size_t kMaxFillBlock = size_t{1} << 16;

template <typename T>
int PutValues(int ncid, int varid, const size_t* start, const size_t* count, const T* values);
template <>
int PutValues(int ncid, int varid, const size_t* start, const size_t* count,
              const double* values) {
  return nc_put_vara_double(ncid, varid, start, count, values);
}
template <>
int PutValues(int ncid, int varid, const size_t* start, const size_t* count, const int* values) {
  return nc_put_vara_int(ncid, varid, start, count, values);
}

// Writes value into every element of a variable of the given shape, in
// blocks of whole rows along its first dimension. Returns the first failing
// status, or 0.
template <typename T>
int FillWith(int ncid, int varid, const std::vector<size_t>& shape, T value) {
  size_t row = 1;
  for (size_t i = 1; i < shape.size(); ++i) row *= shape[i];
  const size_t rows_per_call = std::max<size_t>(1, kMaxFillBlock / row);
  const std::vector<T> block(std::min(rows_per_call, shape[0]) * row, value);
  std::vector<size_t> start(shape.size(), 0);
  std::vector<size_t> count = shape;
  for (size_t first = 0; first < shape[0]; first += rows_per_call) {
    start[0] = first;
    count[0] = std::min(rows_per_call, shape[0] - first);
    const int status = PutValues(ncid, varid, start.data(), count.data(), block.data());
    if (status != NC_NOERR) return status;
  }
  return NC_NOERR;
}

// The initial content: the channel names and wavelengths, the reference frame
// and a fill value in every other numeric element. Returns 1 after logging
// the first failing step with its own text.
int WriteInitialContent(int ncid, const std::vector<int>& varids,
                        const std::array<size_t, kDimCount>& lengths, const stList_Chans& chans,
                        const stROLO_INPUTS& inputs, const Step& step) {
  const std::vector<VarDef>& defs = VarDefs();
  // The table index of the variable name. A name the table lacks fails its
  // step with the library's status for an unknown variable, rather than
  // writing into another variable.
  const auto find = [&defs](const char* name, size_t* index) {
    *index = 0;
    while (*index < defs.size() && std::strcmp(defs[*index].name, name) != 0) ++*index;
    return *index < defs.size() ? NC_NOERR : NC_ENOTVAR;
  };
  // Runs put with the id of the variable name.
  const auto put_into = [&](const char* name, const auto& put) {
    size_t index = 0;
    const int status = find(name, &index);
    return status != NC_NOERR ? status : put(varids[index]);
  };
  const auto fill = [&](std::initializer_list<const char*> names) {
    int status = NC_NOERR;
    for (const char* name : names) {
      size_t index = 0;
      const int found = find(name, &index);
      if (found != NC_NOERR) return found;
      std::vector<size_t> shape;
      for (LayoutDim dim : defs[index].dims) shape.push_back(lengths[dim]);
      status += defs[index].type == NC_INT
                    ? FillWith(ncid, varids[index], shape, i_FillValue)
                    : FillWith(ncid, varids[index], shape, d_FillValue);
    }
    return status;
  };
  const size_t n_chan = lengths[kChan];
  const auto put_channel_names = [&](int varid) {
    // One block of NUL-padded rows: a name shorter than the longest keeps
    // NUL characters after it.
    const size_t strlen = lengths[kChanStrlen];
    std::vector<char> rows(n_chan * strlen, '\0');
    for (size_t c = 0; c < n_chan; ++c) {
      const std::string& name = chans.ppstChannel[c].pcChan_Name;
      name.copy(rows.data() + c * strlen, name.size());
    }
    const size_t start[2] = {0, 0};
    const size_t count[2] = {n_chan, strlen};
    return nc_put_vara_text(ncid, varid, start, count, rows.data());
  };
  const auto put_wavelengths = [&](int varid) {
    std::vector<double> lambdas;
    for (const stChannel& channel : chans.ppstChannel) lambdas.push_back(channel.dChan_Lambda);
    const size_t start = 0;
    return nc_put_vara_double(ncid, varid, &start, &n_chan, lambdas.data());
  };
  const auto put_reference_frame = [&](int varid) {
    // A frame longer than the 6 characters of sat_ref_strlen is refused by
    // the library (start + count beyond the dimension).
    const size_t start = 0;
    const size_t count = inputs.pcRef_Frame.size();
    return nc_put_vara_text(ncid, varid, &start, &count, inputs.pcRef_Frame.data());
  };
  const std::vector<std::pair<const char*, std::function<int()>>> steps = {
      {"Problem in the initialization of the variable date in the NetCDF file ",
       [&] { return fill({"date"}); }},
      {"Problem in the initialization of the variable channel_name in the NetCDF file ",
       [&] { return put_into("channel_name", put_channel_names); }},
      {"Problem in the initialization of the variable central_wavelength in the NetCDF file ",
       [&] { return put_into("central_wavelength", put_wavelengths); }},
      {"Problem in the initialization of the selenographic variables in the NetCDF file ",
       [&] {
         return fill({"sat_selen_lat", "sat_selen_lon", "dist_sat_moon", "sun_selen_lat",
                      "sun_selen_lon", "dist_sun_moon", "phase_ang"});
       }},
      {"Problem in the initialization of the variable sat_pos_ref in the NetCDF file ",
       [&] { return put_into("sat_pos_ref", put_reference_frame); }},
      {"Problem in the initialization of the pos variables in the NetCDF file ",
       [&] { return fill({"sat_pos", "sun_pos", "moon_pos"}); }},
      {"Problem in the initialization of the observables variables in the NetCDF file ",
       [&] {
         return fill({"irr_obs", "irr_rolo", "dc_obs", "dc_obs_offset", "moon_pix_num",
                      "pix_solid_ang", "oversamp_fa", "moon_pix_thld"});
       }},
      {"Problem in the initialization of the variable rolo_spectr in the NetCDF file ",
       [&] { return fill({"rolo_spectr"}); }},
      {"Problem in the initialization of the variable rolo_lambdas in the NetCDF file ",
       [&] { return fill({"rolo_lambdas"}); }},
      {"Problem in the initialization of the variable rolo_smooth_spectr in the NetCDF file ",
       [&] { return fill({"rolo_smooth_spectr"}); }},
      {"Problem in the initialization of the variable apollo_lambdas in the NetCDF file ",
       [&] { return fill({"apollo_lambdas"}); }},
  };
  for (const auto& content : steps) {
    if (!step.Checked(content.second(), content.first)) return 1;
  }
  return 0;
}

constexpr char kHiddenEnding[] = ".tmp";
constexpr char kCreateFailed[] = "Problem in creation of the output NetCDF file ";
constexpr char kCloseFailed[] = "Problem in closing of the NetCDF file ";

// 0 when path may be replaced: nothing is there, or a file that could be
// written. Otherwise the status the library's creation would have met (a
// read-only file, a directory), without the library's habit of removing
// the file it failed to replace.
int NameTakeable(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    return NC_NOERR;
  }
  return errno == ENOENT ? NC_NOERR : errno;
}

// Creates the classic file hidden, replacing what a killed run left there,
// and ends its first, empty definition at once: the library deletes a file
// whose first definition fails to end (a full disk, say), and this one must
// be left for the log, which names it from here on.
int CreateHidden(const std::string& hidden, NcFile* file) {
  if (unlink(hidden.c_str()) != 0 && errno != ENOENT) return errno;
  int status = file->Create(hidden, NC_CLASSIC_MODEL | NC_NOCLOBBER);
  if (status == NC_NOERR) status = nc_enddef(file->id());
  if (status == NC_NOERR) status = nc_redef(file->id());
  return status;
}

}  // namespace

int KALMO_OUTPUT_CREATE(const stList_Chans* pstList_Chans,
                        const stList_Strings* pstFiles_List,
                        const stKALMO_OBS* pstKALMO_OBS,
                        const stROLO_INPUTS* pstROLO_INPUTS,
                        std::string* pcPath_to_Lunar_Calib_nc) {
  const char cRoutine_Call[] = "KALMO_OUTPUT_CREATE";
  NameParts parts;
  if (TakeNameParts(pstFiles_List->ppcList, cRoutine_Call, &parts) != 0) return 1;
  // The caller holds the path even when the creation fails.
  const std::string name = CalibrationFileName(parts, *pstList_Chans);
  *pcPath_to_Lunar_Calib_nc = cDirectory_KALMO_Res + name;
  const Step step{cRoutine_Call, *pcPath_to_Lunar_Calib_nc};
  const std::array<size_t, kDimCount> lengths =
      DimLengths(*pstList_Chans, *pstFiles_List, *pstKALMO_OBS);
  if (CheckLayoutInputs(*pstList_Chans, *pstFiles_List, lengths, step) != 0) return 1;

  // The file is built under a hidden name and takes its real one once its
  // layout and initial content are complete, so a run killed meanwhile
  // leaves nothing under the real name that looks like data. A previous
  // file of that name stays as it was until then, and for good when the
  // name cannot be taken.
  const std::string hidden = cDirectory_KALMO_Res + ("." + name + kHiddenEnding);
  NcFile file;
  if (!step.Checked(NameTakeable(step.path), kCreateFailed) ||
      !step.Checked(CreateHidden(hidden, &file), kCreateFailed)) {
    return 1;
  }
  KALMO_REPORT_PRINT_MESSAGE(cRoutine_Call, "Created output file " + step.path);
  std::vector<int> varids;
  const bool built =
      PutGlobalAttributes(file.id(), *pstList_Chans, parts, step) == 0 &&
      DefineLayout(file.id(), lengths, &varids, step) == 0 &&
      step.Checked(nc_enddef(file.id()), "Problem in the closing of the definition procedure ") &&
      WriteInitialContent(file.id(), varids, lengths, *pstList_Chans, *pstROLO_INPUTS, step) == 0;
  const int close_status = file.Close();
  // The log has named the file: it takes its real name whatever happened,
  // a failed step leaving what was written so far.
  const int rename_status = std::rename(hidden.c_str(), step.path.c_str()) == 0 ? 0 : errno;
  if (!built || !step.Checked(close_status, kCloseFailed)) return 1;
  return step.Checked(rename_status, kCloseFailed) ? 0 : 1;
}

int KALMO_OUTPUT_stKALMO_BASIC_OUTPUTS(const stKALMO_OBS* pstKALMO_OBS,
                                       const stROLO_INPUTS* pstROLO_INPUTS,
                                       stKALMO_BASIC_OUTPUTS* pstKALMO_BASIC,
                                       const stChannel* pstChannel,
                                       const std::string& pcLunObs_File) {
  pstKALMO_BASIC->pcLunObs_File = pcLunObs_File;
  pstKALMO_BASIC->dIrr_ROLO = d_FillValue;  // no ROLO model in this release
  pstKALMO_BASIC->dEpoch_Time = pstROLO_INPUTS->dEpoch_Time;
  pstKALMO_BASIC->pcChan_Name = pstChannel->pcChan_Name;
  pstKALMO_BASIC->dChan_Lambda = pstChannel->dChan_Lambda;
  pstKALMO_BASIC->dIrr_OBS = pstKALMO_OBS->dIrr_OBS;
  pstKALMO_BASIC->lDC_OBS = pstKALMO_OBS->lDC_OBS;
  pstKALMO_BASIC->dOffDC_OBS = pstKALMO_OBS->dOffDC_OBS;
  pstKALMO_BASIC->lNumPix_OBS = pstKALMO_OBS->lNumPix_OBS;
  pstKALMO_BASIC->dPixSA_OBS = pstKALMO_OBS->dPixSA_OBS;
  pstKALMO_BASIC->dOverSamp_OBS = pstKALMO_OBS->dOverSamp_OBS;
  return 0;
}

namespace {

// Where a value of the append goes in its variable.
enum class Slot { kFileName, kAtDate, kAtDateChan };

struct AppendItem {
  const char* name;
  const char* failure_tail;  // the last four failure texts say "of", the others "in"
  Slot slot;
  nc_type type;  // NC_DOUBLE or NC_INT for the numeric slots
  double real_value;
  int int_value;
};

constexpr char kInTheFile[] = " in the NetCDF file ";
constexpr char kOfTheFile[] = " of the NetCDF file ";

// Writes one value of the pair at date index d and channel index c.
int PutAppendItem(int ncid, int varid, const AppendItem& item, size_t d, size_t c,
                  const std::string& file_name) {
  switch (item.slot) {
    case Slot::kFileName: {
      const size_t start[2] = {d, 0};
      const size_t count[2] = {1, file_name.size()};
      return nc_put_vara_text(ncid, varid, start, count, file_name.data());
    }
    case Slot::kAtDate: {
      const size_t start[1] = {d};
      const size_t count[1] = {1};
      return nc_put_vara_double(ncid, varid, start, count, &item.real_value);
    }
    case Slot::kAtDateChan: {
      const size_t start[2] = {d, c};
      const size_t count[2] = {1, 1};
      return item.type == NC_INT
                 ? nc_put_vara_int(ncid, varid, start, count, &item.int_value)
                 : nc_put_vara_double(ncid, varid, start, count, &item.real_value);
    }
  }
  return NC_EINVAL;
}

constexpr char kAppendRoutine[] = "KALMO_OUTPUT_APPEND";
constexpr char kAppendOpenFailed[] = "Problem in the opening of the NetCDF file ";
constexpr char kAppendCloseFailed[] = "Problem in closing the NetCDF file ";

// Writes the pair's 17 values into the open file at path; returns 1 after
// logging the first failure and its reason line. A variable is looked up by
// name when its entry of *varids is -1, and its id kept there for the next
// pair of the same file.
int WritePair(int ncid, const std::string& path, int iChannel, int iFiles,
              const stKALMO_OBS* pstKALMO_OBS,
              const stKALMO_BASIC_OUTPUTS* pstKALMO_BASIC,
              const stROLO_SPACETIME* pstKALMO_PARTIAL, PairVarIds* varids) {
  const stKALMO_BASIC_OUTPUTS& basic = *pstKALMO_BASIC;
  const stROLO_SPACETIME& geometry = *pstKALMO_PARTIAL;
  // The counts are stored as 32-bit ints whatever the width of long, so both
  // builds write the same file; their values always fit.
  const AppendItem items[] = {
      {"moon_obs_file", kInTheFile, Slot::kFileName, NC_CHAR, 0.0, 0},
      {"date", kInTheFile, Slot::kAtDate, NC_DOUBLE, basic.dEpoch_Time, 0},
      {"irr_rolo", kInTheFile, Slot::kAtDateChan, NC_DOUBLE, basic.dIrr_ROLO, 0},
      {"irr_obs", kInTheFile, Slot::kAtDateChan, NC_DOUBLE, basic.dIrr_OBS, 0},
      {"dc_obs", kInTheFile, Slot::kAtDateChan, NC_INT, 0.0, static_cast<int>(basic.lDC_OBS)},
      {"dc_obs_offset", kInTheFile, Slot::kAtDateChan, NC_DOUBLE, basic.dOffDC_OBS, 0},
      {"moon_pix_num", kInTheFile, Slot::kAtDateChan, NC_INT, 0.0,
       static_cast<int>(basic.lNumPix_OBS)},
      {"pix_solid_ang", kInTheFile, Slot::kAtDateChan, NC_DOUBLE, basic.dPixSA_OBS, 0},
      {"oversamp_fa", kInTheFile, Slot::kAtDateChan, NC_DOUBLE, basic.dOverSamp_OBS, 0},
      {"moon_pix_thld", kInTheFile, Slot::kAtDateChan, NC_INT, 0.0, pstKALMO_OBS->iThld_DC},
      {"sat_selen_lat", kInTheFile, Slot::kAtDate, NC_DOUBLE, geometry.dSel_Lat_Sat, 0},
      {"sat_selen_lon", kInTheFile, Slot::kAtDate, NC_DOUBLE, geometry.dSel_Lon_Sat, 0},
      {"dist_sat_moon", kInTheFile, Slot::kAtDate, NC_DOUBLE, geometry.dSel_Dis_Sat, 0},
      {"sun_selen_lat", kOfTheFile, Slot::kAtDate, NC_DOUBLE, geometry.dSel_Lat_Sun, 0},
      {"sun_selen_lon", kOfTheFile, Slot::kAtDate, NC_DOUBLE, geometry.dSel_Lon_Sun, 0},
      {"dist_sun_moon", kOfTheFile, Slot::kAtDate, NC_DOUBLE, geometry.dSel_Dis_Sun, 0},
      {"phase_ang", kOfTheFile, Slot::kAtDate, NC_DOUBLE, geometry.dPhase_Angle, 0},
  };
  // A negative index becomes a huge one, which the library refuses.
  const size_t d = static_cast<size_t>(iFiles);
  const size_t c = static_cast<size_t>(iChannel);
  static_assert(sizeof items / sizeof items[0] == kPairValues, "one id per value");
  for (size_t i = 0; i < kPairValues; ++i) {
    const AppendItem& item = items[i];
    int& varid = (*varids)[i];
    int status = varid < 0 ? nc_inq_varid(ncid, item.name, &varid) : NC_NOERR;
    if (status == NC_NOERR) {
      status += PutAppendItem(ncid, varid, item, d, c, basic.pcLunObs_File);
    } else {
      varid = -1;
    }
    if (!CheckedFile(kAppendRoutine, path, status,
                     std::string("Problem in the appending of the variable ") + item.name +
                         item.failure_tail)) {
      return 1;
    }
  }
  return 0;
}

}  // namespace

int KALMO_OUTPUT_APPEND(const std::string& pcPath_to_Lunar_Calib_nc, int iChannel,
                        int iFiles, const stKALMO_OBS* pstKALMO_OBS,
                        const stKALMO_BASIC_OUTPUTS* pstKALMO_BASIC,
                        const stROLO_SPACETIME* pstKALMO_PARTIAL) {
  NcFile file;
  PairVarIds varids;
  varids.fill(-1);
  if (!CheckedFile(kAppendRoutine, pcPath_to_Lunar_Calib_nc,
                   file.Open(pcPath_to_Lunar_Calib_nc, NC_WRITE), kAppendOpenFailed) ||
      WritePair(file.id(), pcPath_to_Lunar_Calib_nc, iChannel, iFiles, pstKALMO_OBS,
                pstKALMO_BASIC, pstKALMO_PARTIAL, &varids) != 0) {
    return 1;
  }
  return CheckedFile(kAppendRoutine, pcPath_to_Lunar_Calib_nc, file.Close(), kAppendCloseFailed)
             ? 0
             : 1;
}

int PairWriter::Append(const std::string& pcPath_to_Lunar_Calib_nc, int iChannel, int iFiles,
                       const stKALMO_OBS* pstKALMO_OBS,
                       const stKALMO_BASIC_OUTPUTS* pstKALMO_BASIC,
                       const stROLO_SPACETIME* pstKALMO_PARTIAL) {
  if (!file_.is_open()) {
    if (!CheckedFile(kAppendRoutine, pcPath_to_Lunar_Calib_nc,
                     file_.Open(pcPath_to_Lunar_Calib_nc, NC_WRITE), kAppendOpenFailed)) {
      return 1;
    }
    path_ = pcPath_to_Lunar_Calib_nc;
  }
  if (WritePair(file_.id(), path_, iChannel, iFiles, pstKALMO_OBS, pstKALMO_BASIC,
                pstKALMO_PARTIAL, &varids_) != 0) {
    return 1;
  }
  // The hand-over to the operating system stands in for the close of a pair.
  return CheckedFile(kAppendRoutine, path_, nc_sync(file_.id()), kAppendCloseFailed) ? 0 : 1;
}

int PairWriter::Close() {
  return CheckedFile(kAppendRoutine, path_, file_.Close(), kAppendCloseFailed) ? 0 : 1;
}
