#pragma once
// Runs one job on the simulated programmer the way the host would: loads the module, hands it the host,
// calls the algorithm step by step over the image window by window, and collects what happened.
#include <memory>
#include <string>
#include <vector>

#include "JobFile.h"
#include "sim/HostException.h"
#include "sim/Programmer.h"

namespace nandjob {

struct OperationOutcome {
  std::string name;
  u32 result = 0;      // the algorithm's result code, 0 = done
  bool error = false;  // the host raised an error report
  u32 errorCode = 0;
  std::string errorText;
};

struct SocketOutcome {
  int dut = 0;
  bool present = false;
  std::vector<u32> badBlocks;  // found at power-up
  std::vector<sim::FailReport> failures;
  std::vector<std::string> violations;  // what a real device would have rejected, the first ones in full
  u64 violationCount = 0;
  u64 deviceTimeNs = 0;
};

struct JobOutcome {
  std::vector<OperationOutcome> operations;
  std::vector<SocketOutcome> sockets;
  std::vector<std::string> eventLog;
  std::string debugOutput;
  std::vector<u8> readImage;  // what "read" brought back from the master device
  bool Succeeded() const;
};

// One job from start to end: the programmer and the loaded module live as long as the session, so a test
// can look at the devices after the run.
class JobSession {
 public:
  // Throws JobError for bad input (an image that cannot be read, a device the simulation cannot build).
  explicit JobSession(const Job& job);
  ~JobSession();
  JobSession(const JobSession&) = delete;
  JobSession& operator=(const JobSession&) = delete;

  JobOutcome Run(bool progress);
  sim::Programmer& programmer() { return *m_programmer; }
  // socket-N.bin per device (N = 4 - DUT), read.bin, eventlog.txt, debug.txt, summary.json.
  void WriteOutputs(const JobOutcome& outcome, const std::string& dir, bool dumpAll);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
  sim::Programmer* m_programmer;
};

std::string SummaryJson(const JobOutcome& outcome);
std::string SummaryText(const JobOutcome& outcome);

}  // namespace nandjob
