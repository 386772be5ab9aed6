// Runs the module on the simulated programmer: loads it, hands it the host, drives the algorithm and
// shows what the module and the host saw.
#include <cstdio>
#include <exception>
#include <string>

#include "KVAlgorithm.h"
#include "alg/LM_Phapi.h"
#include "alg/LmAlgInit.h"
#include "ose/Module.h"
#include "ose/Ose.h"
#include "sim/Board.h"
#include "sim/SimHost.h"

namespace {

void PrintSection(const char* title, const std::string& text) {
  std::printf("--- %s ---\n%s", title, text.c_str());
  if (!text.empty() && text.back() != '\n') std::printf("\n");
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

int RunDefaultJob() {
  sim::Board board;
  sim::SimHost host(board);
  sim::BusInstall bus(board);

  const ose::Pid module = ose::LoadModule(AlgModuleImage());
  if (module == ose::kNoPid) {
    std::fprintf(stderr, "nandjob: the module did not start: %s\n", ose::LastProcessFailure().c_str());
    return 2;
  }
  KVAlgorithm* alg = host.Connect(module);
  int status = 0;
  if (alg == nullptr) {
    std::fprintf(stderr, "nandjob: the module created no algorithm\n");
    status = 1;
  } else {
    alg->Initialize();
    std::printf("algorithm type %u on controller board type %u, FPGA version 0x%04X\n", alg->AlgoTypeGet(),
                theLM_Phapi.BoardTypeGet(), theLM_Phapi.FPGAVerGet());
  }
  host.Destruct(module);
  ose::UnloadModule();

  PrintSection("module debug output", ose::DebugOutput());
  PrintSection("event log", Lines(host.EventLog()));
  std::printf("--- summary ---\npool buffers left: %u, host memory blocks left: %zu, signal buffers left: %zu\n",
              LM_Phapi::AlignedBufCount(), host.MemOutstanding(), ose::SignalsOutstanding());
  if (LM_Phapi::AlignedBufCount() != 0 || host.MemOutstanding() != 0) status = 1;
  std::printf("result: %s\n", status == 0 ? "OK" : "FAILED");
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    std::fprintf(stderr, "usage: %s\n  runs the built-in default job on the simulated programmer\n", argv[0]);
    return 2;
  }
  try {
    return RunDefaultJob();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "nandjob: %s\n", e.what());
    return 2;
  }
}
