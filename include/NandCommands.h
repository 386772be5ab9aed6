#pragma once
// The NAND command codes and status bits on the device bus, written once for the algorithm and the device
// model alike.
#include "Types.h"

namespace nand {
constexpr u8 kCmdRead = 0x00;
constexpr u8 kCmdReadConfirm = 0x30;
constexpr u8 kCmdReadSpare = 0x50;  // the column counts from the spare area
constexpr u8 kCmdProgram = 0x80;
constexpr u8 kCmdProgramConfirm = 0x10;
constexpr u8 kCmdEraseSetup = 0x60;
constexpr u8 kCmdEraseConfirm = 0xD0;
constexpr u8 kCmdReadStatus = 0x70;
constexpr u8 kCmdReadId = 0x90;
constexpr u8 kCmdReset = 0xFF;

constexpr u16 kStatusFail = 0x01;
constexpr u16 kStatusWriteEnabled = 0x80;  // not write-protected

constexpr u16 kErasedWord = 0xFFFF;     // what an erased cell reads, on either bus width
constexpr u32 kSpinAfterCommand = 10;  // before the first look at a device that has just taken a command
}  // namespace nand
