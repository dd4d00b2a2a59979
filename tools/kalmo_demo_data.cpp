// Writes a demo data set for KALMO into a working folder: one SRF file of the
// invented satellite PELOR2 and its imager ORBIS in SRFs/, and lunar
// observation files in data/, each holding for every channel a Moon disk at
// that date's phase on a dark, slightly noisy background, with the user's
// integrated values close to (not equal to) what KALMO's own integration finds.
// The files are laid out as satellite operators write theirs: imagettes
// (row, col, chan), a one-element date, units, fill values and long names.
// The satellite is geostationary; the dates spread over more than two years,
// each at a phase angle inside the lunar model's 2-92 deg with the Moon clear of
// the Earth. The user's irradiance is the lunar model's times the imager's
// gain, 0.95 at the first date and falling by 1 % of that per year, plus a
// noise within +/- 0.3 % of the first gain that shifts neither the mean nor
// the trend of the ratio, so a comparison with the model finds that gain and
// its drift, and shows the noise in its scatter.
//
//   kalmo_demo_data <folder> [observation files] [channels inside 0.3-2.5 um]
//                   [channels outside] [imagette COLSxROWS or side] [classic|netcdf4]
//
// The defaults (6 files, 3 channels inside, 1 outside, 40 x 40 pixels,
// classic observation files) make the demo; larger counts make a data set for
// timing runs. Exits 0 on success, 1 with a message otherwise.
#include <netcdf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "KALMO_REPORT.h"
#include "misc.h"
#include "nc_file.h"
#include "rolo/rolo_geometry.h"
#include "rolo/rolo_model.h"

namespace {

constexpr char kSatellite[] = "PELOR2";
constexpr char kInstrument[] = "ORBIS";
constexpr int kSamples = 60;      // SRF samples per channel, trailing fill included
constexpr int kNameSlot = 8;      // characters of a channel-name slot
constexpr int kDemoSide = 40;     // imagette columns and rows of the demo
constexpr int kThreshold = 100;   // Moon threshold, counts
constexpr double kPixelSolidAngle = 1.7e-7;  // sr, 40 x 40 pixels: the Moon covers about 380
constexpr double kOversampling = 1.5;
constexpr double kFirstEpoch = 1736976600.0;  // 2025-01-15T21:30:00Z
constexpr double kSpanDays = 800.0;           // first to last nominal date
constexpr double kHalfLunationSeconds = 29.530589 / 2.0 * 86400.0;
// Geostationary position over longitude 0, Earth-fixed.
constexpr double kGeoRadiusKm = 42164.17;
constexpr char kFrame[] = "ITRF93";
// Phase angles kept inside the model's 2-92 deg with a margin, and the Moon
// at least this far from the Earth's centre as seen from the satellite
// (the Earth's disk spans 8.7 deg from geostationary orbit).
constexpr double kPhaseMinDeg = 3.0;
constexpr double kPhaseMaxDeg = 90.0;
constexpr double kClearOfEarthDeg = 10.0;
// The imager's gain against the lunar model, its drift and the noise.
constexpr double kGainFirst = 0.95;
constexpr double kGainDriftPerYear = -0.01;
constexpr double kIrradianceNoise = 0.003;
constexpr double kSecondsPerYear = 365.25 * 86400.0;
// The observation file without the user's irradiance (index from 0).
constexpr int kFileWithoutIrradiance = 2;
// Fill value of every numeric variable: the SRF's trailing samples, the
// user's missing irradiance, pixels without data.
constexpr double kFillValue = -999.0;

struct DemoChannel {
  std::string name;
  double lambda;  // central wavelength, micron
  double width;   // standard deviation of the response, micron
  double gain;    // radiance per count, W m^(-2) sr^(-1) micron^(-1)
  int samples;    // SRF samples used, the rest of the column is fill
};

// What a data set looks like beyond its file count.
struct Shape {
  int inside = 3;      // channels inside the ROLO range
  int outside = 1;     // thermal channels, which the selection leaves out
  int cols = kDemoSide;
  int rows = kDemoSide;
  int format = 0;      // creation mode of the observation files: 0 classic, NC_NETCDF4
};

// Channels inside the ROLO range, spread over 0.45-2.2 micron, and thermal
// channels from 3.9 micron on that the selection leaves out.
std::vector<DemoChannel> MakeChannels(int inside, int outside) {
  std::vector<DemoChannel> channels;
  for (int i = 0; i < inside; ++i) {
    const double lambda = inside == 1 ? 0.64 : 0.45 + 1.75 * i / (inside - 1);
    const int nm = static_cast<int>(std::lround(lambda * 100.0));
    channels.push_back({StrPrintf("VN%03d", nm), lambda, 0.02 + 0.01 * lambda,
                        0.011 / lambda, 40 + (i % 3) * 5});
  }
  for (int i = 0; i < outside; ++i) {
    const double lambda = 3.9 + 0.1 * i;
    const int nm = static_cast<int>(std::lround(lambda * 100.0));
    channels.push_back(
        {StrPrintf("IR%03d", nm), lambda, 0.1, 0.001, 40 + ((inside + i) % 3) * 5});
  }
  return channels;
}

// Wavelength (micron) and response of sample i of a channel: +/- 3 standard
// deviations of a Gaussian over the channel's samples.
double SampleLambda(const DemoChannel& ch, int i) {
  return ch.lambda + (-3.0 + 6.0 * i / (ch.samples - 1)) * ch.width;
}
double SampleResponse(const DemoChannel& ch, int i) {
  const double x = -3.0 + 6.0 * i / (ch.samples - 1);
  return std::exp(-0.5 * x * x);
}

// A small deterministic generator, so that every run writes the same files.
class Noise {
 public:
  double Next() {  // uniform in [-1, 1)
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state_ >> 11) / 4503599627370496.0 - 1.0;
  }

