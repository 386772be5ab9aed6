/*
 * Declares the calls an algorithm makes on its host, in two layers: ProgAPI covers supplies, pins,
 * delays and bus addresses, and FlashProgAPI adds blocks, sockets, memory, image data and
 * reporting. Both are purely abstract. Calls are dispatched through the virtual table, so host and
 * algorithm must be built with the same declaration order.
 */
#pragma once
// The host's programming interface, as the algorithm calls it. The host implements it.
#include "AlgorithmTypes.h"
#include "Types.h"

constexpr u32 BLOCK_OP_ERASE = 0;
constexpr u32 BLOCK_OP_PROGRAM = 1;
constexpr u32 SKT_STATE_ACTIVE = 1;
constexpr u32 SKT_STATE_DISABLED = 4;
constexpr u32 INFO_USER_DATA_SIZE = 18;
constexpr u32 OPTION_WORD_BYTE_ORDER = 8;

// These codes are numbered apart from DEV_OP_E: program is 3 in both, but verify is 10 here and 5
// there, so the two sets cannot be interchanged.
constexpr u32 HOST_OP_PROGRAM = 3;
constexpr u32 HOST_OP_VERIFY = 10;
constexpr u32 HOST_OP_READ_VERIFY = 13;

struct HOST_OP_INFO {
  u32 dwOperation;
  u32 dwHostOnly[3];
};

constexpr u32 MASS_STORAGE_QUERY = 1;
constexpr u32 MASS_STORAGE_ADVANCE = 2;
constexpr u32 MASS_STORAGE_SEEK = 3;

class ProgAPI {
 public:
  virtual u32 Supply1Set(u16 level, u32 settle) = 0;
  virtual u32 Supply2Set(u16 level, u32 settle) = 0;
  virtual u32 Supply3Set(u16 level, u32 settle) = 0;
  virtual u32 PinSet(u32 pin, u32 level, u32 reserved1, u32 reserved2) = 0;
  virtual u32 SysEvtChk() = 0;
  virtual u32 PinModeSet(u32 pin, u32 mode, u32 idleLevel) = 0;
  virtual void DelayUs(u32 us) = 0;
  virtual void DelayMs(u32 ms) = 0;
  virtual u32 BaseAddrGet() = 0;
  virtual u32 GangSktBaseAddrGet() = 0;
  virtual u32 ComparePortAddrGet() = 0;
  virtual u32 CompareMaskAddrGet() = 0;

 protected:
  // Keeps an algorithm from deleting the host's object through this pointer.
  ~ProgAPI() = default;
};

class FlashProgAPI : public ProgAPI {
 public:
  virtual const char* InfoStringGet(u32 index) = 0;
  virtual bool OptionGet(u32 index) = 0;
  virtual u32 SingleSktBaseAddrGet() = 0;
  virtual void PinSetupStart(u32 count) = 0;
  // false: end the operation.
  virtual bool DUTFailReport(AlgorithmTypes::DEV_OP_E op, u8 dutMask, u32 address, u16 data) = 0;
  virtual bool BlockEnableGet(u32 kind, u32 block) = 0;
  virtual void BlockEnableSet(u32 kind, u32 block, u32 enable) = 0;
  virtual void BusSpeedSet(u32 value) = 0;
  // The result can be null and must then not be used; otherwise the block is held until it is
  // passed to MemFree, which HostMem does in its destructor.
  virtual void* MemAlloc(u32 bytes) = 0;
  virtual void MemFree(void* mem) = 0;
  // Both write the value only when the feature is found.
  virtual bool SFValueGet(const char* name, u32* value) = 0;
  // A missing feature leaves *text as it was, so the caller needs a default there beforehand or
  // must test the result.
  virtual bool SFStringGet(const char* name, const char** text) = 0;
  virtual void EvtLogPost(const char* line) = 0;
  virtual bool PinValidChk(u32 pin) = 0;
  // Control does not come back, so statements after a call to it are not reached.
  [[noreturn]] virtual void ExceptionThrow(u32 code, u16 line, const char* file, const char* msg) = 0;
  virtual void SocketStateSet(u32 state, u32 socket) = 0;
  virtual const HOST_OP_INFO* CurOperationGet() = 0;
  virtual u32 SocketStateGet(u16 socket) = 0;
  virtual u32 WorkSpaceGet(u8** workSpace) = 0;
  // Copies image bytes into *destination; fewer bytes than asked means the image ends earlier.
  virtual u32 ImageBufGet(u32 imageOffset, u8** destination, u32 length) = 0;
  virtual void ReadPhaseNotify(u32 phase) = 0;
  virtual u32 HWRegAddrGet(u32 index) = 0;
  virtual void BBScanNotify(u32 phase) = 0;
  virtual void PinDriversEnable(u32 enable) = 0;
  virtual void BlockEnableCommit() = 0;
  virtual u32 JobTypeGet() = 0;
  virtual bool MassStorageCtrl(u32 cmd, u64* state, u64* position, u64* extra) = 0;

 protected:
  ~FlashProgAPI() = default;
};
