#pragma once
// The one place that knows the controller board: the registered host, the FPGA socket and mode registers,
// the board type and its wait states, the aligned buffer pool, the error path, the event log and the
// per-socket failure status.
#include "AlgErrors.h"
#include "AlgorithmTypes.h"
#include "ProgAPI.h"
#include "Types.h"
#include "hw/RegBus.h"

class BadBlockMgr;

struct SOCKET_FAIL_STATUS {
  AlgorithmTypes::DEV_OP_E dwOp;
  u64 ullAddr;
};

constexpr u32 QM_MAX_BUFFERS = 13;
constexpr u32 QM_HEAP_BUFF_SIZE = 0x3800;

class LM_Phapi {
 public:
  LM_Phapi();

  static void LMRegisterAPI(FlashProgAPI* api);
  static void RegisterAPI(BadBlockMgr* mgr) { m_BBMgr_p = mgr; }
  static FlashProgAPI* HostGet() { return m_flashapi_p; }
  static bool IsInitialized() { return m_initialized != 0; }
  // The singleton, initialised on first use when a host is registered.
  static LM_Phapi& Ready();

  void Initialize();
  void SetFPGAAccessWS(int ws);
  void SetNandLegacyMode(bool on);
  u16 ActiveDUTMaskGet();
  u16 ActiveSocketMaskGet();
  bool ActiveReadDUTGet(u16* dut);
  bool ActiveReadSocketGet(u16* socket);
  void SetGangSktMode(u16 dutMask);
  void SetSingleSktMode(u16 dut);
  void EnableHWByteSwap(bool on);
  void EnableAddressShift(bool on);
  void Set32BitAddressShift(int mode);
  void SetGNGWSBit(bool on);
  void OSC_Control_A31(bool on, AlgorithmTypes::OSC_FREQ_E freq);
  void ScopePinSet(bool on);
  u16 FPGAVerGet();
  u32 SingleSktBaseAddrGet() const { return m_pSingleSktPort.Addr(); }
  u32 GangSktBaseAddrGet() const { return m_pGangSktPort.Addr(); }
  u32 BoardTypeGet() const { return m_dwBoardType; }
  u32 DefaultWSGet() const { return m_dwDefaultWS; }
  bool DebugToEvtLog() const { return m_bDebugToEvtLog != 0; }

  static u32 ClockMS();
  static void InitCallbackSet(void (*fn)());

  static void* AlignedBufGet(u32 size);
  static void AlignedBufFree(void* p);
  static u32 AlignedBufCount();
  static void ExceptionThrow(u32 code, u16 line, const char* file, const char* msg);

  void SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, u8 dutMask, u64 value);
  void SocketFailStatusGet(int dut, AlgorithmTypes::DEV_OP_E& op, u64& value);
  void SocketFailStatusClear();

  // The static initialiser of a freshly loaded module.
  static void StaticInit();

 private:
  bool DetectBoard(u32 immr);
  hw::Reg32 OptionRegOfBoard() const;

  u32 m_dwDefaultWS;
  u32 m_dwBoardType;
  hw::Reg16 m_pSktCtrlReg;
  hw::Reg16 m_pModeReg;
  hw::Reg32 m_pOscEnableReg;
  hw::Reg32 m_pOscFreqReg;
  hw::Reg16 m_pNandModeReg;
  hw::Reg32 m_pFpgaVerReg;
  hw::Reg16 m_pScopeReg;
  hw::Reg16 m_pSingleSktPort;
  hw::Reg16 m_pGangSktPort;
  hw::Reg16 m_pComparePort;
  hw::Reg16 m_pCompareMask;
  u8 m_bDebugToEvtLog;
  SOCKET_FAIL_STATUS m_SocketFailStatus[MAX_SOCKET_NUM];

  static FlashProgAPI* m_flashapi_p;
  static u8 m_initialized;
  static BadBlockMgr* m_BBMgr_p;
};

extern LM_Phapi theLM_Phapi;

// C entry points; those that read the hardware initialise first.
u16 ActiveDUTMaskGet();
u16 ActiveSocketMaskGet();
void ScopePinSet(bool on);
u32 SingleSktBaseAddrGet();
u32 GangSktBaseAddrGet();
u32 SysEvtChk();
[[noreturn]] void ExcErrorMsg(u32 code, u16 line, const char* file, const char* msg);
void Post2EvtLog(const char* text);
int vr_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

void AddMallocInfo(void* p, int line, const char* file);
void RemoveMallocInfo(void* p);
void DumpMallocInfo();
u16 MallocInfoCount();