 private:
  unsigned long long state_ = 20250115ULL;
};

// The routine name of this tool's log lines.
constexpr char kTool[] = "kalmo_demo_data";

bool WriteSrf(const std::string& path, const std::vector<DemoChannel>& channels) {
  NcFile file;
  if (!Checked(kTool, file.Create(path, NC_CLOBBER | NC_NETCDF4),
               "Problem in the creation of the SRF file ")) {
    return false;
  }
  const int id = file.id();
  const long long sat_code = 901;
  const long long instr_code = 1207;
  const auto n_chan = channels.size();
  int dim_chan = 0;
  int dim_sample = 0;
  int var_wl = 0;
  int var_srf = 0;
  int var_id = 0;
  int var_chan = 0;
  int s = nc_put_att_longlong(id, NC_GLOBAL, "wmo_satellite_code", NC_INT, 1, &sat_code);
  s = s ? s : nc_put_att_longlong(id, NC_GLOBAL, "wmo_satellite_instrument_code", NC_INT, 1,
                                  &instr_code);
  s = s ? s : nc_def_dim(id, "channel", n_chan, &dim_chan);
  s = s ? s : nc_def_dim(id, "sample", kSamples, &dim_sample);
  const int dims[2] = {dim_sample, dim_chan};
  s = s ? s : nc_def_var(id, "wavelength", NC_DOUBLE, 2, dims, &var_wl);
  s = s ? s : nc_put_att_text(id, var_wl, "units", 2, "um");
  s = s ? s : nc_put_att_double(id, var_wl, "_FillValue", NC_DOUBLE, 1, &kFillValue);
  s = s ? s : nc_def_var(id, "srf", NC_DOUBLE, 2, dims, &var_srf);
  s = s ? s : nc_put_att_text(id, var_srf, "units", 1, "1");
  s = s ? s : nc_put_att_double(id, var_srf, "_FillValue", NC_DOUBLE, 1, &kFillValue);
  s = s ? s : nc_def_var(id, "channel_id", NC_STRING, 1, &dim_chan, &var_id);
  s = s ? s : nc_def_var(id, "channel", NC_DOUBLE, 1, &dim_chan, &var_chan);
  s = s ? s : nc_put_att_text(id, var_chan, "units", 2, "um");
  s = s ? s : nc_enddef(id);
  if (!Checked(kTool, s, "Problem in the definition of the SRF file ")) return false;

  // Each response covers +/- 3 standard deviations with a channel-dependent
  // number of samples; the rest of the column holds the fill value.
  std::vector<double> wavelength(static_cast<size_t>(kSamples) * n_chan, kFillValue);
  std::vector<double> response(wavelength.size(), kFillValue);
  std::vector<double> centres;
  std::vector<const char*> names;
  for (size_t c = 0; c < n_chan; ++c) {
    const DemoChannel& ch = channels[c];
    for (int i = 0; i < ch.samples; ++i) {
      wavelength[static_cast<size_t>(i) * n_chan + c] = SampleLambda(ch, i);
      response[static_cast<size_t>(i) * n_chan + c] = SampleResponse(ch, i);
    }
    centres.push_back(ch.lambda);
    names.push_back(ch.name.c_str());
  }
  s = nc_put_var_double(id, var_wl, wavelength.data());
  s = s ? s : nc_put_var_double(id, var_srf, response.data());
  s = s ? s : nc_put_var_string(id, var_id, names.data());
  s = s ? s : nc_put_var_double(id, var_chan, centres.data());
  if (!Checked(kTool, s, "Problem in the writing of the SRF file ")) return false;
  return Checked(kTool, file.Close(), "Problem in closing of the SRF file ");
}

