// Inputs: the directory passes that list the SRF and observation files, the
// SRF file reader and the lunar observation readers.
#ifndef KALMO_INPUT_H_
#define KALMO_INPUT_H_

#include <string>
#include <vector>

#include "KALMO_struct.h"

// Input directories, relative to the working directory.
constexpr char cDirectory_KALMO_SRF[] = "./SRFs/";
constexpr char cDirectory_KALMO_data[] = "./data/";

// Every failure below is followed by one reason line under the same routine
// (LogReason): the file or directory with its path, and the cause in words,
// the library's text for a netCDF status. An input file is opened only when
// it is a regular file (anything else fails at the opening with NC_ENOTNC)
// and, in the classic format, holds every byte its header declares (else
// NC_ETRUNC at the opening). A block of more than 16777216 values (an
// imagette of one channel, the SRF samples of all channels, the channel
// names, the reference frame) is refused with NC_ENOMEM before anything is
// allocated for it, under the dimension's or variable's failure text.

// Counts the entries of cDirectory whose name contains cRef_String, writing
// the count and the length of the longest matching name into piFiles_Info[0]
// and [1]. Returns 1, after logging "Cannot access the directory " +
// cDirectory, when the directory cannot be opened (piFiles_Info untouched).
int KALMO_INPUT_COUNT_FILES(const std::string& cRef_String,
                            const std::string& cDirectory, int piFiles_Info[2]);

// Fills *pstFiles_List with the names of cDirectory that contain cRef_String,
// sorted by byte value. Returns 1, after logging "Cannot find any useful file
// in the directory " + cDirectory (or "Cannot access the directory "), when
// no name can be listed.
int KALMO_INPUT_LIST_FILES(const std::string& cRef_String,
                           const std::string& cDirectory,
                           stList_Strings* pstFiles_List);

// Reads the SRF file ./SRFs/<pcNCDFSRF_Name> into *pstList_Chans, which the
// caller has reset. The name must read "<any>,<satellite>+<instrument>_<any>"
// (last comma, last plus sign, first underscore after it; neither name empty):
// pcSat and pcInstr are cut from it. pcWMO_Instr_Code is "(%lld,%lld)" of the
// global attributes wmo_satellite_code and wmo_satellite_instrument_code,
// each one value of an integer type. A file channel is kept when its first
// wavelength is at least 0.3 and the last of its leading run of positive
// wavelengths at most 2.5 (micrometres); it keeps that run of wavelength and
// srf samples. The kept channels fill ppstChannel in file order, packed, and
// "Total number of channels to calibrate: %2i" is logged.
// Variables: wavelength and srf (sample, channel) of a numeric type,
// channel_id either netCDF-4 strings (channel) or characters (channel, <any
// length dimension>), each name then up to its first NUL or its slot's end,
// channel (channel) numeric.
// Returns 1 after logging under "KALMO_INPUT_READ_CHANS":
// - a name that cannot be cut: "Cannot cut the satellite and instrument names
//   from the SRF file name " + name, before the file is opened;
// - "Cannot find channels to calibrate\n" when no channel is kept (also for
//   an empty channel or sample dimension);
// - "Cannot use the channel names of the SRF file" when a kept channel's
//   channel_id is empty or is also another kept channel's;
// - a netCDF failure: "Problem in the opening of the NetCDF file ", "Problem
//   in the reading of the global attribute <name> / dimension <name> /
//   variable <name> from the NetCDF file ", "Problem in closing of the NetCDF
//   file ", followed by the status: the library's, or NC_EBADTYPE for an item
//   of another type (a real WMO code, a numeric channel_id) and
//   NC_EINVALCOORDS for another shape (more than one WMO value, dimensions
//   other than the listed ones or in another order). Each of these two
//   refusals is followed by one reason line (LogReason) naming the file,
//   what was expected and what the file holds.
// The list stays untouched until the channel count is logged; a failure while
// reading channel_id, channel or srf leaves the list head filled and every
// channel entry reset; a failure to close leaves the list complete.
int KALMO_INPUT_READ_CHANS(const std::string& pcNCDFSRF_Name,
                           stList_Chans* pstList_Chans);

