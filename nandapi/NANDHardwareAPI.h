#pragma once
// The algorithm's view of the programmer's NAND interface FPGA: every port and register the NAND algorithm
// drives, which FPGA is fitted and what it can do. StdNand drives the bus partly through the operations here
// and partly by writing the ports and masks directly, so those members are public.
#include <cstddef>

#include "AlgErrors.h"
#include "AlgorithmTypes.h"
#include "ProgAPI.h"
#include "Types.h"
#include "hw/RegBus.h"

// The programmer's pin drivers as the host numbers them; 160 + n is address pin An.
enum PIN_NAME_E : u32 {
  PIN_CE = 8,
  PIN_A0 = 160,
  PIN_A4 = 164,
  PIN_A5 = 165,
  PIN_A6 = 166,
  PIN_A7 = 167,
  PIN_A31 = 191,
};

enum PIN_LEVEL_E : u32 {
  PIN_LEVEL_LOW = 0,
  PIN_LEVEL_HIGH = 1,
};

// Bus parameters StdNand hands to the state machine.
struct NAND_API_PARMS {
  u32 PageSize;  // bus words
  u32 NumAddrBytes;
  u32 DataWidth;
  u32 WaitStates;
  u8 TwoByteReadCmd;
  u32 uSdelayBusyPoll;
};

constexpr u32 QX_PAGE_RAM_SIZE = 0x4800;

// 1 << (pin - 160) for the address pins, else 0.
u32 GetAdxRegValue(PIN_NAME_E pin);

class NANDHardwareAPI {
 public:
  NANDHardwareAPI();
  virtual ~NANDHardwareAPI();
  NANDHardwareAPI(const NANDHardwareAPI&) = delete;
  NANDHardwareAPI& operator=(const NANDHardwareAPI&) = delete;

  static void* operator new(std::size_t, void* buffer) { return buffer; }
  static void operator delete(void*, void*) {}
  // The memory is the pool's: a delete only runs the destructor; DeleteObj gives the buffer back.
  static void operator delete(void*) {}
  static NANDHardwareAPI* CreateObj();
  void DeleteObj();

  // --- identification and self tests ---
  int Initialize(FlashProgAPI* host, bool perDutCE);
  bool SpeedUpInstalled() const { return m_bSpeedUp; }
  bool IsQXSupported() const { return m_ucQXRevision >= 2; }
  bool IsDUTSpecificCESupported() const { return m_bSpeedUp && m_ucRevision >= 5; }
  void RestoreHWDefaults();
  void FPGARegisterTest();
  void FPGATest_BRAM();
  [[noreturn]] void ExceptionThrow(u32 code, u16 line, const char* file, const char* msg);

