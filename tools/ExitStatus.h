#pragma once
// nandjob's exit status, and what a job's failure to run maps to.
#include <functional>

namespace nandjob {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;         // the job ran and failed
constexpr int kExitBadInput = 2;       // the job could not run as given
constexpr int kExitInternalFault = 3;  // the algorithm broke the simulated host's contract

// Runs `job` (which returns its exit status); what it throws is written to stderr and mapped to a status.
int ExitStatusOf(const std::function<int()>& job);

}  // namespace nandjob