// Reads channel pcSel_Chan's observation from the lunar observation file
// ./data/<pcNCDFImgt_Name> into *pstKALMO_OBS, which the caller has reset.
// The channel is the first slot of channel_name (chan, chan_strlen) whose
// text (up to its first NUL, at most chan_strlen characters) contains
// pcSel_Chan. At its index k it reads irr_obs, dc_obs, dc_obs_offset,
// moon_pix_num, pix_solid_ang, ovrsamp_fa, moon_pix_thld (each (chan)), and
// the imagette of channel k of rad_obs_imgt and dc_obs_imgt, each one block,
// whether the variable is (col, row, chan) or (row, col, chan) (each on its
// own), stored in the record's orientation (stKALMO_OBS). Real quantities may
// be of any numeric type, counts of any integer type whose values fit 32 bits.
// dCal_Coef and iCal_Off are set to the fill values. Nothing is written to
// the record before everything has been read.
// Returns 1 after logging under "KALMO_INPUT_READ_OBS": "Problem in the
// matching of the channel name between the SRF file and the lunar observation
// file" when no slot matches; or a netCDF failure ("Problem in the opening of
// the NetCDF file ", "Problem in the reading of the dimension <name> /
// variable <name> from the NetCDF file ", where dc_obs, ovrsamp_fa,
// moon_pix_thld, rad_obs_imgt and dc_obs_imgt are named dc_obs_num,
// oversamp_fa, moon_mask_thld, rad_obs and dc_obs; "Problem in closing of the
// NetCDF file ") with the status: the library's (NC_ERANGE for a count beyond
// 32 bits), NC_EBADTYPE for another type, NC_EINVALCOORDS for other
// dimensions (for an imagette: any layout but the two above), each of these
// two followed by one reason line as for the SRF file. The record is then as
// reset, except after a failure to close, when it is filled.
int KALMO_INPUT_READ_OBS(const std::string& pcNCDFImgt_Name,
                         const std::string& pcSel_Chan, stKALMO_OBS* pstKALMO_OBS);

// Reads the observation time (date: one value of a numeric type, scalar or
// of one element), the first three elements of the one-dimensional sat_pos
// and the text of sat_pos_ref (sat_ref_strlen; up to its first NUL) from
// ./data/<pcNCDFImgt_Name> into *pstROLO_INPUTS, which the caller has reset;
// the record is written only once all four have been read.
// Returns 1 after logging under "KALMO_INPUT_READ_ROLO_INPUTS" a netCDF
// failure: "Problem in the opening of the NetCDF file ", "Problem in the
// reading of the variable time_imgt / sat_pos / satref_strlen / satpos_ref
// from the NetCDF file " (for date, sat_pos, the dimension sat_ref_strlen,
// sat_pos_ref) or "Problem in closing of the NetCDF file ", with the status:
// the library's (NC_EEDGE for a sat_pos shorter than 3), NC_EBADTYPE for
// another type, NC_EINVALCOORDS for another shape (a date of more than one
// value), each of these two followed by one reason line as for the SRF file.
// The record is then as reset, except after a failure to close.
int KALMO_INPUT_READ_ROLO_INPUTS(const std::string& pcNCDFImgt_Name,
                                 stROLO_INPUTS* pstROLO_INPUTS);

// One lunar observation file as the calibration run reads it once for every
// channel to calibrate. The buffers are reused from file to file, so a run
// holds one file's data at a time.
struct ObsFileContent {
  std::vector<size_t> slots;  // channel_name slot of each channel of the list
  size_t cols = 0;            // imagette columns
  size_t rows = 0;            // imagette rows
  size_t chans = 0;           // channels of the file
  std::vector<double> irr_obs, dc_obs_offset, pix_solid_ang, ovrsamp_fa;  // (chan)
  std::vector<int> dc_obs, moon_pix_num, moon_pix_thld;                   // (chan)
  // The imagette variables whole, in the file's order: (col, row, chan), or
  // (row, col, chan) when marked rows first; channels interleaved.
  std::vector<double> rad_obs_imgt;
  std::vector<int> dc_obs_imgt;
  bool rad_rows_first = false;
  bool dc_rows_first = false;
  stROLO_INPUTS rolo;                // as KALMO_INPUT_READ_ROLO_INPUTS fills it
};

// Opens ./data/<pcNCDFImgt_Name> once and reads into *content every variable
// that KALMO_INPUT_READ_OBS (for each channel of the list) and
// KALMO_INPUT_READ_ROLO_INPUTS read, each in one whole-variable read, with the
// same look-ups and checks of type, shape and range. Returns true when all of
// it was read; false, logging nothing, when either reader would refuse the
// file for any channel, when it holds values out of range in any channel,
// when its imagettes (columns x rows x channels) exceed 2^24 values or its
// reference frame 4096 characters, or when memory runs out: the caller then
// reads the file's pairs with the per-pair readers, which log the failure as
// ever. A check added to those readers belongs here too, or the file falls
// back to them.
bool ReadObsFileOnce(const std::string& pcNCDFImgt_Name, const stList_Chans& chans,
                     ObsFileContent* content);

// Fills one observation record per channel of the list, in list order, from
// a content that ReadObsFileOnce read: for each channel exactly the record
// that KALMO_INPUT_READ_OBS fills for it on a reset record, imagettes
// included. Every field is set, so the records of the previous file may be
// passed again; their imagette arrays are then reused.
void TakeChannelObs(const ObsFileContent& content, std::vector<stKALMO_OBS>* records);

#endif  // KALMO_INPUT_H_
