#pragma once
#include "schemes/partition/BBMgr_QualcommMPF.h"

// The QMP partition scheme with trace lines at construction, Initialize and destruction.
class BBMgr_QMP_BRCM_ECC : public BBMgr_QualcommMPF {
 public:
  static constexpr u32 kId = 231;
  template <class... Params>
  explicit BBMgr_QMP_BRCM_ECC(Params... params) : BBMgr_QualcommMPF(params...) {
    Trace("BBMgr_QMP_BRCM_ECC construct\n");
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_QMP_BRCM_ECC() override;

  void Initialize() override;

 private:
  static void Trace(const char* line);
};
