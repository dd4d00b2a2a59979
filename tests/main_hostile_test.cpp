// Whole runs on hostile inputs and faults: declared sizes that wrap or are
// absurd, truncated files, things that are not files, names that cannot
// stand for a channel or a date; a previous calibration file the user may
// not replace; a run killed midway. Each ends with its failure line, its
// reason line naming the file and status 1, never a crash or a hang.
#include <fcntl.h>
#include <netcdf.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nc_input_check.h"
#include "test_support.h"

using kalmo_test::ApplyEdits;
using kalmo_test::CaseName;
using kalmo_test::Edit;
using kalmo_test::LogLine;
using kalmo_test::MaskTimes;
using kalmo_test::NcdfLine;
using kalmo_test::NcGen;
using kalmo_test::ReadFile;
using kalmo_test::ReadFixture;
using kalmo_test::ReasonLine;
using kalmo_test::RunKalmo;
using kalmo_test::RunProgram;
using kalmo_test::ScopedWorkDir;
using kalmo_test::WriteFile;

namespace fs = std::filesystem;

namespace {

const char kChans[] = "KALMO_INPUT_READ_CHANS";
const char kObs[] = "KALMO_INPUT_READ_OBS";
const char kRolo[] = "KALMO_INPUT_READ_ROLO_INPUTS";
const char kCreate[] = "KALMO_OUTPUT_CREATE";
const char kOpenFailed[] = "Problem in the opening of the NetCDF file ";

const std::string kSrfName = "SRF,SAT1+IMGR_v1.nc";
const std::string kSrfPath = "./SRFs/" + kSrfName;
const std::string kObsName = "X_YZ-AGENCY-Town,MOON+OBS,SAT1+IMGR_C_AGCY_20130314120000_01.nc";
const std::string kObsPath = "./data/" + kObsName;
const std::string kCalib =
    "./results/X_YZ-AGENCY-Town,SATCAL+ROLOVISNIR,SAT1+IMGR_C_AGCY_20130314120000_00.nc";

// The log of the fixture run up to its first pair: the SRF file read, the
// observation file counted, the first sanity-check file created.
const std::string kHead =
    LogLine(kChans, "Total number of channels to calibrate:  3") +
    LogLine("main", "Number of lunar observation files:    1") +
    LogLine("KALMO_REPORT_CREATE_SANITY_INFO",
            "Created text file ./results/sanity_check_SAT1+IMGR+B1.info");
const std::string kObsFailed =
    LogLine("main", "Cannot read the information to fill the stKALMO_OBS structure");

// The fixtures with the data of the named variables left out, so that a
// huge declared variable costs nothing in a netCDF-4 file.
std::string WithoutData(std::string cdl, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    cdl = std::regex_replace(cdl, std::regex("\n  " + name + " =[^;]*;"), "");
  }
  return cdl;
}

