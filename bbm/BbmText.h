#pragma once
// printf-style formatting into a string of the length the text needs.
#include <cstdarg>
#include <string>

namespace bbm {

std::string FormatV(const char* format, va_list args);
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace bbm
