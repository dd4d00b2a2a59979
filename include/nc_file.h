// Owner of one netCDF file id: the file is closed when the owner goes away,
// on every path, so no reader or writer can leak an open file.
#ifndef NC_FILE_H_
#define NC_FILE_H_

#include <string>

class NcFile {
 public:
  NcFile() = default;
  ~NcFile();
  NcFile(const NcFile&) = delete;
  NcFile& operator=(const NcFile&) = delete;
  NcFile(NcFile&& other) noexcept;
  NcFile& operator=(NcFile&& other) noexcept;

  // nc_open of path with mode; returns the library's status. Any file this
  // handle held before is closed first.
  int Open(const std::string& path, int mode);
  // The same, asking the library to move a classic-format file's data in
  // pieces of about buffer_size bytes (nc__open's chunk size hint): fewer,
  // larger reads for a file read whole. Other formats ignore the hint.
  int Open(const std::string& path, int mode, size_t buffer_size);
  // nc_create of path with mode; returns the library's status.
  int Create(const std::string& path, int mode);
  // Closes the file and forgets the id at once (a stale id may already name
  // another file). Returns the status of nc_close, or 0 if nothing was open.
  int Close();

  int id() const { return ncid_; }
  bool is_open() const { return ncid_ >= 0; }

 private:
  int ncid_ = -1;
};

#endif  // NC_FILE_H_
