#pragma once
// Our stand-in for the real-time kernel: processes are threads, each with a mailbox of signals.
#include <cstdarg>
#include <string>
#include <vector>

#include "Types.h"

namespace ose {

using SigNo = u32;
using Pid = u32;
constexpr Pid kNoPid = 0;

// Every signal buffer starts with its number; the rest is the sender's layout.
struct Signal {
  SigNo sigNo;
};

// Thrown out of Receive in a process that is being ended; the process's thread catches it and finishes.
// Not a std::exception, so handlers of those let it pass.
struct ProcessEnded {};

// A buffer of at least `size` bytes, zeroed, with its number set. Owned by the caller until sent or freed.
// Misuse of a buffer (freed twice, sent while queued, never allocated) throws std::logic_error.
Signal* Alloc(std::size_t size, SigNo sigNo);
template <class T>
T* AllocAs(SigNo sigNo) {
  return reinterpret_cast<T*>(Alloc(sizeof(T), sigNo));
}
// Hands the buffer to the receiver's mailbox; *sig becomes null. A process that has ended gets nothing:
// the buffer is freed.
void Send(Signal** sig, Pid to);
// Blocks until a signal whose number is in the selection arrives; others stay queued in order.
// An empty selection takes any signal. Throws ProcessEnded once the calling process is being ended.
Signal* Receive(const std::vector<SigNo>& selection);
// Like Receive, but gives up after `timeoutMs` of real time (for tests only; nullptr on time-out).
Signal* ReceiveFor(const std::vector<SigNo>& selection, u32 timeoutMs);
// The last process that sent the buffer; until it is sent, the one that allocated it.
Pid Sender(Signal** sig);
// The size asked of Alloc.
std::size_t SizeOf(Signal** sig);
// *sig becomes null.
void FreeBuf(Signal** sig);
// Buffers allocated and not yet freed, queued ones included: a leak shows here.
std::size_t SignalsOutstanding();

using Entry = void (*)();
struct ProcessParams {
  std::string name;
  u32 stackBytes;
  u32 priority;
};
// Created stopped; Start runs it. A thread that uses processes or signals without having been created
// becomes a process itself on its first call, named "thread-N" (N its pid). Pids start at 1 and are never
// reused. Stack size and priority are kept but mean nothing here: the host's scheduler runs the threads.
// A process created by a module's process belongs to that module.
Pid CreateProcess(const ProcessParams& params, Entry entry);
void Start(Pid pid);
Pid CurrentProcess();
std::string ProcessName(Pid pid);
// Waits (real time) for the process's thread to end; false on time-out.
bool WaitEnded(Pid pid, u32 timeoutMs);
// When `pid` ends, *sig comes back to the caller with `pid` as its sender (at once if it has already
// ended). *sig becomes null.
void Attach(Signal** sig, Pid pid);
// An exception other than ProcessEnded that left a process's entry ends that process; it is printed on
// stderr and the latest one is kept here (empty if none).
std::string LastProcessFailure();

// Debug output: the target's serial console. Tests read it back.
void dbgprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void dbgwrite(const char* text, std::size_t length);
std::string DebugOutput();
void DebugOutputClear();
void DebugEcho(bool toStderr);

// The virtual clock. Delays advance it; nothing sleeps on the wall clock.
u64 NowUs();
void AdvanceUs(u64 us);
// The kernel's delay of the calling process: only the virtual clock moves.
void Delay(u32 ms);
void SetNowUs(u64 us);
// The C library's microsecond clock: the low 32 bits of the virtual clock, so it wraps.
u32 ClockUs();

}  // namespace ose
