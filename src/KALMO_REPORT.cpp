/*
 * Writes KALMO's console log lines, help texts and structure dumps to standard output, and keeps
 * the per-channel sanity check text file. Every log line goes through KALMO_REPORT_PRINT_MESSAGE
 * as a time-stamped, column-aligned line; the netCDF status helpers and LogReason build on it, and
 * LogReason escapes file names and causes first. The sanity file is made empty by
 * KALMO_REPORT_CREATE_SANITY_INFO, whose returned path KALMO_REPORT_UPDATE_SANITY_INFO then needs
 * for appending one block per lunar observation file. Each block compares user values with
 * imagette processing values. The dump functions print one structure each between single-blank
 * lines.
 */
#include "KALMO_REPORT.h"

#include <netcdf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "KALMO_IMGT_PROCESSING.h"
#include "KALMO_OUTPUT.h"
#include "misc.h"

namespace {

// Three left-justified columns of 21, 30 and 50 characters for time, routine and message; a longer
// text is never cut, it only shifts the columns after it.
constexpr char kLogLineFormat[] = "%-21s - %-30s : %-50s\n";
// The status code is right-aligned in four characters after the message, so "Failed" with code -33
// becomes "Failed -33" and code 2 becomes "Failed   2".
constexpr char kNcdfMessageFormat[] = "%s%4i";

// Writes each entry followed by a newline, so a help entry must not carry its own trailing
// newline.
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

// The sanity file path is the results directory, this prefix, then satellite, instrument and
// channel joined by "+", ending in ".info".
constexpr char kSanityPrefix[] = "sanity_check_";
// A 40-character quantity column followed by two 25-character value columns: the user value, then
// the imagette processing value.
constexpr char kSanityLineFormat[] = "%-40s%-25s%-25s\n";
// Each number is formatted on its own first, then set in its 25-character
// column; a longer text is written whole and pushes the rest of the line.
constexpr char kSanityRealFormat[] = "%-23.18f";
// Counts take 11 characters inside their 25-character column, so a count column ends in at least
// 14 blanks.
constexpr char kSanityCountFormat[] = "%-11li";

// Gives one row of a sanity block; the header row uses it directly, with text in place of numbers.
std::string SanityLine(const char* quantity, const std::string& user,
                       const std::string& own) {
  return StrPrintf(kSanityLineFormat, quantity, user.c_str(), own.c_str());
}

std::string SanityReals(const char* quantity, double user, double own) {
  return SanityLine(quantity, StrPrintf(kSanityRealFormat, user),
                    StrPrintf(kSanityRealFormat, own));
}

std::string SanityCounts(const char* quantity, long user, long own) {
  return SanityLine(quantity, StrPrintf(kSanityCountFormat, user),
                    StrPrintf(kSanityCountFormat, own));
}

// Writes the text to standard output as it is.
void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// The line of a single blank that opens and closes every dump.
void PrintBlankLine() { Print(" \n"); }

// The "%f" values of a channel list, 15 to a line, each line ending with a
// newline instead of the blank that follows the other values.
constexpr int iRow_Elem = 15;

// A count of zero or less prints nothing, and a count above the vector size is held to that size.
// With 32 values, lines of 15, 15 and 2 values come out, and each line ends with a newline.
void PrintValueList(const std::vector<double>& values, int count) {
  const size_t shown = count > 0 ? std::min(values.size(), static_cast<size_t>(count)) : 0;
  for (size_t iw = 0; iw < shown; ++iw) {
    const bool last_of_line = iw + 1 == shown || (iw + 1) % iRow_Elem == 0;
    Print(StrPrintf(last_of_line ? "%f\n" : "%f ", values[iw]));
  }
}

// Side of the imagette corner that the observation dump shows.
constexpr int iSqrd_Dim = 10;

// One imagette value of the observation dump, followed by a blank.
std::string CornerValue(double radiance) { return StrPrintf("%14.7f ", radiance); }
// DC counts take four characters; a wider count is written whole and widens its column.
std::string CornerValue(int dc) { return StrPrintf("%4i ", dc); }

// Prints the corner of an imagette of `rows` values per column: a line per
// column for the first cols_shown columns, each showing its first rows_shown
// values, each value followed by a blank.
template <typename T>
void PrintCorner(const std::vector<T>& values, int rows, int cols_shown, int rows_shown) {
  // The row count is the stride handed to ImgtIndex. cols_shown and rows_shown must not exceed the
  // imagette's real columns and rows, which the caller makes sure of with std::min.
  const size_t n = static_cast<size_t>(rows);
  for (size_t c = 0; c < static_cast<size_t>(cols_shown); ++c) {
    for (size_t r = 0; r < static_cast<size_t>(rows_shown); ++r) {
      Print(CornerValue(values[ImgtIndex(c, r, n)]));
    }
    Print("\n");
  }
}

}  // namespace

