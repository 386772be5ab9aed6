/*
 * Checks the LM_Phapi services around the algorithm: the stack-like buffer pool, the fail status
 * per socket, the error path to the host and the list of recorded allocations. Register connects
 * the host; after it a refused request surfaces as a host exception, while without it the message
 * goes to the debug output and the caller gets null. The state behind these services is static, so
 * the tests without the fixture begin with StaticInit and clear what they read.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "HostFixture.h"

namespace {
constexpr std::size_t kGrain = alignof(std::max_align_t);

class PoolTest : public HostFixture {
 protected:
  // Addresses as integers, so that the distance between two buffers can be computed.
  static std::uintptr_t At(void* p) { return reinterpret_cast<std::uintptr_t>(p); }
};

TEST_F(PoolTest, SizesRoundUpToTheGrainAndZeroCountsAsOne) {
  Register();
  void* a = LM_Phapi::AlignedBufGet(0);
  void* b = LM_Phapi::AlignedBufGet(5);
  void* c = LM_Phapi::AlignedBufGet(kGrain + 1);
  void* d = LM_Phapi::AlignedBufGet(1);
  // Buffers lie back to back, so each distance is the rounded size of the earlier one. With a
  // grain of 16 the four start at offsets 0, 16, 32 and 64.
  EXPECT_EQ(At(b) - At(a), kGrain);
  EXPECT_EQ(At(c) - At(b), kGrain);
  EXPECT_EQ(At(d) - At(c), 2 * kGrain);
  for (void* p : {a, b, c, d}) EXPECT_EQ(At(p) % alignof(std::max_align_t), 0u);
}

TEST_F(PoolTest, ThirteenBuffersAtMostThenError31) {
  Register();
  // Tiny buffers, so the limit on their number is reached before the bytes run out.
  for (u32 i = 0; i < QM_MAX_BUFFERS; ++i) ASSERT_NE(LM_Phapi::AlignedBufGet(4), nullptr);
  EXPECT_HOST_ERROR(LM_Phapi::AlignedBufGet(4), ALG_ERR_BUF_POOL, "too many elements allocated");
  EXPECT_EQ(LM_Phapi::AlignedBufCount(), QM_MAX_BUFFERS);
}

TEST_F(PoolTest, TheWholePoolFitsOneBufferAndOneByteMoreDoesNot) {
  Register();
  void* all = LM_Phapi::AlignedBufGet(QM_HEAP_BUFF_SIZE);
  EXPECT_NE(all, nullptr);
  // The pool has to be empty again, or the next request would fail for lack of room and not for
  // its own size.
  LM_Phapi::AlignedBufFree(all);
  EXPECT_HOST_ERROR(LM_Phapi::AlignedBufGet(QM_HEAP_BUFF_SIZE + 1), ALG_ERR_BUF_POOL,
                    "unable to alloc " + std::to_string(QM_HEAP_BUFF_SIZE + 1) + " bytes");
  EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0u);
}

TEST_F(PoolTest, AFullPoolRefusesAndKeepsWhatIsOut) {
  Register();
  // Leaves exactly 64 bytes. A request for 65 is refused without moving the top of the pool, so 64
  // still fit right behind the first buffer.
  void* first = LM_Phapi::AlignedBufGet(QM_HEAP_BUFF_SIZE - 64);
  EXPECT_HOST_ERROR(LM_Phapi::AlignedBufGet(65), ALG_ERR_BUF_POOL, "unable to alloc 65 bytes");
  void* last = LM_Phapi::AlignedBufGet(64);
  EXPECT_EQ(At(last) - At(first), QM_HEAP_BUFF_SIZE - 64);
}

TEST_F(PoolTest, BuffersComeBackInStackOrder) {
  Register();
  void* a = LM_Phapi::AlignedBufGet(100);
  void* b = LM_Phapi::AlignedBufGet(100);
  LM_Phapi::AlignedBufFree(b);
  // The freed place is reused even for a smaller size: 40 bytes start where the 100 did.
  EXPECT_EQ(LM_Phapi::AlignedBufGet(40), b);
  LM_Phapi::AlignedBufFree(b);
  LM_Phapi::AlignedBufFree(a);
  EXPECT_EQ(LM_Phapi::AlignedBufGet(8), a);
}

TEST_F(PoolTest, AFreeWithNoBufferOutIsRefused) {
  Register();
  EXPECT_HOST_ERROR(LM_Phapi::AlignedBufFree(nullptr), ALG_ERR_BUF_POOL, "no element allocated");
  EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0u);
  // The refused free must not have pushed the count below zero; the next buffer counts as the
  // first.
  void* a = LM_Phapi::AlignedBufGet(8);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(LM_Phapi::AlignedBufCount(), 1u);
}

TEST_F(PoolTest, WithNoHostTheErrorGoesToTheDebugOutputAndNothingIsGranted) {
  // Register is left out on purpose: with no host to throw, the fourteenth request returns null
  // and logs one line.
  for (u32 i = 0; i < QM_MAX_BUFFERS; ++i) LM_Phapi::AlignedBufGet(4);
  EXPECT_EQ(LM_Phapi::AlignedBufGet(4), nullptr);
  EXPECT_THAT(Debug(), ::testing::MatchesRegex("Error at .*lm_phapi.cpp line [0-9]+: too many elements allocated\n"));
}

TEST(SocketFailStatus, SetGetAndClear) {
  LM_Phapi::StaticInit();
  theLM_Phapi.SocketFailStatusClear();
  // Mask 0x5 has bits 0 and 2 set, so DUTs 0 and 2 get the operation and DUTs 1 and 3 stay at
  // none. The address is 0x12345007, as the shift binds tighter than the or.
  theLM_Phapi.SocketFailStatusSet(AlgorithmTypes::DEV_OP_PROGRAM, 0x5, 0x12345ull << 12 | 7);
  const AlgorithmTypes::DEV_OP_E expected[] = {AlgorithmTypes::DEV_OP_PROGRAM, AlgorithmTypes::DEV_OP_NONE,
                                               AlgorithmTypes::DEV_OP_PROGRAM, AlgorithmTypes::DEV_OP_NONE};
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    AlgorithmTypes::DEV_OP_E op;
    u64 addr;
    theLM_Phapi.SocketFailStatusGet(dut, op, addr);
    EXPECT_EQ(op, expected[dut]);
    EXPECT_EQ(addr, op == AlgorithmTypes::DEV_OP_NONE ? 0 : 0x12345ull << 12 | 7);
  }
  theLM_Phapi.SocketFailStatusClear();
  AlgorithmTypes::DEV_OP_E op;
  u64 addr;
  theLM_Phapi.SocketFailStatusGet(2, op, addr);
  EXPECT_EQ(op, AlgorithmTypes::DEV_OP_NONE);
  EXPECT_EQ(addr, 0u);
}

TEST_F(PoolTest, SocketFailStatusOutOfRangeAsserts) {
  Register();
  // Preset values that show the outputs are not written when the index is refused.
  AlgorithmTypes::DEV_OP_E op = AlgorithmTypes::DEV_OP_ERASE;
  u64 addr = 99;
  EXPECT_HOST_ERROR(theLM_Phapi.SocketFailStatusGet(-1, op, addr), ALG_ERR_ASSERT, "assert failed: nDUT>=0");
  EXPECT_HOST_ERROR(theLM_Phapi.SocketFailStatusGet(4, op, addr), ALG_ERR_ASSERT,
                    "assert failed: nDUT<MAX_SOCKET_NUM");
  EXPECT_EQ(op, AlgorithmTypes::DEV_OP_ERASE);
  EXPECT_EQ(addr, 99u);
}

TEST_F(PoolTest, InitializeClearsTheSocketFailStatus) {
  // Set for all four DUTs before Register, whose initialisation has to wipe it.
  theLM_Phapi.SocketFailStatusSet(AlgorithmTypes::DEV_OP_ERASE, 0xF, 1);
  Register();
  AlgorithmTypes::DEV_OP_E op;
  u64 addr;
  theLM_Phapi.SocketFailStatusGet(3, op, addr);
  EXPECT_EQ(op, AlgorithmTypes::DEV_OP_NONE);
}

TEST_F(PoolTest, ExcErrorMsgReachesTheHostWithItsFourValues) {
  Register();
  // Caught by hand because file and line are compared too. The handler returns, so the failure at
  // the end is reached only if ExcErrorMsg comes back.
  try {
    ExcErrorMsg(ALG_ERR_SETTING, 123, "..\\stdnand.cpp", "Missing parameter: X");
  } catch (const sim::HostException& e) {
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.line, 123);
    EXPECT_EQ(e.file, "..\\stdnand.cpp");
    EXPECT_EQ(e.message, "Missing parameter: X");
    return;
  }
  ADD_FAILURE() << "ExcErrorMsg came back";
}

TEST(MallocInfo, AddRemoveAndDump) {
  LM_Phapi::StaticInit();
  ose::DebugOutputClear();
  int a = 0, b = 0, unknown = 0;
  const std::string longName(150, 'f');
  AddMallocInfo(&a, 10, "..\\a.cpp");
  AddMallocInfo(&b, 20, longName.c_str());
  AddMallocInfo(&a, 30, "..\\c.cpp");
  RemoveMallocInfo(&a);
  RemoveMallocInfo(&unknown);  // nothing changes
  EXPECT_EQ(MallocInfoCount(), 2);
  DumpMallocInfo();
  const std::string out = ose::DebugOutput();
  EXPECT_EQ(out.rfind("DumpMallocInfo:\nMALLOC: p=0x", 0), 0u);
  // The 150-character name is cut to 99: that many are found, 100 in a row are not.
  EXPECT_NE(out.find(", " + std::string(99, 'f') + " line 20\n"), std::string::npos);
  EXPECT_EQ(out.find(std::string(100, 'f')), std::string::npos);
  EXPECT_NE(out.find("..\\c.cpp line 30\n"), std::string::npos);
  EXPECT_LT(out.find("line 20"), out.find("line 30"));
}

}  // namespace
