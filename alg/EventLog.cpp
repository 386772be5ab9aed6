// Operator text into the host's event log, and the formatted developer text.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "alg/LM_Phapi.h"
#include "ose/Ose.h"

namespace {
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

void PostLine(const std::string& line) {
  LM_Phapi::Ready();
  FlashProgAPI* api = LM_Phapi::HostGet();
  if (api == nullptr) return;
  for (std::size_t pos = 0; pos < line.size(); pos += EVT_LOG_LINE_MAX)
    api->EvtLogPost(line.substr(pos, EVT_LOG_LINE_MAX).c_str());
}

// A line ends at the first line feed, or, with none left, at the first carriage return.
std::size_t LineEnd(const std::string& text, std::size_t from) {
  const std::size_t lf = text.find('\n', from);
  return lf != std::string::npos ? lf : text.find('\r', from);
}
}  // namespace

void Post2EvtLog(const char* text) {
  const std::string copy(text);
  std::size_t from = 0;
  while (from < copy.size()) {
    const std::size_t end = LineEnd(copy, from);
    std::size_t lineEnd = end == std::string::npos ? copy.size() : end;
    while (lineEnd > from && copy[lineEnd - 1] == '\r') --lineEnd;  // a posted line never ends in CR
    if (lineEnd > from) PostLine(copy.substr(from, lineEnd - from));
    if (end == std::string::npos) break;
    from = end;
    while (from < copy.size() && IsLineBreak(copy[from])) ++from;
  }
}

int vr_printf(const char* format, ...) {
  static char buffer[1000];
  va_list args;
  va_start(args, format);
  const int wanted = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (wanted < 0) return wanted;
  const int length = wanted < static_cast<int>(sizeof buffer) ? wanted : static_cast<int>(sizeof buffer) - 1;
  if (LM_Phapi::IsInitialized() && theLM_Phapi.DebugToEvtLog())
    Post2EvtLog(buffer);
  else
    ose::dbgwrite(buffer, static_cast<std::size_t>(length));
  return length;
}
