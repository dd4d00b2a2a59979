// The program's own integration of the Moon imagettes: Moon pixels, count
// sum, border offset and irradiance, the real extent, and the release of the
// arrays. Imagettes are built in code in the record's orientation: the value of line
// (file column) l and position (file row) p is element l x width + p.
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "KALMO_IMGT_PROCESSING.h"
#include "KALMO_INIT_STRUCT.h"
#include "misc.h"
#include "test_support.h"

namespace {

constexpr int F = i_FillValue;

struct Pixel {
  int dc;
  double rad;
};

// An observation of `lines` x `width` pixels painted by `paint(line, pos)`,
// with the threshold, solid angle and oversampling of the worked example.
stKALMO_OBS MakeObs(int width, int lines, const std::function<Pixel(int, int)>& paint,
                    int threshold = 100) {
  stKALMO_OBS obs;
  KALMO_INIT_STRUCT_KALMO_OBS(&obs);
  obs.iRows = width;
  obs.iCols = lines;
  obs.iThld_DC = threshold;
  obs.dPixSA_OBS = 4.0e-10;
  obs.dOverSamp_OBS = 2.0;
  for (int l = 0; l < lines; ++l) {
    for (int p = 0; p < width; ++p) {
      const Pixel px = paint(l, p);
      obs.piImgt_DC.push_back(px.dc);
      obs.pdImgt_Rad.push_back(px.rad);
    }
  }
  return obs;
}

stKALMO_BASIC_OUTPUTS_IMGT Integrate(stKALMO_OBS* obs) {
  stKALMO_BASIC_OUTPUTS_IMGT out;
  KALMO_INIT_STRUCT_KALMO_BASIC_OUTPUTS_IMGT(&out);
  EXPECT_EQ(KALMO_IMGT_PROCESSING(obs, &out), 0);
  EXPECT_TRUE(obs->piImgt_DC.empty() && obs->pdImgt_Rad.empty());
  EXPECT_EQ(obs->piImgt_DC.capacity() + obs->pdImgt_Rad.capacity(), 0u);
  return out;
}

// A scene on a background: a rectangular Moon, single pixels set apart, and
// fill values from a given line and from a given position onwards.
struct SceneCase {
  const char* name;
  int size;  // lines and positions
  int background;
  int moon_first, moon_last, moon_dc;  // same range of lines and positions
  std::vector<std::vector<int>> pixels;  // {line, pos, dc}
  int fill_from;  // lines and positions from here on hold the fill value
  int threshold;
  long num_pix;
  long dc_sum;
  double offset;
  double irr;
};

const SceneCase kScenes[] = {
    // 300 border pixels at 30; 36 Moon pixels of 2030 and radiance 50.
    {"WorkedExample", 20, 30, 7, 12, 2030, {}, 20, 100, 36, 73080, 30.0, 3.6e-7},
    {"FillLinesAndPositionsTakeNoPart", 24, 30, 7, 12, 2030, {}, 20, 100, 36, 73080, 30.0,
     3.6e-7},
    // Both real extents 0: only the top and left bands (174 pixels) count.
    {"FillAtElementZero", 24, 30, 7, 12, 2030, {{0, 0, F}}, 20, 100, 36, 73080, 30.0,
     3.6e-7},
    // Every pixel is in a band, the Moon's included: (60 x 30 + 4 x 2030) / 64.
    {"SmallImagetteMoonInOffset", 8, 30, 3, 4, 2030, {}, 8, 100, 4, 8120, 155.0, 4.0e-8},
    {"CountAtThresholdIsMoon", 8, 30, 3, 4, 2030, {}, 8, 2030, 4, 8120, 155.0, 4.0e-8},
    {"NoCountAtThreshold", 8, 30, 3, 4, 2030, {}, 8, 2031, F, F, d_FillValue, d_FillValue},
    {"AllFill", 8, F, 0, -1, 0, {}, 8, 100, F, F, d_FillValue, d_FillValue},
    // Counts of 0 or below are Moon under such a threshold, never offset.
    {"ZeroThresholdKeepsZeroOutOfOffset", 10, 30, 0, -1, 0, {{0, 0, 0}, {0, 1, -5}}, 10, 0, 99,
     2940, 30.0, 0.0},
    {"NegativeThreshold", 10, 30, 0, -1, 0, {{0, 0, 0}, {0, 1, -5}}, 10, -10, 100, 2935, 30.0,
     0.0},
    // A fill value inside line 0 (position 0) ends the real width (lines) at
    // 12, although data follow: the end bands then cover Moon positions
    // (lines) 7 to 11. (269 x 30 + 30 x 2030) / 299.
    {"FillInsideLineZeroCutsRealWidth", 20, 30, 7, 12, 2030, {{0, 12, F}}, 20, 100, 36, 73080,
     68970.0 / 299.0, 3.6e-7},
    {"FillInsidePositionZeroCutsRealLines", 20, 30, 7, 12, 2030, {{12, 0, F}}, 20, 100, 36,
     73080, 68970.0 / 299.0, 3.6e-7},
    // Three real lines and positions: the end bands start at 0.
    {"FewerThanFiveRealLines", 8, 30, 1, 1, 2030, {}, 3, 100, 1, 2030, 2270.0 / 9.0, 1.0e-8},
};

class SceneTest : public testing::TestWithParam<SceneCase> {};

TEST_P(SceneTest, Integrates) {
  const SceneCase& c = GetParam();
  stKALMO_OBS obs = MakeObs(c.size, c.size, [&c](int l, int p) {
    Pixel px{c.background, 1.0};
    if (l >= c.moon_first && l <= c.moon_last && p >= c.moon_first && p <= c.moon_last) {
      px = {c.moon_dc, 50.0};
    }
    for (const std::vector<int>& set : c.pixels) {
      if (set[0] == l && set[1] == p) px.dc = set[2];
    }
    if (l >= c.fill_from || p >= c.fill_from) px.dc = F;
    return px;
  }, c.threshold);
  if (c.moon_last < c.moon_first) {
    // No Moon rectangle: every pixel has radiance 0, so the irradiance is 0.
    std::fill(obs.pdImgt_Rad.begin(), obs.pdImgt_Rad.end(), 0.0);
  }
  const stKALMO_BASIC_OUTPUTS_IMGT out = Integrate(&obs);
  EXPECT_EQ(out.lNumPix_OBS, c.num_pix);
  EXPECT_EQ(out.lDC_OBS, c.dc_sum);
  EXPECT_DOUBLE_EQ(out.dOffDC_OBS, c.offset);
  EXPECT_DOUBLE_EQ(out.dIrr_OBS, c.irr);
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneTest, testing::ValuesIn(kScenes),
                         kalmo_test::CaseName());

// Off-centre Moon in 22 lines of 14 positions, on a background that varies
// from pixel to pixel, with the real extent cut to 19 lines of 12 positions:
// the end bands reach into the Moon, so the offset depends on which pixels
// are lines and which positions.
Pixel OffCentre(int l, int p) {
  if (l >= 19 || p >= 12) return {F, 1.0};
  if (l >= 12 && l <= 15 && p >= 6 && p <= 8) return {1500 + l * 10 + p, 50.0};
  return {20 + (l * 7 + p * 3) % 13, 1.0};
}

TEST(ImgtProcessing, NonSquareAgreesWithSquarePaddedTwinAndTransposition) {
  stKALMO_OBS narrow = MakeObs(14, 22, OffCentre);
  stKALMO_OBS padded = MakeObs(22, 22, [](int l, int p) {
    return p < 14 ? OffCentre(l, p) : Pixel{F, 1.0};
  });
  stKALMO_OBS transposed = MakeObs(22, 14, [](int l, int p) { return OffCentre(p, l); });
  for (stKALMO_OBS* obs : {&narrow, &padded, &transposed}) {
    const stKALMO_BASIC_OUTPUTS_IMGT out = Integrate(obs);
    EXPECT_EQ(out.lNumPix_OBS, 12);
    EXPECT_EQ(out.lDC_OBS, 19704);
    EXPECT_DOUBLE_EQ(out.dOffDC_OBS, 21623.0 / 210.0);
    EXPECT_DOUBLE_EQ(out.dIrr_OBS, 1.2e-7);
  }
}

TEST(ImgtProcessing, TooSmallImagetteKeepsResultsAndIsReleased) {
  for (const std::vector<int>& size : {std::vector<int>{0, 0}, {1, 20}, {20, 1}, {0, 5}}) {
    stKALMO_OBS obs = MakeObs(size[0], size[1], [](int, int) { return Pixel{3000, 1.0}; });
    if (obs.piImgt_DC.empty()) {  // a size of 0 still arrives with arrays
      obs.piImgt_DC.assign(4, 3000);
      obs.pdImgt_Rad.assign(4, 1.0);
    }
    stKALMO_BASIC_OUTPUTS_IMGT out{1.5, 7, 2.5, 8};
    EXPECT_EQ(KALMO_IMGT_PROCESSING(&obs, &out), 0);
    EXPECT_EQ(out.dIrr_OBS, 1.5);
    EXPECT_EQ(out.lDC_OBS, 7);
    EXPECT_EQ(out.dOffDC_OBS, 2.5);
    EXPECT_EQ(out.lNumPix_OBS, 8);
    EXPECT_EQ(obs.piImgt_DC.capacity() + obs.pdImgt_Rad.capacity(), 0u);
  }
}

TEST(ImgtProcessing, ArraysShorterThanDeclaredAreNotRead) {
  stKALMO_OBS obs = MakeObs(10, 10, [](int, int) { return Pixel{3000, 1.0}; });
  obs.piImgt_DC.resize(99);
  stKALMO_BASIC_OUTPUTS_IMGT out = Integrate(&obs);
  EXPECT_EQ(out.lNumPix_OBS, F);
}

TEST(ImgtProcessing, OnlyDigitalCountsDecide) {
  // A Moon pixel whose radiance holds the fill value adds it to the sum.
  stKALMO_OBS obs = MakeObs(8, 8, [](int l, int p) {
    return l == 4 && p == 4 ? Pixel{2030, d_FillValue} : Pixel{30, d_FillValue};
  });
  const stKALMO_BASIC_OUTPUTS_IMGT out = Integrate(&obs);
  EXPECT_EQ(out.lNumPix_OBS, 1);
  EXPECT_DOUBLE_EQ(out.dIrr_OBS, 4.0e-10 * -999.0 * 0.5);
}

TEST(ImgtProcessing, MoonWithoutBorderPixelGivesNanPrintedAlike) {
  // Border at 0 counts, Moon inside: the offset has no pixel to average.
  stKALMO_OBS obs = MakeObs(12, 12, [](int l, int p) {
    const bool inside = l >= 5 && l <= 6 && p >= 5 && p <= 6;
    return inside ? Pixel{2030, 50.0} : Pixel{0, 0.0};
  });
  const stKALMO_BASIC_OUTPUTS_IMGT out = Integrate(&obs);
  EXPECT_EQ(out.lNumPix_OBS, 4);
  EXPECT_TRUE(std::isnan(out.dOffDC_OBS));
  EXPECT_EQ(StrPrintf("%-23.18f|", out.dOffDC_OBS), "nan                    |");
}

TEST(ImgtProcessing, CountSumBeyondThirtyTwoBitsDoesNotWrap) {
  stKALMO_OBS obs = MakeObs(2, 2, [](int, int) { return Pixel{INT_MAX, 1.0}; });
  const stKALMO_BASIC_OUTPUTS_IMGT out = Integrate(&obs);
  EXPECT_EQ(out.lNumPix_OBS, 4);
  EXPECT_EQ(out.dOffDC_OBS, 2147483647.0);
  // A long of 32 bits cannot hold 4 x (2^31 - 1): "not available" there.
  const long expected = sizeof(long) >= 8 ? static_cast<long>(4LL * INT_MAX) : F;
  EXPECT_EQ(out.lDC_OBS, expected);
}

}  // namespace
