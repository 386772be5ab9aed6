#pragma once
// The IM file of the MTK V310 image builder: a device image whose first page opens with a 48-byte header
// naming three tables in the image (boot entries, images, physical block list). Every value comes from
// outside, so each is checked against the image, the device and the pages it will be written into before a
// scheme uses it; a fault comes back as its error code and text for the scheme's error path.
#include <functional>
#include <string>
#include <vector>

#include "Types.h"

namespace mtk {

// The device as the IM file must match it; pages are stored whole (main area, then spare area).
struct ImShape {
  u32 mainBytes;
  u32 pageBytes;
  u32 pagesPerBlock;
  u32 devBlocks;
  u32 progBlocks;  // logical blocks the job programs
  u32 wordSize;    // bytes per bus word
  u32 dataWidth;   // bus bits

  u64 DeviceBytes() const { return u64{devBlocks} * pagesPerBlock * pageBytes; }
};

// Copies up to `length` image bytes from image offset `offset` to dst; returns the bytes delivered.
using ImageSource = std::function<u32(u32 offset, u8* dst, u32 length)>;

// `length` image bytes from `offset` to dst in device order (see ToDeviceOrder); returns the bytes delivered,
// 0 for a range past the image's 32-bit offsets.
u32 ReadInDeviceOrder(const ImageSource& image, u64 offset, u8* dst, u32 length, u32 wordBytes);

struct ImFault {
  u32 code = 0;  // 0: none
  std::string text;
  explicit operator bool() const { return code != 0; }
};

// One boot entry or image record.
struct ImEntry {
  u32 start;    // logical block
  u32 blocks;
  u32 flags;
  u32 reserve;  // blocks kept for the entry's bad blocks; 0 = none
};

namespace imflag {
constexpr u32 kMappingTable = 0x01;
constexpr u32 kFirstFs = 0x04;
constexpr u32 kUImage = 0x10;
constexpr u32 kTableFromPage1 = 0x20;
constexpr u32 kFirstBlockLast = 0x40;  // also carries mapping-table pages
constexpr u32 kBImage = 0x80;
}  // namespace imflag

struct ImHeader {
  u32 pageSize;
  u32 blockKiB;
  u32 ioWidth;
  u32 featureSet;
  u32 fdmVersion;
  u32 eccVersion;
  u32 imexVersion;
  u32 bootTableOffset;
  u32 imageTableOffset;
  u32 blockListOffset;
  u32 bootCount;
  u32 imageCount;
};

constexpr u32 kImHeaderBytes = 48;
constexpr u32 kImEntryBytes = 16;

// The fields of the pages the scheme rewrites lie within these bytes of the main area.
constexpr u32 kBrlytFieldsEnd(u32 bootEntries) { return 20 * (bootEntries - 1) + 16; }
constexpr u32 kListFieldsEnd(u32 codeImages) { return codeImages > 1 ? 16 * (codeImages - 1) + 44 : 32; }

class ImFile {
 public:
  ImFile(const ImShape& shape, ImageSource source) : m_shape(shape), m_source(std::move(source)) {}

  // The header, the tables and the physical block list, each checked; the first fault stops the reading.
  ImFault Read();
  // `length` bytes from image offset `offset`: with mainOnly the spare area of every page is passed over;
  // with swap16 on a 16-bit bus the bytes of every pair are exchanged into device order.
  ImFault GetImageData(u64 offset, u8* dst, u32 length, bool mainOnly, bool swap16) const;

  const ImShape& Shape() const { return m_shape; }
  const ImHeader& Header() const { return m_header; }
  const std::vector<ImEntry>& Boot() const { return m_boot; }
  const std::vector<ImEntry>& Images() const { return m_images; }
  const std::vector<u32>& BlockList() const { return m_blockList; }
  u32 CodeImageCount() const { return m_codeImageCnt; }
  u32 FsImageCount() const { return static_cast<u32>(m_images.size()) - m_codeImageCnt; }
  int UImageIndex() const { return m_UImageIdx; }
  bool LastCodeIsBImage() const;

 private:
  ImFault ReadHeader();
  ImFault CheckDeviceShape() const;
  ImFault ReadEntries(u32 offset, u32 count, std::vector<ImEntry>& into) const;
  ImFault ReadBlockList();
  ImFault CheckEntries(const std::vector<ImEntry>& entries, const char* what) const;
  ImFault CheckBlockList() const;
  ImFault CheckPageFields() const;
  ImFault InitCodeData();

  ImShape m_shape;
  ImageSource m_source;
  ImHeader m_header{};
  std::vector<ImEntry> m_boot;
  std::vector<ImEntry> m_images;
  std::vector<u32> m_blockList;
  u32 m_codeImageCnt = 0;
  int m_UImageIdx = -1;
};

}  // namespace mtk
