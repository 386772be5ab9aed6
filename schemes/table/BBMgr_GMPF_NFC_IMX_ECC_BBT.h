#pragma once
#include "schemes/table/NfcTableScheme.h"

// The table page taken from the image (page 0 of its last block) and patched per socket: entries of 4q blocks
// from byte 0, q = a quarter of the page's bus words, then "Bbt0", the version and a line/column parity for the
// i.MX controller. No mirror; the table partition is selected from its start like the others.
class BBMgr_GMPF_NFC_IMX_ECC_BBT : public NfcTableScheme {
 public:
  static constexpr u32 kId = 173;

  template <class... Params>
  explicit BBMgr_GMPF_NFC_IMX_ECC_BBT(Params... params) : NfcTableScheme(kSrcFile, kTraits, params...) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;

 protected:
  void Announce() override;
  void GeometryCheck() const override;
  u32 SignatureOffset() const override;
  u32 EntryByteAt(u32 j) const override;
  bool MapReportsWanted() override;
  void AnnounceSearch(int index, u32 blk) override;
  void OwnBlockListed(int dut, u32 blk, int index) override;

 private:
  static constexpr const char* kSrcFile = "BBMgr_GMPF_NFC_IMX_ECC_BBT";
  static const Traits kTraits;

  void BuildTable(int dut, u8* page);
};