struct ChannelObservation {
  std::vector<double> radiance;  // element c * rows + r: column c, row r
  std::vector<int> counts;
  double irr = 0.0;
  long long dc_sum = 0;
  double offset = 0.0;
  int pixels = 0;
};

// The Moon disk scales with the smaller side of the imagette; a 40 x 40
// imagette gives the demo's values exactly (the scale is then 1).
double MoonScale(const Shape& shape) {
  return std::min(shape.cols, shape.rows) / static_cast<double>(kDemoSide);
}

// The pixel solid angle that keeps the Moon's irradiance whatever the scale.
double PixelSolidAngle(const Shape& shape) {
  return kPixelSolidAngle / (MoonScale(shape) * MoonScale(shape));
}

// Albedo of the pixel at column c, row r of a Moon at the given phase angle
// (0 = full), 0 where the disk is dark or absent: brighter maria and
// highlands alternate across the lit part.
double Albedo(const Shape& shape, int c, int r, double phase_deg) {
  const double scale = MoonScale(shape);
  const double dx = c - ((shape.cols - 1) / 2.0 + 1.5 * scale * std::sin(phase_deg));
  const double dy = r - (shape.rows / 2.0 - 1.0);
  const double radius = 11.0 * scale;
  const double half_chord = radius * radius - dy * dy;
  const double cos_phase = std::cos(phase_deg * M_PI / 180.0);
  if (half_chord <= 0.0 || dx * dx + dy * dy > radius * radius ||
      dx < -cos_phase * std::sqrt(half_chord)) {
    return 0.0;
  }
  return 0.8 + 0.2 * std::sin(0.7 * c) * std::cos(0.5 * r);
}

double LitAlbedoSum(const Shape& shape, double phase_deg) {
  double sum = 0.0;
  for (int c = 0; c < shape.cols; ++c) {
    for (int r = 0; r < shape.rows; ++r) sum += Albedo(shape, c, r, phase_deg);
  }
  return sum;
}

