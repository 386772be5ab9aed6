#pragma once
// The MBBS family: 16 numbered partitions ("ALG_MBBS: Partition <N> Start", " Length", " Size", all three or
// the partition is not defined), a bad-block strategy chosen by the partition's number, and every block
// that holds no partition's data out of programming. A socket gets no data for a block it has none for, and
// the blank check asks the scheme what each page holds.
#include <algorithm>
#include <string>

#include "SourcePos.h"
#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/BbmText.h"
#include "bbm/Translation.h"
#include "schemes/partition/PartitionSkipScheme.h"

// How a strategy keeps blocks in place: in groups of `group` blocks from the partition's start, the last one
// cut at the partition's end.
struct InPlaceForm {
  u32 group;
  bool wholeGroup;       // a group maps only when all its blocks are good, else its good blocks map
  bool everyGroupNeeded;  // the socket fails on any group that maps nothing, else on a partition that does
};

template <class Scheme>
class MbbsPartitionScheme : public PartitionSkipScheme<Scheme, BBMgr_Qualcomm, 16> {
  using Family = PartitionSkipScheme<Scheme, BBMgr_Qualcomm, 16>;

 public:
  using Family::Family;
  static constexpr const char* kNotEnoughFormat = "Not enough blocks in partition %d on SKT %d \n";
  static constexpr u32 kPartitions = Family::kPartitions;

  u32 ReadPartitions() {
    auto& parts = this->m_parts;
    for (u32 n = 0; n < kPartitions; ++n) {
      if (!ReadPartition(n)) {
        parts.start[n] = parts.end[n] = parts.length[n] = parts.blocks[n] = BadBlockMgr::kPartitionUnused;
        continue;
      }
      if (parts.length[n] > parts.blocks[n])
        this->Fail(ALG_ERR_SETTING, SRC_POS, "Partition size too small for data.");
      // An undefined partition before this one counts as lying over the whole block range.
      if (n > 0 && u64{parts.start[n - 1]} + parts.blocks[n - 1] > parts.start[n])
        this->Fail(ALG_ERR_SETTING, SRC_POS, "Partition overlap.");
      parts.end[n] = parts.start[n] + parts.blocks[n] - 1;
    }
    return kPartitions;
  }

  void PageDataGet(u32 blk, u32 page, BadBlockMgr::DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                   ImagePageInfo& window) override {
    mode = BadBlockMgr::DATA_MODE_GANG;
    BadBlockMgr::PageDataGet(blk, page, mode, data, window);
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
      if (this->m_maps.Map(dut)[blk] != BadBlockMgr::kNoBlock) continue;
      mode = BadBlockMgr::DATA_MODE_SET;
      data[dut] = nullptr;
    }
  }
  bool BBMDisturbBlankCheck() override { return true; }

 protected:
  static constexpr char kSrcFile[] = "..\\bbmgr_mbbs_mpf.cpp";

  // "ALG_MBBS: BBS <j> partition", else `fallback`; a partition number outside the table is refused.
  u32 ReadBbsPartition(u32 j, u32 fallback) {
    u32 value = fallback;
    this->m_FlashProgAPI_p->SFValueGet(bbm::Format("ALG_MBBS: BBS %u partition", j).c_str(), &value);
    if (value >= kPartitions) this->Fail(ALG_ERR_SETTING, SRC_POS, "BBS Partition index error.");
    return value;
  }

  // The partitions of the skip strategy, first to the last one, over each socket's good blocks; every map
  // entry of the other partitions is cleared.
  void MapSkipRange(u32 first) {
    auto& parts = this->m_parts;
    u32 start[kPartitions];
    for (u32 n = 0; n < kPartitions; ++n) start[n] = n < first ? BadBlockMgr::kPartitionUnused : parts.start[n];
    const BadBlockMgr::PartitionTable range = {start, parts.end, parts.length, kPartitions};
    this->m_maps.PartitionSkipMap(*this, range, nullptr, 0, kNotEnoughFormat, BadBlockMgr::SocketShown::Reversed);
  }

  // Partitions first to last (the defined ones) of DUT d kept in place; the first one without enough good
  // blocks reports the socket and ends the strategy for it.
  void MapInPlace(int dut, u32 first, u32 last, const InPlaceForm& form) {
    for (u32 n = first; n <= last && n < kPartitions; ++n) {
      if (this->m_parts.start[n] == BadBlockMgr::kPartitionUnused) continue;
      if (!MapPartitionInPlace(dut, n, form)) {
        this->SocketFailReport(dut, kNotEnoughFormat, static_cast<int>(n),
                               static_cast<int>(BadBlockMgr::ShownSocket(dut, BadBlockMgr::SocketShown::Reversed)));
        return;
      }
    }
  }

 private:
  bool ReadPartition(u32 n) {
    FlashProgAPI* host = this->m_FlashProgAPI_p;
    const std::string name = bbm::Format("ALG_MBBS: Partition %u ", n);
    auto& parts = this->m_parts;
    return host->SFValueGet((name + "Start").c_str(), &parts.start[n]) &&
           host->SFValueGet((name + "Length").c_str(), &parts.length[n]) &&
           host->SFValueGet((name + "Size").c_str(), &parts.blocks[n]);
  }

  // False when the partition has no block (or group) to keep as the form needs.
  bool MapPartitionInPlace(int dut, u32 n, const InPlaceForm& form) {
    const u32 start = this->m_parts.start[n];
    const u64 blocks = this->m_parts.blocks[n];
    if (blocks == 0) return false;
    if (start + blocks > this->m_dev_blocks) this->Fail(ALG_ERR_ASSERT, SRC_POS, "assert failed: endPart<m_dev_blocks");
    u32* map = this->m_maps.Map(dut);
    bool anyMapped = false;
    for (u64 first = start; first < start + blocks; first += form.group) {
      const u64 end = std::min<u64>(first + form.group, start + blocks);
      u32 good = 0;
      for (u64 blk = first; blk < end; ++blk) good += BadBlockMgr::Translation::Listed(*this, dut, static_cast<u32>(blk)) ? 0 : 1;
      const bool groupMaps = form.wholeGroup ? good == end - first : good != 0;
      if (form.everyGroupNeeded && !groupMaps) return false;
      if (!groupMaps) continue;
      anyMapped = true;
      for (u64 blk = first; blk < end; ++blk)
        if (!BadBlockMgr::Translation::Listed(*this, dut, static_cast<u32>(blk))) map[blk] = static_cast<u32>(blk);
    }
    return anyMapped;
  }
};
