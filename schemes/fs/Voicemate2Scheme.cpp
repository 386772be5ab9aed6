#include "schemes/fs/Voicemate2Scheme.h"

#include <algorithm>
#include <cstring>

#include "SourcePos.h"
#include "alg/LM_Phapi.h"
#include "bbm/PageData.h"
#include "bbm/SchemeChecks.h"
#include "bbm/Translation.h"
#include "bbm/WorkSpace.h"
#include "ecc/HammingWords.h"
#include "hw/ByteOrder.h"

const char Voicemate2Scheme::kSignature[11] = "Voicemate2";

namespace {
constexpr char kSrcFile[] = "BBMgr_Voicemate2_1_27";

constexpr u32 kUnused = 0xFFFFFFFFu;
constexpr u32 kFrontAreas = 2;  // block 0, then blocks 1 to 64
constexpr u32 kFrontLast = 64;
constexpr u32 kWindowEntries = 2;
constexpr u32 kHalfBytes = 128;
constexpr u32 kCodeAt = 124;  // in each half
constexpr u32 kRegionEntry = 100;
constexpr u32 kRegionEntries = 6;
constexpr u32 kPairBlocks = 2;
constexpr u32 kPairs = 2;
constexpr u32 kSecondAreaAt = 68;  // a region's second skip area, behind its first at 4
constexpr u32 kFirstAreaAt = 4;
// A region's copied blocks; a group's tables, by their place in the group, with the block of their codes.
constexpr u32 kRegionCopies[] = {0, 1, 2, 3, kSecondAreaAt, kSecondAreaAt + 1};
struct TableAndCodes {
  u32 table;
  u32 codes;
};
constexpr TableAndCodes kRegionTables[] = {{0, 2}, {1, 3}, {4, 5}};
constexpr TableAndCodes kPairTable = {0, 1};
template <class Group, class Step>
void ForEachTable(const Group& g, Step step) {
  if (!g.region) {
    step(kPairTable);
    return;
  }
  for (const auto& t : kRegionTables) step(t);
}
// Work-space blocks a group of n image blocks takes: the image's copy and one per socket.
constexpr u32 kCopiesPerBlock = MAX_SOCKET_NUM + 1;
constexpr u32 kAddressBytes = 4;

ecc::ToolsEccStatics g_eccStatics;

u32 CodeOf(const u8* bytes, u8 len) { return ecc::tools_calculate_ecc(bytes, len, g_eccStatics); }
}  // namespace

void Voicemate2Scheme::Initialize() {
  ReadSettings();
  GeometryCheck();
  PlanGroups();
  for (auto& page : m_pMgmtPage)
    if (!page) page = HostMemGet<u8>(m_dwPageBytes);
  CopyImageBlocks();
  AddressWordsCheck();
  UnusedBlocksCheck();
  m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, kWindowBase, 1);
  m_FlashProgAPI_p->BlockEnableCommit();
  BadBlockMgr::Initialize();
}

void Voicemate2Scheme::GeometryCheck() const {
  const Form& f = SchemeForm();
  if (m_dwMainBytes < kHeaderBytes)
    FailF(ALG_ERR_CONFIG, SRC_POS, "The management page needs a main area of %u bytes, not %u", kHeaderBytes,
          m_dwMainBytes);
  if (u64{m_dev_blocks} * BlockBytes() > 0xFFFFFFFFu)
    FailF(ALG_ERR_CONFIG, SRC_POS, "The addresses of %u blocks of %u bytes do not fit 32 bits", m_dev_blocks,
          BlockBytes());
  const u64 needed = u64{f.areas[f.areaCount - 1].first} + f.tailBlocks + u64{kRegionBlocks} * Regions();
  if (m_dev_blocks < needed)
    FailF(ALG_ERR_CONFIG, SRC_POS, "The device has %u blocks, fewer than the %u its fixed regions need", m_dev_blocks,
          static_cast<u32>(needed));
}

