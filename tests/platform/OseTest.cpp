#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "ose/Module.h"
#include "ose/Ose.h"

namespace {

using ose::Pid;
using ose::Signal;
using ose::SigNo;

constexpr u32 kHangGuardMs = 10000;  // only ever reached when something hangs
constexpr SigNo kPing = 10;
constexpr SigNo kPong = 11;
constexpr SigNo kStop = 12;
constexpr SigNo kReady = 13;
constexpr SigNo kNeverSent = 99;

struct ValueSig {
  Signal head;
  u32 value;
};

void SendValue(SigNo sigNo, u32 value, Pid to) {
  auto* v = ose::AllocAs<ValueSig>(sigNo);
  v->value = value;
  Signal* sig = &v->head;
  ose::Send(&sig, to);
}

struct Taken {
  SigNo sigNo;
  u32 value;
  Pid sender;
};

Taken Take(const std::vector<SigNo>& selection) {
  Signal* sig = ose::Receive(selection);
  const bool hasValue = ose::SizeOf(&sig) >= sizeof(ValueSig);
  const Taken taken{sig->sigNo, hasValue ? reinterpret_cast<ValueSig*>(sig)->value : 0, ose::Sender(&sig)};
  ose::FreeBuf(&sig);
  return taken;
}

// Every test leaves as many signal buffers behind as it found.
class OseTest : public ::testing::Test {
 protected:
  void SetUp() override { m_outstanding = ose::SignalsOutstanding(); }
  void TearDown() override { EXPECT_EQ(ose::SignalsOutstanding(), m_outstanding); }

