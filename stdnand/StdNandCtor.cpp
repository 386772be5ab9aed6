// The object itself: construction in the pool, the common construction tail, destruction and the small
// operations that need no device.
#include <algorithm>
#include <cstddef>
#include <iterator>

#include "SourcePos.h"
#include "alg/LM_Phapi.h"
#include "device/ModuleConfig.h"
#include "ose/Ose.h"
#include "stdnand/StdNand.h"

namespace {
// Builds the object in a pool buffer and takes it down again. Each CreateObj, directly or through
// another overload, asks PoolBuffer for the space and constructs in place. Both constructors copy
// the device parameters, then share CtorInit for the values derived from them and CtorFail for a
// configuration they refuse. The hardware interface and the scheme do not exist yet at that point:
// Initialize creates them and the destructor releases them. StaticInit resets class-wide data that
// outlives an object.
constexpr char kSrcFile[] = "..\\stdnand.cpp";

constexpr u32 kPinA9 = 169;
// The address pins an older-form parameter set has on a per-socket chip-enable adapter.
constexpr u32 kLegacyPinALE = 165;
constexpr u32 kLegacyPinCLE = 164;
constexpr u32 kLegacyPinSE = kPinA9;
constexpr u32 kLegacyPinWE = 166;
constexpr u32 kLegacyPinOE = 167;

// The pool holds the algorithm, its hardware interface and one scheme at the same time.
constexpr std::size_t kPoolGrain = alignof(std::max_align_t);
// Rounds up to the grain: with a grain of 16, 100 becomes 112 and 112 stays.
constexpr std::size_t PoolBytes(std::size_t n) { return (n + kPoolGrain - 1) / kPoolGrain * kPoolGrain; }
static_assert(PoolBytes(sizeof(StdNand)) + PoolBytes(sizeof(NANDHardwareAPI)) +
                      PoolBytes(BadBlockMgr::kSchemeBudget) <=
                  QM_HEAP_BUFF_SIZE,
              "the algorithm, the NAND hardware interface and the scheme budget must fit the pool together");

bool IsPerDutCEAdapter(u32 adapter) {
  return std::find(ADAPTERS_PER_SOCKET_CE.begin(), ADAPTERS_PER_SOCKET_CE.end(), adapter) !=
         ADAPTERS_PER_SOCKET_CE.end();
}

void* PoolBuffer() { return LM_Phapi::AlignedBufGet(sizeof(StdNand)); }
}  // namespace

namespace {
// The constant copy from which StaticInit restores the static table, which Initialize may rewrite
// for a job's own mark position or mask.
constexpr u16 kDefaultBBmark16bitSmallPage[StdNand::kDefaultMarkWords + 1] = {
    SPMARK_WORD_NOTFF_BAD, SPMARK_NO_CHECK, SPMARK_NO_CHECK, SPMARK_NO_CHECK, SPMARK_NO_CHECK, SPMARK_NO_CHECK,
    SPMARK_END};
}  // namespace

bool StdNand::bDisable_QX = false;
u16 StdNand::default_BBmark_16bitsmallpage[kDefaultMarkWords + 1] = {
    SPMARK_WORD_NOTFF_BAD, SPMARK_NO_CHECK, SPMARK_NO_CHECK, SPMARK_NO_CHECK, SPMARK_NO_CHECK, SPMARK_NO_CHECK,
    SPMARK_END};
int StdNand::s_nBBMarkPages = -1;

// The class data as a freshly loaded module holds it: a job of an earlier load leaves nothing behind.
void StdNand::StaticInit() {
  bDisable_QX = false;
  std::copy(std::begin(kDefaultBBmark16bitSmallPage), std::end(kDefaultBBmark16bitSmallPage),
            default_BBmark_16bitsmallpage);
  s_nBBMarkPages = -1;
  // No block has this number, so the first block CheckBlockFreePages meets is not taken for one
  // already analysed.
  s_LastFreeCheckBlock = ~u32{0};
}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* nand, bool use8BitBBMarks)
    : FlashAlg64(parms, pins, sectors, nullptr, nullptr),
      m_AleStyle(nand->dwAleStyle),
      m_DevBlocks(nand->dwDevBlocks),
      m_ImgBlocks(nand->dwImgBlocks),
      m_BlkBadMax(nand->dwBlkBadMax),
      m_PagesPerBlock(nand->dwPagesPerBlock),
      m_MainWords(nand->dwMainWords),
      m_SpareWords(nand->dwSpareWords),
      m_read_timeout(nand->dwReadTimeout),
      m_reset_timeout(nand->dwResetTimeout),
      m_DataWidth(parms->ucDataWidth),
      m_bUse8BitBadBlockMarking(use8BitBBMarks) {
  m_AlgoType = ALGO_TYPE_STDNAND;
  CtorInit();
  // CtorInit has to come first, since it sets m_bPerDutCE from the adapter. This parameter form
  // names no pins, so only adapters with a chip enable per socket are accepted, and the fixed pin
  // numbers below apply to them.
  if (!m_bPerDutCE) CtorFail("Obsolete ctor used; please use Parameterset with Pins");
  m_pinALE = kLegacyPinALE;
  m_pinCLE = kLegacyPinCLE;
  m_pinSE = kLegacyPinSE;
  m_pinWE = kLegacyPinWE;
  m_pinOE = kLegacyPinOE;
}

