// The ROLO lunar model: band reflectances of one date's geometry, their Apollo
// adjustment, the Apollo-shaped reflectance spectrum and the Moon's
// irradiance in a channel. Every coefficient and spectrum comes from the
// model's tables, read by the loader below into a RoloModel, so the same
// computation runs on other tables (a test's conventions, a new release).
#ifndef ROLO_ROLO_MODEL_H_
#define ROLO_ROLO_MODEL_H_

#include <string>
#include <vector>

#include "KALMO_struct.h"
#include "rolo/rolo_geometry.h"

// Phase angles (degrees, both inclusive) inside which the model was fitted;
// they match the calibration file's phase_angle_min and phase_angle_max.
constexpr double kRoloPhaseMinDeg = 2.0;
constexpr double kRoloPhaseMaxDeg = 92.0;

// The wavelengths of the smooth spectrum: 0.30, 0.31, ..., 2.50 micrometres.
constexpr int kApolloLambdaCount = 221;
double ApolloLambdaMicron(int index);

// One tabulated spectrum, wavelengths strictly ascending, linearly
// interpolated and held at its end values outside its range.
struct RoloSpectrumTable {
  std::vector<double> lambda_nm;  // wavelengths, nm
  std::vector<double> value;      // value at each wavelength
};

// One ROLO band with its coefficients.
struct RoloBand {
  double wavelength_nm;  // band wavelength, nm
  double a[4];           // coefficients of g^0..g^3, g in radians
  double b[3];           // coefficients of Phi, Phi^3, Phi^5, Phi in radians
  double d[3];           // coefficients of the three opposition terms
  double apollo_factor;  // multiplier of the band reflectance
};

// Everything the model computes with.
struct RoloModel {
  std::vector<RoloBand> bands;  // wavelength strictly ascending
  // Libration terms c1*lat + c2*lon + c3*Phi*lat + c4*Phi*lon (the observer's
  // selenographic latitude and longitude in degrees, Phi in radians).
  double c[4];
  double p[4];                       // opposition-term constants, degrees
  double moon_solid_angle_sr;        // Omega_M, sr
  double standard_sun_moon_au;       // distance of the tabulated solar spectrum, AU
  double standard_moon_observer_km;  // distance the reflectance is scaled to, km
  RoloSpectrumTable soil;            // Apollo 16 soil reflectance
  RoloSpectrumTable breccia;         // Apollo breccia reflectance
  RoloSpectrumTable solar;           // solar irradiance at standard_sun_moon_au, W m-2 nm-1
};

// The texts of the model's tables, each the whole content of its CSV file.
struct RoloTableTexts {
  std::string bands;      // rolo_bands.csv
  std::string constants;  // rolo_constants.csv
  std::string soil;       // apollo16_soil_62231.csv
  std::string breccia;    // apollo_breccia.csv
  std::string solar;      // wehrli_1985_asc.csv
};

// The file names of the tables, in the order of RoloTableTexts.
extern const char* const kRoloTableFiles[5];

// The project's tables, as compiled into the program.
RoloTableTexts RoloProjectTables();

// Builds *model from the tables' texts. Columns and constants are found by
// their header names and constant names (c1..c4, p1..p4, moon_solid_angle_sr,
// standard_sun_moon_distance_au, standard_moon_observer_distance_km); other
// columns and rows are ignored. Returns 1, with the table's file name in
// *file and the cause in *cause (the CSV reader's, or "row N: ..."), when the
// text is not such a table, a column or constant is missing or not a number,
// a constant appears twice, a table has fewer than two rows or its
// wavelengths do not strictly ascend, or p1, p2, p4, a distance or the solid
// angle is not positive; *model is then untouched.
int LoadRoloModel(const RoloTableTexts& texts, RoloModel* model, std::string* file,
                  std::string* cause);

// The table's value at lambda_nm: linear interpolation, held at the end values.
double RoloInterpolate(const RoloSpectrumTable& table, double lambda_nm);

// True when the absolute phase angle (degrees) lies inside the fitted range.
bool RoloPhaseInRange(double phase_deg);

