// The observation geometry against reference values computed with JPL
// ephemerides and SPICE by others, and its handling of frames, times and
// positions it cannot use.
#include "rolo/rolo_geometry.h"

#include <erfa.h>
#include <erfam.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include <gtest/gtest.h>

#include "rolo/rolo_data.h"
#include "test_support.h"

namespace {

// Seconds since 1970 of "YYYY-MM-DDThh:mm:ss" (UTC).
double EpochSeconds(const std::string& iso) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  EXPECT_EQ(std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s), 6) << iso;
  double djm0 = 0.0, djm = 0.0;
  eraCal2jd(y, mo, d, &djm0, &djm);
  return (djm0 + djm - 2440587.5) * 86400.0 + h * 3600.0 + mi * 60.0 + s;
}

// The ITRF position in km of a WGS84 geodetic point (degrees, km).
std::array<double, 3> Geodetic(double lat_deg, double lon_deg, double height_km) {
  double xyz[3];
  EXPECT_EQ(eraGd2gc(ERFA_WGS84, lon_deg * ERFA_DD2R, lat_deg * ERFA_DD2R, height_km * 1000.0,
                     xyz), 0);
  return {xyz[0] / 1000.0, xyz[1] / 1000.0, xyz[2] / 1000.0};
}

// Planetographic latitude on the Moon ellipsoid of the spicedmoon cases
// (1738.1 km equatorial, 1736 km polar radius) of a planetocentric one.
double Planetographic(double lat_deg) {
  const double ratio = (1738.1 / 1736.0) * (1738.1 / 1736.0);
  return std::atan(ratio * std::tan(lat_deg * ERFA_DD2R)) * ERFA_DR2D;
}

// How each case of geometry.csv places its observer, as its README says; the
// ground observers of the reference used an approximate Earth rotation (or
// another ellipsoid), hence their wider distance tolerance.
struct ReferenceCase {
  const char* name;
  std::array<double, 3> position;  // km
  const char* frame;
  double distance_tolerance_km;
  bool planetographic;  // latitudes given on the ellipsoid
};

const std::array<double, 3> kGround21 = Geodetic(21.0, 21.0, 2.4);
const std::array<double, 3> kGround40 = Geodetic(40.0, -3.5, 0.7);
const std::array<double, 3> kGeocentre = {0.0, 0.0, 0.0};

const ReferenceCase kReferenceCases[] = {
    {"naif_moon_060721", kGeocentre, "J2000", 5.0, false},
    {"naif_moon_080317", kGeocentre, "J2000", 5.0, false},
    {"lime_spice_adapter_2022_01_17", kGround21, "ITRF93", 10.0, false},
    {"lime_spice_adapter_2022_02_16", kGround21, "ITRF93", 10.0, false},
    {"spicedmoon_readme_get_moon_datas_xyzs", {4510.0, 3480.0, 4060.0}, "J2000", 5.0, true},
    {"spicedmoon_readme_get_moon_datas_llhs", kGround40, "ITRF93", 10.0, true},
    {"spicedmoon_readme_get_moon_datas", kGround40, "ITRF93", 10.0, true},
    {"spicedmoon_readme_get_sun_moon_datas", kGeocentre, "J2000", 5.0, true},
};

// Quantities of the table that the geometry does not produce: time scale,
// body-frame components (their distance and angles are checked), topocentric
// angles and the geodetic conversion of the test's own inputs.
const char* const kNotGeometry[] = {
    "et_tdb_seconds_past_j2000", "earth_minus_moon_x_moon_me", "earth_minus_moon_y_moon_me",
    "earth_minus_moon_z_moon_me", "earth_minus_moon_x_moon_pa", "earth_minus_moon_y_moon_pa",
    "earth_minus_moon_z_moon_pa", "moon_azimuth", "moon_zenith_angle", "ecef_x", "ecef_y",
    "ecef_z"};

