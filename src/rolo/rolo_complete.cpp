#include "rolo/rolo_complete.h"

#include <erfaextra.h>
#include <netcdf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

#include "KALMO_INIT_STRUCT.h"
#include "KALMO_INPUT.h"
#include "KALMO_OUTPUT.h"
#include "KALMO_REPORT.h"
#include "misc.h"
#include "nc_file.h"
#include "rolo/rolo_report.h"

namespace {

constexpr char kRoutine[] = "KALMO_ROLO_COMPLETE";

constexpr char kHistoryFormat[] =
    "%s KALMO_rolo: ROLO geometry with ERFA %s, ROLO irradiance with the Apollo-shaped spectrum";
constexpr char kDateFailedFormat[] = "Cannot complete date %zu of the lunar calibration file %s";
constexpr char kCompletedFormat[] = "Completed %zu of %zu dates of the lunar calibration file %s";
constexpr char kExtrapolatedFormat[] =
    "Lunar model extrapolated at date %zu of the lunar calibration file %s: phase angle %.2f deg "
    "outside 2-92 deg";
constexpr char kNoIrradianceFormat[] =
    "Cannot compute the lunar irradiance of channel %s of the lunar calibration file %s";
constexpr char kBadLayout[] = "The lunar calibration file does not have the layout of the run";
constexpr char kNotWritten[] = "Cannot write the completed lunar calibration file";
constexpr char kOpenFailed[] = "Problem in the opening of the NetCDF file ";

// The variables the companion fills, with the dimensions the run gives them;
// every one is double.
struct FilledVar {
  const char* name;
  std::vector<const char*> dims;
};

const std::vector<FilledVar>& FilledVars() {
  static const std::vector<FilledVar> vars = {
      {"sat_selen_lat", {"date"}},         {"sat_selen_lon", {"date"}},
      {"dist_sat_moon", {"date"}},         {"sun_selen_lat", {"date"}},
      {"sun_selen_lon", {"date"}},         {"dist_sun_moon", {"date"}},
      {"phase_ang", {"date"}},             {"sat_pos", {"date", "sat_xyz"}},
      {"sun_pos", {"date", "sat_xyz"}},    {"moon_pos", {"date", "sat_xyz"}},
      {"irr_rolo", {"date", "chan"}},
      {"rolo_spectr", {"date", "chan", "lambda_rolo"}},
      {"rolo_lambdas", {"lambda_rolo"}},
      {"rolo_smooth_spectr", {"date", "chan", "lambda_apollo"}},
      {"apollo_lambdas", {"lambda_apollo"}},
  };
  return vars;
}

// Whole-variable values of the filled variables, by name, in file order.
using Values = std::map<std::string, std::vector<double>>;

// What is read from the calibration file before anything is computed.
struct CalibContent {
  std::vector<std::string> obs_files;  // moon_obs_file of each date
  std::string frame;                   // sat_pos_ref, up to its first NUL
  std::vector<std::string> channels;   // channel_name of each channel
  Values values;                       // current values of the filled variables
};

std::string FileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TempPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t cut = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, cut) + "." + path.substr(cut) + ".tmp";
}

// The text of each row of a (rows, width) character block, up to its first NUL.
std::vector<std::string> Rows(const std::vector<char>& block, size_t rows, size_t width) {
  std::vector<std::string> texts;
  for (size_t r = 0; r < rows; ++r) {
    const char* row = block.data() + r * width;
    size_t length = 0;
    while (length < width && row[length] != '\0') ++length;
    texts.emplace_back(row, length);
  }
  return texts;
}

