#pragma once
// A model of the PocketMory generated pages, from their fields: the VFL context as the device holds it, the
// context flags page, the context page and their spare area.
#include <array>
#include <utility>
#include <vector>

#include "Types.h"
#include "ecc/Bch4.h"
#include "hw/ByteOrder.h"

namespace pmmodel {

using Bytes = std::vector<u8>;

struct Context {
  u32 bank = 0;
  u32 reserveValue = 0;  // the first of the ten values at offset 4
  u32 current = 3;
  u16 bad = 0;
  u16 planeBad = 0;
  std::vector<std::pair<u32, u16>> list;  // index, value; every other entry 0
  std::vector<u32> badGroups;             // blocks whose group bit is cleared
  std::array<u8, 4> flags = {0xFF, 0xFF, 0xFF, 0xFF};
};

inline Bytes ContextBytes(const Context& c) {
  Bytes b(2012, 0x00);
  hw::StoreLE32(&b[0], c.bank);
  for (u32 i = 0; i < 10; ++i) hw::StoreLE16(&b[4 + 2 * i], static_cast<u16>(c.reserveValue + i));
  for (u32 i = 24; i < 134; ++i) b[i] = 0xFF;
  hw::StoreLE32(&b[136], 0xFFFFFFFFu);
  hw::StoreLE32(&b[140], c.current);
  hw::StoreLE16(&b[144], c.bad);
  hw::StoreLE16(&b[150], c.planeBad);
  for (const auto& e : c.list) hw::StoreLE16(&b[152 + 2 * e.first], e.second);
  for (u32 i = 1752; i < 2008; ++i) b[i] = 0xFF;
  for (u32 m : c.badGroups) b[1752 + m / 64] &= static_cast<u8>(~(0x80u >> ((m / 8) % 8)));
  for (u32 i = 0; i < 4; ++i) b[2008 + i] = c.flags[i];
  return b;
}

inline void Parity(const u8* data, u8* slot) {
  ecc::enc_reg(512, data, slot);
  slot[7] = 0x00;
}

// The spare area of a generated page whose main area is `main` (2,048 or 4,096 bytes; other sizes: the mark).
inline Bytes Spare(const Bytes& main, u32 spareBytes, u8 k) {
  Bytes s(spareBytes, 0xFF);
  s[1] = 0x00;
  const u32 sectors = static_cast<u32>(main.size() / 512);
  if (sectors != 4 && sectors != 8) return s;
  s[8] = k;
  const u32 at = sectors == 4 ? 16 : 24;
  for (u32 i = 0; i < sectors; ++i) Parity(&main[512 * i], &s[at + 8 * i]);
  const u32 tAt = at + 8 * sectors;
  Bytes t(512, 0xFF);
  std::copy(s.begin() + 4, s.begin() + tAt, t.begin());
  Parity(t.data(), &s[tAt]);
  std::copy(s.begin() + tAt, s.begin() + tAt + 8, s.begin() + tAt + 8);
  return s;
}

inline Bytes FlagsPage(const std::array<u8, 4>& flags, u32 mainBytes, u32 spareBytes) {
  Bytes main(mainBytes, 0xFF);
  std::copy(flags.begin(), flags.end(), main.begin());
  Bytes page = main;
  const Bytes spare = Spare(main, spareBytes, 0xFF);
  page.insert(page.end(), spare.begin(), spare.end());
  return page;
}

inline Bytes ContextPage(const Context& c, u32 mainBytes, u32 spareBytes) {
  Bytes main(mainBytes, 0x00);
  const Bytes ctx = ContextBytes(c);
  std::copy(ctx.begin(), ctx.end(), main.begin());
  Bytes page = main;
  const Bytes spare = Spare(main, spareBytes, 0x00);
  page.insert(page.end(), spare.begin(), spare.end());
  return page;
}

}  // namespace pmmodel
