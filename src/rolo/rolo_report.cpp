/*
 * Turns the per-date, per-channel observed and model lunar irradiances of one calibration file
 * into a CSV table, a text summary of ratio statistics and plots, all written next to that file.
 * KALMO_ROLO_REPORT derives every output path from the calibration path. It computes the
 * per-channel statistics once through ComputeChannelStats and hands the same statistics to the log
 * lines, the summary text and KALMO_ROLO_REPORT_PLOT. The irradiance arrays are flat and
 * date-major: date d and channel c sit at d × channel count + c. A failed write or plot makes the
 * return status 1 without stopping the other outputs.
 */
#include "rolo/rolo_report.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "KALMO_INIT_STRUCT.h"
#include "KALMO_REPORT.h"
#include "misc.h"
#include "rolo/rolo_plot.h"

namespace {

// Marks a ratio or phase that cannot be used: ReportRatio returns it, and NumberCell turns it into
// an empty cell.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

constexpr char kRoutine[] = "KALMO_ROLO_REPORT";
constexpr char kCannotWrite[] = "Cannot write the report file ";
constexpr char kCreated[] = "Created report file ";

// Twelve columns, in the same order as the cells ReportTable builds, so a change here needs the
// matching change there; rows end with CRLF like this header.
const char kTableHeader[] =
    "time_utc,date_s_since_1970,moon_obs_file,channel_name,central_wavelength_um,"
    "phase_ang_deg,sun_selen_lon_deg,sat_selen_lat_deg,sat_selen_lon_deg,"
    "irr_obs_W_m-2_um-1,irr_rolo_W_m-2_um-1,ratio_obs_rolo\r\n";

// A value counts as missing when it equals the fill value or is NaN or infinite; every cell and
// every ratio input passes through this test.
bool IsNone(double value) { return value == d_FillValue || !std::isfinite(value); }

// 17 significant digits give back the same double when read.
std::string NumberCell(double value) {
  // A missing value becomes an empty cell rather than the fill value or "nan".
  return IsNone(value) ? std::string() : StrPrintf("%.17g", value);
}

// A field quoted as RFC 4180 asks when it holds a separator, a quote or a
// line break; observation file names hold commas.
std::string TextCell(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string cell = "\"";
  for (char c : text) {
    // Each embedded quote is doubled, so a"b is written as "a""b".
    if (c == '"') cell += '"';
    cell += c;
  }
  return cell + "\"";
}

std::string TimeCell(double time) {
  if (IsNone(time)) return "";
  std::string calendar;
  // An empty conversion result gives an empty cell instead of a lone "Z"; otherwise the Z suffix
  // marks the time as UTC, as the column name says.
  epoch_time_in_calendar(time, &calendar);
  return calendar.empty() ? calendar : calendar + "Z";
}

// Ten significant digits, trailing zeros kept so that every figure shows them.
std::string Figure(double value) { return StrPrintf("%#.10g", value); }

}  // namespace

// Returns the text after the last '/', or the whole path when there is none; "dir/" gives an empty
// name.
std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Strips one trailing ".nc" if present and appends the six suffixes, e.g. "res/x_00.nc" gives
// "res/x_00_report.csv", "res/x_00_report.txt" and so on.
ReportPaths ReportPathsFor(const std::string& cal_path) {
  const std::string kNcEnding = ".nc";
  std::string base = cal_path;
  if (base.size() >= kNcEnding.size() &&
      base.compare(base.size() - kNcEnding.size(), kNcEnding.size(), kNcEnding) == 0) {
    base.resize(base.size() - kNcEnding.size());
  }
  return {base + "_report.csv", base + "_report.txt", base + "_report.dat",
          base + "_report.gp",  base + "_report.png", base + "_report.svg"};
}

