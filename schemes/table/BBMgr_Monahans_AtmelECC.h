#pragma once
#include "schemes/table/RelocationTableScheme.h"

// The relocation table with two 3-byte codes per sector; "ECC Byte Swap Enable" keeps the code bytes in
// their computed order on a 16-bit bus.
class BBMgr_Monahans_AtmelECC : public RelocationTableSchemeOf<BBMgr_Monahans_AtmelECC> {
 public:
  using RelocationTableSchemeOf::RelocationTableSchemeOf;
  static constexpr u32 kId = 201;
  static const RelocationTableForm kForm;

 protected:
  void ReadEccSettings() override;
  SpareCode SpareCodeGet() const override;
  bool EccPairsExchanged() const override;

 private:
  u8 m_ecc_byte_swap = 0;
};
