#include "bbm/SchemeChecks.h"

#include "SourcePos.h"

namespace {
constexpr char kSrcFile[] = "..\\badblockmgr.cpp";
constexpr u32 kLargePageSpare = 64;
}  // namespace

bool BadBlockMgr::SchemeChecks::MaxBadBlocksCheck(BadBlockMgr& s, u32 limit, const char* format, SocketShown shown,
                                                  u16& rejected) {
  rejected = 0;
  if (s.BadBlockMgr::BadBlocksReadNotify()) return true;
  bool end = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (s.m_usBadBlkFound[dut] <= limit) continue;
    end |= s.SocketFailReport(dut, format, static_cast<int>(s.m_usBadBlkFound[dut]),
                              static_cast<int>(ShownSocket(dut, shown)), static_cast<int>(limit));
    rejected = static_cast<u16>(rejected | 1u << dut);
  }
  return end;
}

void BadBlockMgr::SchemeChecks::RBA_UBA_Check(const BadBlockMgr& s, const RbaUbaArea& area, u32 checks) {
  const u64 rbaEnd = u64{area.rbaStart} + area.rbaSize;
  const struct {
    RBA_UBA_CHECK_E check;
    bool fails;
    const char* message;
  } kChecks[] = {
      {RBA_UBA_IMAGE_IN_DEVICE, s.m_img_blocks > s.m_dev_blocks, "Image blks exceed device blks"},
      {RBA_UBA_UBA_IN_DEVICE, area.ubaStart >= s.m_dev_blocks, "UBA area exceeds device size."},
      {RBA_UBA_RBA_IN_DEVICE, rbaEnd > s.m_dev_blocks, "RBA area exceeds device size."},
      {RBA_UBA_RBA_AT_END, rbaEnd != s.m_dev_blocks, "RBA area is not at the end of the device"},
      {RBA_UBA_UBA_OUTSIDE_RBA, area.rbaStart <= area.ubaStart && area.ubaStart <= rbaEnd,
       "UBA start block is in RBA area."},
      {RBA_UBA_SECOND_ABOVE_UBA, area.secondPartStart < area.ubaStart, "Start of second partition is below UBA start"},
      {RBA_UBA_SECOND_BELOW_RBA, area.secondPartStart >= area.rbaStart,
       "Start of second partition overlaps with RBA area"},
  };
  for (const auto& c : kChecks)
    if ((checks & c.check) != 0 && c.fails) s.Fail(ALG_ERR_SETTING, SRC_POS, c.message);
}

void BadBlockMgr::SchemeChecks::ReservedPoolCheck(const BadBlockMgr& s, const ReservedPool& pool, u32 programmed,
                                                  u16 line, const char* file) {
  const long long last = pool.end - 1;
  if (pool.lowest < 0 || pool.end > s64{s.m_dev_blocks})
    s.FailF(ALG_ERR_SETTING, line, file, "'%s' = %u: the reserved blocks %lld to %lld lie outside the device's %u blocks",
            pool.setting, pool.settingValue, static_cast<long long>(pool.lowest), last, s.m_dev_blocks);
  if (pool.lowest < s64{programmed})
    s.FailF(ALG_ERR_SETTING, line, file,
            "'%s' = %u: the reserved blocks %lld to %lld overlap the %u blocks the image is programmed into",
            pool.setting, pool.settingValue, static_cast<long long>(pool.lowest), last, programmed);
}

void BadBlockMgr::SchemeChecks::LargePageCheck(const BadBlockMgr& s, SpareSizeUnit unit) {
  const u32 spare = unit == SpareSizeUnit::Bytes ? s.m_spare_sz_words * s.m_dev_word_size : s.m_spare_sz_words;
  if (spare != kLargePageSpare) s.Fail(ALG_ERR_SETTING, SRC_POS, "Only Large page devices supportted by this BBM now");
}
