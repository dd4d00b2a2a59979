// Completion of one lunar calibration file with the ROLO model's values of
// each observation date. The values of every date are computed first, into
// one record per date; then one write step puts them into a copy of the file
// that replaces the original only once it is whole.
#ifndef ROLO_ROLO_COMPLETE_H_
#define ROLO_ROLO_COMPLETE_H_

#include <string>
#include <vector>

#include "KALMO_struct.h"
#include "rolo/rolo_geometry.h"

// What the companion computes for one date of a calibration file.
struct RoloDateRecord {
  std::string obs_file;   // moon_obs_file of the date, without directory
  int status;             // 0: computed; 1: left as it was, the reason logged
  stROLO_INPUTS inputs;   // time, position and frame read from the observation file
  RoloGeometry geometry;  // geometry, positions in the calibration file's frame
};

// Completes the calibration file at path (for example ./results/<name>):
// reads its dates' observation files (./data/ + moon_obs_file), computes
// each date's record into *records (one per date, replaced) and writes every
// computed date's values into the file's geometry variables (sat_pos,
// sun_pos and moon_pos in the file's sat_pos_ref frame). A date that cannot be
// computed (no file name, observation file absent or unreadable, position
// fill, unknown frame, time outside the supported range) keeps its values and
// logs "Cannot complete date N of the lunar calibration file <name>" with a
// reason line naming the observation file and the cause. date_modified is set
// to the completion time and history gains the line "<time> KALMO_rolo: ROLO
// geometry with ERFA <version>". The completed file is written as
// results/.<name>.tmp and renamed over the original only when it has been
// written and closed; on any failure of the file as a whole (not a netCDF
// file, a layout other than the run's, a write, close or rename failure) the
// original is left byte for byte as it was, the temporary file is removed,
// and a line with the reason line is logged. Logs under
// "KALMO_ROLO_COMPLETE". Returns 0 when every date was completed, else 1
// (records hold what was computed; after a whole-file failure, nothing was
// written).
int RoloCompleteFile(const std::string& path, std::vector<RoloDateRecord>* records);

#endif  // ROLO_ROLO_COMPLETE_H_
