#include "schemes/fs/MtkPages.h"

#include <cstring>
#include <utility>

namespace mtk {

void ToDeviceOrder(u8* bytes, u32 length, u32 wordBytes) {
  if (wordBytes != 2) return;
  for (u32 i = 0; i + 1 < length; i += 2) std::swap(bytes[i], bytes[i + 1]);
}

void HandOutSocketPages(const u8* from, u32 bytes, u32 wordBytes, std::unique_ptr<u8[]> (&buffers)[MAX_SOCKET_NUM],
                        u8* data[MAX_SOCKET_NUM], const std::function<void(int, u8*)>& write) {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    u8* page = buffers[dut].get();
    std::memcpy(page, from, bytes);
    // Fields and codes are laid out in device byte order; the image's bytes keep their places.
    ToDeviceOrder(page, bytes, wordBytes);
    write(dut, page);
    ToDeviceOrder(page, bytes, wordBytes);
    data[dut] = page;
  }
}

}  // namespace mtk
