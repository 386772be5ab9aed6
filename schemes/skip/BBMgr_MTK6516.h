#pragma once
#include "schemes/skip/BBMgr_Skip_With_ReedSolomonECC.h"

// The extra logical block is the re-mark block on the device's last block of every socket: pages with the
// re-mark text and a bad-block mark, and a last page that lists the socket's bad blocks (big-endian words).
class BBMgr_MTK6516 : public BBMgr_Skip_With_ReedSolomonECC {
 public:
  static constexpr u32 kId = 238;
  static constexpr char MARK[] = "LRE-MARK BAD BLOCK MECHANISM IS ENABLED!!";
  static constexpr u32 kMarkTextBytes = sizeof MARK - 1;  // written without its terminating zero

  using BBMgr_Skip_With_ReedSolomonECC::BBMgr_Skip_With_ReedSolomonECC;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  // Error 553 for a mark outside the page, 552 for a list of the bad-block limit that does not fit a page.
  void Initialize() override;
  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM], u32 from) override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  // A socket whose last block is bad cannot take the re-mark block: it is reported.
  bool BadBlocksReadNotify() override;
  bool NeedBBMStyleErase() override;

 private:
  void ReadMarkPosition();
  void ListFitCheck(u32 entries) const;
  void BuildMarkPage();
  void BuildListPages();
  bool ReMarkBlockCheck();
  bool IsMarkTextPage(u32 page) const;

  u32 m_wReMarkBlock = 0;
  u32 m_dwMarkPosition = 0;
  HostMem<u8> m_pPageBuf[MAX_SOCKET_NUM];
  HostMem<u8> m_markPage;   // the text and the mark
  HostMem<u8> m_blankPage;  // all ones
};
