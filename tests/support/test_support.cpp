/*
 * Implements the shared test helpers on POSIX calls. Temporary files come from mkstemp, and
 * standard output is captured by swapping descriptors. ncgen, ncdump and the executable run
 * through std::system with single-quoted arguments, and each run's output and error are gathered
 * through temporary files. CDL fixtures flow from ReadFixture through ApplyEdits into NcGen, and
 * ReadCsv checks report tables against RFC 4180.
 */
#include "test_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "misc.h"

namespace fs = std::filesystem;

namespace kalmo_test {

const char kMaskedTime[] = "YYYY-MM-DDThh:mm:ssZ";

namespace {

// mkstemp creates the file and fills in the XXXXXX. The descriptor is closed but the file stays,
// which the capture needs because it opens the path without O_CREAT.
std::string TempPath(const std::string& stem) {
  std::string pattern = (fs::temp_directory_path() / (stem + "XXXXXX")).string();
  const int fd = mkstemp(&pattern[0]);
  if (fd >= 0) close(fd);
  return pattern;
}

// Wraps text in single quotes for /bin/sh and writes each embedded quote as '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

CaptureStdout::CaptureStdout() : path_(TempPath("kalmo_stdout_")) {
  std::fflush(stdout);
  saved_fd_ = dup(STDOUT_FILENO);
  const int fd = open(path_.c_str(), O_WRONLY | O_TRUNC);
  dup2(fd, STDOUT_FILENO);
  close(fd);
}

CaptureStdout::~CaptureStdout() { Finish(); }

std::string CaptureStdout::Finish() {
  // saved_fd_ is -1 once finished, so a second call, such as the destructor after an explicit
  // Finish, returns an empty string.
  if (saved_fd_ < 0) return "";
  // Flushing before restoring descriptor 1 puts buffered stdio output into the file rather than
  // the real stdout.
  std::fflush(stdout);
  dup2(saved_fd_, STDOUT_FILENO);
  close(saved_fd_);
  saved_fd_ = -1;
  std::string text = ReadFile(path_);
  std::remove(path_.c_str());
  return text;
}

std::string MaskTimes(const std::string& text) {
  static const std::regex stamp(R"((^|\n)\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
  return std::regex_replace(text, stamp, std::string("$1") + kMaskedTime);
}

std::string LogLine(const std::string& routine, const std::string& message) {
  // The fields are left-justified in widths 21, 30 and 50 and padded with spaces but never cut.
  return StrPrintf("%-21s - %-30s : %-50s\n", kMaskedTime, routine.c_str(),
                   message.c_str());
}

std::string NcdfLine(const std::string& routine, const std::string& message, int code) {
  // The code is right-aligned in four columns directly after the message, so -51 gets one space
  // before it.
  return LogLine(routine, StrPrintf("%s%4i", message.c_str(), code));
}

std::string ReasonLine(const std::string& routine, const std::string& file,
                       const std::string& cause) {
  return LogLine(routine, "Reason: " + file + ": " + cause);
}

ScopedWorkDir::ScopedWorkDir(bool make_io_dirs) : previous_(fs::current_path().string()) {
  std::string pattern = (fs::temp_directory_path() / "kalmo_work_XXXXXX").string();
  path_ = mkdtemp(&pattern[0]);
  fs::current_path(path_);
  if (make_io_dirs) {
    for (const char* dir : {"SRFs", "data", "results"}) fs::create_directory(dir);
  }
}

ScopedWorkDir::~ScopedWorkDir() {
  fs::current_path(previous_);
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::string ReadFixture(const std::string& name) {
  const std::string path = std::string(KALMO_FIXTURE_DIR) + "/" + name;
  EXPECT_TRUE(fs::exists(path)) << "missing fixture " << path;
  return ReadFile(path);
}

std::string Replace(const std::string& text, const std::string& from,
                    const std::string& to) {
  const size_t at = text.find(from);
  if (at == std::string::npos) {
    ADD_FAILURE() << "text to replace not found: " << from;
    return text;
  }
  std::string changed = text;
  changed.replace(at, from.size(), to);
  return changed;
}

std::string ReplaceAll(const std::string& text, const std::string& from,
                       const std::string& to) {
  // With no occurrence, Replace records the test failure and returns text unchanged.
  if (text.find(from) == std::string::npos) return Replace(text, from, to);
  std::string changed = text;
  for (size_t at = changed.find(from); at != std::string::npos;
       at = changed.find(from, at + to.size())) {
    changed.replace(at, from.size(), to);
  }
  return changed;
}

std::string ApplyEdits(const std::string& text, const std::vector<Edit>& edits) {
  std::string changed = text;
  for (const Edit& edit : edits) changed = ReplaceAll(changed, edit.first, edit.second);
  return changed;
}

bool NcGen(const std::string& cdl, const std::string& out_path, const std::string& kind) {
  const std::string cdl_path = TempPath("kalmo_cdl_") + ".cdl";
  WriteFile(cdl_path, cdl);
  const RunResult result =
      RunProgram(KALMO_NCGEN, {"-k", kind, "-o", out_path, cdl_path});
  std::remove(cdl_path.c_str());
  // A failing ncgen fails the test with its error and output attached, and the caller also gets
  // false.
  EXPECT_EQ(result.status, 0) << "ncgen failed: " << result.err << result.out;
  return result.status == 0;
}

std::string NcDump(const std::string& path, const std::string& args) {
  std::string command = std::string(KALMO_NCDUMP) + " " + args + " " + ShellQuote(path);
  return RunProgram("/bin/sh", {"-c", command}).out;
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
  const std::string out_path = TempPath("kalmo_run_out_");
  const std::string err_path = TempPath("kalmo_run_err_");
  std::string command = ShellQuote(program);
  for (const std::string& arg : args) command += " " + ShellQuote(arg);
  command += " >" + out_path + " 2>" + err_path + " </dev/null";
  std::fflush(stdout);
  const int raw = std::system(command.c_str());
  // This is the exit code of a child that ended normally, and -1 when it did not exit normally,
  // such as on a signal.
  RunResult result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out_path),
                   ReadFile(err_path)};
  std::remove(out_path.c_str());
  std::remove(err_path.c_str());
  return result;
}

RunResult RunKalmo(const std::vector<std::string>& args) {
  return RunProgram(KALMO_EXE, args);
}

bool ReadCsv(const std::string& text, std::vector<std::vector<std::string>>* rows) {
  size_t i = 0;
  while (i < text.size()) {
    std::vector<std::string> row;
    for (;;) {
      std::string field;
      // At the end of text after a trailing comma, text[i] reads the string's terminating null,
      // which gives an empty field that then fails the CRLF check.
      if (text[i] == '"') {
        for (++i;; ++i) {
          if (i >= text.size()) return false;
          if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
              field += '"';
              ++i;
            } else {
              ++i;
              break;
            }
          } else {
            field += text[i];
          }
        }
      } else {
        while (i < text.size() && text[i] != ',' && text[i] != '\r') {
          if (text[i] == '"' || text[i] == '\n') return false;
          field += text[i++];
        }
      }
      row.push_back(field);
      if (i < text.size() && text[i] == ',') {
        ++i;
        continue;
      }
      // Only a comma or CRLF may follow a field, so a closing quote followed by other text, a lone
      // CR or a missing final CRLF all return false.
      if (text.compare(i, 2, "\r\n") != 0) return false;
      i += 2;
      break;
    }
    // Rows are appended to what *rows already holds, and rows read before a failure stay there;
    // empty text gives no rows and true.
    rows->push_back(row);
  }
  return true;
}

}  // namespace kalmo_test
