#pragma once
// The NAND device algorithm the host drives: one object for the module's life, built in the aligned pool
// from the device records.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "DeviceFlags.h"
#include "DeviceRecords.h"
#include "FlashAlg64.h"
#include "HostMemory.h"
#include "NandCommands.h"
#include "NandRecords.h"
#include "bbm/BadBlockMgr.h"
#include "nandapi/NANDHardwareAPI.h"

// The 512-byte units of mass storage that hold bytes (bytes >= 0).
int GetNum512bPages(int bytes);

class StdNand : public FlashAlg64 {
 public:
  using DATA_MODE_E = BadBlockMgr::DATA_MODE_E;

  // --- construction (one factory per constructor) ---
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* nand,
                            bool use8BitBBMarks);
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* nand,
                            u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd, u32 devMaxUserSize,
                            bool use8BitBBMarks);
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* nand,
                            NAND_OTP_Info* otp, u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd,
                            u32 devMaxUserSize, bool use8BitBBMarks);
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* nand,
                            NAND_OTP_Info* otp, NandDieInfo* dies, u32 dieAvailStart, u32 dieImgStart,
                            u32 dieAvailEnd, u32 dieImgEnd, u32 devMaxUserSize, bool use8BitBBMarks);
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* nand,
                            NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64, ALGO_TYPE_E type,
                            u64 dieAvailStart, u64 dieImgStart, u64 dieAvailEnd, u64 dieImgEnd, u64 devMaxUserSize,
                            bool use8BitBBMarks);
  static void* operator new(std::size_t, void* buffer) { return buffer; }
  static void operator delete(void* p, void* buffer);
  // The memory is the pool's; AlgorithmDestruct gives it back.
  static void operator delete(void*) {}

  // --- image-paging interface ---
  ~StdNand() override;
  u32 Program(ImagePageInfo& window) override;
  u32 Verify(ImagePageInfo& window) override;
  u32 VerifySecProt() override;
  u32 Read(ImagePageInfo& window) override;
  bool IsSupported(ALG_SUPPORT_QUERY_E query, void** out) override;
  u32 ReadSecProt() override;
  virtual u32 SetUpPrePowerUp();
  virtual u32 SetUpPostPowerUp();
  virtual u32 ProgStatusCheck();
  virtual u32 GetProgResult(u32 logBlock, u32* dieBlocks, u32 page);
  virtual u32 EraseBlock(u32 block, u32* dieBlocks, u32* shownBlocks);
  virtual u32 ProgramBlock_Std(ImagePageInfo& window, u32 logBlock, u32* dieBlocks);
  virtual u32 ProgramBlock_SM(ImagePageInfo& window, u32 logBlock, u32* dieBlocks);
  virtual u32 VerifyBlock_Std(ImagePageInfo& window, u32 logBlock, u32* dieBlocks);
  virtual u32 VerifyBlock_SM(ImagePageInfo& window, u32 logBlock, u32* dieBlocks);
  virtual u32 PreProgVeriBlocks();
  virtual u32 PreProgVeriBlocksFlagRestore();
  virtual u32 BlankCheckOTP();
  virtual u32 ProgramOTP(ImagePageInfo& window);
  virtual u32 VerifyOTP(ImagePageInfo& window);
  virtual u32 ReadOTP(ImagePageInfo& window);
  virtual u32 BlockNumTranslate(u32 logBlock, u32* physBlocks, u32* dieBlocks, u32* dieIdx);
  virtual bool MisCompare(DEV_OP_E op, u8 dutMask, u32 address, u16 data);
  virtual bool CheckDieExist(u32 die, const u32* dieIdx);
  virtual bool SwitchToDie(u32 die, const u32* dieIdx);
  virtual int GetBBMarkPages(int block);
  virtual int GetRealBBMarkPage(int block, int n);

  // --- FlashAlg interface ---
  using FlashAlg64::EraseBlock;
  void Initialize() override;
  u32 AlgoTypeGet() override { return m_AlgoType & ALGO_TYPE_MASK; }
  u32 PowerUp() override;
  u32 PowerDown() override;
  bool IDCheck() override;
  u32 BlankCheck() override;
  u32 Erase() override;
  u32 Protect() override;

  // --- job settings ---
  void InitAPIParams(NAND_API_PARMS* parms);
  void SetChipECC(u8 state) { m_ChipECC = state; }
  u8 QueryExpOnChipECCState(int block);

  // --- sockets, dies, addresses, reset ---
  static u32 DeviceAddrCompute(u32 block, u32 page) { return block << 12 | page; }
  bool SetDutsState(u32 dutMask);
  void DisableAllDutsExcept(int keep, bool taken[MAX_SOCKET_NUM]);
  void EnableDutsExcept(int keep, const bool taken[MAX_SOCKET_NUM]);
  static u32 GetSocketEnumFromWord(u16 value) { return value <= 4 ? value : 0; }
  u32 BlkAddSet(u8 cmd, bool waitAndRepeat, u32 addrBlock, const u32* dieBlocks, u32 page, u32 polls, bool rowOnly);
  void GenerateDevAddr(const u32* blocks, u32 page, u32* words);
  u32 BusyWait(int polls, DEV_OP_E op, int address, bool report);
  u32 ResetDie();
  u32 ResetDevice();
  u8 CheckDutlife(DATA_MODE_E mode, u8** data);
  void PageProgramGang(const u8* data, u32 words);
  void PageProgramSet(u8* const* data, u32 words);
  u32 PageProgramDut(int dut, u32 logBlock, const u32* physBlocks, int page, const u8* data, u32 words);

  // --- power-up, ID check, power-down ---
  bool IDCheckLoop(int count);

  // --- bad-block scan and marking ---
  u32 BadBlockMemUpdate(u8* info);
  u16 SpecialBBmarkCompare(const u16* table);
  bool IsBlockBad(u32 dut, u32 block);
  void AddNewBadBlocksToTable(u8* info);
  void WriteNewBadBlocks();
  void FillBadBlock();
  void MarkBadBlock();
  void CheckImageBadBlkmark(u32 words, u8** data, DATA_MODE_E mode, u32 block, u32 page, const u16* table);

  // --- program, verify, read, erase, blank check over processor bus cycles ---
  u32 Program_Std(ImagePageInfo& window);
  u32 CheckBlockFreePages(ImagePageInfo& window, u32 logBlock);
  bool SkipPageAsFree(u32 logBlock, u32 page);
  u32 CheckPageFree(const u8* data, u32 logBlock, u32 page, u16 words);
  u32 Verify_Std(ImagePageInfo& window);
  u32 PageVerifyGang(u32 logBlock, u32 page, const u8* expected, u32 words);
  u32 PageVerifySet(u32 logBlock, u32 page, u8* const* expected, u32 words);
  u16 ProcessVerifyBitFail(u32 logBlock, u32 page, u16 failMask, int* counts);
  u32 EraseFullDevice();
  u32 EraseUsingBBM();
  u32 BlankCheck_Std();

  // --- program, verify and blank check through the FPGA state machine ---
  u32 Program_SM(ImagePageInfo& window);
  u32 Verify_SM(ImagePageInfo& window);
  u32 BlankCheck_SM();

  // --- program and verify streamed from the programmer's mass storage ---
  u32 PV_QX(ImagePageInfo& window, DEV_OP_E op);
  u32 QX_Seek(u64 position, int& loaded, int& needed, int& spare, u32& bramAddr);
  u32 CreatePseudoImagePageInfo(ImagePageInfo& window, int blk, int page);
  void DestroyPseudoImagePageInfo(ImagePageInfo& window);
  void GetDutsValue(u16 values[MAX_SOCKET_NUM]);

  // --- what tests and the host's tools look at ---
  BadBlockMgr* Scheme() const { return m_bb_mgr_p; }
  NANDHardwareAPI* NandApi() const { return m_pNandAPI; }
  const u8* PrimaryBadBlockInfo() const { return m_PrimaryBadBlockInfo_p.Get(); }

  static void StaticInit();
  static bool bDisable_QX;
  // Codes for the first 32 spare words, then room for the end code.
  static constexpr u32 kDefaultMarkWords = 32;
  // The scheme whose first program of a power cycle marks the blocks the scan found bad.
  static constexpr u32 kMarkBadBlockScheme = 88;
  static u16 default_BBmark_16bitsmallpage[kDefaultMarkWords + 1];
  static int s_nBBMarkPages;
  static u32 s_LastFreeCheckBlock;
  static const char* const strSFVerfiyAfterProg;
  static const char* const strSFVerfiyLevel;

 protected:
  StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* nand, bool use8BitBBMarks);
  StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, DEVSECTORGROUPS* groups, StdNandParamsPins* nand,
          NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64, ALGO_TYPE_E type, u64 dieAvailStart,
          u64 dieImgStart, u64 dieAvailEnd, u64 dieImgEnd, u64 devMaxUserSize, bool use8BitBBMarks);

  BadBlockMgr* m_bb_mgr_p = nullptr;
  NANDHardwareAPI* m_pNandAPI = nullptr;
  u32 m_AleStyle;
  u32 m_DevBlocks;
  u32 m_ImgBlocks;
  u32 m_BlkBadMax;
  u64 m_DieAvailStart = 0;
  u64 m_DieImgStart = 0;
  u64 m_DevMaxUserSize = 0;
  u64 m_DieAvailEnd = 0;
  u64 m_DieImgEnd = 0;
  u32 m_BlockSelOffset = 0;
  u64 m_QXStreamPos = ~u64{0};
  NAND_OTP_Info* m_pOTPInfo = nullptr;
  u32 m_PagesPerBlock;
  u32 m_MainWords;
  u32 m_SpareWords;
  u32 m_PageWords = 0;
  u32 m_PageBytes = 0;
  u32 m_read_timeout;
  u32 m_reset_timeout;
  u32 m_WaitStates = 0;
  u32 m_ErrBitsAllowed = 0;
  u32 m_ErrBitsAllowedSF = 0;
  u32 m_ErrBitsLeft[MAX_SOCKET_NUM] = {~0u, ~0u, ~0u, ~0u};
  u32 m_pinCE = PIN_CE;
  u32 m_pinWE = 0;
  u32 m_pinOE = 0;
  u32 m_pinALE = 0;
  u32 m_pinCLE = 0;
  u32 m_pinSE = 0;
  const char* m_pBBSchemeSFName = nullptr;
  u16 m_BusCompMask = 0;
  u16 m_ReadyBit = 0x40;
  u8 m_DataWidth;
  u32 m_BadBlkmarkOffset = 0;
  u16 m_BBMarkCompMask = 0;
  u8 m_VerifyStep = 1;
  bool m_bUse8BitBadBlockMarking;
  bool m_bPerDutCE = false;
  bool m_bCheckBBMarkInDataFile = true;
  bool m_bInitialized = false;
  bool m_bVerifyAfterProg = false;
  bool m_bResetBeforeProgram = false;
  bool m_bResetBeforeRead = false;
  bool m_bForceOTPBlankCheck = false;
  bool m_bReadInPowerCycle = false;
  bool m_bSkipImageMarkCheck = false;
  HostMem<u8> m_PrimaryBadBlockInfo_p;
  HostMem<u8> m_SecondaryBadBlockInfo_p;
  // Per device block, the DUTs on which a page of the scheme's own that reads as a mark went to a mark page
  // in this power cycle.
  std::vector<u8> m_SchemeMarkPageDuts;
  hw::Reg16 m_pDutReadReg[MAX_SOCKET_NUM];
  int m_MarkBadResult = 2;
  int* m_NumBlocksToMark = nullptr;
  u32** m_BlocksToMark = nullptr;
  HostMem<u8> m_pMarkPageBuf;
  int m_MarkPageCount = 0;
  u8* m_pInitialBadBlockInfo = nullptr;
  u32 m_SwitchedOffDuts = 0;
  NandDieInfo* m_pDieInfo = nullptr;
  u8 m_FirstOpFlags = 0xFF;
  u32 m_PendingProgAddr = 0;  // block << 12 | page of the page whose program status is still to be read
  bool m_bProgStatusPending = false;  // a page the processor programmed has its status still to be read
  u32 m_BBSchemeId = 0;
  bool m_bFill00InitialBB = false;
  HostMem<u8> m_pPageFreeStatus;
  HostMem<u16> m_pBlockLastFreeSpaceBgnPage;
  bool m_bSkipFreePages = false;
  bool m_bSkipLastFreeSpace = false;
  u32 m_uSdelayBusyPoll = 0;
  BBMARK_STYLE_E m_BBMarkStyle = BBMARK_DEFAULT;
  u32 m_BBDetection = 0;
  HostMem<u8> m_pPreProgStatus;
  u8 m_ChipECC = 0xF0;
  bool m_bHardwareECC = false;
  bool m_bSafetyIDCheckOff = false;
  u32 m_NumExtraIDs = 0;
  u16 m_ExtraIDs[10] = {};

 private:
  // --- construction ---
  void CtorInit();
  [[noreturn]] void CtorFail(const char* msg);
  // `count` elements of host memory; error 553 with the refusal text when the host has none.
  template <class T>
  HostMem<T> HostMemTake(u32 count, const char* refusal);
  // Only memory the host handed out is ever held, so a held block implies a host.
  template <class T>
  void HostMemFree(T*& mem) {
    if (mem != nullptr) m_FlashProgAPI_p->MemFree(mem);
    mem = nullptr;
  }
  // The one-die table Initialize builds when the device file gives none.
  std::unique_ptr<NandDieInfo[]> m_pOwnDieInfo;

  // --- error reports and the event log (shared by every concern) ---
  [[noreturn]] void Fail(u32 code, u16 line, const char* file, const char* msg);
  [[noreturn]] void FailF(u32 code, u16 line, const char* file, const char* format, ...)
      __attribute__((format(printf, 5, 6)));
  static void EvtLogF(const char* format, ...) __attribute__((format(printf, 1, 2)));

  // --- job settings ---
  static constexpr u32 kMaxAleStyle = 7;
  u32 SFValue(const char* name, u32 preset);
  bool IsSmallPage16() const;
  void TakeBadBlockInfoArrays();
  void InitNandApi();
  void InitStateMachine();
  void InitNandPins();
  void ReadMarkSettings();
  void DefaultMarkTableRebuild(u32 position);
  static void DefaultMarkTableRecode(u16 mask);
  void ConstructScheme();
  void ReadJobSettings();
  void ReadVerifySettings();
  void TakeMarkPageBuf();
  void ReadFreePageSettings();
  void ReadMarkStyle();
  void CompleteDieTable();
  void DebugDeviceNotes();
  void PrepPreProgStatus();
  void ReadSafetyAndEccSettings();
  void DecideStreaming();
  bool FirstOnChipEccBlockFound();
  void ReadExtraIDs();

  // --- bus cycles, addresses, dies (shared by every concern) ---
  // Address cycle k carries bytes[k][dut] to each socket.
  struct DutAddress {
    u16 bytes[5][MAX_SOCKET_NUM];
  };
  void CommandCycle(u8 cmd);
  void AddressCycle(u8 value);
  u16 GangReadCycle() { return m_pNandAPI->m_pDataPort.Get(); }  // inline: blank checks read every word here
  void CeSet(PIN_LEVEL_E level);
  void CePulse();
  void CompareSet(u16 value, u16 mask);
  static u32 AddrCycleCount(u32 aleStyle);
  u32 RowStartIndex() const;
  DutAddress PageAddress(const u32* dieBlocks, u32 page, u32 column) const;
  void AddressCycles(const DutAddress& addr, u32 from);
  u32 DieCount() const;
  int DieOfBlock(u32 block) const;
  const NandDieInfo& DieRangeChecked(u32 die);

  // --- sockets as the host numbers them ---
  static u32 HostSocket(int dut) { return BadBlockMgr::ShownSocket(dut, BadBlockMgr::SocketShown::Reversed); }
  u32 SocketStateOf(int dut);
  void SocketStateTo(int dut, u32 state);
  // Switches DUT d's socket off when it is active; answers whether it did.
  bool SocketPark(int dut);

  // --- failure reports ---
  bool HostFailAnswer(DEV_OP_E op, u8 dutMask, u32 address, u16 data);

  // --- single-socket writes ---
  enum DutWriteResult : u32 { kDutWriteOk = 0, kDutWriteStopped = 1, kDutWriteFailed = 2 };
  u32 ProgramOnePage(u32 block, const u32* dieBlocks, u32 page, const u8* data, u32 words, bool stopCheck);

  // --- power-up, ID check, power-down ---
  void RestoreSwitchedOffDuts();
  void TakeSchemeBlocksToMark();
  void ReportBadBlocksToScheme();
  void ReadIdCommand();
  u16 IdCompareRead(u16 expected);
  u16 MakerAndDeviceIdMismatch(u16* compared);
  static std::string FailedSocketsText(const char* lead, u16 dutMask);
  u8 RescanChanges();

  // --- bad-block scan ---
  struct MarkScan {
    bool lowByteMarks;  // the job's byte order: 8-bit marks on a 16-bit bus sit in the low-order byte
    int badFindings;    // bad marks since the last skipped ID read
    const u16* table;   // mark codes from spare word 0, or none
  };
  enum ScanResult : u32 { kScanFailed = 1, kScanEnded = 2 };
  enum SchemePassResult : u32 { kSchemePassAccepted, kSchemePassRejected, kSchemePassFailed };
  u32 ScanMarks(u8* info, bool lowByteMarks);
  u32 SchemePassVerdict(u8* info);
  u32 DefaultScan(u8* info, bool lowByteMarks);
  const u16* ScanMarkTable();
  // Entries a walk over the table may read: one per spare word, never past the default table's end.
  static u32 MarkTableEntries(const u16* table, u32 spareWords);
  u16 MarkWordCompareMask(bool lowByteMarks) const;
  u32 ScanBlock(u32 block, u8* info, MarkScan& scan);
  u32 OpenMarkColumn(const u32* dieBlocks, u32 page, bool fromSpareStart);
  void NoteBadReadBack(u32 block, u32 page, u16 bad, MarkScan& scan);
  u32 FillMarkPagesWithZeros(u32 block, const u32* dieBlocks, u16 badDuts);
  bool SafetyIdRead(u32 block, bool pageCheck, int* badFindings);
  bool OpenPageForScan(u32 block, const u32* dieBlocks, u32 page, const char* twoCycleFailText,
                       const char* oneCycleFailText);
  void TablePass();
  void PageCheckPass();
  bool PageCheckBlock(u32 block, u16* data, u16* mask, u16* result, int& badFindings);
  u32 SchemeBlockToMark(int dut, int index);

  // --- bad-block marking ---
  void WriteNewBadBlock(int dut, u32 block);
  void CheckSpareMarks(const u8* spare, u32 spareWords, const u16* table, u32 block, u32 page, int dut);
  // The spare area reads as a bad-block mark under the table, or without one under the mark word's rule.
  bool SpareMarkSet(const u8* spare, u32 spareWords, const u16* table);
  bool TableMarkSet(const u8* spare, u32 spareWords, const u16* table, u32& i);
  bool MarkWordInSpare(u32 spareWords);
  bool MarkWordSet(const u8* spare);
  u32 MarkBytes() const;
  bool EightBitMarksOn16() const;
  u32 MarkByteOffset();
  [[noreturn]] void MarkWordReport(u32 block, u32 page);

  // --- program, verify, read, erase, blank check ---
  enum class DataPath { Processor, StateMachine, Streaming };
  // Ways of the page read set-up.
  enum ReadSetupFlags : u32 {
    READ_SETUP_IRQ_MASK = 0x1,      // address and first confirm with external interrupts masked
    READ_SETUP_CONFIRM_AGAIN = 0x2  // a second confirm when the device asks for it
  };

  // Host memory for one operation, given back on every way out of it.
  using HostBuffer = HostMem<u8>;
  // One page as the scheme hands it out, and the sockets that take part in it.
  struct PageData {
    u32 words;
    DATA_MODE_E mode;
    u8* data[MAX_SOCKET_NUM];
    u8 sockets;
  };
  PageData PageDataFetch(ImagePageInfo& window, u32 logBlock, u32 page);
  // The page's step with the sockets that have no data switched off; a page without sockets is skipped.
  template <class Step>
  u32 WithPageSockets(const PageData& p, Step step) {
    if (p.sockets == 0) return ALG_RES_OK;
    const bool restricted = p.sockets != 0xF;
    if (restricted) SetDutsState(p.sockets);
    const u32 result = step();
    if (restricted) SetDutsState(0xFF);
    return result;
  }
  // Words compared when the spare area is left out; error 552 for a page shorter than what is left out.
  u32 ComparedWords(const PageData& p, u32 excludedWords, u32 logBlock, u32 page);
  // A host page buffer of m_PageBytes filled with one value; error 553 when the host has none.
  HostBuffer PageBufferTake(u8 fill);
  // A scan buffer of one u16 entry per bus cycle of a page; error 553 with the refusal text.
  HostMem<u16> ScanBufferTake(const char* refusal);
  // Each initial bad block of every die with its die-relative numbers; op answers false to stop.
  template <class BlockOp>
  void ForEachInitialBadBlock(BlockOp op) {
    bool goOn = true;
    for (u32 die = 0; die < DieCount() && goOn; ++die) {
      SwitchToDie(die, nullptr);
      const NandDieInfo& range = DieRangeChecked(die);
      for (u32 block = range.dwFirstBlock; block <= range.dwLastBlock && goOn; ++block) {
        if (m_PrimaryBadBlockInfo_p[block] == 0) continue;
        u32 dieBlocks[MAX_SOCKET_NUM];
        BlockNumTranslate(block, nullptr, dieBlocks, nullptr);
        goOn = op(block, dieBlocks);
      }
    }
  }

  // The block operation once per die that holds the block, or only on the die that holds it in onlyDut; a
  // non-zero result ends the loop.
  static constexpr int kEveryDut = -1;
  template <class BlockOp>
  u32 ForEachDieOf(u32 block, u32* physBlocks, BlockOp op, int onlyDut = kEveryDut) {
    u32 dieBlocks[MAX_SOCKET_NUM] = {};
    u32 dieOf[MAX_SOCKET_NUM] = {};
    BlockNumTranslate(block, physBlocks, dieBlocks, dieOf);
    for (u32 die = 0; die < DieCount(); ++die) {
      if (onlyDut != kEveryDut && dieOf[onlyDut] != die) continue;
      if (!CheckDieExist(die, dieOf) || !SwitchToDie(die, dieOf)) continue;
      const u32 result = op(dieBlocks);
      if (result != ALG_RES_OK) return result;
    }
    return ALG_RES_OK;
  }
  // Logical blocks first to end - 1, those the host deselected for selectKind left out (kAllBlocks: none),
  // each through the die loop. A stop request ends the walk with ALG_RES_ABORT; a block whose operation fails
  // ends it with failCode (kKeepResult: the operation's own result). The selection is asked once per block,
  // before anything else.
  static constexpr int kAllBlocks = -1;
  static constexpr u32 kKeepResult = 0;
  struct WalkScope {
    bool logicalSelection;  // the selection is asked with the block number itself, not + m_BlockSelOffset
    int onlyDut;            // only the die that holds the block in this socket (kEveryDut: every die)
  };
  static constexpr WalkScope kWholeWalk{false, kEveryDut};
  template <class BlockOp>
  u32 ForEachBlock(u32 first, u32 end, int selectKind, u32 failCode, BlockOp op, WalkScope scope = kWholeWalk) {
    const u32 selOffset = scope.logicalSelection ? 0 : m_BlockSelOffset;
    for (u32 block = first; block < end; ++block) {
      if (selectKind != kAllBlocks &&
          !m_FlashProgAPI_p->BlockEnableGet(static_cast<u32>(selectKind), block + selOffset))
        continue;
      if (m_FlashProgAPI_p->SysEvtChk() != 0) return ALG_RES_ABORT;
      u32 phys[MAX_SOCKET_NUM] = {block, block, block, block};
      const u32 result =
          ForEachDieOf(block, phys, [&](u32* dieBlocks) { return op(block, phys, dieBlocks); }, scope.onlyDut);
      if (result != ALG_RES_OK) return failCode == kKeepResult ? result : failCode;
    }
    return ALG_RES_OK;
  }
  DataPath PathChoose(const ImagePageInfo* window);
  // What program and verify do on each data path, then on the OTP pages; failResult when the closing reset fails.
  struct PathOps {
    u32 (StdNand::*processor)(ImagePageInfo&);
    u32 (StdNand::*stateMachine)(ImagePageInfo&);
    DEV_OP_E op;  // the streamed operation
    u32 (StdNand::*otp)(ImagePageInfo&);
    u32 failResult;
  };
  u32 OnDataPath(ImagePageInfo& window, const PathOps& ops);
  u32 FirstProgramWork();
  u32 ProgramPage_Std(ImagePageInfo& window, u32 logBlock, u32* dieBlocks, u32 page);
  u32 ProgramPageCycles(u32 logBlock, u32* dieBlocks, u32 page, DATA_MODE_E mode, u8** data, u32 words);
  // The page the processor just confirmed has its status in the devices, to be read once.
  void ProcessorProgramPending(u32 logBlock, u32 page) {
    m_PendingProgAddr = DeviceAddrCompute(logBlock, page);
    m_bProgStatusPending = true;
  }
  // Pages a scheme builds itself (outside the host's window) are not image data and are not checked.
  void ImageMarkCheck(const ImagePageInfo& window, u32 words, u8** data, DATA_MODE_E mode, u32 logBlock, u32 page);
  bool IsMarkPage(u32 logBlock, u32 page);
  void SchemeMarkPageNote(u32 logBlock, u8 duts);
  u16 StatusPassCompareSet();
  u16 ProgramStatusPoll();
  u32 ProgramFailJudge(u16 mask, u32 address, u16 compareValue);
  bool FreeTablesCover(u32 logBlock) const;
  bool PageFreeBitGet(u32 logBlock, u32 page) const;
  void PageFreeBitSet(u32 logBlock, u32 page, bool isFree);
  void LastFreeSpaceFind(u32 logBlock);
  u32 PreProgBlock(ImagePageInfo& window, u32 index, u8* buffer);
  u32 PreProgImageFetch(u32 block, u8* buffer, u32 bytes);
  u64 ImageBlockAddress(u32 block);
  u32 VerifyBound();
  void BlockAllowancesSet(u32 logBlock);
  u32 PageReadSetup(u32 logBlock, u32* dieBlocks, u32 page, u32 flags);
  u32 VerifyPage_Std(ImagePageInfo& window, u32 logBlock, u32* dieBlocks, u32 page, u32 excludedWords);
  u16 PerDutCompareWord(u8* const* expected, u32 word);
  u16 BitErrorJudge(u32 logBlock, u32 page, int dut, u32 count, u16 result);
  int ReadDut();
  u32 ReadPage(ImagePageInfo& window, u32 logBlock, u32* dieBlocks, u32 page);
  void DataPortRead(u8* dst, u32 words);
  u32 EraseFullDeviceBlock(u32 block);
  u16 EraseStatusPoll(u32 limit);
  // The window a scheme that disturbs the blank check is asked through, over a two-page buffer of its own;
  // without such a scheme the window holds no data.
  struct BlankWindow {
    HostBuffer buffer;
    ImagePageInfo window{};
  };
  BlankWindow BlankWindowTake();
  u32 BlankCheckBlocks(ImagePageInfo& window, u32 selOffset, u32 (StdNand::*checkBlock)(u32, u32*));
  u32 BlankCheckBlock_Std(u32 logBlock, u32* dieBlocks);
  u32 BlankCheckPage_Std(u32 logBlock, u32* dieBlocks, u32 page);

  // --- state-machine data path ---
  static constexpr u32 kNoRunPending = ~u32{0};
  // What the runs started so far leave to collect, and what the programs of this power cycle compared.
  struct SmPipeline {
    bool progRunPending = false;         // the program status still to be read is the state machine's
    u32 comparePage = kNoRunPending;     // page of the compare run still to be collected
    bool blockAllOnSm = false;           // every page of the block so far went through a state-machine run
    u32 progBlock = kNoRunPending;       // block of the last ProgramBlock_SM, whose dies may follow
    std::vector<bool> interleavedVerified;  // logical blocks programmed with interleaved verify
  };
  SmPipeline m_Sm;
  static constexpr u8 kFirstProgramPending = 0x01;  // m_FirstOpFlags: no program yet in this power cycle
  void SmDataSetUp();
  // Every run sets the page's address in its buffer's set and the compare mask itself; the start writes the
  // count.
  void SmRunSetUp(const u32* dieBlocks, u32 page, bool buffer1);
  void BlockBudgetsSet(u32 logBlock);
  u32 SmBlocks(ImagePageInfo& window, u32 end, u32 failCode, u32 (StdNand::*blockOp)(ImagePageInfo&, u32, u32*));
  void InterleavedVerifiedSet(u32 logBlock, bool verified);
  bool SeparateVerifySkippable(u32 first, u32 end);
  u32 ProgramPage_SM(ImagePageInfo& window, u32 logBlock, u32* dieBlocks, u32 page, bool& buffer1);
  void PerSocketPageProgram(u32 logBlock, u32* dieBlocks, u32 page, u8** data, u32 words);
  u32 VerifyPage_SM(ImagePageInfo& window, u32 logBlock, u32* dieBlocks, u32 page, u32 excludedWords,
                    bool& buffer1);
  u32 SmCompareCollect(u32 logBlock);
  void SmCompareClear();
  u32 BlankCheckBlock_SM(u32 logBlock, u32* dieBlocks);
  // --- streaming data path ---
  struct QxOpInfo {
    const char* label;
    u32 failResult;
  };
  // One streamed window: byte counts relative to the page RAM, pages of the window the stream has passed.
  struct QxStream {
    DEV_OP_E op = DEV_OP_NONE;
    u32 failResult = 0;
    bool crcPass = false;
    int loaded = 0;  // bytes the mass-storage engine was told to load
    int needed = 0;  // bytes the next page needs loaded
    int spare = 0;
    int start = 0;   // needed at the window's first byte
    u32 bramAddr = 0;
    u32 units = 0;   // 512-byte units loaded by this call
    u32 pagesDone = 0;
    u32 runPage = kNoRunPending;  // page of the run still to be collected
  };
  QxOpInfo QxOpOf(DEV_OP_E op);
  u32 QxBlock(ImagePageInfo& window, QxStream& s, u32 block);
  u32 QxStreamBlock(ImagePageInfo& window, QxStream& s, u32 block, u32* dieBlocks, u32 excluded);
  void QxPageAhead(QxStream& s);
  void QxPassPage(ImagePageInfo& window, QxStream& s, bool checkCode);
  void QxCheckCodePass(ImagePageInfo& window, QxStream& s);
  void QxPageData(ImagePageInfo& window, u32 block, u32 page, DATA_MODE_E& mode, u8** data);
  u32 QxRunCollect(QxStream& s, u32 block, bool handle, const char* failText);
  u32 QxPageStart(QxStream& s, u32 block, u32* dieBlocks, u32 page, DATA_MODE_E mode, u8** data, u32 words,
                  bool buffer1);

  // --- OTP pages ---
  enum class OtpOp { Program, Verify, Read, BlankCheck };
  struct OtpData {
    u8* data;   // the sector's place in the window; none for the blank check
    u32 words;  // the sector's length in bus words
  };
  u32 OtpPages(ImagePageInfo* window, OtpOp op);
  bool OtpEntryTaken(const ImagePageInfo* window, const NAND_OTP_ENTRY& entry);
  bool SectorSpan(u32 sector, u64& start, u64& words);
  OtpData OtpDataOf(const ImagePageInfo* window, const NAND_OTP_ENTRY& entry, u32 index);
  u32 OtpPage(OtpOp op, const NAND_OTP_ENTRY& entry, u32* dieBlocks, const OtpData& place, bool firstAccessWait);
  u32 OtpPageCompare(const OtpData& place, u32 address, DEV_OP_E op, u32 failResult);
};
