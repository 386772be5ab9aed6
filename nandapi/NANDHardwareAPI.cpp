// Creation, binding and identification of the NAND interface FPGA, and the way back to the defaults.
#include "nandapi/NANDHardwareAPI.h"

#include <cstdio>
#include <new>

#include "SourcePos.h"
#include "alg/LM_Phapi.h"
#include "ose/Ose.h"

namespace {
constexpr char kSrcFile[] = "..\\nandhardwareapi.cpp";

constexpr u32 kRegCtrl = 4;
constexpr u32 kRegDutData[MAX_SOCKET_NUM] = {0, 1, 2, 3};
constexpr u32 kRegDutReadBack[MAX_SOCKET_NUM] = {13, 14, 15, 16};
constexpr u32 kRegDutWriteEnable = 7;
constexpr u32 kRegNandMode = 26;
constexpr u32 kRegAddrPinFunc = 21;
constexpr u32 kRegPinCtrl = 8;
constexpr u32 kRegPinCtrl2 = 9;
constexpr u32 kRegMode = 5;
constexpr u32 kRegVersion = 12;

constexpr u32 kSMCtrl = 0x80, kSMConfig = 0x84, kSMCount = 0x88, kSMCompQ = 0x8C;
constexpr u32 kSMSwitchMask[3] = {0x90, 0x94, 0x98};
constexpr u32 kSMPinFunc = 0xA0, kSMBitError = 0xA4, kExtPin = 0xA8, kSMBusyWait = 0xAC, kSMBramOffset = 0xB0;
constexpr u32 kMSBramAddr = 0x250;
constexpr u32 kBRAM = 0x10000, kSMNandAddr = 0x12000, kBRAM3 = 0x14000;
constexpr u32 kQXBRAM = 0x18000, kQXBRAM3 = 0x1A400;
constexpr u32 kMSCtrl = 0xFA800218u, kMS224 = 0xFA800224u, kMSLength = 0xFA800228u, kMS230 = 0xFA800230u,
              kMS234 = 0xFA800234u, kMS23C = 0xFA80023Cu, kMSLength2 = 0xFA800240u, kMS248 = 0xFA800248u,
              kMS24C = 0xFA80024Cu;

constexpr u16 kNandPerDutCE = 0x100;
constexpr u16 kVersionStandardMin = 8;
constexpr u16 kVersionStandardMax = 0xFFF;
constexpr u16 kVersionTsop16 = 0xF019;
constexpr u16 kVersionAccelerated = 0xF110;
constexpr u16 kVersionAccelerated2 = 0xF111;
constexpr u16 kVersionQX = 0xF112;
constexpr u8 kMinAcceleratedRevision = 3;
constexpr u8 kMinQXRevision = 2;

void Report(const char* format, u32 a, u32 b = 0) {
  char text[100];
  std::snprintf(text, sizeof text, format, a, b);
  Post2EvtLog(text);
}
}  // namespace

NANDHardwareAPI::NANDHardwareAPI()
    : m_dwQXHalfOffset(0),
      m_dwDataSwitchMask(0),
      m_dwPinSwitchMask(0),
      m_dwStrobeSwitchMask(0),
      m_AleMask(0),
      m_CleMask(0),
      m_dwBuf1Offset(0),
      m_pProgAPI(nullptr),
      m_pinCE(static_cast<PIN_NAME_E>(0)),
      m_pinWE(static_cast<PIN_NAME_E>(0)),
      m_pinOE(static_cast<PIN_NAME_E>(0)),
      m_pinALE(static_cast<PIN_NAME_E>(0)),
      m_pinCLE(static_cast<PIN_NAME_E>(0)),
      m_usFPGAVersion(12),
      m_ucRevision(0),
      m_ucQXRevision(0),
      m_ucDataWidth(8),
      m_bPerDutCE(false),
      m_bSpeedUp(false) {}

// A destructor must not raise an error report: the defaults go back without the state machine's checks.
NANDHardwareAPI::~NANDHardwareAPI() { RestoreDefaults(false); }

NANDHardwareAPI* NANDHardwareAPI::CreateObj() {
  void* buffer = LM_Phapi::AlignedBufGet(sizeof(NANDHardwareAPI));
  return new (buffer) NANDHardwareAPI();
}

