// Entry of a run: the command line, the help texts, the discovery of the one
// SRF file of the satellite, then the calibration run.
#include <cstdio>
#include <string>

#include "KALMO_IMGT_PROCESSING.h"
#include "KALMO_INIT_STRUCT.h"
#include "KALMO_INPUT.h"
#include "KALMO_OUTPUT.h"
#include "KALMO_REPORT.h"
#include "KALMO_SANITY_CHECKS.h"
#include "misc.h"

namespace {

const char cRoutine_Call[] = "main";

// Logs the run's summary line of a failed stage and gives the exit status.
int Fail(const char* cMessage) {
  KALMO_REPORT_PRINT_MESSAGE(cRoutine_Call, cMessage);
  return 1;
}

// The calibration run: reads the SRF file, lists the observation files and
// processes every (channel, observation file) pair, channels outermost. The
// first failing stage ends the run; nothing written before it is removed.
// Returns the exit status.
int RunCalibration(const std::string& pcSat_Name, const stList_Strings& stFiles_List_SRF,
                   stList_Strings* pstFiles_List, stList_Chans* pstList_Chans) {
  if (KALMO_INPUT_READ_CHANS(stFiles_List_SRF.ppcList[0], pstList_Chans) != 0) {
    return Fail("Problem in the reading of the SRF file");
  }
  if (KALMO_INPUT_LIST_FILES(pcSat_Name, cDirectory_KALMO_data, pstFiles_List) != 0) {
    return Fail("Cannot find any observation file");
  }
  KALMO_REPORT_PRINT_MESSAGE(
      cRoutine_Call,
      StrPrintf("Number of lunar observation files: %4i", pstFiles_List->iString_Num));

  std::string pcPath_to_Sanity_Check_info;
  std::string pcPath_to_Lunar_Calib_nc;
  stKALMO_OBS stKALMO_OBS;
  stROLO_INPUTS stROLO_INPUTS;
  stROLO_SPACETIME stROLO_SPACETIME;
  stKALMO_BASIC_OUTPUTS stKALMO_BASIC_OUTPUTS;
  stKALMO_BASIC_OUTPUTS_IMGT stKALMO_BASIC_OUTPUTS_IMGT;

  for (int iChannel = 0; iChannel < pstList_Chans->iChan_Num; ++iChannel) {
    const stChannel& pstChan_Cycle = pstList_Chans->ppstChannel[static_cast<size_t>(iChannel)];
    if (KALMO_REPORT_CREATE_SANITY_INFO(pstList_Chans, pstChan_Cycle.pcChan_Name,
                                        &pcPath_to_Sanity_Check_info) != 0) {
      return Fail("Cannot create the sanity check file");
    }
    for (int iFiles = 0; iFiles < pstFiles_List->iString_Num; ++iFiles) {
      const std::string& obs_file = pstFiles_List->ppcList[static_cast<size_t>(iFiles)];
      KALMO_INIT_STRUCT_KALMO_OBS(&stKALMO_OBS);
      KALMO_INIT_STRUCT_ROLO_INPUTS(&stROLO_INPUTS);
      KALMO_INIT_STRUCT_ROLO_SPACETIME(&stROLO_SPACETIME);
      KALMO_INIT_STRUCT_KALMO_BASIC_OUTPUTS(&stKALMO_BASIC_OUTPUTS);
      KALMO_INIT_STRUCT_KALMO_BASIC_OUTPUTS_IMGT(&stKALMO_BASIC_OUTPUTS_IMGT);

      if (KALMO_INPUT_READ_OBS(obs_file, pstChan_Cycle.pcChan_Name, &stKALMO_OBS) != 0) {
        return Fail("Cannot read the information to fill the stKALMO_OBS structure");
      }
      if (KALMO_INPUT_READ_ROLO_INPUTS(obs_file, &stROLO_INPUTS) != 0) {
        return Fail("Cannot read the information to fill the stROLO_INPUTS structure");
      }
      // The first pair alone shapes the calibration file.
      if (iChannel == 0 && iFiles == 0 &&
          KALMO_OUTPUT_CREATE(pstList_Chans, pstFiles_List, &stKALMO_OBS, &stROLO_INPUTS,
                              &pcPath_to_Lunar_Calib_nc) != 0) {
        return Fail("Cannot create the lunar calibration output file");
      }
      KALMO_IMGT_PROCESSING(&stKALMO_OBS, &stKALMO_BASIC_OUTPUTS_IMGT);
      KALMO_OUTPUT_stKALMO_BASIC_OUTPUTS(&stKALMO_OBS, &stROLO_INPUTS, &stKALMO_BASIC_OUTPUTS,
                                         &pstChan_Cycle, obs_file);
      if (KALMO_SANITY_CHECKS(&stKALMO_BASIC_OUTPUTS, &stKALMO_BASIC_OUTPUTS_IMGT, obs_file,
                              pcPath_to_Sanity_Check_info) != 0) {
        return Fail("Cannot update the content of the sanity check file");
      }
      if (KALMO_OUTPUT_APPEND(pcPath_to_Lunar_Calib_nc, iChannel, iFiles, &stKALMO_OBS,
                              &stKALMO_BASIC_OUTPUTS, &stROLO_SPACETIME) != 0) {
        return Fail("Cannot update the content of the lunar calibration file");
      }
    }
  }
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
    return Fail("Cannot find the SRF file");
  }
  if (stFiles_List_SRF.iString_Num > 1) {
    return Fail(
        "Multiple SRF files have been found. Please specify the exact name of the satellite.");
  }
  return RunCalibration(pcSat_Name, stFiles_List_SRF, &stFiles_List, &stList_Chans);
}
