#pragma once
// Loading and starting a load module the way the kernel does: a start-up process that prepares the module,
// runs its static initialisers in order, starts the application process and ends the module when it ends.
#include <string>
#include <vector>

#include "ose/Ose.h"

namespace ose {

struct ModuleImage {
  std::string identity;             // names the start-up process
  ProcessParams mainProcess;        // the application process
  Entry mainEntry;                  // its entry
  std::vector<Entry> initialisers;  // static initialisers, in link order
};

constexpr u32 kStartupStackBytes = 0x1000;
constexpr u32 kStartupPriority = 20;

// Starts the module's start-up process and returns once the application process runs.
// Returns the application process, the one the host signals, or kNoPid when the start-up gave up (told on
// the debug output or in LastProcessFailure); the module then stays loaded until UnloadModule.
// One module at a time: loading a second one throws std::logic_error.
Pid LoadModule(const ModuleImage& image);
// Ends every process of the module (they leave their receive) and waits for them.
void UnloadModule();

}  // namespace ose
