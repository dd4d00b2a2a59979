#include "calibration_run.h"

#include <vector>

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

// What a pair keeps from its file's one read until its channel's turn: the
// values of its observation record that the later stages read, and the
// results of its imagette integration.
struct PairRecord {
  double irr_obs;          // dIrr_OBS
  double dc_offset;        // dOffDC_OBS
  double pix_solid_angle;  // dPixSA_OBS
  double oversampling;     // dOverSamp_OBS
  int dc_sum;              // lDC_OBS, read as an int
  int moon_pixels;         // lNumPix_OBS, read as an int
  int threshold;           // iThld_DC
  stKALMO_BASIC_OUTPUTS_IMGT imgt;
};

// What a file keeps from its one read.
struct FileRecord {
  bool read_once = false;         // false: its pairs go through the per-pair readers
  int cols = 0;                   // iCols of its observation records
  int rows = 0;                   // iRows of its observation records
  stROLO_INPUTS rolo;             // its time and position
  std::vector<PairRecord> pairs;  // one per channel of the list
};

// Reads the file once and integrates the imagettes of every channel. The
// buffers of *content and *observations are reused from file to file, so the
// run holds one file's data at a time.
void ReadFileOnce(const std::string& obs_file, const stList_Chans& chans,
                  ObsFileContent* content, std::vector<stKALMO_OBS>* observations,
                  FileRecord* record) {
  record->read_once = ReadObsFileOnce(obs_file, chans, content);
  if (!record->read_once) return;
  record->rolo = content->rolo;
  TakeChannelObs(*content, observations);
  record->pairs.clear();
  for (const stKALMO_OBS& obs : *observations) {
    stKALMO_BASIC_OUTPUTS_IMGT imgt;
    KALMO_INIT_STRUCT_KALMO_BASIC_OUTPUTS_IMGT(&imgt);
    IntegrateImagettes(obs, &imgt);
    record->cols = obs.iCols;
    record->rows = obs.iRows;
    // The counts were read as ints, so they fit.
    record->pairs.push_back({obs.dIrr_OBS, obs.dOffDC_OBS, obs.dPixSA_OBS, obs.dOverSamp_OBS,
                             static_cast<int>(obs.lDC_OBS), static_cast<int>(obs.lNumPix_OBS),
                             obs.iThld_DC, imgt});
  }
}

// The observation record and integration results of a pair read once, as the
// per-pair readers and the integration would leave them; *pstKALMO_OBS was
// reset.
void TakePair(const FileRecord& record, const PairRecord& pair, stKALMO_OBS* pstKALMO_OBS,
              stKALMO_BASIC_OUTPUTS_IMGT* pstBASIC_IMGT) {
  pstKALMO_OBS->dIrr_OBS = pair.irr_obs;
  pstKALMO_OBS->lDC_OBS = pair.dc_sum;
  pstKALMO_OBS->dOffDC_OBS = pair.dc_offset;
  pstKALMO_OBS->lNumPix_OBS = pair.moon_pixels;
  pstKALMO_OBS->dPixSA_OBS = pair.pix_solid_angle;
  pstKALMO_OBS->dOverSamp_OBS = pair.oversampling;
  pstKALMO_OBS->iCols = record.cols;
  pstKALMO_OBS->iRows = record.rows;
  pstKALMO_OBS->iThld_DC = pair.threshold;
  *pstBASIC_IMGT = pair.imgt;
}

}  // namespace

