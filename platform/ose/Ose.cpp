/*
 * Runs kernel processes as host threads that pass each other signals in owned heap buffers. Alloc
 * records a buffer, Send claims it and queues it in the target's mailbox, and a receive hands
 * ownership to the receiver. The shared tables and each process have their own mutex, and no
 * function here holds two of them at once. A process is created, then started; its end frees
 * unread mail and delivers the buffers attached to it. NowUs reads a counter moved by Delay,
 * AdvanceUs and SetNowUs, while time-outs follow the host's steady clock.
 */
#include "ose/Ose.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <utility>

#include "ose/OseDetail.h"

namespace ose {
namespace {

using Clock = std::chrono::steady_clock;
using Deadline = std::optional<Clock::time_point>;

enum class State { kCreated, kRunning, kFinished };

// A buffer handed back to `pid` when the watched process ends.
struct Watcher {
  Pid pid;
  Signal* sig;
};

// The mutex guards mailbox, watchers, state, endRequested and thread. Processes stay in the table
// after they finish, so Find still works on their pids.
struct Process {
  Pid pid = kNoPid;
  ProcessParams params;
  std::function<void()> body;
  bool inModule = false;

  std::mutex mutex;
  std::condition_variable changed;  // mail arrived, end requested, or finished
  std::deque<Signal*> mailbox;
  std::vector<Watcher> watchers;
  State state = State::kCreated;
  bool endRequested = false;
  std::thread thread;
};
using ProcessPtr = std::shared_ptr<Process>;

// size is what the caller asked for, though Alloc reserves at least a Signal. sender is the
// allocating process until the buffer is delivered.
struct Buffer {
  std::size_t size;
  Pid sender;
  bool queued;  // in a mailbox or held for a watcher: the kernel's, not the caller's
};

struct Kernel {
  std::mutex processMutex;
  std::unordered_map<Pid, ProcessPtr> processes;
  Pid nextPid = 1;
  std::vector<ProcessPtr> moduleProcesses;

  std::mutex bufferMutex;
  std::unordered_map<const Signal*, Buffer> buffers;

  std::mutex debugMutex;
  std::string debugOutput;
  std::atomic<bool> debugEcho{false};

  std::mutex failureMutex;
  std::string lastFailure;

