/*
 * Builds the lunar irradiance model from five CSV tables and evaluates it for one observation
 * geometry and for an instrument's channels. LoadRoloModel parses the band coefficients, the named
 * constants and three spectra into a local model, which replaces the caller's only when every
 * table reads. For a date, band reflectances from the coefficient formula become ratios against
 * the Apollo composite, and RoloSmoothReflectance interpolates those ratios across wavelength.
 * RoloChannelWeightsOf folds each channel's spectral response with the composite and the solar
 * spectrum into per-band weights once. RoloChannelIrradiance then needs only a weighted sum of a
 * date's ratios, scaled by the distance factor.
 */
#include "rolo/rolo_model.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "misc.h"
#include "rolo/rolo_data.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadPerDeg = kPi / 180.0;
// The composite's shares of soil and breccia; the tables give the two spectra.
constexpr double kSoilShare = 0.95;
constexpr double kBrecciaShare = 0.05;
// The solar spectrum is per nanometre, the channel irradiance per micrometre.
constexpr double kNmPerMicron = 1000.0;

// Reads the named columns of a table, one value per row, into (*columns)[i];
// the first is a wavelength that must strictly ascend over at least two rows.
int ReadAscendingColumns(const std::string& text, const std::vector<std::string>& names,
                         std::vector<std::vector<double>>* columns, std::string* cause) {
  RoloCsv csv;
  if (RoloParseCsv(text, &csv, cause) != 0) return 1;
  // Read into a local first, so on any failure below *columns keeps its earlier content.
  std::vector<std::vector<double>> read(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    if (RoloCsvNumbers(csv, names[i], &read[i], cause) != 0) return 1;
  }
  // Checked after the columns are read, so a missing or non-numeric column is reported before a
  // short table.
  if (csv.rows.size() < 2) {
    *cause = "fewer than two rows of values";
    return 1;
  }
  for (size_t row = 1; row < csv.rows.size(); ++row) {
    // Written as !(later > earlier) so that a repeated wavelength, a descending step or a NaN all
    // fail; Bracket's binary search needs strictly rising abscissae. Row index 1, the second row
    // of values, is reported as row 2.
    if (!(read[0][row] > read[0][row - 1])) {
      *cause = StrPrintf("row %zu: the wavelength does not ascend", row + 1);
      return 1;
    }
  }
  *columns = std::move(read);
  return 0;
}

int LoadSpectrum(const std::string& text, const std::string& value_column,
                 RoloSpectrumTable* spectrum, std::string* cause) {
  std::vector<std::vector<double>> columns;
  if (ReadAscendingColumns(text, {"wavelength_nm", value_column}, &columns, cause) != 0) {
    return 1;
  }
  *spectrum = {std::move(columns[0]), std::move(columns[1])};
  return 0;
}

int LoadBands(const std::string& text, std::vector<RoloBand>* bands, std::string* cause) {
  std::vector<std::vector<double>> c;
  // The column order fixes the indices below: c[1..4] are a0..a3, c[5..7] b1..b3, c[8..10] d1..d3
  // and c[11] the apollo factor.
  if (ReadAscendingColumns(text,
                           {"wavelength_nm", "a0", "a1", "a2", "a3", "b1", "b2", "b3", "d1", "d2",
                            "d3", "apollo_factor"},
                           &c, cause) != 0) {
    return 1;
  }
  std::vector<RoloBand> loaded;
  for (size_t k = 0; k < c[0].size(); ++k) {
    // Each table row becomes one band, kept in ascending wavelength, which BracketBand relies on.
    loaded.push_back({c[0][k],
                      {c[1][k], c[2][k], c[3][k], c[4][k]},
                      {c[5][k], c[6][k], c[7][k]},
                      {c[8][k], c[9][k], c[10][k]},
                      c[11][k]});
  }
  *bands = std::move(loaded);
  return 0;
}

