#include "misc.h"

#include <sys/time.h>

#include <cmath>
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

namespace {

constexpr int iDays_in_Months[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int iDays_in_Months_Leap[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Julian Day Number of 1970-01-01, the first day of the epoch.
constexpr long long kEpochJd = 2440588;
// Day numbers for which the date conversion holds and no working value can
// overflow: from 4713 BC, 24 November, to about the year 273 million.
constexpr long long kLastJd = 100000000000LL;

bool IsGregorianLeap(long long year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

void epoch_time_in_calendar(double time, std::string* ppcCal_String) {
  ppcCal_String->clear();
  const double dtime = time / 3600.0 / 24.0;
  const double day = std::floor(dtime);
  // Outside the convertible range (NaN and infinities included) the text
  // stays empty rather than holding a wrong date.
  if (!(day >= static_cast<double>(-kEpochJd) &&
        day <= static_cast<double>(kLastJd - kEpochJd))) {
    return;
  }
  const long long jd = static_cast<long long>(day) + kEpochJd;

  // Time of day from the fraction of the day, rounded to the nearest second
  // (a half second upwards), so the seconds may reach 60.
  double left = dtime - day;
  long long hr = static_cast<long long>(std::floor(left * 24.0));
  left = left * 24.0 - static_cast<double>(hr);
  long long min = static_cast<long long>(std::floor(left * 60.0));
  left = left * 60.0 - static_cast<double>(min);
  long long sec = static_cast<long long>(std::floor(left * 60.0 + 0.5));

  // Gregorian date of the day number (Fliegel and Van Flandern), every
  // division truncating.
  long long l = jd + 68569;
  const long long n = (4 * l) / 146097;
  l = l - (146097 * n + 3) / 4;
  long long i = (4000 * (l + 1)) / 1461001;
  l = l - (1461 * i) / 4 + 31;
  long long j = (80 * l) / 2447;
  long long k = l - (2447 * j) / 80;
  l = j / 11;
  j = j + 2 - 12 * l;
  i = 100 * (n - 49) + i + l;

  // Carry of the rounding into the minute, hour, day, month and year. The
  // hour can also reach 24 by itself when the fraction of a day rounds to 1.
  if (sec >= 60) {
    sec -= 60;
    ++min;
  }
  if (min >= 60) {
    min -= 60;
    ++hr;
  }
  if (hr >= 24) {
    hr -= 24;
    ++k;
    // The full Gregorian rule, as for the date itself: 1900 and 2100 have no
    // 29 February, 2000 has.
    const int* days = IsGregorianLeap(i) ? iDays_in_Months_Leap : iDays_in_Months;
    if (k > days[j - 1]) {
      k = 1;
      ++j;
    }
    if (j == 13) {
      j = 1;
      ++i;
    }
  }
  *ppcCal_String = StrPrintf("%4.4lli-%2.2lli-%2.2lliT%2.2lli:%2.2lli:%2.2lli", i, j, k, hr,
                             min, sec);
}
