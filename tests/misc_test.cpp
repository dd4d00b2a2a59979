// Formatting helper, time stamp and name comparison.
#include <cmath>
#include <regex>

#include <gtest/gtest.h>

#include "misc.h"

namespace {

// The 5000-character case checks that output much longer than the format string comes back whole.
TEST(StrPrintf, FollowsPrintfSemantics) {
  EXPECT_EQ(StrPrintf("%-23.18f|", 3.61e-7), "0.000000361000000000   |");
  EXPECT_EQ(StrPrintf("%4i", -51), " -51");
  EXPECT_EQ(StrPrintf("%e", -999.0), "-9.990000e+02");
  EXPECT_EQ(StrPrintf("%f", std::nan("")), "nan");
  EXPECT_EQ(StrPrintf("%s", ""), "");
  const std::string long_text(5000, 'a');
  EXPECT_EQ(StrPrintf("%s%s", long_text.c_str(), "b"), long_text + "b");
}

// Only the shape is checked, because the value depends on the clock.
TEST(GetTime, IsTwentyCharacterUtcStamp) {
  EXPECT_TRUE(std::regex_match(get_time(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
}

// The sign follows unsigned byte order, as in strcmp: 0xE9 is 233, above 'z' at 122, and a prefix
// sorts before the longer string.
TEST(StringCmp, OrdersByByteValue) {
  EXPECT_LT(string_cmp("A_2013", "A_2014"), 0);
  EXPECT_LT(string_cmp("Z", "a"), 0);  // upper case before lower case
  EXPECT_GT(string_cmp("a\xe9", "az"), 0);  // bytes above 127 sort last
  EXPECT_EQ(string_cmp("same", "same"), 0);
  EXPECT_LT(string_cmp("abc", "abcd"), 0);
}

}  // namespace
