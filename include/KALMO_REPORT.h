// Console log, help texts, sanity-check file and record dumps. Everything is
// written to standard output (or the sanity-check file); nothing to stderr.
#ifndef KALMO_REPORT_H_
#define KALMO_REPORT_H_

#include <string>

#include "KALMO_struct.h"

// Prints one log line "%-21s - %-30s : %-50s\n": a fresh UTC time stamp, the
// reporting operation's name and the message, padded and never cut.
void KALMO_REPORT_PRINT_MESSAGE(const std::string& cRoutine_Call,
                                const std::string& cMessage);

// Prints a log line whose message is cMessage followed by the netCDF status
// code formatted "%4i".
void KALMO_REPORT_PRINT_NCDF_STD_MESSAGE(const std::string& cRoutine_Call,
                                         const std::string& cMessage,
                                         int iNCDF_Code);

// The one check of a netCDF library status: true when it is 0; otherwise
// prints cMessage with the status, as KALMO_REPORT_PRINT_NCDF_STD_MESSAGE
// does, under cRoutine_Call and returns false.
bool Checked(const std::string& cRoutine_Call, int status, const std::string& cMessage);

// Checked for a step on file: on failure the line is followed by the reason
// line naming file, with cause, or the library's text for the status when
// cause is empty.
bool CheckedFile(const std::string& cRoutine_Call, const std::string& file, int status,
                 const std::string& cMessage, const std::string& cause = "");

// Prints the reason line that follows a failure's own line, under the same
// routine name: "Reason: " + file (with its directory) + ": " + cause. Bytes
// of the file name outside printable ASCII are shown as \xNN, so a name can
// never garble the log. At most one such line is printed per failure.
void LogReason(const std::string& cRoutine_Call, const std::string& file,
               const std::string& cause);

// The text with every byte outside printable ASCII (0x20-0x7e) written as
// \xNN (two upper-case hexadecimal digits).
std::string EscapeForLog(const std::string& text);

// The usage text (eleven lines) and the directory text (twenty-five lines).
void KALMO_REPORT_PRINT_COMMAND_HELP();
void KALMO_REPORT_PRINT_DIRECTORY_HELP();

// Builds "./results/sanity_check_<sat>+<instr>+<chan>.info" into
// *pcPath_to_Sanity_Check_info and creates that file empty (an existing one is
// emptied). Logs "Created text file " + path and returns 0, or logs "Cannot
// create the sanity check file" and the reason line (the system's text) and
// returns 1.
int KALMO_REPORT_CREATE_SANITY_INFO(const stList_Chans* pstList_Chans,
                                    const std::string& pcChan_Name,
                                    std::string* pcPath_to_Sanity_Check_info);

// Appends one seven-line block (observation file name, header, the four
// quantities of the user beside those of the imagette integration, an empty
// line) to the sanity-check file. Each number is formatted on its own
// ("%-23.18f" for the real values, "%-11li" for the counts) and then set in a
// 25-character column; a longer text is written whole. Returns 1, after
// logging "Cannot open the sanity check file for appending information", when
// the file cannot be opened for appending (nothing is written then) or when
// the block does not reach the file (a full disk): the file is then cut back
// to its former size, and the reason line gives the system's text.
int KALMO_REPORT_UPDATE_SANITY_INFO(const std::string& pcPath_to_Sanity_Check_info,
                                    const stKALMO_BASIC_OUTPUTS* pstBASIC,
                                    const stKALMO_BASIC_OUTPUTS_IMGT* pstBASIC_IMGT,
                                    const std::string& pcNCDFLunObs_Name);

// Diagnostic dumps of the records to standard output; they read only. Each
// begins and ends with a line holding one blank; counts of width long print
// in full ("%li"); an empty text prints as nothing. The observation dump shows
// the corner of both imagettes: a line per column for the first 10 columns,
// each with its first 10 rows; a smaller imagette shows all of its columns
// and rows, its headers giving the last column and row indices.
// Arrays smaller than 2 x 2, already released or not holding iCols x iRows
// values print "No imagette available in the stKALMO_OBS structure" instead.
void KALMO_REPORT_PRINT_stChannel(const stChannel* pstChannel);
void KALMO_REPORT_PRINT_stKALMO_OBS(const stKALMO_OBS* pstKALMO_OBS);
void KALMO_REPORT_PRINT_stROLO_INPUTS(const stROLO_INPUTS* pstROLO_INPUTS);
void KALMO_REPORT_PRINT_stROLO_SPACETIME(const stROLO_SPACETIME* pstROLO_SPACETIME);
void KALMO_REPORT_PRINT_stKALMO_BASIC_OUTPUTS(const stKALMO_BASIC_OUTPUTS* pstKALMO_BASIC);
void KALMO_REPORT_PRINT_stKALMO_BASIC_OUTPUTS_IMGT(
    const stKALMO_BASIC_OUTPUTS_IMGT* pstKALMO_BASIC_IMGT);

#endif  // KALMO_REPORT_H_