int RunCalibration(const std::string& pcSat_Name, const stList_Strings& stFiles_List_SRF,
                   stList_Strings* pstFiles_List, stList_Chans* pstList_Chans,
                   ObsReading reading) {
  if (KALMO_INPUT_READ_CHANS(stFiles_List_SRF.ppcList[0], pstList_Chans) != 0) {
    return Fail("Problem in the reading of the SRF file");
  }
  if (KALMO_INPUT_LIST_FILES(pcSat_Name, cDirectory_KALMO_data, pstFiles_List) != 0) {
    return Fail("Cannot find any observation file");
  }
  KALMO_REPORT_PRINT_MESSAGE(
      cRoutine_Call,
      StrPrintf("Number of lunar observation files: %4i", pstFiles_List->iString_Num));

  // What the one read of each file keeps for the run, and its buffers.
  std::vector<FileRecord> files(pstFiles_List->ppcList.size());
  ObsFileContent content;
  std::vector<stKALMO_OBS> observations;

  std::string pcPath_to_Sanity_Check_info;
  std::string pcPath_to_Lunar_Calib_nc;
  stKALMO_OBS stKALMO_OBS;
  stROLO_INPUTS stROLO_INPUTS;
  stROLO_SPACETIME stROLO_SPACETIME;
  stKALMO_BASIC_OUTPUTS stKALMO_BASIC_OUTPUTS;
  stKALMO_BASIC_OUTPUTS_IMGT stKALMO_BASIC_OUTPUTS_IMGT;
  PairWriter calibration_file;

  for (int iChannel = 0; iChannel < pstList_Chans->iChan_Num; ++iChannel) {
    const stChannel& pstChan_Cycle = pstList_Chans->ppstChannel[static_cast<size_t>(iChannel)];
    if (KALMO_REPORT_CREATE_SANITY_INFO(pstList_Chans, pstChan_Cycle.pcChan_Name,
                                        &pcPath_to_Sanity_Check_info) != 0) {
      return Fail("Cannot create the sanity check file");
    }
    for (int iFiles = 0; iFiles < pstFiles_List->iString_Num; ++iFiles) {
      const std::string& obs_file = pstFiles_List->ppcList[static_cast<size_t>(iFiles)];
      FileRecord& file = files[static_cast<size_t>(iFiles)];
      // The first channel reaches every file first: it reads the file for
      // all channels. A failure stops the run before later files are read.
      if (iChannel == 0 && reading == ObsReading::kOncePerFile) {
        ReadFileOnce(obs_file, *pstList_Chans, &content, &observations, &file);
      }
      KALMO_INIT_STRUCT_KALMO_OBS(&stKALMO_OBS);
      KALMO_INIT_STRUCT_ROLO_INPUTS(&stROLO_INPUTS);
      KALMO_INIT_STRUCT_ROLO_SPACETIME(&stROLO_SPACETIME);
      KALMO_INIT_STRUCT_KALMO_BASIC_OUTPUTS(&stKALMO_BASIC_OUTPUTS);
      KALMO_INIT_STRUCT_KALMO_BASIC_OUTPUTS_IMGT(&stKALMO_BASIC_OUTPUTS_IMGT);

      if (file.read_once) {
        TakePair(file, file.pairs[static_cast<size_t>(iChannel)], &stKALMO_OBS,
                 &stKALMO_BASIC_OUTPUTS_IMGT);
        stROLO_INPUTS = file.rolo;
      } else {
        if (KALMO_INPUT_READ_OBS(obs_file, pstChan_Cycle.pcChan_Name, &stKALMO_OBS) != 0) {
          return Fail("Cannot read the information to fill the stKALMO_OBS structure");
        }
        if (KALMO_INPUT_READ_ROLO_INPUTS(obs_file, &stROLO_INPUTS) != 0) {
          return Fail("Cannot read the information to fill the stROLO_INPUTS structure");
        }
      }
      // The first pair alone shapes the calibration file.
      if (iChannel == 0 && iFiles == 0 &&
          KALMO_OUTPUT_CREATE(pstList_Chans, pstFiles_List, &stKALMO_OBS, &stROLO_INPUTS,
                              &pcPath_to_Lunar_Calib_nc) != 0) {
        return Fail("Cannot create the lunar calibration output file");
      }
      if (!file.read_once) KALMO_IMGT_PROCESSING(&stKALMO_OBS, &stKALMO_BASIC_OUTPUTS_IMGT);
      KALMO_OUTPUT_stKALMO_BASIC_OUTPUTS(&stKALMO_OBS, &stROLO_INPUTS, &stKALMO_BASIC_OUTPUTS,
                                         &pstChan_Cycle, obs_file);
      if (KALMO_SANITY_CHECKS(&stKALMO_BASIC_OUTPUTS, &stKALMO_BASIC_OUTPUTS_IMGT, obs_file,
                              pcPath_to_Sanity_Check_info) != 0) {
        return Fail("Cannot update the content of the sanity check file");
      }
      if (calibration_file.Append(pcPath_to_Lunar_Calib_nc, iChannel, iFiles, &stKALMO_OBS,
                                  &stKALMO_BASIC_OUTPUTS, &stROLO_SPACETIME) != 0) {
        return Fail("Cannot update the content of the lunar calibration file");
      }
    }
  }
  if (calibration_file.Close() != 0) {
    return Fail("Cannot update the content of the lunar calibration file");
  }
  return 0;
}
