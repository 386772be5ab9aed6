#pragma once
#include <vector>

#include "HostMemory.h"
#include "schemes/skip/SkipVariant.h"

// The image skip-mapped one block higher than the plain skip, so that block 0 of every socket holds that
// socket's map of logical to physical blocks; the last programmed logical block is the map block itself.
class BBMgr_Skip_BBT : public SkipVariant<BBMgr_Skip_BBT> {
 public:
  using SkipVariant::SkipVariant;
  static constexpr u32 kId = 247;
  static constexpr const char* kDtorTrace = "BBMgr_Skip: dtor\n";
  static constexpr char kEndSetting[] = "Special partition end block";

  // Refuses (552) a device whose map does not fit one block.
  void Initialize() override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM], u32 from) override;
  using BBMgr_Skip::BlockNumTranslate;

 private:
  void SelectBlocks();
  void MapBlocks();
  void BuildMapPage(int dut, u32 page);
  u32 EntriesPerPage() const { return m_mainarea_sz_bytes / 2; }

  u16 m_usSpecialEnd = 0;
  u32 m_dwUsableBlocks = 0;
  HostMem<u16> m_pMapTable[MAX_SOCKET_NUM];
  std::vector<u8> m_mapPages;  // the page asked for, one per socket side by side
};
