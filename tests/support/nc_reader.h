// Reads back what a test wrote or generated, through the netCDF library, so
// that the tests compare values rather than dumps where they need numbers. A
// missing name or a failing read fails the test.
#ifndef KALMO_TEST_NC_READER_H_
#define KALMO_TEST_NC_READER_H_

#include <string>
#include <vector>

namespace kalmo_test {

class NcReader {
 public:
  explicit NcReader(const std::string& path);
  ~NcReader();
  NcReader(const NcReader&) = delete;
  NcReader& operator=(const NcReader&) = delete;

  // A global text attribute.
  std::string Att(const char* name) const;
  size_t DimLength(const char* name) const;
  // Every value of a variable, in the file's order.
  std::vector<double> Doubles(const char* name) const;
  std::vector<int> Ints(const char* name) const;
  std::string Chars(const char* name) const;

 private:
  int VarId(const char* name) const;
  size_t Size(const char* name) const;
  int ncid_ = -1;
};

// Every value of the variable name of the file at path, as doubles.
std::vector<double> ReadDoubles(const std::string& path, const char* name);

}  // namespace kalmo_test

#endif  // KALMO_TEST_NC_READER_H_
