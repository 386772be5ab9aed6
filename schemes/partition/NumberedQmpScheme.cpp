#include "schemes/partition/NumberedQmpScheme.h"

#include <algorithm>

#include "SourcePos.h"

namespace {
constexpr char kSrcFile[] = "..\\bbmgr_qualcommmpf_21.cpp";
constexpr u32 kMarkEntries = 64;
constexpr u32 kSmallPageWords = 512;
constexpr u32 kSmallPageMarkEntry = 5;
constexpr u32 kRequiredGoodBlock = 7;
const BadBlockMgr::QmpSettingsForm kNumberedSettings = {"QMP Partition", 0};
constexpr const char* kBadUnderOneToOne = "Bad block under the data of partition %d on DUT%d \n";
}  // namespace

const PartitionSchemeForm NumberedQmpScheme::kForm = {Selection::UnusedBlockOrder::GapsDescending, nullptr,
                                                      kQmpNotEnoughOnDut};

u32 NumberedQmpScheme::ReadPartitions() {
  u32 count = 0;
  SFValueGetPrivate("QMP Max Partitions", &count, SRC_POS);
  if (count == 0) Fail(ALG_ERR_SETTING, SRC_POS, "Image Error: Number of Partitions set to 0.");
  DataOffsetRead();
  QmpPartitionsRead(m_parts.Arrays(), count, kNumberedSettings);
  m_parts.count = count;
  DataFitCheck();
  m_maps.OffsetData(m_dwDataOffsetBlocks);
  if (m_form.firstOneToOne) m_maps.MapOneToOne(0, kBadUnderOneToOne);
  return count;
}

void NumberedQmpScheme::DataOffsetRead() {
  SFValueGetPrivate("QMP Data Offset", &m_dwDataOffset, SRC_POS);
  const u64 blockWords = u64{m_page_size + m_spare_sz_words} * m_pages_per_blk;
  if (m_dwDataOffset % blockWords != 0)
    Fail(ALG_ERR_SETTING, SRC_POS, "This algorithm only supports data beginning at a block offset.");
  m_dwDataOffsetBlocks = static_cast<u32>(m_dwDataOffset / blockWords);
  // The block selection walks the blocks below the offset.
  if (m_dwDataOffsetBlocks >= m_dev_blocks)
    FailF(ALG_ERR_SETTING, SRC_POS, "QMP Data Offset of %u blocks exceeds device size.", m_dwDataOffsetBlocks);
}

// A partition's data lie `offset` blocks behind its start: data reaching past its end would be mapped by the
// next partition's walk, or not at all, and written over the device without regard to bad blocks.
void NumberedQmpScheme::DataFitCheck() const {
  for (u32 j = 0; j < m_parts.count; ++j)
    if (m_parts.start[j] != kPartitionUnused && u64{m_parts.length[j]} + m_dwDataOffsetBlocks > m_parts.blocks[j])
      FailF(ALG_ERR_SETTING, SRC_POS, "Partition %u Length plus the data offset exceeds the partition.", j);
}

void NumberedQmpScheme::SelectBlocks() {
  Selection::DisableNonDataAscending(*this, m_parts.Table(), m_dwDataOffsetBlocks);
}

void NumberedQmpScheme::BuildMarkTable() {
  if (m_mark.Codes() != nullptr) return;
  u16 code = SPMARK_NO_CHECK;
  if (m_dev_data_width == 8)
    code = SPMARK_BYTE1_FF_GOOD;
  else if (m_dev_data_width == 16)
    code = SPMARK_WORD_FF_GOOD;
  else
    Fail(ALG_ERR_SETTING, SRC_POS, "device data width specified niether 16 nor 8!?");
  u16* table = m_mark.Storage(*this, kMarkEntries);
  std::fill_n(table, kMarkEntries, static_cast<u16>(SPMARK_NO_CHECK));
  table[kMarkEntries - 1] = SPMARK_END;
  const u32 defaultEntry = m_dev_data_width == 8 && m_page_size == kSmallPageWords ? kSmallPageMarkEntry : 0;
  u32 position = defaultEntry;
  m_FlashProgAPI_p->SFValueGet("BB Mark position", &position);
  const bool halved = m_dev_data_width == 16 && m_form.markPositionInBytes;
  m_mark.SetEntry(*this, defaultEntry, code);
  m_mark.SetEntry(*this, halved ? position / 2 : position, code);
}

bool NumberedQmpScheme::HasSpecialBBmark() { return true; }
u16* NumberedQmpScheme::GetSpecialBBmark() { return m_mark.Codes(); }

void NumberedQmpScheme::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                    ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  m_maps.WithholdUnplaced(blk, mode, data);
}

void NumberedQmpScheme::MapBlocks() {
  PartitionSkipScheme::MapBlocks();
  if (m_form.blockSevenRequired) BlockSevenCheck();
}

void NumberedQmpScheme::BlockSevenCheck() {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const BadBlkTable* list = m_pBadBlkTable[dut].get();
    const bool bad = std::any_of(list, list + m_usBadBlkFound[dut],
                                 [](const BadBlkTable& e) { return e.dwBlkNum == kRequiredGoodBlock; });
    if (!bad) continue;
    for (u32 j = 1; j < m_parts.count; ++j)
      if (m_parts.start[j] != kPartitionUnused)
        SocketFailReport(dut, "Block#7 is bad on DUT%d \n", static_cast<int>(ShownSocket(dut, SocketShown::Reversed)));
  }
}