// The message is passed as an argument, not as a format, so a "%" in a routine name or message is
// printed as it is. The line is written with fwrite, whole, at its full length.
void KALMO_REPORT_PRINT_MESSAGE(const std::string& cRoutine_Call,
                                const std::string& cMessage) {
  const std::string line = StrPrintf(kLogLineFormat, get_time().c_str(),
                                     cRoutine_Call.c_str(), cMessage.c_str());
  std::fwrite(line.data(), 1, line.size(), stdout);
}

// Used for netCDF library calls, whose nonzero return is the code that gets printed.
void KALMO_REPORT_PRINT_NCDF_STD_MESSAGE(const std::string& cRoutine_Call,
                                         const std::string& cMessage,
                                         int iNCDF_Code) {
  KALMO_REPORT_PRINT_MESSAGE(
      cRoutine_Call, StrPrintf(kNcdfMessageFormat, cMessage.c_str(), iNCDF_Code));
}

// Only a zero status counts as success. A nonzero status is logged together with its code, and the
// function returns false so the caller can stop.
bool Checked(const std::string& cRoutine_Call, int status, const std::string& cMessage) {
  if (status != 0) KALMO_REPORT_PRINT_NCDF_STD_MESSAGE(cRoutine_Call, cMessage, status);
  return status == 0;
}

// On failure, a second line names the file and the cause. An empty cause falls back to the netCDF
// library's own text for the status.
bool CheckedFile(const std::string& cRoutine_Call, const std::string& file, int status,
                 const std::string& cMessage, const std::string& cause) {
  if (Checked(cRoutine_Call, status, cMessage)) return true;
  LogReason(cRoutine_Call, file, cause.empty() ? nc_strerror(status) : cause);
  return false;
}

// Printable ASCII from 0x20 to 0x7E is kept, and any other byte becomes \x and two upper-case hex
// digits. A newline turns into "\x0A" and byte 0xC3 into "\xC3", so a name read from disk cannot
// break or colour the log line.
std::string EscapeForLog(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const unsigned char byte = static_cast<unsigned char>(ch);
    if (byte >= 0x20 && byte < 0x7f) {
      out += ch;
    } else {
      out += StrPrintf("\\x%02X", static_cast<unsigned>(byte));
    }
  }
  return out;
}

void LogReason(const std::string& cRoutine_Call, const std::string& file,
               const std::string& cause) {
  KALMO_REPORT_PRINT_MESSAGE(cRoutine_Call,
                             "Reason: " + EscapeForLog(file) + ": " + EscapeForLog(cause));
}

void KALMO_REPORT_PRINT_COMMAND_HELP() {
  PrintLines(kCommandHelp, sizeof kCommandHelp / sizeof kCommandHelp[0]);
}

void KALMO_REPORT_PRINT_DIRECTORY_HELP() {
  PrintLines(kDirectoryHelp, sizeof kDirectoryHelp / sizeof kDirectoryHelp[0]);
}

// Mode "w" makes the file empty even if it already exists, so each call starts a new sanity file
// for the channel. The output path is set before opening, so the caller has it even when 1 is
// returned. Returns 0 on success.
int KALMO_REPORT_CREATE_SANITY_INFO(const stList_Chans* pstList_Chans,
                                    const std::string& pcChan_Name,
                                    std::string* pcPath_to_Sanity_Check_info) {
  const char cRoutine_Call[] = "KALMO_REPORT_CREATE_SANITY_INFO";
  *pcPath_to_Sanity_Check_info = std::string(cDirectory_KALMO_Res) + kSanityPrefix +
                                 pstList_Chans->pcSat + "+" + pstList_Chans->pcInstr + "+" +
                                 pcChan_Name + ".info";
  std::FILE* file = std::fopen(pcPath_to_Sanity_Check_info->c_str(), "w");
  if (file == nullptr) {
    // errno is saved at once because the logging calls that follow can change it.
    const int error = errno;
    KALMO_REPORT_PRINT_MESSAGE(cRoutine_Call, "Cannot create the sanity check file");
    LogReason(cRoutine_Call, *pcPath_to_Sanity_Check_info, std::strerror(error));
    return 1;
  }
  std::fclose(file);
  // Only creation matters here; the file is closed empty and reopened by every update.
  KALMO_REPORT_PRINT_MESSAGE(cRoutine_Call,
                             "Created text file " + *pcPath_to_Sanity_Check_info);
  return 0;
}

