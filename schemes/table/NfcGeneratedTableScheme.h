#pragma once
#include <array>

#include "schemes/table/NfcTableScheme.h"

// The table pages generated per socket: "Bbt0" in the last logical block, the mirror "1tbB" in the block
// before it, in the controller's 528-byte sectors (entries of 2,048 blocks, then the sector's parity). The
// members differ in the parity.
class NfcGeneratedTableScheme : public NfcTableScheme {
 public:
  static constexpr u32 kSectorBytes = 528;
  static constexpr u32 kTableMaxBlocks = 4096;
  static constexpr u32 kPresetBytes = 9;
  enum Table : u32 { kMain = 1, kMirror = 2 };  // counted back from the device's end

  struct Form {
    const char* buildName;  // of the build line
    const char* srcFile;
    u32 parityBytes;  // a sector's parity, stored from the sector's byte 519
    // Per table (main, mirror): the bytes preset from byte 519, and what the parity of the preset sector 0 must
    // be (parityBytes of them).
    std::array<u8, kPresetBytes> presets[2];
    std::array<u8, kPresetBytes> blankParity[2];
  };

  template <class... Params>
  explicit NfcGeneratedTableScheme(const Form& form, Params... params)
      : NfcTableScheme(form.srcFile, kTraits, params...), m_form(form) {}

  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;

 protected:
  // The parity of the sector at page + offset into out[0 .. parityBytes - 1].
  virtual void SectorParity(const u8* page, u32 offset, u8* out) const = 0;

  void Announce() override;
  void GeometryCheck() const override;
  u32 SignatureOffset() const override;
  u32 EntryByteAt(u32 j) const override;
  void AnnounceSearch(int index, u32 blk) override;
  void PagePosted(int dut, u32 blk, int index, const u8* page) override;
  void OwnBlockListed(int dut, u32 blk, int index) override;

 private:
  static const Traits kTraits;

  void BuildTable(int dut, Table which, u8* page);
  void SelfCheck(Table which, u8* page);
  void AddEntries(int dut, Table which, u8* page);
  void StoreParities(u8* page);

  const Form& m_form;
};
