#pragma once
#include <string>
#include <vector>

#include "schemes/xsr/Gbbm22Blocks.h"

// The six structure blocks with single-sector block maps, a partition list read up to the first partition whose
// features are not all there, and the sector ECC written with each page's spare area. The page buffers lie on
// the heap.
class XsrPiaScheme : public Gbbm22Blocks {
 public:
  using Gbbm22Blocks::Gbbm22Blocks;

  u32 NumBlocksReadGet() override;
  bool BadBlocksReadNotify() override;

  // Builds every socket's structure pages; true when a socket report was answered "end".
  bool PCBBufferGenerate();

 protected:
  // What sets the members apart.
  struct Form {
    const char* srcFile;
    u32 partitionVersion;
    StructureBlock lpcbPartner;  // the block the LPCB header names
    bool firstPartitionImplied;  // the page's entries: 1 + the partitions with a nonzero start, else those read
    bool emptyMapPage;           // a map page's third and fourth sectors hold an empty map
  };
  virtual const Form& SchemeForm() const = 0;
  const char* SrcFile() const override { return SchemeForm().srcFile; }
  Placement PagePlacement() const override { return {DATA_MODE_GANG, false}; }
  void LargeStructurePageGet(StructureBlock k, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM]) override;
  // Per-socket checks at power-up before the pages are built; true as PCBBufferGenerate.
  virtual bool SocketChecks() { return false; }

  void InitializePartInfo();
  void PageBuffersAllocate();

  u8 m_partition_num = 0;

 private:
  u32 PageKinds() const;
  // Partition n's four features; false when one is missing, which ends the list.
  bool PartitionRead(u32 n);
  bool PartitionFeatureGet(const std::string& name, u32* value);
  void PartitionListPost();
  void PartitionTableBuild();
  void BuildSocketPages(int dut);
  void MapPagesCompose(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], xsr::PageKind map);

  xsr::PartitionEntry m_partRead[xsr::kMaxPartitions] = {};
  u32 m_partsRead = 0;
  xsr::PartitionEntry m_partTable[xsr::kMaxPartitions] = {};
  std::vector<u8> m_pageStore;
};
