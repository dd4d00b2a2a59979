// The companion's run over a satellite's lunar calibration files, and its
// help texts.
#ifndef ROLO_ROLO_RUN_H_
#define ROLO_ROLO_RUN_H_

#include <string>
#include <vector>

// The usage text and the directory text of the companion.
void RoloPrintCommandHelp();
void RoloPrintDirectoryHelp();

// Whether name is one the run gives a lunar calibration file: not hidden,
// holding ",SATCAL+ROLOVISNIR," and ending in "_00.nc".
bool RoloIsCalibrationName(const std::string& name);

// The companion's run for sat_name, from the working folder: finds the one
// SRF file of the satellite in ./SRFs/ and reads it (as the calibration run
// does, with its messages), loads the lunar model with that instrument's
// channels ("Cannot load the tables of the lunar model" and a reason line
// naming the table if it cannot), lists the lunar calibration files of ./results/
// whose names contain sat_name, logs "Number of lunar calibration files:
// %4i" and completes each (RoloCompleteFile), whatever happened to the ones
// before. Logs under "main". Returns 0 when every date of every file was
// completed, else 1 (no SRF file or several, an unreadable SRF file, tables
// that cannot be loaded, no calibration file, or a file, date or channel that
// could not be completed).
int RoloRun(const std::string& sat_name);

#endif  // ROLO_ROLO_RUN_H_
