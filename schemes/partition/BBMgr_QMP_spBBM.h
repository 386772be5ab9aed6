#pragma once
#include <memory>

#include "schemes/partition/BBMgr_QualcommMPF.h"

// The QMP partition scheme for devices whose factory mark sits in the main area of some pages of each
// block: a page-check scan reads those pages and compares the mark's bytes on every socket at once.
class BBMgr_QMP_spBBM : public BBMgr_QualcommMPF {
 public:
  static constexpr u32 kId = 219;
  template <class... Params>
  explicit BBMgr_QMP_spBBM(Params... params) : BBMgr_QualcommMPF(params...) {
    Trace("BBMgr_QMP_spBBM construct\n");
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_QMP_spBBM() override;

  void Initialize() override;
  int BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_MarkQueryPage(int check, int blk, int& page, u16* compData, u16* compMask) override;
  u16 BB_MarkAnalyzePageResult(int check, int blk, u16* result) override;
  int BB_MarkGetNumPages(int blk) override;
  bool BB_GetBadBlockInfo(u8* info) override;

 private:
  static void Trace(const char* line);
  void MarkLocationRead();
  void PostMarkLocation();
  // step(entry, mask) for each main-area entry of the scan's page that holds mark bytes; the mask keeps the
  // mark's bits out of the compare mask.
  template <class Step>
  void ForEachMarkEntry(Step step) const;

  u16 m_usBBMPage = 0;
  u16 m_usBBMPages = 2;
  u16 m_usBBMLocation = 0;
  u16 m_usBBMBytes = 0;
  std::unique_ptr<u8[]> m_BBTable;  // per block the sockets the scan found it bad on
};
