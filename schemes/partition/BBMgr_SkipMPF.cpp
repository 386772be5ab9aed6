#include "schemes/partition/BBMgr_SkipMPF.h"

#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(SkipMPF, "Skip with Partition style", "BBMgr_SkipMPF.cpp", 66, BBMgr_SkipMPF::Construct)

BadBlockMgr* BBMgr_SkipMPF::Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_SkipMPF>(params); }

void BBMgr_SkipMPF::Initialize() {
  BadBlockMgr::Initialize();
  m_dwPartNum = SmpPartitionsRead({m_dwPartStart, m_dwPartEnd, m_dwPartLength, m_dwPartBlocks, kPartitions});
  DisableUnusedBlocks(Partitions(), UnusedBlockOrder::TailsThenOutside, m_dwPartGap);
  MapTablesAlloc(m_pMapTable);
  SpecialBBmarkTable(m_pSpecialBBmark, kMarkTable64);
}

void BBMgr_SkipMPF::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  MapTablesTranslate(logBlk, phys, m_pMapTable);
}

// The image is a whole-device image; the block selection decides which blocks are programmed.
u32 BBMgr_SkipMPF::NumBlocksProgGet() { return m_dev_blocks; }

bool BBMgr_SkipMPF::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  PartitionSkipMap(Partitions(), m_pMapTable, &m_dwPartBadCnt[0][0], kPartitions,
                   "Not enough blocks in partition %d on DUT%d \n", SocketShown::Reversed);
  return false;
}

bool BBMgr_SkipMPF::HasSpecialBBmark() { return true; }

u16* BBMgr_SkipMPF::GetSpecialBBmark() { return m_pSpecialBBmark; }

BBMgr_SkipMPF::~BBMgr_SkipMPF() {
  ose::dbgprintf("BBMgr_SkipMPF: dtor\n");
  MapTablesFree(m_pMapTable);
  SpecialBBmarkTableFree(m_pSpecialBBmark);
}
