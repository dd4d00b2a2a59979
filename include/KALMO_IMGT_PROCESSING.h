// The program's own integration of the Moon imagettes of one observation.
#ifndef KALMO_IMGT_PROCESSING_H_
#define KALMO_IMGT_PROCESSING_H_

#include "KALMO_struct.h"

// Width in pixels of the imagette border from which the deep-space offset is taken.
constexpr int iBorder_Width = 5;

// True when both imagettes hold every value of their declared iCols x iRows
// size and are at least 2 x 2: the only imagettes that the integration and the
// observation dump read. The size is taken in 64 bits, so it cannot wrap
// where size_t has 32.
bool ImagettesPresent(const stKALMO_OBS& obs);

// Integrates the imagettes of *pstKALMO_OBS, walked in element order
// (column after column, see stKALMO_OBS), into *pstBASIC_IMGT: the pixels whose count is
// at or above iThld_DC are the Moon (their number, count sum and irradiance
// dPixSA_OBS x radiance sum / dOverSamp_OBS), the offset is the mean of the
// positive counts in the border bands (iBorder_Width columns and rows from
// the start and from the end of the real extent, which ends at the first fill
// value of row 0 and of column 0). Without Moon pixels the four results
// are the fill values; with Moon pixels but no border pixel the offset is NaN;
// a count sum beyond the range of long (32-bit long only) is i_FillValue.
// An imagette smaller than 2 x 2, or whose arrays do not hold iCols x iRows
// values, leaves *pstBASIC_IMGT untouched. Empties both imagette arrays and
// releases their memory in every case. Logs nothing; returns 0.
int KALMO_IMGT_PROCESSING(stKALMO_OBS* pstKALMO_OBS,
                          stKALMO_BASIC_OUTPUTS_IMGT* pstBASIC_IMGT);

// The integration of KALMO_IMGT_PROCESSING alone: reads the imagettes and
// leaves them in place, for a caller that reuses their memory.
void IntegrateImagettes(const stKALMO_OBS& obs, stKALMO_BASIC_OUTPUTS_IMGT* pstBASIC_IMGT);

#endif  // KALMO_IMGT_PROCESSING_H_
