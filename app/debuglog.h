// The program's trace: printf-style lines to the debugger output (standard error here).
#pragma once

// Formats one line and writes it, then a separate "\n". A format that ends in "\n" itself
// therefore leaves an empty line after it.
void debugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes the prefix (if present) as one line, then the platform's text for the last error as a
// second line, if the platform has one.
void logLastError(const char* prefix);
