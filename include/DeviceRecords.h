#pragma once
// The compiled-in device records. DEVPARMS, DEVPINS and DEVSECTORS are read by the host, so their
// big-endian images are an interface: DevParmsToBytes gives the image the host expects.
#include "Types.h"

struct DEVPARMS {
  u32 dwHostOnly1;
  u32 dwAdapter;
  u16 usHostOnly2;
  u16 usMakerId;
  u16 usDeviceId;  // rewritten with the selected die's ID
  u8 ucDataWidth;  // 8 or 16
  u8 ucHostOnly3;
  u32 dwDevSize;  // address units (bus words, spare included)
  u32 dwNumSectors;
  u16 usNumPins;
  u16 usSupply1;
  u16 usSupply2;
  u16 usSupply3;
  u32 dwHostOnly4;
  u32 dwEraseTimeout;  // status polls
  u32 dwProgTimeout;   // status polls
  u32 dwHostOnly5;
  u32 dwBBMarkPos;
  u32 dwCmdFlags;
  u32 dwResetFlags;
  u32 dwDevFlags;
  u32 adwHostOnly6[5];
};

constexpr u32 DEVPARMS_IMAGE_SIZE = 84;
void DevParmsToBytes(const DEVPARMS& parms, u8 out[DEVPARMS_IMAGE_SIZE]);

// dwCmdFlags
constexpr u32 CMDF_READ_CONFIRM = 0x1u;
constexpr u32 CMDF_READ_CONFIRM_AGAIN = 0x10u;
constexpr u32 CMDF_ADDR_IRQ_MASK = 0x100u;
constexpr u32 CMDF_STATUS_EACH_PAGE = 0x1000u;
constexpr u32 CMDF_CE_PULSE_AFTER_CMD = 0x10000u;
constexpr u32 CMDF_CE_PULSE_BEFORE_ID = 0x20000u;
constexpr u32 CMDF_READY_BIT_SEL = 0x800000u;

// dwResetFlags
constexpr u32 RSTF_BEFORE_PROGRAM = 0x1u;
constexpr u32 RSTF_AFTER_ID = 0x2u;
constexpr u32 RSTF_BEFORE_READ = 0x4u;
constexpr u32 RSTF_ERASE_DEVICE_RESET = 0x8u;
constexpr u32 RSTF_AFTER_VERIFY_BLOCK = 0x10u;
constexpr u32 RSTF_FF_ON_SOCKET_CHANGE = 0x20u;
constexpr u32 RSTF_BEFORE_MARK_READ = 0x40u;

// dwDevFlags
constexpr u32 DEVF_ERASE_IMAGE_BLOCKS = 0x1u;
constexpr u32 DEVF_REPEAT_CMD = 0x2u;
constexpr u32 DEVF_PROCESSOR_PATH = 0x4u;
constexpr u32 DEVF_MARK_LAST_PAGE = 0x10u;
constexpr u32 DEVF_MARK_PENULT_PAGE = 0x20u;
constexpr u32 DEVF_MARK_FIRST_PAGE = 0x40u;
constexpr u32 DEVF_DIE_RELATIVE_BLOCKS = 0x1000u;
constexpr u32 DEVF_VERIFY_READ_IRQ_MASK = 0x40000000u;
constexpr u32 DEVF_SUPPLY3_FIRST = 0x80000000u;

struct DEVPINS {
  u32 dwPinName;  // PIN_NAME_E
  u32 dwPinKind;  // 0 unused, 1 control signal, 4 data line, 10 and 11 host kinds
};

// An unused DEVPINS entry.
constexpr u32 DEVPIN_NAME_UNUSED = 31;
constexpr u32 DEVPIN_KIND_UNUSED = 0;

// One block: first and last (inclusive) address in address units.
struct DEVSECTORS {
  u32 dwStart;
  u32 dwEnd;
};

// Sector k of a group starts at start + k * dwSectorSize; a list ends at a group with no sectors or size 0.
struct DEVSECTORGROUPS {
  u32 dwStartHi;
  u32 dwStartLo;
  u32 dwSectorSize;
  u32 dwNumSectors;
};

// Handed to the host only.
struct DEVPARMS_64 {
  u32 dwDevSizeHi;  // address units
  u32 dwDevSizeLo;
  u32 dwNumSectorGroups;
};

struct StdNandParams {
  u32 dwDevBlocks;
  u32 dwImgBlocks;
  u32 dwPagesPerBlock;
  u32 dwBlkBadMax;
  u32 dwMainWords;   // bus words
  u32 dwSpareWords;  // bus words
  u32 dwAleStyle;    // 0-7
  u32 dwReadTimeout;   // status polls
  u32 dwResetTimeout;  // status polls
};

struct StdNandParamsPins : StdNandParams {
  u32 dwPinWE;
  u32 dwPinOE;
  u32 dwPinALE;
  u32 dwPinCLE;
  u32 dwPinCE;
  u32 dwPinSE;                  // 0 = none
  const char* pBBSchemeSFName;  // null = "Bad block handling type"
  u32 dwBlockSelOffset;
  u8 ucReserved1;
  u8 ucWaitStates;
  u16 usReserved2;
};
