// The scheme's pre-programmed blocks: written and verified at the physical blocks the scheme names before
// the image, and taken out of the host's selection so that the image program does not write them again.
#include <algorithm>

#include "SourcePos.h"
#include "alg/LM_Phapi.h"
#include "ose/Ose.h"
#include "stdnand/StdNand.h"

namespace {
constexpr char kSrcFile[] = "..\\stdnand.cpp";
}  // namespace

u32 StdNand::PreProgVeriBlocks() {
  const int count = m_bb_mgr_p->GetNumBlocksPreProg();
  if (count <= 0) return ALG_RES_OK;
  ose::dbgprintf("STDNAND::PreProgVeriBlocks()\n");
  SwitchToDie(0, nullptr);
  const u32 bytes = m_PageBytes * m_PagesPerBlock;
  u32 result = ALG_RES_OK;
  {
    const HostBuffer buffer = HostMemTake<u8>(bytes, "No Enough Memory!");
    ImagePageInfo window{};
    window.beg_data_p = buffer.Get();
    window.end_data_p = buffer.Get() + bytes - 1;
    window.num_blks = 1;
    window.data_src = IMAGE_DATA_SRC_OWN;
    window.stream_pos = IMAGE_STREAM_POS_NONE;
    for (u32 i = 0; i < static_cast<u32>(count) && result == ALG_RES_OK; ++i)
      result = PreProgBlock(window, i, buffer.Get());
  }
  if (result != ALG_RES_OK) return result;
  result = ProgStatusCheck();
  if (result != ALG_RES_OK) return result;
  SwitchToDie(0, nullptr);
  if (ResetDevice() != 0) return ALG_RES_PROG_FAIL;
  CeSet(PIN_LEVEL_LOW);
  return ALG_RES_OK;
}

// One pre-programmed block: its image data, or an erased block past the image, written and verified at the
// physical blocks the scheme names.
u32 StdNand::PreProgBlock(ImagePageInfo& window, u32 index, u8* buffer) {
  u32 phys[MAX_SOCKET_NUM] = {};
  u32 block = m_bb_mgr_p->GetPreProgBlock(index, phys);
  const u32 bytes = m_PageBytes * m_PagesPerBlock;
  if (block < m_ImgBlocks) {
    if (!m_FlashProgAPI_p->BlockEnableGet(BLOCK_OP_PROGRAM, block)) return ALG_RES_OK;
    if (!m_pPreProgStatus)
      m_FlashProgAPI_p->ExceptionThrow(ALG_ERR_CONFIG, SRC_POS, "Pre-programmed blocks not announced at Initialize");
    PreProgImageFetch(block, buffer, bytes);
    m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, block, 0);
    m_pPreProgStatus[index] = 1;
  } else {
    std::fill(buffer, buffer + bytes, 0xFF);
    block = m_DevBlocks - 1;
  }
  if (m_FlashProgAPI_p->SysEvtChk() != 0) return ALG_RES_ABORT;
  window.beg_blk = block;
  window.beg_data_offs_lo = bytes * block;
  // A block number past both scheme bounds keeps the physical blocks the scheme gave.
  return ForEachDieOf(~u32{0}, phys, [&](u32* dieBlocks) {
    if (ProgramBlock_Std(window, block, dieBlocks) != ALG_RES_OK) return u32{ALG_RES_PROG_FAIL};
    if (VerifyBlock_Std(window, block, dieBlocks) != ALG_RES_OK) return u32{ALG_RES_VERIFY_FAIL};
    return u32{ALG_RES_OK};
  });
}

u32 StdNand::PreProgImageFetch(u32 block, u8* buffer, u32 bytes) {
  if (m_DataWidth % 8 != 0)
    ose::dbgprintf("STDNAND::PreProgVeriBlocks() (m_DataWidth %% 0x08) != 0x00, maybe cause problem\n");
  const u32 offset = static_cast<u32>(ImageBlockAddress(block) * m_DataWidth / 8);
  u8* destination = buffer;
  if (m_FlashProgAPI_p->ImageBufGet(offset, &destination, bytes) < bytes)
    m_FlashProgAPI_p->ExceptionThrow(ALG_ERR_CONFIG, SRC_POS, "ImageBufGet Failed");
  return bytes;
}

// The block's first address in address units, from the sector table the device file gives.
u64 StdNand::ImageBlockAddress(u32 block) {
  u64 start = 0, words = 0;
  if (!SectorSpan(block, start, words))
    ExcErrorMsg(ALG_ERR_CONFIG, SRC_POS, "Pre-programmed block outside the sector table");
  return start;
}

u32 StdNand::PreProgVeriBlocksFlagRestore() {
  const int count = m_bb_mgr_p->GetNumBlocksPreProg();
  for (int i = 0; i < count; ++i) {
    u32 phys[MAX_SOCKET_NUM] = {};
    const u32 block = m_bb_mgr_p->GetPreProgBlock(static_cast<u32>(i), phys);
    if (block >= m_ImgBlocks || !m_pPreProgStatus || m_pPreProgStatus[i] == 0) continue;
    m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, block, 1);
    m_pPreProgStatus[i] = 0;
  }
  return 0;
}
