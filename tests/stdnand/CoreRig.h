#pragma once
// StdNand on a small simulated device: 64 blocks of 64 pages of 1,024 + 32 words, four sockets.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "HostFixture.h"
#include "ProgrammerFixture.h"
#include "bbm/BBMgr_Skip.h"
#include "device/DeviceFile.h"
#include "stdnand/StdNand.h"

namespace core_test {

constexpr u32 kBlocks = 64;

// The members and helpers the tests look at.
class TestNand : public StdNand {
 public:
  TestNand(DEVPARMS* parms, StdNandParamsPins* nand, bool use8BitBBMarks = false)
      : StdNand(parms, DeviceFilePins(), DeviceFileSectors(), nullptr, nand, nullptr, nullptr, nullptr,
                ALGO_TYPE_STDNAND, 0, 0, 0, 0, 0, use8BitBBMarks) {}
  // The older form, with the nine geometry and timing fields only.
  TestNand(DEVPARMS* parms, StdNandParams* nand) : StdNand(parms, DeviceFilePins(), DeviceFileSectors(), nand, false) {}
  static TestNand* Create(DEVPARMS* parms, StdNandParamsPins* nand, bool use8BitBBMarks = false) {
    return new (LM_Phapi::AlignedBufGet(sizeof(TestNand))) TestNand(parms, nand, use8BitBBMarks);
  }
  using StdNand::m_BadBlkmarkOffset;
  using StdNand::m_BBMarkCompMask;
  using StdNand::m_BBSchemeId;
  using StdNand::m_BlkBadMax;
  using StdNand::m_BlocksToMark;
  using StdNand::m_BusCompMask;
  using StdNand::m_ErrBitsAllowed;
  using StdNand::m_MarkPageCount;
  using StdNand::m_pMarkPageBuf;
  using StdNand::m_NumBlocksToMark;
  using StdNand::m_NumExtraIDs;
  using StdNand::m_bPerDutCE;
  using StdNand::m_pinALE;
  using StdNand::m_pinCLE;
  using StdNand::m_pinOE;
  using StdNand::m_pinSE;
  using StdNand::m_pinWE;
  using StdNand::m_SwitchedOffDuts;
  using StdNand::m_VerifyStep;
  using StdNand::m_pInitialBadBlockInfo;
};

// What Initialize and the scan leave behind for the next object of the same module.
inline void ModuleStaticsReset() {
  StdNand::bDisable_QX = false;
  StdNand::s_nBBMarkPages = -1;
  const u16 initial[7] = {SPMARK_WORD_NOTFF_BAD, 0, 0, 0, 0, 0, SPMARK_END};
  std::fill(std::begin(StdNand::default_BBmark_16bitsmallpage), std::end(StdNand::default_BBmark_16bitsmallpage),
            u16{0});
  std::copy(std::begin(initial), std::end(initial), StdNand::default_BBmark_16bitsmallpage);
}

inline sim::NandConfig SmallDevice() {
  sim::NandConfig config = sim::NandConfig::Default();
  config.geometry.blocksPerDie = kBlocks;
  return config;
}

class CoreRig : public ProgrammerFixture {
 protected:
  CoreRig() : parms(DeviceFileParms()), nand(DeviceFileNandParams()) {
    ModuleStaticsReset();
    nand.dwDevBlocks = kBlocks;
    nand.dwImgBlocks = kBlocks;
    nand.dwBlkBadMax = 8;
  }
  ~CoreRig() override {
    if (alg != nullptr) KVAlgorithm::AlgorithmDestruct(alg->Interface());
    ModuleStaticsReset();
  }
  // The programmer with these sockets, the host's scheme "Skip Bad Blocks", and the algorithm on it.
  TestNand& Start(const sim::ProgrammerConfig& config) {
    Build(config);
    host().SetFeature("Bad block handling type", BBMgr_Skip::kId);
    alg = TestNand::Create(&parms, &nand);
    alg->ProgApiPtrSet(&host());
    return *alg;
  }
  TestNand& StartAll(const sim::NandConfig& device = SmallDevice()) {
    return Start(sim::ProgrammerConfig::AllSockets(device));
  }
  bool EventLogHas(const std::string& text) {
    const auto& log = host().EventLog();
    return std::find(log.begin(), log.end(), text) != log.end();
  }

  DEVPARMS parms;
  StdNandParamsPins nand;
  TestNand* alg = nullptr;
};

}  // namespace core_test