TEST(RoloGeometry, MatchesTheReferenceTables) {
  RoloCsv table;
  std::string cause;
  ASSERT_EQ(RoloParseCsv(kalmo_test::ReadFixture("rolo_reference/geometry.csv"), &table, &cause),
            0) << cause;
  const int c_case = RoloCsvColumn(table, "case");
  const int c_utc = RoloCsvColumn(table, "utc");
  const int c_quantity = RoloCsvColumn(table, "quantity");
  const int c_unit = RoloCsvColumn(table, "unit");
  std::vector<double> values;
  ASSERT_EQ(RoloCsvNumbers(table, "value", &values, &cause), 0) << cause;

  std::map<std::string, double> worst;  // largest deviation of each quantity
  size_t checked = 0;
  for (size_t row = 0; row < table.rows.size(); ++row) {
    const std::vector<std::string>& fields = table.rows[row];
    const std::string& name = fields[static_cast<size_t>(c_case)];
    const std::string& quantity = fields[static_cast<size_t>(c_quantity)];
    const std::string& unit = fields[static_cast<size_t>(c_unit)];
    bool skipped = false;
    for (const char* other : kNotGeometry) skipped = skipped || quantity == other;
    if (skipped) continue;
    SCOPED_TRACE(name + " " + quantity);
    const ReferenceCase* c = nullptr;
    for (const ReferenceCase& candidate : kReferenceCases) {
      if (name == candidate.name) c = &candidate;
    }
    ASSERT_NE(c, nullptr) << "case without observer";
    RoloGeometry g;
    ASSERT_EQ(RoloComputeGeometry(EpochSeconds(fields[static_cast<size_t>(c_utc)]), c->position,
                                  c->frame, "", &g), 0) << g.reason;
    const double lat_scale = c->planetographic ? 1.0 : 0.0;
    const auto latitude = [&](double planetocentric) {
      return lat_scale > 0.0 ? Planetographic(planetocentric) : planetocentric;
    };
    const double reference = unit == "rad" ? values[row] * ERFA_DR2D : values[row];
    double computed = 0.0;
    double tolerance = 0.0;
    std::string group = quantity;
    if (quantity == "sub_earth_selenographic_longitude" ||
        quantity == "observer_selenographic_longitude") {
      computed = g.sat_selen_lon, tolerance = 0.01, group = "sat_selen_lon";
    } else if (quantity == "sub_earth_selenographic_latitude" ||
               quantity == "observer_selenographic_latitude") {
      computed = latitude(g.sat_selen_lat), tolerance = 0.01, group = "sat_selen_lat";
    } else if (quantity == "sun_selenographic_longitude") {
      computed = g.sun_selen_lon, tolerance = 0.01, group = "sun_selen_lon";
    } else if (quantity == "sun_selenographic_latitude") {
      computed = latitude(g.sun_selen_lat), tolerance = 0.01, group = "sun_selen_lat";
    } else if (quantity == "moon_earth_distance" || quantity == "distance_observer_moon") {
      computed = g.dist_sat_moon, tolerance = c->distance_tolerance_km, group = "dist_sat_moon";
    } else if (quantity == "distance_sun_moon") {
      // The km value is compared in AU too (the reference's own AU differs
      // from ERFA's by 6e-10 relative).
      computed = g.dist_sun_moon, tolerance = 1e-6, group = "dist_sun_moon";
      if (unit == "km") computed *= ERFA_DAU / 1000.0, tolerance *= ERFA_DAU / 1000.0;
    } else if (quantity == "phase_angle_absolute") {
      computed = g.phase_ang, tolerance = 0.002, group = "phase_ang";
    } else if (quantity == "phase_angle_signed") {
      // Waxing or waning from the longitudes: sign(-sin(Sun lon - observer lon)).
      const double sign =
          -std::sin((g.sun_selen_lon - g.sat_selen_lon) * ERFA_DD2R) < 0.0 ? -1.0 : 1.0;
      computed = sign * g.phase_ang, tolerance = 0.002, group = "phase_ang";
    } else {
      ADD_FAILURE() << "quantity not checked";
      continue;
    }
    EXPECT_NEAR(computed, reference, tolerance);
    // The largest deviations, in the unit compared, per quantity (ground
    // observers apart for the distance).
    const std::string key = group + (group == "dist_sat_moon" && c->distance_tolerance_km > 5.0
                                         ? " ground"
                                         : "") +
                            (unit == "km" ? " (km)" : group == "dist_sun_moon" ? " (au)" : " (deg)");
    worst[key] = std::max(worst[key], std::fabs(computed - reference));
    ++checked;
  }
  EXPECT_EQ(checked, 35u);
  for (const auto& entry : worst) {
    std::printf("largest deviation %-28s %.6g\n", entry.first.c_str(), entry.second);
  }
}