// Appends one block: the observation file name, a header row, four comparison rows and an empty
// line. The path must come from KALMO_REPORT_CREATE_SANITY_INFO. Returns 0 on success and 1 after
// logging the failure.
int KALMO_REPORT_UPDATE_SANITY_INFO(const std::string& pcPath_to_Sanity_Check_info,
                                    const stKALMO_BASIC_OUTPUTS* pstBASIC,
                                    const stKALMO_BASIC_OUTPUTS_IMGT* pstBASIC_IMGT,
                                    const std::string& pcNCDFLunObs_Name) {
  const char cRoutine_Call[] = "KALMO_REPORT_UPDATE_SANITY_INFO";
  constexpr char kFailure[] = "Cannot open the sanity check file for appending information";
  std::FILE* file = std::fopen(pcPath_to_Sanity_Check_info.c_str(), "a");
  if (file == nullptr) {
    const int error = errno;
    KALMO_REPORT_PRINT_MESSAGE(cRoutine_Call, kFailure);
    LogReason(cRoutine_Call, pcPath_to_Sanity_Check_info, std::strerror(error));
    return 1;
  }
  struct stat before;
  // The size before appending is what a failed append is cut back to. It is taken only when fstat
  // succeeds on a regular file.
  const bool measured = fstat(fileno(file), &before) == 0 && S_ISREG(before.st_mode);
  // The whole block is built in memory first, so one fwrite either carries all of it or shows that
  // part was lost.
  const std::string block =
      pcNCDFLunObs_Name + "\n" +
      SanityLine("Quantity", "User", "Imgt Processing") +
      SanityReals("Observed Irradiance", pstBASIC->dIrr_OBS, pstBASIC_IMGT->dIrr_OBS) +
      SanityCounts("Observed DC", pstBASIC->lDC_OBS, pstBASIC_IMGT->lDC_OBS) +
      SanityReals("DC Offset", pstBASIC->dOffDC_OBS, pstBASIC_IMGT->dOffDC_OBS) +
      SanityCounts("Total number of pixels", pstBASIC->lNumPix_OBS,
                   pstBASIC_IMGT->lNumPix_OBS) +
      "\n";
  const size_t written = std::fwrite(block.data(), 1, block.size(), file);
  // A short write takes its error from errno; the error from fclose is used only when the write
  // reported none.
  int error = written == block.size() ? 0 : errno;
  // A block that does not reach the file (a full disk, say) is a failure of
  // the append, not a success; what reached it is cut off again, so the file
  // holds whole blocks only.
  if (std::fclose(file) != 0 && error == 0) error = errno;
  if (written != block.size() || error != 0) {
    // Without a measured size, nothing is cut, and a partial block can stay in the file.
    if (measured) truncate(pcPath_to_Sanity_Check_info.c_str(), before.st_size);
    KALMO_REPORT_PRINT_MESSAGE(cRoutine_Call, kFailure);
    LogReason(cRoutine_Call, pcPath_to_Sanity_Check_info,
              error != 0 ? std::strerror(error) : "the block was not written whole");
    return 1;
  }
  return 0;
}

// The two lists are bounded by iChan_Lambda_Num, held to each vector's own size by PrintValueList,
// so vectors of different length print different counts.
void KALMO_REPORT_PRINT_stChannel(const stChannel* pstChannel) {
  const stChannel& st = *pstChannel;
  PrintBlankLine();
  Print(StrPrintf("Channel name                    : %s\n", st.pcChan_Name.c_str()));
  Print(StrPrintf("Channel central wavelength      : %f\n", st.dChan_Lambda));
  Print(StrPrintf("Number of wavelengths           : %i\n", st.iChan_Lambda_Num));
  Print("SRF wavelengths :\n");
  PrintValueList(st.pdChan_Lambda_SRF, st.iChan_Lambda_Num);
  Print("SRF             :\n");
  PrintValueList(st.pdChan_SRF, st.iChan_Lambda_Num);
  PrintBlankLine();
}

