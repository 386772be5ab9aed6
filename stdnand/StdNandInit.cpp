// Initialize: host memory, the NAND hardware interface, the scheme, and every job setting StdNand obeys.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "SourcePos.h"
#include "alg/LM_Phapi.h"
#include "ose/Ose.h"
#include "bbm/BBMgr_None.h"
#include "bbm/BBMgr_Skip.h"
#include "stdnand/StdNand.h"

namespace {
// Takes the object from constructed to ready for a job: host memory, the hardware interface, the
// bad block scheme and the job settings. Initialize runs a fixed chain in which later steps use
// what earlier ones stored; the scheme needs the mark settings, and DecideStreaming needs the
// free-page, ECC and scheme answers. SFValue reads each setting with a preset. Some unusable
// values end in Fail or FailF, while others are passed over and the preset stays. On a repeated
// call buffers already held are kept, apart from m_pPreProgStatus, which is taken anew.
constexpr char kSrcFile[] = "..\\stdnand.cpp";
constexpr char kBuildTime[] = __DATE__ " " __TIME__;

constexpr u32 kInfoIndexUnused = 19;
constexpr u32 kHwRegFirstDutReadBack = 13;
constexpr u32 kJobTypeProgram = 1;
constexpr u32 kMaxExtraIDs = 10;
// The FPGA counts bit errors per socket in 4 bits, and 15 also stands for "15 or more".
constexpr u32 kMaxErrBitsAllowed = 14;
constexpr u32 kSmallPageMainWords = 1024;
// This mask takes all 16 bits out of the comparison, so ReadMarkSettings does not accept it.
constexpr u16 kNoMarkMask = 0xFFFF;
// A set mask bit is not compared, so 0xFF00 leaves the low byte. MarkCodeForMask pairs that low
// byte with the BYTE1 codes and the high byte with the BYTE0 codes.
constexpr u16 kMaskLowByteCompared = 0xFF00;
constexpr u16 kMaskHighByteCompared = 0x00FF;

bool IsBadMarkCode(u16 code) {
  return code == SPMARK_WORD_NOTFF_BAD || code == SPMARK_BYTE1_NOTFF_BAD || code == SPMARK_BYTE0_NOTFF_BAD;
}
bool IsGoodMarkCode(u16 code) {
  return code == SPMARK_WORD_FF_GOOD || code == SPMARK_BYTE1_FF_GOOD || code == SPMARK_BYTE0_FF_GOOD;
}

// The code of the same kind (good or bad) that compares what the mask leaves; other masks keep the code.
u16 MarkCodeForMask(u16 code, u16 mask) {
  const bool bad = IsBadMarkCode(code);
  // SPMARK_NO_CHECK and SPMARK_END are neither kind and pass through, so recoding a table changes
  // only its mark entries.
  if (!bad && !IsGoodMarkCode(code)) return code;
  switch (mask) {
    case 0:
      return bad ? SPMARK_WORD_NOTFF_BAD : SPMARK_WORD_FF_GOOD;
    case kMaskLowByteCompared:
      return bad ? SPMARK_BYTE1_NOTFF_BAD : SPMARK_BYTE1_FF_GOOD;
    case kMaskHighByteCompared:
      return bad ? SPMARK_BYTE0_NOTFF_BAD : SPMARK_BYTE0_FF_GOOD;
    default:
      return code;
  }
}
}  // namespace

// These strings are the keys handed to the host to look the settings up, so changing the wording
// changes which setting is read.
const char* const StdNand::strSFVerfiyAfterProg = "Verify After Programming";
const char* const StdNand::strSFVerfiyLevel = "Verify Level";

