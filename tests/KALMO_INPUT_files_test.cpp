// The counting and listing passes over a directory.
#include <filesystem>

#include <gtest/gtest.h>

#include "KALMO_INIT_STRUCT.h"
#include "KALMO_INPUT.h"
#include "test_support.h"

using kalmo_test::CaptureStdout;
using kalmo_test::LogLine;
using kalmo_test::ReasonLine;
using kalmo_test::MaskTimes;
using kalmo_test::ScopedWorkDir;
using kalmo_test::WriteFile;

namespace {

// Selection is a case-sensitive substring test: c_zefir1_3.nc is left out while a_ZEFIR10_1.nc is
// kept. Sorting is by byte value, so uppercase B_ZEFIR1_0.nc comes before a_ZEFIR10_1.nc. The
// directory d_ZEFIR1_dir counts too, and iString_Length 14 comes from a_ZEFIR10_1.nc.
TEST(ListFiles, SelectsBySubstringWithCaseAndSortsByByteValue) {
  ScopedWorkDir work;
  // Created out of order so that the listing order is not the sorted order.
  for (const char* name : {"b_ZEFIR1_2.nc", "a_ZEFIR10_1.nc", "c_zefir1_3.nc", "B_ZEFIR1_0.nc"}) {
    WriteFile(std::string("data/") + name, "");
  }
  std::filesystem::create_directory("data/d_ZEFIR1_dir");  // listed like a file
  stList_Strings list;
  KALMO_INIT_STRUCT_LIST_STRINGS(&list);
  CaptureStdout capture;
  ASSERT_EQ(KALMO_INPUT_LIST_FILES("ZEFIR1", cDirectory_KALMO_data, &list), 0);
  EXPECT_EQ(capture.Finish(), "");
  const std::vector<std::string> expected = {"B_ZEFIR1_0.nc", "a_ZEFIR10_1.nc",
                                             "b_ZEFIR1_2.nc", "d_ZEFIR1_dir"};
  EXPECT_EQ(list.ppcList, expected);
  EXPECT_EQ(list.iString_Num, 4);
  EXPECT_EQ(list.iString_Length, 14);  // the longest name
}

// The empty code is a substring of every name, so the . and .. entries are listed and sorted
// first; the longest name, x.nc, sets the length to 4.
TEST(ListFiles, EmptyCodeMatchesDotEntriesToo) {
  ScopedWorkDir work;
  WriteFile("data/x.nc", "");
  stList_Strings list;
  KALMO_INIT_STRUCT_LIST_STRINGS(&list);
  ASSERT_EQ(KALMO_INPUT_LIST_FILES("", cDirectory_KALMO_data, &list), 0);
  const std::vector<std::string> expected = {".", "..", "x.nc"};
  EXPECT_EQ(list.ppcList, expected);
  EXPECT_EQ(list.iString_Length, 4);
}

// No match is a failure with status 1, unlike KALMO_INPUT_COUNT_FILES, which returns 0 with a
// count of zero.
TEST(ListFiles, NoMatchFailsAndLeavesListReset) {
  ScopedWorkDir work;
  WriteFile("data/other.nc", "");
  stList_Strings list;
  KALMO_INIT_STRUCT_LIST_STRINGS(&list);
  CaptureStdout capture;
  EXPECT_EQ(KALMO_INPUT_LIST_FILES("PELOR2", cDirectory_KALMO_data, &list), 1);
  EXPECT_EQ(MaskTimes(capture.Finish()),
            LogLine("KALMO_INPUT_LIST_FILES",
                    "Cannot find any useful file in the directory ./data/") +
                ReasonLine("KALMO_INPUT_LIST_FILES", "./data/", "no name contains \"PELOR2\""));
  EXPECT_EQ(list.iString_Num, 0);
  EXPECT_TRUE(list.ppcList.empty());
}

// A plain file named SRFs sits where the directory should be. The count pass logs the access
// failure with the system text, and the listing pass then logs its own failure with no reason
// line.
TEST(ListFiles, MissingDirectoryLogsBothPasses) {
  ScopedWorkDir work(false);
  WriteFile("SRFs", "a file where the directory should be");
  stList_Strings list;
  KALMO_INIT_STRUCT_LIST_STRINGS(&list);
  CaptureStdout capture;
  EXPECT_EQ(KALMO_INPUT_LIST_FILES("PELOR2", cDirectory_KALMO_SRF, &list), 1);
  EXPECT_EQ(MaskTimes(capture.Finish()),
            LogLine("KALMO_INPUT_COUNT_FILES", "Cannot access the directory ./SRFs/") +
                ReasonLine("KALMO_INPUT_COUNT_FILES", "./SRFs/", "Not a directory") +
                LogLine("KALMO_INPUT_LIST_FILES",
                        "Cannot find any useful file in the directory ./SRFs/"));
}

// info[0] gets the number of matching names and info[1] the length of the longest one:
// PELOR2_long_name.nc has 19 characters. Both are overwritten, from -1 here, even when nothing
// matches.
TEST(CountFiles, CountsMatchesAndLongestLength) {
  ScopedWorkDir work;
  WriteFile("data/PELOR2_a.nc", "");
  WriteFile("data/PELOR2_long_name.nc", "");
  WriteFile("data/ZEFIR1.nc", "");
  int info[2] = {-1, -1};
  ASSERT_EQ(KALMO_INPUT_COUNT_FILES("PELOR2", "./data/", info), 0);
  EXPECT_EQ(info[0], 2);
  EXPECT_EQ(info[1], 19);
  ASSERT_EQ(KALMO_INPUT_COUNT_FILES("NOTHING", "./data/", info), 0);
  EXPECT_EQ(info[0], 0);
  EXPECT_EQ(info[1], 0);
}

}  // namespace
