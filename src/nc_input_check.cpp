// Large-file interfaces in the 32-bit build too, so that a file beyond 2 GiB
// is measured rather than refused by stat. Must come before every include.
#define _FILE_OFFSET_BITS 64

#include "nc_input_check.h"

#include <fcntl.h>
#include <netcdf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "misc.h"

namespace {

// Tags of the header's three lists in the classic format.
constexpr uint64_t kDimensionTag = 0x0A;
constexpr uint64_t kVariableTag = 0x0B;
constexpr uint64_t kAttributeTag = 0x0C;

constexpr char kNotRegularFormat[] = "not a regular file but %s";
constexpr char kHeaderPastEndFormat[] = "the header runs past the end of the file (%llu bytes)";
constexpr char kHeaderBadFormat[] = "the header does not follow the classic format: %s";
constexpr char kDataPastEndFormat[] =
    "the data of the variable %s end at byte %llu, beyond the end of the file (%llu bytes)";
constexpr char kDataTooLargeFormat[] = "the variable %s declares more data than a file can hold";

const char* FileKind(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

// Bytes of one value of an external type, 0 for a type the version lacks.
uint64_t TypeSize(uint64_t type, char version) {
  switch (type) {
    case NC_BYTE:
    case NC_CHAR:
      return 1;
    case NC_SHORT:
      return 2;
    case NC_INT:
    case NC_FLOAT:
      return 4;
    case NC_DOUBLE:
      return 8;
    default:
      break;
  }
  if (version != 5) return 0;
  switch (type) {
    case NC_UBYTE:
      return 1;
    case NC_USHORT:
      return 2;
    case NC_UINT:
      return 4;
    case NC_INT64:
    case NC_UINT64:
      return 8;
    default:
      return 0;
  }
}

// a * b and a + b, false when the result does not fit 64 bits.
bool Mul(uint64_t a, uint64_t b, uint64_t* out) { return !__builtin_mul_overflow(a, b, out); }
bool Add(uint64_t a, uint64_t b, uint64_t* out) { return !__builtin_add_overflow(a, b, out); }

// Rounded up to a multiple of 4, the alignment of the classic format; a
// count too large to round stays too large for any file.
uint64_t Pad4(uint64_t n) { return n > UINT64_MAX - 3 ? UINT64_MAX : n + (4 - n % 4) % 4; }

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Sequential reader of a classic header that never reads past the file's
// size: every count of the header is checked against the bytes left before
// anything is read or skipped for it. The first problem ends the reading and
// is kept as the cause.
class HeaderReader {
 public:
  HeaderReader(std::FILE* file, uint64_t size, char version)
      : file_(file), size_(size), version_(version) {}

  bool ok() const { return cause_.empty(); }
  const std::string& cause() const { return cause_; }
  char version() const { return version_; }

  // A big-endian unsigned integer of n bytes (n at most 8).
  bool Uint(size_t n, uint64_t* value) {
    unsigned char bytes[8];
    if (!Take(n) || std::fread(bytes, 1, n, file_) != n) return PastEnd();
    *value = 0;
    for (size_t i = 0; i < n; ++i) *value = (*value << 8) | bytes[i];
    return true;
  }
  // Counts and lengths: 8 bytes in CDF-5, 4 before.
  bool NonNeg(uint64_t* value) { return Uint(version_ == 5 ? 8 : 4, value); }
  // File offsets: 4 bytes in CDF-1, 8 after.
  bool Offset(uint64_t* value) { return Uint(version_ == 1 ? 4 : 8, value); }
  // A name: its length, then its bytes padded to 4. The library creates no
  // name longer than NC_MAX_NAME, so a longer one is a corrupted header.
  bool Name(std::string* name) {
    uint64_t length = 0;
    if (!NonNeg(&length)) return false;
    if (!Take(length)) return PastEnd();
    if (length > NC_MAX_NAME) return Bad("a name is longer than 256 bytes");
    name->resize(static_cast<size_t>(length));
    if (length > 0 && std::fread(&(*name)[0], 1, name->size(), file_) != name->size()) {
      return PastEnd();
    }
    return Skip(Pad4(length) - length);
  }
  // Skips n bytes of the header.
  bool Skip(uint64_t n) {
    if (!Take(n) || fseeko(file_, static_cast<off_t>(n), SEEK_CUR) != 0) return PastEnd();
    return true;
  }
  // The tag and element count of a list; an absent list has both 0.
  bool List(uint64_t tag, uint64_t* count) {
    uint64_t found = 0;
    if (!Uint(4, &found) || !NonNeg(count)) return false;
    if (found == tag || (found == 0 && *count == 0)) return true;
    return Bad("a list tag is wrong");
  }
  bool Bad(const char* what) {
    if (ok()) cause_ = StrPrintf(kHeaderBadFormat, what);
    return false;
  }

 private:
  // Reserves n more bytes of the header; false when the file lacks them.
  bool Take(uint64_t n) {
    if (n > size_ - position_) return false;
    position_ += n;
    return true;
  }
  bool PastEnd() {
    if (ok()) {
      cause_ = StrPrintf(kHeaderPastEndFormat, static_cast<unsigned long long>(size_));
    }
    return false;
  }

  std::FILE* file_;
  uint64_t size_;
  char version_;
  uint64_t position_ = 4;  // after the magic number
  std::string cause_;
};

// Skips an attribute list, checking each attribute's type and size.
bool SkipAttributes(HeaderReader* reader) {
  uint64_t count = 0;
  if (!reader->List(kAttributeTag, &count)) return false;
  for (uint64_t i = 0; i < count; ++i) {
    std::string name;
    uint64_t type = 0;
    uint64_t values = 0;
    uint64_t bytes = 0;
    if (!reader->Name(&name) || !reader->Uint(4, &type) || !reader->NonNeg(&values)) {
      return false;
    }
    if (TypeSize(type, reader->version()) == 0) return reader->Bad("an attribute type is unknown");
    if (!Mul(values, TypeSize(type, reader->version()), &bytes)) {
      return reader->Bad("an attribute declares more values than a file can hold");
    }
    if (!reader->Skip(Pad4(bytes))) return false;
  }
  return true;
}

struct RecordVar {
  std::string name;
  uint64_t begin;
  uint64_t bytes;  // one record of the variable, unpadded
};

// Reads the header after the magic number and checks every variable's data
// against the file size. Returns the cause of a refusal, or an empty text.
std::string CheckClassic(HeaderReader* reader, uint64_t size) {
  const auto past_end = [size](const std::string& name, uint64_t end) {
    return StrPrintf(kDataPastEndFormat, name.c_str(), static_cast<unsigned long long>(end),
                     static_cast<unsigned long long>(size));
  };
  uint64_t numrecs = 0;
  uint64_t dim_count = 0;
  if (!reader->NonNeg(&numrecs) || !reader->List(kDimensionTag, &dim_count)) {
    return reader->cause();
  }
  // A streamed file's record count is all ones: the library then takes the
  // count from the file size, so its records cannot be missing.
  const bool streaming = numrecs == (reader->version() == 5 ? UINT64_MAX : UINT32_MAX);
  std::vector<uint64_t> dims;
  for (uint64_t i = 0; i < dim_count; ++i) {
    std::string name;
    uint64_t length = 0;
    if (!reader->Name(&name) || !reader->NonNeg(&length)) return reader->cause();
    dims.push_back(length);
  }
  uint64_t var_count = 0;
  if (!SkipAttributes(reader) || !reader->List(kVariableTag, &var_count)) {
    return reader->cause();
  }
  std::vector<RecordVar> records;
  for (uint64_t i = 0; i < var_count; ++i) {
    std::string name;
    uint64_t rank = 0;
    if (!reader->Name(&name) || !reader->NonNeg(&rank)) return reader->cause();
    // A dimension length of 0 marks the record dimension, which only the
    // first dimension of a variable may be.
    bool record = false;
    uint64_t values = 1;
    bool fits = true;
    for (uint64_t d = 0; d < rank; ++d) {
      uint64_t dimid = 0;
      if (!reader->NonNeg(&dimid)) return reader->cause();
      if (dimid >= dims.size()) {
        reader->Bad("a variable names a dimension that does not exist");
        return reader->cause();
      }
      const uint64_t length = dims[static_cast<size_t>(dimid)];
      if (d == 0 && length == 0) {
        record = true;
      } else {
        fits = fits && Mul(values, length, &values);
      }
    }
    uint64_t type = 0;
    uint64_t vsize = 0;
    uint64_t begin = 0;
    if (!SkipAttributes(reader) || !reader->Uint(4, &type) || !reader->NonNeg(&vsize) ||
        !reader->Offset(&begin)) {
      return reader->cause();
    }
    const uint64_t type_size = TypeSize(type, reader->version());
    if (type_size == 0) {
      reader->Bad("a variable type is unknown");
      return reader->cause();
    }
    uint64_t bytes = 0;
    uint64_t end = 0;
    if (!fits || !Mul(values, type_size, &bytes) || !Add(begin, bytes, &end)) {
      return StrPrintf(kDataTooLargeFormat, name.c_str());
    }
    if (record) {
      records.push_back({name, begin, bytes});
    } else if (bytes > 0 && end > size) {
      return past_end(name, end);
    }
  }
  if (streaming || numrecs == 0 || records.empty()) return "";
  // One record holds every record variable's slab, each padded to 4 bytes,
  // except when the last one is the only slab of non-zero size: the library
  // then packs its records without padding.
  uint64_t record_size = 0;
  for (const RecordVar& var : records) {
    if (!Add(record_size, Pad4(var.bytes), &record_size)) {
      return StrPrintf(kDataTooLargeFormat, var.name.c_str());
    }
  }
  if (record_size == Pad4(records.back().bytes)) record_size = records.back().bytes;
  for (const RecordVar& var : records) {
    uint64_t end = 0;
    if (!Mul(numrecs - 1, record_size, &end) || !Add(end, var.begin, &end) ||
        !Add(end, var.bytes, &end)) {
      return StrPrintf(kDataTooLargeFormat, var.name.c_str());
    }
    if (var.bytes > 0 && end > size) return past_end(var.name, end);
  }
  return "";
}

}  // namespace

int CheckInputFile(const std::string& path, std::string* cause) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return NC_NOERR;
  if (!S_ISREG(info.st_mode)) {
    *cause = StrPrintf(kNotRegularFormat, FileKind(info.st_mode));
    return NC_ENOTNC;
  }
  // Opened without waiting, and checked again once open, in case the name
  // was given to something else in between.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return NC_NOERR;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    *cause = StrPrintf(kNotRegularFormat, FileKind(info.st_mode));
    return NC_ENOTNC;
  }
  std::unique_ptr<std::FILE, FileCloser> file(fdopen(fd, "rb"));
  if (!file) {
    close(fd);
    return NC_NOERR;
  }
  const uint64_t size = static_cast<uint64_t>(info.st_size);
  unsigned char magic[4] = {0, 0, 0, 0};
  if (std::fread(magic, 1, 4, file.get()) != 4 || magic[0] != 'C' || magic[1] != 'D' ||
      magic[2] != 'F' || (magic[3] != 1 && magic[3] != 2 && magic[3] != 5)) {
    return NC_NOERR;
  }
  HeaderReader reader(file.get(), size, static_cast<char>(magic[3]));
  *cause = CheckClassic(&reader, size);
  return cause->empty() ? NC_NOERR : NC_ETRUNC;
}
