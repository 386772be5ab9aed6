#pragma once
#include "schemes/fs/MtkImageScheme.h"

// The MTK NAND FDM 4.5 image: five settings per partition, MRFlag 1 for block-map pages and "ENFB", 2 for
// "RESB", Max blocks reserving physical blocks for a code partition and counting the FS partition's logical
// blocks. "Feature set" bit 0 clear lays the code area out for FOTA: from the first partition with a
// reserve, each partition starts behind its predecessor's reserve, and partition 2's first block holds the
// FOTA header, list and partition pages. "Version" 2 selects the second spare layout.
class BBMgr_MTK_FDM45 : public MtkImageScheme {
 public:
  static constexpr u32 kId = 157;
  using MtkImageScheme::MtkImageScheme;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_MTK_FDM45() override;

 protected:
  static const Form kForm;
  void ReadPartition(u32 i) override;
  void ReadMoreSettings() override;
  const Form& SchemeForm() const override { return kForm; }
  const char* Tag(u32 j) const override;
  u32 FsLogicalBlocks(u32 i) const override { return m_PartMaxBlocks[i]; }
  bool Version2() const override { return m_Version == 2; }
  u32 MappedPartitions() const override;
  void MapCodeArea(int dut, const mtk::BadList& bad, u32* map) const override;
  CodeRun LastCodeRun(int dut) const override;
  bool DeselectUnmappedCodeBlocks() override;
  GeneratedPage CodeAreaPage(u32 blk, u32 page) const override;
  void WriteFields(const GeneratedPage& gen, int dut, u8* page) const override;
  void WriteSpare(const GeneratedPage& gen, int dut, u8* page) const override;

 private:
  // The partitions the FOTA layout places: from the first with a reserve up to the first that is not code.
  struct FotaRun {
    u32 first;
    u32 end;
    bool Any() const { return first < end; }
  };
  bool Fota() const { return (m_FeatureSet & 1) == 0; }
  FotaRun Run() const;
  // The physical block partition i of the run starts on, from its predecessor's blocks in DUT d's map.
  u32 PlacedStart(int dut, u32 i) const;
  void WriteFotaList(int dut, u8* page) const;

  u32 m_PartMaxBlocks[kPartitions] = {};
  u32 m_Version = 0;
  u32 m_FeatureSet = 0;
};
