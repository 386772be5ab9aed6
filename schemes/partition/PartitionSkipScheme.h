#pragma once
// The skip-in-partitions family. The scheme reads its partition table; blocks that hold no partition's data
// are taken out of programming; at each scan every socket lays each partition's data over its own good
// blocks from the partition's start (per-socket maps); the scheme keeps a mark-code table of its own unless
// its form names none.
// A member of the family brings only its settings reader and a PartitionSchemeForm; one that selects blocks
// or maps them its own way hides SelectBlocks or MapBlocks.
#include "bbm/MarkTables.h"
#include "bbm/Partitions.h"
#include "bbm/Selection.h"

// A scheme's own mark-code table comes from the mark features (mark) or is fixed (fixedMark); with neither
// the default mark checks stand.
struct PartitionSchemeForm {
  BadBlockMgr::Selection::UnusedBlockOrder order;
  const BadBlockMgr::MarkCodeTable::SpecialBBmarkForm* mark;
  const char* notEnoughFormat;  // partition, shown socket
  const BadBlockMgr::MarkCodeTable::FixedMarkForm* fixedMark = nullptr;
  BadBlockMgr::Selection::RunEnd selectionEnd = BadBlockMgr::Selection::RunEnd::Committed;
};

// Scheme has a public `static const PartitionSchemeForm kForm` and a public `u32 ReadPartitions()` that
// fills m_parts and returns the number of entries in use.
template <class Scheme, class Base, u32 N>
class PartitionSkipScheme : public Base {
 public:
  static constexpr u32 kPartitions = N;
  using Base::Base;
  static BadBlockMgr* Construct(BadBlockMgr::BB_SCHEME_PARAMS* params) {
    return BadBlockMgr::ConstructInPool<Scheme>(params);
  }

  void Initialize() override {
    BadBlockMgr::Initialize();
    m_parts.count = static_cast<Scheme*>(this)->ReadPartitions();
    static_cast<Scheme*>(this)->SelectBlocks();
    m_maps.Alloc(*this);
    static_cast<Scheme*>(this)->BuildMarkTable();
  }
  void SelectBlocks() {
    BadBlockMgr::Selection::DisableUnusedBlocks(*this, m_parts.Table(), Scheme::kForm.order, m_parts.gap,
                                                Scheme::kForm.selectionEnd);
  }
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override { m_maps.Translate(*this, logBlk, phys); }
  // Every device block is a logical block; the block selection decides which are programmed.
  u32 NumBlocksProgGet() override { return this->m_dev_blocks; }
  bool BadBlocksReadNotify() override {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    static_cast<Scheme*>(this)->MapBlocks();
    return false;
  }
  bool HasSpecialBBmark() override { return HasOwnMarkTable(); }
  u16* GetSpecialBBmark() override { return HasOwnMarkTable() ? m_mark.Codes() : BadBlockMgr::GetSpecialBBmark(); }

  // A scheme whose table is not one of the forms brings its own BuildMarkTable.
  void BuildMarkTable() {
    if (Scheme::kForm.mark != nullptr) m_mark.SpecialBBmarkTable(*this, *Scheme::kForm.mark);
    if (Scheme::kForm.fixedMark != nullptr) m_mark.FixedTable(*this, *Scheme::kForm.fixedMark);
  }

  // lists: each socket's bad blocks in the order the partitions are given in (null: the scheme's lists).
  void MapBlocks(const BadBlockMgr::PartitionMaps::SocketLists* lists = nullptr) {
    m_maps.PartitionSkipMap(*this, m_parts.Table(), &m_parts.badCount[0][0], N, Scheme::kForm.notEnoughFormat,
                            BadBlockMgr::SocketShown::Reversed, lists);
  }

 protected:
  static bool HasOwnMarkTable() { return Scheme::kForm.mark != nullptr || Scheme::kForm.fixedMark != nullptr; }

  BadBlockMgr::PartitionSettings<N> m_parts;
  BadBlockMgr::PartitionMaps m_maps;
  BadBlockMgr::MarkCodeTable m_mark;
};
