// The per-socket bad-block lists, the default checks after a scan and their event-log report.
#include <algorithm>
#include <cstdarg>
#include <string>

#include "SourcePos.h"
#include "alg/LM_Phapi.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/BbmText.h"

namespace {
constexpr char kSrcFile[] = "..\\badblockmgr.cpp";
// Room for one listed block in PostBadBlockInfo's size estimate: ten listed blocks give 8 * 10 +
// 60 = 140 characters.
constexpr u32 kReportCharsPerBlock = 8;
constexpr u32 kReportFixedChars = 60;
constexpr u32 kReportAppendReserve = 6;
}  // namespace

// The one extra entry lets a list hold a block over the limit, which is how BadBlocksReadNotify
// tells too many from just enough. A limit of 80 on 1024 blocks gives 81 entries per socket.
void BadBlockMgr::AllocateLists() {
  // A socket never holds more bad blocks than the device has blocks.
  m_bad_list_entries = std::min(m_blk_bad_max, m_dev_blocks) + 1;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    m_pBadBlkTable[dut].reset(new BadBlkTable[m_bad_list_entries]());
    m_usBadBlkFound[dut] = 0;
    m_usBadBlkReported[dut] = 0;
  }
  m_pBBTableBuf.reset(new u32[m_bad_list_entries]());
}

int BadBlockMgr::ReportBadBlock(u16 dutMask, u32 blk) {
  if (!m_is_initialized) Fail(ALG_ERR_ASSERT, SRC_POS, "not intialized");
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if ((dutMask & (1u << dut)) == 0) continue;
    // Storing stops one entry past the limit while the reported count goes on: with a limit of 80,
    // a scan that reports 100 blocks stores 81 of them. Blocks are appended as they come, so the
    // list is in the order of the calls.
    if (m_usBadBlkFound[dut] <= m_blk_bad_max && m_usBadBlkFound[dut] < m_bad_list_entries)
      m_pBadBlkTable[dut][m_usBadBlkFound[dut]++].dwBlkNum = blk;
    ++m_usBadBlkReported[dut];
  }
  return 0;
}

void BadBlockMgr::NewDevicesNotify() {
  if (!m_is_initialized) Fail(ALG_ERR_ASSERT, SRC_POS, "not intialized");
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    std::fill_n(m_pBadBlkTable[dut].get(), m_bad_list_entries, BadBlkTable{0, 0});
    m_usBadBlkFound[dut] = 0;
    m_usBadBlkReported[dut] = 0;
  }
}

// One buffer serves every socket and is refilled on each call, so a caller must finish with one
// socket's table before asking for the next. Entries behind the returned count read 0.
u32 BadBlockMgr::GetBadBlockTable(u32 nDUT, u32** out) {
  if (out == nullptr) Fail(ALG_ERR_ASSERT, SRC_POS, "assert failed: pBBTable != NULL");
  if (nDUT >= MAX_SOCKET_NUM) Fail(ALG_ERR_ASSERT, SRC_POS, "assert failed: nDUT < MAX_SOCKET_NUM");
  std::fill_n(m_pBBTableBuf.get(), m_bad_list_entries, 0u);
  for (u32 i = 0; i < m_usBadBlkFound[nDUT]; ++i) m_pBBTableBuf[i] = m_pBadBlkTable[nDUT][i].dwBlkNum;
  *out = m_pBBTableBuf.get();
  return m_usBadBlkFound[nDUT];
}

bool BadBlockMgr::SocketFailReport(int dut, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string reason = bbm::FormatV(format, args);
  va_end(args);
  MgrLogMsg(reason.c_str(), static_cast<int>(reason.size()));
  // The host's answer is negated: false from DUTFailReport becomes true, the "end" that callers
  // gather. The mask names a single socket, so DUT 2 gives 1 << 2 = 4.
  return !m_FlashProgAPI_p->DUTFailReport(AlgorithmTypes::DEV_OP_DEVICE, static_cast<u8>(1u << dut), 0, 1);
}