// One channel's imagettes for a Moon at the given phase angle, a lit pixel
// level counts * albedo above the background, and the integrated values a
// user's own processing would report for them.
ChannelObservation ObserveChannel(const DemoChannel& ch, const Shape& shape, double phase_deg,
                                  double level, Noise* noise) {
  ChannelObservation obs;
  const int cols = shape.cols;
  const int rows = shape.rows;
  const size_t n = static_cast<size_t>(cols) * static_cast<size_t>(rows);
  obs.radiance.resize(n);
  obs.counts.resize(n);
  const int background = 30;
  double radiance_sum = 0.0;
  double border_sum = 0.0;
  int border_count = 0;
  for (int c = 0; c < cols; ++c) {
    for (int r = 0; r < rows; ++r) {
      int dc = background + static_cast<int>(std::lround(2.0 * noise->Next()));
      dc += static_cast<int>(std::lround(level * Albedo(shape, c, r, phase_deg)));
      const size_t k = static_cast<size_t>(c) * static_cast<size_t>(rows) + static_cast<size_t>(r);
      obs.counts[k] = dc;
      obs.radiance[k] = (dc - background) * ch.gain;
      if (dc >= kThreshold) {
        ++obs.pixels;
        obs.dc_sum += dc;
        radiance_sum += obs.radiance[k];
      } else if (c < 5 || c >= cols - 5 || r < 5 || r >= rows - 5) {
        border_sum += dc;
        ++border_count;
      }
    }
  }
  // A user's pipeline differs slightly from KALMO's own rules: a touch of
  // calibration bias and a deep-space mean over a narrower annulus.
  obs.irr = PixelSolidAngle(shape) * radiance_sum / kOversampling * 1.004;
  obs.dc_sum += 11;
  obs.offset = border_count ? border_sum / border_count + 0.125 : 30.0;
  return obs;
}

// One observation date: its time and the lunar model's geometry there.
struct DemoDate {
  double epoch;           // seconds since 1970, whole
  RoloGeometry geometry;  // of the geostationary satellite at that time
};

const std::array<double, 3> kGeoPosition = {kGeoRadiusKm, 0.0, 0.0};

// Whether the satellite sees the Moon at epoch at a phase angle inside the
// kept range and clear of the Earth's disk; fills *geometry.
bool Observable(double epoch, RoloGeometry* geometry) {
  if (RoloComputeGeometry(epoch, kGeoPosition, kFrame, "", geometry) != 0) return false;
  if (geometry->phase_ang < kPhaseMinDeg || geometry->phase_ang > kPhaseMaxDeg) return false;
  // Angle at the satellite between the Moon and the Earth's centre.
  double dot = 0.0;
  double moon_norm = 0.0;
  for (size_t k = 0; k < 3; ++k) {
    const double to_moon = geometry->moon_pos[k] - kGeoPosition[k];
    dot += to_moon * -kGeoPosition[k];
    moon_norm += to_moon * to_moon;
  }
  const double angle = std::acos(dot / (std::sqrt(moon_norm) * kGeoRadiusKm)) * 180.0 / M_PI;
  return angle >= kClearOfEarthDeg;
}

// n dates in increasing order from nominal times spread evenly over
// kSpanDays: a nominal time whose phase angle is beyond the kept range moves
// on by half a lunation (which nearly mirrors the phase angle about 90 deg),
// then by whole hours until the Moon is observable. Returns false when the
// ephemeris fails.
bool Schedule(int n, std::vector<DemoDate>* dates) {
  double previous = -1.0;
  for (int i = 0; i < n; ++i) {
    const double nominal = kFirstEpoch + std::round(i * kSpanDays / std::max(n - 1, 1)) * 86400.0;
    double epoch = std::max(nominal, previous + 3600.0);
    RoloGeometry geometry;
    if (RoloComputeGeometry(epoch, kGeoPosition, kFrame, "", &geometry) != 0) return false;
    if (geometry.phase_ang > kPhaseMaxDeg) {
      epoch += std::round(kHalfLunationSeconds / 3600.0) * 3600.0;
    }
    int hours = 0;
    while (!Observable(epoch, &geometry)) {
      if (++hours > 40 * 24) return false;
      epoch += 3600.0;
    }
    dates->push_back({epoch, geometry});
    previous = epoch;
  }
  return true;
}

