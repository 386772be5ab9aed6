/*
 * Lets a test look for an exact line in the host's event log, or collect just the lines that one
 * action appended, by noting the log's size before running it.
 */
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "SchemeRig.h"

namespace bbmtest {

inline bool HasLine(const std::vector<std::string>& log, const std::string& line) {
  return std::find(log.begin(), log.end(), line) != log.end();
}

// The event-log lines posted by `action`.
template <class Action>
std::vector<std::string> LinesPostedBy(sim::SimHost& host, Action action) {
  const std::size_t before = host.EventLog().size();
  action();
  return std::vector<std::string>(host.EventLog().begin() + static_cast<std::ptrdiff_t>(before), host.EventLog().end());
}

}  // namespace bbmtest
