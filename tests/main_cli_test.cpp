// The command line, the help texts and the discovery of the SRF file, through
// the real executable.
#include <filesystem>

#include <gtest/gtest.h>

#include "test_support.h"

using kalmo_test::LogLine;
using kalmo_test::ReasonLine;
using kalmo_test::MaskTimes;
using kalmo_test::RunKalmo;
using kalmo_test::ScopedWorkDir;
using kalmo_test::WriteFile;

namespace {

// Usage text that is printed alone when the executable gets no argument; every variant of the help
// output below contains it whole.
const std::string kCommandHelp =
    " \n"
    "Usage: ./'KALMO executable name' [--help] SAT_NAME\n"
    " \n"
    "Examples:\n"
    "  ./KALMO_firstrelease32.exe PELOR2\n"
    "  ./KALMO_firstrelease64.exe ZEFIR1\n"
    " \n"
    "Note:\n"
    "The SAT_NAME code is the one that has been employed in the naming of\n"
    "the lunar observation files and the SRF file of an instrument.\n"
    " \n";

// Directory text that the help cases add after kCommandHelp whenever at least one argument was
// given.
const std::string kDirectoryHelp =
    " \n"
    "The directories needed to run the KALMO application are:\n"
    " \n"
    "'path to the directory of the executable'/data/:\n"
    "Contains the lunar observation files that are analysed by the KALMO application; lunar observation files from\n"
    "different satellites can be stored in this folder. Subfolders are allowed with the exception of subfolders whose\n"
    "names contain the SAT_NAME code found in the lunar observations file names. The current version of the KALMO\n"
    "application cannot access the content of subfolders of the folder 'path to the directory of the executable'/data/.\n"
    " \n"
    "'path to the directory of the executable'/SRFs/:\n"
    "Contains the Spectral Response Function (SRF) files that are used by the KALMO application; SRF files from\n"
    "different satellites can be stored in this folder. Subfolders are allowed with the exception of subfolders whose\n"
    "names contain the SAT_NAME code found in the SRF file names. The current version of the KALMO\n"
    "application cannot access the content of subfolders of the folder 'path to the directory of the executable'/SRFs/.\n"
    " \n"
    "'path to the directory of the executable'/results/:\n"
    "Contains the results produced by the KALMO application. If data from different satellites are analysed by the user,\n"
    "the application stores all the results in this folder.\n"
    " \n"
    "Configuration:\n"
    "'KALMO executable'\n"
    "./data/\n"
    "./SRFs/\n"
    "./results/\n"
    " \n";

// One help scenario: args go to the executable unchanged, and expected must equal its whole
// standard output.
struct HelpCase {
  const char* name;
  std::vector<std::string> args;
  std::string expected;
};

// With any argument the output starts with the first argument echoed on its own line.
// "PELOR2--help" still gets the full help, so the flag is caught anywhere inside the argument.
// With two arguments only the first is echoed, and the full help follows as for --help.
const HelpCase kHelpCases[] = {
    {"NoArgument", {}, kCommandHelp},
    {"HelpFlag", {"--help"}, "--help\n" + kCommandHelp + kDirectoryHelp},
    {"HelpInsideCode", {"PELOR2--help"}, "PELOR2--help\n" + kCommandHelp + kDirectoryHelp},
    {"TwoArguments", {"PELOR2", "extra"}, "PELOR2\n" + kCommandHelp + kDirectoryHelp},
};

class HelpTest : public testing::TestWithParam<HelpCase> {};

// Each help case, including the bare usage, must exit with status 1 and leave standard error
// empty.
TEST_P(HelpTest, PrintsHelpAndFails) {
  ScopedWorkDir work;
  WriteFile("SRFs/SRF,PELOR2+IMGR_x.nc", "");  // a valid code does not matter
  const auto result = RunKalmo(GetParam().args);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, GetParam().expected);
  EXPECT_EQ(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, HelpTest, testing::ValuesIn(kHelpCases), kalmo_test::CaseName());

struct DiscoveryCase {
  const char* name;
  std::vector<std::string> srf_files;  // empty with srf_dir false: no ./SRFs/
  bool srf_dir;
  std::string expected_log;
};

// Shared by both cases without a match. In NoSrfDirectory it comes after the lines about the
// missing directory; in NoMatchingName it comes before its reason line.
const std::string kNoUsefulFile =
    LogLine("KALMO_INPUT_LIST_FILES", "Cannot find any useful file in the directory ./SRFs/");

// "zefir1" does not match the code ZEFIR1, so matching is case sensitive. "ZEFIR10" contains
// "ZEFIR1", so both names match; main then refuses the ambiguity and gives the count in its reason
// line.
const DiscoveryCase kDiscoveryCases[] = {
    {"NoSrfDirectory", {}, false,
     LogLine("KALMO_INPUT_COUNT_FILES", "Cannot access the directory ./SRFs/") +
         ReasonLine("KALMO_INPUT_COUNT_FILES", "./SRFs/", "No such file or directory") +
         kNoUsefulFile + LogLine("main", "Cannot find the SRF file")},
    {"NoMatchingName", {"SRF,zefir1+IMGR_x.nc"}, true,
     kNoUsefulFile + ReasonLine("KALMO_INPUT_LIST_FILES", "./SRFs/", "no name contains \"ZEFIR1\"") +
         LogLine("main", "Cannot find the SRF file")},
    {"SeveralMatchingNames", {"SRF,ZEFIR1+IMGR_x.nc", "SRF,ZEFIR10+IMGR_x.nc"}, true,
     LogLine("main",
             "Multiple SRF files have been found. Please specify the exact name of the satellite.") +
         ReasonLine("main", "./SRFs/", "2 names contain \"ZEFIR1\"")},
};

class DiscoveryTest : public testing::TestWithParam<DiscoveryCase> {};

TEST_P(DiscoveryTest, LogsReasonAndFails) {
  // ./SRFs/ is created only when srf_dir is set, so NoSrfDirectory runs with no such folder.
  ScopedWorkDir work(false);
  const DiscoveryCase& c = GetParam();
  if (c.srf_dir) std::filesystem::create_directory("SRFs");
  for (const std::string& name : c.srf_files) WriteFile("SRFs/" + name, "");
  // Every discovery case asks for ZEFIR1, the code that the file names in the table are built
  // around.
  const auto result = RunKalmo({"ZEFIR1"});
  EXPECT_EQ(result.status, 1);
  // The expected output is the echo of the code followed by the case's log lines, compared after
  // MaskTimes.
  EXPECT_EQ(MaskTimes(result.out), "ZEFIR1\n" + c.expected_log);
  EXPECT_EQ(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, DiscoveryTest, testing::ValuesIn(kDiscoveryCases), kalmo_test::CaseName());

}  // namespace
