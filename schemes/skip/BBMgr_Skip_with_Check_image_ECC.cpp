#include "schemes/skip/BBMgr_Skip_with_Check_image_ECC.h"

#include <algorithm>

#include "bbm/SchemeRegistration.h"
#include "bbm/Translation.h"

namespace {
constexpr u16 kEveryDut = 0xF;
}  // namespace

BB_SCHEME_REGISTRATION(Skip_with_Check_image_ECC, "Skip with Check image ECC", "BBMgr_Skip_with_Check_image_ECC.cpp",
                       BBMgr_Skip_with_Check_image_ECC::kId, BBMgr_Skip_with_Check_image_ECC::Construct)

void BBMgr_Skip_with_Check_image_ECC::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM], u32 from) {
  if (logBlk == 0) {
    std::fill_n(phys, MAX_SOCKET_NUM, 0u);
    return;
  }
  // Block 0 holds logical block 0 whatever its state, so a bad block 0 does not push the others.
  Translation::SkipWalk(*this, logBlk, phys, std::max(from, 1u), kEveryDut);
}

// A bad block 0 is no reason to refuse a socket: the image's first block goes there anyway.
const char* BBMgr_Skip_with_Check_image_ECC::RefusalOf(int dut) const {
  const u64 areaEnd = u64{m_needed_good_blk_start} + m_needed_good_blk_size;
  const BadBlkTable* list = m_pBadBlkTable[dut].get();
  const bool inArea = std::any_of(list, list + m_usBadBlkFound[dut], [&](const BadBlkTable& e) {
    return e.dwBlkNum != 0 && e.dwBlkNum >= m_needed_good_blk_start && e.dwBlkNum < areaEnd;
  });
  return inArea ? "Bad block in Required good block area on Skt%d" : nullptr;
}

bool BBMgr_Skip_with_Check_image_ECC::BadBlocksReadNotify() {
  bool end = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const int shown = static_cast<int>(ShownSocket(dut, SocketShown::Reversed));
    if (m_usBadBlkFound[dut] > m_blk_bad_max) {
      const int needed = static_cast<int>(m_usBadBlkFound[dut] + 1);
      m_usBadBlkFound[dut] = m_blk_bad_max;
      end |= SocketFailReport(dut, "To many bad blocks on Skt%d, need:%d blocks", shown, needed);
      continue;
    }
    const char* refusal = RefusalOf(dut);
    if (refusal != nullptr) end |= SocketFailReport(dut, refusal, shown);
  }
  return end;
}