  // --- pins and bus cycles ---
  void InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle);
  void PinSet(PIN_NAME_E pin, PIN_LEVEL_E level);
  void SetCLE(bool on);
  void SetALE(bool on);
  void AddrWriteSet(const u16 addr[MAX_SOCKET_NUM]);
  void SetDataPins(u16 value, bool write);
  void ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, u8 dutMask);
  void ExtPinEnable(bool on);

  // --- gang data transfer and compare; 16-bit forms take big-endian bus words from a byte buffer ---
  void DataWriteBuff8(const u8* buf, u32 bytes);
  void DataWriteBuff16(const u8* buf, u32 words);
  u16 DataCompareBuff8(const u8* buf, u32 bytes);
  u16 DataCompareBuff16(const u8* buf, u32 words);
  u16 DataCompareBuff8(const u8* buf, u32 bytes, int allowed, u32* out);
  u16 DataCompareBuff16(const u8* buf, u32 words, int allowed, u32* out);

  // --- state machine ---
  void SM_InitNandParameters(const NAND_API_PARMS* p);
  void SetFPGADefaults();
  void SM_Clear();
  void SM_SetNandAddr(const u32 addr[5], bool set1);
  void SM_SetInterleavedVerify(bool on);
  void SM_SetSwitchMask(int bramMux, int dataInput);
  void SM_ResetSwitchMask();
  void CopyData2BRAM(const u8* data, bool buffer1, u32 bytes);
  void SM_DataWriteBuff8(u32 words, bool buffer1);
  int SM_DataCompareBuff8(u32 words, bool buffer1, bool mode);
  u8 SM_ProgData_GetResult();
  u8 SM_VerData_GetResult();

  // --- streaming engine ---
  void QX_StartOp(AlgorithmTypes::DEV_OP_E op, u32 words, u32 bramOffset, bool compareMode, bool setLength,
                  bool buffer1);
  void QX_CopyBRAMBuffer(u8* dst, u32 bytes, u32 byteAddr, bool setLength);
  void QX_MassStorageSetBRAMAddr(u32 byteAddr);
  void SD_MassStorageLoad(int pages);
  void SD_MassStorageLoad(bool buffer);
  void SD_MassStorageWaitDone();
  void SD_MassStorageSetNumPages(int pages);
  void QX_MassStorageSetAddrWrapMode(bool on);
  int QX_MassStorageGetCurrentBRAMBuffer();
  void QX_SetBRAM_Mux(int mux);
  void QX_DataInputSel(int input);
  void QX_Reset();

  // --- ports, registers and pin state (StdNand writes the ports and masks directly) ---
  hw::Reg16 m_pReadDataPort;
  hw::Reg16 m_pDataPort;
  hw::Reg16 m_pComparePort;
  hw::Reg32 m_pCtrlReg;
  hw::Reg16 m_pDutDataPort[MAX_SOCKET_NUM];
  hw::Reg16 m_pDutReadBackReg[MAX_SOCKET_NUM];
  hw::Reg16 m_pDutWriteEnableReg;
  hw::Reg16 m_pNandModeReg;
  hw::Reg32 m_pAddrPinFuncReg;
  hw::Reg32 m_pPinCtrlReg;
  hw::Reg16 m_pPinCtrl2Reg;
  hw::Reg16 m_pModeReg;
  hw::Reg32 m_pExtPinReg;
  hw::Mem32 m_FPGA_BRAM_p;
  hw::Mem32 m_pSMNandAddr;
  hw::Mem32 m_FPGA_BRAM3_p;
  hw::Reg32 m_pSMCtrlReg;
  hw::Reg32 m_pSMConfigReg;
  hw::Reg32 m_pSMCountReg;
  hw::Reg32 m_pSMSwitchMaskReg[3];
  hw::Reg32 m_pSMPinFuncReg;
  hw::Reg32 m_pSMCompQReg;
  hw::Reg32 m_pSMBitErrorReg;
  hw::Reg32 m_SM_BUSYWAIT_REG;
  hw::Reg32 m_pMSCtrlReg;
  hw::Reg32 m_pMSReg224;
  hw::Reg32 m_pMSLengthReg;
  hw::Reg32 m_pMSReg230;
  hw::Reg32 m_pMSReg234;
  hw::Reg32 m_pMSReg23C;
  hw::Reg32 m_pMSLength2Reg;
  hw::Reg32 m_pMSReg248;
  hw::Reg32 m_pMSReg24C;
  hw::Reg32 m_pMSBramAddrReg;
  hw::Reg32 m_pSMBramOffsetReg;
  u32 m_dwQXHalfOffset;
  u32 m_dwDataSwitchMask;
  u32 m_dwPinSwitchMask;
  u32 m_dwStrobeSwitchMask;
  u32 m_AleMask;
  u32 m_CleMask;
  u32 m_dwBuf1Offset;
  FlashProgAPI* m_pProgAPI;
  PIN_NAME_E m_pinCE;
  PIN_NAME_E m_pinWE;
  PIN_NAME_E m_pinOE;
  PIN_NAME_E m_pinALE;
  PIN_NAME_E m_pinCLE;
  u16 m_usFPGAVersion;
  u8 m_ucRevision;
  u8 m_ucQXRevision;
  u8 m_ucDataWidth;
  bool m_bPerDutCE;
  bool m_bSpeedUp;

 private:
  void FetchAddresses();
  void IdentifyFPGA();
  void UseStreamingFPGA();
  void RestoreDefaults(bool checkStateMachine);
  bool IsQXFpga() const { return m_usFPGAVersion == 0xF112; }
  bool HasSecondBRAM() const { return m_ucRevision >= 4; }
  // Steps of the pin assignment.
  void InitPerDutCEPins();
  void InitOEPin();
  void InitWEPin();
  void InitAleClePins();
  void SetAddrPinFunction(u32 keepBits, u32 setBits);
  // Steps of the block-RAM test; each returns the failure code or 0.
  u32 BRAMAddressTest(u32 round);
  u32 BRAMDataTest(const u8* pattern);
  void BRAMClear();
  hw::Mem32 Buffer1() const;
  u16 CountingCompare(const u8* buf, u32 elements, u32 elementBytes, int allowed, u32* out);
  void SM_Reset();
  void SM_SetRunCount(u32 words, bool buffer1);
  u8 SM_WaitRunEnd(u32 reads, const char* who);
};
