#include "schemes/fs/MtkImFile.h"

#include <algorithm>
#include <utility>

#include "AlgErrors.h"
#include "bbm/BbmText.h"
#include "hw/ByteOrder.h"
#include "schemes/fs/MtkPages.h"

namespace mtk {
using bbm::Format;
namespace {

constexpr u32 kSectorMain = 512;
constexpr u32 kSectorBytes = 528;
constexpr u32 kFdmVersion = 0x0500;
constexpr u32 kEccVersion = 3;
constexpr u32 kImexVersion = 1;

ImFault Setting(std::string text) { return {ALG_ERR_SETTING, std::move(text)}; }
ImFault InvalidRead() { return Setting("Invalid parameter for GetImageData.\n"); }

}  // namespace

u32 ReadInDeviceOrder(const ImageSource& image, u64 offset, u8* dst, u32 length, u32 wordBytes) {
  if (offset + length > u64{0xFFFFFFFFu} + 1) return 0;
  const u32 got = image(static_cast<u32>(offset), dst, length);
  ToDeviceOrder(dst, length, wordBytes);
  return got;
}

ImFault ImFile::GetImageData(u64 offset, u8* dst, u32 length, bool mainOnly, bool swap16) const {
  if (offset >= m_shape.DeviceBytes() || dst == nullptr || length == 0) return InvalidRead();
  for (u32 done = 0; done < length;) {
    const u64 within = offset % m_shape.pageBytes;
    if (mainOnly && within >= m_shape.mainBytes) {
      offset += m_shape.pageBytes - within;
      continue;
    }
    // A read that runs off the device is refused like one that starts there.
    if (offset >= m_shape.DeviceBytes() || offset > 0xFFFFFFFFu) return InvalidRead();
    const u64 pageRest = (mainOnly ? m_shape.mainBytes : m_shape.pageBytes) - within;
    const u32 chunk = static_cast<u32>(std::min<u64>(pageRest, length - done));
    if (m_source(static_cast<u32>(offset), dst + done, chunk) < chunk) return Setting("Size unmatch.\n");
    done += chunk;
    offset += chunk;
  }
  if (swap16) ToDeviceOrder(dst, length, m_shape.wordSize);
  return {};
}

bool ImFile::LastCodeIsBImage() const {
  return m_codeImageCnt > 0 && (m_images[m_codeImageCnt - 1].flags & imflag::kBImage) != 0;
}

ImFault ImFile::Read() {
  if (ImFault f = CheckDeviceShape()) return f;
  if (ImFault f = ReadHeader()) return f;
  if (ImFault f = ReadEntries(m_header.bootTableOffset, m_header.bootCount, m_boot)) return f;
  if (ImFault f = ReadEntries(m_header.imageTableOffset, m_header.imageCount, m_images)) return f;
  const auto firstFs = std::find_if(m_images.begin(), m_images.end(),
                                    [](const ImEntry& e) { return (e.flags & imflag::kFirstFs) != 0; });
  m_codeImageCnt = static_cast<u32>(firstFs - m_images.begin());
  if (ImFault f = ReadBlockList()) return f;
  if (ImFault f = CheckEntries(m_boot, "boot entry")) return f;
  if (ImFault f = CheckEntries(m_images, "image")) return f;
  if (ImFault f = CheckBlockList()) return f;
  if (ImFault f = CheckPageFields()) return f;
  return InitCodeData();
}

ImFault ImFile::CheckDeviceShape() const {
  // Generated pages are rows of 528-byte sectors: 512 main bytes and 16 spare bytes each.
  const u32 sectors = m_shape.mainBytes / kSectorMain;
  if (sectors == 0 || m_shape.mainBytes % kSectorMain != 0 || m_shape.pageBytes != sectors * kSectorBytes) {
    return {ALG_ERR_CONFIG, Format("A page of %u main and %u spare bytes is not a row of 528-byte sectors.\n",
                                   m_shape.mainBytes, m_shape.pageBytes - m_shape.mainBytes)};
  }
  return {};
}

ImFault ImFile::ReadHeader() {
  u8 raw[kImHeaderBytes];
  if (ImFault f = GetImageData(0, raw, kImHeaderBytes, true, true)) return f;
  m_header.pageSize = hw::LoadLE16(raw + 0);
  m_header.blockKiB = hw::LoadLE16(raw + 2);
  m_header.ioWidth = raw[8];
  m_header.featureSet = u32{raw[9]} | u32{raw[10]} << 8 | u32{raw[11]} << 16;
  m_header.fdmVersion = hw::LoadLE16(raw + 12);
  m_header.eccVersion = hw::LoadLE16(raw + 14);
  m_header.imexVersion = hw::LoadLE32(raw + 16);
  m_header.bootTableOffset = hw::LoadLE32(raw + 32);
  m_header.imageTableOffset = hw::LoadLE32(raw + 36);
  m_header.blockListOffset = hw::LoadLE32(raw + 40);
  m_header.bootCount = hw::LoadLE16(raw + 44);
  m_header.imageCount = hw::LoadLE16(raw + 46);
  if (m_header.featureSet != 0 || m_header.fdmVersion != kFdmVersion || m_header.eccVersion != kEccVersion ||
      m_header.imexVersion != kImexVersion) {
    return Setting("IM File is not supported");
  }
  if (m_header.blockKiB != u64{m_shape.mainBytes} * m_shape.pagesPerBlock / 1024 ||
      m_header.pageSize != m_shape.mainBytes || m_header.ioWidth != m_shape.dataWidth) {
    return Setting("IM File is unmatch with device");
  }
  return {};
}

ImFault ImFile::ReadEntries(u32 offset, u32 count, std::vector<ImEntry>& into) const {
  std::vector<u8> raw(u64{count} * kImEntryBytes);
  if (ImFault f = GetImageData(offset, raw.data(), static_cast<u32>(raw.size()), true, true)) return f;
  into.resize(count);
  for (u32 i = 0; i < count; ++i) {
    const u8* r = raw.data() + kImEntryBytes * i;
    into[i] = {hw::LoadLE32(r), hw::LoadLE32(r + 4), hw::LoadLE32(r + 8), hw::LoadLE32(r + 12)};
  }
  return {};
}

ImFault ImFile::ReadBlockList() {
  u8 countBytes[4];
  if (ImFault f = GetImageData(m_header.blockListOffset, countBytes, 4, true, true)) return f;
  const u32 count = hw::LoadLE32(countBytes);
  // Each entry names a device block of its own, so a longer list is no list.
  if (count > m_shape.devBlocks) {
    return Setting(Format("IM File Error: the physical block list holds %u blocks, the device %u.\n", count,
                          m_shape.devBlocks));
  }
  // A count of 0 reads nothing, which GetImageData refuses.
  if (count == 0) return InvalidRead();
  std::vector<u8> raw(4 + u64{count} * 4);
  if (ImFault f = GetImageData(m_header.blockListOffset, raw.data(), static_cast<u32>(raw.size()), true, true)) {
    return f;
  }
  m_blockList.resize(count);
  for (u32 k = 0; k < count; ++k) m_blockList[k] = hw::LoadLE32(raw.data() + 4 + 4 * k);
  return {};
}

ImFault ImFile::CheckEntries(const std::vector<ImEntry>& entries, const char* what) const {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ImEntry& e = entries[i];
    const u64 end = u64{e.start} + e.blocks;
    if (end > m_shape.progBlocks) {
      return Setting(Format("IM File Error: %s %zu (blocks %u to %llu) lies past the %u blocks programmed.\n", what,
                            i, e.start, static_cast<unsigned long long>(end) - 1, m_shape.progBlocks));
    }
    if (e.reserve > m_shape.devBlocks) {
      return Setting(Format("IM File Error: %s %zu reserves %u blocks on a device of %u.\n", what, i, e.reserve,
                            m_shape.devBlocks));
    }
  }
  return {};
}

