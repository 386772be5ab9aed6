#pragma once
#include "schemes/xsr/XsrPiaScheme.h"

// A whole-device image: the boot loader skips the boot area's bad blocks into its padding, the locked and
// unlocked areas keep their own block numbers up to the reserved area, which holds the structure blocks and the
// replacements. The map pages of 2,048-byte devices end in an empty map.
class BBMgr_ADI_XSR : public XsrPiaScheme {
 public:
  static constexpr u32 kId = 172;

  using XsrPiaScheme::XsrPiaScheme;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_ADI_XSR() override;

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;

 protected:
  const Form& SchemeForm() const override;
  void LargeSpareWrite(const u8* page, u8* spare) override;
  bool SocketChecks() override;

 private:
  void AreasCheck() const;
  void ProgramSelect(u32 first, u32 end, u32 enable);
  u32 BootAreaBadBlocks(int dut) const;

  u32 m_dwBootLoaderBlks = 0;
};
