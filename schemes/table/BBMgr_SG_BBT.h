#pragma once
#include "schemes/table/SgBbtScheme.h"

// The image skip-mapped from block 0 over the first D - M logical blocks; the blocks up to the two table
// blocks are the bad-block reserve and are not programmed.
class BBMgr_SG_BBT : public SgBbtScheme {
 public:
  static constexpr u32 kId = 227;
  using SgBbtScheme::SgBbtScheme;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_SG_BBT>(params); }
  ~BBMgr_SG_BBT() override;

 protected:
  void SelectImageBlocks() override;
  void MapImageBlocks() override;

 private:
  // Logical blocks below this one hold image data.
  u32 ReserveStart() const;
};
