#include "rolo/rolo_geometry.h"

#include <erfa.h>
#include <erfam.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "rolo/rolo_data.h"

namespace {

// The supported times: from 1960-01-01 (the start of ERFA's table of
// TAI-UTC) to the end of 2099 (the span of ERFA's Earth ephemeris), as
// seconds since 1970-01-01T00:00:00Z.
constexpr double kFirstUtcSeconds = -315619200.0;
constexpr double kEndUtcSeconds = 4102444800.0;
constexpr char kTimeOutOfRange[] =
    "observation time outside the supported range 1960-01-01 to 2099-12-31 UTC";
constexpr char kPositionMissing[] = "satellite position missing (fill value or not a number)";
constexpr char kUnknownFrame[] = "unknown reference frame ";

constexpr double kSecondsPerDay = 86400.0;
constexpr double kUnixEpochJd = 2440587.5;
constexpr double kKmPerAu = ERFA_DAU / 1000.0;

// The IAU rotation model of the Moon, read from its two compiled-in tables.
struct MoonRotationModel {
  std::string fault;  // why the tables could not be read; empty when they were
  double alpha0_const = 0.0, alpha0_per_century = 0.0;
  double delta0_const = 0.0, delta0_per_century = 0.0;
  double w_const = 0.0, w_per_day = 0.0, w_per_day2 = 0.0;
  std::vector<double> e_const, e_rate, alpha0_sin, delta0_cos, w_sin;
};

MoonRotationModel LoadMoonRotationModel() {
  MoonRotationModel model;
  RoloCsv base;
  RoloCsv terms;
  std::string cause;
  const std::pair<const char*, double*> constants[] = {
      {"alpha0_const", &model.alpha0_const}, {"alpha0_per_century", &model.alpha0_per_century},
      {"delta0_const", &model.delta0_const}, {"delta0_per_century", &model.delta0_per_century},
      {"W_const", &model.w_const},           {"W_per_day", &model.w_per_day},
      {"W_per_day2", &model.w_per_day2}};
  const std::pair<const char*, std::vector<double>*> columns[] = {
      {"E_const_deg", &model.e_const},
      {"E_rate_deg_per_day", &model.e_rate},
      {"alpha0_sin_coeff_deg", &model.alpha0_sin},
      {"delta0_cos_coeff_deg", &model.delta0_cos},
      {"W_sin_coeff_deg", &model.w_sin}};
  int status = RoloLoadTable("iau_moon_rotation_base.csv", &base, &cause);
  for (const auto& constant : constants) {
    if (status == 0) status = RoloCsvValue(base, "name", constant.first, "value",
                                           constant.second, &cause);
  }
  if (status == 0) status = RoloLoadTable("iau_moon_rotation_terms.csv", &terms, &cause);
  for (const auto& column : columns) {
    if (status == 0) status = RoloCsvNumbers(terms, column.first, column.second, &cause);
  }
  if (status != 0) model.fault = "rotation model of the Moon unreadable: " + cause;
  return model;
}

const MoonRotationModel& MoonRotation() {
  static const MoonRotationModel model = LoadMoonRotationModel();
  return model;
}

// The rotation from the celestial axes to the Moon's mean-Earth axes at d
// days (TT, which stays within 2 ms of TDB) from J2000.0:
// R3(W) R1(90 deg - delta0) R3(90 deg + alpha0).
void MoonBodyMatrix(const MoonRotationModel& model, double d, double r[3][3]) {
  const double t = d / 36525.0;
  double alpha0 = model.alpha0_const + model.alpha0_per_century * t;
  double delta0 = model.delta0_const + model.delta0_per_century * t;
  double w = model.w_const + model.w_per_day * d + model.w_per_day2 * d * d;
  for (size_t i = 0; i < model.e_const.size(); ++i) {
    const double e = (model.e_const[i] + model.e_rate[i] * d) * ERFA_DD2R;
    alpha0 += model.alpha0_sin[i] * std::sin(e);
    delta0 += model.delta0_cos[i] * std::cos(e);
    w += model.w_sin[i] * std::sin(e);
  }
  eraIr(r);
  eraRz((90.0 + alpha0) * ERFA_DD2R, r);
  eraRx((90.0 - delta0) * ERFA_DD2R, r);
  eraRz(std::fmod(w, 360.0) * ERFA_DD2R, r);
}

// Planetocentric latitude and east-positive longitude (degrees, longitude in
// (-180, 180]) of the direction v in the Moon's axes.
void Selenographic(double body[3][3], const std::array<double, 3>& v, double* lat,
                   double* lon) {
  double p[3] = {v[0], v[1], v[2]};
  double in_body[3];
  eraRxp(body, p, in_body);
  double theta = 0.0;
  double phi = 0.0;
  eraC2s(in_body, &theta, &phi);
  *lat = phi * ERFA_DR2D;
  *lon = theta * ERFA_DR2D;
  if (*lon <= -180.0) *lon += 360.0;
}

std::array<double, 3> Minus(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

double Norm(const std::array<double, 3>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// rc2t * v (celestial to Earth-fixed) or its transpose (Earth-fixed to celestial).
std::array<double, 3> Rotate(double rc2t[3][3], const std::array<double, 3>& v, bool to_earth) {
  double p[3] = {v[0], v[1], v[2]};
  double out[3];
  if (to_earth) {
    eraRxp(rc2t, p, out);
  } else {
    eraTrxp(rc2t, p, out);
  }
  return {out[0], out[1], out[2]};
}

int Fail(const std::string& reason, RoloGeometry* geometry) {
  *geometry = RoloGeometry();
  geometry->reason = reason;
  return 1;
}

}  // namespace

RoloFrame RoloParseFrame(const std::string& name) {
  std::string upper = name;
  while (!upper.empty() && (upper.back() == '\0' || upper.back() == ' ')) upper.pop_back();
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (const char* earth : {"ITRF93", "ITRF", "ITRS", "ECEF"}) {
    if (upper == earth) return RoloFrame::kEarthFixed;
  }
  for (const char* celestial : {"J2000", "EME2000", "GCRS", "ICRF"}) {
    if (upper == celestial) return RoloFrame::kCelestial;
  }
  return RoloFrame::kUnknown;
}

int RoloComputeGeometry(double utc_seconds, const std::array<double, 3>& sat_pos_km,
                        const std::string& sat_frame, const std::string& out_frame,
                        RoloGeometry* geometry) {
  if (!(utc_seconds >= kFirstUtcSeconds && utc_seconds < kEndUtcSeconds)) {
    return Fail(kTimeOutOfRange, geometry);
  }
  for (double component : sat_pos_km) {
    if (!std::isfinite(component) || component == d_FillValue) {
      return Fail(kPositionMissing, geometry);
    }
  }
  const RoloFrame in_kind = RoloParseFrame(sat_frame);
  const RoloFrame out_kind = out_frame.empty() ? in_kind : RoloParseFrame(out_frame);
  if (in_kind == RoloFrame::kUnknown) return Fail(kUnknownFrame + sat_frame, geometry);
  if (out_kind == RoloFrame::kUnknown) return Fail(kUnknownFrame + out_frame, geometry);
  const MoonRotationModel& model = MoonRotation();
  if (!model.fault.empty()) return Fail(model.fault, geometry);

  // UTC as ERFA's two-part quasi Julian date, whole days first: the Unix
  // count has no leap seconds, so a day is always 86400 of its seconds.
  const double days = std::floor(utc_seconds / kSecondsPerDay);
  const double day_seconds = utc_seconds - days * kSecondsPerDay;
  int year = 0, month = 0, day = 0;
  double day_fraction = 0.0;
  double utc1 = 0.0, utc2 = 0.0, tai1 = 0.0, tai2 = 0.0, tt1 = 0.0, tt2 = 0.0;
  const int hour = static_cast<int>(day_seconds / 3600.0);
  const int minute = static_cast<int>((day_seconds - hour * 3600.0) / 60.0);
  const double second = day_seconds - hour * 3600.0 - minute * 60.0;
  // ERFA's "dubious year" warning (+1) only says that leap seconds after the
  // library's release are unknown: the last TAI-UTC is kept.
  if (eraJd2cal(kUnixEpochJd, days, &year, &month, &day, &day_fraction) != 0 ||
      eraDtf2d("UTC", year, month, day, hour, minute, second, &utc1, &utc2) < 0 ||
      eraUtctai(utc1, utc2, &tai1, &tai2) < 0 || eraTaitt(tai1, tai2, &tt1, &tt2) != 0) {
    return Fail(kTimeOutOfRange, geometry);
  }

  // Geocentric Moon (GCRS) and Sun (minus the Earth's heliocentric position),
  // geometric, in km. The ephemerides take TDB; TT differs by under 2 ms.
  double moon_pv[2][3];
  double earth_helio[2][3];
  double earth_bary[2][3];
  eraMoon98(tt1, tt2, moon_pv);
  eraEpv00(tt1, tt2, earth_helio, earth_bary);
  const std::array<double, 3> moon = {moon_pv[0][0] * kKmPerAu, moon_pv[0][1] * kKmPerAu,
                                      moon_pv[0][2] * kKmPerAu};
  const std::array<double, 3> sun = {-earth_helio[0][0] * kKmPerAu,
                                     -earth_helio[0][1] * kKmPerAu,
                                     -earth_helio[0][2] * kKmPerAu};

  // Celestial-to-terrestrial matrix (IAU 2006/2000A), UT1 = UTC, no polar
  // motion; only needed when an Earth-fixed frame is involved.
  double rc2t[3][3];
  if (in_kind == RoloFrame::kEarthFixed || out_kind == RoloFrame::kEarthFixed) {
    eraC2t06a(tt1, tt2, utc1, utc2, 0.0, 0.0, rc2t);
  }
  const std::array<double, 3> sat =
      in_kind == RoloFrame::kCelestial ? sat_pos_km : Rotate(rc2t, sat_pos_km, false);

  double body[3][3];
  MoonBodyMatrix(model, (tt1 - ERFA_DJ00) + tt2, body);
  const std::array<double, 3> moon_to_sat = Minus(sat, moon);
  const std::array<double, 3> moon_to_sun = Minus(sun, moon);
  RoloGeometry g;
  Selenographic(body, moon_to_sat, &g.sat_selen_lat, &g.sat_selen_lon);
  Selenographic(body, moon_to_sun, &g.sun_selen_lat, &g.sun_selen_lon);
  g.dist_sat_moon = Norm(moon_to_sat);
  g.dist_sun_moon = Norm(moon_to_sun) / kKmPerAu;
  double a[3] = {moon_to_sun[0], moon_to_sun[1], moon_to_sun[2]};
  double b[3] = {moon_to_sat[0], moon_to_sat[1], moon_to_sat[2]};
  g.phase_ang = eraSepp(a, b) * ERFA_DR2D;

  const bool to_earth = out_kind == RoloFrame::kEarthFixed;
  g.sat_pos = in_kind == out_kind ? sat_pos_km : to_earth ? Rotate(rc2t, sat, true) : sat;
  g.sun_pos = to_earth ? Rotate(rc2t, sun, true) : sun;
  g.moon_pos = to_earth ? Rotate(rc2t, moon, true) : moon;
  *geometry = g;
  return 0;
}
