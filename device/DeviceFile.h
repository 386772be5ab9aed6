#pragma once
// This build's device: one NAND part, ID 0xAD 0xBC, 4,096 blocks of 64 pages of 1,024 + 32 words, 16-bit bus.
// The records are static and live for the whole module; the algorithm rewrites DEVPARMS.usDeviceId when it
// selects a die.
#include "DeviceRecords.h"

DEVPARMS& DeviceFileParms();
DEVPINS* DeviceFilePins();        // DeviceFileParms().usNumPins entries
DEVSECTORS* DeviceFileSectors();  // DeviceFileParms().dwNumSectors entries
StdNandParamsPins& DeviceFileNandParams();
