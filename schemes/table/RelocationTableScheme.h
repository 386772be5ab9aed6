#pragma once
// The relocation-table family: the image stays in place; a block that is bad on a socket is replaced, on that
// socket only, by a good block of a reserved pool, and the last page of block 0 carries each socket's
// relocation table ("NR", the count, then each bad block with its replacement as 16-bit pairs). Members of
// the family differ in the spare-area code of the table page, the on-chip ECC answer and how the pool is set.
#include "bbm/BadBlockMgr.h"
#include "bbm/Translation.h"

struct RelocationTableForm {
  const char* traceName;          // the class name the developer traces show
  const char* srcFile;            // the source file error reports name
  bool unsupportedWordSizeFails;  // a bus of other than 8 or 16 bits is an error rather than a trace
  bool traceBadCounts;            // each socket's count goes to the developer trace at power-up
};

class RelocationTableScheme : public BadBlockMgr {
 public:
  RelocationTableScheme(const RelocationTableForm& form, u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax,
                        u32 mainWords, u32 spareWords, FlashProgAPI* api, u8 busBits, u32 dieAvailStart,
                        u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd, u32 devMaxUserSize, u32 bbmarkOffset);

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;
  ~RelocationTableScheme() override;
  // The replacement lookup; `from` is not used.
  virtual void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM], u32 from);

 protected:
  enum class SpareCode {
    None,
    Monahans6Byte,    // ECC_Monahans_6BYTE of each sector at spare byte 40 + 6k
    Monahans2x3Byte,  // ECC_Monahans_2_3BByte of each sector at spare byte 40 + 6k
    OnChipEccFields,  // spare bytes 16k + 8 to 16k + 15 left erased for the device's own ECC
    BootRomBch,       // CalBootRomEcc over main area and spare bytes 0-31, reversed, at spare byte 32
  };
  // The on-chip ECC state that sets the bits of all four sockets.
  static constexpr int kOnChipEccEverySocket = 15;
  // Where replacements are counted from, and the blocks the walk may hand out.
  struct PoolWalk {
    u32 first;
    Translation::PoolDirection direction;
    s64 lowest;  // the area the walk draws from: lowest to end - 1
    s64 end;
    const char* setting;  // the special feature that places the area
    u32 settingValue;
  };

  // Reads the pool's size and place and the spare-area settings.
  virtual void ReadPoolSettings();
  // Settings read before the spare-size check.
  virtual void ReadFirstSettings() {}
  // Settings read right after "Spare area".
  virtual void ReadEccSettings() {}
  virtual SpareCode SpareCodeGet() const;
  // The ECC bytes go to the bus exchanged in pairs, as every pair the scheme writes does on a 16-bit bus.
  virtual bool EccPairsExchanged() const { return m_dev_word_size == 2; }
  virtual PoolWalk PoolWalkGet() const;

  void ReserveCountRead(const char* name);
  void TableSpaceCheck() const;

  const RelocationTableForm& m_form;
  u32 m_reserved_blocks;
  u32 m_reserved_end;
  u8 m_update_ecc;
  u8 m_force_ff;
  HostMem<u32> m_pReplaceBlk[MAX_SOCKET_NUM];
  HostMem<u8> m_pTablePage[MAX_SOCKET_NUM];

 private:
  void PoolAreaCheck();
  void SpareCodeFitCheck() const;
  template <class T>
  HostMem<T> TableMemGet(u32 count) const;
  void AssignReplacements(int dut);
  void RefusedSocketClear(int dut);
  void TablePageBuild(int dut);
  void TablePageFill(int dut, const u8* image);
  void SpareCodeWrite(u8* page) const;
  // n layout bytes at page offset `at`, exchanged in pairs when `exchanged`.
  static void LayoutBytesStore(u8* page, u32 at, const u8* bytes, u32 n, bool exchanged);
  void Store16(u8* page, u32 at, u16 value) const;
  u64 TableAreaBytes() const { return 4 + 4 * u64{m_reserved_blocks}; }
  u32 Sectors() const { return m_mainarea_sz_bytes / 512; }
};

// A member of the family: Scheme has a public `static const RelocationTableForm kForm`.
template <class Scheme>
class RelocationTableSchemeOf : public RelocationTableScheme {
 public:
  // The fourteen arguments of every scheme constructor.
  template <class... Args>
  explicit RelocationTableSchemeOf(Args... args) : RelocationTableScheme(Scheme::kForm, args...) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<Scheme>(params); }
};
