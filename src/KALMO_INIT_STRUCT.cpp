/*
 * Puts each structure into a known empty state before it is filled: counts become 0, text and
 * arrays are cleared, and numeric quantities take d_FillValue or i_FillValue, so an unread value
 * stays recognisable as missing. Each function writes only the fields it names through the pointer
 * it is given and shares no state with the others.
 */
#include "KALMO_INIT_STRUCT.h"

void KALMO_INIT_STRUCT_LIST_STRINGS(stList_Strings* pstList_Strings) {
  pstList_Strings->iString_Num = 0;
  pstList_Strings->iString_Length = 0;
  pstList_Strings->ppcList.clear();
}

void KALMO_INIT_STRUCT_LIST_CHANS(stList_Chans* pstList_Chans) {
  pstList_Chans->pcSat.clear();
  pstList_Chans->pcInstr.clear();
  pstList_Chans->pcWMO_Instr_Code.clear();
  pstList_Chans->iChan_Num = 0;
  pstList_Chans->ppstChannel.clear();
}

void KALMO_INIT_STRUCT_CHANNEL(stChannel* pstChannel) {
  pstChannel->pcChan_Name.clear();
  pstChannel->dChan_Lambda = d_FillValue;
  pstChannel->pdChan_SRF.clear();
  pstChannel->pdChan_Lambda_SRF.clear();
  // Fill value rather than 0, unlike the list counts, so an unset sample count is told apart from
  // a real one.
  pstChannel->iChan_Lambda_Num = i_FillValue;
}

void KALMO_INIT_STRUCT_KALMO_OBS(stKALMO_OBS* pstKALMO_OBS) {
  pstKALMO_OBS->dIrr_OBS = d_FillValue;
  pstKALMO_OBS->lDC_OBS = i_FillValue;
  pstKALMO_OBS->dOffDC_OBS = d_FillValue;
  pstKALMO_OBS->lNumPix_OBS = i_FillValue;
  pstKALMO_OBS->dPixSA_OBS = d_FillValue;
  pstKALMO_OBS->dOverSamp_OBS = d_FillValue;
  pstKALMO_OBS->dCal_Coef = d_FillValue;
  pstKALMO_OBS->iCal_Off = i_FillValue;
  pstKALMO_OBS->pdImgt_Rad.clear();
  pstKALMO_OBS->piImgt_DC.clear();
  // With 0 columns and rows, ImagettesPresent is false, so IntegrateImagettes reads nothing from a
  // reset record.
  pstKALMO_OBS->iCols = 0;
  pstKALMO_OBS->iRows = 0;
  pstKALMO_OBS->iThld_DC = i_FillValue;
}

void KALMO_INIT_STRUCT_ROLO_INPUTS(stROLO_INPUTS* pstROLO_INPUTS) {
  pstROLO_INPUTS->dEpoch_Time = d_FillValue;
  pstROLO_INPUTS->dX_Sat = d_FillValue;
  pstROLO_INPUTS->dY_Sat = d_FillValue;
  pstROLO_INPUTS->dZ_Sat = d_FillValue;
  pstROLO_INPUTS->pcRef_Frame.clear();
}

void KALMO_INIT_STRUCT_ROLO_SPACETIME(stROLO_SPACETIME* pstROLO_SPACETIME) {
  stROLO_SPACETIME& st = *pstROLO_SPACETIME;
  st.pcObs_Time.clear();
  st.pcRef_Frame.clear();
  // Each listed double is set to d_FillValue in turn; a double field added to the structure is
  // reset only once it is added to this list.
  for (double* field :
       {&st.dX_Sat, &st.dY_Sat, &st.dZ_Sat, &st.dX_Sun, &st.dY_Sun, &st.dZ_Sun,
        &st.dX_Moon, &st.dY_Moon, &st.dZ_Moon, &st.dSel_Lat_Sat,
        &st.dSel_Lon_Sat, &st.dSel_Dis_Sat, &st.dSel_Lat_Sun, &st.dSel_Lon_Sun,
        &st.dSel_Dis_Sun, &st.dPhase_Angle}) {
    *field = d_FillValue;
  }
}

void KALMO_INIT_STRUCT_KALMO_BASIC_OUTPUTS(stKALMO_BASIC_OUTPUTS* pstKALMO_BASIC) {
  pstKALMO_BASIC->pcLunObs_File.clear();
  pstKALMO_BASIC->dIrr_ROLO = d_FillValue;
  pstKALMO_BASIC->dEpoch_Time = d_FillValue;
  pstKALMO_BASIC->pcChan_Name.clear();
  pstKALMO_BASIC->dChan_Lambda = d_FillValue;
  pstKALMO_BASIC->dIrr_OBS = d_FillValue;
  pstKALMO_BASIC->lDC_OBS = i_FillValue;
  pstKALMO_BASIC->dOffDC_OBS = d_FillValue;
  pstKALMO_BASIC->lNumPix_OBS = i_FillValue;
  pstKALMO_BASIC->dPixSA_OBS = d_FillValue;
  pstKALMO_BASIC->dOverSamp_OBS = d_FillValue;
}

// IntegrateImagettes writes nothing when the imagettes are absent, so these fill values are then
// what the outputs report.
void KALMO_INIT_STRUCT_KALMO_BASIC_OUTPUTS_IMGT(
    stKALMO_BASIC_OUTPUTS_IMGT* pstBASIC_IMGT) {
  pstBASIC_IMGT->dIrr_OBS = d_FillValue;
  pstBASIC_IMGT->lDC_OBS = i_FillValue;
  pstBASIC_IMGT->dOffDC_OBS = d_FillValue;
  pstBASIC_IMGT->lNumPix_OBS = i_FillValue;
}
