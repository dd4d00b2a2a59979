// Small utilities: printf-style formatting into a string, the UTC time stamp,
// the byte-wise name comparison of the file lists and the epoch-to-calendar
// conversion.
#ifndef MISC_H_
#define MISC_H_

#include <string>

// Formats like C printf and returns the whole text, however long: every fixed
// format of the program goes through here, so padding, precision and the
// rendering of NaN are exactly those of printf.
std::string StrPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The current UTC time, whole seconds, as "YYYY-MM-DDThh:mm:ssZ" (20 characters).
std::string get_time();

// Negative, zero or positive as the byte-wise comparison of the two names
// (the order of an ordinary C string comparison).
int string_cmp(const std::string& ina, const std::string& inb);

// Turns seconds since 1970-01-01T00:00:00Z into "YYYY-MM-DDThh:mm:ss" (UTC,
// Gregorian calendar), rounded to the nearest second with a half second
// upwards, into *ppcCal_String. Years beyond 9999 print with more digits,
// years before 1 with a sign; a time before 4713 BC, 24 November, or beyond
// the year 273 million, or not a number, gives an empty text. Logs nothing.
void epoch_time_in_calendar(double time, std::string* ppcCal_String);

#endif  // MISC_H_
