#pragma once
#include "HostMemory.h"
#include "bbm/BadBlockMgr.h"

// The plain skip with each socket's bad-block list between two magic words, and its CRC, in page 15 of
// logical block 0. A socket with three or more bad blocks among blocks 0 to 3 is reported.
class BBMgr_Skip_PalmOne : public BadBlockMgr {
 public:
  static constexpr u32 kId = 39;
  static constexpr u32 kListPage = 15;

  template <class... Params>
  explicit BBMgr_Skip_PalmOne(Params... params) : BadBlockMgr(params...) {
    MarkOffsetSet();
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_Skip_PalmOne() override;

  // Refuses (552) a 16-bit bus, whose words the list page does not define, and a page that cannot hold the
  // list of a socket over its bad-block limit or the CRC.
  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;

 private:
  // StdNand takes the mark offset before Initialize, so it is set on construction.
  void MarkOffsetSet();
  void MapBlocks();
  void BuildListPage(int dut);
  u32 CrcAt() const;

  HostMem<u8> m_pListPage[MAX_SOCKET_NUM];
  u32 m_dwListCount[MAX_SOCKET_NUM] = {};
};