void Voicemate2Scheme::PlanGroups() {
  const Form& f = SchemeForm();
  const u32 tableBlocks = kCopiesPerBlock * kPairBlocks * f.tables;
  const u32 regionBlocks = kCopiesPerBlock * static_cast<u32>(std::size(kRegionCopies));
  m_groupCount = 0;
  for (u32 i = 0; i < f.tables; ++i) {
    Group& g = m_groups[m_groupCount++];
    g = {(f.tablesFirst ? 0 : regionBlocks * Regions()) + kCopiesPerBlock * kPairBlocks * i, kPairBlocks, {}, false};
    g.blocks[0] = f.tableBlocks[i];
    g.blocks[1] = f.tableBlocks[i] + 1;
  }
  for (u32 m = 0; m < Regions(); ++m) {
    Group& g = m_groups[m_groupCount++];
    g = {(f.tablesFirst ? tableBlocks : 0) + regionBlocks * m, static_cast<u32>(std::size(kRegionCopies)), {}, true};
    for (u32 k = 0; k < g.count; ++k) g.blocks[k] = RegionStart(m) + kRegionCopies[k];
  }
}

void Voicemate2Scheme::CopyImageBlocks() {
  u64 blocks = 0;
  for (u32 i = 0; i < m_groupCount; ++i) blocks += kCopiesPerBlock * m_groups[i].count;
  const u64 bytes = blocks * BlockBytes();
  m_pWorkSpace = WorkSpace::WorkSpaceTables(*this, static_cast<u32>(std::min<u64>(bytes, 0xFFFFFFFFu)), nullptr);
  for (u32 i = 0; i < m_groupCount; ++i) {
    const Group& g = m_groups[i];
    for (u32 k = 0; k < g.count; ++k) {
      u8* copy = WorkSpaceBlock(g.head + k);
      const u32 got = m_FlashProgAPI_p->ImageBufGet(g.blocks[k] * BlockBytes(), &copy, BlockBytes());
      // Past the image's end a table holds no address.
      std::memset(copy + std::min(got, BlockBytes()), 0xFF, BlockBytes() - std::min(got, BlockBytes()));
    }
  }
}

void Voicemate2Scheme::AddressWordsCheck() const {
  for (u32 i = 0; i < m_groupCount; ++i) {
    const Group& g = m_groups[i];
    ForEachTable(g, [&](const TableAndCodes& t) {
      const u8* table = WorkSpaceBlock(g.head + t.table);
      for (u32 at = 0; at + kAddressBytes <= BlockBytes(); at += kAddressBytes) {
        const u32 word = hw::LoadBE32(table + at);
        if (word != kUnused && word / BlockAddress(1) >= m_dev_blocks)
          FailF(ALG_ERR_SETTING, SRC_POS, "Address 0x%08X at byte %u of image block %u lies past the device", word,
                at, g.blocks[t.table]);
      }
    });
  }
}

// The logical blocks between the windows and the first area all go to one block: they must hold nothing,
// and are not programmed.
void Voicemate2Scheme::UnusedBlocksCheck() {
  u8* scratch = m_pMgmtPage[0].Get();
  for (u32 blk = WindowsEnd(); blk <= UnusedBlock(); ++blk) {
    for (u32 page = 0; page < m_pages_per_blk; ++page) {
      const u32 got = m_FlashProgAPI_p->ImageBufGet((blk * m_pages_per_blk + page) * m_dwPageBytes, &scratch,
                                                    m_dwPageBytes);
      if (std::any_of(scratch, scratch + std::min(got, m_dwPageBytes), [](u8 b) { return b != 0xFF; }))
        FailF(ALG_ERR_SETTING, SRC_POS, "Image block %u holds data, but blocks %u to %u are not written", blk,
              WindowsEnd(), UnusedBlock());
    }
    m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, blk, 0);
  }
}

u32 Voicemate2Scheme::RegionStart(u32 m) const {
  return m_dev_blocks - SchemeForm().tailBlocks - kRegionBlocks * (Regions() - m);
}

