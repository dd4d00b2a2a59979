// The figure of the calibration report, drawn by gnuplot from a generated
// data file and script: the ratio of observed to model irradiance against
// time, with each channel's fitted trend line, and against phase angle.
#ifndef ROLO_ROLO_PLOT_H_
#define ROLO_ROLO_PLOT_H_

#include <string>
#include <vector>

#include "rolo/rolo_report.h"

// Size of the figure, pixels.
constexpr int kPlotWidth = 1000;
constexpr int kPlotHeight = 900;

// The plot's data file: per channel up to three blocks (dates within the
// phase range, dates outside it, the trend line's two ends), each block
// ended by two empty lines, numbers with 17 significant digits. *clauses gets
// the gnuplot clauses that draw them, time panel then phase panel, joined
// into the two plot commands by PlotScript.
struct PlotClauses {
  std::string time_title;
  std::vector<std::string> time_panel;
  std::vector<std::string> phase_panel;
};
std::string PlotData(const ReportInput& input, const std::vector<ChannelStats>& stats,
                     PlotClauses* clauses);

// The gnuplot script that reads the data file paths.data and draws into the
// files named by the variables png_out and svg_out (by default paths.png and
// paths.svg), every file named without its folder: the script runs from its
// own folder. It takes pngcairo when the installed gnuplot has it and png
// otherwise, and draws the SVG only when gnuplot has that terminal.
std::string PlotScript(const std::string& cal_name, const ReportPaths& paths,
                       const PlotClauses& clauses);

// Removes the images of an earlier report of the file, writes the data file
// and the script, then runs gnuplot on them from their
// folder into hidden temporary images, renamed to paths.png and paths.svg once
// gnuplot has succeeded. Logs under "KALMO_ROLO_REPORT_PLOT". With no usable
// date it logs "No plot: no date has both irradiances", removes the data and
// script of an earlier report of that file, and returns 0. When
// gnuplot is not installed it logs "No plot: gnuplot is not installed (not
// found on the PATH); the script is " + script path, and returns 0. Returns 1
// after logging "Cannot draw the report plot " + path, and a reason line,
// when the data or script cannot be written or gnuplot fails.
int KALMO_ROLO_REPORT_PLOT(const ReportPaths& paths, const std::string& cal_name,
                           const ReportInput& input, const std::vector<ChannelStats>& stats);

#endif  // ROLO_ROLO_PLOT_H_
