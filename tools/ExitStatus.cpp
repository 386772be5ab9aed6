#include "ExitStatus.h"

#include <cstdio>
#include <stdexcept>

#include "JobFile.h"

namespace nandjob {

int ExitStatusOf(const std::function<int()>& job) {
  try {
    return job();
  } catch (const JobError& e) {
    std::fprintf(stderr, "nandjob: %s\n", e.what());
    return kExitBadInput;
  } catch (const std::logic_error& e) {
    std::fprintf(stderr, "nandjob: internal fault: %s\n", e.what());
    return kExitInternalFault;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "nandjob: %s\n", e.what());
    return kExitBadInput;
  }
}

}  // namespace nandjob
