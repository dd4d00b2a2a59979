// The calibration report of one completed calibration file: observed against
// model irradiance per date and channel as a CSV table, the ratio's
// statistics per channel in the log and a text file, and a plot. The report
// files sit beside the calibration file, named after it.
#ifndef ROLO_ROLO_REPORT_H_
#define ROLO_ROLO_REPORT_H_

#include <string>
#include <vector>

#include "rolo/rolo_stats.h"

// One observation date of a calibration file. Every value may be the fill
// value -999.0 (or NaN), meaning "none".
struct ReportDate {
  double time;           // observation time, seconds since 1970-01-01T00:00:00Z
  std::string obs_file;  // name of the observation file
  double phase_ang;      // phase angle, degrees
  double sun_selen_lon;  // selenographic longitude of the Sun, degrees
  double sat_selen_lat;  // selenographic latitude of the observer, degrees
  double sat_selen_lon;  // selenographic longitude of the observer, degrees
};

// One channel of a calibration file.
struct ReportChannel {
  std::string name;           // channel name
  double central_wavelength;  // nominal central wavelength, micrometres
};

// What the report reads from a calibration file.
struct ReportInput {
  std::vector<ReportDate> dates;
  std::vector<ReportChannel> channels;
  // Per (date, channel), date-major (index date * channels.size() + channel),
  // W m-2 micron-1, -999.0 for none.
  std::vector<double> irr_obs;
  std::vector<double> irr_rolo;
  // The model's phase-angle range, degrees: the "in range" statistics take
  // the dates within it, both ends included.
  double phase_min = 2.0;
  double phase_max = 92.0;
};

// The statistics of one channel over all usable dates and over the usable
// dates within the model's phase range.
struct ChannelStats {
  RatioStats all;
  RatioStats in_range;
};

// The names of one calibration file's report files: its path without the
// ".nc" ending followed by these endings. None ends in ".nc", so no discovery
// of calibration files takes them for one.
struct ReportPaths {
  std::string table;   // "_report.csv"
  std::string stats;   // "_report.txt"
  std::string data;    // "_report.dat", the plot's data
  std::string script;  // "_report.gp", the plot's gnuplot script
  std::string png;     // "_report.png"
  std::string svg;     // "_report.svg"
};
ReportPaths ReportPathsFor(const std::string& cal_path);
// The path's last component (the whole path when it has no '/').
std::string FileNameOf(const std::string& path);

// The ratio irr_obs / irr_rolo of a date and channel, or NaN when either
// irradiance is none or the model's is not positive.
double ReportRatio(const ReportInput& input, size_t date, size_t chan);

// The usable dates of a channel (ratio and time known), in date order.
std::vector<RatioPoint> ChannelPoints(const ReportInput& input, size_t chan);
// Whether a phase angle lies within the model's range (never for none).
bool InPhaseRange(const ReportInput& input, double phase);

// The statistics of every channel, in channel order.
std::vector<ChannelStats> ComputeChannelStats(const ReportInput& input);

// The comparison table: a header line, then one row per date and channel
// (dates outer, in file order), RFC 4180 with CRLF line ends. Times in ISO
// 8601 UTC to the second beside the exact seconds; numbers with 17
// significant digits; empty cells for none.
std::string ReportTable(const ReportInput& input);

// One line of statistics, "<channel> <which>: n = ..., mean = ..., ...",
// every figure with 10 significant digits and the reason for any missing one.
std::string StatsLine(const std::string& channel, const std::string& which,
                      const RatioStats& stats);
// The subset names of StatsLine: "all dates" and "phase 2-92 deg".
std::string AllDatesLabel();
std::string InRangeLabel(const ReportInput& input);

// The statistics text file: a header that says how each figure is computed,
// then the two lines of every channel.
std::string StatsText(const std::string& cal_name, const ReportInput& input,
                      const std::vector<ChannelStats>& stats);

// Writes text into path through a hidden temporary file beside it (".name.tmp"),
// renamed over path once complete: path is either the old or the new file,
// never half written. Returns 0, or 1 without logging (the temporary file
// removed).
int WriteFileWhole(const std::string& path, const std::string& text);

// Writes the table, the statistics and the plot of the calibration file at
// cal_path, whose content is input, and logs the statistics under
// "KALMO_ROLO_REPORT". The table and the statistics are written whatever
// happens to the plot. Returns 1, after logging "Cannot write the report file "
// + path, when the table or the statistics cannot be written, or when the plot
// fails (see DrawReportPlot); 0 otherwise, also when gnuplot is missing or no
// date is usable (the log says why there is no plot).
int KALMO_ROLO_REPORT(const std::string& cal_path, const ReportInput& input);

// Reads what the report needs from the calibration file at cal_path: every
// date's time, observation file and geometry, every channel's name and
// central wavelength, irr_obs and irr_rolo, and the model's phase range from
// the attributes phase_angle_min and phase_angle_max (kept as they are in
// *input when absent). Returns 0, or 1 after logging "Problem in the reading
// of the report inputs from the NetCDF file " with the netCDF status and a
// reason line naming the file and the missing dimension or variable.
int KALMO_ROLO_REPORT_READ(const std::string& cal_path, ReportInput* input);

// The report of the calibration file at cal_path from its own content:
// KALMO_ROLO_REPORT_READ, then KALMO_ROLO_REPORT. Returns 1 when either does.
int KALMO_ROLO_REPORT_FILE(const std::string& cal_path);

#endif  // ROLO_ROLO_REPORT_H_
