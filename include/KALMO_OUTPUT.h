// The lunar calibration file: its creation with name, metadata, layout and
// initial content, and the per-observation values.
#ifndef KALMO_OUTPUT_H_
#define KALMO_OUTPUT_H_

#include <string>

#include "KALMO_struct.h"

// Directory of every output file, relative to the working directory.
constexpr char cDirectory_KALMO_Res[] = "./results/";

// Composes the calibration file's path from the first and last observation
// file names and the SRF file's satellite and instrument, stores it in
// *pcPath_to_Lunar_Calib_nc, creates the classic netCDF file with its global
// attributes, dimensions, variables and initial content, and closes it.
// Returns 0, or 1 after logging the first failure under "KALMO_OUTPUT_CREATE".
int KALMO_OUTPUT_CREATE(const stList_Chans* pstList_Chans,
                        const stList_Strings* pstFiles_List,
                        const stKALMO_OBS* pstKALMO_OBS,
                        const stROLO_INPUTS* pstROLO_INPUTS,
                        std::string* pcPath_to_Lunar_Calib_nc);

// Fills *pstKALMO_BASIC from the observation, its time and the channel; the
// ROLO irradiance is d_FillValue. Cannot fail; returns 0.
int KALMO_OUTPUT_stKALMO_BASIC_OUTPUTS(const stKALMO_OBS* pstKALMO_OBS,
                                       const stROLO_INPUTS* pstROLO_INPUTS,
                                       stKALMO_BASIC_OUTPUTS* pstKALMO_BASIC,
                                       const stChannel* pstChannel,
                                       const std::string& pcLunObs_File);

// Reopens the calibration file and writes the pair's values at date index
// iFiles and channel index iChannel. Returns 0, or 1 after logging the first
// failure under "KALMO_OUTPUT_APPEND"; the file is closed on every path.
int KALMO_OUTPUT_APPEND(const std::string& pcPath_to_Lunar_Calib_nc, int iChannel,
                        int iFiles, const stKALMO_OBS* pstKALMO_OBS,
                        const stKALMO_BASIC_OUTPUTS* pstKALMO_BASIC,
                        const stROLO_SPACETIME* pstKALMO_PARTIAL);

#endif  // KALMO_OUTPUT_H_