// The imager's gain against the lunar model at epoch.
double Gain(double epoch) {
  const double years = (epoch - kFirstEpoch) / kSecondsPerYear;
  return kGainFirst * (1.0 + kGainDriftPerYear * years);
}

// The noise of the ratio of the user's irradiance to the model's, in units of
// kIrradianceNoise x kGainFirst, for every calibrated channel (outer) and date:
// uniform draws whose own trend in time, over the dates that carry the
// irradiance, is damped to at most half the standard error that the rest of
// the draws give a fitted trend, then scaled to at most 1 in size. A trend
// fitted to the ratio thus finds the imager's drift within half its standard
// error whatever the draws, while the ratio keeps a natural spread; with fewer
// than three such dates there is no trend and the draws stay as they are.
std::vector<std::vector<double>> RatioNoise(const std::vector<DemoDate>& dates, int channels,
                                            Noise* noise) {
  std::vector<double> years;
  std::vector<bool> carried;
  for (size_t i = 0; i < dates.size(); ++i) {
    years.push_back((dates[i].epoch - kFirstEpoch) / kSecondsPerYear);
    carried.push_back(static_cast<int>(i) != kFileWithoutIrradiance);
  }
  std::vector<std::vector<double>> table;
  for (int c = 0; c < channels; ++c) {
    std::vector<double> draws;
    for (size_t i = 0; i < dates.size(); ++i) draws.push_back(noise->Next());
    double n = 0.0, sum_t = 0.0, sum_u = 0.0;
    for (size_t i = 0; i < dates.size(); ++i) {
      if (!carried[i]) continue;
      n += 1.0;
      sum_t += years[i];
      sum_u += draws[i];
    }
    const double mean_t = n > 0.0 ? sum_t / n : 0.0;
    const double mean_u = n > 0.0 ? sum_u / n : 0.0;
    double sxx = 0.0, sxu = 0.0;
    for (size_t i = 0; i < dates.size(); ++i) {
      if (!carried[i]) continue;
      sxx += (years[i] - mean_t) * (years[i] - mean_t);
      sxu += (years[i] - mean_t) * (draws[i] - mean_u);
    }
    if (n >= 3.0 && sxx > 0.0) {
      const double slope = sxu / sxx;
      double residual_squares = 0.0;
      for (size_t i = 0; i < dates.size(); ++i) {
        const double residual = draws[i] - mean_u - slope * (years[i] - mean_t);
        if (carried[i]) residual_squares += residual * residual;
      }
      const double limit = 0.5 * std::sqrt(residual_squares / (n - 2.0) / sxx);
      const double kept = std::clamp(slope, -limit, limit);
      for (size_t i = 0; i < dates.size(); ++i) draws[i] -= (slope - kept) * (years[i] - mean_t);
    }
    double largest = 0.0;
    for (double d : draws) largest = std::max(largest, std::fabs(d));
    if (largest > 1.0) {
      for (double& d : draws) d /= largest;
    }
    table.push_back(draws);
  }
  return table;
}