void StdNand::Initialize() {
  ose::dbgprintf("*******StdNand was built at %s*******************\n", kBuildTime);
  TakeBadBlockInfoArrays();
  KVAlgorithm::Initialize();
  InitNandApi();
  // Has to precede ConstructScheme, which hands m_BlkBadMax to the scheme and may then replace the
  // mark offset read here.
  ReadMarkSettings();
  m_uSdelayBusyPoll = BusyPollDelayUsGet(*m_DevParms_p);
  ose::dbgprintf("m_uSdelayBusyPoll = #%d(uS)\n", static_cast<int>(m_uSdelayBusyPoll));
  if (m_pNandAPI->SpeedUpInstalled()) InitStateMachine();
  InitNandPins();
  BadBlockMgr::GetAllBBSchemes();
  // A scheme from an earlier call is kept. m_bInitialized is set only once ConstructScheme has
  // obtained a scheme, so a failed construction ends on the next line.
  if (m_bb_mgr_p == nullptr) ConstructScheme();
  if (!m_bInitialized) Fail(ALG_ERR_SETTING, SRC_POS, "Initialization failed");
  m_FlashProgAPI_p->InfoStringGet(kInfoIndexUnused);
  ReadJobSettings();
  // Sockets 0 to 3 read back through registers 13 to 16.
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    m_pDutReadReg[dut] = hw::Reg16(m_FlashProgAPI_p->HWRegAddrGet(kHwRegFirstDutReadBack + dut));
  m_ReadyBit = ReadyBitMaskGet(*m_DevParms_p);
  ose::dbgprintf("Ready Bit status is 0x%X\n", static_cast<unsigned>(m_ReadyBit));
  ReadVerifySettings();
  TakeMarkPageBuf();
  ReadFreePageSettings();
  ReadMarkStyle();
  CompleteDieTable();
  DebugDeviceNotes();
  PrepPreProgStatus();
  Post2EvtLog("While an addressed error report, The address is formatted as:\n");
  Post2EvtLog("BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n");
  // Must come before DecideStreaming, whose on-chip ECC search depends on the m_bHardwareECC value
  // read here.
  ReadSafetyAndEccSettings();
  DecideStreaming();
  ReadExtraIDs();
}

template <class T>
HostMem<T> StdNand::HostMemTake(u32 count, const char* refusal) {
  HostMem<T> memory(m_FlashProgAPI_p, count);
  // count is in elements, not bytes. An empty result goes to Fail, so callers use the memory
  // without a check of their own.
  if (!memory) Fail(ALG_ERR_SETTING, SRC_POS, refusal);
  return memory;
}
// The template body is visible in this file alone, so another element type needs its own line here
// before other files can use it.
template HostMem<u8> StdNand::HostMemTake<u8>(u32, const char*);
template HostMem<u16> StdNand::HostMemTake<u16>(u32, const char*);

void StdNand::TakeBadBlockInfoArrays() {
  if (!m_PrimaryBadBlockInfo_p)
    m_PrimaryBadBlockInfo_p = HostMemTake<u8>(m_DevBlocks, "No enough memory m_PrimaryBadBlockInfo_p");
  if (!m_SecondaryBadBlockInfo_p)
    m_SecondaryBadBlockInfo_p = HostMemTake<u8>(m_DevBlocks, "No enough memory m_SecondaryBadBlockInfo_p");
}

void StdNand::InitNandApi() {
  if (m_pNandAPI == nullptr) m_pNandAPI = NANDHardwareAPI::CreateObj();
  if (m_pNandAPI->Initialize(m_FlashProgAPI_p, m_bPerDutCE) != 0)
    Fail(ALG_ERR_CONFIG, SRC_POS, "NandAPI initialize failed");
}

void StdNand::InitStateMachine() {
  NAND_API_PARMS parms;
  // Built first, because an invalid m_AleStyle ends in Fail here, before the FPGA defaults are
  // set.
  InitAPIParams(&parms);
  m_pNandAPI->SetFPGADefaults();
  m_pNandAPI->SM_InitNandParameters(&parms);
}

void StdNand::InitNandPins() {
  m_pNandAPI->InitPins(static_cast<PIN_NAME_E>(m_pinCE), static_cast<PIN_NAME_E>(m_pinWE),
                       static_cast<PIN_NAME_E>(m_pinOE), static_cast<PIN_NAME_E>(m_pinALE),
                       static_cast<PIN_NAME_E>(m_pinCLE));
}

u32 StdNand::SFValue(const char* name, u32 preset) {
  // The preset stays in value when the host writes nothing, so it acts as the default for a
  // setting the job lacks.
  u32 value = preset;
  m_FlashProgAPI_p->SFValueGet(name, &value);
  return value;
}

bool StdNand::IsSmallPage16() const { return m_DataWidth == 16 && m_MainWords < kSmallPageMainWords; }

