/*
 * Start-up obtains its algorithm through one replaceable factory pointer, which is never null
 * because setting null puts the default back.
 */
#include "device/AlgoCreate.h"

#include "device/DeviceFile.h"
#include "stdnand/StdNand.h"

namespace {
KVAlgorithm* CreateThisBuildsAlgorithm() {
  StdNand* alg = StdNand::CreateObj(&DeviceFileParms(), DeviceFilePins(), DeviceFileSectors(), &DeviceFileNandParams(),
                                    0, 0, 0, 0, 0, false);
  // A failed creation is passed on as null.
  return alg != nullptr ? alg->Interface() : nullptr;
}

AlgoFactory g_factory = CreateThisBuildsAlgorithm;
}  // namespace

KVAlgorithm* AlgoCreate() { return g_factory(); }

void AlgoFactorySet(AlgoFactory factory) { g_factory = factory != nullptr ? factory : CreateThisBuildsAlgorithm; }