// Precondition: both irradiance arrays hold dates × channels values. The model must be strictly
// positive; the negated test also rejects NaN. A non-finite quotient also gives NaN. Example: obs
// 2.0 and model 4.0 give 0.5, while model 0.0 gives NaN.
double ReportRatio(const ReportInput& input, size_t date, size_t chan) {
  const size_t at = date * input.channels.size() + chan;
  const double obs = input.irr_obs[at];
  const double model = input.irr_rolo[at];
  if (IsNone(obs) || IsNone(model) || !(model > 0.0)) return kNaN;
  const double ratio = obs / model;
  return std::isfinite(ratio) ? ratio : kNaN;
}

// Both ends are inclusive, and a missing phase is never in range.
bool InPhaseRange(const ReportInput& input, double phase) {
  return !IsNone(phase) && phase >= input.phase_min && phase <= input.phase_max;
}

// Keeps only dates with a usable time and ratio, in date order. A missing phase stays in as NaN,
// so the point still counts for the mean and trend while Correlate skips it.
std::vector<RatioPoint> ChannelPoints(const ReportInput& input, size_t chan) {
  std::vector<RatioPoint> points;
  for (size_t d = 0; d < input.dates.size(); ++d) {
    const ReportDate& date = input.dates[d];
    const double ratio = ReportRatio(input, d, chan);
    if (IsNone(date.time) || std::isnan(ratio)) continue;
    points.push_back({date.time, IsNone(date.phase_ang) ? kNaN : date.phase_ang, ratio});
  }
  return points;
}

// One entry per channel, in channel order, so callers index it with the same channel number as
// input.channels. Each entry holds statistics over all usable points and over those inside the
// phase range.
std::vector<ChannelStats> ComputeChannelStats(const ReportInput& input) {
  std::vector<ChannelStats> stats;
  for (size_t c = 0; c < input.channels.size(); ++c) {
    const std::vector<RatioPoint> all = ChannelPoints(input, c);
    std::vector<RatioPoint> in_range;
    for (const RatioPoint& p : all) {
      if (InPhaseRange(input, p.phase)) in_range.push_back(p);
    }
    stats.push_back({ComputeRatioStats(all), ComputeRatioStats(in_range)});
  }
  return stats;
}

// Writes one row per (date, channel) pair, date-major, including rows with missing values, which
// show as empty cells.
std::string ReportTable(const ReportInput& input) {
  std::string table = kTableHeader;
  const size_t n_chan = input.channels.size();
  for (size_t d = 0; d < input.dates.size(); ++d) {
    const ReportDate& date = input.dates[d];
    for (size_t c = 0; c < n_chan; ++c) {
      const ReportChannel& chan = input.channels[c];
      const std::string cells[] = {
          TimeCell(date.time),
          NumberCell(date.time),
          TextCell(date.obs_file),
          TextCell(chan.name),
          NumberCell(chan.central_wavelength),
          NumberCell(date.phase_ang),
          NumberCell(date.sun_selen_lon),
          NumberCell(date.sat_selen_lat),
          NumberCell(date.sat_selen_lon),
          NumberCell(input.irr_obs[d * n_chan + c]),
          NumberCell(input.irr_rolo[d * n_chan + c]),
          NumberCell(ReportRatio(input, d, c))};
      for (const std::string& cell : cells) {
        // A comma goes before every cell except the first; the first cell is recognised by
        // comparing its address with the array start.
        if (&cell != cells) table += ',';
        table += cell;
      }
      table += "\r\n";
    }
  }
  return table;
}

std::string AllDatesLabel() { return "all dates"; }

std::string InRangeLabel(const ReportInput& input) {
  // %g prints the bounds compactly, e.g. 2 and 90 give "phase 2-90 deg".
  return StrPrintf("phase %g-%g deg", input.phase_min, input.phase_max);
}

