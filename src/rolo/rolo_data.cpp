/*
 * Serves CSV tables compiled into the program and parses them for the rest of the lunar code.
 * RoloTable builds a name-to-text map once from the embedded array. RoloLoadTable fetches one
 * table and hands it to RoloParseCsv, which yields header columns and rows of equal width.
 * RoloCsvNumbers and RoloCsvValue then read a whole numeric column or one keyed value, both
 * through ParseNumber's strict number check.
 */
#include "rolo/rolo_data.h"

#include <cmath>
#include <cstdlib>
#include <map>

#include "misc.h"

// Written by cmake/embed_tables.cmake at configure time.
extern const RoloEmbeddedTable kRoloEmbeddedTables[];
extern const size_t kRoloEmbeddedTableCount;

namespace {

constexpr char kRowWidthFormat[] = "row %zu has %zu fields, the header %zu";

// Splits on every comma, with no quoting, so "a,,b" gives three fields and a trailing comma gives
// a trailing empty field; on the last field, comma is npos and substr takes the rest of the line.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return fields;
}

// Whole decimal numbers only: strtod alone would also take leading blanks,
// "nan", "inf" and a text that merely starts with a number.
bool ParseNumber(const std::string& field, double* value) {
  // Leading blanks are rejected here; trailing ones fail the end check below, e.g. "1.5 " stops
  // strtod at the blank.
  if (field.empty() || field[0] == ' ' || field[0] == '\t') return false;
  char* end = nullptr;
  const double number = std::strtod(field.c_str(), &end);
  if (end != field.c_str() + field.size() || !std::isfinite(number)) return false;
  *value = number;
  return true;
}

}  // namespace

// If two embedded tables share a name, the later one wins; an unknown name gets a reference to the
// static empty string.
const std::string& RoloTable(const std::string& file_name) {
  // Built once: callers may keep the reference for the life of the program.
  static const std::map<std::string, std::string> tables = [] {
    std::map<std::string, std::string> by_name;
    for (size_t i = 0; i < kRoloEmbeddedTableCount; ++i) {
      by_name[kRoloEmbeddedTables[i].name] =
          std::string(kRoloEmbeddedTables[i].text, kRoloEmbeddedTables[i].size);
    }
    return by_name;
  }();
  static const std::string empty;
  const auto found = tables.find(file_name);
  return found == tables.end() ? empty : found->second;
}

// The first non-blank line is the header, blank lines are skipped anywhere and CRLF endings are
// accepted; row_number counts data rows only, so "a,b\n\n1,2,3" fails as row 1 with 3 fields
// against the header's 2.
int RoloParseCsv(const std::string& text, RoloCsv* csv, std::string* cause) {
  *csv = RoloCsv();
  size_t start = 0;
  size_t row_number = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::vector<std::string> fields = SplitFields(line);
    if (csv->columns.empty()) {
      for (size_t i = 0; i < fields.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
          if (fields[i] == fields[j]) {
            *cause = "column " + fields[i] + " appears twice in the header";
            return 1;
          }
        }
      }
      csv->columns = std::move(fields);
      continue;
    }
    ++row_number;
    if (fields.size() != csv->columns.size()) {
      *cause = StrPrintf(kRowWidthFormat, row_number, fields.size(), csv->columns.size());
      return 1;
    }
    csv->rows.push_back(std::move(fields));
  }
  // Reached with no header only when the text holds nothing but blank lines; a header with no rows
  // is valid.
  if (csv->columns.empty()) {
    *cause = "no header line";
    return 1;
  }
  return 0;
}

int RoloCsvColumn(const RoloCsv& csv, const std::string& name) {
  for (size_t i = 0; i < csv.columns.size(); ++i) {
    if (csv.columns[i] == name) return static_cast<int>(i);
  }
  return -1;
}

int RoloCsvNumbers(const RoloCsv& csv, const std::string& name,
                   std::vector<double>* values, std::string* cause) {
  values->clear();
  const int column = RoloCsvColumn(csv, name);
  if (column < 0) {
    *cause = "no column " + name;
    return 1;
  }
  for (size_t row = 0; row < csv.rows.size(); ++row) {
    double value = 0.0;
    const std::string& field = csv.rows[row][static_cast<size_t>(column)];
    // On a bad field, the column read so far is dropped, so callers never get a partial column.
    if (!ParseNumber(field, &value)) {
      *cause = StrPrintf("row %zu of column %s is not a number: %s", row + 1,
                         name.c_str(), field.c_str());
      values->clear();
      return 1;
    }
    values->push_back(value);
  }
  return 0;
}

int RoloCsvValue(const RoloCsv& csv, const std::string& key_column,
                 const std::string& key, const std::string& value_column,
                 double* value, std::string* cause) {
  const int key_index = RoloCsvColumn(csv, key_column);
  const int value_index = RoloCsvColumn(csv, value_column);
  if (key_index < 0 || value_index < 0) {
    *cause = "no column " + (key_index < 0 ? key_column : value_column);
    return 1;
  }
  const std::vector<std::string>* found = nullptr;
  for (const std::vector<std::string>& row : csv.rows) {
    // Keys match whole and case-sensitive; two rows with the same key fail even if their values
    // agree.
    if (row[static_cast<size_t>(key_index)] != key) continue;
    if (found != nullptr) {
      *cause = "more than one row " + key;
      return 1;
    }
    found = &row;
  }
  if (found == nullptr) {
    *cause = "no row " + key;
    return 1;
  }
  const std::string& field = (*found)[static_cast<size_t>(value_index)];
  if (!ParseNumber(field, value)) {
    *cause = "value of " + key + " is not a number: " + field;
    return 1;
  }
  return 0;
}

int RoloLoadTable(const std::string& file_name, RoloCsv* csv, std::string* cause) {
  const std::string& text = RoloTable(file_name);
  // An embedded table with empty text is reported as missing too.
  if (text.empty()) {
    *csv = RoloCsv();
    *cause = "no such table";
    return 1;
  }
  return RoloParseCsv(text, csv, cause);
}