void StdNand::ReadMarkSettings() {
  const u32 maxBad = SFValue("BB: max allowed", m_BlkBadMax);
  // A limit that is not below the device's block count is passed over, and the parameter set's
  // figure stays.
  if (maxBad < m_DevBlocks) m_BlkBadMax = maxBad;
  const u32 position = SFValue("BB: mark position", m_BadBlkmarkOffset);
  if (position < m_SpareWords) {
    // The rebuild comes before the recoding below: it writes a whole-word code, which
    // DefaultMarkTableRecode then narrows to the byte the mask leaves.
    if (IsSmallPage16()) DefaultMarkTableRebuild(position);
    m_BadBlkmarkOffset = position;
  }
  m_BBMarkCompMask = m_BusCompMask;
  const u32 mask = SFValue("BB: mark mask", m_BusCompMask);
  // The mask counts only on devices wider than 8 bits that do not use 8-bit marks. On a small page
  // 0xFF00, for example, turns SPMARK_WORD_NOTFF_BAD in the table into SPMARK_BYTE1_NOTFF_BAD.
  if (mask != kNoMarkMask && m_DataWidth > 8 && !m_bUse8BitBadBlockMarking) {
    m_BBMarkCompMask = static_cast<u16>(mask);
    if (IsSmallPage16()) DefaultMarkTableRecode(m_BBMarkCompMask);
  }
  ose::dbgprintf("m_BlkBadMax = #%d, m_BadBlkmarkOffset = #%d, m_BBMarkCompMask = 0x%X\n",
                 static_cast<int>(m_BlkBadMax), static_cast<int>(m_BadBlkmarkOffset),
                 static_cast<unsigned>(m_BBMarkCompMask));
}

// The table's last entry is its end, so the mark fits only in the spare words before it.
void StdNand::DefaultMarkTableRebuild(u32 position) {
  // The caller checked the position against the spare area, which can be longer than this table,
  // so the table's own bound is tested before anything is written.
  if (position >= kDefaultMarkWords)
    FailF(ALG_ERR_SETTING, SRC_POS, "\"BB: mark position\" %u beyond the %u words of the default bad block mark table",
          static_cast<unsigned>(position), static_cast<unsigned>(kDefaultMarkWords));
  for (u32 i = 0; i < kDefaultMarkWords; ++i) default_BBmark_16bitsmallpage[i] = SPMARK_NO_CHECK;
  default_BBmark_16bitsmallpage[kDefaultMarkWords] = SPMARK_END;
  default_BBmark_16bitsmallpage[position] = SPMARK_WORD_NOTFF_BAD;
}

void StdNand::DefaultMarkTableRecode(u16 mask) {
  for (u32 i = 0; i < kDefaultMarkWords; ++i)
    default_BBmark_16bitsmallpage[i] = MarkCodeForMask(default_BBmark_16bitsmallpage[i], mask);
}

void StdNand::ConstructScheme() {
  // Filled by position, so the order must follow the members of BB_SCHEME_PARAMS. The die limits
  // and the user size are cut to their low 32 bits.
  BadBlockMgr::BB_SCHEME_PARAMS params = {m_DevBlocks,
                                          m_ImgBlocks,
                                          m_PagesPerBlock,
                                          m_BlkBadMax,
                                          m_MainWords,
                                          m_SpareWords,
                                          m_FlashProgAPI_p,
                                          m_DevParms_p->ucDataWidth,
                                          static_cast<u32>(m_DieAvailStart),
                                          static_cast<u32>(m_DieImgStart),
                                          static_cast<u32>(m_DieAvailEnd),
                                          static_cast<u32>(m_DieImgEnd),
                                          static_cast<u32>(m_DevMaxUserSize)};
  m_bb_mgr_p = BadBlockMgr::Construct(&params, m_pBBSchemeSFName);
  if (m_bb_mgr_p == nullptr) return;
  const u32 offset = m_bb_mgr_p->GetBadBlockMarkOffset();
  // A nonzero offset from the scheme wins over the job's mark position, as this runs after
  // ReadMarkSettings. Only the low byte is kept, so 0x105 would become 5.
  if (offset != 0) m_BadBlkmarkOffset = offset & 0xFF;
  m_bb_mgr_p->Initialize();
  m_bb_mgr_p->NewImageDataNotify();
  m_bInitialized = true;
}

