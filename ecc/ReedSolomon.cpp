#include "ecc/ReedSolomon.h"

#include <algorithm>

#include "ecc/Bits.h"
#include "hw/ByteOrder.h"

namespace ecc {
namespace {

// Exponent and log tables of GF(2^Bits), alpha = x; log[0] is unused.
template <unsigned Bits>
struct Field {
  static constexpr unsigned kSize = 1u << Bits;
  static constexpr unsigned kOrder = kSize - 1;
  std::array<u16, kOrder> exp{};
  std::array<u16, kSize> log{};

  constexpr explicit Field(u32 polynomial) {
    u32 value = 1;
    for (unsigned e = 0; e < kOrder; ++e) {
      exp[e] = static_cast<u16>(value);
      log[value] = static_cast<u16>(e);
      value <<= 1;
      if (value & kSize) value ^= polynomial;
    }
  }
};

// LFSR division by a generator given by the logs of its coefficients of x^0 to x^(Parity - 1)
// (the top coefficient is 1); reg[i] is the coefficient of x^i.
template <unsigned Bits, unsigned Parity>
class RsEncoder {
 public:
  using Products = std::array<std::array<u16, Parity>, Field<Bits>::kSize>;

  static constexpr Products MakeProducts(const Field<Bits>& field, const std::array<u16, Parity>& generatorLogs) {
    Products products{};
    for (unsigned f = 1; f < Field<Bits>::kSize; ++f) {
      for (unsigned i = 0; i < Parity; ++i) {
        products[f][i] = field.exp[(field.log[f] + generatorLogs[i]) % Field<Bits>::kOrder];
      }
    }
    return products;
  }

  explicit RsEncoder(const Products& products) : products_(products) {}

  void Push(u32 symbol) {
    const u32 feedback = symbol ^ reg_[Parity - 1];
    for (unsigned i = Parity - 1; i > 0; --i) reg_[i] = reg_[i - 1] ^ products_[feedback][i];
    reg_[0] = products_[feedback][0];
  }

  u32 Coefficient(unsigned i) const { return reg_[i]; }