// The constants, by name, into model; positive where they divide or scale.
int LoadConstants(const std::string& text, RoloModel* model, std::string* cause) {
  RoloCsv csv;
  if (RoloParseCsv(text, &csv, cause) != 0) return 1;
  // Each entry pairs a name in the table's name column with the model field that its value column
  // fills; p1, p2 and p4 divide in RoloBandReflectance, so zero is refused for them.
  const struct {
    const char* name;
    double* target;
    bool positive;
  } wanted[] = {
      {"c1", &model->c[0], false},
      {"c2", &model->c[1], false},
      {"c3", &model->c[2], false},
      {"c4", &model->c[3], false},
      {"p1", &model->p[0], true},
      {"p2", &model->p[1], true},
      {"p3", &model->p[2], false},
      {"p4", &model->p[3], true},
      {"moon_solid_angle_sr", &model->moon_solid_angle_sr, true},
      {"standard_sun_moon_distance_au", &model->standard_sun_moon_au, true},
      {"standard_moon_observer_distance_km", &model->standard_moon_observer_km, true},
  };
  for (const auto& item : wanted) {
    // Fields are written as they are found, so a failure part-way leaves the model partly filled;
    // LoadRoloModel passes only its local copy.
    if (RoloCsvValue(csv, "name", item.name, "value", item.target, cause) != 0) return 1;
    // The negated comparison also refuses NaN, not only zero and negative values.
    if (item.positive && !(*item.target > 0.0)) {
      *cause = StrPrintf("the constant %s is not positive", item.name);
      return 1;
    }
  }
  return 0;
}

// Places v among the n ascending abscissae x(0..n-1), n >= 2: v lies at the
// fraction *t of the segment from x(*j) to x(*j + 1). Outside the range, t is
// clamped to 0 or 1, which holds the end values.
template <typename X>
void Bracket(size_t n, X x, double v, size_t* j, double* t) {
  size_t lo = 0;
  size_t hi = n - 1;
  if (v <= x(lo)) {
    *j = 0;
    *t = 0.0;
    return;
  }
  // At or beyond the last abscissa the last segment is used with t = 1, so a caller reading j and
  // j + 1 stays within the n entries.
  if (v >= x(hi)) {
    *j = n - 2;
    *t = 1.0;
    return;
  }
  while (hi - lo > 1) {  // x(lo) < v < x(hi)
    const size_t mid = lo + (hi - lo) / 2;
    // Equality moves lo, so a v equal to an inner abscissa lands at the start of the segment above
    // it with t = 0.
    if (x(mid) <= v) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  *j = lo;
  *t = (v - x(lo)) / (x(hi) - x(lo));
}

// Ratios and band weights share the bands' indices, so the j and j + 1 found here address them
// directly.
void BracketBand(const RoloModel& model, double lambda_nm, size_t* j, double* t) {
  Bracket(
      model.bands.size(), [&](size_t k) { return model.bands[k].wavelength_nm; }, lambda_nm, j, t);
}

}  // namespace

// RoloProjectTables fills RoloTableTexts by position in this order, and LoadRoloModel reads it as
// bands, constants, soil, breccia, solar, so the two must stay aligned.
const char* const kRoloTableFiles[5] = {"rolo_bands.csv", "rolo_constants.csv",
                                        "apollo16_soil_62231.csv", "apollo_breccia.csv",
                                        "wehrli_1985_asc.csv"};

RoloTableTexts RoloProjectTables() {
  return {RoloTable(kRoloTableFiles[0]), RoloTable(kRoloTableFiles[1]),
          RoloTable(kRoloTableFiles[2]), RoloTable(kRoloTableFiles[3]),
          RoloTable(kRoloTableFiles[4])};
}

int LoadRoloModel(const RoloTableTexts& texts, RoloModel* model, std::string* file,
                  std::string* cause) {
  // Loaded into a local copy so that a failure leaves *model as it was; tables after the failing
  // one are not read.
  RoloModel loaded;
  // The tables are read in order; the first failing one names the file.
  const std::pair<const char*, std::function<int()>> steps[] = {
      {kRoloTableFiles[0], [&] { return LoadBands(texts.bands, &loaded.bands, cause); }},
      {kRoloTableFiles[1], [&] { return LoadConstants(texts.constants, &loaded, cause); }},
      {kRoloTableFiles[2],
       [&] { return LoadSpectrum(texts.soil, "reflectance", &loaded.soil, cause); }},
      {kRoloTableFiles[3],
       [&] { return LoadSpectrum(texts.breccia, "reflectance", &loaded.breccia, cause); }},
      {kRoloTableFiles[4],
       [&] {
         return LoadSpectrum(texts.solar, "solar_irradiance_W_m-2_nm-1", &loaded.solar, cause);
       }},
  };
  for (const auto& step : steps) {
    if (step.second() != 0) {
      *file = step.first;
      return 1;
    }
  }
  *model = std::move(loaded);
  return 0;
}

double RoloInterpolate(const RoloSpectrumTable& table, double lambda_nm) {
  size_t j = 0;
  double t = 0.0;
  Bracket(
      table.lambda_nm.size(), [&](size_t k) { return table.lambda_nm[k]; }, lambda_nm, &j, &t);
  // Outside the table's range t is 0 or 1, so the nearest end value is held, not extrapolated;
  // loading ensures at least two rows.
  return (1.0 - t) * table.value[j] + t * table.value[j + 1];
}