// The reason the default checks reject DUT d, or null.
const char* BadBlockMgr::BadBlockReason(int dut) const {
  // The 64-bit sum cannot wrap, and a size of 0 leaves the area empty. Start 10 with size 5 covers
  // blocks 10 to 14.
  const u64 areaEnd = u64{m_needed_good_blk_start} + m_needed_good_blk_size;
  for (u32 i = 0; i < m_usBadBlkFound[dut]; ++i) {
    const u32 blk = m_pBadBlkTable[dut][i].dwBlkNum;
    // The text becomes the format string of SocketFailReport, so each reason needs exactly one %d
    // for the shown socket.
    if (blk == 0) return "Block 0 is bad on Skt%d";
    if (blk >= m_needed_good_blk_start && blk < areaEnd) return "Bad block in Required good block area on Skt%d";
  }
  return nullptr;
}

bool BadBlockMgr::BadBlocksReadNotify() {
  bool end = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const u32 shown = ShownSocket(dut, SocketShown::Reversed);
    if (m_usBadBlkFound[dut] > m_blk_bad_max) {
      const u32 needed = m_usBadBlkFound[dut] + 1;
      // Cutting the count to the limit hides the surplus entry from later readers of the list. The
      // reported count stays as it was, and BadBlockLine prints the difference.
      m_usBadBlkFound[dut] = m_blk_bad_max;
      end |= SocketFailReport(dut, "To many bad blocks on Skt%d, need:%d blocks", static_cast<int>(shown),
                              static_cast<int>(needed));
      continue;
    }
    const char* reason = BadBlockReason(dut);
    // Answers are gathered with |=, so an "end" for one socket does not keep the remaining sockets
    // from being checked and reported.
    if (reason != nullptr) end |= SocketFailReport(dut, reason, static_cast<int>(shown));
  }
  return end;
}

std::string BadBlockMgr::BadBlockLine(int dut, u32 bufferSize) const {
  std::string line = bbm::Format("Skt%d bad blocks= ", static_cast<int>(ShownSocket(dut, SocketShown::Reversed)));
  if ((ActiveDUTMaskGet() & (1u << dut)) == 0) {
    line += "<disabled> ";
  } else {
    line += bbm::Format("<%2d>", static_cast<int>(m_usBadBlkReported[dut]));
    if (m_usBadBlkReported[dut] > m_usBadBlkFound[dut])
      line += bbm::Format(" found(only %2d listed)", static_cast<int>(m_usBadBlkFound[dut]));
  }
  for (u32 i = 0; i < m_usBadBlkFound[dut]; ++i) {
    if (line.size() + kReportAppendReserve >= bufferSize)
      Fail(ALG_ERR_ASSERT, SRC_POS, "assert failed: strlen(msg)+6 < buf_len");
    line += bbm::Format(" %u,", m_pBadBlkTable[dut][i].dwBlkNum);
  }
  return line;
}

void BadBlockMgr::PostBadBlockInfo() {
  ++m_post_info_cnt;
  // The longest list sets the estimate for all sockets, so one long list sends the lines of all of
  // them through MgrLogMsg.
  const u32 mostListed = *std::max_element(m_usBadBlkFound, m_usBadBlkFound + MAX_SOCKET_NUM);
  const u32 bufferSize = kReportCharsPerBlock * mostListed + kReportFixedChars;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const std::string line = BadBlockLine(dut, bufferSize);
    // Block numbers of many digits can outgrow the estimate; such a line is cut like a long one.
    if (bufferSize <= EVT_LOG_LINE_MAX && line.size() <= EVT_LOG_LINE_MAX)
      m_FlashProgAPI_p->EvtLogPost(line.c_str());
    else
      MgrLogMsg(line.c_str(), static_cast<int>(line.size()));
  }
}