void StdNand::ReadJobSettings() {
  m_bCheckBBMarkInDataFile = SFValue("Check BB Marker In DataFile", 1) != 0;
  const u32 errBits = SFValue("Error bits allowed in one page", 0);
  EvtLogF("Error bits allowed in one page=%d", static_cast<int>(errBits));
  if (errBits > kMaxErrBitsAllowed)
    FailF(ALG_ERR_SETTING, SRC_POS, "Error bits allowed in one page exceeds maximum of %d",
          static_cast<int>(kMaxErrBitsAllowed));
  m_ErrBitsAllowed = errBits;
  m_ErrBitsAllowedSF = errBits;
  m_bForceOTPBlankCheck = SFValue("Force OTP Blank Check", 0) != 0;
  if (m_bForceOTPBlankCheck) ose::dbgprintf("Force OTP Blank Check Enabled \n");
  m_BBSchemeId = SFValue("Bad block handling type", BBMgr_Skip::kId);
  if (m_BBSchemeId == BBMgr_None::kId)
    ose::dbgprintf("Erase Bad Blocks will be allowed in EraseFullDevice as None BBM selected.\n");
  m_bFill00InitialBB = SFValue("Fill00 to Initial BB", 0) != 0;
  if (m_bFill00InitialBB) {
    if (m_FlashProgAPI_p->JobTypeGet() != kJobTypeProgram)
      Fail(ALG_ERR_SETTING, SRC_POS, "\"Fill00 to Initial BB\" can only be used in Program Job");
    ose::dbgprintf("For intial bad blocks, Fill main area of the pages which exist BB mark to 0x00\n");
  }
}

void StdNand::ReadVerifySettings() {
  const u32 afterProg = SFValue(strSFVerfiyAfterProg, 0);
  EvtLogF("%s=%d", strSFVerfiyAfterProg, static_cast<int>(afterProg));
  if (afterProg > 1) FailF(ALG_ERR_SETTING, SRC_POS, "Unexpected setting for %s", strSFVerfiyAfterProg);
  m_bVerifyAfterProg = afterProg == 1;
  // m_VerifyStep is 100 divided by the level, so 25 gives 4. Any level other than the four cases,
  // such as 0 or 75, ends in FailF.
  const u32 level = SFValue(strSFVerfiyLevel, 100);
  EvtLogF("%s=%d", strSFVerfiyLevel, static_cast<int>(level));
  switch (level) {
    case 100:
      m_VerifyStep = 1;
      break;
    case 50:
      m_VerifyStep = 2;
      break;
    case 25:
      m_VerifyStep = 4;
      break;
    case 10:
      m_VerifyStep = 10;
      break;
    default:
      FailF(ALG_ERR_SETTING, SRC_POS, "Unexpected setting for %s", strSFVerfiyLevel);
  }
}

void StdNand::TakeMarkPageBuf() {
  if (!m_pMarkPageBuf) m_pMarkPageBuf = HostMemTake<u8>(m_PageBytes, "No enough memory m_pMarkPageBuf");
  // Refilled on each Initialize, as the buffer may be kept from an earlier one; 0xFF is the erased
  // value.
  std::memset(m_pMarkPageBuf.Get(), 0xFF, m_PageBytes);
}

void StdNand::ReadFreePageSettings() {
  m_bSkipFreePages = SFValue("Skip Free Pages", 0) != 0;
  m_bSkipLastFreeSpace = SFValue("Skip Last Free Space", 0) != 0;
  if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return;
  if (m_bSkipFreePages)
    ose::dbgprintf("Within a block, Free Pages which is filled with all 0xFF will skip programming\n");
  if (m_bSkipLastFreeSpace)
    ose::dbgprintf(
        "Within a block, The last Free spaces which all pages are filled with all 0xFF will skip programming\n");
  if (!m_pPageFreeStatus) {
    // One bit per page: 1024 blocks of 64 pages take 8192 bytes. A remainder below 8 pages is
    // dropped, and FreeTablesCover rounds the same way, so a block reaching into it is not looked
    // up.
    const u32 bytes = m_ImgBlocks * m_PagesPerBlock / 8;
    m_pPageFreeStatus = HostMemTake<u8>(bytes, "No enough space for m_pPageFreeStatus");
    // A zero bit means not free, so a page is not skipped until CheckBlockFreePages has found it
    // erased.
    std::memset(m_pPageFreeStatus.Get(), 0, bytes);
  }
  if (!m_pBlockLastFreeSpaceBgnPage) {
    m_pBlockLastFreeSpaceBgnPage =
        HostMemTake<u16>(m_ImgBlocks, "No enough space for m_pBlockLastFreeSpaceBgnPage");
    // 0xFFFF stands for no free run: SkipPageAsFree skips from the stored page onwards, and this
    // start lies beyond the block's pages.
    std::fill_n(m_pBlockLastFreeSpaceBgnPage.Get(), m_ImgBlocks, u16{0xFFFF});
  }
}

