#pragma once
// The editor's log file and its process-wide error flag.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace LOG {

// Creates or empties the file, closes it again and remembers the name for later lines.
void OPEN(const std::string& fileName);

// Appends the line and CR LF (the file is opened and closed for each line); a non-zero
// error mark sets the error flag, also when the line could not be written.
void WRITE(std::string_view line, int32_t errorMark);

// The error flag: 0, or -1 once any ERROR line was written. Never cleared during a run.
int32_t HASERROR();

// "[ERROR] " or "[INFO ] ", hh:mm:ss (local time, taken now), " [", tag, "]: ", message.
std::string LINE(bool error, std::string_view tag, std::string_view message);

// LINE + WRITE with the matching error mark.
void INFO(std::string_view tag, std::string_view message);
void ERROR(std::string_view tag, std::string_view message);

// The text enclosed in double quotes, as log messages show file and entry-point names.
std::string QUOTED(std::string_view text);

// The last ERROR line written (also when the file could not take it), "" before the first; the
// editor's status line shows it.
const std::string& LASTERROR();
// How many ERROR lines were written; tells a new error from the last one told again.
uint64_t ERRORCOUNT();

// The name given to OPEN ("" before).
const std::string& FILENAME();

// Test support: forget the file name and clear the error flag; replace the clock that gives
// the time of day (nullptr restores local time).
void RESETFORTESTS();
void SETCLOCKFORTESTS(std::tm (*clock)());

}  // namespace LOG
