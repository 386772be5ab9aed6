#pragma once
#include "schemes/fs/Voicemate2Scheme.h"

// Voicemate2 with eight windows, three regions and a skip area of 330 blocks behind them.
class BBMgr_Voicemate2 : public Voicemate2Scheme {
 public:
  static constexpr u32 kId = 51;
  static constexpr u32 kRegionCount = 3;
  using Voicemate2Scheme::Voicemate2Scheme;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_Voicemate2() override;

 protected:
  const Form& SchemeForm() const override;
  u32 Regions() const override { return kRegionCount; }
};