// The four die limits and the size are neighbours of one type, so the compiler will not notice
// swapped arguments. The order is both starts, then both ends, each time available before image.
StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, DEVSECTORGROUPS* groups,
                 StdNandParamsPins* nand, NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64,
                 ALGO_TYPE_E type, u64 dieAvailStart, u64 dieImgStart, u64 dieAvailEnd, u64 dieImgEnd,
                 u64 devMaxUserSize, bool use8BitBBMarks)
    : FlashAlg64(parms, pins, sectors, groups, parms64),
      m_AleStyle(nand->dwAleStyle),
      m_DevBlocks(nand->dwDevBlocks),
      m_ImgBlocks(nand->dwImgBlocks),
      m_BlkBadMax(nand->dwBlkBadMax),
      m_DieAvailStart(dieAvailStart),
      m_DieImgStart(dieImgStart),
      m_DevMaxUserSize(devMaxUserSize),
      m_DieAvailEnd(dieAvailEnd),
      m_DieImgEnd(dieImgEnd),
      m_BlockSelOffset(nand->dwBlockSelOffset),
      m_pOTPInfo(otp),
      m_PagesPerBlock(nand->dwPagesPerBlock),
      m_MainWords(nand->dwMainWords),
      m_SpareWords(nand->dwSpareWords),
      m_read_timeout(nand->dwReadTimeout),
      m_reset_timeout(nand->dwResetTimeout),
      m_WaitStates(nand->ucWaitStates),
      m_pinCE(nand->dwPinCE),
      m_pinWE(nand->dwPinWE),
      m_pinOE(nand->dwPinOE),
      m_pinALE(nand->dwPinALE),
      m_pinCLE(nand->dwPinCLE),
      m_pinSE(nand->dwPinSE),
      m_pBBSchemeSFName(nand->pBBSchemeSFName),
      m_DataWidth(parms->ucDataWidth),
      m_bUse8BitBadBlockMarking(use8BitBBMarks),
      m_pDieInfo(dies) {
  // Set before CtorInit, which adds a flag bit to it; the other order would wipe that bit out.
  m_AlgoType = type;
  CtorInit();
  if (parms->dwAdapter == ADAPTER_SE_A9 && m_pinSE != kPinA9)
    CtorFail("m_pinSE must be pin A9 (169) on this adapter");
}

void StdNand::CtorInit() {
  ose::dbgprintf("StdNand CtorInit\n");
  m_AlgoType |= ALGO_TYPE_ALIGNED_BUF_FLAG;
  const BBMarkRule rule = BBMarkRuleGet(*m_DevParms_p, m_bUse8BitBadBlockMarking);
  m_BadBlkmarkOffset = rule.offset;
  m_BusCompMask = rule.compareMask;
  m_bResetBeforeProgram = (m_DevParms_p->dwResetFlags & RSTF_BEFORE_PROGRAM) != 0;
  m_bResetBeforeRead = (m_DevParms_p->dwResetFlags & RSTF_BEFORE_READ) != 0;
  m_bPerDutCE = IsPerDutCEAdapter(m_DevParms_p->dwAdapter);
  // Both arrays start zeroed with one entry per socket, so no socket has a count or a list yet.
  m_NumBlocksToMark = new int[MAX_SOCKET_NUM]();
  m_BlocksToMark = new u32*[MAX_SOCKET_NUM]();
  m_PageWords = m_MainWords + m_SpareWords;
  // A 16-bit page of 1024 + 32 words has 1056 words and 2112 bytes; an 8-bit page has as many
  // bytes as words.
  m_PageBytes = m_PageWords * (m_DataWidth / 8u);
}

// The destructor does not run for an object whose constructor fails: what CtorInit took goes back first.
void StdNand::CtorFail(const char* msg) {
  delete[] m_BlocksToMark;
  delete[] m_NumBlocksToMark;
  m_BlocksToMark = nullptr;
  m_NumBlocksToMark = nullptr;
  ExcErrorMsg(ALG_ERR_CONFIG, SRC_POS, msg);
}

