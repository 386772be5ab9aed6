// The "SMP Partition" settings: a partition count, then Start, End and Length of each partition in pages,
// converted into blocks as they are read.
#include <string>

#include "SourcePos.h"
#include "bbm/Partitions.h"
#include "bbm/BbmText.h"

namespace {
constexpr char kSrcFile[] = "..\\smppartitions.cpp";
constexpr const char* kSFPartitionNumber = "SMP Partition Number";
}  // namespace

u32 BadBlockMgr::SmpPartitionsRead(const PartitionArrays& parts) {
  u32 count = 0;
  SFValueGetPrivate(kSFPartitionNumber, &count, SRC_POS);
  if (count > parts.capacity)
    FailF(ALG_ERR_SETTING, SRC_POS, "\"%s\" is %u, at most %u partitions are supported.", kSFPartitionNumber, count,
          parts.capacity);
  for (u32 j = 0; j < count; ++j) {
    const u32 number = j + 1;
    const auto read = [this, number](const char* value) {
      u32 pages = 0;
      SFValueGetPrivate(bbm::Format("SMP Partition %u %s", number, value).c_str(), &pages, SRC_POS);
      return pages;
    };
    const u32 startPage = read("Start");
    const u32 endPage = read("End");
    const u32 lengthPages = read("Length");
    parts.start[j] = startPage / m_pages_per_blk;
    parts.end[j] = endPage / m_pages_per_blk;
    parts.length[j] = static_cast<u32>((u64{lengthPages} + m_pages_per_blk - 1) / m_pages_per_blk);
    parts.blocks[j] = parts.end[j] - parts.start[j] + 1;
    if (parts.end[j] >= m_dev_blocks) Fail(ALG_ERR_SETTING, SRC_POS, "Partition End Address exceeds device size.");
    PartitionFitCheck(parts.Table(count), j, number);
  }
  return count;
}
