#pragma once
// The per-socket pages of the MTK image formats: each socket's copy of a page with its own fields and spare
// values, written in device byte order.
#include <functional>
#include <memory>

#include "bbm/BadBlockMgr.h"

namespace mtk {

// On a 16-bit bus (wordBytes 2) the bytes of every pair exchanged: image order to device order and back.
void ToDeviceOrder(u8* bytes, u32 length, u32 wordBytes);

// Per socket: `from` (bytes long) copied into the socket's buffer, exchanged to device byte order on a 16-bit
// bus, write(dut, page), exchanged back and handed out in data[dut].
void HandOutSocketPages(const u8* from, u32 bytes, u32 wordBytes, std::unique_ptr<u8[]> (&buffers)[MAX_SOCKET_NUM],
                        u8* data[MAX_SOCKET_NUM], const std::function<void(int, u8*)>& write);

}  // namespace mtk