StdNand::~StdNand() {
  ose::dbgprintf("StdNand dtor\n");
  // Both pointers can still be null here, when Initialize never ran or ended early. The objects go
  // back through their own DeleteObj, not through delete.
  if (m_pNandAPI != nullptr) m_pNandAPI->DeleteObj();
  if (m_bb_mgr_p != nullptr) m_bb_mgr_p->DeleteObj();
  m_pNandAPI = nullptr;
  m_bb_mgr_p = nullptr;
  delete[] m_BlocksToMark;
  delete[] m_NumBlocksToMark;
  m_BlocksToMark = nullptr;
  m_NumBlocksToMark = nullptr;
  // Normally released at power-down; a module unloaded while powered must not leak it.
  delete[] m_pInitialBadBlockInfo;
  m_pInitialBadBlockInfo = nullptr;
}

// The language calls this form when a constructor throws inside the placement new of CreateObj,
// and it gives the pool buffer back. The first argument is not needed, as both are the same
// address.
void StdNand::operator delete(void*, void* buffer) { LM_Phapi::AlignedBufFree(buffer); }

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* nand,
                            bool use8BitBBMarks) {
  void* buffer = PoolBuffer();
  // A refused buffer shows as a null result and no constructor runs, so the caller must check for
  // it.
  if (buffer == nullptr) return nullptr;
  return new (buffer) StdNand(parms, pins, sectors, nand, use8BitBBMarks);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* nand,
                            u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd, u32 devMaxUserSize,
                            bool use8BitBBMarks) {
  // Passes no OTP data and no die table; with null dies, CompleteDieTable later builds a table for
  // one die.
  return CreateObj(parms, pins, sectors, nand, nullptr, nullptr, dieAvailStart, dieImgStart, dieAvailEnd, dieImgEnd,
                   devMaxUserSize, use8BitBBMarks);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* nand,
                            NAND_OTP_Info* otp, u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd,
                            u32 devMaxUserSize, bool use8BitBBMarks) {
  return CreateObj(parms, pins, sectors, nand, otp, nullptr, dieAvailStart, dieImgStart, dieAvailEnd, dieImgEnd,
                   devMaxUserSize, use8BitBBMarks);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* nand,
                            NAND_OTP_Info* otp, NandDieInfo* dies, u32 dieAvailStart, u32 dieImgStart,
                            u32 dieAvailEnd, u32 dieImgEnd, u32 devMaxUserSize, bool use8BitBBMarks) {
  void* buffer = PoolBuffer();
  if (buffer == nullptr) return nullptr;
  // This form has sectors but no sector groups and no 64-bit parameters, while the next one has
  // groups and no sectors. The 32-bit die limits widen to 64 bits in the call.
  return new (buffer) StdNand(parms, pins, sectors, nullptr, nand, otp, dies, nullptr, ALGO_TYPE_STDNAND,
                              dieAvailStart, dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize, use8BitBBMarks);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* nand,
                            NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64, ALGO_TYPE_E type,
                            u64 dieAvailStart, u64 dieImgStart, u64 dieAvailEnd, u64 dieImgEnd, u64 devMaxUserSize,
                            bool use8BitBBMarks) {
  void* buffer = PoolBuffer();
  if (buffer == nullptr) return nullptr;
  return new (buffer) StdNand(parms, pins, nullptr, groups, nand, otp, dies, parms64, type, dieAvailStart,
                              dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize, use8BitBBMarks);
}

bool StdNand::IsSupported(ALG_SUPPORT_QUERY_E query, void** out) {
  if (out != nullptr) *out = nullptr;
  switch (query) {
    case ALG_SUPPORT_QUERY_IMAGE_PAGING:
      return true;
    case ALG_SUPPORT_QUERY_QUORILEX:
      // InitNandApi creates m_pNandAPI and DecideStreaming settles bDisable_QX, so this query
      // belongs after Initialize; without the interface it ends in Fail.
      if (m_pNandAPI == nullptr) Fail(ALG_ERR_CONFIG, SRC_POS, nullptr);
      return !bDisable_QX && m_pNandAPI->IsQXSupported();
  }
  return false;
}

u32 StdNand::Protect() {
  ose::dbgprintf("StdNand::Protect()\n");
  // No protection work is done: this method and the two below select die 0 again and return 0. On
  // a single-die package SwitchToDie returns at once, so even that changes nothing.
  SwitchToDie(0, nullptr);
  return 0;
}

u32 StdNand::VerifySecProt() {
  SwitchToDie(0, nullptr);
  return 0;
}

u32 StdNand::ReadSecProt() {
  SwitchToDie(0, nullptr);
  return 0;
}

void StdNand::Fail(u32 code, u16 line, const char* file, const char* msg) {
  // The host gets the error first; ExcErrorMsg takes over when there is no host interface or
  // ExceptionThrow returns. Callers count on not coming back: DefaultMarkTableRebuild, for one,
  // goes straight on to index its table.
  if (m_FlashProgAPI_p != nullptr) m_FlashProgAPI_p->ExceptionThrow(code, line, file, msg);
  ExcErrorMsg(code, line, file, msg);
}
