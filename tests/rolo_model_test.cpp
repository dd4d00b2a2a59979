// The lunar model: its loader on the project's tables and on damaged ones, the
// order of the libration terms, the Apollo-shaped spectrum, the channel
// irradiance against its closed forms, and the reference values of another
// team's implementation.
#include "rolo/rolo_model.h"

#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "rolo/rolo_data.h"
#include "test_support.h"

using kalmo_test::CaseName;
using kalmo_test::ReadFixture;
using kalmo_test::Replace;

namespace {

// The constants of the other team's implementation, made from the project's
// table by renaming rows only: c1 <-> c2, c3 <-> c4, and their solid angle.
std::string OtherTeamConstants(const std::string& constants) {
  std::istringstream lines(constants);
  std::string out;
  std::string line;
  while (std::getline(lines, line)) {
    // The name runs up to the first comma and rest keeps that comma and the values, so a line
    // without a comma becomes all name and an empty rest.
    const std::string name = line.substr(0, line.find(','));
    const std::string rest = line.substr(name.size());
    // Dropping the project's own row leaves the renamed RimoApp row as the only
    // moon_solid_angle_sr; keeping both would fail the load with a "more than one row" cause, as
    // the TwiceAConstant case shows.
    if (name == "moon_solid_angle_sr") continue;
    const std::string renamed = name == "c1"                            ? "c2"
                                : name == "c2"                          ? "c1"
                                : name == "c3"                          ? "c4"
                                : name == "c4"                          ? "c3"
                                : name == "moon_solid_angle_rimoapp_sr" ? "moon_solid_angle_sr"
                                                                        : name;
    // Every line, including a last line that had no line end, comes out ending in "\n".
    out += renamed + rest + "\n";
  }
  return out;
}

// Loads with EXPECT rather than ASSERT, so a failed load reports the table file and cause but
// still returns the model and lets the test go on.
RoloModel Load(const RoloTableTexts& texts) {
  RoloModel model;
  std::string file;
  std::string cause;
  EXPECT_EQ(LoadRoloModel(texts, &model, &file, &cause), 0) << file << ": " << cause;
  return model;
}

RoloGeometry Geometry(double phase, double obs_lat, double obs_lon, double sun_lon,
                      double dist_sun_au, double dist_obs_km) {
  // Value-initialised, so every field not set below is zero.
  RoloGeometry geometry{};
  geometry.phase_ang = phase;
  geometry.sat_selen_lat = obs_lat;
  geometry.sat_selen_lon = obs_lon;
  geometry.sun_selen_lon = sun_lon;
  geometry.dist_sun_moon = dist_sun_au;
  geometry.dist_sat_moon = dist_obs_km;
  return geometry;
}

// The Moon's spectral irradiance, W m-2 nm-1, at one wavelength.
double PointIrradiance(const RoloModel& model, const RoloGeometry& geometry, double lambda_nm) {
  // Follows the model's chain for a single wavelength: band reflectances from the geometry, then
  // Apollo ratios, then the smooth reflectance at lambda_nm, times the interpolated solar
  // irradiance and the distance factor.
  const std::vector<double> ratios = RoloApolloRatios(model, RoloBandReflectance(model, geometry));
  return RoloDistanceFactor(model, geometry.dist_sun_moon, geometry.dist_sat_moon) *
         RoloSmoothReflectance(model, ratios, lambda_nm) * RoloInterpolate(model.solar, lambda_nm);
}

// Wavelengths are in micrometres; lambda_um must not be empty, because dChan_Lambda takes its
// first sample, not the centre of the response.
stChannel Channel(const std::vector<double>& lambda_um, const std::vector<double>& srf) {
  stChannel channel;
  channel.pcChan_Name = "C1";
  channel.dChan_Lambda = lambda_um[0];
  channel.pdChan_Lambda_SRF = lambda_um;
  channel.pdChan_SRF = srf;
  channel.iChan_Lambda_Num = static_cast<int>(lambda_um.size());
  return channel;
}

// The weights depend only on the channel and the model, so they are built first and then combined
// with the geometry's Apollo ratios and distance factor.
double ChannelIrradiance(const RoloModel& model, const stChannel& channel,
                         const RoloGeometry& geometry) {
  RoloChannelWeights weights;
  std::string cause;
  EXPECT_EQ(RoloChannelWeightsOf(model, channel, &weights, &cause), 0) << cause;
  return RoloChannelIrradiance(
      weights, RoloApolloRatios(model, RoloBandReflectance(model, geometry)),
      RoloDistanceFactor(model, geometry.dist_sun_moon, geometry.dist_sat_moon));
}

TEST(RoloModelLoad, ReadsTheProjectTables) {
  const RoloModel model = Load(RoloProjectTables());
  // Exact equality holds because each value is parsed from the same decimal text as the literal it
  // is compared with.
  ASSERT_EQ(model.bands.size(), 32u);
  EXPECT_EQ(model.bands[0].wavelength_nm, 350.0);
  EXPECT_EQ(model.bands[31].wavelength_nm, 2383.6);
  EXPECT_EQ(model.bands[0].a[3], -0.25578);
  EXPECT_EQ(model.bands[0].d[2], -0.01602);
  EXPECT_EQ(model.bands[31].apollo_factor, 0.9689);
  EXPECT_EQ(model.c[0], 0.00034115);
  EXPECT_EQ(model.c[3], 0.00066229);
  EXPECT_EQ(model.p[3], 16.7498);
  EXPECT_EQ(model.moon_solid_angle_sr, 6.4236e-5);
  EXPECT_EQ(model.standard_sun_moon_au, 1.0);
  EXPECT_EQ(model.standard_moon_observer_km, 384400.0);
  EXPECT_EQ(model.soil.lambda_nm.size(), 451u);
  EXPECT_EQ(model.breccia.lambda_nm.front(), 347.998);
  EXPECT_EQ(model.solar.lambda_nm.front(), 330.5);
  EXPECT_EQ(model.solar.value.front(), 1.006);
}

struct LoadCase {
  std::string name;
  int table;             // index into kRoloTableFiles
  std::string from, to;  // an empty from: the table's whole text becomes to
  std::string cause;
};

// Replacements are anchored where needed: "\np4," only matches a row name at a line start. In
// Descending the second row's 355.1 becomes 349.9, below the first row's 350.0.
const LoadCase kLoadCases[] = {
    {"MissingColumn", 0, "apollo_factor", "apollo", "no column apollo_factor"},
    {"Descending", 0, "355.1", "349.9", "row 2: the wavelength does not ascend"},
    {"MissingConstant", 1, "\np4,", "\nq4,", "no row p4"},
    {"TwiceAConstant", 1, "\nc2,", "\nc1,", "more than one row c1"},
    {"SolidAngleZero", 1, "6.4236e-5", "0", "the constant moon_solid_angle_sr is not positive"},
    {"OneRowOnly", 3, "", "wavelength_nm,reflectance\n347.998,0.314064\n",
     "fewer than two rows of values"},
    {"NotANumber", 4, "1.006", "inf",
     "row 1 of column solar_irradiance_W_m-2_nm-1 is not a number: inf"},
};

class RoloModelLoadFails : public testing::TestWithParam<LoadCase> {};

TEST_P(RoloModelLoadFails, NamesTheTableAndCauseAndKeepsTheModel) {
  const LoadCase& c = GetParam();
  RoloTableTexts texts = RoloProjectTables();
  std::string* table = c.table == 0   ? &texts.bands
                       : c.table == 1 ? &texts.constants
                       : c.table == 2 ? &texts.soil
                       : c.table == 3 ? &texts.breccia
                                      : &texts.solar;
  *table = c.from.empty() ? c.to : Replace(*table, c.from, c.to);
  RoloModel model;
  // A sentinel that a failed load must leave untouched. Together with the empty bands checked
  // below, it shows that nothing is written into the model on failure.
  model.moon_solid_angle_sr = 42.0;
  std::string file;
  std::string cause;
  EXPECT_EQ(LoadRoloModel(texts, &model, &file, &cause), 1);
  EXPECT_EQ(file, kRoloTableFiles[c.table]);
  EXPECT_EQ(cause, c.cause);
  EXPECT_EQ(model.moon_solid_angle_sr, 42.0);
  EXPECT_TRUE(model.bands.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, RoloModelLoadFails, testing::ValuesIn(kLoadCases), CaseName());

// The libration terms read c1 * latitude + c2 * longitude + c3 * Phi * latitude
// + c4 * Phi * longitude (observer angles in degrees, Phi in radians).
TEST(RoloBandReflectance, LibrationTermsInThePublishedOrder) {
  const RoloModel model = Load(RoloProjectTables());
  // Moved and centred share phase and Sun longitude, so every other term cancels in the log of
  // their ratio. For {1, 0, 0}, phi is 0 and the expected shift is c[0] * 1 = 0.00034115.
  const double* c = model.c;
  const struct {
    double lat, lon, sun_lon_deg;
  } cases[] = {
      {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {-6.5, 0.0, 40.0}, {0.0, 7.25, -65.0}, {5.0, -3.0, 20.0}};
  for (const auto& k : cases) {
    const double phi = k.sun_lon_deg * M_PI / 180.0;
    const double expected = c[0] * k.lat + c[1] * k.lon + c[2] * phi * k.lat + c[3] * phi * k.lon;
    const std::vector<double> moved =
        RoloBandReflectance(model, Geometry(30.0, k.lat, k.lon, k.sun_lon_deg, 1.0, 4e5));
    const std::vector<double> centred =
        RoloBandReflectance(model, Geometry(30.0, 0.0, 0.0, k.sun_lon_deg, 1.0, 4e5));
    // The libration shift is the same for every band, so each band is held to the same expected
    // value.
    for (size_t band = 0; band < moved.size(); ++band) {
      EXPECT_NEAR(std::log(moved[band] / centred[band]), expected, 1e-14)
          << "lat " << k.lat << " lon " << k.lon << " band " << band + 1;
    }
  }
}

// R passes through every Apollo-adjusted band reflectance and, between bands,
// is the composite times the straight line through the band ratios.
TEST(RoloSmoothReflectance, PassesTheBandsAndFollowsTheComposite) {
  const RoloModel model = Load(RoloProjectTables());
  const std::vector<double> reflectance =
      RoloBandReflectance(model, Geometry(-35.0, 4.0, -6.0, 30.0, 1.0, 4e5));
  const std::vector<double> ratios = RoloApolloRatios(model, reflectance);
  const size_t n = model.bands.size();
  std::vector<double> band_lambda(n);
  std::vector<double> band_ratio(n);
  for (size_t k = 0; k < n; ++k) {
    const RoloBand& band = model.bands[k];
    band_lambda[k] = band.wavelength_nm;
    // The adjusted value A'_k is the band reflectance times its apollo_factor; dividing it by the
    // composite gives the ratio that the straight line is drawn through.
    const double adjusted = reflectance[k] * band.apollo_factor;
    band_ratio[k] = adjusted / ApolloComposite(model, band.wavelength_nm);
    EXPECT_NEAR(RoloSmoothReflectance(model, ratios, band.wavelength_nm) / adjusted, 1.0, 1e-14)
        << "band " << k + 1;
  }
  // Checks 221 wavelengths, 300 to 2500 nm in 10 nm steps, which lie inside, between and beyond
  // the bands.
  for (int i = 0; i <= 220; ++i) {
    const double lambda = 300.0 + 10.0 * i;
    // Outside the band range the line is held at the nearest end ratio. For example, 2390 nm lies
    // above 2383.6 nm and keeps band_ratio[n - 1].
    double line = lambda <= band_lambda[0] ? band_ratio[0] : band_ratio[n - 1];
    for (size_t k = 0; k + 1 < n; ++k) {
      // Each interval is open below and closed above, so a wavelength equal to band k + 1 takes t
      // = 1 and gets exactly that band's ratio.
      if (lambda > band_lambda[k] && lambda <= band_lambda[k + 1]) {
        const double t = (lambda - band_lambda[k]) / (band_lambda[k + 1] - band_lambda[k]);
        line = band_ratio[k] + t * (band_ratio[k + 1] - band_ratio[k]);
      }
    }
    EXPECT_NEAR(
        RoloSmoothReflectance(model, ratios, lambda) / (ApolloComposite(model, lambda) * line), 1.0,
        1e-13)
        << lambda << " nm";
  }
  // The composite's breccia part is held at its first value below 347.998 nm.
  EXPECT_DOUBLE_EQ(ApolloComposite(model, 300.0), 0.95 * 0.07254 + 0.05 * 0.314064);
}

// A flat response over a tiny interval around a band's wavelength sees that
// band alone: (Omega_M / pi) A'_k E_sun(lambda_k) at the standard distances.
TEST(RoloChannelIrradiance, NarrowFlatResponseAtEveryBand) {
  const RoloModel model = Load(RoloProjectTables());
  const RoloGeometry geometry = Geometry(12.0, -3.0, 5.0, -10.0, 1.0, 384400.0);
  const std::vector<double> reflectance = RoloBandReflectance(model, geometry);
  // At ±1e-8 µm (±0.01 nm), R and E_sun barely change across the interval, and the flat SRF's area
  // cancels. The leftover variation is why the tolerance is 1e-7 rather than near rounding.
  const double delta = 1e-8;  // micrometres
  for (size_t k = 0; k < model.bands.size(); ++k) {
    const RoloBand& band = model.bands[k];
    const double centre = band.wavelength_nm / 1000.0;
    const double expected = 1000.0 * model.moon_solid_angle_sr / M_PI * reflectance[k] *
                            band.apollo_factor * RoloInterpolate(model.solar, band.wavelength_nm);
    const double irradiance = ChannelIrradiance(
        model, Channel({centre - delta, centre, centre + delta}, {1.0, 1.0, 1.0}), geometry);
    EXPECT_NEAR(irradiance / expected, 1.0, 1e-7) << "band " << k + 1;
  }
}

// The date-independent weights give the trapezoid rule of SRF * R * E_sun over
// the samples, on irregular samples inside, between and beyond the bands.
TEST(RoloChannelIrradiance, EqualsTheTrapezoidOfTheSpectrum) {
  const RoloModel model = Load(RoloProjectTables());
  const RoloGeometry geometry = Geometry(55.0, 6.0, -7.0, 50.0, 0.99, 380000.0);
  const std::vector<double> ratios = RoloApolloRatios(model, RoloBandReflectance(model, geometry));
  // The first response starts at 300 nm, below the first band, and includes the 350 and 355.1 nm
  // bands. The second includes 2383.6 nm, the last band, and reaches past it to 2500 nm.
  const stChannel channels[] = {
      Channel({0.30, 0.3333, 0.35, 0.3551, 0.38, 0.405, 0.4123, 0.46, 0.51, 0.52},
              {0.0, 0.1, 0.4, 0.8, 1.0, 0.9, 0.95, 0.6, 0.2, 0.0}),
      Channel({2.2, 2.3, 2.3836, 2.42, 2.5}, {0.2, 1.0, 0.7, 0.5, 0.1}),
  };
  for (const stChannel& channel : channels) {
    double numerator = 0.0;
    double denominator = 0.0;
    const std::vector<double>& l = channel.pdChan_Lambda_SRF;
    const std::vector<double>& s = channel.pdChan_SRF;
    auto f = [&](size_t i) {
      return s[i] * RoloSmoothReflectance(model, ratios, 1000.0 * l[i]) *
             RoloInterpolate(model.solar, 1000.0 * l[i]);
    };
    // The spacing is in micrometres in both numerator and denominator, so it cancels and leaves
    // the mean in per-nanometre units.
    for (size_t i = 0; i + 1 < l.size(); ++i) {
      numerator += (l[i + 1] - l[i]) * (f(i) + f(i + 1)) / 2.0;
      denominator += (l[i + 1] - l[i]) * (s[i] + s[i + 1]) / 2.0;
    }
    const double expected =
        1000.0 * RoloDistanceFactor(model, geometry.dist_sun_moon, geometry.dist_sat_moon) *
        numerator / denominator;
    EXPECT_NEAR(ChannelIrradiance(model, channel, geometry) / expected, 1.0, 1e-13)
        << l.front() << " um";
  }
}

TEST(RoloChannelIrradiance, ScalesWithTheInverseSquaresOfTheDistances) {
  const RoloModel model = Load(RoloProjectTables());
  const stChannel channel = Channel({0.5, 0.55, 0.6, 0.65}, {0.5, 1.0, 1.0, 0.5});
  const double standard =
      ChannelIrradiance(model, channel, Geometry(40.0, 1.0, 2.0, 3.0, 1.0, 384400.0));
  const struct {
    double sun_au, observer_km;
  } cases[] = {{2.0, 384400.0}, {1.0, 42164.0}, {0.983, 356500.0}, {1.017, 406700.0}};
  for (const auto& k : cases) {
    // Expected ratio to the standard case. For example, 2 AU gives 0.25, and 42164 km gives
    // (384400 / 42164)^2, about 83.1. The tolerance is relative to this factor.
    const double factor = std::pow(1.0 / k.sun_au, 2) * std::pow(384400.0 / k.observer_km, 2);
    EXPECT_NEAR(
        ChannelIrradiance(model, channel, Geometry(40.0, 1.0, 2.0, 3.0, k.sun_au, k.observer_km)) /
            standard,
        factor, 1e-12 * factor)
        << k.sun_au << " AU, " << k.observer_km << " km";
  }
}

TEST(RoloChannelWeights, RefusesAResponseWithoutArea) {
  const RoloModel model = Load(RoloProjectTables());
  const struct {
    stChannel channel;
    std::string cause;
  } cases[] = {
      {Channel({0.5}, {1.0}), "fewer than two spectral response samples"},
      {Channel({0.5, 0.6, 0.7}, {0.0, 0.0, 0.0}),
       "the spectral response integrates to zero or is not finite"},
      {Channel({0.5, 0.6, 0.7}, {1.0, NAN, 1.0}),
       "the spectral response integrates to zero or is not finite"},
  };
  for (const auto& k : cases) {
    // A sentinel 7.0 in srf_integral that a refused channel must leave unchanged.
    RoloChannelWeights weights{{7.0}, 7.0};
    std::string cause;
    EXPECT_EQ(RoloChannelWeightsOf(model, k.channel, &weights, &cause), 1);
    EXPECT_EQ(cause, k.cause);
    EXPECT_EQ(weights.srf_integral, 7.0);
  }
}

// The other team's tables: their conventions (RimoApp constants) with this
// program's geometry for their ground observer at Valladolid (WGS84 geodetic
// position, taken as ITRF). At ROLO band wavelengths both spectra equal A'_k;
// elsewhere the Apollo shape departs from their straight line between bands,
// and below 350 nm the two differ by design (not compared).
class RoloReference : public testing::Test {
 protected:
  // The relative deviation allowed where the wavelength is exactly a band wavelength.
  static constexpr double kBandTolerance = 2e-4;
  // The relative deviation allowed at other wavelengths, where the two spectra have different
  // shapes.
  static constexpr double kShapeTolerance = 1.5e-2;
  // Above this phase angle in degrees, deviations are only recorded in worst_skipped_ and never
  // asserted.
  static constexpr double kMaxComparedPhase = 150.0;

  // Every test of the fixture uses the model rebuilt from the renamed constants, not the project's
  // own.
  RoloReference() {
    RoloTableTexts texts = RoloProjectTables();
    texts.constants = OtherTeamConstants(texts.constants);
    model_ = Load(texts);
  }

  // eraGd2gc takes east longitude and latitude in radians and height in metres, and returns
  // metres; dividing by 1000 gives the kilometres passed on here. The calendar date becomes a
  // Julian date, then seconds, with the whole hour added to give the utc that RoloComputeGeometry
  // takes.
  RoloGeometry ValladolidAt(int year, int month, int day, int hour) const {
    double djm0 = 0.0;
    double djm = 0.0;
    EXPECT_EQ(eraCal2jd(year, month, day, &djm0, &djm), 0);
    const double utc = (djm0 + djm - 2440587.5) * 86400.0 + hour * 3600.0;
    double xyz[3];
    EXPECT_EQ(eraGd2gc(ERFA_WGS84, -4.70583 * ERFA_DD2R, 41.6636 * ERFA_DD2R, 705.0, xyz), 0);
    RoloGeometry geometry;
    EXPECT_EQ(RoloComputeGeometry(utc, {xyz[0] / 1000.0, xyz[1] / 1000.0, xyz[2] / 1000.0},
                                  "ITRF93", "", &geometry),
              0);
    return geometry;
  }

  static RoloCsv Table(const std::string& name) {
    RoloCsv csv;
    std::string cause;
    // On a parse failure this returns an empty table, and the callers' ASSERTs on the row count
    // then stop the test.
    EXPECT_EQ(RoloParseCsv(ReadFixture("rolo_reference/" + name), &csv, &cause), 0) << cause;
    return csv;
  }

  // Checks one reference value and keeps the largest deviations.
  void Compare(const RoloGeometry& geometry, double lambda_nm, double reference,
               const std::string& where) {
    if (lambda_nm < 350.0) return;
    bool at_band = false;
    // A value counts as a band value only when its wavelength equals a band wavelength exactly as
    // parsed; any other wavelength is judged against the shape tolerance.
    for (const RoloBand& band : model_.bands) at_band |= band.wavelength_nm == lambda_nm;
    const double deviation =
        std::fabs(PointIrradiance(model_, geometry, lambda_nm) / reference - 1.0);
    if (at_band) {
      ++band_values_;
      EXPECT_LT(deviation, kBandTolerance) << where << ", " << lambda_nm << " nm";
      worst_band_ = std::max(worst_band_, deviation);
    } else if (geometry.phase_ang <= kMaxComparedPhase) {
      EXPECT_LT(deviation, kShapeTolerance) << where << ", " << lambda_nm << " nm";
      worst_shape_ = std::max(worst_shape_, deviation);
      ++shape_values_;
    } else {
      worst_skipped_ = std::max(worst_skipped_, deviation);
    }
  }

  // Prints the worst deviations as percentages with the counts behind them; the skipped count is
  // not kept.
  void Report(const char* table) const {
    std::printf(
        "%s: largest deviation %.4f %% at %d band values, %.4f %% at %d others "
        "(%.2f %% at phase angles above 150 deg, not compared)\n",
        table, 100.0 * worst_band_, band_values_, 100.0 * worst_shape_, shape_values_,
        100.0 * worst_skipped_);
  }

  // These totals accumulate over every Compare in one test; each TEST_F gets a fresh fixture, so
  // each table is reported on its own.
  RoloModel model_;
  double worst_band_ = 0.0;
  double worst_shape_ = 0.0;
  double worst_skipped_ = 0.0;
  int band_values_ = 0;
  int shape_values_ = 0;
};

TEST_F(RoloReference, RimoAppHourlyTable) {
  const RoloCsv csv = Table("rimoapp_2022_01_17.csv");
  ASSERT_EQ(csv.rows.size(), 24u);
  // Eight leading columns hold the date, hour and geometry; the remaining 239 are named by their
  // wavelengths in nm.
  ASSERT_EQ(csv.columns.size(), 8u + 239u);
  for (const std::vector<std::string>& row : csv.rows) {
    const RoloGeometry geometry =
        ValladolidAt(std::stoi(row[0]), std::stoi(row[1]), std::stoi(row[2]), std::stoi(row[3]));
    const std::string where = "2022-01-17 " + row[3] + " h";
    // The reference phase is signed, so only its magnitude is compared, to within 0.01 degrees.
    EXPECT_NEAR(geometry.phase_ang, std::fabs(std::stod(row[6])), 0.01) << where;
    for (size_t i = 8; i < row.size(); ++i) {
      // The column header is parsed as the wavelength for that column's values.
      Compare(geometry, std::stod(csv.columns[i]), std::stod(row[i]), where);
    }
  }
  Report("RimoApp");
}

TEST_F(RoloReference, RimopyValues) {
  const RoloCsv csv = Table("rimopy_aemet.csv");
  ASSERT_EQ(csv.rows.size(), 21u);
  for (const std::vector<std::string>& row : csv.rows) {
    int year = 0, month = 0, day = 0, hour = 0;
    // The time stamp must yield all four fields. Row columns 4 and 5 give the wavelength in nm and
    // the reference irradiance.
    ASSERT_EQ(std::sscanf(row[0].c_str(), "%d-%d-%dT%d:00:00", &year, &month, &day, &hour), 4);
    Compare(ValladolidAt(year, month, day, hour), std::stod(row[4]), std::stod(row[5]), row[0]);
  }
  Report("rimopy");
}

}  // namespace
