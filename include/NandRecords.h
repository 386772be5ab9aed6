#pragma once
// The NAND algorithm's own device-file records: the die table and the OTP page description.
#include "Types.h"

struct NandDieInfo {
  u32 dwDeviceId;  // low 16 bits become DEVPARMS.usDeviceId when the die is selected
  u32 dwPinCE;     // PIN_NAME_E of the die's chip enable
  u32 dwFirstBlock;
  u32 dwLastBlock;  // inclusive
  u32 adwReserved[4];
};

struct NAND_OTP_ENTRY {
  u32 dwSector;  // image sector holding the page's data
  u32 dwBlock;   // device block of the OTP page, the same in every socket
  u32 dwPage;
  u32 dwColumn;  // column of the page's first word
};

struct NAND_OTP_Info {
  s32 dwNumEntries;  // below 1: nothing to do
  u8 aucCmd[15];     // [0] = count n (0-14), [1..n] the commands that enter OTP mode
  u8 ucFlags;        // bit 0: read confirm after the address; bit 1: program confirm after the data
  u8 ucReadConfirmCmd;
  u8 ucProgConfirmCmd;
  u8 aucReserved[14];
  const NAND_OTP_ENTRY* pEntries;
};
