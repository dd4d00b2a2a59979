// Checks made on an input file before the netCDF library is given it: the
// path must name a regular file, and a file of the classic format (CDF-1,
// CDF-2 or CDF-5) must hold every byte that its header promises.
#ifndef NC_INPUT_CHECK_H_
#define NC_INPUT_CHECK_H_

#include <string>

// Returns 0 when path may be handed to nc_open, or the status to report with
// the failure to open it, *cause then saying why in words:
// - NC_ENOTNC for anything but a regular file (a directory, a FIFO, a device,
//   a socket), which is never opened, so a FIFO cannot hold the run;
// - NC_ETRUNC for a classic file whose header runs past the file's end or
//   does not follow the format (a list tag, a type, a dimension id), or
//   whose variable data would end beyond the file's last byte. The library
//   would read those missing bytes as zeros, and a corrupted header could
//   make it allocate whatever its counts declare.
// A path that cannot be examined (missing, unreadable) and a file of another
// format (netCDF-4) return 0: the library then says what it finds.
// Reads the header only; the sizes are computed in 64 bits with overflow
// checks, so both builds reach the same verdict.
int CheckInputFile(const std::string& path, std::string* cause);

#endif  // NC_INPUT_CHECK_H_