 private:
  const Products& products_;
  std::array<u16, Parity> reg_{};
};

// The logs of the coefficients of x^0 to x^(Parity - 1) of (x + alpha^first) ... (x + alpha^(first + Parity - 1));
// the top coefficient is 1.
template <unsigned Bits, unsigned Parity>
constexpr std::array<u16, Parity> GeneratorLogs(const Field<Bits>& field, unsigned first) {
  constexpr unsigned kOrder = Field<Bits>::kOrder;
  const auto times = [&field](u32 a, u32 b) -> u32 {
    return a == 0 || b == 0 ? 0 : field.exp[(field.log[a] + field.log[b]) % kOrder];
  };
  std::array<u32, Parity + 1> g{};
  g[0] = 1;
  for (unsigned r = 0; r < Parity; ++r) {
    const u32 root = field.exp[(first + r) % kOrder];
    for (unsigned i = r + 1; i > 0; --i) g[i] = g[i - 1] ^ times(g[i], root);
    g[0] = times(g[0], root);
  }
  std::array<u16, Parity> logs{};
  for (unsigned i = 0; i < Parity; ++i) logs[i] = field.log[g[i]];
  return logs;
}

constexpr unsigned kGf9Parity = 8;
constexpr unsigned kGf9MessageBytes = 519;
constexpr unsigned kGf9SymbolBits = 9;
constexpr unsigned kGf9ParityBytes = 9;
using Gf9Encoder = RsEncoder<kGf9SymbolBits, kGf9Parity>;
// (x - alpha) ... (x - alpha^8) over x^9 + x^4 + 1.
constexpr Gf9Encoder::Products kGf9Products =
    Gf9Encoder::MakeProducts(Field<9>(0x211), {36, 427, 227, 130, 112, 121, 209, 400});

// x^10 + x^3 + 1.
constexpr Field<10> kGf10(0x409);

constexpr unsigned kGf10Parity = 6;
constexpr unsigned kGf10MessageBytes = 520;
using Gf10Encoder = RsEncoder<10, kGf10Parity>;
// (x - 1) (x - alpha) ... (x - alpha^5).
constexpr Gf10Encoder::Products kGf10Products = Gf10Encoder::MakeProducts(kGf10, {15, 976, 308, 603, 303, 966});

using BbmapEncoder = RsEncoder<10, kBbmapParitySymbols>;
// (x + alpha) ... (x + alpha^8).
constexpr BbmapEncoder::Products kBbmapProducts =
    BbmapEncoder::MakeProducts(kGf10, GeneratorLogs<10, kBbmapParitySymbols>(kGf10, 1));

// Symbols of `bits` bits, each least significant bit first, as one stream filling the bytes from bit 0.
template <class SymbolAt>
void PackLsbFirst(unsigned count, unsigned bits, SymbolAt symbolAt, u8* out) {
  u32 stream = 0;
  unsigned held = 0;
  unsigned n = 0;
  for (unsigned j = 0; j < count; ++j) {
    stream |= symbolAt(j) << held;
    for (held += bits; held >= 8; held -= 8, stream >>= 8) out[n++] = static_cast<u8>(stream);
  }
}

// The complemented bytes as a bit stream, least significant bit first, cut into 9-bit symbols;
// the parity symbols, highest first, packed the same way and complemented.
void Gf9Parity(const u8* data, u8* out) {
  Gf9Encoder encoder(kGf9Products);
  u32 stream = 0;
  unsigned held = 0;
  for (unsigned i = 0; i < kGf9MessageBytes; ++i) {
    stream |= static_cast<u32>(static_cast<u8>(~data[i])) << held;
    held += 8;
    if (held >= kGf9SymbolBits) {
      encoder.Push(stream & 0x1FFu);
      stream >>= kGf9SymbolBits;
      held -= kGf9SymbolBits;
    }
  }
  if (held > 0) encoder.Push(stream);
  PackLsbFirst(
      kGf9Parity, kGf9SymbolBits, [&encoder](unsigned j) { return encoder.Coefficient(kGf9Parity - 1 - j); }, out);
  for (unsigned i = 0; i < kGf9ParityBytes; ++i) out[i] = static_cast<u8>(~out[i]);
}

}  // namespace

int calc_ecc(const u8* data, u8* spare) {
  Gf9Parity(data, spare + 7);
  return 0;
}

void ComputeNFC_ECC_IMX35(const u8* page, u8* out, int offset) { Gf9Parity(page + offset, out); }

void shm_gen_ecc520(const u8* src, u8* dst) {
  for (unsigned k = 0; k < kGf10MessageBytes; k += 4) {
    const u32 group = hw::LoadLE32(src + k);
    hw::StoreBE32(dst + k, group);
  }
  // Each byte is one symbol: its bits reversed, then two 0 bits.
  Gf10Encoder encoder(kGf10Products);
  for (unsigned i = 0; i < kGf10MessageBytes; ++i) encoder.Push(static_cast<u32>(bits::Reverse8(dst[i])) << 2);
  // Four 0 bits, then each parity symbol least significant bit first, filling from the top.
  u64 stream = 0;
  for (unsigned j = 0; j < kGf10Parity; ++j) {
    const u32 symbol = encoder.Coefficient(kGf10Parity - 1 - j);
    for (unsigned q = 0; q < 10; ++q) stream |= static_cast<u64>(symbol >> q & 1u) << (59 - 10 * j - q);
  }
  hw::StoreBE64(dst + kGf10MessageBytes, stream);
}

void BbmapSectorParity(const u8* data, u8* out) {
  BbmapEncoder encoder(kBbmapProducts);
  for (unsigned i = 0; i < kBbmapDataBytes; ++i) encoder.Push(data[i]);
  PackLsbFirst(
      kBbmapParitySymbols, 10, [&encoder](unsigned j) { return encoder.Coefficient(j); }, out);
}

u32 BinaryGaloisField::Order(u32 v) {
  u32 order = 0;
  while (v >>= 1) ++order;
  return order;
}

u32 BinaryGaloisField::Multiply(u32 a, u32 b) const {
  a &= 0xFFFFu;
  b &= 0xFFFFu;
  u32 product = 0;
  for (unsigned k = 0; k < 16; ++k) {
    if (b >> k & 1u) product ^= a << k;
  }
  if (polynomial <= 1) return polynomial == 1 ? 0 : product;
  const u32 degree = Order(polynomial);
  while (Order(product) >= degree) product ^= polynomial << (Order(product) - degree);
  return product;
}

u16 BinaryGaloisField::AlphaFromIndex(u32 i) const {
  const u32 period = std::clamp<u32>(size, 2, kTableSize + 1) - 1;
  return antilog[i % period];
}

}  // namespace ecc
