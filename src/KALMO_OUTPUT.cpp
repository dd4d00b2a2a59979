#include "KALMO_OUTPUT.h"

#include "KALMO_INIT_STRUCT.h"

int KALMO_OUTPUT_stKALMO_BASIC_OUTPUTS(const stKALMO_OBS* pstKALMO_OBS,
                                       const stROLO_INPUTS* pstROLO_INPUTS,
                                       stKALMO_BASIC_OUTPUTS* pstKALMO_BASIC,
                                       const stChannel* pstChannel,
                                       const std::string& pcLunObs_File) {
  pstKALMO_BASIC->pcLunObs_File = pcLunObs_File;
  pstKALMO_BASIC->dIrr_ROLO = d_FillValue;  // no ROLO model in this release
  pstKALMO_BASIC->dEpoch_Time = pstROLO_INPUTS->dEpoch_Time;
  pstKALMO_BASIC->pcChan_Name = pstChannel->pcChan_Name;
  pstKALMO_BASIC->dChan_Lambda = pstChannel->dChan_Lambda;
  pstKALMO_BASIC->dIrr_OBS = pstKALMO_OBS->dIrr_OBS;
  pstKALMO_BASIC->lDC_OBS = pstKALMO_OBS->lDC_OBS;
  pstKALMO_BASIC->dOffDC_OBS = pstKALMO_OBS->dOffDC_OBS;
  pstKALMO_BASIC->lNumPix_OBS = pstKALMO_OBS->lNumPix_OBS;
  pstKALMO_BASIC->dPixSA_OBS = pstKALMO_OBS->dPixSA_OBS;
  pstKALMO_BASIC->dOverSamp_OBS = pstKALMO_OBS->dOverSamp_OBS;
  return 0;
}