void StdNand::ReadMarkStyle() {
  m_BBMarkStyle = BBMARK_DEFAULT;
  m_BBDetection = SFValue("bad block detection", 0);
  if (m_BBDetection == 0) return;
  const int style = m_bb_mgr_p->BB_QueryStyle();
  Post2EvtLog("WARNNING! Use BBM specified BB mark style, this should normally only be for RE-PROGRAMMING!\n");
  Post2EvtLog("Please NOT put on programmed chips and blank chips together!\n");
  switch (style) {
    case BBMARK_DEFAULT:
      Post2EvtLog("BBM Use BBMARK_DEFAULT BB mark style\n");
      break;
    case BBMARK_PAGECHECK:
      Post2EvtLog("BBM Use BBMARK_PAGECHECK BB mark style\n");
      break;
    case BBMARK_TABLE:
      Post2EvtLog("BBM Use BBMARK_TABLE BB mark style\n");
      break;
    default:
      Fail(ALG_ERR_SETTING, SRC_POS, "Error: Unknown BB MARK STYLE");
  }
  m_BBMarkStyle = static_cast<BBMARK_STYLE_E>(style);
}

// Without a table from the device file the package has one die, described by the device records.
void StdNand::CompleteDieTable() {
  // A table built by an earlier Initialize counts as the object's own too, and is filled in
  // afresh.
  const bool ownTable = m_pDieInfo == nullptr || m_pDieInfo == m_pOwnDieInfo.get();
  if (!ownTable) return;
  if (DieCountGet(*m_DevParms_p) != 1) Fail(ALG_ERR_SETTING, SRC_POS, "Error: No die info while die numbers > 1");
  if (m_pOwnDieInfo == nullptr) m_pOwnDieInfo.reset(new NandDieInfo[2]());
  m_pOwnDieInfo[0].dwDeviceId = m_DevParms_p->usDeviceId;
  m_pOwnDieInfo[0].dwPinCE = m_pinCE;
  m_pOwnDieInfo[0].dwFirstBlock = 0;
  // The last block is inclusive, as DieOfBlock and EraseFullDevice expect: 1024 blocks give 0 to
  // 1023.
  m_pOwnDieInfo[0].dwLastBlock = m_DevBlocks - 1;
  m_pDieInfo = m_pOwnDieInfo.get();
}

void StdNand::DebugDeviceNotes() {
  const u32 devFlags = m_DevParms_p->dwDevFlags;
  ose::dbgprintf("bad block detection is #%d\n", static_cast<int>(m_BBDetection));
  ose::dbgprintf("StdNand::Initialize DieNumber = #%d\n", static_cast<int>(DieCountGet(*m_DevParms_p)));
  if (devFlags & DEVF_DIE_RELATIVE_BLOCKS) ose::dbgprintf("SUBTRACT_STARTBLK for die block translate = true\n");
  if (devFlags & DEVF_PROCESSOR_PATH) ose::dbgprintf("Force VRII to use std mode\n");
  if (m_PageBytes % 4 != 0)
    ose::dbgprintf("Warnning, pagesize = #%dB not 4bytes aligned!\n", static_cast<int>(m_PageBytes));
  if (m_bb_mgr_p->BBMDisturbBlankCheck())
    ose::dbgprintf(
        "BBMDisturbBlankCheck return true, Please note it might not work properly while multi-die supportted!\n");
}

void StdNand::PrepPreProgStatus() {
  const int blocks = m_bb_mgr_p->GetNumBlocksPreProg();
  if (blocks <= 0) return;
  // The old memory goes back before the new request, so the host need not hold both at once.
  m_pPreProgStatus.Reset();
  const u32 bytes = static_cast<u32>(blocks) + 5;
  m_pPreProgStatus = HostMemTake<u8>(bytes, "No enough memory m_pPreProgStatus");
  std::memset(m_pPreProgStatus.Get(), 0, bytes);
  ose::dbgprintf("#%d blocks needs to be pre-programmed!\n", blocks);
}

void StdNand::ReadSafetyAndEccSettings() {
  m_bSafetyIDCheckOff = SFValue("forcely close safety ID check", 0) != 0;
  if (m_bSafetyIDCheckOff)
    Post2EvtLog(
        "safety ID check(what is designed to make sure the chip is properly working while detect BB) had been "
        "forcely closed, NOT recommend!\n");
  // Only the value 1 switches this on, unlike the setting above, which accepts any nonzero value.
  m_bHardwareECC = SFValue("Hardware ECC", 0) == 1;
}

