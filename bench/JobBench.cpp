// A full job (erase, blank check, program, verify) of a 64 MiB image on four sockets, once per FPGA kind:
// wall time, the devices' modelled time, and the processor's bus accesses per programmed page against the
// fewest a page can take over processor bus cycles.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "JobFile.h"
#include "JobRunner.h"

namespace {
constexpr u32 kBusBytes = 2;
constexpr u32 kMainBytes = 2048;
constexpr u32 kSpareBytes = 64;
constexpr u32 kPagesPerBlock = 64;
constexpr u64 kImageBytes = u64{64} << 20;
constexpr u32 kImageBlocks = static_cast<u32>((kImageBytes + kPagesPerBlock * (kMainBytes + kSpareBytes) - 1) /
                                              (kPagesPerBlock * (kMainBytes + kSpareBytes)));
// Command, five address cycles, the page's words, confirm, then one status command and one status read.
constexpr double kMinAccessesPerPage = 1 + 5 + (kMainBytes + kSpareBytes) / kBusBytes + 1 + 2;

nandjob::Job BenchJob(nandjob::FpgaKind fpga) {
  nandjob::Job job = nandjob::DefaultJob();
  job.fpga = fpga;
  job.operations = {"erase", "blank_check", "program", "verify"};
  job.device.busWidth = 8 * kBusBytes;
  job.device.mainBytes = kMainBytes;
  job.device.spareBytes = kSpareBytes;
  job.device.pagesPerBlock = kPagesPerBlock;
  job.device.blocks = 1024;
  job.device.maxBadBlocks = 20;
  job.generatedImageBlocks = kImageBlocks;
  job.sockets[1].badBlocks = {3, 100};
  job.sockets[2].badBlocks = {7};
  return job;
}

void FullJob(benchmark::State& state, nandjob::FpgaKind fpga) {
  u64 deviceNs = 0;
  u64 accesses = 0;
  for (auto _ : state) {
    nandjob::JobSession session(BenchJob(fpga));
    const nandjob::JobOutcome outcome = session.Run(false);
    if (!outcome.Succeeded()) state.SkipWithError(nandjob::SummaryText(outcome).c_str());
    deviceNs = 0;
    for (const auto& socket : outcome.sockets) deviceNs = std::max(deviceNs, socket.deviceTimeNs);
    accesses = session.programmer().board().BusAccesses();
  }
  const double pages = double{kImageBlocks} * kPagesPerBlock;
  state.counters["device_s"] = static_cast<double>(deviceNs) / 1e9;
  state.counters["bus_per_page"] = static_cast<double>(accesses) / pages;
  state.counters["bus_per_page_vs_min"] = static_cast<double>(accesses) / pages / kMinAccessesPerPage;
}

// One line per FPGA kind.
BENCHMARK_CAPTURE(FullJob, standard, nandjob::FpgaKind::Standard)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(FullJob, accelerated, nandjob::FpgaKind::Accelerated)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(FullJob, streaming, nandjob::FpgaKind::Streaming)->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace
