// Allocation tracking for hunting leaks of host or heap memory on the target.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "alg/LM_Phapi.h"
#include "ose/Ose.h"

namespace {
// Keeps its own copy of the file name, cut to 99 characters, so the caller's string need not
// outlive the call.
struct MallocInfo {
  void* p;
  u32 line;
  char file[100];
};

std::vector<std::unique_ptr<MallocInfo>> g_records;
}  // namespace

void MallocInfoClear() { g_records.clear(); }

void AddMallocInfo(void* p, int line, const char* file) {
  auto record = std::make_unique<MallocInfo>();
  record->p = p;
  record->line = static_cast<u32>(line);
  std::strncpy(record->file, file, sizeof record->file - 1);
  // strncpy writes no terminator when the name fills the space.
  record->file[sizeof record->file - 1] = '\0';
  g_records.push_back(std::move(record));
}

// Drops only the oldest record for this pointer; an unknown pointer changes nothing.
void RemoveMallocInfo(void* p) {
  for (auto it = g_records.begin(); it != g_records.end(); ++it) {
    if ((*it)->p != p) continue;
    g_records.erase(it);
    return;
  }
}

void DumpMallocInfo() {
  ose::dbgprintf("DumpMallocInfo:\n");
  for (const auto& r : g_records)
    ose::dbgprintf("MALLOC: p=0x%lX, %s line %d\n", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(r->p)),
                   r->file, static_cast<int>(r->line));
}

// The count is cut to 16 bits, so it is exact up to 65535 records.
u16 MallocInfoCount() { return static_cast<u16>(g_records.size()); }
