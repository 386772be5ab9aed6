// Pin assignment and the primitive bus cycles StdNand builds its command sequences from.
#include "SourcePos.h"
#include "alg/LM_Phapi.h"
#include "nandapi/NANDHardwareAPI.h"

namespace {
constexpr char kSrcFile[] = "..\\nandhardwareapi.cpp";

constexpr u32 kPinCtrlPerDutCE = 0x3F;  // bits 0-3 and 0x30
constexpr u32 kPinCtrlPerDutClear = 0xC0;
constexpr u16 kPinCtrl2PerDutClear = 0x3;
constexpr u16 kNandPerDutCE = 0x100;
constexpr u32 kCtrlCELines = 0xF;
constexpr u32 kCtrlDataDrive = 0x40;
constexpr u16 kModeExtPinsOn = 0x4000;
constexpr u16 kAllDutsOwnData = 0xFFFF;

constexpr u32 kStrobeOE = 1, kStrobeWE = 2;

struct MaskedPin {
  u32 pin;
  u32 mask;
  u32 smPinFunc;
};
constexpr MaskedPin kAcceleratedAle[] = {{178, 0x40000, 0}, {188, 0x10000000, 0x02000000}, {190, 0x40000000, 0x20000000}};
constexpr MaskedPin kAcceleratedCle[] = {{177, 0x20000, 0}, {189, 0x20000000, 0x0C000000}};

template <std::size_t N>
const MaskedPin* FindPin(const MaskedPin (&table)[N], u32 pin) {
  for (const MaskedPin& entry : table)
    if (entry.pin == pin) return &entry;
  return nullptr;
}

// External pins and their fields in the external pin register, with their enable bits in the mode register.
struct ExtPin {
  u32 pin;
  u32 shift;
  u16 modeEnable;
};
constexpr ExtPin kExtPins[] = {{225, 0, 0x8},  {226, 4, 0x10}, {227, 8, 0x20},
                               {228, 12, 0x40}, {4, 16, 0x4},  {8, 16, 0x4}, {26, 20, 0x8000}};

const ExtPin* FindExtPin(u32 pin) {
  for (const ExtPin& entry : kExtPins)
    if (entry.pin == pin) return &entry;
  return nullptr;
}
}  // namespace

u32 GetAdxRegValue(PIN_NAME_E pin) {
  return pin >= PIN_A0 && pin <= PIN_A31 ? 1u << (pin - PIN_A0) : 0;
}

void NANDHardwareAPI::InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle) {
  m_pinCE = ce;
  m_pinWE = we;
  m_pinOE = oe;
  m_pinALE = ale;
  m_pinCLE = cle;
  m_dwPinSwitchMask = 0;
  m_dwStrobeSwitchMask = 0;
  m_pSMPinFuncReg.Set(0);
  m_pProgAPI->PinSetupStart(16);
  if (m_bPerDutCE) {
    InitPerDutCEPins();
  } else {
    InitOEPin();
    InitWEPin();
    InitAleClePins();
    m_pProgAPI->PinModeSet(m_pinALE, 1, 0);
    m_pProgAPI->PinModeSet(m_pinCLE, 1, 0);
    m_pProgAPI->PinModeSet(m_pinCE, 1, 1);
    m_pProgAPI->PinModeSet(m_pinWE, 4, 1);
    m_pProgAPI->PinModeSet(m_pinOE, 4, 1);
  }
  m_pCtrlReg.ClrBits(m_CleMask);
  m_pCtrlReg.ClrBits(m_AleMask);
}

void NANDHardwareAPI::InitPerDutCEPins() {
  LM_Phapi::Ready().SetNandLegacyMode(true);
  m_pPinCtrlReg.Set((m_pPinCtrlReg.Get() | kPinCtrlPerDutCE) & ~kPinCtrlPerDutClear);
  m_pPinCtrl2Reg.ClrBits(kPinCtrl2PerDutClear);
  m_CleMask = GetAdxRegValue(PIN_A4);
  m_AleMask = GetAdxRegValue(PIN_A5);
  m_pNandModeReg.SetBits(kNandPerDutCE);
  m_dwPinSwitchMask = 0xF0;
  m_dwStrobeSwitchMask = 0;
  if (m_pinWE != PIN_A6 || m_pinOE != PIN_A7 || m_pinALE != PIN_A5 || m_pinCLE != PIN_A4)
    ExceptionThrow(ALG_ERR_ASSERT, SRC_POS, nullptr);
}

void NANDHardwareAPI::SetAddrPinFunction(u32 keepBits, u32 setBits) {
  const u32 reg = m_pAddrPinFuncReg.Get();
  const u32 upper = ((reg >> 16) & keepBits) | setBits;
  m_pAddrPinFuncReg.Set((reg & 0xFFFF) | upper << 16);
}

void NANDHardwareAPI::InitOEPin() {
  if (m_pinOE == 5 || m_pinOE == 9) {
    m_dwStrobeSwitchMask |= kStrobeOE;
  } else if (m_pinOE == 187) {
    SetAddrPinFunction(0xF000, 0x800);
    m_dwPinSwitchMask |= 0x08000000;
    m_pSMPinFuncReg.SetBits(0x00400000);
  } else {
    ExceptionThrow(ALG_ERR_NOT_SUPPORTED, SRC_POS, "unsupported setting for OE pin");
  }
}

