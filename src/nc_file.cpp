/*
 * Owns one netCDF file id, with -1 meaning no file is open; Open, Create and the move assignment
 * close any held file first, and the destructor closes what remains.
 */
#include "nc_file.h"

#include <netcdf.h>

#include <utility>

NcFile::~NcFile() { Close(); }

NcFile::NcFile(NcFile&& other) noexcept : ncid_(std::exchange(other.ncid_, -1)) {}

NcFile& NcFile::operator=(NcFile&& other) noexcept {
  if (this != &other) {
    Close();
    ncid_ = std::exchange(other.ncid_, -1);
  }
  return *this;
}

int NcFile::Open(const std::string& path, int mode) {
  Close();
  int ncid = -1;
  const int status = nc_open(path.c_str(), mode, &ncid);
  if (status == NC_NOERR) ncid_ = ncid;
  return status;
}

// nc__open gets the address of the local copy, so any size it settles on is not passed back.
int NcFile::Open(const std::string& path, int mode, size_t buffer_size) {
  Close();
  int ncid = -1;
  const int status = nc__open(path.c_str(), mode, &buffer_size, &ncid);
  if (status == NC_NOERR) ncid_ = ncid;
  return status;
}

int NcFile::Create(const std::string& path, int mode) {
  Close();
  int ncid = -1;
  const int status = nc_create(path.c_str(), mode, &ncid);
  if (status == NC_NOERR) ncid_ = ncid;
  return status;
}

int NcFile::Close() {
  if (ncid_ < 0) return NC_NOERR;
  // The id is cleared before nc_close, so even a failed close leaves no file held and a second
  // Close returns NC_NOERR.
  const int ncid = std::exchange(ncid_, -1);
  return nc_close(ncid);
}