// A big-endian unsigned of `width` bytes.
std::string BigEndian(uint64_t value, int width) {
  std::string bytes;
  for (int i = width - 1; i >= 0; --i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
  return bytes;
}

// Gives the dimension `name` of a classic file (of the given width of
// lengths: 4 bytes, or 8 in CDF-5) the declared length `length`, as a
// corrupted or hostile header would.
void PatchDimension(const std::string& path, const std::string& name, uint64_t length,
                    int width) {
  std::string bytes = ReadFile(path);
  const std::string entry = BigEndian(name.size(), width) + name +
                            std::string((4 - name.size() % 4) % 4, '\0');
  const size_t at = bytes.find(entry);
  ASSERT_NE(at, std::string::npos) << name;
  bytes.replace(at + entry.size(), static_cast<size_t>(width), BigEndian(length, width));
  WriteFile(path, bytes);
}

void WriteSrf(const std::vector<Edit>& edits = {},
              const std::vector<std::string>& no_data = {}) {
  ASSERT_TRUE(NcGen(WithoutData(ApplyEdits(ReadFixture("srf_base.cdl"), edits), no_data),
                    "SRFs/" + kSrfName, "nc4"));
}

void WriteObs(const std::string& kind, const std::vector<Edit>& edits = {},
              const std::vector<std::string>& no_data = {},
              const std::string& name = kObsName) {
  ASSERT_TRUE(NcGen(WithoutData(ApplyEdits(ReadFixture("obs_base.cdl"), edits), no_data),
                    "data/" + name, kind));
}

// The obs fixture cut after `keep` bytes (negative: counted from its end).
void WriteCutObs(long keep) {
  WriteObs("classic");
  const std::string whole = ReadFile("data/" + kObsName);
  WriteFile("data/" + kObsName,
            whole.substr(0, keep >= 0 ? static_cast<size_t>(keep)
                                      : whole.size() - static_cast<size_t>(-keep)));
}

// The refusal of an observation file at its opening, with the checker's own
// cause (its wording is pinned by the checker's tests).
std::string RefusedAtOpening() {
  std::string cause;
  const int status = CheckInputFile(kObsPath, &cause);
  EXPECT_NE(status, NC_NOERR);
  return kHead + NcdfLine(kObs, kOpenFailed, status) + ReasonLine(kObs, kObsPath, cause) +
         kObsFailed;
}

std::string TooLarge(const char* routine, const std::string& path, const std::string& message,
                     const std::string& cause) {
  return NcdfLine(routine, "Problem in the reading of the " + message + " from the NetCDF file ",
                  NC_ENOMEM) +
         ReasonLine(routine, path, cause + " is more than the limit of 16777216 values");
}

struct HostileCase {
  const char* name;
  void (*setup)();           // writes ./SRFs/ and ./data/
  std::string (*expected)();  // the log after the echo of the satellite name
};

const HostileCase kHostileCases[] = {
    // Declared sizes.
    {"ImagetteWrapsIn32Bits",
     [] {
       WriteSrf();
       WriteObs("classic");
       PatchDimension("data/" + kObsName, "col", 65536, 4);
       PatchDimension("data/" + kObsName, "row", 65537, 4);
     },
     RefusedAtOpening},
    {"RowsBeyond2To48",
     [] {
       WriteSrf();
       WriteObs("64-bit data");
       PatchDimension("data/" + kObsName, "row", (uint64_t{1} << 48) + 1, 8);
     },
     RefusedAtOpening},
    {"HugeImagetteInSmallClassicFile",
     [] {
       WriteSrf();
       WriteObs("classic");
       PatchDimension("data/" + kObsName, "col", 100000, 4);
       PatchDimension("data/" + kObsName, "row", 100000, 4);
     },
     RefusedAtOpening},
    {"HugeImagetteNetcdf4",
     [] {
       WriteSrf();
       WriteObs("nc4", {{"col = 5", "col = 20000"}, {"row = 4", "row = 20000"}},
                {"rad_obs_imgt", "dc_obs_imgt"});
     },
     [] {
       return kHead + TooLarge(kObs, kObsPath, "variable rad_obs", "col x row = 20000 x 20000") +
              kObsFailed;
     }},
    {"ChannelNamesWrapIn32Bits",
     [] {
       WriteSrf();
       WriteObs("nc4", {{"chan_strlen = 4", "chan_strlen = 2147483648"}}, {"channel_name"});
     },
     [] {
       return kHead +
              TooLarge(kObs, kObsPath, "variable channel_name", "chan x chan_strlen = 3 x 2147483648") +
              kObsFailed;
     }},
    {"HugeFrameLength",
     [] {
       WriteSrf();
       WriteObs("nc4", {{"sat_ref_strlen = 6", "sat_ref_strlen = 2147483648"}}, {"sat_pos_ref"});
     },
     [] {
       return kHead + TooLarge(kRolo, kObsPath, "variable satpos_ref", "sat_ref_strlen = 2147483648") +
              LogLine("main", "Cannot read the information to fill the stROLO_INPUTS structure");
     }},
    {"SrfSamplesWrapIn32Bits",
     [] {
       WriteSrf({{"sample = 4", "sample = 2147483648"}}, {"wavelength", "srf"});
       WriteObs("classic");
     },
     [] {
       return TooLarge(kChans, kSrfPath, "variable wavelength",
                       "sample x channel = 2147483648 x 5") +
              LogLine("main", "Problem in the reading of the SRF file");
     }},
    // Truncated classic files: in the header, in the data, short of the last
    // variable's end.
    {"CutInTheHeader", [] { WriteSrf(); WriteCutObs(1072); }, RefusedAtOpening},
    {"CutInTheImagettes", [] { WriteSrf(); WriteCutObs(2000); }, RefusedAtOpening},
    {"CutBeforeTheLastBytes", [] { WriteSrf(); WriteCutObs(-4); }, RefusedAtOpening},
    // Things that are not files, named like an observation file.
    {"Fifo",
     [] {
       WriteSrf();
       ASSERT_EQ(mkfifo(("data/" + kObsName).c_str(), 0600), 0);
     },
     [] {
       return kHead + NcdfLine(kObs, kOpenFailed, NC_ENOTNC) +
              ReasonLine(kObs, kObsPath, "not a regular file but a FIFO") + kObsFailed;
     }},
    {"Directory",
     [] {
       WriteSrf();
       fs::create_directory("data/" + kObsName);
     },
     [] {
       return kHead + NcdfLine(kObs, kOpenFailed, NC_ENOTNC) +
              ReasonLine(kObs, kObsPath, "not a regular file but a directory") + kObsFailed;
     }},
    // Names that cannot stand for a channel or a date.
    {"EmptyChannelName",
     [] {
       WriteSrf({{"\"B3\"", "\"\""}});
       WriteObs("classic");
     },
     [] {
       return LogLine(kChans, "Total number of channels to calibrate:  3") +
              LogLine(kChans, "Cannot use the channel names of the SRF file") +
              ReasonLine(kChans, kSrfPath, "channel_id is empty at index 2") +
              LogLine("main", "Problem in the reading of the SRF file");
     }},
    {"DuplicateChannelName",
     [] {
       WriteSrf({{"\"B5\"", "\"B1\""}});
       WriteObs("classic");
     },
     [] {
       return LogLine(kChans, "Total number of channels to calibrate:  3") +
              LogLine(kChans, "Cannot use the channel names of the SRF file") +
              ReasonLine(kChans, kSrfPath, "channel_id \"B1\" is given at indices 0 and 4") +
              LogLine("main", "Problem in the reading of the SRF file");
     }},
    {"TimeStampWithControlCharacter",
     [] {
       WriteSrf();
       WriteObs("classic", {}, {}, "X_YZ-AGENCY-Town,MOON+OBS,SAT1+IMGR_C_AGCY_2013031412000\x1b_01.nc");
     },
     [] {
       const std::string name = "X_YZ-AGENCY-Town,MOON+OBS,SAT1+IMGR_C_AGCY_2013031412000\x1b_01.nc";
       const std::string why = "the 14 characters before its last \"_\" are not all digits";
       // The reason line shows the control character escaped.
       return kHead +
              LogLine(kCreate, "Cannot name the calibration file after the observation file " +
                                   name + ": " + why) +
              LogLine(kCreate,
                      "Reason: ./data/X_YZ-AGENCY-Town,MOON+OBS,SAT1+IMGR_C_AGCY_2013031412000"
                      "\\x1B_01.nc: " + why) +
              LogLine("main", "Cannot create the lunar calibration output file");
     }},
};

class HostileInput : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, FailsWithItsLineItsReasonAndStatusOne) {
  ScopedWorkDir work;
  const HostileCase& c = GetParam();
  c.setup();
  const auto result = RunKalmo({"SAT1"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(MaskTimes(result.out), "SAT1\n" + c.expected());
  EXPECT_FALSE(fs::exists(kCalib));
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileInput, testing::ValuesIn(kHostileCases), CaseName());

// ---- Output side, as a user other than root ----

constexpr uid_t kNobody = 65534;

// Whether the executable can run as an unprivileged user: directly when the
// tests do not run as root, through setpriv when they do.
bool CanRunUnprivileged() {
  if (geteuid() != 0) return true;
  return RunProgram("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                                         "/bin/true"})
             .status == 0;
}

kalmo_test::RunResult RunUnprivileged(const std::vector<std::string>& args) {
  if (geteuid() != 0) return RunKalmo(args);
  std::vector<std::string> all = {"--reuid=65534", "--regid=65534", "--clear-groups", KALMO_EXE};
  all.insert(all.end(), args.begin(), args.end());
  return RunProgram("/usr/bin/setpriv", all);
}

void GiveToNobody(const std::string& root) {
  if (geteuid() != 0) return;
  ASSERT_EQ(chown(root.c_str(), kNobody, kNobody), 0);
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
  }
}

TEST(OutputSide, ReadOnlyPreviousCalibrationFileSurvivesAFailedRun) {
  if (!CanRunUnprivileged()) GTEST_SKIP() << "cannot run as a user other than root here";
  ScopedWorkDir work;
  WriteSrf();
  WriteObs("classic");
  GiveToNobody(work.path());
  ASSERT_EQ(RunUnprivileged({"SAT1"}).status, 0);
  ASSERT_EQ(chmod(kCalib.c_str(), 0444), 0);
  const std::string previous = ReadFile(kCalib);

  const auto result = RunUnprivileged({"SAT1"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(MaskTimes(result.out),
            "SAT1\n" + kHead + NcdfLine(kCreate, "Problem in creation of the output NetCDF file ", EACCES) +
                ReasonLine(kCreate, kCalib, "Permission denied") +
                LogLine("main", "Cannot create the lunar calibration output file"));
  EXPECT_EQ(ReadFile(kCalib), previous);
  for (const auto& entry : fs::directory_iterator("results")) {
    EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path();
  }
}

// ---- A full disk: ./results/ on a small file system of its own ----

struct FullDiskCase {
  const char* name;
  const char* size;        // of the file system
  std::string (*failure)();  // the log lines after the calibration file's creation
  std::string listing;       // of ./results/ afterwards
};

const std::string kCalibName = kCalib.substr(std::string("./results/").size());

const FullDiskCase kFullDiskCases[] = {
    // The creation runs out of room: the partial file keeps its real name,
    // as the log says, and the reason is the disk.
    {"DuringCreation", "8k",
     [] {
       return NcdfLine(kCreate, "Problem in the closing of the definition procedure ", ENOSPC) +
              ReasonLine(kCreate, kCalib, "No space left on device") +
              LogLine("main", "Cannot create the lunar calibration output file");
     },
     ".\n..\n" + kCalibName + "\nsanity_check_SAT1+IMGR+B1.info 0\n"},
    // The sanity-check block finds no room: the file keeps no piece of it.
    {"DuringSanityCheckAppend", "16k",
     [] {
       return LogLine("KALMO_REPORT_UPDATE_SANITY_INFO",
                      "Cannot open the sanity check file for appending information") +
              ReasonLine("KALMO_REPORT_UPDATE_SANITY_INFO",
                         "./results/sanity_check_SAT1+IMGR+B1.info", "No space left on device") +
              LogLine("main", "Cannot update the content of the sanity check file");
     },
     ".\n..\n" + kCalibName + "\nsanity_check_SAT1+IMGR+B1.info 0\n"},
};

class FullDisk : public testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, GivesTheRealReasonAndClaimsNoMissingFile) {
  ScopedWorkDir work;
  WriteSrf();
  WriteObs("classic");
  const FullDiskCase& c = GetParam();
  // In a mount namespace of its own, so the file system goes with the run;
  // the listing is taken there too.
  const std::string script = std::string("mount -t tmpfs -o size=") + c.size +
                             " tmpfs results || exit 77; \"$0\" SAT1; s=$?; cd results; "
                             "for f in $(ls -a | LC_ALL=C sort); do case $f in *.info) "
                             "echo \"$f $(wc -c < \"$f\")\";; *) echo \"$f\";; esac; done; "
                             "exit $s";
  const auto result = RunProgram("/usr/bin/unshare", {"-m", "/bin/sh", "-c", script, KALMO_EXE});
  if (result.status == 77 || result.err.find("unshare") != std::string::npos) {
    GTEST_SKIP() << "no small file system can be mounted here: " << result.err;
  }
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(MaskTimes(result.out),
            "SAT1\n" + kHead + LogLine(kCreate, "Created output file " + kCalib) + c.failure() +
                c.listing);
}

INSTANTIATE_TEST_SUITE_P(Cases, FullDisk, testing::ValuesIn(kFullDiskCases), CaseName());

// ---- A run killed midway ----

std::vector<double> ReadDoubles(const std::string& path, const char* name) {
  int ncid = -1;
  int varid = -1;
  std::vector<double> values;
  if (nc_open(path.c_str(), NC_NOWRITE, &ncid) != NC_NOERR) return values;
  size_t total = 0;
  if (nc_inq_varid(ncid, name, &varid) == NC_NOERR) {
    int ndims = 0;
    int dims[NC_MAX_VAR_DIMS];
    nc_inq_varndims(ncid, varid, &ndims);
    nc_inq_vardimid(ncid, varid, dims);
    total = 1;
    for (int i = 0; i < ndims; ++i) {
      size_t len = 0;
      nc_inq_dimlen(ncid, dims[i], &len);
      total *= len;
    }
    values.resize(total);
    nc_get_var_double(ncid, varid, values.data());
  }
  nc_close(ncid);
  return values;
}

// The second channel's sanity-check file is a FIFO held open here: the run
// opens it only once the first channel's pairs are all committed, which tells
// this test, without any clock, when to kill it.
TEST(KilledRun, KeepsItsLogAndItsCommittedPairs) {
  ScopedWorkDir work(false);
  // Enough pairs that the second channel's blocks overfill the FIFO.
  constexpr int kFiles = 200;
  for (const char* folder : {"whole", "killed"}) {
    ASSERT_EQ(RunProgram(std::string(KALMO_TOOLS_DIR) + "/kalmo_demo_data",
                         {folder, std::to_string(kFiles), "2"})
                  .status,
              0);
  }
  // The log of a whole run, up to the second channel.
  fs::current_path("whole");
  const std::string whole = MaskTimes(RunKalmo({"PELOR2"}).out);
  fs::current_path("../killed");
  const size_t second = whole.find(LogLine("KALMO_REPORT_CREATE_SANITY_INFO",
                                           "Created text file ./results/sanity_check_PELOR2+ORBIS+VN220.info"));
  ASSERT_NE(second, std::string::npos) << whole;
  const std::string first_channel = whole.substr(0, second);

  const std::string second_sanity = "results/sanity_check_PELOR2+ORBIS+VN220.info";
  ASSERT_EQ(mkfifo(second_sanity.c_str(), 0600), 0);
  const int reader = open(second_sanity.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int log = open("run.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(log, STDOUT_FILENO);
    execl(KALMO_EXE, KALMO_EXE, "PELOR2", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The run opens the FIFO for the second channel (and may write to it):
  // every pair of the first channel is committed by then. Never read, the
  // FIFO holds the run once full, so the kill always finds it running.
  bool reached = false;
  int status = 0;
  while (!reached) {
    pollfd fd = {reader, POLLIN, 0};
    poll(&fd, 1, 100);
    reached = (fd.revents & (POLLIN | POLLHUP)) != 0;
    if (!reached && waitpid(pid, &status, WNOHANG) == pid) break;
  }
  if (reached) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(reader);
  ASSERT_TRUE(reached) << "the run ended before its second channel";
  ASSERT_TRUE(WIFSIGNALED(status));

  // The log holds every line printed before the kill, whole.
  const std::string log = MaskTimes(ReadFile("run.log"));
  EXPECT_EQ(log.substr(0, first_channel.size()), first_channel);
  EXPECT_EQ(log.back(), '\n');
  const std::string calib =
      "./results/W_XX-VESTRA-Lunaria,SATCAL+ROLOVISNIR,PELOR2+ORBIS_C_VSTR_20250115213000_00.nc";

  // Every pair of the first channel reads back as the observation files hold it.
  const std::vector<double> irr_obs = ReadDoubles(calib, "irr_obs");
  const std::vector<double> dates = ReadDoubles(calib, "date");
  ASSERT_EQ(irr_obs.size(), 2u * kFiles);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator("data")) names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), static_cast<size_t>(kFiles));
  for (size_t d = 0; d < names.size(); ++d) {
    EXPECT_EQ(irr_obs[2 * d], ReadDoubles(names[d], "irr_obs")[0]) << names[d];
    EXPECT_EQ(dates[d], ReadDoubles(names[d], "date")[0]) << names[d];
  }
}

}  // namespace
