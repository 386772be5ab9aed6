// Whole buffers to and from every socket at once, one bus cycle per element.
#include <bitset>

#include "hw/ByteOrder.h"
#include "nandapi/NANDHardwareAPI.h"

namespace {
u16 ElementAt(const u8* buf, u32 index, u32 elementBytes) {
  return elementBytes == 1 ? buf[index] : hw::LoadBE16(buf + 2 * index);
}

int DifferingBits(u16 expected, u16 value, u16 lines) {
  return static_cast<int>(std::bitset<16>(static_cast<u16>((expected ^ value) & lines)).count());
}
}  // namespace

void NANDHardwareAPI::DataWriteBuff8(const u8* buf, u32 bytes) {
  for (u32 i = 0; i < bytes; ++i) m_pDataPort.Set(buf[i]);
}

void NANDHardwareAPI::DataWriteBuff16(const u8* buf, u32 words) { m_pDataPort.SetEachBE16(buf, words); }

u16 NANDHardwareAPI::DataCompareBuff8(const u8* buf, u32 bytes) {
  u16 mismatch = 0;
  for (u32 i = 0; i < bytes; ++i) {
    m_pComparePort.Set(buf[i]);
    mismatch |= m_pDataPort.Get();
  }
  return mismatch;
}

u16 NANDHardwareAPI::DataCompareBuff16(const u8* buf, u32 words) {
  return hw::CompareEachBE16(m_pComparePort, m_pDataPort, buf, words);
}

u16 NANDHardwareAPI::DataCompareBuff8(const u8* buf, u32 bytes, int allowed, u32* out) {
  return CountingCompare(buf, bytes, 1, allowed, out);
}

u16 NANDHardwareAPI::DataCompareBuff16(const u8* buf, u32 words, int allowed, u32* out) {
  return CountingCompare(buf, words, 2, allowed, out);
}

// Only sockets that mismatched have their read-back register read; a socket past its allowance is no
// longer counted, but the other sockets are compared to the end.
u16 NANDHardwareAPI::CountingCompare(const u8* buf, u32 elements, u32 elementBytes, int allowed, u32* out) {
  const u16 lines = elementBytes == 1 ? 0x00FF : 0xFFFF;
  int counts[MAX_SOCKET_NUM] = {};
  u16 failed = 0;
  for (u32 i = 0; i < elements; ++i) {
    const u16 expected = ElementAt(buf, i, elementBytes);
    m_pComparePort.Set(expected);
    const u16 mismatch = m_pDataPort.Get();
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
      if ((mismatch & (1u << dut)) == 0 || counts[dut] > allowed) continue;
      counts[dut] += DifferingBits(expected, m_pDutReadBackReg[dut].Get(), lines);
      if (counts[dut] <= allowed) continue;
      failed |= static_cast<u16>(1u << dut);
      if (out != nullptr) out[dut] = i | static_cast<u32>(counts[dut]) << 24;
    }
  }
  return failed;
}