// Checks that variable name exists with type and the named dimensions, and
// gives its id and its number of values. Returns the cause, or "".
std::string CheckVar(int ncid, const char* name, nc_type type,
                     const std::vector<const char*>& dims, int* varid, size_t* size) {
  nc_type actual_type = NC_NAT;
  int ndims = 0;
  int dimids[NC_MAX_VAR_DIMS];
  if (nc_inq_varid(ncid, name, varid) != NC_NOERR) return std::string("no variable ") + name;
  if (nc_inq_var(ncid, *varid, nullptr, &actual_type, &ndims, dimids, nullptr) != NC_NOERR ||
      actual_type != type) {
    return std::string("variable ") + name + " is not of the run's type";
  }
  bool same = static_cast<size_t>(ndims) == dims.size();
  *size = 1;
  for (size_t i = 0; same && i < dims.size(); ++i) {
    char dim_name[NC_MAX_NAME + 1] = {0};
    size_t length = 0;
    same = nc_inq_dim(ncid, dimids[i], dim_name, &length) == NC_NOERR &&
           std::string(dim_name) == dims[i];
    *size *= length;
  }
  if (!same) return std::string("variable ") + name + " does not have the run's dimensions";
  return "";
}

// Reads the file names, frame, channel names and filled values of the
// calibration file, and checks its layout on the way, its spectra against
// the model's wavelengths. Logs and returns 1 on a failure.
int ReadCalibration(const std::string& path, const RoloModel& model, CalibContent* content) {
  NcFile file;
  const int open_status = file.Open(path, NC_NOWRITE);
  if (!Checked(kRoutine, open_status, kOpenFailed)) {
    LogReason(kRoutine, path, nc_strerror(open_status));
    return 1;
  }
  const int ncid = file.id();
  std::string cause;
  size_t n_dates = 0;
  size_t xyz = 0;
  size_t bands = 0;
  size_t apollo = 0;
  int dimid = -1;
  if (nc_inq_dimid(ncid, "date", &dimid) != NC_NOERR ||
      nc_inq_dimlen(ncid, dimid, &n_dates) != NC_NOERR) {
    cause = "no dimension date";
  } else if (nc_inq_dimid(ncid, "sat_xyz", &dimid) != NC_NOERR ||
             nc_inq_dimlen(ncid, dimid, &xyz) != NC_NOERR || xyz != 3) {
    cause = "no dimension sat_xyz of length 3";
  } else if (nc_inq_dimid(ncid, "lambda_rolo", &dimid) != NC_NOERR ||
             nc_inq_dimlen(ncid, dimid, &bands) != NC_NOERR || bands != model.bands.size()) {
    cause = StrPrintf("no dimension lambda_rolo of the model's %zu bands", model.bands.size());
  } else if (nc_inq_dimid(ncid, "lambda_apollo", &dimid) != NC_NOERR ||
             nc_inq_dimlen(ncid, dimid, &apollo) != NC_NOERR ||
             apollo != static_cast<size_t>(kApolloLambdaCount)) {
    cause = StrPrintf("no dimension lambda_apollo of length %d", kApolloLambdaCount);
  }
  int varid = -1;
  size_t size = 0;
  std::vector<char> names;
  if (cause.empty()) {
    cause = CheckVar(ncid, "moon_obs_file", NC_CHAR, {"date", "lunar_obs_strlen"}, &varid, &size);
  }
  if (cause.empty()) {
    names.resize(size);
    if (size > 0 && nc_get_var_text(ncid, varid, names.data()) != NC_NOERR) {
      cause = "variable moon_obs_file unreadable";
    }
    content->obs_files = Rows(names, n_dates, n_dates > 0 ? size / n_dates : 0);
  }
  if (cause.empty()) cause = CheckVar(ncid, "sat_pos_ref", NC_CHAR, {"sat_ref_strlen"}, &varid, &size);
  if (cause.empty()) {
    std::vector<char> frame(size);
    if (size > 0 && nc_get_var_text(ncid, varid, frame.data()) != NC_NOERR) {
      cause = "variable sat_pos_ref unreadable";
    }
    content->frame = Rows(frame, 1, size)[0];
  }
  if (cause.empty()) {
    cause = CheckVar(ncid, "channel_name", NC_CHAR, {"chan", "chan_strlen"}, &varid, &size);
  }
  if (cause.empty()) {
    size_t n_chan = 0;
    std::vector<char> channels(size);
    if (nc_inq_dimid(ncid, "chan", &dimid) != NC_NOERR ||
        nc_inq_dimlen(ncid, dimid, &n_chan) != NC_NOERR ||
        (size > 0 && nc_get_var_text(ncid, varid, channels.data()) != NC_NOERR)) {
      cause = "variable channel_name unreadable";
    }
    content->channels = Rows(channels, n_chan, n_chan > 0 ? size / n_chan : 0);
  }
  for (const FilledVar& var : FilledVars()) {
    if (!cause.empty()) break;
    cause = CheckVar(ncid, var.name, NC_DOUBLE, var.dims, &varid, &size);
    if (!cause.empty()) break;
    std::vector<double>& values = content->values[var.name];
    values.resize(size);
    if (size > 0 && nc_get_var_double(ncid, varid, values.data()) != NC_NOERR) {
      cause = std::string("variable ") + var.name + " unreadable";
    }
  }
  if (!cause.empty()) {
    KALMO_REPORT_PRINT_MESSAGE(kRoutine, kBadLayout);
    LogReason(kRoutine, path, cause);
    return 1;
  }
  return 0;
}