void NANDHardwareAPI::InitWEPin() {
  if (m_pinWE == 6 || m_pinWE == 10) {
    m_dwStrobeSwitchMask |= kStrobeWE;
  } else if (m_pinWE == 186) {
    SetAddrPinFunction(0xFC00, 0x100);
    m_dwPinSwitchMask |= 0x04000000;
  } else {
    ExceptionThrow(ALG_ERR_NOT_SUPPORTED, SRC_POS, "unsupported setting for WE pin");
  }
}

void NANDHardwareAPI::InitAleClePins() {
  if (!SpeedUpInstalled()) {
    m_AleMask = GetAdxRegValue(m_pinALE);
    if (m_AleMask == 0) ExceptionThrow(ALG_ERR_NOT_SUPPORTED, SRC_POS, "unsupported setting for ALE pin");
    m_CleMask = GetAdxRegValue(m_pinCLE);
    if (m_CleMask == 0) ExceptionThrow(ALG_ERR_NOT_SUPPORTED, SRC_POS, "unsupported setting for CLE pin");
    return;
  }
  const MaskedPin* ale = FindPin(kAcceleratedAle, m_pinALE);
  if (ale == nullptr) ExceptionThrow(ALG_ERR_NOT_SUPPORTED, SRC_POS, "unsupported setting for ALE pin");
  m_AleMask = ale->mask;
  if (ale->smPinFunc != 0) m_pSMPinFuncReg.SetBits(ale->smPinFunc);
  m_dwPinSwitchMask |= ale->mask;
  const MaskedPin* cle = FindPin(kAcceleratedCle, m_pinCLE);
  if (cle == nullptr) ExceptionThrow(ALG_ERR_NOT_SUPPORTED, SRC_POS, "unsupported setting for CLE pin");
  m_CleMask = cle->mask;
  if (cle->smPinFunc != 0) m_pSMPinFuncReg.SetBits(cle->smPinFunc);
  m_dwPinSwitchMask |= cle->mask;
}

void NANDHardwareAPI::PinSet(PIN_NAME_E pin, PIN_LEVEL_E level) {
  if (!m_bPerDutCE || pin != PIN_CE) {
    m_pProgAPI->PinSet(pin, level, 0, 0);
    return;
  }
  if (level == PIN_LEVEL_LOW)
    m_pCtrlReg.ClrBits(LM_Phapi::Ready().ActiveDUTMaskGet() & kCtrlCELines);
  else if (level == PIN_LEVEL_HIGH)
    m_pCtrlReg.SetBits(kCtrlCELines);
  else
    ExceptionThrow(ALG_ERR_SETTING, SRC_POS, nullptr);
}

void NANDHardwareAPI::SetCLE(bool on) {
  if (on)
    m_pCtrlReg.SetBits(m_CleMask);
  else
    m_pCtrlReg.ClrBits(m_CleMask);
}

void NANDHardwareAPI::SetALE(bool on) {
  if (on)
    m_pCtrlReg.SetBits(m_AleMask);
  else
    m_pCtrlReg.ClrBits(m_AleMask);
}

void NANDHardwareAPI::AddrWriteSet(const u16 addr[MAX_SOCKET_NUM]) {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) m_pDutDataPort[dut].Set(addr[dut]);
  const u16 writeEnable = m_pDutWriteEnableReg.Get();
  m_pDutWriteEnableReg.Set(kAllDutsOwnData);
  SetALE(true);
  m_pDataPort.Set(0);
  SetALE(false);
  m_pDutWriteEnableReg.Set(writeEnable);
  for (const hw::Reg16& port : m_pDutDataPort) port.Set(0);
}

void NANDHardwareAPI::SetDataPins(u16 value, bool write) {
  if (!m_bPerDutCE) return;
  m_pCtrlReg.SetBits(kCtrlDataDrive);
  m_pPinCtrlReg.SetBits(kCtrlDataDrive);
  if (write)
    m_pDataPort.Set(value);
  else
    m_pDataPort.Get();
  m_pPinCtrlReg.ClrBits(kCtrlDataDrive);
}

void NANDHardwareAPI::ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, u8 dutMask) {
  if (!IsDUTSpecificCESupported())
    ExceptionThrow(ALG_ERR_ASSERT, SRC_POS, "assert failed: IsDUTSpecificCESupported()==true");
  const ExtPin* ext = FindExtPin(pin);
  if (ext == nullptr) ExceptionThrow(ALG_ERR_RANGE, SRC_POS, nullptr);
  const u32 bits = static_cast<u32>(dutMask & 0xF) << ext->shift;
  if (level == PIN_LEVEL_LOW)
    m_pExtPinReg.ClrBits(bits);
  else if (level == PIN_LEVEL_HIGH)
    m_pExtPinReg.SetBits(bits);
  else
    ExceptionThrow(ALG_ERR_RANGE, SRC_POS, nullptr);
}

void NANDHardwareAPI::ExtPinEnable(bool on) {
  if (!IsDUTSpecificCESupported())
    ExceptionThrow(ALG_ERR_ASSERT, SRC_POS, "assert failed: IsDUTSpecificCESupported()==true");
  if (!on) {
    m_pModeReg.ClrBits(kModeExtPinsOn);
    return;
  }
  const u16 mode = m_pModeReg.Get();
  u32 pins = 0;
  for (const ExtPin& ext : kExtPins)
    if (mode & ext.modeEnable) pins |= 0xFu << ext.shift;
  m_pExtPinReg.Set(pins);
  m_pModeReg.SetBits(kModeExtPinsOn);
}
