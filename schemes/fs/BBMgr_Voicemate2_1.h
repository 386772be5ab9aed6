#pragma once
#include "schemes/fs/Voicemate2Scheme.h"

// Voicemate2 with ten windows and one region per language, the last one ending at the device end.
class BBMgr_Voicemate2_1 : public Voicemate2Scheme {
 public:
  static constexpr u32 kId = 65;
  static const char* const m_sLangCnt;
  using Voicemate2Scheme::Voicemate2Scheme;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_Voicemate2_1() override;

 protected:
  const Form& SchemeForm() const override;
  void ReadSettings() override;
  u32 Regions() const override { return m_dwLangCnt; }

  u32 m_dwLangCnt = 0;
};