// The record of date index of the calibration file at calib_path: reads the
// observation file and computes the geometry, positions in frame (the
// calibration file's). Logs why a date fails, naming the file at fault.
RoloDateRecord ComputeDate(const std::string& calib_path, size_t index,
                           const std::string& obs_file, const std::string& frame) {
  RoloDateRecord record;
  record.obs_file = obs_file;
  record.status = 1;
  KALMO_INIT_STRUCT_ROLO_INPUTS(&record.inputs);
  const std::string obs_path = cDirectory_KALMO_data + obs_file;
  std::string cause;
  std::string cause_file = obs_path;
  struct stat info;
  if (RoloParseFrame(frame) == RoloFrame::kUnknown) {
    cause = "unknown reference frame " + frame + " of the calibration file";
    cause_file = calib_path;
  } else if (obs_file.empty()) {
    cause = "no observation file name for this date";
    cause_file = calib_path;
  } else if (obs_file.find('/') != std::string::npos) {
    // The name comes from a file: it must not lead out of ./data/.
    cause = "observation file name holds a directory";
  } else if (stat(obs_path.c_str(), &info) != 0) {
    cause = "no such observation file";
  } else if (KALMO_INPUT_READ_ROLO_INPUTS(obs_file, &record.inputs) != 0) {
    cause = "time, position or frame unreadable";
  } else if (RoloComputeGeometry(record.inputs.dEpoch_Time,
                                 {record.inputs.dX_Sat, record.inputs.dY_Sat,
                                  record.inputs.dZ_Sat},
                                 record.inputs.pcRef_Frame, frame, &record.geometry) != 0) {
    cause = record.geometry.reason;
  } else {
    record.status = 0;
    return record;
  }
  KALMO_REPORT_PRINT_MESSAGE(kRoutine,
                             StrPrintf(kDateFailedFormat, index + 1, FileName(calib_path).c_str()));
  LogReason(kRoutine, cause_file, cause);
  return record;
}

// Puts a computed record into the whole-variable values at its date.
void PutRecord(const RoloDateRecord& record, size_t date, Values* values) {
  const RoloGeometry& g = record.geometry;
  const std::pair<const char*, double> scalars[] = {
      {"sat_selen_lat", g.sat_selen_lat}, {"sat_selen_lon", g.sat_selen_lon},
      {"dist_sat_moon", g.dist_sat_moon}, {"sun_selen_lat", g.sun_selen_lat},
      {"sun_selen_lon", g.sun_selen_lon}, {"dist_sun_moon", g.dist_sun_moon},
      {"phase_ang", g.phase_ang}};
  for (const auto& scalar : scalars) (*values)[scalar.first][date] = scalar.second;
  const std::pair<const char*, const std::array<double, 3>*> vectors[] = {
      {"sat_pos", &g.sat_pos}, {"sun_pos", &g.sun_pos}, {"moon_pos", &g.moon_pos}};
  for (const auto& vector : vectors) {
    for (size_t k = 0; k < 3; ++k) (*values)[vector.first][date * 3 + k] = (*vector.second)[k];
  }
}

