#pragma once
#include "bbm/BadBlockMgr.h"

// The image over the good blocks of each socket, skipping its listed bad blocks.
class BBMgr_Skip : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  static constexpr u32 kId = 1;
  // The same scheme registered under the large-page name.
  static constexpr u32 kLargepageId = 181;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  ~BBMgr_Skip() override;
  // The walk from block `from`; a subclass that replaces it changes the two-argument form too.
  virtual void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM], u32 from);
};
