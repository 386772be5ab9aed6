#pragma once
// What every end-to-end job checks, whatever its test looks at afterwards.
#include <gtest/gtest.h>

#include "JobRunner.h"

namespace e2e {

// Runs the session's job: no device may have seen a command a real device would reject.
inline nandjob::JobOutcome RunJob(nandjob::JobSession& session) {
  nandjob::JobOutcome outcome = session.Run(false);
  for (const auto& socket : outcome.sockets)
    EXPECT_EQ(socket.violationCount, 0u) << "socket " << 4 - socket.dut << ": "
                                         << (socket.violations.empty() ? "" : socket.violations.front());
  return outcome;
}

}  // namespace e2e