// For each channel of the calibration file, the index of the instrument's
// channel of the same name whose irradiance can be computed, or -1 after a
// log line naming the channel.
std::vector<int> MatchChannels(const std::string& path, const RoloInstrumentModel& instrument,
                               const std::vector<std::string>& names) {
  std::vector<int> matched;
  for (const std::string& name : names) {
    std::string cause = "no calibrated channel " + name;
    int index = -1;
    for (size_t i = 0; i < instrument.channels.size() && index < 0; ++i) {
      const RoloModelChannel& channel = instrument.channels[i];
      if (channel.name != name) continue;
      cause = "channel " + name + ": " + channel.cause;
      if (channel.cause.empty()) index = static_cast<int>(i);
    }
    if (index < 0) {
      KALMO_REPORT_PRINT_MESSAGE(
          kRoutine, StrPrintf(kNoIrradianceFormat, name.c_str(), FileName(path).c_str()));
      LogReason(kRoutine, instrument.srf_path, cause);
    }
    matched.push_back(index);
  }
  return matched;
}

// Puts the model of a computed record's date into the whole-variable values:
// the band reflectances and the smooth spectrum for every channel, and the
// irradiance of every matched channel (into the record too).
void PutModel(const RoloInstrumentModel& instrument, const std::vector<int>& matched,
              size_t date, RoloDateRecord* record, Values* values) {
  const RoloDateModel model = RoloModelOfDate(instrument.model, record->geometry);
  const size_t n_chan = matched.size();
  const std::vector<double>& bands = model.band_reflectance;
  const std::vector<double>& smooth = model.smooth_reflectance;
  record->irr_rolo.assign(n_chan, d_FillValue);
  for (size_t c = 0; c < n_chan; ++c) {
    const size_t slot = date * n_chan + c;
    std::copy(bands.begin(), bands.end(),
              (*values)["rolo_spectr"].begin() + static_cast<long>(slot * bands.size()));
    std::copy(smooth.begin(), smooth.end(),
              (*values)["rolo_smooth_spectr"].begin() + static_cast<long>(slot * smooth.size()));
    if (matched[c] < 0) continue;
    record->irr_rolo[c] =
        RoloChannelIrradiance(instrument.channels[static_cast<size_t>(matched[c])].weights,
                              model.ratios, model.distance_factor);
    (*values)["irr_rolo"][slot] = record->irr_rolo[c];
  }
}

// Copies the file byte for byte, with its permission bits. Returns the cause,
// or "".
std::string CopyFile(const std::string& from, const std::string& to) {
  struct stat info;
  if (stat(from.c_str(), &info) != 0) return "cannot read the file";
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (!in || !out) return "cannot create the temporary file";
  out << in.rdbuf();
  out.close();
  if (in.bad() || !out) return "cannot copy the file into the temporary file";
  if (chmod(to.c_str(), info.st_mode & 07777) != 0) return "cannot set the temporary file's mode";
  return "";
}

// Writes the attributes and values into the open copy. Returns the netCDF
// status and names the failing step in *step.
int WriteInto(int ncid, const Values& values, std::string* step) {
  const std::string now = get_time();
  std::string history;
  size_t length = 0;
  nc_type type = NC_NAT;
  if (nc_inq_att(ncid, NC_GLOBAL, "history", &type, &length) == NC_NOERR && type == NC_CHAR) {
    history.resize(length);
    if (length > 0) nc_get_att_text(ncid, NC_GLOBAL, "history", &history[0]);
    while (!history.empty() && history.back() == '\0') history.pop_back();
    if (!history.empty()) history += "\n";
  }
  history += StrPrintf(kHistoryFormat, now.c_str(), eraVersion());
  *step = "the definition mode";
  int status = nc_redef(ncid);
  if (status != NC_NOERR) return status;
  *step = "the global attribute date_modified";
  status = nc_put_att_text(ncid, NC_GLOBAL, "date_modified", now.size(), now.data());
  if (status != NC_NOERR) return status;
  *step = "the global attribute history";
  status = nc_put_att_text(ncid, NC_GLOBAL, "history", history.size(), history.data());
  if (status != NC_NOERR) return status;
  *step = "the end of the definition mode";
  status = nc_enddef(ncid);
  if (status != NC_NOERR) return status;
  for (const auto& var : values) {
    *step = "the variable " + var.first;
    int varid = -1;
    status = nc_inq_varid(ncid, var.first.c_str(), &varid);
    if (status == NC_NOERR && !var.second.empty()) {
      status = nc_put_var_double(ncid, varid, var.second.data());
    }
    if (status != NC_NOERR) return status;
  }
  return NC_NOERR;
}

