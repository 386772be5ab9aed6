#pragma once
// What every end-to-end job checks, whatever its test looks at afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "JobFile.h"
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

// Whether the job's event log holds the line, whole.
inline bool Logged(const nandjob::JobOutcome& outcome, const std::string& line) {
  return std::find(outcome.eventLog.begin(), outcome.eventLog.end(), line) != outcome.eventLog.end();
}

// The small 16-bit device the partition jobs run on: 64 blocks of 8 pages of 512 + 16 bytes, up to 8 bad
// blocks a socket, an image over the whole device.
inline nandjob::Job SmallDeviceJob() {
  nandjob::Job job = nandjob::DefaultJob();
  job.device.busWidth = 16;
  job.device.mainBytes = 512;
  job.device.spareBytes = 16;
  job.device.pagesPerBlock = 8;
  job.device.blocks = 64;
  job.device.maxBadBlocks = 8;
  job.generatedImageBlocks = 64;
  return job;
}

}  // namespace e2e
