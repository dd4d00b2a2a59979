// Entry of the lunar-model companion: the command line and the help texts,
// then the completion of the satellite's lunar calibration files.
#include <cstdio>
#include <string>

#include "rolo/rolo_run.h"

int main(int argc, char** argv) {
  // Line-buffered, so that a run that dies keeps its log up to its last line.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc < 2) {
    RoloPrintCommandHelp();
    return 1;
  }
  const std::string sat_name = argv[1];
  std::printf("%s\n", sat_name.c_str());
  if (sat_name.find("--help") != std::string::npos || argc > 2) {
    RoloPrintCommandHelp();
    RoloPrintDirectoryHelp();
    return 1;
  }
  return RoloRun(sat_name);
}
