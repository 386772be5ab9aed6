// Throughput of each code family's encoders over 512-byte sectors, beside a plain copy of the same bytes and,
// for CRC-32, zlib's crc32; the ratios follow the table.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ecc/Bch13.h"
#include "ecc/Bch15.h"
#include "ecc/Bch4.h"
#include "ecc/Crc.h"
#include "ecc/Hamming.h"
#include "ecc/HammingSixByte.h"
#include "ecc/HammingWords.h"
#include "ecc/ReedSolomon.h"

namespace {

constexpr std::size_t kSectorBytes = 512;
constexpr std::size_t kSectors = 64;  // a 32 KB block of sectors, recycled

// The fixed seed gives the same bytes in every run, so each code of a given sector size works on
// identical data.
std::vector<u8> Sectors(std::size_t sectorBytes) {
  std::mt19937 rng(2024);
  // The block grows with the sector: 64 sectors of 2080 bytes take 133,120 bytes, not 32 KB.
  std::vector<u8> data(sectorBytes * kSectors);
  for (auto& b : data) b = static_cast<u8>(rng());
  return data;
}

// Runs `code` over every sector of the block and reports the bytes of message covered.
template <typename Code>
void RunSectors(benchmark::State& state, std::size_t sectorBytes, Code code) {
  // Filled before the loop over state, where timing starts, so generating the data is not
  // measured.
  std::vector<u8> data = Sectors(sectorBytes);
  // Shared by all sectors, each overwriting the last; a code's output must fit in these 64 bytes.
  u8 out[64] = {};
  for (auto _ : state) {
    for (std::size_t s = 0; s < kSectors; ++s) code(data.data() + s * sectorBytes, out);
    // Makes the compiler treat the output as used, so it cannot drop the encoding as dead code.
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  // One iteration covers all 64 sectors, 32,768 bytes at 512 each. This call also creates the
  // bytes_per_second counter, without which RatioReporter has no rate for the code.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSectors * sectorBytes));
}

// The baseline for the ratios. Its function name becomes the benchmark name that RatioReporter
// looks up, so renaming it means changing that string and kGoals too.
void Memcpy(benchmark::State& state) {
  std::vector<u8> data = Sectors(kSectorBytes);
  std::vector<u8> copy(kSectorBytes);
  for (auto _ : state) {
    for (std::size_t s = 0; s < kSectors; ++s) std::memcpy(copy.data(), data.data() + s * kSectorBytes, kSectorBytes);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSectors * kSectorBytes));
}
BENCHMARK(Memcpy);

void Hamming_EccGen3(benchmark::State& state) {
  RunSectors(state, kSectorBytes, [](const u8* d, u8* out) { ecc::EccGen3(d, true, out); });
}
BENCHMARK(Hamming_EccGen3);

void HammingWords_GetECCVal(benchmark::State& state) {
  RunSectors(state, kSectorBytes, [](const u8* d, u8* out) { ecc::GetECCVal(d, out); });
}
BENCHMARK(HammingWords_GetECCVal);

void HammingSixByte_ECC_Monahans_6BYTE(benchmark::State& state) {
  RunSectors(state, kSectorBytes, [](const u8* d, u8* out) { ecc::ECC_Monahans_6BYTE(d, out, 2); });
}
BENCHMARK(HammingSixByte_ECC_Monahans_6BYTE);

void Crc_CalcCRC32(benchmark::State& state) {
  // The checksum is a return value, so its low byte is stored in out to keep the call's result in
  // use.
  RunSectors(state, kSectorBytes, [](const u8* d, u8* out) { out[0] = static_cast<u8>(ecc::CalcCRC32(d, kSectorBytes)); });
}
BENCHMARK(Crc_CalcCRC32);

// Runs over the same sectors as Crc_CalcCRC32, whose goal is measured against this rate; 0 is
// zlib's starting value for a new checksum.
void Zlib_crc32(benchmark::State& state) {
  RunSectors(state, kSectorBytes, [](const u8* d, u8* out) { out[0] = static_cast<u8>(crc32(0, d, kSectorBytes)); });
}
BENCHMARK(Zlib_crc32);

void Crc_CalcCRC(benchmark::State& state) {
  RunSectors(state, kSectorBytes, [](const u8* d, u8* out) { out[0] = static_cast<u8>(ecc::CalcCRC(d, kSectorBytes)); });
}
BENCHMARK(Crc_CalcCRC);

void Bch13_bch_compute_checks(benchmark::State& state) {
  ecc::codeparams cp{};
  ecc::decparams dp{};
  // Set up once outside RunSectors, so the cost of preparing the parameters stays out of the rate.
  // The encoder reads cp alone; dp is there because the initializer takes both.
  ecc::initialize_BCH(&cp, &dp);
  RunSectors(state, kSectorBytes, [&cp](const u8* d, u8* out) { ecc::bch_compute_checks(&cp, d, out); });
}
BENCHMARK(Bch13_bch_compute_checks);

void Bch13_Ecc_13B_BCH(benchmark::State& state) {
  // The sector length is this code's message length. Rates are per byte, so they compare with
  // Memcpy's despite its 512-byte sectors.
  RunSectors(state, 515, [](const u8* d, u8* out) { ecc::Ecc_13B_BCH(d, out); });
}
BENCHMARK(Bch13_Ecc_13B_BCH);

void Bch4_ECC_Skip_iMX51_8BYTE(benchmark::State& state) {
  RunSectors(state, 520, [](const u8* d, u8* out) { ecc::ECC_Skip_iMX51_8BYTE(d, out); });
}
BENCHMARK(Bch4_ECC_Skip_iMX51_8BYTE);

void Bch4_BCH_4bits_m13(benchmark::State& state) {
  RunSectors(state, kSectorBytes, [](const u8* d, u8* out) { ecc::BCH_4bits_m13(d, out, kSectorBytes, 8); });
}
BENCHMARK(Bch4_BCH_4bits_m13);

void Bch4_CalculateParity(benchmark::State& state) {
  RunSectors(state, 528, [](const u8* d, u8* out) {
    // The parity arrives as two words, so it goes to a local array and one byte of it is passed on
    // through out.
    u32 parity[2];
    ecc::CalculateParity(d, 528, parity);
    out[0] = static_cast<u8>(parity[0]);
  });
}
BENCHMARK(Bch4_CalculateParity);

void Bch13_ECC_Skip_MX51_14BYTE(benchmark::State& state) {
  RunSectors(state, 524, [](const u8* d, u8* out) { ecc::ECC_Skip_MX51_14BYTE(d, out); });
}
BENCHMARK(Bch13_ECC_Skip_MX51_14BYTE);

void Bch15_CalBootRomEcc(benchmark::State& state) {
  RunSectors(state, 2080, [](const u8* d, u8* out) { ecc::CalBootRomEcc(d, out); });
}
BENCHMARK(Bch15_CalBootRomEcc);

void ReedSolomon_calc_ecc(benchmark::State& state) {
  RunSectors(state, 519, [](const u8* d, u8* out) { ecc::calc_ecc(d, out); });
}
BENCHMARK(ReedSolomon_calc_ecc);

void ReedSolomon_shm_gen_ecc520(benchmark::State& state) {
  RunSectors(state, 520, [](const u8* d, u8* out) {
    // The encoder gets its own 528-byte destination because out holds only 64; the last byte is
    // then copied to out.
    static u8 dst[528];
    ecc::shm_gen_ecc520(d, dst);
    out[0] = dst[527];
  });
}
BENCHMARK(ReedSolomon_shm_gen_ecc520);

// Each code's rate over memcpy's (the open encoders' figures as goals), and CRC-32's over zlib's.
struct Goal {
  // The name of the benchmark whose rate divides this code's rate.
  const char* baseline;
  double atLeast;
};
// Keys must match the registered benchmark names exactly. A code without an entry still gets its
// memcpy ratio, but no goal, and a misspelled key goes unreported.
const std::map<std::string, Goal> kGoals = {
    {"Hamming_EccGen3", {"Memcpy", 0.37}},         {"Bch13_bch_compute_checks", {"Memcpy", 0.020}},
    {"Bch13_Ecc_13B_BCH", {"Memcpy", 0.020}},      {"Bch4_BCH_4bits_m13", {"Memcpy", 0.020}},
    {"Bch4_ECC_Skip_iMX51_8BYTE", {"Memcpy", 0.020}}, {"Crc_CalcCRC32", {"Zlib_crc32", 1.0}},
};

// Collects rates as runs are reported and prints the ratios at the end, when each baseline has
// been measured whatever the order of the benchmarks. Both overrides call the base class first,
// which keeps the usual console table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto rate = run.counters.find("bytes_per_second");
      // A later run under the same name replaces the earlier rate.
      if (rate != run.counters.end()) m_rates[run.benchmark_name()] = rate->second.value;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-36s %10s %12s %10s\n", "code", "vs_memcpy", "vs_baseline", "goal");
    for (const auto& [name, rate] : m_rates) {
      if (name == "Memcpy") continue;
      std::printf("%-36s %10.4f", name.c_str(), Ratio(rate, "Memcpy"));
      const auto goal = kGoals.find(name);
      if (goal == kGoals.end()) {
        std::printf("\n");
        continue;
      }
      const double ratio = Ratio(rate, goal->second.baseline);
      // The goal is cut to five characters, so 0.37 shows as 0.370. The verdict uses the unrounded
      // ratio: 0.01996 prints as 0.0200 yet does not meet 0.020.
      std::printf(" %12.4f %10s %s\n", ratio, (">= " + std::to_string(goal->second.atLeast).substr(0, 5)).c_str(),
                  ratio >= goal->second.atLeast ? "met" : "NOT MET");
    }
  }

 private:
  // A baseline that did not run, for example because a filter left it out, gives 0 instead of a
  // division by zero, and a goal against it then reads NOT MET.
  double Ratio(double rate, const std::string& baseline) const {
    const auto it = m_rates.find(baseline);
    return it == m_rates.end() || it->second == 0 ? 0 : rate / it->second;
  }
  std::map<std::string, double> m_rates;
};

}  // namespace

// Written out instead of using BENCHMARK_MAIN so that the custom reporter can be passed in.
// Initialize removes the flags it knows, and anything left over ends the run with 1. Missed goals
// are only printed; the exit code stays 0.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
