// Times a whole calibration run against the floor of its input: a program
// that opens every observation file once, reads each of its variables whole
// and writes a calibration-size file in blocks. Generates the data set with
// kalmo_demo_data (beside this program) in a scratch folder under /tmp, then
// runs the floor and the executable three times each, every time in a process
// of its own, and prints the median ratio run/floor and the run's peak memory.
//
//   bench_run [files] [channels inside] [channels outside] [side] [classic|netcdf4] [exe]
//
// Defaults: 500 files, 8 + 8 channels, 128 x 128 pixels (side N or COLSxROWS), classic files, the
// executable of this build. Run by hand on a quiet machine; the data set is
// removed afterwards.
#include <fcntl.h>
#include <netcdf.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "KALMO_INIT_STRUCT.h"
#include "KALMO_INPUT.h"
#include "KALMO_OUTPUT.h"
#include "misc.h"
#include "nc_file.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRepeats = 3;
constexpr char kSatellite[] = "PELOR2";

struct Measure {
  double seconds = 0.0;
  long peak_kib = 0;  // maximum resident set size of the process
  int status = -1;
};

// Runs child() in a process of its own (its standard output thrown away) and
// measures its wall time and peak memory.
Measure InChildProcess(const std::function<int()>& child) {
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) dup2(null_fd, STDOUT_FILENO);
    _exit(child());
  }
  Measure measure;
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return measure;
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  measure.seconds = elapsed.count();
  measure.peak_kib = usage.ru_maxrss;
  measure.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return measure;
}

int RunProgram(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  return 127;
}

// Reads every variable of the file whole, in its own type.
int ReadWhole(const std::string& path, std::vector<char>* buffer) {
  NcFile file;
  int status = file.Open(path, NC_NOWRITE);
  int nvars = 0;
  if (status == NC_NOERR) status = nc_inq_nvars(file.id(), &nvars);
  for (int v = 0; v < nvars && status == NC_NOERR; ++v) {
    nc_type type = NC_NAT;
    int ndims = 0;
    int dimids[NC_MAX_VAR_DIMS];
    status = nc_inq_var(file.id(), v, nullptr, &type, &ndims, dimids, nullptr);
    size_t size = 0;
    if (status == NC_NOERR) status = nc_inq_type(file.id(), type, nullptr, &size);
    for (int d = 0; d < ndims && status == NC_NOERR; ++d) {
      size_t len = 0;
      status = nc_inq_dimlen(file.id(), dimids[d], &len);
      size *= len;
    }
    if (status != NC_NOERR) break;
    if (buffer->size() < size) buffer->resize(size);
    if (size > 0) status = nc_get_var(file.id(), v, buffer->data());
  }
  const int close_status = file.Close();
  return status != NC_NOERR ? status : close_status;
}

