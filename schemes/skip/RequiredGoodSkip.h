#pragma once
// Skip schemes for large-page devices whose first blocks must be good: a bad block inside the required-good
// range is refused as soon as the scan reports it (the socket fails at power-up) and is never listed.
#include "bbm/SchemeChecks.h"
#include "ose/Ose.h"
#include "schemes/skip/MarkTableSkip.h"

// Scheme brings kMarkForm, kRefusalFormat (block, first, last) and void ReadRequiredGoodRange(), which also
// refuses a device the scheme cannot serve.
template <class Scheme>
class RequiredGoodSkip : public MarkTableSkip<Scheme> {
 public:
  using MarkTableSkip<Scheme>::MarkTableSkip;

  void Initialize() override {
    ose::dbgprintf("BBMgr_PalmMP::Initialize ()\n");
    BadBlockMgr::Initialize();
    BadBlockMgr::SchemeChecks::LargePageCheck(*this, BadBlockMgr::SchemeChecks::SpareSizeUnit::Words);
    static_cast<Scheme*>(this)->ReadRequiredGoodRange();
    this->FixedMarkTableBuild();
  }

  int ReportBadBlock(u16 dutMask, u32 blk) override {
    static constexpr char kSrcFile[] = "..\\badblockmgr.cpp";
    if (!this->m_is_initialized) this->Fail(ALG_ERR_ASSERT, SRC_POS, "not intialized");
    bool end = false;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
      const u16 bit = static_cast<u16>(1u << dut);
      if ((dutMask & bit) == 0) continue;
      if (!InRequiredGoodRange(blk)) {
        BadBlockMgr::ReportBadBlock(bit, blk);
        continue;
      }
      // Counted as found, so that the bad-block report shows it was left out of the list.
      ++this->m_usBadBlkReported[dut];
      ose::dbgprintf(Scheme::kRefusalFormat, static_cast<int>(blk), static_cast<int>(m_dwReqGoodStart),
                     static_cast<int>(m_dwReqGoodStart + m_dwReqGoodCount - 1));
      end |= !this->m_FlashProgAPI_p->DUTFailReport(AlgorithmTypes::DEV_OP_DEVICE, static_cast<u8>(bit),
                                                    (blk << 12) + 2048, 0);
    }
    return end ? 1 : 0;
  }

 protected:
  u32 m_dwReqGoodStart = 0;
  u32 m_dwReqGoodCount = 0;

 private:
  bool InRequiredGoodRange(u32 blk) const {
    return blk >= m_dwReqGoodStart && u64{blk} < u64{m_dwReqGoodStart} + m_dwReqGoodCount;
  }
};
