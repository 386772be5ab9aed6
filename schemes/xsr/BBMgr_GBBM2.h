#pragma once
#include "schemes/xsr/Gbbm2Scheme.h"

// The GBBM2 structure blocks: on 2,048-byte devices the control blocks' first pages hold the header twice over
// 0xFF, except the LPCB's, which keeps the image's second half.
class BBMgr_GBBM2 : public Gbbm2Scheme {
 public:
  static constexpr u32 kId = 33;

  using Gbbm2Scheme::Gbbm2Scheme;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_GBBM2() override;

 protected:
  const Form& SchemeForm() const override;
  void LargeStructurePageGet(StructureBlock k, u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                             ImagePageInfo& window) override;
};