u32 Voicemate2Scheme::WindowFirst(u32 window) const {
  u32 first = kWindowBase;
  for (u32 j = 0; j < window; ++j) first += SchemeForm().windowSizes[j];
  return first;
}

u32 Voicemate2Scheme::WindowsEnd() const { return WindowFirst(SchemeForm().windows); }

u32 Voicemate2Scheme::WindowOf(u32 logBlk) const {
  u32 j = 0;
  while (j + 1 < SchemeForm().windows && logBlk >= WindowFirst(j + 1)) ++j;
  return j;
}

u32 Voicemate2Scheme::UnusedBlock() const { return SchemeForm().areas[0].first - 1; }

// Skip areas: block 0, blocks 1 to 64, the form's areas, the tail.
Voicemate2Scheme::Span Voicemate2Scheme::AreaOf(u32 i) const {
  const Form& f = SchemeForm();
  if (i == 0) return {0, 0};
  if (i == 1) return {1, kFrontLast};
  if (i - kFrontAreas < f.areaCount) {
    const Area& a = f.areas[i - kFrontAreas];
    return {a.first, a.last == kUpToRegions ? RegionStart(0) - 1 : a.last};
  }
  return {m_dev_blocks - f.tailBlocks, m_dev_blocks - 1};
}

const Voicemate2Scheme::Group* Voicemate2Scheme::GroupOf(u32 blk, u32* k) const {
  for (u32 i = 0; i < m_groupCount; ++i)
    for (u32 j = 0; j < m_groups[i].count; ++j)
      if (m_groups[i].blocks[j] == blk) {
        *k = j;
        return &m_groups[i];
      }
  return nullptr;
}

u32 Voicemate2Scheme::NumBlocksProgGet() { return m_dev_blocks; }

u32 Voicemate2Scheme::NumBlocksReadGet() { return NumBlocksProgGet(); }

// --- the management page ---

void Voicemate2Scheme::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    u8* page = m_pMgmtPage[dut].Get();
    std::memset(page, 0xFF, m_dwPageBytes);
    std::memcpy(page, kSignature, std::strlen(kSignature));
    Span unused{};
    AreaEntries(dut, false, unused);
    for (u32 i = 0; i < m_groupCount; ++i)
      for (u32 k = 0; k < m_groups[i].count; ++k)
        std::memcpy(CopyOf(m_groups[i], dut, k), WorkSpaceBlock(m_groups[i].head + k), BlockBytes());
  }
}

bool Voicemate2Scheme::BadBlocksReadNotify() {
  u16 rejected = 0;
  const u32 pageHolds = (m_dwMainBytes - kHeaderBytes) / kAddressBytes;
  if (SchemeChecks::MaxBadBlocksCheck(*this, pageHolds, "%d bad blocks on Skt%d, the management page holds %d",
                                      SocketShown::Reversed, rejected))
    return true;
  bool end = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if ((rejected & (1u << dut)) != 0) continue;
    Span shortSpan{};
    if (!SearchEntries(dut, shortSpan)) {
      end |= SocketFailReport(dut, "Skt%d: blocks %u to %u hold too few good blocks",
                              static_cast<int>(ShownSocket(dut, SocketShown::Reversed)), shortSpan.first,
                              shortSpan.last);
      rejected = static_cast<u16>(rejected | 1u << dut);
      continue;
    }
    StoreBadBlocks(dut);
  }
  if (!end) RewriteTables(rejected, end);
  return end;
}

bool Voicemate2Scheme::IsBad(int dut, u32 blk) const {
  const BadBlkTable* list = m_pBadBlkTable[dut].get();
  return std::any_of(list, list + m_usBadBlkFound[dut], [blk](const BadBlkTable& e) { return e.dwBlkNum == blk; });
}

u32 Voicemate2Scheme::Search_Valid_Block(int dut, u32 from, u32 last) const {
  return Assign_Dynamic_Region(dut, from, 1, last);
}

u32 Voicemate2Scheme::Assign_Dynamic_Region(int dut, u32 from, u32 count, u32 last) const {
  u32 run = 0;
  for (u64 blk = from; blk <= last; ++blk) {
    run = IsBad(dut, static_cast<u32>(blk)) ? 0 : run + 1;
    if (run == count) return static_cast<u32>(blk) + 1 - count;
  }
  return kNoBlock;
}

void Voicemate2Scheme::Store_Address_Into_Managment_Block(int dut, u32 entry, u32 blk) {
  u32 at = kHeaderBytes + kAddressBytes * (entry - kBadBlockEntry);
  if (entry < kRegionEntry)
    at = std::strlen(kSignature) + kAddressBytes * entry;
  else if (entry < kBadBlockEntry)
    at = kHalfBytes + kAddressBytes * (entry - kRegionEntry);
  hw::StoreBE32(m_pMgmtPage[dut].Get() + at, BlockAddress(blk));
}

void Voicemate2Scheme::Store_ECC_Into_Managment_Block(int dut, u32 half, u32 value) {
  hw::StoreBE32(m_pMgmtPage[dut].Get() + kHalfBytes * half + kCodeAt, value);
}

bool Voicemate2Scheme::SearchEntries(int dut, Span& shortSpan) {
  const u32 first = Search_Valid_Block(dut, 1, kFrontLast);
  if (first == kNoBlock) {
    shortSpan = {1, kFrontLast};
    return false;
  }
  Store_Address_Into_Managment_Block(dut, 0, first);
  if (!SearchWindows(dut, shortSpan) || !AreaEntries(dut, true, shortSpan)) return false;
  u8* page = m_pMgmtPage[dut].Get();
  Store_ECC_Into_Managment_Block(dut, 0, CodeOf(page, kHalfBytes));
  if (!SearchRegions(dut, shortSpan)) return false;
  Store_ECC_Into_Managment_Block(dut, 1, CodeOf(page + kHalfBytes, kHalfBytes));
  return true;
}

bool Voicemate2Scheme::SearchWindows(int dut, Span& shortSpan) {
  const Form& f = SchemeForm();
  u32 entry = kWindowEntries;
  u32 from = kWindowBase;
  for (u32 j = 0; j < f.windows; ++j) {
    const u32 start = Assign_Dynamic_Region(dut, from, f.windowSizes[j], UnusedBlock());
    if (start == kNoBlock) {
      shortSpan = {from, UnusedBlock()};
      return false;
    }
    m_dwWinStart[dut][j] = start;
    from = start + f.windowSizes[j];
    Store_Address_Into_Managment_Block(dut, entry++, start);
    for (u32 e = 0; e < f.endEntries[j]; ++e) Store_Address_Into_Managment_Block(dut, entry++, from);
  }
  return true;
}

// Entry 1, then each area's first block (and its first good one), then the tail's first block and the
// device end. The fixed ones alone, or with the searched ones.
bool Voicemate2Scheme::AreaEntries(int dut, bool searched, Span& shortSpan) {
  const Form& f = SchemeForm();
  Store_Address_Into_Managment_Block(dut, 1, kWindowBase);
  u32 entry = kWindowEntries;
  for (u32 j = 0; j < f.windows; ++j) entry += 1 + f.endEntries[j];
  for (u32 i = 0; i < f.areaCount; ++i) {
    const Span area = AreaOf(kFrontAreas + i);
    Store_Address_Into_Managment_Block(dut, entry++, area.first);
    if (!f.areas[i].goodEntry) continue;
    const u32 good = searched ? Search_Valid_Block(dut, area.first, area.last) : 0;
    if (good == kNoBlock) {
      shortSpan = area;
      return false;
    }
    if (searched) Store_Address_Into_Managment_Block(dut, entry, good);
    ++entry;
  }
  if (f.tailBlocks == 0) return true;
  Store_Address_Into_Managment_Block(dut, entry, m_dev_blocks - f.tailBlocks);
  Store_Address_Into_Managment_Block(dut, entry + 1, m_dev_blocks);
  return true;
}

bool Voicemate2Scheme::SearchRegions(int dut, Span& shortSpan) {
  for (u32 m = 0; m < Regions(); ++m) {
    const u32 start = RegionStart(m);
    const u32 firstLast = start + kSecondAreaAt - 1;
    const u32 last = start + kRegionBlocks - 1;
    const u32 a = Assign_Dynamic_Region(dut, start, kPairs, firstLast);
    const u32 b = a == kNoBlock ? kNoBlock : Assign_Dynamic_Region(dut, a + kPairs, kPairs, firstLast);
    const u32 h = Search_Valid_Block(dut, start + kSecondAreaAt, last);
    const u32 next = h == kNoBlock ? kNoBlock : Search_Valid_Block(dut, h + 1, last);
    if (b == kNoBlock || next == kNoBlock) {
      shortSpan = b == kNoBlock ? Span{start, firstLast} : Span{start + kSecondAreaAt, last};
      return false;
    }
    m_dwRegionWin[dut][m][0] = a;
    m_dwRegionWin[dut][m][1] = b;
    const u32 values[kRegionEntries] = {a, b, start + kSecondAreaAt, h, next, start + kRegionBlocks};
    for (u32 e = 0; e < kRegionEntries; ++e)
      Store_Address_Into_Managment_Block(dut, kRegionEntry + kRegionEntries * m + e, values[e]);
  }
  return true;
}

void Voicemate2Scheme::StoreBadBlocks(int dut) {
  for (u32 i = 0; i < m_usBadBlkFound[dut]; ++i)
    Store_Address_Into_Managment_Block(dut, kBadBlockEntry + i, m_pBadBlkTable[dut][i].dwBlkNum);
}

// --- translation ---

// A block the area cannot hold is given the area's last good block, which an operation that addresses every
// logical block (the blank check) may look at; program and verify leave the socket out.
void Voicemate2Scheme::Walk(u32 logBlk, u32 from, u32 last, Placement& p, int dut) const {
  u32 phys[MAX_SOCKET_NUM];
  Translation::SkipWalk(*this, logBlk, phys, from, 0);
  if (phys[dut] <= last) {
    p.phys[dut] = phys[dut];
    return;
  }
  p.unheld = static_cast<u16>(p.unheld | 1u << dut);
  p.phys[dut] = kNoBlock;
  for (u32 blk = last + 1; blk-- > from && p.phys[dut] == kNoBlock;)
    if (!IsBad(dut, blk)) p.phys[dut] = blk;
}

void Voicemate2Scheme::PlaceInRegion(u32 m, u32 offset, Placement& p) const {
  const u32 start = RegionStart(m);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const u32 a = m_dwRegionWin[dut][m][0];
    const u32 b = m_dwRegionWin[dut][m][1];
    if (offset < kPairs)
      p.phys[dut] = a + offset;
    else if (offset < kFirstAreaAt)
      p.phys[dut] = b + offset - kPairs;
    else if (offset < kSecondAreaAt)
      Walk(b + offset - kPairs, b + kPairs, start + kSecondAreaAt - 1, p, dut);
    else
      Walk(start + offset, start + kSecondAreaAt, start + kRegionBlocks - 1, p, dut);
  }
}

Voicemate2Scheme::Placement Voicemate2Scheme::Place(u32 logBlk) const {
  const Form& f = SchemeForm();
  Placement p{};
  if (logBlk >= kWindowBase && logBlk < WindowsEnd()) {
    const u32 j = WindowOf(logBlk);
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) p.phys[dut] = m_dwWinStart[dut][j] + logBlk - WindowFirst(j);
    return p;
  }
  if (logBlk >= WindowsEnd() && logBlk <= UnusedBlock()) {
    std::fill_n(p.phys, MAX_SOCKET_NUM, UnusedBlock());
    return p;
  }
  const u32 regions = RegionStart(0);
  if (logBlk >= regions && logBlk < regions + kRegionBlocks * Regions()) {
    PlaceInRegion((logBlk - regions) / kRegionBlocks, (logBlk - regions) % kRegionBlocks, p);
    return p;
  }
  for (u32 i = 0; i < kFrontAreas + f.areaCount + 1; ++i) {
    const Span area = AreaOf(i);
    if (logBlk < area.first || logBlk > area.last) continue;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) Walk(logBlk, area.first, area.last, p, dut);
    break;
  }
  return p;
}

