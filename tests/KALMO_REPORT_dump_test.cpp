// The diagnostic dumps of the records, byte for byte, and the corner of the
// imagettes, which is never read beyond the arrays.
#include <algorithm>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "KALMO_IMGT_PROCESSING.h"
#include "KALMO_INIT_STRUCT.h"
#include "KALMO_REPORT.h"
#include "test_support.h"

using kalmo_test::CaptureStdout;

namespace {

// Runs print while stdout is captured and returns all the text it wrote, so each test can compare
// a whole dump as one string.
std::string Dump(const std::function<void()>& print) {
  CaptureStdout capture;
  print();
  return capture.Finish();
}

// Every dump of an observation starts with these lines: a blank line, then each field at its reset
// value of -999. Integer fields print without decimals, and the solid angle prints in exponent
// form.
const char kResetObsHead[] =
    " \n"
    "Observed Irradiance                     : -999.000000\n"
    "Observed DC                             : -999\n"
    "Observed DC offset                      : -999.000000\n"
    "Pixels used for the computation         : -999\n"
    "Threshold used for the computation      : -999\n"
    "Pixel solid angle                       : -9.990000e+02\n"
    "Oversampling factor                     : -999.000000\n";
// This tail is printed when there is no imagette to show. The header still names the full 0:9
// corner even though no values follow it.
const char kNoImagette[] =
    "[0:9, 0:9] portion of the radiance imagette   :\n"
    "No imagette available in the stKALMO_OBS structure \n";

// Gives a record exactly as the reset routine leaves it; every observation in these tests starts
// from this record.
stKALMO_OBS ResetObs() {
  stKALMO_OBS obs;
  KALMO_INIT_STRUCT_KALMO_OBS(&obs);
  return obs;
}

// An imagette of `lines` lines of `width` values in the file's order, with
// radiance `rad_step` x k and count `dc_step` x k + dc_base at element k.
stKALMO_OBS ObsWithImagette(int width, int lines, double rad_step, int dc_step, int dc_base) {
  // Starting from the reset record leaves every field except the imagette and its two sizes at its
  // reset value, so the head of each dump still matches kResetObsHead.
  stKALMO_OBS obs = ResetObs();
  // iRows takes the number of values per line and iCols the number of lines. The printer shows
  // iRows as "Number of rows" and uses it as the stride from one line to the next.
  obs.iRows = width;
  obs.iCols = lines;
  for (int k = 0; k < width * lines; ++k) {
    obs.pdImgt_Rad.push_back(rad_step * k);
    obs.piImgt_DC.push_back(dc_step * k + dc_base);
  }
  return obs;
}

// Both sizes are zero, so the dump goes straight from the sizes to the absence notice. The leading
// line is its only blank line.
TEST(ObservationDump, ResetRecordShowsAbsenceNoticeAndOneBlank) {
  const stKALMO_OBS obs = ResetObs();
  EXPECT_EQ(Dump([&] { KALMO_REPORT_PRINT_stKALMO_OBS(&obs); }),
            std::string(kResetObsHead) +
                "Number of rows                          : 0\n"
                "Number of columns                       : 0\n" +
                kNoImagette);
}

// With a 20 by 20 imagette the only way to get the notice is for the imagette to be gone. The test
// expects that once KALMO_IMGT_PROCESSING has run on obs.
TEST(ObservationDump, ReleasedImagetteShowsAbsenceNotice) {
  stKALMO_OBS obs = ObsWithImagette(20, 20, 1.0, 1, 0);
  stKALMO_BASIC_OUTPUTS_IMGT own;
  KALMO_INIT_STRUCT_KALMO_BASIC_OUTPUTS_IMGT(&own);
  KALMO_IMGT_PROCESSING(&obs, &own);
  const std::string text = Dump([&] { KALMO_REPORT_PRINT_stKALMO_OBS(&obs); });
  // Only the tail is compared, because the head of the dump now holds the values left by the
  // processing.
  EXPECT_EQ(text.substr(text.size() - std::string(kNoImagette).size()), kNoImagette);
}

// Both sizes are below 10, so the corner shrinks to fit the imagette. Each radiance value fills a
// 14-character field with seven decimals, each count fills a 4-character field, and a space
// follows every value. For example, count 1 is 100 x 1 - 5 = 95.
TEST(ObservationDump, SmallImagetteShowsWhatItHolds) {
  // 2 lines of 3 values: the headers give the last indices, 1 and 2.
  const stKALMO_OBS obs = ObsWithImagette(3, 2, 1.25, 100, -5);
  // A dump with an imagette ends with a blank line after the DC lines, which a reset dump does not
  // have.
  EXPECT_EQ(Dump([&] { KALMO_REPORT_PRINT_stKALMO_OBS(&obs); }),
            std::string(kResetObsHead) +
                "Number of rows                          : 3\n"
                "Number of columns                       : 2\n"
                "[0:1, 0:2] portion of the radiance imagette   :\n"
                "     0.0000000      1.2500000      2.5000000 \n"
                "     3.7500000      5.0000000      6.2500000 \n"
                "[0:1, 0:2] portion of the DC imagette         :\n"
                "  -5   95  195 \n"
                " 295  395  495 \n"
                " \n");
}

TEST(ObservationDump, LargeImagetteShowsTenLinesOfTenValues) {
  // 12 lines of 11 values: line 1 starts with element 11.
  const stKALMO_OBS obs = ObsWithImagette(11, 12, 0.5, 1, 0);
  const std::string text = Dump([&] { KALMO_REPORT_PRINT_stKALMO_OBS(&obs); });
  const std::string radiance =
      "[0:9, 0:9] portion of the radiance imagette   :\n"
      "     0.0000000      0.5000000      1.0000000      1.5000000      2.0000000"
      "      2.5000000      3.0000000      3.5000000      4.0000000      4.5000000 \n"
      "     5.5000000      6.0000000      6.5000000      7.0000000      7.5000000"
      "      8.0000000      8.5000000      9.0000000      9.5000000     10.0000000 \n";
  const std::string last_radiance_and_dc =
      "    49.5000000     50.0000000     50.5000000     51.0000000     51.5000000"
      "     52.0000000     52.5000000     53.0000000     53.5000000     54.0000000 \n"
      "[0:9, 0:9] portion of the DC imagette         :\n"
      "   0    1    2    3    4    5    6    7    8    9 \n"
      "  11   12   13   14   15   16   17   18   19   20 \n";
  // The last DC line holds k = 99 to 108 with dc_step 1, followed by the closing blank line.
  const std::string ending =
      "  99  100  101  102  103  104  105  106  107  108 \n"
      " \n";
  EXPECT_NE(text.find(radiance), std::string::npos) << text;
  EXPECT_NE(text.find(last_radiance_and_dc), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
  // The 33 newlines are 8 head lines, 2 size lines, a header and ten lines for each of the two
  // blocks, and the closing blank line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 33);
}

TEST(ChannelDump, FifteenValuesToALine) {
  stChannel channel;
  KALMO_INIT_STRUCT_CHANNEL(&channel);
  channel.pcChan_Name = "VIS1";
  channel.dChan_Lambda = 0.65;
  for (int i = 1; i <= 16; ++i) {
    channel.pdChan_Lambda_SRF.push_back(0.1 * i);
    channel.pdChan_SRF.push_back(0.1 * i);
  }
  // The first fifteen values of a list share one line. They are separated by spaces, printed with
  // six decimals, and the line ends at the newline with no trailing space.
  const std::string fifteen =
      "0.100000 0.200000 0.300000 0.400000 0.500000 0.600000 0.700000 0.800000 "
      "0.900000 1.000000 1.100000 1.200000 1.300000 1.400000 1.500000\n";
  // The count printed and used is iChan_Lambda_Num, not the vector sizes. With 16, the sixteenth
  // value goes on a line of its own.
  channel.iChan_Lambda_Num = 16;
  const std::string head =
      " \n"
      "Channel name                    : VIS1\n"
      "Channel central wavelength      : 0.650000\n";
  EXPECT_EQ(Dump([&] { KALMO_REPORT_PRINT_stChannel(&channel); }),
            head + "Number of wavelengths           : 16\n" + "SRF wavelengths :\n" + fifteen +
                "1.600000\n" + "SRF             :\n" + fifteen + "1.600000\n" + " \n");
  // With 15, each list prints exactly one full line, and the sixteenth element still held in the
  // vectors is not printed.
  channel.iChan_Lambda_Num = 15;
  EXPECT_EQ(Dump([&] { KALMO_REPORT_PRINT_stChannel(&channel); }),
            head + "Number of wavelengths           : 15\n" + "SRF wavelengths :\n" + fifteen +
                "SRF             :\n" + fifteen + " \n");
}

// A count of -999 lists no values, so each list header is followed directly by the next line, and
// the reset name prints as nothing.
TEST(ChannelDump, ResetChannelListsNothing) {
  stChannel channel;
  KALMO_INIT_STRUCT_CHANNEL(&channel);
  EXPECT_EQ(Dump([&] { KALMO_REPORT_PRINT_stChannel(&channel); }),
            " \n"
            "Channel name                    : \n"
            "Channel central wavelength      : -999.000000\n"
            "Number of wavelengths           : -999\n"
            "SRF wavelengths :\n"
            "SRF             :\n"
            " \n");
}

// The reset frame name prints as nothing, which leaves two spaces between "the" and "frame".
TEST(RecordDumps, ResetTimeAndGeometryRecordsWhole) {
  stROLO_INPUTS inputs;
  KALMO_INIT_STRUCT_ROLO_INPUTS(&inputs);
  EXPECT_EQ(Dump([&] { KALMO_REPORT_PRINT_stROLO_INPUTS(&inputs); }),
            " \n"
            "Epoch time (seconds since 1970-01-01T00:00:00Z) : -999.000000\n"
            "Coordinates expressed in the  frame\n"
            "X : -999.000000\n"
            "Y : -999.000000\n"
            "Z : -999.000000\n"
            " \n");
  // Only the frame is set by hand. The time prints as nothing and every coordinate and angle keeps
  // its reset value.
  stROLO_SPACETIME geometry;
  KALMO_INIT_STRUCT_ROLO_SPACETIME(&geometry);
  geometry.pcRef_Frame = "J2000";
  EXPECT_EQ(Dump([&] { KALMO_REPORT_PRINT_stROLO_SPACETIME(&geometry); }),
            " \n"
            "Observation time (YYYYMMDDThh:mm:ss) : \n"
            "Coordinates expressed in the J2000 frame\n"
            "X Sat  : -999.000000 km\n"
            "Y Sat  : -999.000000 km\n"
            "Z Sat  : -999.000000 km\n"
            "X Sun  : -999.000000 km\n"
            "Y Sun  : -999.000000 km\n"
            "Z Sun  : -999.000000 km\n"
            "X Moon : -999.000000 km\n"
            "Y Moon : -999.000000 km\n"
            "Z Moon : -999.000000 km\n"
            "Sat Selenographic Latitude  : -999.000000 deg\n"
            "Sat Selenographic Longitude : -999.000000 deg\n"
            "Sat Selenographic Distance  : -999.000000 km \n"
            "Sun Selenographic Latitude  : -999.000000 deg\n"
            "Sun Selenographic Longitude : -999.000000 deg\n"
            "Sun Selenographic Distance  : -999.000000 AU \n"
            "Phase Angle                 : -999.000000 deg\n"
            " \n");
}

TEST(RecordDumps, BasicOutputsWhole) {
  // The record is filled in member order: file, ROLO irradiance, epoch, channel name, wavelength,
  // observed irradiance, count, offset, pixels, solid angle and oversampling factor.
  const stKALMO_BASIC_OUTPUTS basic{"obs.nc", -999.0, 1363262400.0, "VIS1", 0.65,
                                    3.61e-7,  73102,  29.875,       37,     4.0e-10, 2.0};
  // The observed irradiance of 3.61e-7 prints as 0.000000 because six fixed decimals are used. The
  // solid angle is printed in exponent form instead.
  EXPECT_EQ(Dump([&] { KALMO_REPORT_PRINT_stKALMO_BASIC_OUTPUTS(&basic); }),
            " \n"
            "Lunar Observation file                          : obs.nc\n"
            "ROLO Irradiance                                 : -999.000000\n"
            "Epoch time (seconds since 1970-01-01T00:00:00Z) : 1363262400.000000\n"
            "Channel name                                    : VIS1\n"
            "Channel central wavelength                      : 0.650000\n"
            "Observed irradiance     derived by the user     : 0.000000\n"
            "Integrated DC signal    derived by the user     : 73102\n"
            "DC Offset               derived by the user     : 29.875000\n"
            "Total Number of pixels  derived by the user     : 37\n"
            "Pixel Solid Angle                               : 4.000000e-10\n"
            "Oversampling Factor                             : 2.000000\n"
            " \n");
  // The counts sit at the limits of a 32-bit int and print in full. The minimum is written as
  // -2147483647L - 1 so that the literal fits in a 32-bit long.
  const stKALMO_BASIC_OUTPUTS_IMGT own{3.6e-7, -2147483647L - 1, 30.0, 2147483647L};
  EXPECT_EQ(Dump([&] { KALMO_REPORT_PRINT_stKALMO_BASIC_OUTPUTS_IMGT(&own); }),
            " \n"
            "Observed irradiance     derived in the imgt processing : 0.000000\n"
            "Integrated DC signal    derived in the imgt processing : -2147483648\n"
            "DC Offset               derived in the imgt processing : 30.000000\n"
            "Total Number of pixels  derived in the imgt processing : 2147483647\n"
            " \n");
}

}  // namespace
