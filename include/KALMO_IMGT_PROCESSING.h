// The program's own integration of the Moon imagettes of one observation.
#ifndef KALMO_IMGT_PROCESSING_H_
#define KALMO_IMGT_PROCESSING_H_

#include "KALMO_struct.h"

// Width in pixels of the imagette border from which the deep-space offset is taken.
constexpr int iBorder_Width = 5;

// Integrates the imagettes of *pstKALMO_OBS (Moon pixels, their digital-count
// sum and radiance, the border offset) into *pstBASIC_IMGT, which keeps its
// fill values when the imagette is smaller than 2 x 2 or holds no Moon pixel.
// Releases both imagette arrays in every case. Logs nothing; returns 0.
int KALMO_IMGT_PROCESSING(stKALMO_OBS* pstKALMO_OBS,
                          stKALMO_BASIC_OUTPUTS_IMGT* pstBASIC_IMGT);

#endif  // KALMO_IMGT_PROCESSING_H_
