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
  const std::string pcSat_Name = argv[1];
  std::printf("%s\n", pcSat_Name.c_str());
  if (pcSat_Name.find("--help") != std::string::npos || argc > 2) {
    RoloPrintCommandHelp();
    RoloPrintDirectoryHelp();
    return 1;
  }
  return RoloRun(pcSat_Name);
}
