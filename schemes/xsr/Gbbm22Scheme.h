#pragma once
#include <string>

#include "schemes/xsr/Gbbm22Blocks.h"

// The GBBM 2.2 structure set on the six structure blocks: the partition page from special features, the EPIA
// page, a second UPCB header, four-sector block maps and the sector ECC in the spare pieces of 2,048-byte
// pages. The 28 page buffers (seven kinds, four sockets) lie in the host's work space.
class Gbbm22Scheme : public Gbbm22Blocks {
 public:
  using Gbbm22Blocks::Gbbm22Blocks;

  void Initialize() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;

  void InitializePartInfo();
  // Builds every socket's structure pages; true when a socket report was answered "end".
  bool PCBBufferGenerate();

 protected:
  static constexpr u32 kPageKinds = 7;

  struct Form {
    const char* srcFile;
    bool rebuildsAtBlockZero;  // the pages are built again at the first page of every pass from block 0
  };
  virtual const Form& SchemeForm() const = 0;
  const char* SrcFile() const override { return SchemeForm().srcFile; }
  Placement PagePlacement() const override { return {DATA_MODE_SET, true}; }
  bool SecondUpcbWritten() const override { return m_page_size == 2048; }
  void LargeStructurePageGet(StructureBlock k, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM]) override;

  u8 m_ucDevBusWidth = 0;
  u32 m_EPIAID = 0;
  u32 m_EPIASize = 0;
  std::string m_EPIAInf1;
  std::string m_EPIAInf2;
  bool m_hasEPIAInf1 = false;
  bool m_hasEPIAInf2 = false;
  u32 m_NumOfPartEntry = 0;
  xsr::PartitionEntry m_part[xsr::kMaxPartitions] = {};

 private:
  void ReadEpiaSettings();
  void PlacePageBuffers();
  void BuildSocketPages(int dut);
};
