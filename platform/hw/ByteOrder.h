#pragma once
// Byte buffers hold the target's big-endian words; never cast them to wider types.
#include <cstring>

#include "Types.h"

namespace hw {

inline u16 LoadBE16(const u8* p) { return static_cast<u16>(p[0] << 8 | p[1]); }
inline u32 LoadBE32(const u8* p) {
  return static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1]) << 16 | static_cast<u32>(p[2]) << 8 | p[3];
}
inline u64 LoadBE64(const u8* p) { return static_cast<u64>(LoadBE32(p)) << 32 | LoadBE32(p + 4); }
inline void StoreBE16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v >> 8);
  p[1] = static_cast<u8>(v);
}
inline void StoreBE32(u8* p, u32 v) {
  StoreBE16(p, static_cast<u16>(v >> 16));
  StoreBE16(p + 2, static_cast<u16>(v));
}
inline void StoreBE64(u8* p, u64 v) {
  StoreBE32(p, static_cast<u32>(v >> 32));
  StoreBE32(p + 4, static_cast<u32>(v));
}

inline u16 LoadLE16(const u8* p) { return static_cast<u16>(p[1] << 8 | p[0]); }
inline u32 LoadLE32(const u8* p) {
  return static_cast<u32>(p[3]) << 24 | static_cast<u32>(p[2]) << 16 | static_cast<u32>(p[1]) << 8 | p[0];
}
inline u64 LoadLE64(const u8* p) { return static_cast<u64>(LoadLE32(p + 4)) << 32 | LoadLE32(p); }
inline void StoreLE16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
}
inline void StoreLE32(u8* p, u32 v) {
  StoreLE16(p, static_cast<u16>(v));
  StoreLE16(p + 2, static_cast<u16>(v >> 16));
}

inline u16 SwapBytes16(u16 v) { return static_cast<u16>(v << 8 | v >> 8); }

// Runs of big-endian bus words between a byte buffer and native words.
namespace detail {
// Word by word: a loop the compiler turns into vector shifts.
inline void CopySwapped16(void* to, const void* from, u32 words) {
  u8* out = static_cast<u8*>(to);
  const u8* in = static_cast<const u8*>(from);
  for (std::size_t k = 0; k < words; ++k) {
    u16 v;
    std::memcpy(&v, in + 2 * k, sizeof v);
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__
    v = static_cast<u16>(v << 8 | v >> 8);
#endif
    std::memcpy(out + 2 * k, &v, sizeof v);
  }
}
}  // namespace detail
inline void LoadBE16Run(const u8* bytes, u16* words, u32 count) { detail::CopySwapped16(words, bytes, count); }
inline void StoreBE16Run(u8* bytes, const u16* words, u32 count) { detail::CopySwapped16(bytes, words, count); }
// A run of big-endian bus words to every stride-th native word, four words a step.
inline void LoadBE16Strided(const u8* bytes, u16* words, u32 count, u32 stride) {
  u32 k = 0;
  for (; k + 4 <= count; k += 4, words += 4 * stride) {
    const u64 v = LoadBE64(bytes + 2 * k);  // word 0 in the top 16 bits
    words[0] = static_cast<u16>(v >> 48);
    words[stride] = static_cast<u16>(v >> 32);
    words[2 * stride] = static_cast<u16>(v >> 16);
    words[3 * stride] = static_cast<u16>(v);
  }
  for (; k < count; ++k, words += stride) *words = LoadBE16(bytes + 2 * k);
}
inline u32 SwapBytes32(u32 v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

}  // namespace hw