void NANDHardwareAPI::DeleteObj() {
  this->~NANDHardwareAPI();
  LM_Phapi::AlignedBufFree(this);
}

void NANDHardwareAPI::ExceptionThrow(u32 code, u16 line, const char* file, const char* msg) {
  if (m_pProgAPI != nullptr) m_pProgAPI->ExceptionThrow(code, line, file, msg);
  ExcErrorMsg(code, line, file, msg);
}

int NANDHardwareAPI::Initialize(FlashProgAPI* host, bool perDutCE) {
  m_bPerDutCE = perDutCE;
  m_pProgAPI = host;
  if (host == nullptr) return 1;
  FetchAddresses();
  IdentifyFPGA();
  LM_Phapi::Ready().SetFPGAAccessWS(-1);
  if (m_bSpeedUp) FPGARegisterTest();
  return 0;
}

void NANDHardwareAPI::FetchAddresses() {
  FlashProgAPI* host = m_pProgAPI;
  m_pReadDataPort = hw::Reg16(host->SingleSktBaseAddrGet());
  m_pDataPort = hw::Reg16(host->GangSktBaseAddrGet());
  m_pComparePort = hw::Reg16(host->ComparePortAddrGet());
  m_pCtrlReg = hw::Reg32(host->HWRegAddrGet(kRegCtrl));
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) m_pDutDataPort[dut] = hw::Reg16(host->HWRegAddrGet(kRegDutData[dut]));
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    m_pDutReadBackReg[dut] = hw::Reg16(host->HWRegAddrGet(kRegDutReadBack[dut]));
  m_pDutWriteEnableReg = hw::Reg16(host->HWRegAddrGet(kRegDutWriteEnable));
  m_pNandModeReg = hw::Reg16(host->HWRegAddrGet(kRegNandMode));
  m_pAddrPinFuncReg = hw::Reg32(host->HWRegAddrGet(kRegAddrPinFunc));
  m_pPinCtrlReg = hw::Reg32(host->HWRegAddrGet(kRegPinCtrl));
  m_pPinCtrl2Reg = hw::Reg16(host->HWRegAddrGet(kRegPinCtrl2));
  m_pModeReg = hw::Reg16(host->HWRegAddrGet(kRegMode));

  const u32 base = m_pCtrlReg.Addr() & 0xFFFF0000u;
  m_pExtPinReg = hw::Reg32(base + kExtPin);
  m_FPGA_BRAM_p = hw::Mem32(base + kBRAM);
  m_pSMNandAddr = hw::Mem32(base + kSMNandAddr);
  m_FPGA_BRAM3_p = hw::Mem32(base + kBRAM3);
  m_pSMCtrlReg = hw::Reg32(base + kSMCtrl);
  m_pSMConfigReg = hw::Reg32(base + kSMConfig);
  m_pSMCountReg = hw::Reg32(base + kSMCount);
  for (int i = 0; i < 3; ++i) m_pSMSwitchMaskReg[i] = hw::Reg32(base + kSMSwitchMask[i]);
  m_pSMPinFuncReg = hw::Reg32(base + kSMPinFunc);
  m_pSMCompQReg = hw::Reg32(base + kSMCompQ);
  m_pSMBitErrorReg = hw::Reg32(base + kSMBitError);
  m_SM_BUSYWAIT_REG = hw::Reg32(base + kSMBusyWait);
  m_pMSCtrlReg = hw::Reg32(kMSCtrl);
  m_pMSReg224 = hw::Reg32(kMS224);
  m_pMSLengthReg = hw::Reg32(kMSLength);
  m_pMSReg230 = hw::Reg32(kMS230);
  m_pMSReg234 = hw::Reg32(kMS234);
  m_pMSReg23C = hw::Reg32(kMS23C);
  m_pMSLength2Reg = hw::Reg32(kMSLength2);
  m_pMSReg248 = hw::Reg32(kMS248);
  m_pMSReg24C = hw::Reg32(kMS24C);
  m_pMSBramAddrReg = hw::Reg32(base + kMSBramAddr);
  m_pSMBramOffsetReg = hw::Reg32(base + kSMBramOffset);
  m_dwQXHalfOffset = 0;
  m_dwBuf1Offset = 0;
}