void Voicemate2Scheme::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  if (logBlk >= m_dev_blocks) Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  const Placement p = Place(logBlk);
  std::copy_n(p.phys, MAX_SOCKET_NUM, phys);
}

// --- page data ---

void Voicemate2Scheme::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                   ImagePageInfo& window) {
  if (page == 0 && (blk == 0 || blk == kWindowBase)) {
    mode = DATA_MODE_SET;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) data[dut] = m_pMgmtPage[dut].Get();
    return;
  }
  u32 k = 0;
  if (const Group* g = GroupOf(blk, &k)) {
    PageData::PerDutPageData(*this, mode, data, CopyOf(*g, 0, k), g->count * BlockBytes(), page);
    return;
  }
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  const u16 unheld = Place(blk).unheld;
  if (unheld == 0) return;
  // A socket whose area is used up skips a blank page; data it cannot hold ends the job.
  const u16 activeUnheld = static_cast<u16>(unheld & ActiveDUTMaskGet());
  if (activeUnheld != 0 && std::any_of(data[0], data[0] + m_page_sz_bytes, [](u8 b) { return b != 0xFF; })) {
    int dut = 0;
    while ((activeUnheld & (1u << dut)) == 0) ++dut;
    FailF(ALG_ERR_ADDRESS, SRC_POS, "Skt%d has no good block left for logical block %u",
          static_cast<int>(ShownSocket(dut, SocketShown::Reversed)), blk);
  }
  mode = DATA_MODE_SET;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    if ((unheld & (1u << dut)) != 0) data[dut] = nullptr;
}

// --- the address tables ---

void Voicemate2Scheme::RewriteTables(u16& rejected, bool& end) {
  for (u32 i = 0; i < m_groupCount; ++i) {
    const Group& g = m_groups[i];
    const u32 window = g.region ? kMaxWindows : WindowOf(g.blocks[0]);
    ForEachTable(g, [&](const TableAndCodes& t) { RewriteTable(g, t.table, t.codes, window, rejected, end); });
  }
}

// window: the window whose block 2 takes every address, or kMaxWindows to move each to its block's place.
void Voicemate2Scheme::RewriteTable(const Group& g, u32 table, u32 codes, u32 window, u16& rejected, bool& end) {
  const u8* source = WorkSpaceBlock(g.head + table);
  for (u32 at = 0; at + kAddressBytes <= BlockBytes() && !end; at += kAddressBytes) {
    const u32 word = hw::LoadBE32(source + at);
    if (word == kUnused) continue;
    const u32 blk = word / BlockAddress(1);
    const Placement p = window < kMaxWindows ? Placement{} : Place(blk);
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
      if ((rejected & (1u << dut)) != 0) continue;
      if ((p.unheld & (1u << dut)) != 0) {
        end |= SocketFailReport(dut, "Skt%d has no good block left for block %u named in image block %u",
                                static_cast<int>(ShownSocket(dut, SocketShown::Reversed)), blk, g.blocks[table]);
        rejected = static_cast<u16>(rejected | 1u << dut);
        continue;
      }
      const u32 target = window < kMaxWindows ? m_dwWinStart[dut][window] + 2 : p.phys[dut];
      if (target != blk) RewriteWord(g, dut, table, codes, at, word, target);
    }
  }
}

void Voicemate2Scheme::RewriteWord(const Group& g, int dut, u32 table, u32 codes, u32 at, u32 word, u32 target) {
  const u32 moved = word - BlockAddress(word / BlockAddress(1)) + BlockAddress(target);
  u8* copy = CopyOf(g, dut, table) + at;
  hw::StoreBE32(copy, moved);
  hw::StoreBE32(CopyOf(g, dut, codes) + at, CodeOf(copy, kAddressBytes));
}