  std::atomic<u64> nowUs{0};
};

// Never destroyed: process threads may still be running while the program exits.
Kernel& K() {
  static Kernel* kernel = new Kernel;
  return *kernel;
}

void Finish(Process& p);

// A thread that was not created as a process ends its process when it exits.
struct AdoptedProcess {
  ProcessPtr process;
  ~AdoptedProcess() {
    if (process) Finish(*process);
  }
};

// A raw pointer is enough, since the process table keeps each entry.
thread_local Process* t_self = nullptr;
thread_local AdoptedProcess t_adopted;

ProcessPtr Register(ProcessParams params, std::function<void()> body, bool inModule, bool adopted) {
  auto p = std::make_shared<Process>();
  p->params = std::move(params);
  p->body = std::move(body);
  p->inModule = inModule;
  std::lock_guard<std::mutex> lock(K().processMutex);
  p->pid = K().nextPid++;
  // An adopted thread is already executing, so it skips Start and takes a name from its pid, such
  // as thread-7.
  if (adopted) {
    p->params.name = "thread-" + std::to_string(p->pid);
    p->state = State::kRunning;
  }
  K().processes.emplace(p->pid, p);
  if (inModule) K().moduleProcesses.push_back(p);
  return p;
}

ProcessPtr Find(Pid pid) {
  std::lock_guard<std::mutex> lock(K().processMutex);
  auto it = K().processes.find(pid);
  if (it == K().processes.end()) throw std::logic_error("no process with pid " + std::to_string(pid));
  return it->second;
}

Process& Self() {
  if (t_self == nullptr) {
    t_adopted.process = Register({}, {}, false, true);
    t_self = t_adopted.process.get();
  }
  return *t_self;
}

// False on time-out; no deadline waits for ever.
bool WaitChanged(Process& p, std::unique_lock<std::mutex>& lock, const Deadline& deadline) {
  if (!deadline) {
    p.changed.wait(lock);
    return true;
  }
  return p.changed.wait_until(lock, *deadline) == std::cv_status::no_timeout;
}

Deadline After(u32 timeoutMs) { return Clock::now() + std::chrono::milliseconds(timeoutMs); }

// --- signal buffers ---

// The caller holds bufferMutex.
Buffer& LiveBuffer(const Signal* sig, const char* service) {
  if (sig == nullptr) throw std::logic_error(std::string(service) + ": null signal");
  auto it = K().buffers.find(sig);
  if (it == K().buffers.end()) {
    throw std::logic_error(std::string(service) + ": not an allocated signal buffer (freed already?)");
  }
  return it->second;
}

// Takes the caller's buffer into the kernel's hands until it is delivered.
Signal* Claim(Signal** sig, const char* service) {
  std::lock_guard<std::mutex> lock(K().bufferMutex);
  Buffer& buffer = LiveBuffer(*sig, service);
  if (buffer.queued) throw std::logic_error(std::string(service) + ": signal buffer already sent");
  buffer.queued = true;
  // The caller's pointer is nulled, so the buffer cannot be used or sent twice through it.
  return std::exchange(*sig, nullptr);
}

void Release(Signal* sig) {
  {
    std::lock_guard<std::mutex> lock(K().bufferMutex);
    // The record goes before the memory: freed first, the address could be handed to another
    // Alloc, whose record this erase would then remove.
    K().buffers.erase(sig);
  }
  std::free(sig);
}

void Deliver(Signal* sig, Process& to, Pid from) {
  {
    std::lock_guard<std::mutex> lock(K().bufferMutex);
    // Set before the push, because the receiver may read the sender or free the buffer as soon as
    // it is in the mailbox.
    K().buffers.at(sig).sender = from;
  }
  std::unique_lock<std::mutex> lock(to.mutex);
  // Finish changes the state and empties the mailbox under this same mutex, so a signal is either
  // swept up there or freed here.
  if (to.state == State::kFinished) {
    lock.unlock();
    Release(sig);
    return;
  }
  to.mailbox.push_back(sig);
  to.changed.notify_all();
}

void MarkReceived(const Signal* sig) {
  std::lock_guard<std::mutex> lock(K().bufferMutex);
  K().buffers.at(sig).queued = false;
}

// The caller holds the process's mutex.
Signal* TakeSelected(Process& self, const std::vector<SigNo>& selection) {
  auto selected = [&selection](const Signal* sig) {
    return selection.empty() || std::find(selection.begin(), selection.end(), sig->sigNo) != selection.end();
  };
  // Takes the oldest match and leaves the rest in order: from signals 5, 7, 5 the selection {7}
  // takes the 7, and an empty selection the first 5.
  auto it = std::find_if(self.mailbox.begin(), self.mailbox.end(), selected);
  if (it == self.mailbox.end()) return nullptr;
  Signal* sig = *it;
  self.mailbox.erase(it);
  return sig;
}

Signal* ReceiveUntil(const std::vector<SigNo>& selection, const Deadline& deadline) {
  Process& self = Self();
  std::unique_lock<std::mutex> lock(self.mutex);
  bool timedOut = false;
  for (;;) {
    // A requested end wins over waiting mail; the exception unwinds the body up to Run.
    if (self.endRequested) throw ProcessEnded();
    if (Signal* sig = TakeSelected(self, selection)) {
      lock.unlock();
      MarkReceived(sig);
      return sig;
    }
    // Tested after another look in the mailbox, so a signal that arrives right at the deadline is
    // still returned. A time-out of 0 thus polls.
    if (timedOut) return nullptr;
    timedOut = !WaitChanged(self, lock, deadline);
  }
}

// --- processes ---

void RecordFailure(const Process& p, const std::string& what) {
  std::string text =
      "process " + p.params.name + " (pid " + std::to_string(p.pid) + ") ended by an exception: " + what;
  {
    std::lock_guard<std::mutex> lock(K().failureMutex);
    K().lastFailure = text;
  }
  std::fprintf(stderr, "ose: %s\n", text.c_str());
}

// Signals still queued die with the process; its watchers hear of its end.
void Finish(Process& p) {
  std::deque<Signal*> mail;
  std::vector<Watcher> watchers;
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    if (p.state == State::kFinished) return;
    p.state = State::kFinished;
    // Swapped out so that delivery runs without this mutex. A process attached to itself would
    // otherwise lock it a second time in Deliver.
    mail.swap(p.mailbox);
    watchers.swap(p.watchers);
    p.changed.notify_all();
  }
  for (Signal* sig : mail) Release(sig);
  for (const Watcher& watcher : watchers) Deliver(watcher.sig, *Find(watcher.pid), p.pid);
}

void Run(const ProcessPtr& p) {
  t_self = p.get();
  try {
    p->body();
  } catch (const ProcessEnded&) {
  } catch (const std::exception& e) {
    RecordFailure(*p, e.what());
  } catch (...) {
    RecordFailure(*p, "an exception of unknown type");
  }
  Finish(*p);
}

void RequestEnd(Process& p) {
  bool neverStarted;
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    p.endRequested = true;
    neverStarted = p.state == State::kCreated;
    p.changed.notify_all();
  }
  // No thread exists to reach Finish, so it is called here; endRequested makes a later Start
  // return without one. A running process ends at its next receive or when its body returns.
  if (neverStarted) Finish(p);
}

