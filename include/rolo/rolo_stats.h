// Statistics of the ratio of observed to model lunar irradiance of one
// channel: count, mean and spread, drift in time and dependence on the phase
// angle. Pure computation: reads vectors, writes nothing, logs nothing.
#ifndef ROLO_ROLO_STATS_H_
#define ROLO_ROLO_STATS_H_

#include <string>
#include <vector>

// One usable date of a channel: both irradiances known and the model's
// positive, so the ratio irr_obs / irr_rolo is a finite number.
struct RatioPoint {
  double time;   // observation time, seconds since 1970-01-01T00:00:00Z
  double phase;  // phase angle, degrees; NaN when the date has none
  double ratio;  // irr_obs / irr_rolo
};

// Fewest dates, and shortest span of dates (days), that a trend needs.
constexpr int kTrendMinDates = 3;
constexpr double kTrendMinSpanDays = 30.0;
// Length of the year the trend is expressed in, days.
constexpr double kDaysPerYear = 365.25;

struct RatioStats {
  int n = 0;                  // usable dates
  double mean = 0.0;          // mean ratio (NaN when n is 0)
  double std_dev = 0.0;       // standard deviation with n - 1 (NaN when n < 2)
  double first_time = 0.0;    // earliest and latest usable date, seconds since 1970
  double last_time = 0.0;
  double mean_time = 0.0;     // mean time of the usable dates, seconds since 1970
  bool has_trend = false;     // false: no_trend_reason says why
  double slope = 0.0;         // least-squares slope of the ratio, per year
  double trend = 0.0;         // slope / mean ratio, percent per year
  double trend_se = 0.0;      // standard error of trend, percent per year
  std::string no_trend_reason;
  bool has_corr = false;      // false: no_corr_reason says why
  double corr = 0.0;          // Pearson correlation of the ratio with the phase angle
  std::string no_corr_reason;
};

// The statistics of the given points, in any order. The trend needs
// kTrendMinDates dates over at least kTrendMinSpanDays and a non-zero mean;
// the correlation three dates with a phase angle and a spread in both phase
// angle and ratio. Values are accumulated around the first point, so a
// constant ratio has exactly zero spread and zero trend.
RatioStats ComputeRatioStats(const std::vector<RatioPoint>& points);

#endif  // ROLO_ROLO_STATS_H_