 private:
  std::size_t m_outstanding = 0;
};

TEST_F(OseTest, SelectionLeavesOtherSignalsQueuedInOrder) {
  const Pid self = ose::CurrentProcess();
  SendValue(4, 40, self);
  SendValue(5, 50, self);
  SendValue(3, 30, self);
  SendValue(4, 41, self);

  EXPECT_EQ(Take({3}).value, 30u);
  EXPECT_EQ(Take({}).value, 40u);
  EXPECT_EQ(Take({3, 5}).value, 50u);
  const Taken last = Take({});
  EXPECT_EQ(last.sigNo, 4u);
  EXPECT_EQ(last.value, 41u);
  EXPECT_EQ(ose::ReceiveFor({}, 0), nullptr);
}

std::atomic<Pid> g_peer{ose::kNoPid};

TEST_F(OseTest, BufferKnowsItsSizeAndSenderAndStartsZeroed) {
  g_peer = ose::CurrentProcess();
  const Pid sender = ose::CreateProcess({"sender", 0x400, 13}, [] {
    Signal* sig = ose::Alloc(12, 7);
    ose::Send(&sig, g_peer);
  });
  ose::Start(sender);

  Signal* sig = ose::Receive({7});
  EXPECT_EQ(ose::Sender(&sig), sender);
  EXPECT_EQ(ose::SizeOf(&sig), 12u);
  const u8* bytes = reinterpret_cast<const u8*>(sig);
  EXPECT_EQ(std::vector<u8>(bytes + sizeof(Signal), bytes + 12), std::vector<u8>(12 - sizeof(Signal), 0));
  ose::FreeBuf(&sig);
  EXPECT_EQ(sig, nullptr);
  EXPECT_TRUE(ose::WaitEnded(sender, kHangGuardMs));
  EXPECT_EQ(ose::ProcessName(sender), "sender");
  EXPECT_EQ(ose::ProcessName(ose::CurrentProcess()), "thread-" + std::to_string(ose::CurrentProcess()));

  Signal* tiny = ose::Alloc(0, 9);  // still holds its number
  EXPECT_EQ(tiny->sigNo, 9u);
  EXPECT_EQ(ose::SizeOf(&tiny), 0u);
  EXPECT_EQ(ose::Sender(&tiny), ose::CurrentProcess());
  ose::FreeBuf(&tiny);
}

void EchoIncremented() {
  for (;;) {
    Signal* sig = ose::Receive({kPing, kStop});
    if (sig->sigNo == kStop) {
      ose::FreeBuf(&sig);
      return;
    }
    SendValue(kPong, reinterpret_cast<ValueSig*>(sig)->value + 1, ose::Sender(&sig));
    ose::FreeBuf(&sig);
  }
}

TEST_F(OseTest, TwoProcessesExchangeSignals) {
  const Pid echo = ose::CreateProcess({"echo", 0x1000, 13}, EchoIncremented);
  ose::Start(echo);
  for (u32 i = 0; i < 100; ++i) {
    SendValue(kPing, i, echo);
    const Taken pong = Take({kPong});
    ASSERT_EQ(pong.value, i + 1);
    ASSERT_EQ(pong.sender, echo);
  }
  SendValue(kStop, 0, echo);
  ASSERT_TRUE(ose::WaitEnded(echo, kHangGuardMs));

  SendValue(kPing, 0, echo);  // an ended process gets nothing; the buffer is freed
  Signal* ended = ose::Alloc(sizeof(Signal), kStop);
  ose::Attach(&ended, echo);
  EXPECT_EQ(ended, nullptr);
  EXPECT_EQ(Take({kStop}).sender, echo);
}

TEST_F(OseTest, ExceptionLeavingAProcessIsRecordedAndEndsIt) {
  const Pid thrower = ose::CreateProcess({"thrower", 0x400, 13}, [] { throw std::runtime_error("disk on fire"); });
  ose::Start(thrower);
  ASSERT_TRUE(ose::WaitEnded(thrower, kHangGuardMs));
  const std::string failure = ose::LastProcessFailure();
  EXPECT_NE(failure.find("thrower"), std::string::npos) << failure;
  EXPECT_NE(failure.find("disk on fire"), std::string::npos) << failure;
}

TEST_F(OseTest, SignalBufferMisuseIsCaught) {
  const std::size_t before = ose::SignalsOutstanding();
  Signal* freed = ose::Alloc(8, 1);
  EXPECT_EQ(ose::SignalsOutstanding(), before + 1);
  Signal* stale = freed;
  ose::FreeBuf(&freed);
  EXPECT_EQ(freed, nullptr);
  EXPECT_EQ(ose::SignalsOutstanding(), before);
  EXPECT_THROW(ose::FreeBuf(&stale), std::logic_error);
  EXPECT_THROW(ose::Send(&stale, ose::CurrentProcess()), std::logic_error);
  EXPECT_THROW(ose::FreeBuf(&freed), std::logic_error);

  Signal* sent = ose::Alloc(8, 2);
  Signal* queued = sent;
  ose::Send(&sent, ose::CurrentProcess());
  EXPECT_EQ(sent, nullptr);
  EXPECT_THROW(ose::FreeBuf(&queued), std::logic_error);
  EXPECT_THROW(ose::Send(&queued, ose::CurrentProcess()), std::logic_error);
  Take({2});

  Signal* unsent = ose::Alloc(8, 3);
  EXPECT_THROW(ose::Send(&unsent, 0xFFFFFF), std::logic_error);
  ASSERT_NE(unsent, nullptr);  // still the caller's
  ose::FreeBuf(&unsent);
}

TEST_F(OseTest, DebugOutputCollectsEverythingWritten) {
  ose::DebugOutputClear();
  const std::string longText(5000, 'x');
  ose::dbgprintf("%s=%u\n", "blocks", 2048u);
  ose::dbgwrite("raw", 2);
  ose::dbgprintf("%s|", longText.c_str());
  EXPECT_EQ(ose::DebugOutput(), "blocks=2048\nra" + longText + "|");
  ose::DebugOutputClear();
  EXPECT_EQ(ose::DebugOutput(), "");
}

TEST_F(OseTest, ClockUsIsTheLowWordOfTheVirtualClock) {
  ose::SetNowUs((u64{1} << 32) - 3);
  EXPECT_EQ(ose::ClockUs(), 0xFFFFFFFDu);
  ose::AdvanceUs(5);
  EXPECT_EQ(ose::NowUs(), (u64{1} << 32) + 2);
  EXPECT_EQ(ose::ClockUs(), 2u);
  ose::SetNowUs(0);
}

TEST_F(OseTest, DelayMovesOnlyTheVirtualClock) {
  ose::SetNowUs(100);
  ose::Delay(10);
  EXPECT_EQ(ose::NowUs(), 10100u);
  ose::SetNowUs(0);
}

// --- modules ---

std::mutex g_logMutex;
std::vector<std::string> g_log;
std::atomic<Pid> g_startup{ose::kNoPid};

void Log(const std::string& line) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  g_log.push_back(line);
}

