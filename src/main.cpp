// Entry of a run: the command line, the help texts, the discovery of the one
// SRF file of the satellite, then the calibration run.
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

#include "KALMO_INIT_STRUCT.h"
#include "KALMO_INPUT.h"
#include "KALMO_REPORT.h"
#include "calibration_run.h"
#include "misc.h"

namespace {

const char cRoutine_Call[] = "main";

constexpr char kManySrfFormat[] = "%i names contain \"%s\"";

// The run's end when memory runs out: no reader allocates beyond the limits
// of the inputs, so this is the last safety net, never an abort.
constexpr char kNoMemory[] = "Cannot allocate the memory that the run needs";

// Logs the run's summary line of a failed stage and gives the exit status.
int Fail(const char* cMessage) {
  KALMO_REPORT_PRINT_MESSAGE(cRoutine_Call, cMessage);
  return 1;
}

}  // namespace

int main(int argc, char** argv) try {
  // Each log line reaches the system as it is printed, so a run that dies
  // keeps its log up to its last line even when standard output is a file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc < 2) {
    KALMO_REPORT_PRINT_COMMAND_HELP();
    return 1;
  }
  const std::string pcSat_Name = argv[1];
  std::printf("%s\n", pcSat_Name.c_str());
  if (pcSat_Name.find("--help") != std::string::npos || argc > 2) {
    KALMO_REPORT_PRINT_COMMAND_HELP();
    KALMO_REPORT_PRINT_DIRECTORY_HELP();
    return 1;
  }

  stList_Strings stFiles_List_SRF;
  stList_Strings stFiles_List;
  stList_Chans stList_Chans;
  KALMO_INIT_STRUCT_LIST_STRINGS(&stFiles_List_SRF);
  KALMO_INIT_STRUCT_LIST_STRINGS(&stFiles_List);
  KALMO_INIT_STRUCT_LIST_CHANS(&stList_Chans);

  if (KALMO_INPUT_LIST_FILES(pcSat_Name, cDirectory_KALMO_SRF, &stFiles_List_SRF) != 0) {
    return Fail("Cannot find the SRF file");
  }
  if (stFiles_List_SRF.iString_Num > 1) {
    Fail("Multiple SRF files have been found. Please specify the exact name of the satellite.");
    LogReason(cRoutine_Call, cDirectory_KALMO_SRF,
              StrPrintf(kManySrfFormat, stFiles_List_SRF.iString_Num, pcSat_Name.c_str()));
    return 1;
  }
  return RunCalibration(pcSat_Name, stFiles_List_SRF, &stFiles_List, &stList_Chans);
} catch (const std::bad_alloc&) {
  return Fail(kNoMemory);
} catch (const std::length_error&) {
  return Fail(kNoMemory);
}