// Waits for the process to finish, then joins its thread. False on time-out.
bool AwaitEnd(Process& p, const Deadline& deadline) {
  std::unique_lock<std::mutex> lock(p.mutex);
  while (p.state != State::kFinished) {
    if (!WaitChanged(p, lock, deadline)) break;
  }
  if (p.state != State::kFinished) return false;
  // Moved out under the mutex, so of several waiters just one joins. The deadline covers the wait,
  // not the join.
  std::thread thread = std::move(p.thread);
  lock.unlock();
  if (thread.joinable()) thread.join();
  return true;
}

__attribute__((format(printf, 1, 0))) std::string FormatV(const char* format, va_list args) {
  va_list measure;
  // The list is read twice, once to measure and once to write, so the first pass needs a copy.
  // Text of 5 characters gets 6 bytes for the terminator, then is cut back to 5.
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(&text[0], text.size(), format, args);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace

Signal* Alloc(std::size_t size, SigNo sigNo) {
  const Pid owner = Self().pid;
  void* memory = std::calloc(1, std::max(size, sizeof(Signal)));
  if (memory == nullptr) throw std::bad_alloc();
  Signal* sig = new (memory) Signal{sigNo};
  std::lock_guard<std::mutex> lock(K().bufferMutex);
  K().buffers.emplace(sig, Buffer{size, owner, false});
  return sig;
}

void Send(Signal** sig, Pid to) {
  // Looked up before the claim: an unknown pid throws while the caller still owns the buffer.
  ProcessPtr target = Find(to);
  const Pid from = Self().pid;
  Deliver(Claim(sig, "Send"), *target, from);
}

Signal* Receive(const std::vector<SigNo>& selection) { return ReceiveUntil(selection, std::nullopt); }

Signal* ReceiveFor(const std::vector<SigNo>& selection, u32 timeoutMs) {
  return ReceiveUntil(selection, After(timeoutMs));
}

Pid Sender(Signal** sig) {
  std::lock_guard<std::mutex> lock(K().bufferMutex);
  return LiveBuffer(*sig, "Sender").sender;
}

std::size_t SizeOf(Signal** sig) {
  std::lock_guard<std::mutex> lock(K().bufferMutex);
  return LiveBuffer(*sig, "SizeOf").size;
}

void FreeBuf(Signal** sig) {
  {
    std::lock_guard<std::mutex> lock(K().bufferMutex);
    if (LiveBuffer(*sig, "FreeBuf").queued) throw std::logic_error("FreeBuf: signal buffer is queued");
    K().buffers.erase(*sig);
  }
  std::free(std::exchange(*sig, nullptr));
}

std::size_t SignalsOutstanding() {
  std::lock_guard<std::mutex> lock(K().bufferMutex);
  return K().buffers.size();
}

Pid CreateProcess(const ProcessParams& params, Entry entry) {
  if (entry == nullptr) throw std::logic_error("CreateProcess: no entry for " + params.name);
  // The new process belongs to the module if its creator does, so EndModuleProcesses ends it too.
  // It has no thread until Start.
  return Register(params, entry, Self().inModule, false)->pid;
}

void Start(Pid pid) {
  ProcessPtr p = Find(pid);
  std::lock_guard<std::mutex> lock(p->mutex);
  if (p->endRequested) return;  // being ended before it ever ran
  if (p->state != State::kCreated) throw std::logic_error("Start: " + p->params.name + " already started");
  p->state = State::kRunning;
  // Stored with the mutex held, so the new thread cannot reach kFinished before AwaitEnd has a
  // thread to join.
  p->thread = std::thread(Run, p);
}

Pid CurrentProcess() { return Self().pid; }

std::string ProcessName(Pid pid) { return Find(pid)->params.name; }

bool WaitEnded(Pid pid, u32 timeoutMs) { return AwaitEnd(*Find(pid), After(timeoutMs)); }

void Attach(Signal** sig, Pid pid) {
  ProcessPtr target = Find(pid);
  Process& self = Self();
  Signal* held = Claim(sig, "Attach");
  {
    std::lock_guard<std::mutex> lock(target->mutex);
    if (target->state != State::kFinished) {
      target->watchers.push_back(Watcher{self.pid, held});
      return;
    }
  }
  // Already finished: the buffer comes straight back to the caller's own mailbox, with the watched
  // pid as sender.
  Deliver(held, self, pid);
}

std::string LastProcessFailure() {
  std::lock_guard<std::mutex> lock(K().failureMutex);
  return K().lastFailure;
}

void dbgprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatV(format, args);
  va_end(args);
  dbgwrite(text.data(), text.size());
}

