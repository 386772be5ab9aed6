#pragma once
// The MTK V310 image builder: the job image is an IM file (MtkImFile.h). Per socket the dummy block goes on
// the last good block with a re-mark page, the boot entries, code images and FS images on the good blocks
// (MtkImPlacement.h, MtkImFs.h), and the pages that name the socket's blocks are rewritten with fresh codes
// (MtkImPages.h). Its own page check finds the re-marked block again at the next power-up.
#include <memory>
#include <string>
#include <vector>

#include "bbm/BBMgr_Qualcomm.h"
#include "schemes/fs/MtkImFs.h"
#include "schemes/fs/MtkImPages.h"

class BBMgr_MTK_WCT_V310 : public BBMgr_Qualcomm {
 public:
  static constexpr u32 kId = 232;
  using BBMgr_Qualcomm::BBMgr_Qualcomm;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_MTK_WCT_V310() override;

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  void NewDevicesNotify() override;
  bool BadBlocksReadNotify() override;
  int BB_QueryStyle() override;
  int BB_MarkQueryPage(int check, int blk, int& page, u16* compData, u16* compMask) override;
  u16 BB_MarkAnalyzePageResult(int check, int blk, u16* result) override;
  int BB_MarkGetNumPages(int blk) override;
  bool BB_GetBadBlockInfo(u8* info) override;

 private:
  enum class Rule { Image, Brlyt, Cbr, List, Space, MappingTable };

  mtk::ImShape Shape() const;
  [[noreturn]] void FailWith(const mtk::ImFault& fault) const;
  void SelectBlocks(const std::vector<std::pair<u32, u32>>& fsRanges);
  void ReadRemarkFeatures();
  // False when the socket shows no re-marked block below the erased top blocks.
  bool FindRemarkedBlock(int dut);
  bool PlaceSocket(int dut);
  Rule CodeRule(u32 blk, u32 page, u32& image) const;
  // Fields and codes are laid out in device byte order; a 16-bit bus holds each pair exchanged.
  void ToDeviceOrder(u8* page) const;
  // Writes the rule's fields into buf for DUT d; false when the page stays the image's.
  bool Generate(Rule rule, u32 image, u32 page, int dut, u8* buf) const;
  // The page in device format with fresh codes, in the bus's byte order.
  void Finish(u8* page, u8* out) const;
  void RemarkPage(u32 page, u8* out) const;

  std::unique_ptr<mtk::ImFile> m_im;
  std::vector<mtk::ImFsImage> m_fs;
  mtk::ImPlacement m_place[MAX_SOCKET_NUM];
  mtk::ImFsSocket m_fsSocket[MAX_SOCKET_NUM];
  bool m_placed[MAX_SOCKET_NUM] = {};
  std::vector<u8> m_pBIResult[2];
  bool m_bBBInfoFailed = false;
  std::string m_remarkText = "REMARKED BLOCK";
  u16 m_goodBi[2] = {0xFFFF, 0x1234};
  std::vector<u8> m_pCommonPage;
  std::vector<u8> m_pPageBuf[MAX_SOCKET_NUM];
};