// Band reflectances A_k of one date (one per band, in band order) from the
// geometry's phase angle (sign ignored), observer selenographic latitude and
// longitude and the Sun's selenographic longitude (degrees).
std::vector<double> RoloBandReflectance(const RoloModel& model, const RoloGeometry& geometry);

// The Apollo composite C = 0.95 soil + 0.05 breccia at lambda_nm.
double ApolloComposite(const RoloModel& model, double lambda_nm);

// The ratios A'_k / C(lambda_k) of the Apollo-adjusted band reflectances
// A'_k = A_k * f_k to the composite: the date's part of the spectrum.
std::vector<double> RoloApolloRatios(const RoloModel& model,
                                     const std::vector<double>& reflectance);

// R(lambda) = C(lambda) * r(lambda), r the linear interpolation of the ratios
// between band wavelengths, held at the first and last band outside them.
double RoloSmoothReflectance(const RoloModel& model, const std::vector<double>& ratios,
                             double lambda_nm);

// Factor (Omega_M / pi) (d_SM0 / d_SM)^2 (d_OM0 / d_OM)^2 that turns
// reflectance times solar irradiance into the Moon's irradiance at the
// date's distances (Sun-Moon in AU, observer-Moon in km).
double RoloDistanceFactor(const RoloModel& model, double dist_sun_moon_au, double dist_obs_moon_km);

// What one channel's spectral response contributes to its irradiance,
// independent of the date: the irradiance is a weighted sum of the ratios.
struct RoloChannelWeights {
  std::vector<double> band_weights;  // integral of SRF * C * E_sun * hat_k, per band
  double srf_integral;               // integral of SRF, same wavelength unit
};

// Integrates the channel's kept SRF samples (wavelengths in micrometres) by
// the trapezoid rule against the composite and the solar spectrum. Returns 1
// with *cause set when the channel has fewer than two samples or its response
// integrates to zero or a non-finite value; *weights is then untouched.
int RoloChannelWeightsOf(const RoloModel& model, const stChannel& channel,
                         RoloChannelWeights* weights, std::string* cause);

// The channel irradiance, W m-2 micron-1, of a date whose ratios and distance
// factor are given: factor * sum_k w_k r_k / srf_integral, times 1000 since
// the solar spectrum is per nanometre.
double RoloChannelIrradiance(const RoloChannelWeights& weights, const std::vector<double>& ratios,
                             double distance_factor);

// Everything the model gives for one date, before the channels.
struct RoloDateModel {
  std::vector<double> band_reflectance;    // A_k, one per band
  std::vector<double> smooth_reflectance;  // R at ApolloLambdaMicron(0..220)
  std::vector<double> ratios;              // RoloApolloRatios of band_reflectance
  double distance_factor;                  // RoloDistanceFactor of the date
};

// The date's model from its geometry (phase angle, selenographic angles and
// the two distances, none of them a fill value).
RoloDateModel RoloModelOfDate(const RoloModel& model, const RoloGeometry& geometry);

// One calibrated channel of the SRF file, ready for the irradiance.
struct RoloModelChannel {
  std::string name;            // channel identifier, as in the SRF file
  RoloChannelWeights weights;  // meaningful when cause is empty
  std::string cause;           // why the channel has no irradiance; empty when it has
};

// The model and the instrument's channels: what every date of a run needs.
struct RoloInstrumentModel {
  RoloModel model;
  std::string srf_path;                    // the SRF file, named in reason lines
  std::vector<RoloModelChannel> channels;  // the SRF file's calibrated channels, in order
};

// Loads the project's tables and weighs every channel of chans (read from
// srf_path) into *instrument. A channel whose response cannot be integrated
// keeps its cause and no weights. Returns 1, with the table's file name in
// *file and the cause in *cause, when the tables cannot be loaded.
int RoloLoadInstrumentModel(const std::string& srf_path, const stList_Chans& chans,
                            RoloInstrumentModel* instrument, std::string* file, std::string* cause);

#endif  // ROLO_ROLO_MODEL_H_
