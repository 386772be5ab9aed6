#pragma once
#include <exception>
#include <string>

#include "Types.h"

namespace sim {

// What the host raises for every error report of the algorithm; the host's job runner catches it.
class HostException : public std::exception {
 public:
  HostException(u32 code, u16 line, std::string file, std::string message);
  const char* what() const noexcept override { return m_what.c_str(); }
  u32 code;
  u16 line;
  std::string file;
  std::string message;

 private:
  std::string m_what;
};

}  // namespace sim