// The pointer must not be null. This prints the scalar results and then at most a 10 by 10 corner
// of both imagettes.
void KALMO_REPORT_PRINT_stKALMO_OBS(const stKALMO_OBS* pstKALMO_OBS) {
  const stKALMO_OBS& st = *pstKALMO_OBS;
  const char kRadianceHeader[] = "[0:%i, 0:%i] portion of the radiance imagette   :\n";
  const char kDCHeader[] = "[0:%i, 0:%i] portion of the DC imagette         :\n";
  PrintBlankLine();
  Print(StrPrintf("Observed Irradiance                     : %f\n", st.dIrr_OBS));
  Print(StrPrintf("Observed DC                             : %li\n", st.lDC_OBS));
  Print(StrPrintf("Observed DC offset                      : %f\n", st.dOffDC_OBS));
  Print(StrPrintf("Pixels used for the computation         : %li\n", st.lNumPix_OBS));
  Print(StrPrintf("Threshold used for the computation      : %i\n", st.iThld_DC));
  Print(StrPrintf("Pixel solid angle                       : %e\n", st.dPixSA_OBS));
  Print(StrPrintf("Oversampling factor                     : %f\n", st.dOverSamp_OBS));
  Print(StrPrintf("Number of rows                          : %i\n", st.iRows));
  Print(StrPrintf("Number of columns                       : %i\n", st.iCols));
  // A line per column, its values down the rows. Arrays already released, or
  // not holding every value, count as absent.
  if (!ImagettesPresent(st)) {
    // With no imagettes, the header always names the full [0:9, 0:9] corner, whatever iRows and
    // iCols say.
    Print(StrPrintf(kRadianceHeader, iSqrd_Dim - 1, iSqrd_Dim - 1));
    // No newline: the closing blank line completes this one.
    Print("No imagette available in the stKALMO_OBS structure");
  } else {
    // A smaller imagette shows what it has; the header gives its last indices.
    const int cols_shown = std::min(st.iCols, iSqrd_Dim);
    // With 6 rows and 20 columns, cols_shown is 10 and rows_shown is 6, so the header reads "[0:9,
    // 0:5]" and ten lines of six values follow.
    const int rows_shown = std::min(st.iRows, iSqrd_Dim);
    Print(StrPrintf(kRadianceHeader, cols_shown - 1, rows_shown - 1));
    // The DC corner uses the same bounds as the radiance corner, so both imagettes are expected to
    // share the iRows by iCols shape.
    PrintCorner(st.pdImgt_Rad, st.iRows, cols_shown, rows_shown);
    Print(StrPrintf(kDCHeader, cols_shown - 1, rows_shown - 1));
    PrintCorner(st.piImgt_DC, st.iRows, cols_shown, rows_shown);
  }
  PrintBlankLine();
}

// Prints the satellite position with no unit, as the structure holds it, in the frame named by
// pcRef_Frame.
void KALMO_REPORT_PRINT_stROLO_INPUTS(const stROLO_INPUTS* pstROLO_INPUTS) {
  const stROLO_INPUTS& st = *pstROLO_INPUTS;
  PrintBlankLine();
  Print(StrPrintf("Epoch time (seconds since 1970-01-01T00:00:00Z) : %f\n", st.dEpoch_Time));
  Print(StrPrintf("Coordinates expressed in the %s frame\n", st.pcRef_Frame.c_str()));
  Print(StrPrintf("X : %f\n", st.dX_Sat));
  Print(StrPrintf("Y : %f\n", st.dY_Sat));
  Print(StrPrintf("Z : %f\n", st.dZ_Sat));
  PrintBlankLine();
}

