// Shared helpers of the test programs: standard-output capture, log-line
// expectations with masked time stamps, scratch working directories, CDL
// fixtures turned into netCDF files by ncgen, and runs of the executable.
#ifndef KALMO_TEST_SUPPORT_H_
#define KALMO_TEST_SUPPORT_H_

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace kalmo_test {

// Names the instances of a table-driven test after the "name" field of their
// row: INSTANTIATE_TEST_SUITE_P(Cases, T, testing::ValuesIn(kCases), CaseName()).
struct CaseName {
  template <typename Row>
  std::string operator()(const testing::TestParamInfo<Row>& row) const {
    return row.param.name;
  }
};

// Redirects file descriptor 1 (the C stdout stream) into a temporary file from
// construction until Finish(), which returns everything written meanwhile.
class CaptureStdout {
 public:
  CaptureStdout();
  ~CaptureStdout();
  CaptureStdout(const CaptureStdout&) = delete;
  CaptureStdout& operator=(const CaptureStdout&) = delete;
  std::string Finish();

 private:
  int saved_fd_ = -1;
  std::string path_;
};

// The time stamp that MaskTimes puts in place of every real one.
extern const char kMaskedTime[];
// Replaces every "YYYY-MM-DDThh:mm:ssZ" time stamp that starts a line.
std::string MaskTimes(const std::string& text);
// The expected log line (with masked time stamp) of a message, and of a
// netCDF failure message with its status code.
std::string LogLine(const std::string& routine, const std::string& message);
std::string NcdfLine(const std::string& routine, const std::string& message, int code);
// The expected reason line that follows a failure: "Reason: <file>: <cause>".
std::string ReasonLine(const std::string& routine, const std::string& file,
                       const std::string& cause);

// Makes a fresh directory under /tmp, with SRFs/, data/ and results/ when
// asked, and makes it the working directory until destruction.
class ScopedWorkDir {
 public:
  explicit ScopedWorkDir(bool make_io_dirs = true);
  ~ScopedWorkDir();
  ScopedWorkDir(const ScopedWorkDir&) = delete;
  ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
// Text of tests/fixtures/<name>.
std::string ReadFixture(const std::string& name);
// text with the first occurrence of from replaced by to; a test failure when
// from does not occur, so a fixture change cannot silently stop applying.
std::string Replace(const std::string& text, const std::string& from,
                    const std::string& to);
// text with every occurrence of from replaced by to; a test failure when from
// does not occur (renaming an item of a fixture touches all its uses).
std::string ReplaceAll(const std::string& text, const std::string& from,
                       const std::string& to);
// A change to a fixture: every occurrence of the first text becomes the second.
using Edit = std::pair<std::string, std::string>;
// text with the edits applied in order, each by ReplaceAll.
std::string ApplyEdits(const std::string& text, const std::vector<Edit>& edits);
// Writes the CDL text to a file and runs "ncgen -k <kind> -o out_path" on it;
// true on success. kind is "nc4" or "classic".
bool NcGen(const std::string& cdl, const std::string& out_path,
           const std::string& kind = "classic");
// Output of "ncdump <args> <path>".
std::string NcDump(const std::string& path, const std::string& args = "");

// Parses text as RFC 4180 strictly: every record ends with CRLF, a quoted
// field holds doubled quotes only, an unquoted one neither quotes nor line
// breaks. Fills *rows and returns true, or returns false on anything else.
bool ReadCsv(const std::string& text, std::vector<std::vector<std::string>>* rows);

// A netCDF fixture made at test time: tests/fixtures/<cdl> with the edits
// applied, written by ncgen as path in the format kind.
struct GeneratedFixture {
  std::string cdl;
  std::vector<Edit> edits;
  std::string path;
  std::string kind;
};

// The steps of every reader test: generates the fixture (one that ncgen
// refuses fails the test), resets *record, calls read(record) with standard
// output captured and stores that output, time stamps masked, in *log.
// Returns the reader's status.
template <typename Record, typename Read>
int ReadGenerated(const GeneratedFixture& fixture, void (*reset)(Record*), Read read,
                  Record* record, std::string* log) {
  EXPECT_TRUE(NcGen(ApplyEdits(ReadFixture(fixture.cdl), fixture.edits), fixture.path,
                    fixture.kind));
  reset(record);
  CaptureStdout capture;
  const int status = read(record);
  *log = MaskTimes(capture.Finish());
  return status;
}

struct RunResult {
  int status;
  std::string out;  // standard output
  std::string err;  // standard error
};
// Runs a program with arguments in the current working directory.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args);
// Runs the executable of this build with arguments.
RunResult RunKalmo(const std::vector<std::string>& args);

// Names, without directory, of the first three observation files that the
// demo data generator writes and of the calibration file a run makes of them.
inline const std::string kDemoObsPrefix = "W_XX-VESTRA-Lunaria,MOON+OBS,PELOR2+ORBIS_C_VSTR_";
inline const std::string kDemoObs[] = {kDemoObsPrefix + "20250115213000_01.nc",
                                       kDemoObsPrefix + "20260306153000_01.nc",
                                       kDemoObsPrefix + "20270326213000_01.nc"};
inline const std::string kDemoCalibName =
    "W_XX-VESTRA-Lunaria,SATCAL+ROLOVISNIR,PELOR2+ORBIS_C_VSTR_20250115213000_00.nc";

}  // namespace kalmo_test

#endif  // KALMO_TEST_SUPPORT_H_
