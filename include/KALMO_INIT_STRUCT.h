// Fill values and the reset operations that put each record into its empty
// state (nothing read yet). A reset cannot fail and logs nothing.
#ifndef KALMO_INIT_STRUCT_H_
#define KALMO_INIT_STRUCT_H_

#include "KALMO_struct.h"

// "Not available", in the records, the calibration file and the sanity-check
// file; i_FillValue also marks a digital-count pixel without data.
constexpr int i_FillValue = -999;
constexpr double d_FillValue = -999.0;

void KALMO_INIT_STRUCT_LIST_STRINGS(stList_Strings* pstList_Strings);
void KALMO_INIT_STRUCT_LIST_CHANS(stList_Chans* pstList_Chans);
void KALMO_INIT_STRUCT_CHANNEL(stChannel* pstChannel);
void KALMO_INIT_STRUCT_KALMO_OBS(stKALMO_OBS* pstKALMO_OBS);
void KALMO_INIT_STRUCT_ROLO_INPUTS(stROLO_INPUTS* pstROLO_INPUTS);
void KALMO_INIT_STRUCT_ROLO_SPACETIME(stROLO_SPACETIME* pstROLO_SPACETIME);
void KALMO_INIT_STRUCT_KALMO_BASIC_OUTPUTS(stKALMO_BASIC_OUTPUTS* pstKALMO_BASIC);
void KALMO_INIT_STRUCT_KALMO_BASIC_OUTPUTS_IMGT(
    stKALMO_BASIC_OUTPUTS_IMGT* pstBASIC_IMGT);

#endif  // KALMO_INIT_STRUCT_H_
