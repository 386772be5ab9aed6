/*
 * Formats in two passes, first measuring the text and then writing it.
 */
#include "bbm/BbmText.h"

#include <cstdio>

namespace bbm {

std::string FormatV(const char* format, va_list args) {
  va_list measure;
  // Measuring uses up an argument list, so it works on a copy and leaves args for the second pass.
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length <= 0) return std::string();
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(&text[0], text.size(), format, args);
  text.pop_back();
  return text;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatV(format, args);
  va_end(args);
  return text;
}

}  // namespace bbm
