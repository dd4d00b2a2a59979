#include "KALMO_IMGT_PROCESSING.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "KALMO_INIT_STRUCT.h"

// The imagettes hold the observation file's order: element k is the value of
// file column k / iRows and file row k % iRows, so the arrays are walked as
// iCols lines of iRows consecutive values. The real extent and the border
// bands are taken in that geometry: a line is the first index of the file, a
// position within a line the second. The bands are symmetric, so a square
// imagette gives the same results in either reading.

namespace {

// Number of leading elements, starting at element 0 and stepping by `step`,
// that hold data, at most `count` of them: the real extent along one edge.
int RealExtent(const std::vector<int>& dc, size_t step, int count) {
  int extent = 0;
  for (size_t k = 0; extent < count && dc[k] != i_FillValue; k += step) ++extent;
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
  const std::uint64_t llSize =
      static_cast<std::uint64_t>(obs.iRows) * static_cast<std::uint64_t>(obs.iCols);
  return obs.piImgt_DC.size() == llSize && obs.pdImgt_Rad.size() == llSize;
}

int KALMO_IMGT_PROCESSING(stKALMO_OBS* pstKALMO_OBS,
                          stKALMO_BASIC_OUTPUTS_IMGT* pstBASIC_IMGT) {
  const stKALMO_OBS& obs = *pstKALMO_OBS;
  const int iLine_Width = obs.iRows;  // values per line
  const int iLine_Num = obs.iCols;    // lines
  // Arrays that do not hold every value of the declared size are skipped
  // like too small ones: nothing is read beyond them.
  if (ImagettesPresent(obs)) {
    const size_t lElem_Num = obs.piImgt_DC.size();
    const std::vector<int>& dc = obs.piImgt_DC;
    const std::vector<double>& rad = obs.pdImgt_Rad;
    const size_t width = static_cast<size_t>(iLine_Width);
    // Real data fill the first lines and positions: walk line 0 along its
    // positions, and position 0 down the lines, up to the first fill value.
    const int iReal_Width = RealExtent(dc, 1, iLine_Width);
    const int iReal_Lines = RealExtent(dc, width, iLine_Num);

    // The DC sum is kept in 64 bits whatever the width of long, so a large
    // bright Moon cannot overflow it.
    std::int64_t llDC_Sum = 0;
    long lNumPix_OBS = 0;
    long lElem_Off_Count = 0;
    double dIrr_Sum = 0.0;
    double dOff_Sum = 0.0;
    for (size_t k = 0; k < lElem_Num; ++k) {
      const int iDC = dc[k];
      if (iDC == i_FillValue) continue;
      if (iDC >= obs.iThld_DC) {
        ++lNumPix_OBS;
        llDC_Sum += iDC;
        dIrr_Sum += rad[k];
      }
      if (iDC <= 0) continue;
      const int iLine = static_cast<int>(k / width);
      const int iPos = static_cast<int>(k % width);
      // One pixel counts once, even where bands overlap.
      if (InBorderBand(iLine, iReal_Lines) || InBorderBand(iPos, iReal_Width)) {
        dOff_Sum += static_cast<double>(iDC);
        ++lElem_Off_Count;
      }
    }

    if (lNumPix_OBS >= 1) {
      // A sum beyond the range of long (only where long has 32 bits) is
      // reported as not available rather than as a wrapped number.
      const bool bFits_Long = llDC_Sum >= std::numeric_limits<long>::min() &&
                              llDC_Sum <= std::numeric_limits<long>::max();
      pstBASIC_IMGT->lDC_OBS = bFits_Long ? static_cast<long>(llDC_Sum) : i_FillValue;
      // Moon pixels without any border pixel above 0 counts leave the mean
      // undefined: NaN, the positive quiet one so that every build prints it
      // alike.
      pstBASIC_IMGT->dOffDC_OBS =
          lElem_Off_Count > 0 ? dOff_Sum / static_cast<double>(lElem_Off_Count)
                              : std::numeric_limits<double>::quiet_NaN();
      pstBASIC_IMGT->lNumPix_OBS = lNumPix_OBS;
      pstBASIC_IMGT->dIrr_OBS = (obs.dPixSA_OBS * dIrr_Sum) * (1.0 / obs.dOverSamp_OBS);
    } else {
      pstBASIC_IMGT->lDC_OBS = i_FillValue;
      pstBASIC_IMGT->dOffDC_OBS = d_FillValue;
      pstBASIC_IMGT->lNumPix_OBS = i_FillValue;
      pstBASIC_IMGT->dIrr_OBS = d_FillValue;
    }
  }

  Release(&pstKALMO_OBS->pdImgt_Rad);
  Release(&pstKALMO_OBS->piImgt_DC);
  return 0;
}
