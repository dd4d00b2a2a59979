#include "misc.h"

#include <sys/time.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>

std::string StrPrintf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, fmt, measure);
  va_end(measure);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<size_t>(length));
    // The buffer of a std::string keeps room for the terminator beyond size().
    std::vsnprintf(&text[0], text.size() + 1, fmt, args);
  }
  va_end(args);
  return text;
}

std::string get_time() {
  struct timeval now;
  gettimeofday(&now, nullptr);
  // Only the whole seconds count: the fraction is dropped, not rounded.
  const time_t seconds = now.tv_sec;
  struct tm calendar;
  gmtime_r(&seconds, &calendar);
  char stamp[21] = {0};
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &calendar);
  return stamp;
}

int string_cmp(const std::string& ina, const std::string& inb) {
  return ina.compare(inb);
}