std::string StatsLine(const std::string& channel, const std::string& which,
                      const RatioStats& stats) {
  // n is printed even when it is zero. The mean needs one point and the standard deviation two,
  // matching when ComputeRatioStats fills them. An absent trend or correlation shows its reason
  // text instead.
  std::string line = StrPrintf("%s %s: n = %d", channel.c_str(), which.c_str(), stats.n);
  line += ", mean = " + (stats.n > 0 ? Figure(stats.mean) : std::string("none"));
  line += ", std = " + (stats.n > 1 ? Figure(stats.std_dev) : std::string("none"));
  line += ", trend = ";
  line += stats.has_trend ? Figure(stats.trend) + " +/- " + Figure(stats.trend_se) + " %/year"
                          : "none (" + stats.no_trend_reason + ")";
  line += ", correlation with phase angle = ";
  line += stats.has_corr ? Figure(stats.corr) : "none (" + stats.no_corr_reason + ")";
  return line;
}

// Definitions are built from the same constants FitTrend uses, so the text stays true if they
// change; then two lines follow for each channel.
std::string StatsText(const std::string& cal_name, const ReportInput& input,
                      const std::vector<ChannelStats>& stats) {
  const std::string in_range = InRangeLabel(input);
  std::string text =
      "Ratio of observed to model lunar irradiance, irr_obs / irr_rolo, per channel\n";
  text += "Calibration file: " + cal_name + "\n";
  text += StrPrintf("Channels: %zu, dates: %zu\n", input.channels.size(), input.dates.size());
  text += AllDatesLabel() + ": every date with both irradiances (the model's positive); " +
          in_range + ": those within the model's phase-angle range, ends included\n";
  text += "n: usable dates; mean, std: mean and standard deviation (n - 1) of the ratio\n";
  text += StrPrintf(
      "trend: least-squares slope of the ratio against time in years of %g days, divided "
      "by the mean ratio, in percent per year, +/- its standard error (none with fewer "
      "than %d dates or a span under %g days)\n",
      kDaysPerYear, kTrendMinDates, kTrendMinSpanDays);
  text += "correlation with phase angle: Pearson correlation of the ratio with the phase angle\n";
  for (size_t c = 0; c < stats.size(); ++c) {
    const std::string& name = input.channels[c].name;
    text += "\n" + StatsLine(name, AllDatesLabel(), stats[c].all) + "\n";
    text += StatsLine(name, in_range, stats[c].in_range) + "\n";
  }
  return text;
}

// Writes to a hidden ".<name>.tmp" in the target's directory, e.g. "out/a.csv" uses
// "out/.a.csv.tmp". It renames that file over the target only after both the write and the close
// succeed. On any failure the temporary is removed, the old target is left as it was, and the
// function returns 1.
int WriteFileWhole(const std::string& path, const std::string& text) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string temp = dir + "." + FileNameOf(path) + ".tmp";
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr) return 1;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // The close flushes, so it can fail too.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return 1;
  }
  return 0;
}

int KALMO_ROLO_REPORT(const std::string& cal_path, const ReportInput& input) {
  const ReportPaths paths = ReportPathsFor(cal_path);
  const std::vector<ChannelStats> stats = ComputeChannelStats(input);
  int status = 0;
  // Logs each outcome and only ever sets status to 1, so a later success cannot clear an earlier
  // failure.
  const auto write = [&](const std::string& path, const std::string& text) {
    if (WriteFileWhole(path, text) != 0) {
      KALMO_REPORT_PRINT_MESSAGE(kRoutine, kCannotWrite + path);
      status = 1;
      return;
    }
    KALMO_REPORT_PRINT_MESSAGE(kRoutine, kCreated + path);
  };
  write(paths.table, ReportTable(input));
  const std::string in_range = InRangeLabel(input);
  for (size_t c = 0; c < stats.size(); ++c) {
    const std::string& name = input.channels[c].name;
    KALMO_REPORT_PRINT_MESSAGE(kRoutine, StatsLine(name, AllDatesLabel(), stats[c].all));
    KALMO_REPORT_PRINT_MESSAGE(kRoutine, StatsLine(name, in_range, stats[c].in_range));
  }
  write(paths.stats, StatsText(FileNameOf(cal_path), input, stats));
  // A plot failure also turns the status into 1, after the table and text have been attempted.
  if (KALMO_ROLO_REPORT_PLOT(paths, FileNameOf(cal_path), input, stats) != 0) status = 1;
  return status;
}