void dbgwrite(const char* text, std::size_t length) {
  std::lock_guard<std::mutex> lock(K().debugMutex);
  K().debugOutput.append(text, length);
  if (K().debugEcho) std::fwrite(text, 1, length, stderr);
}

std::string DebugOutput() {
  std::lock_guard<std::mutex> lock(K().debugMutex);
  return K().debugOutput;
}

void DebugOutputClear() {
  std::lock_guard<std::mutex> lock(K().debugMutex);
  K().debugOutput.clear();
}

void DebugEcho(bool toStderr) { K().debugEcho = toStderr; }

u64 NowUs() { return K().nowUs.load(); }
void AdvanceUs(u64 us) { K().nowUs.fetch_add(us); }
// Moves the counter without sleeping: 5 ms add 5000. Widening to u64 first keeps long delays from
// overflowing 32 bits.
void Delay(u32 ms) { AdvanceUs(u64{ms} * 1000); }
void SetNowUs(u64 us) { K().nowUs.store(us); }
// Wraps to 0 after 2^32 microseconds, about 71.6 minutes.
u32 ClockUs() { return static_cast<u32>(NowUs()); }

namespace detail {

Pid CreateModuleProcess(const ProcessParams& params, std::function<void()> body) {
  return Register(params, std::move(body), true, false)->pid;
}

void AwaitEnded(Pid pid) { AwaitEnd(*Find(pid), std::nullopt); }

void EndModuleProcesses() {
  // Repeats because a process may create others before it ends; they land in the emptied list and
  // are taken in the next round.
  for (;;) {
    std::vector<ProcessPtr> module;
    {
      std::lock_guard<std::mutex> lock(K().processMutex);
      module.swap(K().moduleProcesses);
    }
    if (module.empty()) return;
    for (const ProcessPtr& p : module) RequestEnd(*p);
    for (const ProcessPtr& p : module) AwaitEnd(*p, std::nullopt);
  }
}

}  // namespace detail
}  // namespace ose