// The same satellite given in the Earth-fixed and in the celestial frame (the
// conversion done here with ERFA directly) has the same geometry, and each
// position comes back in the frame asked for.
TEST(RoloGeometry, EarthFixedAndCelestialFramesAgree) {
  const double t = EpochSeconds("2025-01-15T21:30:00");
  const std::array<double, 3> itrf = {-35786.125, 22164.25, 12.5};
  double utc1 = 0.0, utc2 = 0.0, tai1 = 0.0, tai2 = 0.0, tt1 = 0.0, tt2 = 0.0;
  ASSERT_EQ(eraDtf2d("UTC", 2025, 1, 15, 21, 30, 0.0, &utc1, &utc2), 0);
  eraUtctai(utc1, utc2, &tai1, &tai2);
  eraTaitt(tai1, tai2, &tt1, &tt2);
  double rc2t[3][3];
  eraC2t06a(tt1, tt2, utc1, utc2, 0.0, 0.0, rc2t);
  double p[3] = {itrf[0], itrf[1], itrf[2]};
  double gcrs[3];
  eraTrxp(rc2t, p, gcrs);
  const std::array<double, 3> celestial = {gcrs[0], gcrs[1], gcrs[2]};

  RoloGeometry from_itrf;
  RoloGeometry from_j2000;
  RoloGeometry back_in_itrf;
  ASSERT_EQ(RoloComputeGeometry(t, itrf, "ITRF93", "J2000", &from_itrf), 0);
  ASSERT_EQ(RoloComputeGeometry(t, celestial, "J2000", "", &from_j2000), 0);
  ASSERT_EQ(RoloComputeGeometry(t, celestial, "j2000", "itrf", &back_in_itrf), 0);
  const double pairs[][2] = {
      {from_itrf.sat_selen_lat, from_j2000.sat_selen_lat},
      {from_itrf.sat_selen_lon, from_j2000.sat_selen_lon},
      {from_itrf.dist_sat_moon, from_j2000.dist_sat_moon},
      {from_itrf.sun_selen_lat, from_j2000.sun_selen_lat},
      {from_itrf.sun_selen_lon, from_j2000.sun_selen_lon},
      {from_itrf.dist_sun_moon, from_j2000.dist_sun_moon},
      {from_itrf.phase_ang, from_j2000.phase_ang},
  };
  for (const auto& pair : pairs) EXPECT_NEAR(pair[0], pair[1], 1e-9 * std::fabs(pair[1]) + 1e-12);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(from_itrf.sat_pos[i], celestial[i], 1e-6);
    EXPECT_EQ(from_j2000.sat_pos[i], celestial[i]);
    EXPECT_NEAR(from_itrf.moon_pos[i], from_j2000.moon_pos[i], 1e-6);
    EXPECT_NEAR(back_in_itrf.sat_pos[i], itrf[i], 1e-6);
  }
  // The Sun and Moon in the Earth-fixed frame turn with the Earth: same
  // distance, other components.
  const auto norm = [](const std::array<double, 3>& v) { return std::hypot(v[0], v[1], v[2]); };
  EXPECT_NEAR(norm(back_in_itrf.moon_pos), norm(from_j2000.moon_pos), 1e-6);
  EXPECT_GT(std::fabs(back_in_itrf.moon_pos[0] - from_j2000.moon_pos[0]), 1000.0);
}

