#pragma once
#include "HostMemory.h"
#include "schemes/skip/SkipVariant.h"

// An i.MX31 boot image on 2,048 + 64-byte pages: the front of the image skipped from block 0, a reserve left
// out, and the image's last four blocks on the four highest good blocks. Their first eight pages carry the
// boot workspace, kept per socket in the work space and patched with the socket's blocks and codes.
class BBMgr_Skip_MX31 : public SkipVariant<BBMgr_Skip_MX31> {
 public:
  static constexpr u32 kId = 134;
  static constexpr const char* kDtorTrace = "BBMgr_Skip_MX31: dtor\n";
  static constexpr u32 kBootBlocks = 4;
  static constexpr u32 kBootPages = 8;
  static constexpr u32 kBootBytes = 0x4200;
  static constexpr u32 kReferences = 16;

  template <class... Params>
  explicit BBMgr_Skip_MX31(Params... params) : SkipVariant(params...) {
    Constructed();
  }

  // Refuses (552) a page other than 2,048 + 64 bytes, a 16-bit bus, fewer than eight pages a block or a
  // device the areas do not fit; (545) a work space below five copies of the workspace; (553) an image that
  // ends before the workspace or a reference outside the device; (40) a workspace without its signature.
  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  void NewDevicesNotify() override;
  bool BadBlocksReadNotify() override;
  using BBMgr_Skip::BlockNumTranslate;

 private:
  struct BlockRef {
    u32 dwFlag;
    u32 dwLogBlock;
  };
  void Constructed();
  void GeometryCheck();
  void SelectAreas();
  void ReadWorkspace();
  void ReadReferences();
  void BuildMaps();
  void PatchWorkspace(int dut);
  u8* Copy(int copy) const { return m_pWorkSpace + static_cast<u32>(copy) * kBootBytes; }
  u32 FirstReserveBlock() const { return m_dev_blocks - m_blk_bad_max - kBootBlocks; }

  HostMem<u32> m_pBlockMap[MAX_SOCKET_NUM];
  BlockRef m_BlockRefs[kReferences] = {};
  u8* m_pWorkSpace = nullptr;  // the image's workspace, then one copy per socket
};
