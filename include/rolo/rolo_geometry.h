// The observation geometry of the ROLO lunar model for one date: Sun and Moon
// from ERFA's ephemerides, the satellite position brought into the celestial
// frame, and the selenographic coordinates of the observer and of the Sun in
// the Moon's mean-Earth frame (IAU rotation model of the Moon). Pure: reads
// only its arguments and the compiled-in rotation tables, logs nothing.
#ifndef ROLO_ROLO_GEOMETRY_H_
#define ROLO_ROLO_GEOMETRY_H_

#include <array>
#include <string>

#include "KALMO_INIT_STRUCT.h"

// The kinds of reference frame a satellite position may be given in.
enum class RoloFrame {
  kUnknown,
  kEarthFixed,  // ITRF93, ITRF, ITRS, ECEF: rotates with the Earth
  kCelestial,   // J2000, EME2000, GCRS, ICRF: taken as the GCRS
};

// The kind of the frame named name, compared without case and without
// trailing NULs or blanks ("j2000  " is J2000; " J2000" is unknown).
RoloFrame RoloParseFrame(const std::string& name);

// Geometry of one observation. Positions are geocentric, in km, in the
// frame asked for; angles in degrees. Every number starts as the fill value.
struct RoloGeometry {
  std::string reason;  // why it was not computed; empty when it was
  std::array<double, 3> sat_pos = {d_FillValue, d_FillValue, d_FillValue};   // satellite, km
  std::array<double, 3> sun_pos = {d_FillValue, d_FillValue, d_FillValue};   // Sun, km
  std::array<double, 3> moon_pos = {d_FillValue, d_FillValue, d_FillValue};  // Moon, km
  double sat_selen_lat = d_FillValue;  // sub-observer latitude, planetocentric, [-90, 90]
  double sat_selen_lon = d_FillValue;  // sub-observer longitude, east-positive, (-180, 180]
  double dist_sat_moon = d_FillValue;  // observer to Moon centre, km
  double sun_selen_lat = d_FillValue;  // sub-solar latitude, planetocentric, [-90, 90]
  double sun_selen_lon = d_FillValue;  // sub-solar longitude, east-positive, (-180, 180]
  double dist_sun_moon = d_FillValue;  // Sun centre to Moon centre, AU (149597870.7 km)
  double phase_ang = d_FillValue;      // angle Sun-Moon-observer at the Moon centre, [0, 180]
};

// Computes the geometry at utc_seconds (seconds since 1970-01-01T00:00:00Z,
// UTC) of a satellite at sat_pos_km in frame sat_frame, with the three
// positions expressed in out_frame (sat_frame when out_frame is empty; a
// position already in a frame of out_frame's kind is copied unchanged).
// UT1 is taken equal to UTC and polar motion as zero. Returns 0, or 1 with
// geometry->reason set and every number of *geometry the fill value when the
// time is not within 1960-01-01 to 2099-12-31 UTC (or not a number), a
// position component is the fill value -999.0 or not a number, or a frame
// name is unknown.
int RoloComputeGeometry(double utc_seconds, const std::array<double, 3>& sat_pos_km,
                        const std::string& sat_frame, const std::string& out_frame,
                        RoloGeometry* geometry);

#endif  // ROLO_ROLO_GEOMETRY_H_
