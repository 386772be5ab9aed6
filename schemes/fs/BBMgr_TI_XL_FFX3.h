#pragma once
// A TI boot chain: two boot images, each written skipping its bad blocks into its partition with padding blocks
// behind it, then a FlashFX file system up to a reserved area at the top of the device (the device's bad-block
// limit), mapped as the Monahans FlashFX walk does but with a header and map entries relative to the file system.
#include "HostMemory.h"
#include "schemes/fs/FlashFxMapScheme.h"

class BBMgr_TI_XL_FFX3 : public FlashFxMapScheme {
 public:
  static constexpr u32 kId = 141;

  BBMgr_TI_XL_FFX3(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords, u32 spareWords,
                   FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd,
                   u32 devMaxUserSize, u32 bbmarkOffset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_TI_XL_FFX3>(params); }
  ~BBMgr_TI_XL_FFX3() override;

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  bool BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override;
  bool BMPBufferGenerate() override;

 protected:
  u32 ReserveBlocks() const override;
  flashfx::BmpHeader MapHeader() const override;

 private:
  struct Region {
    u32 logStart;   // its first logical block
    u32 physStart;  // its first physical block
    u32 blocks;
  };
  void PartitionsRead();
  void PartitionsCheck() const;
  void PaddingDeselect() const;
  // True when a report was answered "end".
  bool PaddingReport(int dut);
  u32 ListedBelow(int dut, u32 blk) const;
  void MapBlocks();
  void RegionMap(int dut, const Region& region);

  HostMem<u32> m_pMapTable[MAX_SOCKET_NUM];
  u32 m_dwImg1Pad = 0;
  u32 m_dwImg2Pad = 0;
  u32 m_dwImg1Start = 0;
  u32 m_dwImg2Start = 53;
  u32 m_dwFSStart = 165;
  u32 m_dwImg1Size = 52;
  u32 m_dwImg2Size = 56;
};
