/*
 * Drives the command-line completion run. It finds the single SRF file for a satellite code, loads
 * the instrument's channels and lunar model tables from it, then completes every matching lunar
 * calibration file in the results directory. Up to the file loop, RoloRun returns 1 at the first
 * failure, logged through Fail. A failure while completing one file only sets the status to 1, and
 * the remaining files are still processed. The two help functions print their fixed texts line by
 * line.
 */
#include "rolo/rolo_run.h"

#include <cstdio>

#include "KALMO_INIT_STRUCT.h"
#include "KALMO_INPUT.h"
#include "KALMO_OUTPUT.h"
#include "KALMO_REPORT.h"
#include "misc.h"
#include "rolo/rolo_complete.h"
#include "rolo/rolo_model.h"

namespace {

const char kRoutine[] = "main";

constexpr char kCalibInfix[] = ",SATCAL+ROLOVISNIR,";
constexpr char kCalibEnding[] = "_00.nc";

// Each entry is printed as its own line, so an entry of " " gives a blank-looking line.
constexpr const char* kCommandHelp[] = {
    " ",
    "Usage: ./'KALMO_rolo executable name' [--help] SAT_NAME",
    " ",
    "Examples:",
    "  ./KALMO_rolo32.exe PELOR2",
    "  ./KALMO_rolo64.exe ZEFIR1",
    " ",
    "Note:",
    "Run it after the KALMO application, from the same directory and with the same SAT_NAME code:",
    "it completes the lunar calibration files of that run with the ROLO lunar model: its geometry",
    "(selenographic coordinates, distances, phase angle, Sun, Moon and satellite positions), its",
    "reflectance spectra and its irradiance in each channel (irr_rolo, beside the observed irr_obs).",
    " ",
};

constexpr const char* kDirectoryHelp[] = {
    " ",
    "The directories used by the KALMO_rolo application are those of the KALMO application:",
    " ",
    "'path to the directory of the executable'/SRFs/:",
    "Contains the Spectral Response Function (SRF) file of the instrument; exactly one file name must",
    "contain the SAT_NAME code.",
    " ",
    "'path to the directory of the executable'/data/:",
    "Contains the lunar observation files named in the lunar calibration files (variable moon_obs_file);",
    "their time, satellite position and reference frame give the geometry of each observation date.",
    " ",
    "'path to the directory of the executable'/results/:",
    "Contains the lunar calibration files written by the KALMO application. Every file whose name",
    "contains the SAT_NAME code and ',SATCAL+ROLOVISNIR,' is completed in place; a date whose",
    "observation file is missing or unusable keeps its fill values.",
    " ",
    "Configuration:",
    "'KALMO_rolo executable'",
    "./data/",
    "./SRFs/",
    "./results/",
    " ",
};

// The count is taken from the array size by the callers, so adding a help line needs no other
// change.
void PrintLines(const char* const* lines, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    std::fputs(lines[i], stdout);
    std::fputc('\n', stdout);
  }
}

// Logs under the routine name "main" and returns 1, so callers can return its result directly.
int Fail(const char* message) {
  KALMO_REPORT_PRINT_MESSAGE(kRoutine, message);
  return 1;
}

}  // namespace

void RoloPrintCommandHelp() {
  PrintLines(kCommandHelp, sizeof kCommandHelp / sizeof kCommandHelp[0]);
}

void RoloPrintDirectoryHelp() {
  PrintLines(kDirectoryHelp, sizeof kDirectoryHelp / sizeof kDirectoryHelp[0]);
}

// Accepts names that are not hidden (no leading '.'), contain the infix and end with "_00.nc". For
// example, "A,SATCAL+ROLOVISNIR,B_00.nc" passes, while ".A,SATCAL+ROLOVISNIR,B_00.nc" and
// "A,SATCAL+ROLOVISNIR,B_01.nc" do not. The sizeof minus 1 leaves out the terminator.
bool RoloIsCalibrationName(const std::string& name) {
  const size_t ending = sizeof kCalibEnding - 1;
  return !name.empty() && name[0] != '.' && name.find(kCalibInfix) != std::string::npos &&
         name.size() >= ending && name.compare(name.size() - ending, ending, kCalibEnding) == 0;
}

int RoloRun(const std::string& sat_name) {
  stList_Strings srf_files;
  stList_Strings result_files;
  stList_Chans chans;
  KALMO_INIT_STRUCT_LIST_STRINGS(&srf_files);
  KALMO_INIT_STRUCT_LIST_STRINGS(&result_files);
  KALMO_INIT_STRUCT_LIST_CHANS(&chans);

  if (KALMO_INPUT_LIST_FILES(sat_name, cDirectory_KALMO_SRF, &srf_files) != 0) {
    return Fail("Cannot find the SRF file");
  }
  // More than one match means the code is ambiguous, so the run stops rather than picking one.
  if (srf_files.iString_Num > 1) {
    return Fail(
        "Multiple SRF files have been found. Please specify the exact name of the satellite.");
  }
  if (KALMO_INPUT_READ_CHANS(srf_files.ppcList[0], &chans) != 0) {
    return Fail("Problem in the reading of the SRF file");
  }
  RoloInstrumentModel instrument;
  std::string table;
  std::string cause;
  // The SRF file name is joined to its directory. On failure, `table` and `cause` name the table
  // and the reason for the log line.
  if (RoloLoadInstrumentModel(cDirectory_KALMO_SRF + srf_files.ppcList[0], chans, &instrument,
                              &table, &cause) != 0) {
    Fail("Cannot load the tables of the lunar model");
    LogReason(kRoutine, table, cause);
    return 1;
  }
  std::vector<std::string> calib_files;
  // A failed listing is not reported here; it leads to the empty-list message below.
  if (KALMO_INPUT_LIST_FILES(sat_name, cDirectory_KALMO_Res, &result_files) == 0) {
    for (const std::string& name : result_files.ppcList) {
      if (RoloIsCalibrationName(name)) calib_files.push_back(name);
    }
  }
  if (calib_files.empty()) return Fail("Cannot find any lunar calibration file");
  KALMO_REPORT_PRINT_MESSAGE(
      kRoutine, StrPrintf("%s%4i", "Number of lunar calibration files: ",
                               static_cast<int>(calib_files.size())));

  int status = 0;
  // One record vector is shared by all files and passed to RoloCompleteFile each time.
  std::vector<RoloDateRecord> records;
  for (const std::string& name : calib_files) {
    if (RoloCompleteFile(cDirectory_KALMO_Res + name, instrument, &records) != 0) status = 1;
  }
  return status;
}
