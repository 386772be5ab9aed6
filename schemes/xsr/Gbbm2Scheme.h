#pragma once
#include <array>
#include <vector>

#include "schemes/xsr/Gbbm2Areas.h"
#include "schemes/xsr/XsrPages.h"

// The GBBM2 family: three structure blocks per socket in the reserved area (two UPCBs at its bottom, the LPCB
// at its top) with the control headers and block maps. A member brings its Form and its structure pages of 2,048-byte devices.
class Gbbm2Scheme : public Gbbm2Areas {
 public:
  using Gbbm2Areas::Gbbm2Areas;

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;

  // Builds every socket's structure pages; true when a socket report was answered "end".
  virtual bool PCBBufferGenerate();
  // Chooses the structure blocks and every listed bad block's replacement.
  virtual void CalculateReplacementBlks();

 protected:
  enum StructureBlock : u32 { kFirstUpcb = 0, kSecondUpcb = 1, kLpcb = 2, kStructureBlocks = 3 };
  struct SocketPages {
    std::vector<u8> upcb, lpcb, ubmp, lbmp, compose;
  };

  // What sets the members apart.
  struct Form {
    const char* srcFile;
    bool smallSpareOnWordBus;  // 512-word pages on a 16-bit bus get the small-page spare, else all 0xFF
  };
  virtual const Form& SchemeForm() const = 0;
  const char* SrcFile() const override { return SchemeForm().srcFile; }
  // After the unlocked-area start is read and posted.
  virtual void ReadMoreSettings() {}
  // A structure page of a 2,048-byte device.
  virtual void LargeStructurePageGet(StructureBlock k, u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                     ImagePageInfo& window) = 0;

  // Error 552 for a page size the structure pages do not serve; underDevelopment names a known size.
  [[noreturn]] void UnsupportedPageSize(bool underDevelopment) const;
  bool ByteOrderStepApplies() const;
  // DATA_MODE_SET with each socket's page of that kind.
  void SocketPagesGet(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], std::vector<u8> SocketPages::*kind);
  void FFPageGet(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], DATA_MODE_E as);
  // Page 0 of a control block: each socket's header over a copy of base.
  void HeaderPagesCompose(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], std::vector<u8> SocketPages::*header,
                          const u8* base);
  // Page 1 of a control block: each socket's map.
  void MapPagesCompose(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], std::vector<u8> SocketPages::*map);

  u32 m_LPCB_blk[MAX_SOCKET_NUM] = {};
  u32 m_first_UPCB_blk[MAX_SOCKET_NUM] = {};
  u32 m_second_UPCB_blk[MAX_SOCKET_NUM] = {};
  u32 m_PageBufBytes = 0;
  std::array<SocketPages, MAX_SOCKET_NUM> m_pages;
  std::vector<u8> m_pFFPage;

 private:
  void ReplaceSocketBlocks(int dut);
  void BuildSocketPages(int dut);
  void FinishPage(std::vector<u8>& page, xsr::PageKind kind);
  void SpareWrite(u8* page, xsr::PageKind kind);
  void SmallStructurePageGet(StructureBlock k, u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                             ImagePageInfo& window);
  void SpareSizeCheck(u32 needed) const;
};
