// The reset state of every record: fill values, zero counts, nothing held.
#include <gtest/gtest.h>

#include "KALMO_INIT_STRUCT.h"

namespace {

// Fields are set first so that the reset has to overwrite them visibly. The fill value is −999,
// while image sizes reset to 0.
TEST(InitStruct, ObservationRecordResetsToFillValuesAndEmptyImagettes) {
  stKALMO_OBS st;
  st.pdImgt_Rad = {1.0, 2.0};
  st.piImgt_DC = {1, 2};
  st.lDC_OBS = 123456789L;
  KALMO_INIT_STRUCT_KALMO_OBS(&st);
  // Every double of the observation record must take the fill value, not just the first one.
  for (double d : {st.dIrr_OBS, st.dOffDC_OBS, st.dPixSA_OBS, st.dOverSamp_OBS, st.dCal_Coef}) {
    EXPECT_EQ(d, -999.0);
  }
  EXPECT_EQ(st.lDC_OBS, -999L);  // the whole long, in both builds
  EXPECT_EQ(st.lNumPix_OBS, -999L);
  EXPECT_EQ(st.iCal_Off, -999);
  EXPECT_EQ(st.iThld_DC, -999);
  EXPECT_EQ(st.iCols, 0);  // counts are 0, not -999
  EXPECT_EQ(st.iRows, 0);
  EXPECT_TRUE(st.pdImgt_Rad.empty());
  EXPECT_TRUE(st.piImgt_DC.empty());
}

// Lists reset to zero counts and empty contents. A channel clears its name and SRF arrays but sets
// its wavelength and sample count to −999.
TEST(InitStruct, ListsAndChannelReset) {
  stList_Strings files;
  files.iString_Num = 2;
  files.iString_Length = 5;
  files.ppcList = {"a", "b"};
  KALMO_INIT_STRUCT_LIST_STRINGS(&files);
  EXPECT_EQ(files.iString_Num, 0);
  EXPECT_EQ(files.iString_Length, 0);
  EXPECT_TRUE(files.ppcList.empty());

  stList_Chans chans;
  chans.pcSat = "SAT1";
  chans.iChan_Num = 1;
  chans.ppstChannel.resize(1);
  KALMO_INIT_STRUCT_LIST_CHANS(&chans);
  EXPECT_TRUE(chans.pcSat.empty() && chans.pcInstr.empty() && chans.pcWMO_Instr_Code.empty());
  EXPECT_EQ(chans.iChan_Num, 0);
  EXPECT_TRUE(chans.ppstChannel.empty());

  stChannel channel;
  channel.pcChan_Name = "VIS1";
  channel.pdChan_SRF = {1.0};
  KALMO_INIT_STRUCT_CHANNEL(&channel);
  EXPECT_TRUE(channel.pcChan_Name.empty() && channel.pdChan_SRF.empty() &&
              channel.pdChan_Lambda_SRF.empty());
  EXPECT_EQ(channel.dChan_Lambda, -999.0);
  EXPECT_EQ(channel.iChan_Lambda_Num, -999);
}

// Per-observation records: every string field becomes empty and every listed coordinate, distance
// and angle becomes −999.
TEST(InitStruct, PerObservationRecordsReset) {
  stROLO_INPUTS inputs;
  inputs.pcRef_Frame = "J2000";
  KALMO_INIT_STRUCT_ROLO_INPUTS(&inputs);
  EXPECT_TRUE(inputs.pcRef_Frame.empty());
  for (double d : {inputs.dEpoch_Time, inputs.dX_Sat, inputs.dY_Sat, inputs.dZ_Sat}) {
    EXPECT_EQ(d, -999.0);
  }

  stROLO_SPACETIME geometry;
  geometry.pcObs_Time = "x";
  KALMO_INIT_STRUCT_ROLO_SPACETIME(&geometry);
  EXPECT_TRUE(geometry.pcObs_Time.empty() && geometry.pcRef_Frame.empty());
  for (double d : {geometry.dX_Sat, geometry.dY_Sat, geometry.dZ_Sat, geometry.dX_Sun,
                   geometry.dY_Sun, geometry.dZ_Sun, geometry.dX_Moon, geometry.dY_Moon,
                   geometry.dZ_Moon, geometry.dSel_Lat_Sat, geometry.dSel_Lon_Sat,
                   geometry.dSel_Dis_Sat, geometry.dSel_Lat_Sun, geometry.dSel_Lon_Sun,
                   geometry.dSel_Dis_Sun, geometry.dPhase_Angle}) {
    EXPECT_EQ(d, -999.0);
  }

  // Output fields of one observation: the file and channel names clear, while numeric results,
  // counts included, become −999.
  stKALMO_BASIC_OUTPUTS basic;
  basic.pcLunObs_File = "f.nc";
  basic.pcChan_Name = "VIS1";
  KALMO_INIT_STRUCT_KALMO_BASIC_OUTPUTS(&basic);
  EXPECT_TRUE(basic.pcLunObs_File.empty() && basic.pcChan_Name.empty());
  for (double d : {basic.dIrr_ROLO, basic.dEpoch_Time, basic.dChan_Lambda, basic.dIrr_OBS,
                   basic.dOffDC_OBS, basic.dPixSA_OBS, basic.dOverSamp_OBS}) {
    EXPECT_EQ(d, -999.0);
  }
  EXPECT_EQ(basic.lDC_OBS, -999L);
  EXPECT_EQ(basic.lNumPix_OBS, -999L);

  // Set up from default construction only, so this checks that the reset alone yields the fill
  // values.
  stKALMO_BASIC_OUTPUTS_IMGT imgt;
  KALMO_INIT_STRUCT_KALMO_BASIC_OUTPUTS_IMGT(&imgt);
  EXPECT_EQ(imgt.dIrr_OBS, -999.0);
  EXPECT_EQ(imgt.dOffDC_OBS, -999.0);
  EXPECT_EQ(imgt.lDC_OBS, -999L);
  EXPECT_EQ(imgt.lNumPix_OBS, -999L);
}

}  // namespace
