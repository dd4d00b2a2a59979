// The lunar model's tables (the CSV files of data/rolo/), carried inside the
// executable, and the reader of their simple CSV form: one header line, then
// rows of comma-separated fields, no quoting, LF line ends.
#ifndef ROLO_ROLO_DATA_H_
#define ROLO_ROLO_DATA_H_

#include <cstddef>
#include <string>
#include <vector>

// The text of the table file_name (for example "rolo_bands.csv") exactly as
// it is in data/rolo/ at build time; an empty text for an unknown name.
const std::string& RoloTable(const std::string& file_name);

// A parsed table: the header's column names and the fields of every row.
struct RoloCsv {
  std::vector<std::string> columns;            // header names, in file order
  std::vector<std::vector<std::string>> rows;  // fields of each data row
};

// Splits text into *csv (replaced). A trailing CR of a line is dropped and
// empty lines are skipped. Returns 1 with *cause set when the text has no
// header line, when the header repeats a name, or when a row holds another
// number of fields than the header ("row N has M fields, the header K").
int RoloParseCsv(const std::string& text, RoloCsv* csv, std::string* cause);

// The index of the column named name, or -1.
int RoloCsvColumn(const RoloCsv& csv, const std::string& name);

// The numbers of column name, one per row, into *values (replaced). Returns 1
// with *cause set when the column is absent or a field is not one whole
// decimal number.
int RoloCsvNumbers(const RoloCsv& csv, const std::string& name,
                   std::vector<double>* values, std::string* cause);

// The number in column value_column of the row whose key_column field equals
// key, into *value: the reader of name/value tables such as
// rolo_constants.csv. Returns 1 with *cause set when a column is absent, no
// row or more than one row has that key, or the field is not a number.
int RoloCsvValue(const RoloCsv& csv, const std::string& key_column,
                 const std::string& key, const std::string& value_column,
                 double* value, std::string* cause);

// Parses the embedded table file_name: RoloTable and RoloParseCsv in one
// step. An unknown name returns 1 with *cause "no such table".
int RoloLoadTable(const std::string& file_name, RoloCsv* csv, std::string* cause);

// One embedded file, as the generated source lists them.
struct RoloEmbeddedTable {
  const char* name;  // file name, without directory
  const char* text;  // the file's bytes
  size_t size;       // number of bytes
};

#endif  // ROLO_ROLO_DATA_H_
