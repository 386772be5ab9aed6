#include "schemes/fs/FlashFxPages.h"

#include <algorithm>
#include <bitset>
#include <cstring>

#include "SourcePos.h"
#include "alg/LM_Phapi.h"
#include "bbm/BbmText.h"
#include "hw/ByteOrder.h"

namespace flashfx {
namespace {
constexpr char kSrcFile[] = "BBMgr_Datalight_v3";
constexpr u32 kLargeBlockCodeFrom = 32768;
constexpr u32 kLargeBlockFirstCode = 15;
constexpr u32 kLargeBlockCodes = 7;  // 32 KiB to 2 MiB

u32 OddParity32(u32 value) { return InsertParityBit(value, 31, 32, kParityOdd); }
u16 OddParity16(u32 value) { return static_cast<u16>(InsertParityBit(value, 15, 16, kParityOdd)); }
u16 OddParity16Of32(u32 value) { return static_cast<u16>(InsertParityBit(value, 15, 32, kParityOdd)); }
}  // namespace

u32 InsertParityBit(u32 value, int position, int width, u32 kind) {
  if (position < 0 || position >= width || (width != 16 && width != 32))
    ExcErrorMsg(ALG_ERR_SETTING, SRC_POS, "parity bit location invalid");
  const u32 bit = 1u << position;
  const u32 field = width == 32 ? value : value & 0xFFFFu;
  const bool othersEven = std::bitset<32>(field & ~bit).count() % 2 == 0;
  const bool set = kind == kParityOdd ? othersEven : !othersEven;
  return set ? value | bit : value & ~bit;
}

u32 BlockSizeCode(u32 blockMainBytes) {
  for (u32 k = 0; k < kLargeBlockCodes; ++k)
    if (blockMainBytes == kLargeBlockCodeFrom << k) return kLargeBlockFirstCode + k;
  return blockMainBytes;
}

u32 MapEntries(u32 mainBytes) { return mainBytes > kMapHeaderBytes ? (mainBytes - kMapHeaderBytes) / 4 : 0; }

void BmpPageWrite(u8* page, const BmpShape& shape, const BmpHeader& header, const u32* map, u32 copy) {
  std::memset(page, 0xFF, shape.pageBytes);
  static constexpr u8 kSignature[] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
  std::copy(std::begin(kSignature), std::end(kSignature), page);
  const u32 start = OddParity32(header.areaStart);
  const u16 blockCode = OddParity16Of32(header.blockCode);
  const u16 size = OddParity16(header.areaSize);
  hw::StoreLE32(page + 8, start);
  hw::StoreLE16(page + 12, blockCode);
  hw::StoreLE16(page + 14, copy == 0 ? 0x0000 : 0xFFFF);
  hw::StoreLE32(page + 16, start);
  hw::StoreLE16(page + 20, blockCode);
  hw::StoreLE16(page + 22, shape.mainBytes <= 512 ? 512 : 2048);
  hw::StoreLE16(page + 26, size);
  hw::StoreLE16(page + 28, size);
  for (u32 k = 0; k < MapEntries(shape.mainBytes); ++k) hw::StoreLE32(page + kMapHeaderBytes + 4 * k, map[k]);
  if (shape.wordBytes == 2)
    for (u32 at = 0; at + 1 < shape.mainBytes; at += 2) std::swap(page[at], page[at + 1]);
}

u16 EccStoreFromRead(FlashProgAPI& host, u16 preset, s64 limit) {
  u32 from = 0;
  if (!host.SFValueGet("ECC store from", &from)) return preset;
  if (from < limit) return static_cast<u16>(from);
  host.EvtLogPost(bbm::Format("WARNNING! The value %u of [ECC store from] is invalid, max #%lld allowed\n", from,
                              static_cast<long long>(limit - 1))
                      .c_str());
  return preset;
}

}  // namespace flashfx