// The floor: every observation file read whole once, then a calibration file
// of the run's size created and its per-pair variables written in one block
// each.
int Floor(int selected, int cols, int rows) {
  stList_Strings files;
  KALMO_INIT_STRUCT_LIST_STRINGS(&files);
  if (KALMO_INPUT_LIST_FILES(kSatellite, cDirectory_KALMO_data, &files) != 0) return 1;
  std::vector<char> buffer;
  for (const std::string& name : files.ppcList) {
    if (ReadWhole(cDirectory_KALMO_data + name, &buffer) != NC_NOERR) return 1;
  }
  stList_Chans chans;
  KALMO_INIT_STRUCT_LIST_CHANS(&chans);
  chans.pcSat = kSatellite;
  chans.pcInstr = "ORBIS";
  chans.pcWMO_Instr_Code = "(901,1207)";
  for (int c = 0; c < selected; ++c) {
    stChannel channel;
    KALMO_INIT_STRUCT_CHANNEL(&channel);
    channel.pcChan_Name = StrPrintf("VN%03d", c);
    chans.ppstChannel.push_back(channel);
  }
  chans.iChan_Num = selected;
  stKALMO_OBS obs;
  stROLO_INPUTS rolo;
  KALMO_INIT_STRUCT_KALMO_OBS(&obs);
  KALMO_INIT_STRUCT_ROLO_INPUTS(&rolo);
  obs.iCols = cols;
  obs.iRows = rows;
  rolo.pcRef_Frame = "J2000";
  std::string path;
  if (KALMO_OUTPUT_CREATE(&chans, &files, &obs, &rolo, &path) != 0) return 1;
  NcFile out;
  if (out.Open(path, NC_WRITE) != NC_NOERR) return 1;
  const std::vector<double> values(files.ppcList.size() * static_cast<size_t>(selected), 1.0);
  for (const char* name : {"irr_obs", "dc_obs_offset", "pix_solid_ang", "oversamp_fa",
                           "dc_obs", "moon_pix_num", "moon_pix_thld", "date"}) {
    int varid = -1;
    if (nc_inq_varid(out.id(), name, &varid) != NC_NOERR ||
        nc_put_var_double(out.id(), varid, values.data()) != NC_NOERR) {
      return 1;
    }
  }
  return out.Close() == NC_NOERR ? 0 : 1;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string files = argc > 1 ? argv[1] : "500";
  const std::string inside = argc > 2 ? argv[2] : "8";
  const std::string outside = argc > 3 ? argv[3] : "8";
  const std::string side = argc > 4 ? argv[4] : "128";
  const std::string format = argc > 5 ? argv[5] : "classic";
  const fs::path here = fs::canonical("/proc/self/exe").parent_path();
  std::string exe = argc > 6 ? fs::absolute(argv[6]).string() : "";
  for (const char* name : {"KALMO_firstrelease64.exe", "KALMO_firstrelease32.exe"}) {
    if (exe.empty() && fs::exists(here / name)) exe = (here / name).string();
  }
  if (argc > 7 || exe.empty()) {
    std::printf(
        "usage: bench_run [files] [channels inside] [channels outside] [side] "
        "[classic|netcdf4] [executable]\n");
    return 1;
  }

  std::string pattern = (fs::temp_directory_path() / "kalmo_bench_run_XXXXXX").string();
  const fs::path dir = mkdtemp(&pattern[0]);
  const std::string generator = (here / "kalmo_demo_data").string();
  const Measure made = InChildProcess([&] {
    return RunProgram(generator, {dir.string(), files, inside, outside, side, format});
  });
  std::printf("data set: %s files, %s + %s channels, %s pixels, %s, generated in %.1f s\n",
              files.c_str(), inside.c_str(), outside.c_str(), side.c_str(), format.c_str(),
              made.seconds);
  int status = made.status == 0 ? 0 : 1;
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  int cols = 0;
  int rows = 0;
  if (std::sscanf(side.c_str(), "%dx%d", &cols, &rows) == 1) rows = cols;
  std::vector<double> floor_times;
  std::vector<double> run_times;
  std::vector<double> ratios;
  long peak_kib = 0;
  for (int repeat = 0; status == 0 && repeat < kRepeats; ++repeat) {
    const Measure floor =
        InChildProcess([&] { return Floor(std::atoi(inside.c_str()), cols, rows); });
    const Measure run = InChildProcess([&] { return RunProgram(exe, {kSatellite}); });
    if (floor.status != 0 || run.status != 0) {
      std::printf("failed: floor status %d, run status %d\n", floor.status, run.status);
      status = 1;
    }
    std::printf("repeat %d: floor %.3f s, run %.3f s, run peak memory %ld KiB\n", repeat + 1,
                floor.seconds, run.seconds, run.peak_kib);
    floor_times.push_back(floor.seconds);
    run_times.push_back(run.seconds);
    ratios.push_back(run.seconds / floor.seconds);
    peak_kib = std::max(peak_kib, run.peak_kib);
  }
  fs::current_path(previous);
  fs::remove_all(dir);
  if (status != 0) return status;
  std::printf("%s: median floor %.3f s, median run %.3f s, median ratio run/floor %.2f, "
              "run peak memory %ld KiB\n",
              exe.c_str(), Median(floor_times), Median(run_times), Median(ratios), peak_kib);
  return 0;
}
