#pragma once
// The MTK WCT image settings as the tests give them: "Max Partitions" partitions of four settings each, the
// 0-based index in their names.
#include <string>
#include <vector>

#include "SchemeRig.h"

namespace mtkwct {

struct Partition {
  u32 start;
  u32 size;
  u32 attr = 0;
  u32 maxBlks = 0;
};

inline void SetImageSettings(sim::SimHost& host, u32 featureSet, const std::vector<Partition>& parts, u32 fsStart) {
  host.SetFeature("Feature set", featureSet);
  host.SetFeature("Max Partitions", static_cast<u32>(parts.size()));
  host.SetFeature("FielSystem Start Block", fsStart);
  for (u32 i = 0; i < parts.size(); ++i) {
    const std::string name = "MTK Partition " + std::to_string(i) + " ";
    host.SetFeature(name + "Start", parts[i].start);
    host.SetFeature(name + "Size", parts[i].size);
    host.SetFeature(name + "Attribute", parts[i].attr);
    host.SetFeature(name + "Max Blks", parts[i].maxBlks);
  }
}

}  // namespace mtkwct
