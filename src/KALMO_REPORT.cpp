#include "KALMO_REPORT.h"

#include <cstdio>

#include "misc.h"

namespace {

constexpr char kLogLineFormat[] = "%-21s - %-30s : %-50s\n";
constexpr char kNcdfMessageFormat[] = "%s%4i";

void PrintLines(const char* const* lines, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    std::fputs(lines[i], stdout);
    std::fputc('\n', stdout);
  }
}

constexpr const char* kCommandHelp[] = {
    " ",
    "Usage: ./'KALMO executable name' [--help] SAT_NAME",
    " ",
    "Examples:",
    "  ./KALMO_firstrelease32.exe PELOR2",
    "  ./KALMO_firstrelease64.exe ZEFIR1",
    " ",
    "Note:",
    "The SAT_NAME code is the one that has been employed in the naming of",
    "the lunar observation files and the SRF file of an instrument.",
    " ",
};

constexpr const char* kDirectoryHelp[] = {
    " ",
    "The directories needed to run the KALMO application are:",
    " ",
    "'path to the directory of the executable'/data/:",
    "Contains the lunar observation files that are analysed by the KALMO application; lunar observation files from",
    "different satellites can be stored in this folder. Subfolders are allowed with the exception of subfolders whose",
    "names contain the SAT_NAME code found in the lunar observations file names. The current version of the KALMO",
    "application cannot access the content of subfolders of the folder 'path to the directory of the executable'/data/.",
    " ",
    "'path to the directory of the executable'/SRFs/:",
    "Contains the Spectral Response Function (SRF) files that are used by the KALMO application; SRF files from",
    "different satellites can be stored in this folder. Subfolders are allowed with the exception of subfolders whose",
    "names contain the SAT_NAME code found in the SRF file names. The current version of the KALMO",
    "application cannot access the content of subfolders of the folder 'path to the directory of the executable'/SRFs/.",
    " ",
    "'path to the directory of the executable'/results/:",
    "Contains the results produced by the KALMO application. If data from different satellites are analysed by the user,",
    "the application stores all the results in this folder.",
    " ",
    "Configuration:",
    "'KALMO executable'",
    "./data/",
    "./SRFs/",
    "./results/",
    " ",
};

}  // namespace

void KALMO_REPORT_PRINT_MESSAGE(const std::string& cRoutine_Call,
                                const std::string& cMessage) {
  const std::string line = StrPrintf(kLogLineFormat, get_time().c_str(),
                                     cRoutine_Call.c_str(), cMessage.c_str());
  std::fwrite(line.data(), 1, line.size(), stdout);
}

void KALMO_REPORT_PRINT_NCDF_STD_MESSAGE(const std::string& cRoutine_Call,
                                         const std::string& cMessage,
                                         int iNCDF_Code) {
  KALMO_REPORT_PRINT_MESSAGE(
      cRoutine_Call, StrPrintf(kNcdfMessageFormat, cMessage.c_str(), iNCDF_Code));
}

void KALMO_REPORT_PRINT_COMMAND_HELP() {
  PrintLines(kCommandHelp, sizeof kCommandHelp / sizeof kCommandHelp[0]);
}

void KALMO_REPORT_PRINT_DIRECTORY_HELP() {
  PrintLines(kDirectoryHelp, sizeof kDirectoryHelp / sizeof kDirectoryHelp[0]);
}