TEST(RoloParseFrame, NamesWithoutCaseAndTrailingPadding) {
  const std::pair<std::string, RoloFrame> cases[] = {
      {"ITRF93", RoloFrame::kEarthFixed},   {"itrf", RoloFrame::kEarthFixed},
      {"ITRS", RoloFrame::kEarthFixed},     {std::string("ECEF\0\0", 6), RoloFrame::kEarthFixed},
      {"J2000", RoloFrame::kCelestial},     {"eme2000", RoloFrame::kCelestial},
      {"GCRS  ", RoloFrame::kCelestial},    {"Icrf", RoloFrame::kCelestial},
      {" J2000", RoloFrame::kUnknown},      {"J2000X", RoloFrame::kUnknown},
      {"TEME", RoloFrame::kUnknown},        {"", RoloFrame::kUnknown},
  };
  for (const auto& c : cases) EXPECT_EQ(RoloParseFrame(c.first), c.second) << c.first;
}

struct UnusableCase {
  const char* name;
  double time;
  std::array<double, 3> position;
  const char* frame;
  const char* out_frame;
  const char* reason;
};

const UnusableCase kUnusableCases[] = {
    {"UnknownFrame", 1.7e9, {7000.0, 0.0, 0.0}, "TEME", "", "unknown reference frame TEME"},
    {"UnknownOutputFrame", 1.7e9, {7000.0, 0.0, 0.0}, "J2000", "MOON_ME",
     "unknown reference frame MOON_ME"},
    {"FillPosition", 1.7e9, {7000.0, -999.0, 0.0}, "J2000", "",
     "satellite position missing (fill value or not a number)"},
    {"NanPosition", 1.7e9, {NAN, 0.0, 0.0}, "J2000", "",
     "satellite position missing (fill value or not a number)"},
    {"Before1960", -315619200.5, {7000.0, 0.0, 0.0}, "J2000", "",
     "observation time outside the supported range 1960-01-01 to 2099-12-31 UTC"},
    {"From2100", 4102444800.0, {7000.0, 0.0, 0.0}, "J2000", "",
     "observation time outside the supported range 1960-01-01 to 2099-12-31 UTC"},
    {"FillTime", -999.0 * 1e9, {7000.0, 0.0, 0.0}, "J2000", "",
     "observation time outside the supported range 1960-01-01 to 2099-12-31 UTC"},
    {"NanTime", NAN, {7000.0, 0.0, 0.0}, "J2000", "",
     "observation time outside the supported range 1960-01-01 to 2099-12-31 UTC"},
};

class RoloGeometryUnusable : public testing::TestWithParam<UnusableCase> {};

TEST_P(RoloGeometryUnusable, GivesTheReasonAndFillValues) {
  const UnusableCase& c = GetParam();
  RoloGeometry g;
  EXPECT_EQ(RoloComputeGeometry(c.time, c.position, c.frame, c.out_frame, &g), 1);
  EXPECT_EQ(g.reason, c.reason);
  for (double value : {g.sat_pos[0], g.sun_pos[1], g.moon_pos[2], g.sat_selen_lat,
                       g.sat_selen_lon, g.dist_sat_moon, g.sun_selen_lat, g.sun_selen_lon,
                       g.dist_sun_moon, g.phase_ang}) {
    EXPECT_EQ(value, -999.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RoloGeometryUnusable, testing::ValuesIn(kUnusableCases),
                         kalmo_test::CaseName());

// The first and last seconds of the supported range are computed, and the
// angles keep their ranges.
TEST(RoloGeometry, EdgesOfTheSupportedRange) {
  for (double t : {-315619200.0, 4102444799.0}) {
    RoloGeometry g;
    ASSERT_EQ(RoloComputeGeometry(t, {42164.0, 0.0, 0.0}, "ITRF93", "", &g), 0) << g.reason;
    EXPECT_EQ(g.reason, "");
    EXPECT_GE(g.phase_ang, 0.0);
    EXPECT_LE(g.phase_ang, 180.0);
    EXPECT_GT(g.sat_selen_lon, -180.0);
    EXPECT_LE(g.sat_selen_lon, 180.0);
    EXPECT_GT(g.dist_sun_moon, 0.97);
    EXPECT_LT(g.dist_sun_moon, 1.03);
  }
}

}  // namespace