std::vector<std::string> LogSoFar() {
  std::lock_guard<std::mutex> lock(g_logMutex);
  return g_log;
}

void FirstInitialiser() {
  g_startup = ose::CurrentProcess();
  Log("first in " + ose::ProcessName(ose::CurrentProcess()));
}
void SecondInitialiser() { Log("second"); }
void FailingInitialiser() { throw std::runtime_error("registry full"); }

void ReportThenWaitForEver() {
  Log("main");
  SendValue(kReady, 0, g_peer);
  Signal* sig = ose::Receive({kNeverSent});
  ose::FreeBuf(&sig);
  Log("main left its receive");
}

void ReturnAtOnce() { Log("main"); }

ose::ModuleImage Image(ose::Entry mainEntry, std::vector<ose::Entry> initialisers) {
  return {"1A2B3C4D", {"lm_alg_main", 4000, 13}, mainEntry, std::move(initialisers)};
}

class ModuleTest : public OseTest {
 protected:
  void SetUp() override {
    OseTest::SetUp();
    g_peer = ose::CurrentProcess();
    g_startup = ose::kNoPid;
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_log.clear();
  }
};

TEST_F(ModuleTest, InitialisersRunInOrderInTheStartupProcessBeforeMainStarts) {
  const Pid main = ose::LoadModule(Image(ReportThenWaitForEver, {FirstInitialiser, SecondInitialiser}));
  ASSERT_NE(main, ose::kNoPid);
  EXPECT_EQ(Take({kReady}).sender, main);
  EXPECT_EQ(ose::ProcessName(main), "lm_alg_main");
  EXPECT_EQ(LogSoFar(), (std::vector<std::string>{"first in 1A2B3C4D", "second", "main"}));
  ose::UnloadModule();
}

TEST_F(ModuleTest, UnloadModuleEndsAProcessBlockedInReceive) {
  const std::string failureBefore = ose::LastProcessFailure();
  const Pid main = ose::LoadModule(Image(ReportThenWaitForEver, {FirstInitialiser}));
  Take({kReady});
  SendValue(kPing, 0, main);  // not selected: stays queued until the process ends

  ose::UnloadModule();
  EXPECT_TRUE(ose::WaitEnded(main, 0));
  EXPECT_TRUE(ose::WaitEnded(g_startup, 0));
  EXPECT_EQ(LogSoFar().back(), "main");
  EXPECT_EQ(ose::LastProcessFailure(), failureBefore);
}

TEST_F(ModuleTest, ModuleEndsWhenMainReturnsAndOnlyOneIsLoadedAtATime) {
  const Pid main = ose::LoadModule(Image(ReturnAtOnce, {FirstInitialiser}));
  ASSERT_NE(main, ose::kNoPid);
  EXPECT_TRUE(ose::WaitEnded(main, kHangGuardMs));
  EXPECT_TRUE(ose::WaitEnded(g_startup, kHangGuardMs));
  EXPECT_THROW(ose::LoadModule(Image(ReturnAtOnce, {})), std::logic_error);
  ose::UnloadModule();

  EXPECT_NE(ose::LoadModule(Image(ReturnAtOnce, {})), ose::kNoPid);
  ose::UnloadModule();
}

TEST_F(ModuleTest, FailingInitialiserStopsTheStartBeforeMainRuns) {
  EXPECT_EQ(ose::LoadModule(Image(ReturnAtOnce, {FirstInitialiser, FailingInitialiser})), ose::kNoPid);
  EXPECT_NE(ose::LastProcessFailure().find("registry full"), std::string::npos);
  ose::UnloadModule();
  EXPECT_EQ(LogSoFar(), (std::vector<std::string>{"first in 1A2B3C4D"}));
}

}  // namespace
