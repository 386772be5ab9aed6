#pragma once
// Good blocks stay in place; each socket's bad blocks are replaced from the top of the device down, and the
// socket's replacement table (the BBFI table) fills pages 1 on of its highest good block, whose page 0 takes
// the image's first page. Every other device page carries the image page that follows it.
#include "HostMemory.h"
#include "bbm/BadBlockMgr.h"

class BBMgr_SamMS : public BadBlockMgr {
 public:
  static constexpr u32 kId = 16;

  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_SamMS() override;

 private:
  struct BBFI_INFO {
    u32 dwBBFIBlock = 0;
    u32 dwBadCount = 0;
    HostMem<u8> pBBFI;
  };

  void GeometryCheck() const;
  void ImageReachCheck() const;
  u32 TableBlock() const { return m_dev_blocks - m_blk_bad_max - 1; }
  u8* GetPointerToBlockInBBFI(u8* pBBFI, u32 block) const;
  u8* EntryAt(u8* pBBFI, u32 entry) const;
  // True when the host ends the job over the socket.
  bool BBFIBuild(int dut);
  void TableBlockChoose(int dut);
  void ReplacementWalk(int dut);
  void FullPagesComplete(int dut);
  // The image page that follows the last page of logical block blk.
  u8* NextBlockFirstPage(u32 blk, ImagePageInfo& window);

  BBFI_INFO m_BBFIInfo[MAX_SOCKET_NUM];
  HostMem<u8> m_pFirstPage;
  HostMem<u8> m_pNextPage;
  HostMem<u8> m_pSpareTemplate;
  u32 m_dwBBFISize = 0;
  u32 m_dwSpareBytes = m_spare_sz_words * m_dev_word_size;
};
