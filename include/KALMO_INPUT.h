// Inputs: the directory passes that list the SRF and observation files, the
// SRF file reader and the lunar observation readers.
#ifndef KALMO_INPUT_H_
#define KALMO_INPUT_H_

#include <string>

#include "KALMO_struct.h"

// Input directories, relative to the working directory.
constexpr char cDirectory_KALMO_SRF[] = "./SRFs/";
constexpr char cDirectory_KALMO_data[] = "./data/";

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

// Reads the SRF file ./SRFs/<pcNCDFSRF_Name> into *pstList_Chans: satellite
// and instrument cut from the name, the WMO codes, and the channels whose
// sampled response lies within 0.3 to 2.5 micrometres.
int KALMO_INPUT_READ_CHANS(const std::string& pcNCDFSRF_Name,
                           stList_Chans* pstList_Chans);

// Reads channel pcSel_Chan's observed values and imagettes from the lunar
// observation file ./data/<pcNCDFImgt_Name> into *pstKALMO_OBS.
int KALMO_INPUT_READ_OBS(const std::string& pcNCDFImgt_Name,
                         const std::string& pcSel_Chan, stKALMO_OBS* pstKALMO_OBS);

// Reads the observation time, satellite position and its reference frame from
// ./data/<pcNCDFImgt_Name> into *pstROLO_INPUTS.
int KALMO_INPUT_READ_ROLO_INPUTS(const std::string& pcNCDFImgt_Name,
                                 stROLO_INPUTS* pstROLO_INPUTS);

#endif  // KALMO_INPUT_H_