void StdNand::DecideStreaming() {
  // Each reason sets the flag and posts its own message, so the log names all that apply. The flag
  // is not cleared here; StaticInit puts it back to false.
  if (m_bSkipFreePages || m_bSkipLastFreeSpace) {
    bDisable_QX = true;
    Post2EvtLog("Disable QX as Skip Free Pages enabled.\n");
  }
  if (FirstOnChipEccBlockFound()) {
    bDisable_QX = true;
    Post2EvtLog("Disable QX as On-Chip ECC enabled.\n");
  }
  if (DieCountGet(*m_DevParms_p) > 1) {
    bDisable_QX = true;
    Post2EvtLog("Disable QX as Multi-Dies not supported yet\n");
  }
  if (SFValue("Disable Quorilex", 0) != 0) {
    bDisable_QX = true;
    Post2EvtLog("Disable QX as special feature disabled it\n");
  }
  if (bDisable_QX) return;
  Post2EvtLog("WARNNING: Quorilex can't fully support checking BB mark within data file\n");
  Post2EvtLog("Quorilex can be disabled via speical feature [Disable Quorilex]\n");
}

bool StdNand::FirstOnChipEccBlockFound() {
  const u32 blocks = m_bb_mgr_p->NumBlocksProgGet();
  for (u32 block = 0; block < blocks; ++block) {
    // Blocks the host leaves out of programming do not count. The host numbers blocks with
    // m_BlockSelOffset added, while the scheme takes the plain image number.
    if (!m_FlashProgAPI_p->BlockEnableGet(BLOCK_OP_PROGRAM, block + m_BlockSelOffset)) continue;
    if (QueryExpOnChipECCState(static_cast<int>(block)) != 0) return true;
  }
  return false;
}

void StdNand::ReadExtraIDs() {
  const u32 count = SFValue("extra ID: check extra IDs", 0);
  // A count above 10 is treated as 0: the check is dropped, not shortened to 10.
  m_NumExtraIDs = count <= kMaxExtraIDs ? count : 0;
  if (m_NumExtraIDs == 0) return;
  // Ten IDs need at most 21 + 10 * 7 = 91 characters, so the line fits. Raising kMaxExtraIDs means
  // checking this again, as used must stay below the size of line.
  char line[128];
  int used = std::snprintf(line, sizeof line, "check #%d extra IDs: ", static_cast<int>(m_NumExtraIDs));
  for (u32 n = 1; n <= m_NumExtraIDs; ++n) {
    char name[40];
    // The setting names count from 1 and always carry "th", as in "extra ID: 1th ID value", while
    // the array starts at 0.
    std::snprintf(name, sizeof name, "extra ID: %dth ID value", static_cast<int>(n));
    m_ExtraIDs[n - 1] = static_cast<u16>(SFValue(name, 0xFFFF));
    used += std::snprintf(line + used, sizeof line - used, "_0x%X", static_cast<unsigned>(m_ExtraIDs[n - 1]));
  }
  Post2EvtLog(line);
}

void StdNand::InitAPIParams(NAND_API_PARMS* parms) {
  *parms = NAND_API_PARMS{};
  // The size goes over in bus words; m_PageBytes would be twice as large on a 16-bit device.
  parms->PageSize = m_MainWords + m_SpareWords;
  parms->DataWidth = m_DataWidth;
  parms->WaitStates = m_WaitStates;
  parms->TwoByteReadCmd = TwoByteReadGet(*m_DevParms_p) ? 1 : 0;
  parms->uSdelayBusyPoll = m_uSdelayBusyPoll;
  // Checked before AddrCycleCount, which answers 0 for a style it does not know.
  if (m_AleStyle > kMaxAleStyle) Fail(ALG_ERR_CONFIG, SRC_POS, "m_AleStyle invalid");
  parms->NumAddrBytes = AddrCycleCount(m_AleStyle);
}

u8 StdNand::QueryExpOnChipECCState(int block) {
  u32 state = static_cast<u32>(m_bb_mgr_p->QueryExpOnChipECCState(block));
  // Setting the low four bits makes the state nonzero for every block, so FirstOnChipEccBlockFound
  // then stops at the first enabled one. A scheme state of 0x30 becomes 0x3F.
  if (m_bHardwareECC) state |= 0x0F;
  return static_cast<u8>(state);
}

void StdNand::EvtLogF(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Post2EvtLog(text);
}

void StdNand::FailF(u32 code, u16 line, const char* file, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  // The argument list must be closed before Fail, which can leave by an exception.
  va_end(args);
  Fail(code, line, file, text);
}
