// Times the creation of a lunar calibration file for a long campaign: 2000
// observation dates and 8 channels by default, or the counts given as
// arguments ("bench_output_create DATES CHANNELS"). Runs in a scratch
// directory under /tmp and removes it afterwards.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "KALMO_INIT_STRUCT.h"
#include "KALMO_OUTPUT.h"
#include "misc.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const int dates = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int channels = argc > 2 ? std::atoi(argv[2]) : 8;
  if (dates < 1 || channels < 1) {
    std::printf("usage: bench_output_create [DATES [CHANNELS]]\n");
    return 1;
  }

  stList_Chans chans;
  stList_Strings files;
  stKALMO_OBS obs;
  stROLO_INPUTS rolo;
  KALMO_INIT_STRUCT_LIST_CHANS(&chans);
  KALMO_INIT_STRUCT_LIST_STRINGS(&files);
  KALMO_INIT_STRUCT_KALMO_OBS(&obs);
  KALMO_INIT_STRUCT_ROLO_INPUTS(&rolo);
  chans.pcSat = "SAT1";
  chans.pcInstr = "IMGR";
  chans.pcWMO_Instr_Code = "(123,456)";
  for (int c = 0; c < channels; ++c) {
    stChannel channel;
    KALMO_INIT_STRUCT_CHANNEL(&channel);
    channel.pcChan_Name = StrPrintf("CH%02i", c);
    channel.dChan_Lambda = 0.4 + 0.1 * c;
    chans.ppstChannel.push_back(channel);
  }
  chans.iChan_Num = channels;
  for (int d = 0; d < dates; ++d) {
    // One name per date, all of one length, in sorted order.
    files.ppcList.push_back(
        StrPrintf("X_YZ-AGENCY-Town,MOON+OBS,SAT1+IMGR_C_AGCY_2013%010i_01.nc", d));
  }
  files.iString_Num = dates;
  files.iString_Length = static_cast<int>(files.ppcList.front().size());
  obs.iCols = 100;
  obs.iRows = 100;
  rolo.pcRef_Frame = "J2000";

  std::string dir_pattern = (fs::temp_directory_path() / "kalmo_bench_XXXXXX").string();
  const fs::path dir = mkdtemp(&dir_pattern[0]);
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  fs::create_directory("results");

  std::string path;
  const auto start = std::chrono::steady_clock::now();
  const int status = KALMO_OUTPUT_CREATE(&chans, &files, &obs, &rolo, &path);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const std::uintmax_t bytes = status == 0 ? fs::file_size(path) : 0;

  fs::current_path(previous);
  fs::remove_all(dir);
  std::printf("creation of %i dates x %i channels: status %i, %.3f s, %ju bytes\n", dates,
              channels, status, elapsed.count(), bytes);
  return status;
}