bool WriteObservation(const std::string& path, const std::vector<DemoChannel>& channels,
                      const Shape& shape, const RoloInstrumentModel& instrument,
                      const DemoDate& date, bool irradiance_missing,
                      const std::vector<double>& ratio_noise, Noise* noise) {
  NcFile file;
  if (!Checked(kTool, file.Create(path, NC_CLOBBER | shape.format),
               "Problem in the creation of an observation file ")) {
    return false;
  }
  const int id = file.id();
  const size_t n_chan = channels.size();
  int d_strlen = 0, d_chan = 0, d_col = 0, d_row = 0, d_date = 0, d_ref = 0, d_xyz = 0;
  int s = nc_def_dim(id, "chan_strlen", kNameSlot, &d_strlen);
  s = s ? s : nc_def_dim(id, "chan", n_chan, &d_chan);
  s = s ? s : nc_def_dim(id, "col", static_cast<size_t>(shape.cols), &d_col);
  s = s ? s : nc_def_dim(id, "row", static_cast<size_t>(shape.rows), &d_row);
  s = s ? s : nc_def_dim(id, "date", 1, &d_date);
  s = s ? s : nc_def_dim(id, "sat_ref_strlen", 6, &d_ref);
  s = s ? s : nc_def_dim(id, "sat_xyz", 3, &d_xyz);
  if (!Checked(kTool, s, "Problem in the definition of the observation dimensions ")) {
    return false;
  }

  struct VarDef {
    const char* name;
    nc_type type;
    std::vector<int> dims;
    const char* long_name;
    const char* units;  // nullptr: none
    bool fill;          // declares _FillValue kFillValue
    int id;
  };
  std::vector<VarDef> vars = {
      {"channel_name", NC_CHAR, {d_chan, d_strlen}, "channel name", nullptr, false, 0},
      {"irr_obs", NC_DOUBLE, {d_chan}, "observed lunar irradiance", "W m-2 um-1", true, 0},
      {"dc_obs", NC_INT, {d_chan}, "integrated digital counts of the Moon", "1", true, 0},
      {"dc_obs_offset", NC_DOUBLE, {d_chan}, "averaged deep-space digital-count offset", "1",
       true, 0},
      {"moon_pix_num", NC_INT, {d_chan}, "number of Moon pixels", "1", true, 0},
      {"pix_solid_ang", NC_DOUBLE, {d_chan}, "pixel solid angle", "sr", true, 0},
      {"ovrsamp_fa", NC_DOUBLE, {d_chan}, "oversampling factor", "1", true, 0},
      {"moon_pix_thld", NC_INT, {d_chan}, "digital-count threshold of the Moon mask", "1", true,
       0},
      {"rad_obs_imgt", NC_DOUBLE, {d_row, d_col, d_chan}, "radiance imagette",
       "W m-2 sr-1 um-1", true, 0},
      {"dc_obs_imgt", NC_INT, {d_row, d_col, d_chan}, "digital-count imagette", "1", true, 0},
      {"date", NC_DOUBLE, {d_date}, "observation time", "seconds since 1970-01-01T00:00:00Z",
       false, 0},
      {"sat_pos", NC_DOUBLE, {d_xyz}, "satellite position", "km", false, 0},
      {"sat_pos_ref", NC_CHAR, {d_ref}, "reference frame of the satellite position", nullptr,
       false, 0},
  };
  for (VarDef& v : vars) {
    s = s ? s
          : nc_def_var(id, v.name, v.type, static_cast<int>(v.dims.size()), v.dims.data(), &v.id);
    s = s ? s : nc_put_att_text(id, v.id, "long_name", std::string(v.long_name).size(),
                                v.long_name);
    if (v.units != nullptr) {
      s = s ? s : nc_put_att_text(id, v.id, "units", std::string(v.units).size(), v.units);
    }
    if (v.fill) s = s ? s : nc_put_att_double(id, v.id, "_FillValue", v.type, 1, &kFillValue);
  }
  s = s ? s : nc_enddef(id);
  if (!Checked(kTool, s, "Problem in the definition of the observation variables ")) {
    return false;
  }

  const double phase = date.geometry.phase_ang;
  const double lit_albedo = LitAlbedoSum(shape, phase);
  const RoloDateModel model = RoloModelOfDate(instrument.model, date.geometry);
  std::vector<char> names(n_chan * kNameSlot, '\0');
  std::vector<double> irr, offset, solid_angle, oversampling;
  std::vector<int> dc, pixels, threshold;
  std::vector<double> radiance(static_cast<size_t>(shape.cols) *
                               static_cast<size_t>(shape.rows) * n_chan);
  std::vector<int> counts(radiance.size());
  for (size_t c = 0; c < n_chan; ++c) {
    channels[c].name.copy(&names[c * kNameSlot], kNameSlot);
    // The calibrated channels see the model's irradiance times the gain; the
    // imagette level follows so that their integration finds it too (less
    // the user's bias). The channels outside the model keep a fixed level.
    double user_irradiance = 0.0;
    double level = 2000.0;
    if (c < instrument.channels.size()) {
      user_irradiance = RoloChannelIrradiance(instrument.channels[c].weights, model.ratios,
                                              model.distance_factor) *
                        (Gain(date.epoch) + kGainFirst * kIrradianceNoise * ratio_noise[c]);
      level = user_irradiance / 1.004 * kOversampling /
              (PixelSolidAngle(shape) * channels[c].gain * lit_albedo);
    }
    const ChannelObservation obs = ObserveChannel(channels[c], shape, phase, level, noise);
    if (c >= instrument.channels.size()) user_irradiance = obs.irr;
    irr.push_back(irradiance_missing ? kFillValue : user_irradiance);
    dc.push_back(static_cast<int>(obs.dc_sum));
    offset.push_back(obs.offset);
    pixels.push_back(obs.pixels);
    solid_angle.push_back(PixelSolidAngle(shape));
    oversampling.push_back(kOversampling);
    threshold.push_back(kThreshold);
    // The imagette variables are (row, col, chan): chan fastest, then col.
    const size_t rows = static_cast<size_t>(shape.rows);
    const size_t cols = static_cast<size_t>(shape.cols);
    for (size_t r = 0; r < rows; ++r) {
      for (size_t col = 0; col < cols; ++col) {
        const size_t k = col * rows + r;
        const size_t at = (r * cols + col) * n_chan + c;
        radiance[at] = obs.radiance[k];
        counts[at] = obs.counts[k];
      }
    }
  }
  char frame[6] = {0};
  std::string(kFrame).copy(frame, sizeof frame);
  s = nc_put_var_text(id, vars[0].id, names.data());
  s = s ? s : nc_put_var_double(id, vars[1].id, irr.data());
  s = s ? s : nc_put_var_int(id, vars[2].id, dc.data());
  s = s ? s : nc_put_var_double(id, vars[3].id, offset.data());
  s = s ? s : nc_put_var_int(id, vars[4].id, pixels.data());
  s = s ? s : nc_put_var_double(id, vars[5].id, solid_angle.data());
  s = s ? s : nc_put_var_double(id, vars[6].id, oversampling.data());
  s = s ? s : nc_put_var_int(id, vars[7].id, threshold.data());
  s = s ? s : nc_put_var_double(id, vars[8].id, radiance.data());
  s = s ? s : nc_put_var_int(id, vars[9].id, counts.data());
  s = s ? s : nc_put_var_double(id, vars[10].id, &date.epoch);
  s = s ? s : nc_put_var_double(id, vars[11].id, kGeoPosition.data());
  s = s ? s : nc_put_var_text(id, vars[12].id, frame);
  if (!Checked(kTool, s, "Problem in the writing of an observation file ")) return false;
  return Checked(kTool, file.Close(), "Problem in closing of an observation file ");
}

