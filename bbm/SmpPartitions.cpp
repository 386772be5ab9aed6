// The "SMP Partition" settings: a partition count, then Start, End and Length of each partition in pages or
// main-area bytes, converted into blocks as they are read.
#include <string>

#include "SourcePos.h"
#include "bbm/Partitions.h"
#include "bbm/BbmText.h"

namespace {
constexpr char kSrcFile[] = "..\\smppartitions.cpp";
constexpr const char* kSFPartitionNumber = "SMP Partition Number";
}  // namespace

u32 BadBlockMgr::SmpPartitionsRead(const PartitionArrays& parts, SmpUnit unit) {
  u32 count = 0;
  SFValueGetPrivate(kSFPartitionNumber, &count, SRC_POS);
  if (count > parts.capacity)
    FailF(ALG_ERR_SETTING, SRC_POS, "\"%s\" is %u, at most %u partitions are supported.", kSFPartitionNumber, count,
          parts.capacity);
  const bool inBytes = unit == SmpUnit::MainBytes;
  const u32 blockUnits = inBytes ? m_pages_per_blk * m_mainarea_sz_bytes : m_pages_per_blk;
  for (u32 j = 0; j < count; ++j) {
    const u32 number = j + 1;
    const auto read = [this, number](const char* value) {
      u32 units = 0;
      SFValueGetPrivate(bbm::Format("SMP Partition %u %s", number, value).c_str(), &units, SRC_POS);
      return units;
    };
    const u32 start = read("Start");
    const u32 end = read("End");
    const u32 length = read("Length");
    parts.start[j] = start / blockUnits;
    // In bytes the end block is the last one the partition fills completely; an End short of one block (or
    // of all ones) gives no such block and is refused below with the other ends outside the device.
    parts.end[j] = inBytes ? (end + 1) / blockUnits - 1 : end / blockUnits;
    parts.length[j] = static_cast<u32>((u64{length} + blockUnits - 1) / blockUnits);
    parts.blocks[j] = parts.end[j] - parts.start[j] + 1;
    if (parts.end[j] >= m_dev_blocks) Fail(ALG_ERR_SETTING, SRC_POS, "Partition End Address exceeds device size.");
    PartitionFitCheck(parts.Table(count), j, number);
  }
  return count;
}
