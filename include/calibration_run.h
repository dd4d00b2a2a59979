// The calibration run: the SRF file, the observation files, and every
// (channel, observation file) pair committed to the sanity-check files and
// the lunar calibration file.
#ifndef CALIBRATION_RUN_H_
#define CALIBRATION_RUN_H_

#include <string>

#include "KALMO_struct.h"

// How the run reads the lunar observation files.
enum class ObsReading {
  kOncePerFile,  // each file once, whole, for every channel (the run's way)
  kPerPair,      // each pair through the per-pair readers (the reference)
};

// Reads the SRF file stFiles_List_SRF.ppcList[0] into *pstList_Chans, lists
// the observation files into *pstFiles_List and logs their number, then
// commits every (channel, observation file) pair, channels outer in list
// order, files inner in list order: the channel's sanity-check file is
// created before its first pair; the first pair creates the calibration file;
// each pair is integrated, checked, appended to the sanity-check file and
// written into the calibration file, which stays open for the run and is
// closed on every path. The first failing stage ends the run after its
// summary line under "main"; nothing written before it is removed.
//
// With kOncePerFile each observation file is read once, when the first
// channel reaches it; the pairs of the other channels keep a small record
// (the observation's values and the integration's results, no imagette) until
// they are committed. A file that the one read does not take is read pair by
// pair, at each pair's turn, by the per-pair readers, so a failing pair logs
// exactly what it logs with kPerPair. The log, the sanity-check files and the
// calibration file are the same with either reading. Memory: one file's data
// (its two imagette variables whole, all channels, plus one channel's
// imagettes) and, per (channel, file) pair, a record of 80 bytes (64-bit
// build), plus about 100 bytes per file.
//
// Returns the exit status: 0 when every pair was committed, 1 otherwise.
int RunCalibration(const std::string& pcSat_Name, const stList_Strings& stFiles_List_SRF,
                   stList_Strings* pstFiles_List, stList_Chans* pstList_Chans,
                   ObsReading reading = ObsReading::kOncePerFile);

#endif  // CALIBRATION_RUN_H_