// "YYYYMMDDhhmmss" of an epoch time, the stamp of the observation file names.
std::string NameStamp(double epoch) {
  const time_t seconds = static_cast<time_t>(epoch);
  struct tm calendar;
  gmtime_r(&seconds, &calendar);
  char stamp[32] = {0};
  std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &calendar);
  return stamp;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 7) {
    std::printf(
        "usage: kalmo_demo_data <folder> [observation files] [channels inside 0.3-2.5 um]\n"
        "       [channels outside] [imagette COLSxROWS or side] [classic|netcdf4]\n");
    return 1;
  }
  const std::filesystem::path folder = argv[1];
  const int n_files = argc > 2 ? std::atoi(argv[2]) : 6;
  Shape shape;
  if (argc > 3) shape.inside = std::atoi(argv[3]);
  if (argc > 4) shape.outside = std::atoi(argv[4]);
  if (argc > 5 && std::sscanf(argv[5], "%dx%d", &shape.cols, &shape.rows) == 1) {
    shape.rows = shape.cols;
  }
  const std::string format = argc > 6 ? argv[6] : "classic";
  if (n_files < 1 || shape.inside < 1 || shape.inside > 99 || shape.outside < 0 ||
      shape.outside > 99 || shape.cols < 2 || shape.rows < 2 || shape.cols > 4096 ||
      shape.rows > 4096 || (format != "classic" && format != "netcdf4")) {
    std::printf(
        "kalmo_demo_data: need at least one file, 1 to 99 channels inside, 0 to 99 outside,\n"
        "2 to 4096 imagette columns and rows, and the format classic or netcdf4\n");
    return 1;
  }
  if (format == "netcdf4") shape.format = NC_NETCDF4;
  std::error_code error;
  for (const char* sub : {"SRFs", "data", "results"}) {
    std::filesystem::create_directories(folder / sub, error);
    if (error) {
      std::printf("kalmo_demo_data: cannot create %s\n", (folder / sub).c_str());
      return 1;
    }
  }
  const std::vector<DemoChannel> channels = MakeChannels(shape.inside, shape.outside);
  const std::string srf_name =
      StrPrintf("VESTRA_SRF,%s+%s_v1.nc", kSatellite, kInstrument);
  if (!WriteSrf((folder / "SRFs" / srf_name).string(), channels)) return 1;
  // The lunar model of the calibrated channels, as the SRF reader keeps them.
  stList_Chans chans;
  for (int i = 0; i < shape.inside; ++i) {
    const DemoChannel& ch = channels[static_cast<size_t>(i)];
    stChannel channel{ch.name, ch.lambda, {}, {}, ch.samples};
    for (int k = 0; k < ch.samples; ++k) {
      channel.pdChan_Lambda_SRF.push_back(SampleLambda(ch, k));
      channel.pdChan_SRF.push_back(SampleResponse(ch, k));
    }
    chans.ppstChannel.push_back(channel);
  }
  RoloInstrumentModel instrument;
  std::string table;
  std::string cause;
  if (RoloLoadInstrumentModel(srf_name, chans, &instrument, &table, &cause) != 0) {
    std::printf("kalmo_demo_data: lunar model: %s: %s\n", table.c_str(), cause.c_str());
    return 1;
  }
  std::vector<DemoDate> dates;
  if (!Schedule(n_files, &dates)) {
    std::printf("kalmo_demo_data: cannot find the observation dates\n");
    return 1;
  }
  Noise noise;
  const std::vector<std::vector<double>> ratio_noise = RatioNoise(dates, shape.inside, &noise);
  for (int i = 0; i < n_files; ++i) {
    const DemoDate& date = dates[static_cast<size_t>(i)];
    const std::string name =
        StrPrintf("W_XX-VESTRA-Lunaria,MOON+OBS,%s+%s_C_VSTR_%s_01.nc", kSatellite,
                  kInstrument, NameStamp(date.epoch).c_str());
    // One observation lacks the user's irradiance, to show the check.
    std::vector<double> date_noise;
    for (const std::vector<double>& channel_noise : ratio_noise) {
      date_noise.push_back(channel_noise[static_cast<size_t>(i)]);
    }
    if (!WriteObservation((folder / "data" / name).string(), channels, shape, instrument, date,
                          i == kFileWithoutIrradiance, date_noise, &noise)) {
      return 1;
    }
  }
  std::printf("kalmo_demo_data: wrote 1 SRF file (%zu channels) and %d observation files in %s\n",
              channels.size(), n_files, folder.c_str());
  return 0;
}
