#include "device/AlgoCreate.h"

#include "device/DeviceFile.h"
#include "device/StandInAlgorithm.h"

namespace {
KVAlgorithm* CreateThisBuildsAlgorithm() {
  StandInAlgorithm* alg = StandInAlgorithm::CreateObj(&DeviceFileParms(), DeviceFilePins(), DeviceFileSectors());
  return alg != nullptr ? alg->Interface() : nullptr;
}

AlgoFactory g_factory = CreateThisBuildsAlgorithm;
}  // namespace

KVAlgorithm* AlgoCreate() { return g_factory(); }

void AlgoFactorySet(AlgoFactory factory) { g_factory = factory != nullptr ? factory : CreateThisBuildsAlgorithm; }