bool RoloPhaseInRange(double phase_deg) {
  // Inclusive at both ends and by size only, so -30 and 30 degrees give the same answer.
  const double g = std::fabs(phase_deg);
  return g >= kRoloPhaseMinDeg && g <= kRoloPhaseMaxDeg;
}

std::vector<double> RoloBandReflectance(const RoloModel& model, const RoloGeometry& geometry) {
  // The phase angle enters by its size only: in radians in the polynomial, in
  // degrees in the opposition terms, whose cosine takes (g - p3) / p4 as it is.
  const double g_deg = std::fabs(geometry.phase_ang);
  const double g = g_deg * kRadPerDeg;
  const double phi = geometry.sun_selen_lon * kRadPerDeg;
  const double phi2 = phi * phi;
  const double lat = geometry.sat_selen_lat;
  const double lon = geometry.sat_selen_lon;
  const double* c = model.c;
  const double* p = model.p;
  // Latitude and longitude enter as given, without the degree-to-radian conversion applied to phi;
  // this sum does not depend on the band, so it is computed once.
  const double libration = c[0] * lat + c[1] * lon + c[2] * phi * lat + c[3] * phi * lon;
  // These too are the same for every band and are computed once outside the loop.
  const double opposition[3] = {std::exp(-g_deg / p[0]), std::exp(-g_deg / p[1]),
                                std::cos((g_deg - p[2]) / p[3])};
  std::vector<double> reflectance;
  reflectance.reserve(model.bands.size());
  for (const RoloBand& band : model.bands) {
    const double* a = band.a;
    const double* b = band.b;
    const double* d = band.d;
    // Horner forms: the a terms give a0 + a1 g + a2 g^2 + a3 g^3 and the b terms b1 phi + b2 phi^3
    // + b3 phi^5, odd in phi; the sum is the natural log of the band's reflectance, hence the exp.
    const double ln_a = a[0] + g * (a[1] + g * (a[2] + g * a[3])) +
                        phi * (b[0] + phi2 * (b[1] + phi2 * b[2])) + libration +
                        d[0] * opposition[0] + d[1] * opposition[1] + d[2] * opposition[2];
    reflectance.push_back(std::exp(ln_a));
  }
  return reflectance;
}

double ApolloComposite(const RoloModel& model, double lambda_nm) {
  // A weighted mean, as the shares sum to 1; each spectrum is held at its end value outside its
  // table.
  return kSoilShare * RoloInterpolate(model.soil, lambda_nm) +
         kBrecciaShare * RoloInterpolate(model.breccia, lambda_nm);
}

std::vector<double> RoloApolloRatios(const RoloModel& model,
                                     const std::vector<double>& reflectance) {
  std::vector<double> ratios(model.bands.size());
  for (size_t k = 0; k < ratios.size(); ++k) {
    const RoloBand& band = model.bands[k];
    // reflectance needs one entry per band, in band order, as RoloBandReflectance returns it.
    ratios[k] = reflectance[k] * band.apollo_factor / ApolloComposite(model, band.wavelength_nm);
  }
  return ratios;
}

double RoloSmoothReflectance(const RoloModel& model, const std::vector<double>& ratios,
                             double lambda_nm) {
  size_t j = 0;
  double t = 0.0;
  BracketBand(model, lambda_nm, &j, &t);
  // The ratio is interpolated linearly between the two band wavelengths and rescaled by the
  // composite at lambda; beyond the outer bands the end ratio is held. Example: t = 0.25 between
  // ratios 1.0 and 1.2 gives 1.05 times the composite.
  return ApolloComposite(model, lambda_nm) * ((1.0 - t) * ratios[j] + t * ratios[j + 1]);
}

double RoloDistanceFactor(const RoloModel& model, double dist_sun_moon_au,
                          double dist_obs_moon_km) {
  const double sun = model.standard_sun_moon_au / dist_sun_moon_au;
  const double observer = model.standard_moon_observer_km / dist_obs_moon_km;
  // Inverse-square in both distances: at the standard distances it equals moon_solid_angle_sr /
  // pi, and doubling the observer distance quarters it.
  return model.moon_solid_angle_sr / kPi * sun * sun * observer * observer;
}

