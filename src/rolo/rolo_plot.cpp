/*
 * Draws the report's plot of observed over model lunar irradiance per channel. PlotData writes the
 * points and trend lines as indexed gnuplot data blocks and collects the plot clauses that name
 * them, and PlotScript wraps those clauses in a script that renders a PNG and, when the terminal
 * exists, an SVG. KALMO_ROLO_REPORT_PLOT first removes earlier images, writes data and script, and
 * runs gnuplot from the image folder with outputs pointed at hidden temporary names. These are
 * renamed into place only on success; a missing SVG or a missing gnuplot is reported without
 * failing.
 */
#include "rolo/rolo_plot.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "KALMO_REPORT.h"
#include "misc.h"

extern char** environ;

namespace {

constexpr char kRoutine[] = "KALMO_ROLO_REPORT_PLOT";
constexpr char kNoDate[] = "No plot: no date has both irradiances";
constexpr char kNoGnuplot[] =
    "No plot: gnuplot is not installed (not found on the PATH); the script is ";
constexpr char kCannotDraw[] = "Cannot draw the report plot ";
constexpr char kCreated[] = "Created plot ";
// Times in the data are in seconds and trend slopes are per year; this converts between the two.
constexpr double kSecondsPerYear = kDaysPerYear * 86400.0;

// A text inside a gnuplot single-quoted string: a quote is doubled, and bytes
// that would break the line or the legend are shown as '?'.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "''";
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      out += '?';
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string Number(double value) {
  // %.17g lets every double be read back exactly; a non-finite value becomes NaN, which the script
  // declares missing, so gnuplot skips that point.
  return std::isfinite(value) ? StrPrintf("%.17g", value) : std::string("NaN");
}

std::string DirName(const std::string& path) {
  const size_t slash = path.rfind('/');
  // Example: out/plot.png gives out/, with the slash kept; a name without a slash gives '.'.
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// Example: report.png gives .report.png.tmp, a hidden name placed in the image's folder by the
// caller.
std::string TempName(const std::string& path) { return "." + FileNameOf(path) + ".tmp"; }

bool NonEmptyFile(const std::string& path) {
  struct stat info;
  // A failed stat, a file that is not regular or a size of 0 all count as no image.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

// The last line of gnuplot's messages that says something: on failure,
// gnuplot ends with the error itself (after the command and a caret).
std::string LastLine(const std::string& text) {
  size_t end = text.size();
  while (end > 0) {
    // Example: "a\n  ^\nerr\n\n" gives "err": the empty pieces after the final newlines and the
    // caret-only line are skipped.
    const size_t start = text.rfind('\n', end - 1);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    const std::string line = text.substr(from, end - from);
    if (line.find_first_not_of(" \t\r^") != std::string::npos) return line;
    if (start == std::string::npos) break;
    // end moves to the newline just found, so the next search starts before it; a text of only
    // blank lines gives "no message".
    end = start;
  }
  return "no message";
}

// Runs gnuplot with args from folder dir, its input empty and its output and
// messages collected into *output. Returns 0 when it ran and exited with
// status 0, ENOENT when it is not installed, another errno value when it
// cannot be started, -1 when it failed.
int RunGnuplot(const std::string& dir, const std::vector<std::string>& args,
               std::string* output) {
  int pipe_fds[2];
  // Both ends close on exec, so the child keeps only the copies that dup2 puts on 1 and 2.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return errno;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Input comes from /dev/null so that gnuplot cannot wait on the terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  // A non-portable extension (_np); file names gnuplot opens relative to its working folder then
  // resolve against dir.
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::vector<char*> argv;
  // argv points into args, which outlive the spawn call.
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp searches PATH and returns an error number instead of setting errno, ENOENT when
  // gnuplot is not found.
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must close before reading; otherwise read would never see end of file.
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    return spawned;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
    if (got > 0) {
      output->append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipe_fds[0]);
  int wait_status = 0;
  // Retries while interrupted; a death by signal or a nonzero exit counts as failure below.
  while (waitpid(pid, &wait_status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0 ? 0 : -1;
}

// The trend line a channel's plot shows: the fit within the phase range when
// there is one, else the fit over all dates; nullptr when neither exists.
const RatioStats* ShownTrend(const ChannelStats& stats) {
  if (stats.in_range.has_trend) return &stats.in_range;
  if (stats.all.has_trend) return &stats.all;
  return nullptr;
}

}  // namespace

std::string PlotData(const ReportInput& input, const std::vector<ChannelStats>& stats,
                     PlotClauses* clauses) {
  std::string data;
  // block counts the blocks written, so each clause's index matches its block's place in the file;
  // the two blank lines after a block are what gnuplot's index counts by.
  int block = 0;
  const std::string range = StrPrintf("%g-%g deg", input.phase_min, input.phase_max);
  clauses->time_title = "Ratio against time; lines: least-squares trends of the dates within " +
                        range;
  // Appends one block and the clauses that draw it in both panels.
  const auto add_block = [&](const std::string& comment, const std::vector<RatioPoint>& points,
                             const std::string& style, const std::string& title) {
    // An empty set writes no block and no clause, keeping the indices consecutive.
    if (points.empty()) return;
    data += "# " + comment + ": time (s since 1970), phase angle (deg), ratio\n";
    bool any_phase = false;
    for (const RatioPoint& p : points) {
      data += Number(p.time) + " " + Number(p.phase) + " " + Number(p.ratio) + "\n";
      any_phase = any_phase || std::isfinite(p.phase);
    }
    data += "\n\n";
    // data is the script variable holding the data file's name.
    const std::string source = StrPrintf("data index %d using ", block++);
    clauses->time_panel.push_back(source + "1:3 " + style + " title " + Quoted(title));
    // Phase-panel clauses only for blocks with some finite phase, so the panel is dropped when no
    // phase is known.
    if (any_phase) {
      clauses->phase_panel.push_back(source + "2:3 " + style + " title " + Quoted(title));
    }
  };
  for (size_t c = 0; c < input.channels.size(); ++c) {
    const std::string& name = input.channels[c].name;
    // Colours 1 to 8 cycle, so channel 8 reuses channel 0's colour; in-range and outside points
    // share it, filled (pt 7) and open (pt 6).
    const int colour = static_cast<int>(c % 8) + 1;
    std::vector<RatioPoint> inside_points;
    std::vector<RatioPoint> outside_points;
    for (const RatioPoint& p : ChannelPoints(input, c)) {
      (InPhaseRange(input, p.phase) ? inside_points : outside_points).push_back(p);
    }
    add_block(name + ", " + InRangeLabel(input), inside_points,
              StrPrintf("with points pt 7 ps 1.3 lc %d", colour), name);
    // The base title ends in "deg", so a closing parenthesis shows that the note was already
    // added; it is added at most once over all channels.
    if (!outside_points.empty() && clauses->time_title.back() != ')') {
      clauses->time_title += " (open symbols: dates outside it)";
    }
    add_block(name + ", phase outside " + range, outside_points,
              StrPrintf("with points pt 6 ps 1.3 lc %d", colour), name + " outside " + range);
    // stats is indexed like input.channels.
    const RatioStats* fit = ShownTrend(stats[c]);
    if (fit == nullptr) continue;
    // The lines are fits of the dates within the phase range, as the time
    // panel's title says; a channel whose in-range dates do not make one
    // says so in its legend.
    const bool in_range = fit == &stats[c].in_range;
    const std::string which = in_range ? InRangeLabel(input) : AllDatesLabel();
    data += "# " + name + ", trend of " + which + ": time (s since 1970), ratio\n";
    // Two endpoints at the first and last dates draw the straight trend; the slope is per year, so
    // the offset in seconds is divided by kSecondsPerYear. Example: slope 0.01 and t one year
    // after mean_time give mean + 0.01.
    for (double t : {fit->first_time, fit->last_time}) {
      data += Number(t) + " " +
              Number(fit->mean + fit->slope * (t - fit->mean_time) / kSecondsPerYear) + "\n";
    }
    data += "\n\n";
    // Trend lines go to the time panel only.
    clauses->time_panel.push_back(
        StrPrintf("data index %d using 1:2 with lines lw 2 lc %d title ", block++, colour) +
        Quoted(StrPrintf("%s trend %.4g +/- %.2g %%/year%s", name.c_str(), fit->trend,
                         fit->trend_se, in_range ? "" : " (all dates)")));
  }
  return data;
}

std::string PlotScript(const std::string& cal_name, const ReportPaths& paths,
                       const PlotClauses& clauses) {
  const auto join = [](const std::vector<std::string>& items) {
    std::string joined;
    for (const std::string& item : items) joined += (joined.empty() ? "" : ", ") + item;
    return joined;
  };
  // Two rows when the phase panel has clauses, else one.
  const std::string panels = clauses.phase_panel.empty() ? "1,1" : "2,1";
  // The body is drawn once per image; every setting it relies on is made
  // inside it, after a reset.
  std::string body =
      "  reset\n"
      "  set datafile missing 'NaN'\n"
      "  set multiplot layout " + panels + " title " +
      Quoted("Observed / model lunar irradiance, " + cal_name) + "\n"
      "  set grid\n"
      "  set key below left Left reverse maxcols 3 width 2\n"
      "  set ylabel 'Ratio irr_obs / irr_rolo (dimensionless)'\n"
      "  set xdata time\n"
      "  set timefmt '%s'\n"
      "  set format x '%Y-%m'\n"
      "  set xlabel 'Observation date (UTC)'\n"
      "  set title " + Quoted(clauses.time_title) + "\n"
      "  plot " + join(clauses.time_panel) + "\n";
  // The phase panel must clear the time mode that the first panel set, since both run in the same
  // body.
  if (!clauses.phase_panel.empty()) {
    body +=
        "  set xdata\n"
        "  set format x '% h'\n"
        "  set xlabel 'Phase angle (degrees)'\n"
        "  set title 'Ratio against phase angle'\n"
        "  plot " + join(clauses.phase_panel) + "\n";
  }
  body += "  unset multiplot\n";
  // noenhanced in the terminals below keeps characters such as underscores in channel and file
  // names literal.
  const std::string size = StrPrintf("size %d,%d", kPlotWidth, kPlotHeight);
  // png_out and svg_out are set only when not yet defined, so the -e assignment of temporary names
  // wins while a run by hand writes the final names; the spaces around GPVAL_TERMINALS let strstrt
  // match whole names, so ' png ' is not found inside ' pngcairo '.
  return "# Ratio of observed to model lunar irradiance of the calibration file\n"
         "# " + cal_name + "\n"
         "# Drawn again from this folder by: gnuplot " + Quoted(FileNameOf(paths.script)) +
         "\n"
         "if (!exists('png_out')) png_out = " + Quoted(FileNameOf(paths.png)) + "\n"
         "if (!exists('svg_out')) svg_out = " + Quoted(FileNameOf(paths.svg)) + "\n"
         "data = " + Quoted(FileNameOf(paths.data)) + "\n"
         "terminals = ' ' . GPVAL_TERMINALS . ' '\n"
         "if (strstrt(terminals, ' pngcairo ') > 0) {\n"
         "  set terminal pngcairo " + size + " noenhanced font 'Sans,11'\n"
         "} else {\n"
         "  set terminal png " + size + " noenhanced\n"
         "}\n"
         "set output png_out\n" + body +
         "set output\n"
         "if (strstrt(terminals, ' svg ') > 0) {\n"
         "  set terminal svg " + size + " noenhanced font 'Sans,11' background '#ffffff'\n"
         "  set output svg_out\n" + body +
         "  set output\n"
         "}\n";
}

int KALMO_ROLO_REPORT_PLOT(const ReportPaths& paths, const std::string& cal_name,
                           const ReportInput& input, const std::vector<ChannelStats>& stats) {
  // The images of an earlier report of this file must not pass for this
  // one's: they go first, and only a successful gnuplot run brings new ones.
  std::remove(paths.png.c_str());
  std::remove(paths.svg.c_str());
  PlotClauses clauses;
  const std::string data = PlotData(input, stats, &clauses);
  // With no block at all there is no time-panel clause: the old data and script are removed too,
  // and the run counts as success.
  if (clauses.time_panel.empty()) {
    std::remove(paths.data.c_str());
    std::remove(paths.script.c_str());
    KALMO_REPORT_PRINT_MESSAGE(kRoutine, kNoDate);
    return 0;
  }
  // Reports the image as not drawn, logs the file and its cause, and makes the routine return 1.
  const auto fail = [&](const std::string& file, const std::string& cause) {
    KALMO_REPORT_PRINT_MESSAGE(kRoutine, kCannotDraw + paths.png);
    LogReason(kRoutine, file, cause);
    return 1;
  };
  const std::string script = PlotScript(cal_name, paths, clauses);
  // Both files are written before gnuplot runs; the clauses reach the data through the script's
  // data variable.
  if (WriteFileWhole(paths.data, data) != 0) return fail(paths.data, "cannot be written");
  if (WriteFileWhole(paths.script, script) != 0) return fail(paths.script, "cannot be written");

  const std::string dir = DirName(paths.png);
  const std::string png_temp = TempName(paths.png);
  const std::string svg_temp = TempName(paths.svg);
  const std::string png_temp_path = dir + png_temp;
  const std::string svg_temp_path = dir + svg_temp;
  std::string output;
  // The script and the temporary outputs are passed by bare name and resolve in dir, the PNG's
  // folder.
  const int ran = RunGnuplot(
      dir,
      {"gnuplot", "-e",
       "png_out = " + Quoted(png_temp) + "; svg_out = " + Quoted(svg_temp),
       FileNameOf(paths.script)},
      &output);
  // Not finding gnuplot is not a failure: the message gives the script path so that it can be run
  // later.
  if (ran == ENOENT) {
    KALMO_REPORT_PRINT_MESSAGE(kRoutine, kNoGnuplot + paths.script);
    return 0;
  }
  // Exit status 0 without a non-empty PNG also fails, and both temporary files go; a positive ran
  // is an error number from starting gnuplot, -1 a failed run described by gnuplot's last message
  // line.
  if (ran != 0 || !NonEmptyFile(png_temp_path)) {
    std::remove(png_temp_path.c_str());
    std::remove(svg_temp_path.c_str());
    const std::string cause = ran > 0 ? std::string("cannot run gnuplot: ") + std::strerror(ran)
                                      : "gnuplot: " + LastLine(output);
    return fail(paths.script, cause);
  }
  // The PNG takes its final name only now, so a failed run never leaves a partial image there.
  if (std::rename(png_temp_path.c_str(), paths.png.c_str()) != 0) {
    std::remove(png_temp_path.c_str());
    std::remove(svg_temp_path.c_str());
    return fail(paths.png, "cannot be renamed from its temporary file");
  }
  KALMO_REPORT_PRINT_MESSAGE(kRoutine, kCreated + paths.png);
  // The SVG is optional: it exists only where the terminal does and is renamed only if non-empty;
  // otherwise its temporary file is removed without an error.
  if (NonEmptyFile(svg_temp_path) && std::rename(svg_temp_path.c_str(), paths.svg.c_str()) == 0) {
    KALMO_REPORT_PRINT_MESSAGE(kRoutine, kCreated + paths.svg);
  } else {
    std::remove(svg_temp_path.c_str());
  }
  return 0;
}
