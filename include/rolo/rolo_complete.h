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
#include "rolo/rolo_model.h"

// What the companion computes for one date of a calibration file.
struct RoloDateRecord {
  std::string obs_file;          // moon_obs_file of the date, without directory
  int status;                    // 0: computed; 1: left as it was, the reason logged
  stROLO_INPUTS inputs;          // time, position and frame read from the observation file
  RoloGeometry geometry;         // geometry, positions in the calibration file's frame
  std::vector<double> irr_rolo;  // model irradiance per channel, W m^(-2) micron^(-1); fill
                                 // for a channel without one; empty when not computed
};

// Completes the calibration file at path (for example ./results/<name>):
// reads its dates' observation files (./data/ + moon_obs_file), computes
// each date's record into *records (one per date, replaced) and writes every
// computed date's values into the file's geometry variables (sat_pos,
// sun_pos and moon_pos in the file's sat_pos_ref frame) and model variables:
// rolo_spectr (the band reflectances) and rolo_smooth_spectr (the spectrum at
// apollo_lambdas) for every channel, irr_rolo for every channel of
// channel_name that the instrument model has by that name with weights;
// rolo_lambdas and apollo_lambdas are always written. A channel without
// irradiance logs "Cannot compute the lunar irradiance of channel C of the
// lunar calibration file <name>" once, with a reason line naming the SRF file,
// and makes the status 1. A computed date whose phase angle lies outside
// 2-92 deg logs "Lunar model extrapolated at date N of the lunar calibration
// file <name>: phase angle P deg outside 2-92 deg" (P with two decimals) and
// is written all the same. A date that cannot be
// computed (no file name, observation file absent or unreadable, position
// fill, unknown frame, time outside the supported range) keeps its values and
// logs "Cannot complete date N of the lunar calibration file <name>" with a
// reason line naming the observation file and the cause. date_modified is set
// to the completion time and history gains the line "<time> KALMO_rolo: ROLO
// geometry with ERFA <version>, ROLO irradiance with the Apollo-shaped
// spectrum". The completed file is written as
// results/.<name>.tmp and renamed over the original only when it has been
// written and closed; on any failure of the file as a whole (not a netCDF
// file, a layout other than the run's or spectra of other lengths than the
// model's, a write, close or rename failure) the
// original is left byte for byte as it was, the temporary file is removed,
// and a line with the reason line is logged. Logs under
// "KALMO_ROLO_COMPLETE". Once the file is completed, its calibration report
// is written beside it (KALMO_ROLO_REPORT_FILE). Returns 0 when every date
// was completed and the report written, else 1 (records hold what was
// computed; after a whole-file failure, nothing was written, no report
// either).
int RoloCompleteFile(const std::string& path, const RoloInstrumentModel& instrument,
                     std::vector<RoloDateRecord>* records);

#endif  // ROLO_ROLO_COMPLETE_H_