ImFault ImFile::CheckBlockList() const {
  for (std::size_t k = 0; k < m_blockList.size(); ++k) {
    if (m_blockList[k] >= m_shape.devBlocks) {
      return Setting(Format("IM File Error: physical block list entry %zu names block %u of a device of %u.\n", k,
                            m_blockList[k], m_shape.devBlocks));
    }
  }
  return {};
}

ImFault ImFile::CheckPageFields() const {
  if (kBrlytFieldsEnd(static_cast<u32>(m_boot.size())) > m_shape.mainBytes) {
    return Setting(Format("IM File Error: %zu boot entries do not fit the BRLYT page.\n", m_boot.size()));
  }
  if (kListFieldsEnd(m_codeImageCnt) > m_shape.mainBytes) {
    return Setting(Format("IM File Error: %u code images do not fit the List page.\n", m_codeImageCnt));
  }
  return {};
}

ImFault ImFile::InitCodeData() {
  for (u32 i = 0; i < m_codeImageCnt; ++i) {
    const u32 flags = m_images[i].flags;
    if ((flags & imflag::kBImage) != 0 && i + 1 != m_codeImageCnt) {
      return Setting("B-Image is not the last code image");
    }
    if ((flags & imflag::kUImage) != 0) {
      if (!LastCodeIsBImage()) return Setting("U-Image is not the last code image");
      m_UImageIdx = static_cast<int>(i);
    }
  }
  return {};
}

}  // namespace mtk
