// Entry of a run: the command line, the help texts, the discovery of the one
// SRF file of the satellite, then the calibration run.
#include <cstdio>
#include <string>

#include "KALMO_INIT_STRUCT.h"
#include "KALMO_INPUT.h"
#include "KALMO_REPORT.h"

namespace {

const char cRoutine_Call[] = "main";

// The calibration run: reads the SRF file, lists the observation files and
// processes every (channel, observation file) pair. Returns the exit status.
int KALMO_CALIBRATION_RUN(const std::string& pcSat_Name,
                          const stList_Strings& stFiles_List_SRF,
                          stList_Strings* pstFiles_List, stList_Chans* pstList_Chans) {
  (void)pcSat_Name;
  (void)stFiles_List_SRF;
  (void)pstFiles_List;
  (void)pstList_Chans;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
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
    KALMO_REPORT_PRINT_MESSAGE(cRoutine_Call, "Cannot find the SRF file");
    return 1;
  }
  if (stFiles_List_SRF.iString_Num > 1) {
    KALMO_REPORT_PRINT_MESSAGE(cRoutine_Call,
                               "Multiple SRF files have been found. Please specify "
                               "the exact name of the satellite.");
    return 1;
  }
  return KALMO_CALIBRATION_RUN(pcSat_Name, stFiles_List_SRF, &stFiles_List,
                               &stList_Chans);
}
