#pragma once
// What the partition schemes share beyond their settings readers (QmpPartitions.cpp, SmpPartitions.cpp):
// a scheme's partition table as one object, the view the steps take of it, and the per-socket partition
// maps (each partition's logical blocks over the socket's good blocks from the partition's start).
#include "bbm/BadBlockMgr.h"

// A view of a scheme's partition arrays; a start of kPartitionUnused passes the entry over.
struct BadBlockMgr::PartitionTable {
  const u32* start;
  const u32* end;  // inclusive
  const u32* length;
  u32 count;
};

// Where a reader puts the settings, `capacity` entries each; blocks receives end - start + 1.
struct BadBlockMgr::PartitionArrays {
  u32* start;
  u32* end;  // inclusive
  u32* length;
  u32* blocks;
  u32 capacity;
  PartitionTable Table(u32 count) const { return {start, end, length, count}; }
};

// How a scheme of the QMP family names its settings ("<prefix> <N> Start", " End", " Length") and words the
// refusal of a used entry whose Start or data lie outside the device.
struct BadBlockMgr::QmpSettingsForm {
  const char* prefix;
  u32 firstNumber;                      // N of the first table entry
  const char* startInvalid = nullptr;   // null: the text names the partition and its Start
  const char* lengthInvalid = nullptr;  // null: data past the partition's end are refused as too much data
};

// A scheme's table of up to N partitions: what the reader fills, the spare tails or gaps the block selection
// reports and the bad blocks each socket has in each partition.
template <u32 N>
struct BadBlockMgr::PartitionSettings {
  static constexpr u32 kCapacity = N;
  u32 start[N] = {};
  u32 end[N] = {};
  u32 length[N] = {};
  u32 blocks[N] = {};
  u32 gap[N] = {};
  u32 badCount[MAX_SOCKET_NUM][N] = {};
  u32 count = 0;  // entries in use

  PartitionArrays Arrays() { return {start, end, length, blocks, N}; }
  PartitionTable Table() const { return {start, end, length, count}; }
};

// Owned by the scheme: one map per socket in host memory, m_dev_blocks entries indexed by logical block
// (kNoBlock: no physical block), returned when the scheme ends.
class BadBlockMgr::PartitionMaps {
 public:
  // Each DUT's listed blocks in the order the partitions are given in (ascending; null: the scheme's lists).
  struct SocketLists {
    const BadBlkTable* list[MAX_SOCKET_NUM];
    u32 listed[MAX_SOCKET_NUM];
  };
  // In Initialize: the four maps, each taken once and preset to kNoBlock; error 553 without memory.
  void Alloc(const BadBlockMgr& s);
  // In BadBlocksReadNotify, after the default checks: each partition mapped per socket; badCounts (one row of
  // badCountStride entries per DUT, may be null) receives the listed bad blocks of each partition, and a
  // partition with more than its spares reports the socket with notEnoughFormat (partition, socket).
  void PartitionSkipMap(BadBlockMgr& s, const PartitionTable& parts, u32* badCounts, u32 badCountStride,
                        const char* notEnoughFormat, SocketShown shown, const SocketLists* lists = nullptr);
  // Logical blocks first to last (an even count) of a partition that holds them all are placed two at a time,
  // on pairs of consecutive good blocks.
  void PlacePairsIn(u32 first, u32 last) { m_pairs = {true, first, last}; }
  // Every partition is placed two blocks at a time from its start (a last odd block alone).
  void PlaceAllInPairs() { m_allPairs = true; }
  // The image holds `blocks` blocks ahead of the device data: a partition's data begins at logical block
  // start + blocks and is laid from the partition's start; the logical blocks before it map to L - blocks.
  void OffsetData(u32 blocks) { m_dataOffset = blocks; }
  // Table entry `index` is laid one-to-one (logical L on device block L - offset, none on a listed bad block)
  // instead of skipping; a socket with a listed bad block under the entry's data is reported with
  // badDataFormat (partition, socket), since that data has no block.
  void MapOneToOne(u32 index, const char* badDataFormat) { m_oneToOne = {true, index, badDataFormat}; }
  // Partition j's data begin at logical block logicalStart[j] (the scheme's array, one entry per table entry)
  // instead of at its start; they are still laid from the partition's start.
  void StartLogicalAt(const u32* logicalStart) { m_logicalStart = logicalStart; }
  // Partition j reports a socket with more than maxBad[j] listed blocks instead of more than its spare blocks.
  void LimitBadBlocks(const u32* maxBad) { m_maxBad = maxBad; }
  // The texts of the two assertions the mapping makes of each partition.
  void AssertTexts(const char* endPart, const char* logBlock) { m_asserts = {endPart, logBlock}; }
  // Each DUT's map entry of logBlk; error 40 past the maps.
  void Translate(const BadBlockMgr& s, u32 logBlk, u32 phys[MAX_SOCKET_NUM]) const;
  // A socket without a block for logical block blk gets no data for it: the device would take it at its own
  // number.
  void WithholdUnplaced(u32 blk, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM]) const;
  u32* Map(int dut) const { return m_maps[dut].Get(); }

 private:
  struct PairRange {
    bool used;
    u32 first;
    u32 last;
  };
  struct OneToOneEntry {
    bool used;
    u32 index;
    const char* badDataFormat;
  };
  struct Listed {
    const BadBlkTable* list;
    u32 count;
  };
  struct AssertTextPair {
    const char* endPart;
    const char* logBlock;
  };
  void MapPartition(Listed listed, u32 start, u32 end, u32 logicalFirst, u32* map) const;
  // Logical first to last on device blocks L - offset; none below the offset or on a listed block.
  void MapShifted(Listed listed, u32 first, u32 last, u32* map) const;
  static u32 CountListed(Listed listed, u32 first, u32 last);
  HostMem<u32> m_maps[MAX_SOCKET_NUM];
  PairRange m_pairs = {false, 0, 0};
  bool m_allPairs = false;
  OneToOneEntry m_oneToOne = {false, 0, nullptr};
  u32 m_dataOffset = 0;
  const u32* m_logicalStart = nullptr;
  const u32* m_maxBad = nullptr;
  AssertTextPair m_asserts = {"assert failed: endPart<m_dev_blocks", "assert failed: logBlock>=0"};
};