// Writes the completed copy beside the original and renames it over it.
// Logs and returns 1 on a failure, after which the original is as it was
// and the copy is gone.
int WriteCompleted(const std::string& path, const Values& values) {
  const std::string temp = TempPath(path);
  std::string cause = CopyFile(path, temp);
  if (cause.empty()) {
    NcFile file;
    std::string step;
    int status = file.Open(temp, NC_WRITE);
    if (status != NC_NOERR) {
      step = "the opening";
    } else {
      status = WriteInto(file.id(), values, &step);
    }
    if (status == NC_NOERR) {
      step = "the closing";
      status = file.Close();
    }
    if (status != NC_NOERR) {
      cause = "in " + step + ": " + nc_strerror(status);
    } else if (std::rename(temp.c_str(), path.c_str()) != 0) {
      cause = "cannot rename the temporary file over the original";
    }
  }
  if (cause.empty()) return 0;
  // unlink, not remove: a directory squatting on the temporary name is not ours.
  unlink(temp.c_str());
  KALMO_REPORT_PRINT_MESSAGE(kRoutine, kNotWritten);
  LogReason(kRoutine, path, cause);
  return 1;
}

}  // namespace

int RoloCompleteFile(const std::string& path, const RoloInstrumentModel& instrument,
                     std::vector<RoloDateRecord>* records) {
  records->clear();
  CalibContent content;
  if (ReadCalibration(path, instrument.model, &content) != 0) return 1;
  const std::vector<int> matched = MatchChannels(path, instrument, content.channels);
  const bool every_channel = std::find(matched.begin(), matched.end(), -1) == matched.end();
  std::vector<double>& rolo_lambdas = content.values["rolo_lambdas"];
  for (size_t k = 0; k < rolo_lambdas.size(); ++k) {
    rolo_lambdas[k] = instrument.model.bands[k].wavelength_nm / 1000.0;
  }
  std::vector<double>& apollo_lambdas = content.values["apollo_lambdas"];
  for (size_t i = 0; i < apollo_lambdas.size(); ++i) {
    apollo_lambdas[i] = ApolloLambdaMicron(static_cast<int>(i));
  }
  size_t completed = 0;
  for (size_t date = 0; date < content.obs_files.size(); ++date) {
    records->push_back(ComputeDate(path, date, content.obs_files[date], content.frame));
    RoloDateRecord& record = records->back();
    if (record.status != 0) continue;
    if (!RoloPhaseInRange(record.geometry.phase_ang)) {
      KALMO_REPORT_PRINT_MESSAGE(kRoutine,
                                 StrPrintf(kExtrapolatedFormat, date + 1, FileName(path).c_str(),
                                           record.geometry.phase_ang));
    }
    PutRecord(record, date, &content.values);
    PutModel(instrument, matched, date, &record, &content.values);
    ++completed;
  }
  if (WriteCompleted(path, content.values) != 0) return 1;
  KALMO_REPORT_PRINT_MESSAGE(
      kRoutine, StrPrintf(kCompletedFormat, completed, records->size(), path.c_str()));
  // The report compares the completed file's observed and model irradiances.
  const int reported = KALMO_ROLO_REPORT_FILE(path);
  return completed == records->size() && every_channel && reported == 0 ? 0 : 1;
}
