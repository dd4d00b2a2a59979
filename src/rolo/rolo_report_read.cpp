/*
 * Reads the report inputs back from a lunar calibration NetCDF file into a ReportInput;
 * KALMO_ROLO_REPORT_FILE then passes that to KALMO_ROLO_REPORT. Four dimensions are read first,
 * then ten whole variables, each checked to hold exactly the element count those dimensions imply.
 * A single status is passed down the chain, so every step after the first failure does nothing,
 * and `what` and `cause` name the failing step for the logged reason. Character variables are
 * split into trimmed strings, one per row.
 */
#include <netcdf.h>

#include <cstdlib>
#include <type_traits>
#include <vector>

#include "KALMO_REPORT.h"
#include "misc.h"
#include "nc_file.h"
#include "rolo/rolo_report.h"

namespace {

constexpr char kRoutine[] = "KALMO_ROLO_REPORT_READ";
constexpr char kCannotRead[] = "Problem in the reading of the report inputs from the NetCDF file ";

// Rows of a (rows, length) character variable, each cut at its first NUL and
// stripped of trailing blanks.
std::vector<std::string> TextRows(const std::vector<char>& chars, size_t rows, size_t length) {
  std::vector<std::string> texts;
  for (size_t r = 0; r < rows; ++r) {
    std::string text(chars.data() + r * length, length);
    // A row without a NUL keeps all its characters, because substr up to npos takes the rest.
    text = text.substr(0, text.find('\0'));
    // For an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the row
    // becomes empty.
    text.erase(text.find_last_not_of(' ') + 1);
    texts.push_back(text);
  }
  return texts;
}

// The number that starts a text attribute such as "2 deg", or fallback when
// the attribute is absent or does not start with a number.
double NumberAttribute(int ncid, const char* name, double fallback) {
  size_t length = 0;
  // A zero-length attribute is treated as absent.
  if (nc_inq_attlen(ncid, NC_GLOBAL, name, &length) != NC_NOERR || length == 0) return fallback;
  std::string text(length, '\0');
  // std::string adds a terminator after the length characters, so strtod stops there even when the
  // attribute has no NUL.
  if (nc_get_att_text(ncid, NC_GLOBAL, name, &text[0]) != NC_NOERR) return fallback;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // When strtod consumes no digits, e.g. for "deg 2", the fallback is returned; "2 deg" gives 2.
  return end == text.c_str() ? fallback : value;
}

}  // namespace

int KALMO_ROLO_REPORT_READ(const std::string& cal_path, ReportInput* input) {
  NcFile file;
  // This status starts the chain; if the open fails, `what` stays "opening".
  int status = file.Open(cal_path, NC_NOWRITE);
  // What failed, for the reason line.
  std::string what = "opening";
  std::string cause;
  const int ncid = file.id();
  size_t n_date = 0, n_chan = 0, obs_strlen = 0, chan_strlen = 0;
  const auto dim = [&](const char* name, size_t* length) {
    // Once a step has failed, the later dimensions are skipped so the first error is the one
    // reported.
    if (status != NC_NOERR) return;
    int dimid = -1;
    what = StrPrintf("dimension %s", name);
    status = nc_inq_dimid(ncid, name, &dimid);
    if (status == NC_NOERR) status = nc_inq_dimlen(ncid, dimid, length);
  };
  dim("date", &n_date);
  dim("chan", &n_chan);
  dim("lunar_obs_strlen", &obs_strlen);
  dim("chan_strlen", &chan_strlen);
  // Whole variables in one read each; their shapes are the run's layout.
  const auto read = [&](const char* name, auto* values, size_t count) {
    if (status != NC_NOERR) return;
    // Sized with zeros before the read so that the nc_get_var call can write count elements into
    // the vector.
    values->assign(count, {});
    int varid = -1;
    what = StrPrintf("variable %s", name);
    status = nc_inq_varid(ncid, name, &varid);
    // The whole variable is read at once: it must hold exactly count values.
    int ndims = 0;
    int dimids[NC_MAX_VAR_DIMS];
    if (status == NC_NOERR) {
      status = nc_inq_var(ncid, varid, nullptr, nullptr, &ndims, dimids, nullptr);
    }
    // Product of the dimension lengths; a variable with no dimensions counts as 1.
    size_t size = 1;
    for (int i = 0; status == NC_NOERR && i < ndims; ++i) {
      size_t length = 0;
      status = nc_inq_dimlen(ncid, dimids[i], &length);
      size *= length;
    }
    if (status == NC_NOERR && size != count) {
      // Setting a NetCDF error code stops the chain, and `cause` replaces the nc_strerror text in
      // the logged reason.
      status = NC_EEDGE;
      cause = "not of the calibration file's shape";
    }
    // With count 0 nothing is read, since data() of an empty vector may be null.
    if (status != NC_NOERR || count == 0) return;
    // Chosen at compile time from the element type: char vectors are read as text, all others as
    // double.
    if constexpr (std::is_same_v<decltype(values->data()), char*>) {
      status = nc_get_var_text(ncid, varid, values->data());
    } else {
      status = nc_get_var_double(ncid, varid, values->data());
    }
  };
  std::vector<char> obs_files, chan_names;
  std::vector<double> times, wavelengths, phase, sun_lon, sat_lat, sat_lon;
  read("date", &times, n_date);
  read("moon_obs_file", &obs_files, n_date * obs_strlen);
  read("channel_name", &chan_names, n_chan * chan_strlen);
  read("central_wavelength", &wavelengths, n_chan);
  read("phase_ang", &phase, n_date);
  read("sun_selen_lon", &sun_lon, n_date);
  read("sat_selen_lat", &sat_lat, n_date);
  read("sat_selen_lon", &sat_lon, n_date);
  read("irr_obs", &input->irr_obs, n_date * n_chan);
  read("irr_rolo", &input->irr_rolo, n_date * n_chan);
  if (!Checked(kRoutine, status, kCannotRead)) {
    LogReason(kRoutine, cal_path, what + ": " + (cause.empty() ? nc_strerror(status) : cause));
    return 1;
  }
  const std::vector<std::string> files = TextRows(obs_files, n_date, obs_strlen);
  const std::vector<std::string> names = TextRows(chan_names, n_chan, chan_strlen);
  // dates and channels are rebuilt only after every read has succeeded. The phase bounds keep the
  // caller's values when the attributes are absent, so the caller must set them beforehand.
  input->dates.clear();
  for (size_t d = 0; d < n_date; ++d) {
    input->dates.push_back({times[d], files[d], phase[d], sun_lon[d], sat_lat[d], sat_lon[d]});
  }
  input->channels.clear();
  for (size_t c = 0; c < n_chan; ++c) input->channels.push_back({names[c], wavelengths[c]});
  input->phase_min = NumberAttribute(ncid, "phase_angle_min", input->phase_min);
  input->phase_max = NumberAttribute(ncid, "phase_angle_max", input->phase_max);
  return 0;
}

int KALMO_ROLO_REPORT_FILE(const std::string& cal_path) {
  ReportInput input;
  if (KALMO_ROLO_REPORT_READ(cal_path, &input) != 0) return 1;
  return KALMO_ROLO_REPORT(cal_path, input);
}
