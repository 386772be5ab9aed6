#pragma once
#include "ose/Module.h"

class KVAlgorithm;

// The application process: creates the algorithm and serves the host's signals for ever.
void lm_alg_main();
[[noreturn]] void LmAlgInit();

// What the kernel needs to start this module.
ose::ModuleImage AlgModuleImage();
