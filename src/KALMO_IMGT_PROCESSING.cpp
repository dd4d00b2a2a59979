#include "KALMO_IMGT_PROCESSING.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "KALMO_INIT_STRUCT.h"

// The imagettes are walked column by column, row by row within a column
// (ImgtIndex order), so the sums are formed in element order. The real extent
// and the border bands are taken per column and per row of the file; the
// bands are symmetric, so the results do not depend on which edge is which.

namespace {

// Number of leading pixels of one edge from the corner (0, 0), at most count,
// that hold data: the real extent along that edge. at(i) is the element index
// of the edge's pixel i.
template <typename At>
int RealExtent(const std::vector<int>& dc, int count, At at) {
  int extent = 0;
  while (extent < count && dc[at(static_cast<size_t>(extent))] != i_FillValue) ++extent;
  return extent;
}

// A band of iBorder_Width indices at the start of an edge, or at the end of
// its real extent (which starts at 0 when that extent is below the width).
bool InBorderBand(int index, int real_extent) {
  return index <= iBorder_Width - 1 ||
         (index >= real_extent - iBorder_Width && index <= real_extent - 1);
}

// Empties the array and hands its memory back, so nothing can read it later.
template <typename T>
void Release(std::vector<T>* array) {
  std::vector<T>().swap(*array);
}

}  // namespace

bool ImagettesPresent(const stKALMO_OBS& obs) {
  if (obs.iRows < 2 || obs.iCols < 2) return false;
  const std::uint64_t value_count =
      static_cast<std::uint64_t>(obs.iRows) * static_cast<std::uint64_t>(obs.iCols);
  return obs.piImgt_DC.size() == value_count && obs.pdImgt_Rad.size() == value_count;
}

void IntegrateImagettes(const stKALMO_OBS& obs, stKALMO_BASIC_OUTPUTS_IMGT* pstBASIC_IMGT) {
  // Arrays that do not hold every value of the declared size are skipped
  // like too small ones: nothing is read beyond them.
  if (ImagettesPresent(obs)) {
    const std::vector<int>& dc = obs.piImgt_DC;
    const std::vector<double>& rad = obs.pdImgt_Rad;
    const size_t cols = static_cast<size_t>(obs.iCols);
    const size_t rows = static_cast<size_t>(obs.iRows);
    // Real data fill the first columns and rows: walk row 0 across the
    // columns, and column 0 down the rows, up to the first fill value.
    const int real_cols =
        RealExtent(dc, obs.iCols, [&](size_t c) { return ImgtIndex(c, 0, rows); });
    const int real_rows =
        RealExtent(dc, obs.iRows, [&](size_t r) { return ImgtIndex(0, r, rows); });

    // The DC sum is kept in 64 bits whatever the width of long, so a large
    // bright Moon cannot overflow it.
    std::int64_t dc_sum = 0;
    long lNumPix_OBS = 0;
    long lElem_Off_Count = 0;
    double radiance_sum = 0.0;
    double offset_sum = 0.0;
    for (size_t c = 0; c < cols; ++c) {
      for (size_t r = 0; r < rows; ++r) {
        const size_t k = ImgtIndex(c, r, rows);
        const int pixel_dc = dc[k];
        if (pixel_dc == i_FillValue) continue;
        if (pixel_dc >= obs.iThld_DC) {
          ++lNumPix_OBS;
          dc_sum += pixel_dc;
          radiance_sum += rad[k];
        }
        if (pixel_dc <= 0) continue;
        // One pixel counts once, even where bands overlap.
        if (InBorderBand(static_cast<int>(c), real_cols) ||
            InBorderBand(static_cast<int>(r), real_rows)) {
          offset_sum += static_cast<double>(pixel_dc);
          ++lElem_Off_Count;
        }
      }
    }

    if (lNumPix_OBS >= 1) {
      // A sum beyond the range of long (only where long has 32 bits) is
      // reported as not available rather than as a wrapped number.
      const bool fits_long = dc_sum >= std::numeric_limits<long>::min() &&
                             dc_sum <= std::numeric_limits<long>::max();
      pstBASIC_IMGT->lDC_OBS = fits_long ? static_cast<long>(dc_sum) : i_FillValue;
      // Moon pixels without any border pixel above 0 counts leave the mean
      // undefined: NaN, the positive quiet one so that every build prints it
      // alike.
      pstBASIC_IMGT->dOffDC_OBS =
          lElem_Off_Count > 0 ? offset_sum / static_cast<double>(lElem_Off_Count)
                              : std::numeric_limits<double>::quiet_NaN();
      pstBASIC_IMGT->lNumPix_OBS = lNumPix_OBS;
      pstBASIC_IMGT->dIrr_OBS = (obs.dPixSA_OBS * radiance_sum) * (1.0 / obs.dOverSamp_OBS);
    } else {
      pstBASIC_IMGT->lDC_OBS = i_FillValue;
      pstBASIC_IMGT->dOffDC_OBS = d_FillValue;
      pstBASIC_IMGT->lNumPix_OBS = i_FillValue;
      pstBASIC_IMGT->dIrr_OBS = d_FillValue;
    }
  }
}

int KALMO_IMGT_PROCESSING(stKALMO_OBS* pstKALMO_OBS,
                          stKALMO_BASIC_OUTPUTS_IMGT* pstBASIC_IMGT) {
  IntegrateImagettes(*pstKALMO_OBS, pstBASIC_IMGT);
  Release(&pstKALMO_OBS->pdImgt_Rad);
  Release(&pstKALMO_OBS->piImgt_DC);
  return 0;
}
