#include "schemes/partition/EfsScheme.h"

#include <algorithm>

#include "SourcePos.h"
#include "bbm/BbmText.h"
#include "bbm/Selection.h"
#include "bbm/Translation.h"

namespace {
constexpr char kSrcFile[] = "..\\bbmgr_qualcommefs.cpp";
}  // namespace

void EfsScheme::Initialize() {
  BadBlockMgr::Initialize();
  m_FlashProgAPI_p->SFValueGet("EFS: Device Start block", &m_dwEFSDevStart);
  m_FlashProgAPI_p->SFValueGet("EFS: Image Start block", &m_dwEFSImageStart);
  m_FlashProgAPI_p->SFValueGet("EFS: Boot/Code Partition Size", &m_dwEFSBootSize);
  if (m_dwEFSImageStart > m_dwEFSDevStart)
    Fail(ALG_ERR_SETTING, SRC_POS, "Device FS start is less than the Image FS start.");
  // The padding is what lies between the two; a boot partition reaching past the FS start leaves none.
  if (m_dwEFSBootSize > m_dwEFSDevStart)
    FailF(ALG_ERR_SETTING, SRC_POS, "Boot/Code Partition Size %u is above the Device FS start %u.", m_dwEFSBootSize,
          m_dwEFSDevStart);
  m_dwEFSPadding = m_dwEFSDevStart - m_dwEFSBootSize;
  m_maps.Alloc(*this);
  if (m_dwEFSImageStart > m_dwEFSBootSize)
    Selection::BlockRangeEnableSet(*this, BLOCK_OP_PROGRAM, m_dwEFSImageStart - 1, m_dwEFSBootSize, 0);
}

void EfsScheme::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  m_maps.Translate(*this, logBlk, phys);
  // With the file system at image block 0 there is no block before it to stand in.
  if (m_dwEFSImageStart == 0 || m_dwEFSImageStart > m_dev_blocks) return;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    if (phys[dut] == kNoBlock) phys[dut] = m_maps.Map(dut)[m_dwEFSImageStart - 1];
}

std::string EfsScheme::FailedCheck(int dut) const {
  const EfsForm& form = Form();
  const int entries = static_cast<int>(m_usBadBlkFound[dut]);
  const int shown = static_cast<int>(ShownSocket(dut, SocketShown::Reversed));
  if (m_usBadBlkFound[dut] > m_blk_bad_max || (form.tooManyOverPadding && m_usBadBlkFound[dut] > m_dwEFSPadding))
    return bbm::Format(form.tooManyFormat, entries, shown, static_cast<int>(m_blk_bad_max));
  if (form.devStartMustBeGood && Translation::Listed(*this, dut, m_dwEFSDevStart))
    return bbm::Format("Device FS Start block is bad on DUT %d.", shown);
  if (Translation::ListedBetween(*this, dut, 0, m_dwEFSDevStart) > m_dwEFSPadding)
    return bbm::Format(
        "There are too many bad blocks before the FS start on the device need:%d blocks of padding on DUT%d \n",
        static_cast<int>(m_dwEFSPadding), shown);
  return {};
}

bool EfsScheme::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool end = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const std::string failed = FailedCheck(dut);
    if (!failed.empty()) end |= SocketFailReport(dut, "%s", failed.c_str());
  }
  if (!end) MapBlocks();
  return end;
}

void EfsScheme::MapPadding(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) const {
  std::fill_n(phys, MAX_SOCKET_NUM, kNoBlock);
  if (Form().padding == EfsForm::Padding::Unmapped) return;
  Translation::SkipWalk(*this, logBlk, phys, 0, 0);
  bool reached = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (phys[dut] < m_dwEFSDevStart) continue;
    phys[dut] = kNoBlock;
    reached = true;
  }
  // The erase selection is the gang's: one take-out, whichever sockets reached the FS start.
  if (reached) m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_ERASE, logBlk, 0);
}

void EfsScheme::MapFileSystem(u32 k, u32 phys[MAX_SOCKET_NUM]) const {
  const u64 first = u64{m_dwEFSDevStart} + k;
  std::fill_n(phys, MAX_SOCKET_NUM, kNoBlock);
  if (first < m_dev_blocks) Translation::SkipWalk(*this, static_cast<u32>(first), phys, m_dwEFSDevStart, 0);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    if (phys[dut] >= m_dev_blocks)
      FailF(ALG_ERR_SETTING, SRC_POS, "The file-system data from device block %u does not fit on DUT%d.",
            m_dwEFSDevStart, static_cast<int>(ShownSocket(dut, SocketShown::Reversed)));
}

void EfsScheme::MapBlocks() {
  const u32 fsFirst = std::max(m_dwEFSBootSize, m_dwEFSImageStart);
  const u32 blocks = NumBlocksProgGet();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) std::fill_n(m_maps.Map(dut), m_dev_blocks, kNoBlock);
  for (u32 logBlk = 0; logBlk < blocks; ++logBlk) {
    u32 phys[MAX_SOCKET_NUM];
    if (logBlk < m_dwEFSBootSize) {
      Translation::SkipWalk(*this, logBlk, phys, 0, 0);
    } else if (logBlk < fsFirst) {
      MapPadding(logBlk, phys);
    } else {
      MapFileSystem(logBlk - fsFirst, phys);
    }
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) m_maps.Map(dut)[logBlk] = phys[dut];
  }
}