// Distances are printed in km apart from the Sun's selenographic distance, which is in AU; angles
// are in degrees.
void KALMO_REPORT_PRINT_stROLO_SPACETIME(const stROLO_SPACETIME* pstROLO_SPACETIME) {
  const stROLO_SPACETIME& st = *pstROLO_SPACETIME;
  PrintBlankLine();
  Print(StrPrintf("Observation time (YYYYMMDDThh:mm:ss) : %s\n", st.pcObs_Time.c_str()));
  Print(StrPrintf("Coordinates expressed in the %s frame\n", st.pcRef_Frame.c_str()));
  Print(StrPrintf("X Sat  : %f km\n", st.dX_Sat));
  Print(StrPrintf("Y Sat  : %f km\n", st.dY_Sat));
  Print(StrPrintf("Z Sat  : %f km\n", st.dZ_Sat));
  Print(StrPrintf("X Sun  : %f km\n", st.dX_Sun));
  Print(StrPrintf("Y Sun  : %f km\n", st.dY_Sun));
  Print(StrPrintf("Z Sun  : %f km\n", st.dZ_Sun));
  Print(StrPrintf("X Moon : %f km\n", st.dX_Moon));
  Print(StrPrintf("Y Moon : %f km\n", st.dY_Moon));
  Print(StrPrintf("Z Moon : %f km\n", st.dZ_Moon));
  Print(StrPrintf("Sat Selenographic Latitude  : %f deg\n", st.dSel_Lat_Sat));
  Print(StrPrintf("Sat Selenographic Longitude : %f deg\n", st.dSel_Lon_Sat));
  Print(StrPrintf("Sat Selenographic Distance  : %f km \n", st.dSel_Dis_Sat));
  Print(StrPrintf("Sun Selenographic Latitude  : %f deg\n", st.dSel_Lat_Sun));
  Print(StrPrintf("Sun Selenographic Longitude : %f deg\n", st.dSel_Lon_Sun));
  Print(StrPrintf("Sun Selenographic Distance  : %f AU \n", st.dSel_Dis_Sun));
  Print(StrPrintf("Phase Angle                 : %f deg\n", st.dPhase_Angle));
  PrintBlankLine();
}

// These are the values derived by the user. They fill the "User" column that
// KALMO_REPORT_UPDATE_SANITY_INFO writes for each observation.
void KALMO_REPORT_PRINT_stKALMO_BASIC_OUTPUTS(const stKALMO_BASIC_OUTPUTS* pstKALMO_BASIC) {
  const stKALMO_BASIC_OUTPUTS& st = *pstKALMO_BASIC;
  PrintBlankLine();
  Print(StrPrintf("Lunar Observation file                          : %s\n",
                  st.pcLunObs_File.c_str()));
  Print(StrPrintf("ROLO Irradiance                                 : %f\n", st.dIrr_ROLO));
  Print(StrPrintf("Epoch time (seconds since 1970-01-01T00:00:00Z) : %f\n", st.dEpoch_Time));
  Print(StrPrintf("Channel name                                    : %s\n",
                  st.pcChan_Name.c_str()));
  Print(StrPrintf("Channel central wavelength                      : %f\n", st.dChan_Lambda));
  Print(StrPrintf("Observed irradiance     derived by the user     : %f\n", st.dIrr_OBS));
  Print(StrPrintf("Integrated DC signal    derived by the user     : %li\n", st.lDC_OBS));
  Print(StrPrintf("DC Offset               derived by the user     : %f\n", st.dOffDC_OBS));
  Print(StrPrintf("Total Number of pixels  derived by the user     : %li\n", st.lNumPix_OBS));
  Print(StrPrintf("Pixel Solid Angle                               : %e\n", st.dPixSA_OBS));
  Print(StrPrintf("Oversampling Factor                             : %f\n", st.dOverSamp_OBS));
  PrintBlankLine();
}

// These are the same four quantities computed by the imagette processing. They match the "Imgt
// Processing" column of the sanity file.
void KALMO_REPORT_PRINT_stKALMO_BASIC_OUTPUTS_IMGT(
    const stKALMO_BASIC_OUTPUTS_IMGT* pstKALMO_BASIC_IMGT) {
  const stKALMO_BASIC_OUTPUTS_IMGT& st = *pstKALMO_BASIC_IMGT;
  PrintBlankLine();
  Print(StrPrintf("Observed irradiance     derived in the imgt processing : %f\n", st.dIrr_OBS));
  Print(StrPrintf("Integrated DC signal    derived in the imgt processing : %li\n", st.lDC_OBS));
  Print(StrPrintf("DC Offset               derived in the imgt processing : %f\n",
                  st.dOffDC_OBS));
  Print(StrPrintf("Total Number of pixels  derived in the imgt processing : %li\n",
                  st.lNumPix_OBS));
  PrintBlankLine();
}
