/*
 * Loads the algorithm module image under ose and checks its signal exchange from the host's side.
 * The fixture installs a factory that builds a small algorithm in the LM_Phapi pool; a test then
 * calls Load, sends signals through the host helper or by hand, and reads the replies, the debug
 * log and the pool count. The factory has to be in place before Load, and the fixture's destructor
 * unloads the module again. The pool, the registered host and StdNand's class data are static, so
 * several tests check what a load or a destruct leaves in them.
 */
#include <gtest/gtest.h>

#include "AlgSignals.h"
#include "FlashAlg64.h"
#include "HostFixture.h"
#include "alg/LmAlgInit.h"
#include "device/AlgoCreate.h"
#include "device/DeviceFile.h"
#include "ose/Module.h"
#include "stdnand/StdNand.h"

namespace {
// A pooled algorithm of type 5, so the exchange is tested apart from the NAND algorithm itself.
class ModuleAlgorithm : public FlashAlg64 {
 public:
  // Builds the object by placement new in a pool buffer and hands out its KVAlgorithm part. A
  // refused buffer gives null, which the module treats as having no algorithm.
  static KVAlgorithm* Create() {
    void* buffer = LM_Phapi::AlignedBufGet(sizeof(ModuleAlgorithm));
    return buffer != nullptr ? (::new (buffer) ModuleAlgorithm)->Interface() : nullptr;
  }
  u32 AlgoTypeGet() override { return m_AlgoType & ALGO_TYPE_MASK; }

 private:
  ModuleAlgorithm() : FlashAlg64(&DeviceFileParms(), DeviceFilePins(), DeviceFileSectors(), nullptr, nullptr) {
    // The flag marks the object as living in a pool buffer. AlgoTypeGet masks it off, so the host
    // sees the plain type.
    m_AlgoType = ALGO_TYPE_STDNAND | ALGO_TYPE_ALIGNED_BUF_FLAG;
  }
};

constexpr u32 kGuardMs = 10000;  // only against a hang; nothing waits this long when all is well

class ModuleTest : public HostFixture {
 protected:
  ModuleTest() { AlgoFactorySet(&ModuleAlgorithm::Create); }
  ~ModuleTest() override {
    // The module goes first, while the factory it was loaded with is still set.
    ose::UnloadModule();
    AlgoFactorySet(nullptr);
  }
  void Load() {
    module = ose::LoadModule(AlgModuleImage());
    ASSERT_NE(module, ose::kNoPid);
  }
  void SendSignal(ose::SigNo no) {
    ose::Signal* sig = ose::Alloc(sizeof(ose::Signal), no);
    ose::Send(&sig, module);
  }
  // The next reply of that number, or none within the guard time.
  ose::SigNo AwaitReply(ose::SigNo no, u32 timeoutMs = kGuardMs) {
    // On a timeout there is no buffer to free and 0 is returned, so 0 stands for "no reply".
    // Sender and number are read before FreeBuf gives the buffer up.
    ose::Signal* reply = ose::ReceiveFor({no}, timeoutMs);
    if (reply == nullptr) return 0;
    EXPECT_EQ(ose::Sender(&reply), module);
    const ose::SigNo got = reply->sigNo;
    ose::FreeBuf(&reply);
    return got;
  }
  ose::Pid module = ose::kNoPid;
};

TEST_F(ModuleTest, HandshakeHandsOverTheHostAndRepliesWithTheAlgorithmInterface) {
  Load();
  KVAlgorithm* alg = host.Connect(module);
  ASSERT_NE(alg, nullptr);
  EXPECT_EQ(LM_Phapi::HostGet(), &host);
  EXPECT_TRUE(LM_Phapi::IsInitialized());
  FlashAlg64* object = FlashAlg64::FromInterface(alg);
  EXPECT_EQ(object->Interface(), alg);
  EXPECT_NE(static_cast<void*>(object), static_cast<void*>(alg));  // not the start of the object
  EXPECT_EQ(alg->AlgoTypeGet(), static_cast<u32>(AlgorithmTypes::ALGO_TYPE_STDNAND));
  EXPECT_EQ(LM_Phapi::AlignedBufCount(), 1u);
  const std::string out = Debug();
  EXPECT_LT(out.find("LmAlgInit():  Received ptr to ProgAPI\n"), out.find("LmAlgInit():  Sent ptr to KVAlgorithm.\n"));

  host.Destruct(module);
  EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0u);
  EXPECT_NE(Debug().find("KVAlg Destruct: manual delete from LM_Phapi buffer\n"), std::string::npos);
}

