// Processing records that carry one run's state from the readers through the
// imagette processing and the sanity checks to the lunar calibration file.
// Texts are std::string (empty while unset), arrays std::vector (empty while
// unset); the records own what they hold.
#ifndef KALMO_STRUCT_H_
#define KALMO_STRUCT_H_

#include <cstddef>
#include <string>
#include <vector>

// File names found in one directory, sorted ascending by byte value.
struct stList_Strings {
  int iString_Num;                   // number of names in the list
  int iString_Length;                // length of the longest name, characters
  std::vector<std::string> ppcList;  // names without directory
};

// One channel to calibrate, with its spectral response function.
struct stChannel {
  std::string pcChan_Name;                // channel identifier
  double dChan_Lambda;                    // nominal central wavelength, micron
  std::vector<double> pdChan_SRF;         // spectral response values
  std::vector<double> pdChan_Lambda_SRF;  // sample wavelengths, micron
  int iChan_Lambda_Num;                   // number of samples kept
};

// Satellite, instrument and channels to calibrate, from the SRF file.
struct stList_Chans {
  std::string pcSat;                   // satellite name, cut from the SRF file name
  std::string pcInstr;                 // instrument name, cut from the SRF file name
  std::string pcWMO_Instr_Code;        // "(satellite code,instrument code)"
  int iChan_Num;                       // number of channels to calibrate
  std::vector<stChannel> ppstChannel;  // channels in SRF file order
};

// One lunar observation of one channel, as the user derived it.
struct stKALMO_OBS {
  double dIrr_OBS;       // observed Moon irradiance, W m^(-2) micron^(-1)
  long lDC_OBS;          // integrated digital counts of the Moon
  double dOffDC_OBS;     // averaged deep-space digital-count offset
  long lNumPix_OBS;      // number of Moon pixels
  double dPixSA_OBS;     // pixel solid angle, sr
  double dOverSamp_OBS;  // oversampling factor
  double dCal_Coef;      // calibration coefficient, not filled in this release
  int iCal_Off;          // calibration offset, not filled in this release
  // Both imagettes hold iCols x iRows values, column after column: the value
  // of file column c and file row r is element ImgtIndex(c, r, iRows), that
  // is c * iRows + r, whatever the order in which the file stores them. The
  // reader, the integration and the dump all go through ImgtIndex.
  std::vector<double> pdImgt_Rad;  // radiance imagette
  std::vector<int> piImgt_DC;      // digital counts; i_FillValue marks no data
  int iCols;                       // number of imagette columns
  int iRows;                       // number of imagette rows
  int iThld_DC;                    // digital-count threshold for Moon masking
};

// Index in an imagette of rows values per column (the iRows of stKALMO_OBS)
// of the value of column col and row row, both from 0.
inline size_t ImgtIndex(size_t col, size_t row, size_t rows) { return col * rows + row; }

// Time and satellite position of one observation.
struct stROLO_INPUTS {
  double dEpoch_Time;       // seconds since 1970-01-01T00:00:00Z
  double dX_Sat;            // satellite position, first coordinate
  double dY_Sat;            // satellite position, second coordinate
  double dZ_Sat;            // satellite position, third coordinate
  std::string pcRef_Frame;  // reference frame of the position
};

// Observation geometry for the ROLO lunar model; not computed in this release.
struct stROLO_SPACETIME {
  std::string pcObs_Time;   // observation time as a calendar text
  std::string pcRef_Frame;  // reference frame of the positions
  double dX_Sat, dY_Sat, dZ_Sat;     // satellite position, km
  double dX_Sun, dY_Sun, dZ_Sun;     // Sun position, km
  double dX_Moon, dY_Moon, dZ_Moon;  // Moon position, km
  double dSel_Lat_Sat;  // satellite selenographic latitude, degrees
  double dSel_Lon_Sat;  // satellite selenographic longitude, degrees
  double dSel_Dis_Sat;  // satellite to Moon distance, km
  double dSel_Lat_Sun;  // Sun selenographic latitude, degrees
  double dSel_Lon_Sun;  // Sun selenographic longitude, degrees
  double dSel_Dis_Sun;  // Sun to Moon distance, AU
  double dPhase_Angle;  // Moon phase angle, degrees
};

// What one observation contributes to the calibration file and to the user's
// column of the sanity-check file.
struct stKALMO_BASIC_OUTPUTS {
  std::string pcLunObs_File;  // observation file name, without directory
  double dIrr_ROLO;           // ROLO model irradiance, W m^(-2) micron^(-1)
  double dEpoch_Time;         // seconds since 1970-01-01T00:00:00Z
  std::string pcChan_Name;    // channel identifier
  double dChan_Lambda;        // nominal central wavelength, micron
  double dIrr_OBS;            // observed irradiance derived by the user
  long lDC_OBS;               // integrated digital counts derived by the user
  double dOffDC_OBS;          // deep-space offset derived by the user
  long lNumPix_OBS;           // number of Moon pixels derived by the user
  double dPixSA_OBS;          // pixel solid angle, sr
  double dOverSamp_OBS;       // oversampling factor
};

// The same four observables as the imagette integration derives them.
struct stKALMO_BASIC_OUTPUTS_IMGT {
  double dIrr_OBS;    // observed irradiance from the imagette
  long lDC_OBS;       // integrated digital counts of the Moon pixels
  double dOffDC_OBS;  // averaged deep-space digital-count offset
  long lNumPix_OBS;   // number of Moon pixels
};

#endif  // KALMO_STRUCT_H_
