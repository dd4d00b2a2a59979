// Check of the user's observed irradiance for one (channel, observation) pair.
#ifndef KALMO_SANITY_CHECKS_H_
#define KALMO_SANITY_CHECKS_H_

#include <string>

#include "KALMO_struct.h"

// Logs "COMPULSORY INFORMATION Irr_OBS MISSING IN FILE " + pcNCDFImgt_Name
// when the user's dIrr_OBS is -999.0 or less, then appends the pair's block to
// the sanity-check file; returns the status of that append (0 or 1).
int KALMO_SANITY_CHECKS(const stKALMO_BASIC_OUTPUTS* pstBASIC,
                        const stKALMO_BASIC_OUTPUTS_IMGT* pstBASIC_IMGT,
                        const std::string& pcNCDFImgt_Name,
                        const std::string& pcPath_to_Sanity_Check_info);

#endif  // KALMO_SANITY_CHECKS_H_
