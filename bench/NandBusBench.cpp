// Bus words per second through the simulated board: a gang page write and a gang page compare on four
// sockets by processor bus cycles, the same page through the state machine, and a memory copy of its bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "alg/LM_Phapi.h"
#include "nandapi/NANDHardwareAPI.h"
#include "sim/Board.h"
#include "sim/NandPackage.h"
#include "sim/SimHost.h"

namespace {
constexpr u32 kWords = 1024 + 32;

class Rig {
 public:
  Rig() : board(sim::FpgaConfig::Accelerated(6)), host(board), bus(board) {
    LM_Phapi::StaticInit();
    for (int dut = 0; dut < 4; ++dut) {
      packages.push_back(std::make_unique<sim::NandPackage>());
      board.AttachDevice(dut, packages.back().get());
    }
    LM_Phapi::LMRegisterAPI(&host);
    api = NANDHardwareAPI::CreateObj();
    api->Initialize(&host, false);
    const NAND_API_PARMS parms{kWords, 5, 16, 0, 1, 0};
    api->SetFPGADefaults();
    api->SM_InitNandParameters(&parms);
    api->InitPins(PIN_CE, static_cast<PIN_NAME_E>(10), static_cast<PIN_NAME_E>(187), static_cast<PIN_NAME_E>(188),
                  static_cast<PIN_NAME_E>(189));
    api->PinSet(PIN_CE, PIN_LEVEL_LOW);
    for (u32 i = 0; i < page.size(); ++i) page[i] = static_cast<u8>(i * 13);
  }
  ~Rig() {
    api->DeleteObj();
    LM_Phapi::StaticInit();
  }
  // A data-input or data-output phase of a page: the command cycles of the device are not measured.
  void StartPageIn() { Command(0x80); }
  void StartPageOut() { Command(0x00); }
  void Command(u16 c) {
    api->SetCLE(true);
    api->m_pDataPort.Set(c);
    api->SetCLE(false);
  }

  sim::Board board;
  sim::SimHost host;
  sim::BusInstall bus;
  std::vector<std::unique_ptr<sim::NandPackage>> packages;
  NANDHardwareAPI* api = nullptr;
  std::vector<u8> page = std::vector<u8>(2 * kWords);
};

void BM_GangPageWrite(benchmark::State& state) {
  Rig rig;
  rig.StartPageIn();
  for (auto _ : state) rig.api->DataWriteBuff16(rig.page.data(), kWords);
  state.counters["words/s"] = benchmark::Counter(double(kWords) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GangPageWrite);

void BM_GangPageCompare(benchmark::State& state) {
  Rig rig;
  rig.StartPageOut();
  for (auto _ : state) benchmark::DoNotOptimize(rig.api->DataCompareBuff16(rig.page.data(), kWords));
  state.counters["words/s"] = benchmark::Counter(double(kWords) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GangPageCompare);

// Program and compare of one page through the state machine, block RAM copy included.
void BM_StateMachinePage(benchmark::State& state) {
  Rig rig;
  rig.api->SM_SetSwitchMask(2, 1);
  u32 block = 0, pageInBlock = 0;
  for (auto _ : state) {
    const u32 row = block * 64 + pageInBlock;
    const u32 words[5] = {0, 0, (row & 0xFF) * 0x01010101u, ((row >> 8) & 0xFF) * 0x01010101u,
                          ((row >> 16) & 0xFF) * 0x01010101u};
    rig.api->SM_SetNandAddr(words, false);
    rig.api->CopyData2BRAM(rig.page.data(), false, 2 * kWords);
    rig.api->SM_DataWriteBuff8(kWords, false);
    benchmark::DoNotOptimize(rig.api->SM_ProgData_GetResult());
    rig.api->SM_DataCompareBuff8(kWords, false, true);
    benchmark::DoNotOptimize(rig.api->SM_VerData_GetResult());
    if (++pageInBlock == 64) {
      pageInBlock = 0;
      if (++block == 4096) block = 0;  // wraps only in very long runs; a reprogram is a protocol note then
    }
  }
  state.counters["words/s"] =
      benchmark::Counter(2.0 * kWords * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StateMachinePage);

void BM_MemcpyPage(benchmark::State& state) {
  std::vector<u8> src(2 * kWords, 0x5A), dst(2 * kWords);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::ClobberMemory();
  }
  state.counters["words/s"] = benchmark::Counter(double(kWords) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MemcpyPage);

}  // namespace