int RoloChannelWeightsOf(const RoloModel& model, const stChannel& channel,
                         RoloChannelWeights* weights, std::string* cause) {
  const std::vector<double>& lambda = channel.pdChan_Lambda_SRF;
  const std::vector<double>& srf = channel.pdChan_SRF;
  // Samples beyond the shorter of the two vectors are ignored.
  const size_t n = std::min(lambda.size(), srf.size());
  if (n < 2) {
    *cause = "fewer than two spectral response samples";
    return 1;
  }
  RoloChannelWeights result{std::vector<double>(model.bands.size(), 0.0), 0.0};
  // Trapezoid rule written per sample: sample i weighs half the span between
  // its neighbours. The ratios enter linearly (each through its hat function
  // between band wavelengths), so the date-independent part is summed here.
  for (size_t i = 0; i < n; ++i) {
    // Example: wavelengths 0.5, 0.6, 0.7 um give spans 0.05, 0.1 and 0.05, which sum to the 0.2 um
    // range, so srf_integral is in micrometres.
    const double span = (lambda[i + 1 < n ? i + 1 : i] - lambda[i > 0 ? i - 1 : i]) / 2.0;
    const double response = span * srf[i];
    result.srf_integral += response;
    // The response wavelengths are in micrometres, the tables in nanometres.
    const double lambda_nm = lambda[i] * kNmPerMicron;
    const double shaped =
        response * ApolloComposite(model, lambda_nm) * RoloInterpolate(model.solar, lambda_nm);
    size_t j = 0;
    double t = 0.0;
    BracketBand(model, lambda_nm, &j, &t);
    // Example: t = 0.25 gives 0.75 of the sample to band j and 0.25 to band j + 1; outside the
    // band range t is 0 or 1, so an end band takes all of it.
    result.band_weights[j] += (1.0 - t) * shaped;
    result.band_weights[j + 1] += t * shaped;
  }
  // *weights is written only on success, so a failing channel keeps what it held.
  if (result.srf_integral == 0.0 || !std::isfinite(result.srf_integral)) {
    *cause = "the spectral response integrates to zero or is not finite";
    return 1;
  }
  *weights = std::move(result);
  return 0;
}

double RoloChannelIrradiance(const RoloChannelWeights& weights, const std::vector<double>& ratios,
                             double distance_factor) {
  double sum = 0.0;
  // weights needs an entry for each ratio; the sum is the integral of response, solar irradiance
  // and smooth reflectance over the channel.
  for (size_t k = 0; k < ratios.size(); ++k) sum += weights.band_weights[k] * ratios[k];
  // Dividing by the response integral gives a response-weighted mean per nanometre, which the
  // factor 1000 turns into per micrometre.
  return kNmPerMicron * distance_factor * sum / weights.srf_integral;
}

double ApolloLambdaMicron(int index) {
  // Whole hundredths divided once, so each value is the double nearest to
  // its decimal text.
  return (30 + index) / 100.0;
}

RoloDateModel RoloModelOfDate(const RoloModel& model, const RoloGeometry& geometry) {
  RoloDateModel date;
  // Order matters: the ratios need the band reflectances, and the smooth values need the ratios.
  date.band_reflectance = RoloBandReflectance(model, geometry);
  date.ratios = RoloApolloRatios(model, date.band_reflectance);
  date.smooth_reflectance.resize(kApolloLambdaCount);
  for (int i = 0; i < kApolloLambdaCount; ++i) {
    date.smooth_reflectance[static_cast<size_t>(i)] =
        RoloSmoothReflectance(model, date.ratios, 300.0 + 10.0 * i);  // exact in nm
  }
  // The satellite-to-moon distance serves as the observer distance of RoloDistanceFactor.
  date.distance_factor = RoloDistanceFactor(model, geometry.dist_sun_moon, geometry.dist_sat_moon);
  return date;
}

int RoloLoadInstrumentModel(const std::string& srf_path, const stList_Chans& chans,
                            RoloInstrumentModel* instrument, std::string* file,
                            std::string* cause) {
  RoloInstrumentModel loaded;
  // A table failure returns here with *file and *cause set and *instrument untouched.
  if (LoadRoloModel(RoloProjectTables(), &loaded.model, file, cause) != 0) return 1;
  loaded.srf_path = srf_path;
  for (const stChannel& channel : chans.ppstChannel) {
    RoloModelChannel weighed{channel.pcChan_Name, {}, ""};
    // A channel whose weights cannot be built does not fail the load: its cause is kept in its
    // entry and its weights stay empty, so users must check each channel's cause.
    RoloChannelWeightsOf(loaded.model, channel, &weighed.weights, &weighed.cause);
    loaded.channels.push_back(std::move(weighed));
  }
  *instrument = std::move(loaded);
  return 0;
}
