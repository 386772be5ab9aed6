#pragma once
#include <array>
#include <string>
#include <vector>

#include "schemes/xsr/Gbbm2Areas.h"
#include "schemes/xsr/XsrPages.h"

// The GBBM 2.2 structure set on the GBBM2 areas: six structure blocks per socket (two
// reserved blocks left blank, two UPCBs, two LPCBs), the partition page from special features, the EPIA page,
// four-sector block maps and the sector ECC in the spare pieces of 2,048-byte pages. The 28 page buffers
// (seven kinds, four sockets) lie in the host's work space.
class Gbbm22Scheme : public Gbbm2Areas {
 public:
  using Gbbm2Areas::Gbbm2Areas;

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;

  void InitializePartInfo();
  // Builds every socket's structure pages; true when a socket report was answered "end".
  bool PCBBufferGenerate();
  // Chooses the structure blocks and every listed bad block's replacement; true as PCBBufferGenerate.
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
  static constexpr u32 kPageKinds = 7;

  struct Form {
    const char* srcFile;
    bool rebuildsAtBlockZero;  // the pages are built again at the first page of every pass from block 0
  };
  virtual const Form& SchemeForm() const = 0;
  const char* SrcFile() const override { return SchemeForm().srcFile; }

  u8 m_ucDevBusWidth = 0;
  // Per socket, by StructureBlock.
  u32 m_structureBlk[kStructureBlocks][MAX_SOCKET_NUM] = {};
  u32 m_EPIAID = 0;
  u32 m_EPIASize = 0;
  std::string m_EPIAInf1;
  std::string m_EPIAInf2;
  bool m_hasEPIAInf1 = false;
  bool m_hasEPIAInf2 = false;
  u32 m_PageBufBytes = 0;
  u8* m_pPage[kPageKinds][MAX_SOCKET_NUM] = {};
  std::vector<u8> m_pFFPage;
  std::array<std::vector<u8>, MAX_SOCKET_NUM> m_pComposePage;
  u32 m_NumOfPartEntry = 0;
  xsr::PartitionEntry m_part[xsr::kMaxPartitions] = {};
  bool m_socketSkipped[MAX_SOCKET_NUM] = {};
  bool m_socketReported[MAX_SOCKET_NUM] = {};

 private:
  void ReadEpiaSettings();
  void PlacePageBuffers();
  bool ReplaceSocketBlocks(int dut);
  bool SocketFailOnce(int dut, const char* format, u32 n);
  void BuildSocketPages(int dut);
  void FinishPage(u8* page, xsr::PageKind kind);
  bool ByteOrderStepApplies() const;
  // 2,048 main bytes (1,024 words on a 16-bit bus, 2,048 on an 8-bit one) with room for four spare pieces.
  bool ComposedPages() const;
  void SpareSizeCheck(u32 needed) const;
  [[noreturn]] void UnsupportedPageSize() const;
  void PagesOfKind(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], xsr::PageKind kind);
  void FFPageGet(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM]);
  void SmallStructurePageGet(StructureBlock k, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM]);
  void WordBusStructurePageGet(StructureBlock k, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM]);
  void LargeStructurePageGet(StructureBlock k, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM]);
  // Each socket's compose buffer from four sector picks: a page kind's sector, or none for 0xFF.
  struct Pick {
    int kind;  // -1: an 0xFF sector and spare piece
    u32 sector;
    int spareKind;  // whose spare piece 0 carries the sector's ECC
  };
  void Compose(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], const std::array<Pick, 4>& picks);
  // Sector 0 of a page kind twice, its spare kept.
  void DoubledSectorGet(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], xsr::PageKind kind);
};
