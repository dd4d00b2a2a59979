// The lunar calibration file: its creation with name, metadata, layout and
// initial content, and the per-observation values.
#ifndef KALMO_OUTPUT_H_
#define KALMO_OUTPUT_H_

#include <array>
#include <string>

#include "KALMO_struct.h"
#include "nc_file.h"

// Directory of every output file, relative to the working directory.
constexpr char cDirectory_KALMO_Res[] = "./results/";

// Composes the calibration file's path, "./results/" + the first observation
// file name up to its first "," + ",SATCAL+ROLOVISNIR," + satellite "+"
// instrument of the SRF file + the first name's tail from the first "_" after
// its last "+" without its last 6 characters + "_00.nc", stores it in
// *pcPath_to_Lunar_Calib_nc, then creates the classic netCDF file with its 29
// global attributes, 10 dimensions, 27 variables and initial content (channel
// names and wavelengths, the first observation's reference frame, fill values
// elsewhere), and closes it. The file is built as "./results/.<name>.tmp" and
// renamed to the path once complete, replacing a file of that name; after a
// failure past the creation it is renamed too, holding what was written.
// Reads the channel list, the file list, iCols/iRows of *pstKALMO_OBS and
// pcRef_Frame of *pstROLO_INPUTS; owns nothing it is given.
// Returns 0, or 1 after logging the failure under "KALMO_OUTPUT_CREATE", then
// its reason line (the observation file, or the calibration file's path):
// - before anything is created (the path left as it was): an empty file list,
//   or a first name without its landmarks ("-" before the first ",", "+"
//   after it, "_" after the last "+", 14 characters before the last "_", 6
//   from the last "_" to the end, 14 digits before the last "_"), or a last
//   name shorter than the first or without 14 digits at the first's stamp;
// - before anything is created (the path already stored): a channel or file
//   count that differs from its list, or a dimension that would have length 0
//   (no channel, all channel names empty, an imagette without columns or
//   rows): the dimension's definition failure with NC_EDIMSIZE, then why;
// - "Problem in creation of the output NetCDF file " with the system's status
//   when the path names what cannot be replaced (a directory, a file the
//   user may not write), which is left as it was;
// - the netCDF failure of the creation, a global attribute, a dimension, a
//   variable or its attributes, the end of the definition, an initial-content
//   step (a reference frame longer than 6 characters fails at sat_pos_ref) or
//   the close. A file that was created is left closed with what was written.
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

// Reopens the calibration file for writing and writes the pair's 17 values
// (file name, epoch time, the observables of *pstKALMO_BASIC, iThld_DC of
// *pstKALMO_OBS, the selenographic values and phase angle of
// *pstKALMO_PARTIAL) at date index iFiles and channel index iChannel; the
// counts are stored as 32-bit ints. Returns 0, or 1 after logging the first
// netCDF failure, and its reason line, under "KALMO_OUTPUT_APPEND": the opening, a variable's
// lookup or write (a name longer than lunar_obs_strlen, an index out of range, a variable missing),
// or the close. The values written before a failing variable stay; the file is closed on every
// path.
int KALMO_OUTPUT_APPEND(const std::string& pcPath_to_Lunar_Calib_nc, int iChannel,
                        int iFiles, const stKALMO_OBS* pstKALMO_OBS,
                        const stKALMO_BASIC_OUTPUTS* pstKALMO_BASIC,
                        const stROLO_SPACETIME* pstKALMO_PARTIAL);

// Number of values a pair writes, and their variable ids in a file.
constexpr size_t kPairValues = 17;
using PairVarIds = std::array<int, kPairValues>;

// The calibration file held open for the pairs of one run. Append has the
// contract of KALMO_OUTPUT_APPEND, with the same texts, but opens the file
// only for its first pair and keeps it open; instead of closing it, each pair
// is handed to the operating system (nc_sync), so a run killed afterwards
// keeps every pair appended before, and a failure of that hand-over logs the
// close's failure text. Close closes the file, logging "Problem in closing
// the NetCDF file " with the status and returning 1 when that fails; it
// returns 0 when nothing is open. The destructor closes quietly, on the paths
// that have already failed. The variables are looked up by name at the
// first pair and their ids kept for the others.
class PairWriter {
 public:
  PairWriter() { varids_.fill(-1); }
  int Append(const std::string& pcPath_to_Lunar_Calib_nc, int iChannel, int iFiles,
             const stKALMO_OBS* pstKALMO_OBS, const stKALMO_BASIC_OUTPUTS* pstKALMO_BASIC,
             const stROLO_SPACETIME* pstKALMO_PARTIAL);
  int Close();

 private:
  NcFile file_;
  PairVarIds varids_;  // looked up at the first pair, -1 until then
  std::string path_;  // of the open file, for the reason lines
};

#endif  // KALMO_OUTPUT_H_