void NANDHardwareAPI::IdentifyFPGA() {
  const u32 version = hw::Reg32(m_pProgAPI->HWRegAddrGet(kRegVersion)).Get();
  m_usFPGAVersion = static_cast<u16>(version);
  m_ucRevision = static_cast<u8>(version >> 24);
  m_ucQXRevision = 0;
  m_bSpeedUp = false;
  char text[100];
  std::snprintf(text, sizeof text, "FPGA version (0x%X; revision %d)\n", m_usFPGAVersion, m_ucRevision);
  ose::dbgprintf("%s", text);
  Post2EvtLog(text);

  if (m_usFPGAVersion < kVersionStandardMin) {
    Report("I expect to see a standard FPGA version 8 or higher, but this is version 0x%X\n", m_usFPGAVersion);
    ExceptionThrow(ALG_ERR_SETTING, SRC_POS, "wrong FPGA version");
  }
  if (m_usFPGAVersion <= kVersionStandardMax) {
    Report("Using standard FPGA (0x%X)\n", m_usFPGAVersion);
  } else if (m_usFPGAVersion == kVersionTsop16) {
    Report("Using Nandx16 TSOP FPGA (0x%X)\n", m_usFPGAVersion);
  } else if (m_usFPGAVersion == kVersionAccelerated || m_usFPGAVersion == kVersionAccelerated2) {
    Report("Using Nand accelerated FPGA (0x%X; revision %d)\n", m_usFPGAVersion, m_ucRevision);
    m_bSpeedUp = m_ucRevision >= kMinAcceleratedRevision;
    if (!m_bSpeedUp) {
      std::snprintf(text, sizeof text, "obsolete FPGA revision 0x%X", m_ucRevision);
      ose::dbgprintf("%s", text);
      ExceptionThrow(ALG_ERR_ASSERT, SRC_POS, text);
    }
  } else if (m_usFPGAVersion == kVersionQX) {
    UseStreamingFPGA();
  }
}

void NANDHardwareAPI::UseStreamingFPGA() {
  m_ucQXRevision = m_ucRevision;
  m_ucRevision = 0;
  Report("Using Nand-QX FPGA (0x%X; revision %d)\n", m_usFPGAVersion, m_ucQXRevision);
  m_bSpeedUp = true;
  if (m_ucQXRevision < kMinQXRevision) {
    char text[48];
    std::snprintf(text, sizeof text, "obsolete FPGA revision 0x%X", m_ucQXRevision);
    ose::dbgprintf("%s", text);
    ExceptionThrow(ALG_ERR_ASSERT, SRC_POS, text);
  }
  const u32 base = m_pCtrlReg.Addr() & 0xFFFF0000u;
  m_FPGA_BRAM_p = hw::Mem32(base + kQXBRAM);
  m_FPGA_BRAM3_p = hw::Mem32(base + kQXBRAM3);
  if (m_FPGA_BRAM3_p.Addr() - m_FPGA_BRAM_p.Addr() != QX_PAGE_RAM_SIZE / 2)
    ExceptionThrow(ALG_ERR_ASSERT, SRC_POS,
                   "assert failed: (DWORD)m_FPGA_BRAM3_p - (DWORD)m_FPGA_BRAM_p == QX_PAGE_RAM_SIZE/2");
}

void NANDHardwareAPI::RestoreHWDefaults() { RestoreDefaults(true); }

// An object that was never bound has touched no hardware; one whose binding failed before the board was
// known cannot reach the wait states, so each step runs only once what it needs is there.
void NANDHardwareAPI::RestoreDefaults(bool checkStateMachine) {
  if (m_pProgAPI == nullptr) return;
  if (LM_Phapi::IsInitialized()) {
    theLM_Phapi.SetNandLegacyMode(false);
    theLM_Phapi.SetFPGAAccessWS(-1);
  }
  m_pProgAPI->BusSpeedSet(0);
  m_pNandModeReg.ClrBits(kNandPerDutCE);
  if (!m_bSpeedUp) return;
  SM_ResetSwitchMask();
  if (checkStateMachine)
    SM_Clear();
  else
    SM_Reset();
}
