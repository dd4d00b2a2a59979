#include "KALMO_INPUT.h"

#include <dirent.h>

#include <algorithm>
#include <memory>

#include "KALMO_REPORT.h"
#include "misc.h"

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Calls visit(name) for every entry of an open directory, in listing order;
// "." and ".." included, since only the name is tested.
template <typename Visit>
void ForEachEntry(DIR* dir, Visit visit) {
  while (const struct dirent* entry = readdir(dir)) visit(std::string(entry->d_name));
}

}  // namespace

int KALMO_INPUT_COUNT_FILES(const std::string& cRef_String,
                            const std::string& cDirectory, int piFiles_Info[2]) {
  const char cRoutine_Call[] = "KALMO_INPUT_COUNT_FILES";
  DirHandle dir(opendir(cDirectory.c_str()));
  if (!dir) {
    KALMO_REPORT_PRINT_MESSAGE(
        cRoutine_Call, StrPrintf("%s%s", "Cannot access the directory ", cDirectory.c_str()));
    return 1;
  }
  int count = 0;
  int length = 0;
  // The longest matching name sets the list's name length, so that names of
  // different lengths all fit (the calibration file sizes its name dimension
  // from it).
  ForEachEntry(dir.get(), [&](const std::string& name) {
    if (name.find(cRef_String) == std::string::npos) return;
    ++count;
    length = std::max(length, static_cast<int>(name.size()));
  });
  piFiles_Info[0] = count;
  piFiles_Info[1] = length;
  return 0;
}

int KALMO_INPUT_LIST_FILES(const std::string& cRef_String,
                           const std::string& cDirectory,
                           stList_Strings* pstFiles_List) {
  const char cRoutine_Call[] = "KALMO_INPUT_LIST_FILES";
  const std::string no_file_message =
      StrPrintf("%s%s", "Cannot find any useful file in the directory ", cDirectory.c_str());
  int iFiles_Info[2] = {-1, -1};
  KALMO_INPUT_COUNT_FILES(cRef_String, cDirectory, iFiles_Info);
  if (iFiles_Info[0] <= 0 && iFiles_Info[1] <= 0) {
    KALMO_REPORT_PRINT_MESSAGE(cRoutine_Call, no_file_message);
    return 1;
  }

  DirHandle dir(opendir(cDirectory.c_str()));
  if (!dir) {
    KALMO_REPORT_PRINT_MESSAGE(
        cRoutine_Call, StrPrintf("%s%s", "Cannot access the directory ", cDirectory.c_str()));
    return 1;
  }
  // The directory may have changed since it was counted: store no more names
  // than were counted, and keep only those actually found.
  const size_t counted = static_cast<size_t>(iFiles_Info[0]);
  std::vector<std::string> names;
  names.reserve(counted);
  ForEachEntry(dir.get(), [&](const std::string& name) {
    if (names.size() < counted && name.find(cRef_String) != std::string::npos) {
      names.push_back(name);
    }
  });
  if (names.empty()) {
    KALMO_REPORT_PRINT_MESSAGE(cRoutine_Call, no_file_message);
    return 1;
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return string_cmp(a, b) < 0;
  });
  size_t longest = 0;
  for (const std::string& name : names) longest = std::max(longest, name.size());

  pstFiles_List->iString_Num = static_cast<int>(names.size());
  pstFiles_List->iString_Length = static_cast<int>(longest);
  pstFiles_List->ppcList = std::move(names);
  return 0;
}
