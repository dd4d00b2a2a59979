/*
 * Summarises a channel's observed-to-model ratio points: count, mean, sample standard deviation, a
 * least-squares trend in percent per year with its standard error, and the Pearson correlation
 * with phase angle. ComputeRatioStats sets the time range and both means first, because FitTrend
 * centres on mean_time and divides by mean. It then runs FitTrend and Correlate. Each of these
 * either sets its has_ flag and values or leaves a reason string.
 */
#include "rolo/rolo_stats.h"

#include <cmath>
#include <limits>

#include "misc.h"

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Mean of values taken as offsets from values[0]: identical values give that
// value exactly, and large values (times in seconds since 1970) keep their
// small differences.
double ShiftedMean(const std::vector<double>& values) {
  double sum = 0.0;
  // Precondition: values is not empty; both callers ensure this. Example: {1e9, 1e9 + 2} sums
  // offsets 0 and 2, giving 1e9 + 1.
  for (double v : values) sum += v - values[0];
  return values[0] + sum / static_cast<double>(values.size());
}

// Pearson correlation of y with x over the points that have an x, or the
// reason there is none.
void Correlate(const std::vector<RatioPoint>& points, RatioStats* stats) {
  std::vector<double> x;
  std::vector<double> y;
  for (const RatioPoint& p : points) {
    // Points with a NaN phase are dropped together with their ratio, so x and y stay paired.
    if (std::isfinite(p.phase)) {
      x.push_back(p.phase);
      y.push_back(p.ratio);
    }
  }
  if (x.size() < 3) {
    stats->no_corr_reason = "fewer than 3 dates with a phase angle";
    return;
  }
  const double mx = ShiftedMean(x);
  const double my = ShiftedMean(y);
  double sxx = 0.0, syy = 0.0, sxy = 0.0;
  for (size_t i = 0; i < x.size(); ++i) {
    sxx += (x[i] - mx) * (x[i] - mx);
    syy += (y[i] - my) * (y[i] - my);
    sxy += (x[i] - mx) * (y[i] - my);
  }
  // A zero variance would make the denominator zero, so each such case gets its own reason
  // instead.
  if (sxx == 0.0) {
    stats->no_corr_reason = "the phase angle does not vary";
  } else if (syy == 0.0) {
    stats->no_corr_reason = "the ratio does not vary";
  } else {
    stats->has_corr = true;
    // Rounding can push a perfect correlation a hair beyond 1.
    stats->corr = std::fmax(-1.0, std::fmin(1.0, sxy / std::sqrt(sxx * syy)));
  }
}

// Least-squares line of the ratio against time in years, or the reason there
// is none. Needs mean and mean_time set.
void FitTrend(const std::vector<RatioPoint>& points, RatioStats* stats) {
  const double span_days = (stats->last_time - stats->first_time) / kSecondsPerDay;
  if (stats->n < kTrendMinDates) {
    stats->no_trend_reason = StrPrintf("fewer than %d dates", kTrendMinDates);
    return;
  }
  // Written negated so that a NaN span is also rejected.
  if (!(span_days >= kTrendMinSpanDays)) {
    stats->no_trend_reason =
        StrPrintf("dates span %.10g days, less than %g", span_days, kTrendMinSpanDays);
    return;
  }
  if (stats->mean == 0.0) {
    stats->no_trend_reason = "the mean ratio is zero";
    return;
  }
  const double seconds_per_year = kDaysPerYear * kSecondsPerDay;
  double sxx = 0.0, sxy = 0.0;
  for (const RatioPoint& p : points) {
    const double dt = (p.time - stats->mean_time) / seconds_per_year;
    sxx += dt * dt;
    sxy += dt * (p.ratio - stats->mean);
  }
  // Centring time on its mean makes the fitted intercept equal the mean ratio, so the slope is sxy
  // / sxx alone.
  const double slope = sxy / sxx;
  double ssr = 0.0;
  for (const RatioPoint& p : points) {
    const double dt = (p.time - stats->mean_time) / seconds_per_year;
    const double residual = p.ratio - stats->mean - slope * dt;
    ssr += residual * residual;
  }
  // n − 2 degrees of freedom, for the two fitted parameters.
  const double slope_se = std::sqrt(ssr / static_cast<double>(stats->n - 2) / sxx);
  stats->has_trend = true;
  stats->slope = slope;
  // Example: a slope of −0.01 per year with a mean of 0.98 gives about −1.02 %/year; fabs keeps
  // the error positive when the mean is negative.
  stats->trend = 100.0 * slope / stats->mean;
  stats->trend_se = 100.0 * slope_se / std::fabs(stats->mean);
}

}  // namespace

RatioStats ComputeRatioStats(const std::vector<RatioPoint>& points) {
  RatioStats stats;
  stats.n = static_cast<int>(points.size());
  // NaN defaults make fields that are never computed appear as missing.
  stats.mean = kNaN;
  stats.std_dev = kNaN;
  stats.first_time = kNaN;
  stats.last_time = kNaN;
  stats.mean_time = kNaN;
  if (points.empty()) {
    // The same reason texts the later checks would give, since FitTrend and Correlate are not run.
    stats.no_trend_reason = StrPrintf("fewer than %d dates", kTrendMinDates);
    stats.no_corr_reason = "fewer than 3 dates with a phase angle";
    return stats;
  }
  std::vector<double> times;
  std::vector<double> ratios;
  for (const RatioPoint& p : points) {
    times.push_back(p.time);
    ratios.push_back(p.ratio);
  }
  stats.first_time = times[0];
  stats.last_time = times[0];
  for (double t : times) {
    stats.first_time = std::fmin(stats.first_time, t);
    stats.last_time = std::fmax(stats.last_time, t);
  }
  stats.mean = ShiftedMean(ratios);
  stats.mean_time = ShiftedMean(times);
  if (stats.n >= 2) {
    double ss = 0.0;
    for (double r : ratios) ss += (r - stats.mean) * (r - stats.mean);
    // Sample standard deviation, dividing by n − 1; it stays NaN for a single point.
    stats.std_dev = std::sqrt(ss / static_cast<double>(stats.n - 1));
  }
  FitTrend(points, &stats);
  Correlate(points, &stats);
  return stats;
}
