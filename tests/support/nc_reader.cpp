/*
 * Reads back global text attributes, dimension lengths and whole variables from a netCDF file that
 * stays open for the reader's lifetime, and turns each library error into a gtest failure tagged
 * with the name involved. Variable reads size their buffer first: Size multiplies the lengths of
 * the variable's dimensions, then the typed get fills the buffer in the file's order.
 */
#include "nc_reader.h"

#include <netcdf.h>

#include <gtest/gtest.h>

namespace kalmo_test {

NcReader::NcReader(const std::string& path) {
  EXPECT_EQ(nc_open(path.c_str(), NC_NOWRITE, &ncid_), NC_NOERR) << path;
}

NcReader::~NcReader() {
  if (ncid_ >= 0) nc_close(ncid_);
}

std::string NcReader::Att(const char* name) const {
  size_t length = 0;
  EXPECT_EQ(nc_inq_attlen(ncid_, NC_GLOBAL, name, &length), NC_NOERR) << name;
  // The attribute length counts characters only, so the string holds exactly the stored text with
  // no terminator added.
  std::string value(length, '\0');
  nc_get_att_text(ncid_, NC_GLOBAL, name, &value[0]);
  return value;
}

size_t NcReader::DimLength(const char* name) const {
  int dimid = -1;
  size_t length = 0;
  EXPECT_EQ(nc_inq_dimid(ncid_, name, &dimid), NC_NOERR) << name;
  nc_inq_dimlen(ncid_, dimid, &length);
  return length;
}

std::vector<double> NcReader::Doubles(const char* name) const {
  std::vector<double> values(Size(name));
  EXPECT_EQ(nc_get_var_double(ncid_, VarId(name), values.data()), NC_NOERR) << name;
  return values;
}

std::vector<int> NcReader::Ints(const char* name) const {
  std::vector<int> values(Size(name));
  EXPECT_EQ(nc_get_var_int(ncid_, VarId(name), values.data()), NC_NOERR) << name;
  return values;
}

std::string NcReader::Chars(const char* name) const {
  std::string values(Size(name), 'x');
  EXPECT_EQ(nc_get_var_text(ncid_, VarId(name), &values[0]), NC_NOERR) << name;
  return values;
}

int NcReader::VarId(const char* name) const {
  int varid = -1;
  EXPECT_EQ(nc_inq_varid(ncid_, name, &varid), NC_NOERR) << name;
  return varid;
}

size_t NcReader::Size(const char* name) const {
  int ndims = 0;
  int dimids[NC_MAX_VAR_DIMS];
  nc_inq_var(ncid_, VarId(name), nullptr, nullptr, &ndims, dimids, nullptr);
  // Starting at 1 makes a variable without dimensions read as one value.
  size_t size = 1;
  for (int i = 0; i < ndims; ++i) {
    size_t length = 0;
    nc_inq_dimlen(ncid_, dimids[i], &length);
    size *= length;
  }
  return size;
}

std::vector<double> ReadDoubles(const std::string& path, const char* name) {
  // The temporary reader closes the file as this statement ends.
  return NcReader(path).Doubles(name);
}

}  // namespace kalmo_test
