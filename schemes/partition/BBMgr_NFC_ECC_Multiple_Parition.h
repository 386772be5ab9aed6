#pragma once
#include <memory>

#include "schemes/partition/BBMgr_GenericMPF.h"

// The generic multiple-partition scheme for a flash controller with ECC: its own mark-code table, built at
// construction and checked on every page size, and initial bad blocks filled with zeros before programming.
class BBMgr_NFC_ECC_Multiple_Parition : public BBMgr_GenericMPF {
 public:
  static constexpr u32 kId = 129;
  // Error 553 on a bus of neither 8 nor 16 bits.
  template <class... Params>
  explicit BBMgr_NFC_ECC_Multiple_Parition(Params... params) : BBMgr_GenericMPF(params...) {
    BuildControllerMarks();
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  int FillBadBlocksWithZeros() override;
  bool HasSpecialBBmark() override;
  u16* GetSpecialBBmark() override;

 private:
  void BuildControllerMarks();
  // The generic table is built as well, in host memory, but not handed out.
  std::unique_ptr<u16[]> m_pControllerMarks;
};
