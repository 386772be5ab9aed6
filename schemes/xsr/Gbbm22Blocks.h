#pragma once
#include <array>
#include <vector>

#include "schemes/xsr/Gbbm2Areas.h"
#include "schemes/xsr/XsrPages.h"

// Six structure blocks per socket on the GBBM2 areas: two blank reserved blocks and two UPCBs from the reserved
// area's bottom, two LPCBs from the device top; the pages of the first UPCB and the first LPCB on each page
// geometry. A member places and builds its page buffers and composes its control blocks' 2,048-byte pages.
class Gbbm22Blocks : public Gbbm2Areas {
 public:
  using Gbbm2Areas::Gbbm2Areas;

  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;

  // Chooses the structure blocks and every listed bad block's replacement of each socket not yet taken out;
  // true when a socket report was answered "end".
  bool CalculateReplacementBlks();

 protected:
  enum StructureBlock : u32 {
    kReserved0 = 0,
    kReserved1,
    kFirstUpcb,
    kSecondUpcb,
    kFirstLpcb,
    kSecondLpcb,
    kStructureBlocks
  };
  static constexpr u32 kMaxPageKinds = 7;

  // How a member hands out its pages.
  struct Placement {
    DATA_MODE_E blankReserved;  // the reserved blocks' pages and a 16-bit small page's blank tail
    bool eccAtCompose;          // a composed sector's spare piece gets the sector's ECC
  };
  virtual Placement PagePlacement() const = 0;
  virtual bool SecondUpcbWritten() const { return false; }
  // The 8 spare bytes of the large-page layout, and what a member adds there.
  virtual void LargeSpareWrite(const u8* page, u8* spare);
  // A first UPCB's or first LPCB's page of a 2,048-byte device.
  virtual void LargeStructurePageGet(StructureBlock k, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM]) = 0;
  // The report takes the socket out until the next power-up.
  bool SocketFail(int dut, const char* format, u32 n);

  // The page size, the 0xFF page and the compose buffers.
  void CommonBuffersAllocate();
  // Spare layout, then the byte-order step.
  void FinishPage(u8* page, xsr::PageKind kind);
  [[noreturn]] void UnsupportedPageSize() const;
  xsr::BadList BadListOf(int dut) const;
  void PagesOfKind(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], xsr::PageKind kind);
  void FFPageGet(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], DATA_MODE_E as = DATA_MODE_SET);
  // Each socket's compose buffer from four sector picks: a page kind's sector, or none for 0xFF.
  struct Pick {
    int kind;  // -1: an 0xFF sector and spare piece
    u32 sector;
    int spareKind;  // whose spare piece 0 the sector takes
  };
  void Compose(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], const std::array<Pick, 4>& picks);

  // Per socket, by StructureBlock.
  u32 m_structureBlk[kStructureBlocks][MAX_SOCKET_NUM] = {};
  u32 m_PageBufBytes = 0;
  u8* m_pPage[kMaxPageKinds][MAX_SOCKET_NUM] = {};
  std::vector<u8> m_pFFPage;
  std::array<std::vector<u8>, MAX_SOCKET_NUM> m_pComposePage;
  bool m_socketSkipped[MAX_SOCKET_NUM] = {};

 private:
  bool ReplaceSocketBlocks(int dut);
  bool ByteOrderStepApplies() const;
  // 2,048 main bytes (1,024 words on a 16-bit bus, 2,048 on an 8-bit one) with room for four spare pieces.
  bool ComposedPages() const;
  void SpareSizeCheck(u32 needed) const;
  void SmallStructurePageGet(StructureBlock k, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM]);
  void WordBusStructurePageGet(StructureBlock k, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM]);
  // Sector 0 of a page kind twice, its spare kept.
  void DoubledSectorGet(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], xsr::PageKind kind);
};
