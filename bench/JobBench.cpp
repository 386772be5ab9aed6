// A full job (erase, blank check, program, verify) of the whole device on four sockets, once per FPGA kind:
// wall time beside a memcpy + memcmp of the same image to four sockets, peak resident size beside the image,
// the devices' modelled time, and the processor's bus accesses per programmed page against the fewest a page
// can take over processor bus cycles. Each job runs in a child process so its peak resident size is its own.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "JobFile.h"
#include "JobRunner.h"

namespace {
constexpr u32 kBusBytes = 2;
constexpr u32 kMainBytes = 2048;
constexpr u32 kSpareBytes = 64;
constexpr u32 kPagesPerBlock = 64;
constexpr u32 kBlocks = 4096;
constexpr u32 kMaxBadBlocks = 20;
// The whole device less the blocks the bad-block allowance keeps free.
constexpr u32 kImageBlocks = kBlocks - kMaxBadBlocks;
constexpr int kSockets = 4;
// Command, five address cycles, the page's words, confirm, then one status command and one status read.
constexpr double kMinAccessesPerPage = 1 + 5 + (kMainBytes + kSpareBytes) / kBusBytes + 1 + 2;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

nandjob::Job BenchJob(nandjob::FpgaKind fpga) {
  nandjob::Job job = nandjob::DefaultJob();
  job.fpga = fpga;
  job.operations = {"erase", "blank_check", "program", "verify"};
  job.device.busWidth = 8 * kBusBytes;
  job.device.mainBytes = kMainBytes;
  job.device.spareBytes = kSpareBytes;
  job.device.pagesPerBlock = kPagesPerBlock;
  job.device.blocks = kBlocks;
  job.device.maxBadBlocks = kMaxBadBlocks;
  job.generatedImageBlocks = kImageBlocks;
  job.sockets[1].badBlocks = {3, 100};
  job.sockets[2].badBlocks = {7};
  return job;
}

struct JobFigures {
  double wallS = 0;  // the job's operations, not the set-up that generates its image
  u64 deviceNs = 0;
  u64 accesses = 0;
  u64 imageBytes = 0;
  bool ok = false;
  char error[240] = {};
};

JobFigures RunJob(nandjob::FpgaKind fpga) {
  JobFigures figures;
  nandjob::JobSession session(BenchJob(fpga));
  const Clock::time_point start = Clock::now();
  const nandjob::JobOutcome outcome = session.Run(false);
  figures.wallS = SecondsSince(start);
  figures.ok = outcome.Succeeded();
  if (!figures.ok) std::snprintf(figures.error, sizeof figures.error, "%s", nandjob::SummaryText(outcome).c_str());
  for (const auto& socket : outcome.sockets) figures.deviceNs = std::max(figures.deviceNs, socket.deviceTimeNs);
  figures.accesses = session.programmer().board().BusAccesses();
  figures.imageBytes = session.programmer().host().Image().size();
  return figures;
}

// The job in a child process; peakBytes receives the child's peak resident size.
bool RunJobInChild(nandjob::FpgaKind fpga, JobFigures& figures, double& peakBytes) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    close(fds[0]);
    const JobFigures result = RunJob(fpga);
    const ssize_t written = write(fds[1], &result, sizeof result);
    _exit(written == static_cast<ssize_t>(sizeof result) ? 0 : 1);
  }
  close(fds[1]);
  const ssize_t got = read(fds[0], &figures, sizeof figures);
  close(fds[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
  return got == static_cast<ssize_t>(sizeof figures) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The plain-memory floor: the image copied to and compared with each socket's bytes.
double CopyCompareSeconds(u64 imageBytes) {
  std::vector<u8> image(imageBytes);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<u8>(i * 2654435761u >> 24);
  std::vector<u8> device(imageBytes, 0xFF);
  const Clock::time_point start = Clock::now();
  for (int socket = 0; socket < kSockets; ++socket) {
    std::memcpy(device.data(), image.data(), image.size());
    benchmark::DoNotOptimize(std::memcmp(device.data(), image.data(), image.size()));
    benchmark::ClobberMemory();
  }
  return SecondsSince(start);
}

void FullJob(benchmark::State& state, nandjob::FpgaKind fpga) {
  JobFigures figures;
  double peakBytes = 0;
  for (auto _ : state) {
    if (!RunJobInChild(fpga, figures, peakBytes)) state.SkipWithError("the job's process failed");
    else if (!figures.ok) state.SkipWithError(figures.error);
  }
  const double copyS = CopyCompareSeconds(figures.imageBytes);
  const double pages = double{kImageBlocks} * kPagesPerBlock;
  const double imageBytes = static_cast<double>(figures.imageBytes);
  state.counters["wall_s"] = figures.wallS;
  state.counters["copy_s"] = copyS;
  state.counters["wall_vs_copy"] = figures.wallS / copyS;
  state.counters["image_MiB"] = imageBytes / (1 << 20);
  state.counters["peak_vs_image"] = peakBytes / imageBytes;
  state.counters["device_s"] = static_cast<double>(figures.deviceNs) / 1e9;
  state.counters["bus_per_page"] = static_cast<double>(figures.accesses) / pages;
  state.counters["bus_per_page_vs_min"] = static_cast<double>(figures.accesses) / pages / kMinAccessesPerPage;
}

// One line per FPGA kind.
BENCHMARK_CAPTURE(FullJob, standard, nandjob::FpgaKind::Standard)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(FullJob, accelerated, nandjob::FpgaKind::Accelerated)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(FullJob, streaming, nandjob::FpgaKind::Streaming)->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace
