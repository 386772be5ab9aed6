#pragma once
// CRCs and checksums of on-flash headers and tables.
#include "Types.h"

namespace ecc {

// CRC-32/BZIP2 in its augmented-message form: the CRC of the first n - 4 bytes exclusive-or the last four
// read big-endian. With n below 4 the bytes present come back as a big-endian number (0 when there are none).
u32 calc_crc(const u8* data, int n);
// Polynomial 0x8005 from 0x4F4E, most significant bit first; the register is returned with its bytes exchanged.
u16 CalcCRC(const u8* data, u32 len);
u16 CalcCRC16(const u8* data, u32 len);  // CRC-16/MCRF4XX
// One byte step of the reflected CRC with constant 0x84088000, least significant bit first.
u32 CRC32Helper(u32 reg, u8 byte);
// That CRC from 1 over len bytes (none for a null data pointer), also stored little-endian in out.
u32 CalculateECC_Page63_CRC32(u8* out, const u8* data, u32 len);
u32 CalculateChecksumI4(const u8* data, int len);  // whole groups of four bytes only
u32 CalcCRC32(const u8* data, u32 len);            // CRC-32/ISO-HDLC

}  // namespace ecc
