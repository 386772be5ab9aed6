#include "ose/Module.h"

#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "ose/OseDetail.h"

namespace ose {
namespace {

// One word in the initialised data area, one in the zeroed one; volatile so the check reads memory.
constexpr u32 kInitialisedMark = 0xA5C3961Eu;
volatile u32 g_initialisedMark = kInitialisedMark;
volatile u32 g_zeroedMark;

// The start-up process's attach to the application process.
constexpr SigNo kMainEndedSig = 0xFFFF0001u;

bool DataInPlace() { return g_initialisedMark == kInitialisedMark && g_zeroedMark == 0; }

struct Loader {
  std::mutex mutex;
  std::condition_variable settled;
  bool loaded = false;
  bool isSettled = false;  // the application process runs, or the start-up gave up
  Pid mainPid = kNoPid;
};

Loader& L() {
  static Loader* loader = new Loader;
  return *loader;
}

void Settle(Pid mainPid) {
  std::lock_guard<std::mutex> lock(L().mutex);
  if (L().isSettled) return;
  L().isSettled = true;
  L().mainPid = mainPid;
  L().settled.notify_all();
}

// However the start-up process leaves, LoadModule must not wait for ever.
struct SettleOnExit {
  ~SettleOnExit() { Settle(kNoPid); }
};

void RunStartup(const ModuleImage& image) {
  SettleOnExit settleOnExit;
  if (!DataInPlace()) {
    dbgprintf("%s: data areas not in place, module not started\n", image.identity.c_str());
    return;
  }
  // Block, pool and heap are the host's business here.
  const Pid mainPid = CreateProcess(image.mainProcess, image.mainEntry);
  Signal* mainEnded = Alloc(sizeof(Signal), kMainEndedSig);
  Attach(&mainEnded, mainPid);
  for (Entry initialiser : image.initialisers) initialiser();
  Start(mainPid);
  Settle(mainPid);
  mainEnded = Receive({kMainEndedSig});
  FreeBuf(&mainEnded);
}

}  // namespace

Pid LoadModule(const ModuleImage& image) {
  Loader& loader = L();
  {
    std::lock_guard<std::mutex> lock(loader.mutex);
    if (loader.loaded) throw std::logic_error("LoadModule: a module is already loaded");
    loader.loaded = true;
    loader.isSettled = false;
    loader.mainPid = kNoPid;
  }
  const ProcessParams startup{image.identity, kStartupStackBytes, kStartupPriority};
  const Pid startupPid = detail::CreateModuleProcess(startup, [image] { RunStartup(image); });
  Start(startupPid);
  Pid mainPid;
  {
    std::unique_lock<std::mutex> lock(loader.mutex);
    loader.settled.wait(lock, [&loader] { return loader.isSettled; });
    mainPid = loader.mainPid;
  }
  // A start-up that gave up has its failure recorded only once it has ended.
  if (mainPid == kNoPid) detail::AwaitEnded(startupPid);
  return mainPid;
}

void UnloadModule() {
  detail::EndModuleProcesses();
  std::lock_guard<std::mutex> lock(L().mutex);
  L().loaded = false;
}

}  // namespace ose
