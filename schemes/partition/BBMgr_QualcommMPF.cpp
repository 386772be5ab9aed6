#include "schemes/partition/BBMgr_QualcommMPF.h"

#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(QualcommMPF, "Qualcomm Multiple Partition style", "BBMgr_QualcommMPF.cpp", 26,
                       BBMgr_QualcommMPF::Construct)

BadBlockMgr* BBMgr_QualcommMPF::Construct(BB_SCHEME_PARAMS* params) {
  return ConstructInPool<BBMgr_QualcommMPF>(params);
}

void BBMgr_QualcommMPF::Initialize() {
  BadBlockMgr::Initialize();
  QmpPartitionsRead({m_dwPartStart, m_dwPartEnd, m_dwPartLength, m_dwPartBlocks, kPartitions}, kPartitions,
                    kQmpPartitionSettings);
  DisableUnusedBlocks(Partitions(), UnusedBlockOrder::GapsDescending, m_dwPartGap);
  MapTablesAlloc(m_pMapTable);
  SpecialBBmarkTable(m_pSpecialBBmark, kMarkTablePerSpareByte);
}

void BBMgr_QualcommMPF::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  MapTablesTranslate(logBlk, phys, m_pMapTable);
}

// Every device block is a logical block; the block selection decides which are programmed.
u32 BBMgr_QualcommMPF::NumBlocksProgGet() { return m_dev_blocks; }

bool BBMgr_QualcommMPF::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  MapBlocks();
  return false;
}

void BBMgr_QualcommMPF::MapBlocks() {
  PartitionSkipMap(Partitions(), m_pMapTable, &m_dwPartBadCnt[0][0], kPartitions,
                   "Not enough blocks in partition %d on SKT %d \n", SocketShown::Reversed);
}

bool BBMgr_QualcommMPF::HasSpecialBBmark() { return true; }

u16* BBMgr_QualcommMPF::GetSpecialBBmark() { return m_pSpecialBBmark; }

BBMgr_QualcommMPF::~BBMgr_QualcommMPF() {
  ose::dbgprintf("BBMgr_QualcommMPF: dtor\n");
  MapTablesFree(m_pMapTable);
  SpecialBBmarkTableFree(m_pSpecialBBmark);
}
