#include "KALMO_SANITY_CHECKS.h"

#include "KALMO_INIT_STRUCT.h"
#include "KALMO_REPORT.h"

int KALMO_SANITY_CHECKS(const stKALMO_BASIC_OUTPUTS* pstBASIC,
                        const stKALMO_BASIC_OUTPUTS_IMGT* pstBASIC_IMGT,
                        const std::string& pcNCDFImgt_Name,
                        const std::string& pcPath_to_Sanity_Check_info) {
  const char cRoutine_Call[] = "KALMO_SANITY_CHECKS";
  // The fill value, or anything below it, means the user gave no irradiance.
  // The block is appended all the same, so the file shows the gap.
  if (pstBASIC->dIrr_OBS <= d_FillValue) {
    KALMO_REPORT_PRINT_MESSAGE(cRoutine_Call,
                               "COMPULSORY INFORMATION Irr_OBS MISSING IN FILE " +
                                   pcNCDFImgt_Name);
  }
  return KALMO_REPORT_UPDATE_SANITY_INFO(pcPath_to_Sanity_Check_info, pstBASIC,
                                         pstBASIC_IMGT, pcNCDFImgt_Name);
}
