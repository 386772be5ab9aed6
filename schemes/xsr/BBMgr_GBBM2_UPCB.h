#pragma once
#include <vector>

#include "schemes/xsr/Gbbm2Scheme.h"

// The GBBM2 structure blocks with the image's content in the second half of the control blocks' first pages
// on 2,048-byte devices, the LPCB's taken from where "LPCB location in image file" says; the second UPCB
// carries a header too, and the structure blocks are read back into the image.
class BBMgr_GBBM2_UPCB : public Gbbm2Scheme {
 public:
  static constexpr u32 kId = 28;

  using Gbbm2Scheme::Gbbm2Scheme;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  u32 NumBlocksReadGet() override;
  void PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& window) override;
  ~BBMgr_GBBM2_UPCB() override;

  // One image page by image block number, fetched from the host when it lies outside the window.
  virtual void PageDataGetExtra(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window);

 protected:
  const Form& SchemeForm() const override;
  void ReadMoreSettings() override;
  void LargeStructurePageGet(StructureBlock k, u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                             ImagePageInfo& window) override;

 private:
  enum LpcbLocation : u32 { kNextBlock = 0, kLastBlock = 1, kLastBlockHostRead = 2 };
  const u8* BasePage(StructureBlock k, u32 blk, ImagePageInfo& window);
  void PartnerIsFirstUpcb();

  u32 m_LPCB_Location = kNextBlock;
  std::vector<u8> m_extraPage;
};
