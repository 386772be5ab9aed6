#pragma once
// Kernel services for the module loader only.
#include <functional>

#include "ose/Ose.h"

namespace ose::detail {

// Created stopped and belonging to the module, as does every process it creates.
Pid CreateModuleProcess(const ProcessParams& params, std::function<void()> body);
// Waits for the process's thread to end, however long it takes.
void AwaitEnded(Pid pid);
// Ends every process of the module (a blocked Receive leaves with ProcessEnded) and waits for their threads.
void EndModuleProcesses();

}  // namespace ose::detail