TEST_F(ModuleTest, ASignal4BeforeSignal3WaitsForTheHandshake) {
  Load();
  SendSignal(ALGORITHM_DESTRUCT_SIG);
  // Nothing may arrive here, so the full wait is spent; 50 ms keeps it short.
  EXPECT_EQ(AwaitReply(ALGORITHM_DESTRUCT_SIG, 50), 0u);  // not yet answered
  EXPECT_NE(host.Connect(module), nullptr);
  EXPECT_EQ(AwaitReply(ALGORITHM_DESTRUCT_SIG), ALGORITHM_DESTRUCT_SIG);
  EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0u);
}

TEST_F(ModuleTest, ASecondSignal4OnlyReplies) {
  Load();
  host.Connect(module);
  host.Destruct(module);
  // The first destruct has already logged its line; without the clear the search below would find
  // that one.
  ose::DebugOutputClear();
  host.Destruct(module);
  EXPECT_EQ(Debug().find("KVAlg Destruct"), std::string::npos);
  EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0u);
}

TEST_F(ModuleTest, ASignal3AfterTheHandshakeIsLoggedAndNotAnswered) {
  Load();
  host.Connect(module);
  // This signal carries a valid host pointer, so only its arrival after the handshake makes it
  // unknown.
  auto* again = ose::AllocAs<ProgApiPtrSignal>(PROG_API_PTR_SIG);
  again->api = &host;
  ose::Signal* sig = reinterpret_cast<ose::Signal*>(again);
  ose::Send(&sig, module);
  host.Destruct(module);  // handled after the second signal 3
  EXPECT_NE(Debug().find("LmAlgInit(): Received unknown signal\n"), std::string::npos);
  EXPECT_EQ(AwaitReply(PROG_API_PTR_SIG, 50), 0u);
}

TEST_F(ModuleTest, WithNoAlgorithmSignal3IsUnknownAndSignal4IsStillAnswered) {
  // Replaces the fixture's factory, which has to happen before Load.
  AlgoFactorySet([]() -> KVAlgorithm* { return nullptr; });
  Load();
  // A bare signal without a host pointer is enough: it is not taken as a handshake, and HostGet
  // stays null.
  SendSignal(PROG_API_PTR_SIG);
  SendSignal(ALGORITHM_DESTRUCT_SIG);
  EXPECT_EQ(AwaitReply(ALGORITHM_DESTRUCT_SIG), ALGORITHM_DESTRUCT_SIG);
  const std::string out = Debug();
  EXPECT_NE(out.find("LmAlgInit():  Unable to create algorithm.\n"), std::string::npos);
  EXPECT_NE(out.find("LmAlgInit(): Received unknown signal\n"), std::string::npos);
  EXPECT_EQ(out.find("Received ptr to ProgAPI"), std::string::npos);
  EXPECT_EQ(LM_Phapi::HostGet(), nullptr);
}

TEST_F(ModuleTest, TheStartUpRunsTheWrapperInitialiserFirst) {
  const ose::ModuleImage image = AlgModuleImage();
  ASSERT_FALSE(image.initialisers.empty());
  EXPECT_EQ(image.initialisers.front(), &LM_Phapi::StaticInit);
  EXPECT_EQ(image.mainProcess.name, "lm_alg_main");
  EXPECT_EQ(image.mainProcess.stackBytes, 4000u);
  EXPECT_EQ(image.mainProcess.priority, 13u);
  EXPECT_EQ(image.identity.size(), 8u);
}

// A job of an earlier load must not decide anything for the next one (the streaming decision, the cached
// mark-page count, a rewritten default mark table).
TEST_F(ModuleTest, ALoadStartsWithTheAlgorithmsClassDataOfAFreshModule) {
  // Values that a fresh module would not have; Load has to put them back.
  StdNand::bDisable_QX = true;
  StdNand::s_nBBMarkPages = 3;
  StdNand::default_BBmark_16bitsmallpage[0] = SPMARK_NO_CHECK;
  Load();
  EXPECT_FALSE(StdNand::bDisable_QX);
  EXPECT_EQ(StdNand::s_nBBMarkPages, -1);
  EXPECT_EQ(StdNand::default_BBmark_16bitsmallpage[0], SPMARK_WORD_NOTFF_BAD);
  EXPECT_EQ(StdNand::default_BBmark_16bitsmallpage[6], SPMARK_END);
}

TEST_F(ModuleTest, NoSignalBufferIsLeft) {
  // Counted before Load so that the whole exchange is covered. The test unloads the module itself,
  // since the fixture would do so only after the comparison.
  const std::size_t before = ose::SignalsOutstanding();
  Load();
  host.Connect(module);
  host.Destruct(module);
  ose::UnloadModule();
  EXPECT_EQ(ose::SignalsOutstanding(), before);
}

}  // namespace
