#pragma once
// The FlashFX Pro 3.3 layout: the image block for block, the top of the device a reserved area from which each
// bad image block gets a replacement, and a header block of the reserved area carrying the "dBBM5.00" header,
// its replacement table and CRC-32 in place of the image's logical block two below its end; a second reserved
// block is recorded in the header as the next header location.
#include <memory>

#include "bbm/BadBlockMgr.h"

class BBMgrDatalight_v33 : public BadBlockMgr {
 public:
  static constexpr u32 kId = 206;

  BBMgrDatalight_v33(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords, u32 spareWords,
                     FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd,
                     u32 devMaxUserSize, u32 bbmarkOffset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgrDatalight_v33>(params); }
  ~BBMgrDatalight_v33() override;

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;
  virtual int BMPBufferGenerate();

 private:
  void Log(const std::string& line);
  void ProgrammedBlocksSelect() const;
  // The block `from` moved down past the socket's listed blocks; `moved` tells whether any was passed.
  u32 BelowListed(int dut, u32 from, bool& moved) const;
  // True when a report was answered "end".
  bool HeaderBlocksPlace(int dut);
  void ReplacementsPlace(int dut);
  void HeaderWrite(int dut);
  u32 HeaderPages() const;
  u32 MainBytes() const { return m_page_size * m_dev_word_size; }

  u32 m_dwBMPSize = 0;
  std::unique_ptr<u8[]> m_pHeaderBuf[MAX_SOCKET_NUM];
  std::unique_ptr<u8[]> m_pHeaderPage[MAX_SOCKET_NUM];
  u32 m_ReservedAreaBlocks = 0;
  u32 m_dwSerialNumber = 0;
  u32 m_HeaderPhyBlock[MAX_SOCKET_NUM];
  u32 m_HeaderPhyBlockNext[MAX_SOCKET_NUM];
  bool m_headerReady[MAX_SOCKET_NUM] = {};
};
