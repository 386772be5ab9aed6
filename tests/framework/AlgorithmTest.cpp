/*
 * Checks the algorithm base classes against a simulated host: what their default operations return
 * and report, what the accessors answer, and how objects are destroyed through an interface
 * pointer. Small algorithm classes stand for objects on the heap, objects of another base and
 * objects in the aligned pool, and their destructors count into one shared counter that the
 * fixture clears before each test. A table of default operations feeds two parameterised tests,
 * one where the host turns the error into an exception and one with no host, where the call runs
 * on to its return value.
 */
#include <gtest/gtest.h>

#include <functional>

#include "FlashAlg64.h"
#include "HostFixture.h"
#include "device/DeviceFile.h"
#include "alg/LM_Phapi.h"

namespace {

// Shared by the whole file, so a test has to read it before a local algorithm leaves its scope;
// that destructor counts too.
int g_destroyed = 0;

// Takes its type from the test, so one class can play each type that AlgorithmDestruct tells
// apart.
class HeapAlgorithm : public FlashAlg64 {
 public:
  explicit HeapAlgorithm(u32 type)
      : FlashAlg64(&DeviceFileParms(), DeviceFilePins(), DeviceFileSectors(), nullptr, nullptr) {
    m_AlgoType = type;
  }
  ~HeapAlgorithm() override { ++g_destroyed; }
};

// Derives from DeletableFlashAlg and not from FlashAlg64, so its destructor has to be reached
// without a conversion to FlashAlg64.
class ForeignAlgorithm : public DeletableFlashAlg {
 public:
  ForeignAlgorithm() : DeletableFlashAlg(&DeviceFileParms(), DeviceFilePins(), DeviceFileSectors()) { m_AlgoType = 3; }
  ~ForeignAlgorithm() override { ++g_destroyed; }
};

// A pooled algorithm of type 5: the object lives in the aligned pool, as the NAND algorithm does.
class PooledAlgorithm : public FlashAlg64 {
 public:
  // The constructor is private, which leaves this as the way for tests to get an object. An empty
  // pool gives a null pointer and constructs nothing.
  static PooledAlgorithm* CreateObj() {
    void* buffer = LM_Phapi::AlignedBufGet(sizeof(PooledAlgorithm));
    return buffer != nullptr ? ::new (buffer) PooledAlgorithm : nullptr;
  }
  // Strips the flag bits: the stored type also carries the aligned-buffer flag, yet the caller
  // sees plain 5.
  u32 AlgoTypeGet() override { return m_AlgoType & ALGO_TYPE_MASK; }
  ~PooledAlgorithm() override { ++g_destroyed; }

 private:
  PooledAlgorithm() : FlashAlg64(&DeviceFileParms(), DeviceFilePins(), DeviceFileSectors(), nullptr, nullptr) {
    // The flag tells AlgorithmDestruct that the storage belongs to the pool. A heap object of type
    // 5 without it is deleted in the ordinary way.
    m_AlgoType = ALGO_TYPE_STDNAND | ALGO_TYPE_ALIGNED_BUF_FLAG;
  }
};

class AlgorithmTest : public HostFixture {
 protected:
  AlgorithmTest() {
    g_destroyed = 0;
    Register();
  }
  PooledAlgorithm* Pooled() {
    PooledAlgorithm* alg = PooledAlgorithm::CreateObj();
    alg->ProgApiPtrSet(&host);
    return alg;
  }
};

// The result applies only when no host raises; the file is the source name expected in the error
// report.
struct DefaultCase {
  const char* name;
  std::function<u32(FlashAlg64&)> call;
  u32 result;
  const char* file;
};

// Reaches the Program, Verify and Read without arguments in FlashAlg, since FlashAlg64 uses the
// same names for calls that take an ImagePageInfo. Their reports name flashalg.cpp for that
// reason.
u32 Call(FlashAlg& alg, u32 (FlashAlg::*op)()) { return (alg.*op)(); }

// A result of 0 does not mean the call is silent: rows with 0, such as PowerUp, must report the
// same error as rows with 2.
const DefaultCase kDefaults[] = {
    {"PowerUp", [](FlashAlg64& a) { return a.PowerUp(); }, 0, "..\\flashalg64.cpp"},
    {"PowerDown", [](FlashAlg64& a) { return a.PowerDown(); }, 0, "..\\flashalg64.cpp"},
    {"IDCheck", [](FlashAlg64& a) { return static_cast<u32>(a.IDCheck()); }, 0, "..\\flashalg64.cpp"},
    {"BlankCheck", [](FlashAlg64& a) { return a.BlankCheck(); }, 2, "..\\flashalg64.cpp"},
    {"Erase", [](FlashAlg64& a) { return a.Erase(); }, 2, "..\\flashalg64.cpp"},
    {"Protect", [](FlashAlg64& a) { return a.Protect(); }, 2, "..\\flashalg64.cpp"},
    {"FlashAlgProgram", [](FlashAlg64& a) { return Call(a, &FlashAlg::Program); }, 2, "..\\flashalg.cpp"},
    {"FlashAlgVerify", [](FlashAlg64& a) { return Call(a, &FlashAlg::Verify); }, 2, "..\\flashalg.cpp"},
    {"FlashAlgRead", [](FlashAlg64& a) { return Call(a, &FlashAlg::Read); }, 2, "..\\flashalg.cpp"},
    {"Function1", [](FlashAlg64& a) { return a.Function1(nullptr, 0); }, 0, "..\\flashalg64.cpp"},
    {"Function3", [](FlashAlg64& a) { return a.Function3(nullptr, 0); }, 0, "..\\flashalg64.cpp"},
    {"Op2", [](FlashAlg64& a) { return a.Op2(nullptr, 0); }, 0, "..\\flashalg64.cpp"},
    {"EraseBlock", [](FlashAlg64& a) { return a.EraseBlock(1); }, 0, "..\\flashalg64.cpp"},
    {"ProgramBlock", [](FlashAlg64& a) { return a.ProgramBlock(1); }, 0, "..\\flashalg64.cpp"},
    {"ProtectBlock", [](FlashAlg64& a) { return a.ProtectBlock(1); }, 0, "..\\flashalg64.cpp"},
    {"ImageProgram", [](FlashAlg64& a) { ImagePageInfo w{}; return a.Program(w); }, 2, "..\\flashalg64.cpp"},
    {"ImageVerify", [](FlashAlg64& a) { ImagePageInfo w{}; return a.Verify(w); }, 2, "..\\flashalg64.cpp"},
    {"ImageRead", [](FlashAlg64& a) { ImagePageInfo w{}; return a.Read(w); }, 2, "..\\flashalg64.cpp"},
    {"VerifySecProt", [](FlashAlg64& a) { return a.VerifySecProt(); }, 2, "..\\flashalg64.cpp"},
    {"ReadSecProt", [](FlashAlg64& a) { return a.ReadSecProt(); }, 2, "..\\flashalg64.cpp"},
};

class DefaultOperations : public AlgorithmTest, public ::testing::WithParamInterface<DefaultCase> {};

TEST_P(DefaultOperations, ReportNotSupportedThroughTheHost) {
  HeapAlgorithm alg(6);
  alg.ProgApiPtrSet(&host);
  try {
    GetParam().call(alg);
    // Reached only if the operation returned, which means that the host did not raise the error.
    ADD_FAILURE() << "no error";
  } catch (const sim::HostException& e) {
    EXPECT_EQ(e.code, static_cast<u32>(ALG_ERR_NOT_SUPPORTED));
    EXPECT_EQ(e.file, GetParam().file);
    EXPECT_GT(e.line, 0);
    EXPECT_EQ(e.message, "");
  }
}

TEST_P(DefaultOperations, ReturnTheirResultWhenNoHostRaises) {
  // Undoes the registration made by the fixture, so the error goes to the debug output and the
  // operation reaches its return statement.
  LM_Phapi::StaticInit();
  HeapAlgorithm alg(6);
  EXPECT_EQ(GetParam().call(alg), GetParam().result);
  // Stops before the line number, so edits that shift lines in the named source do not break the
  // test.
  EXPECT_NE(Debug().find("Error at " + std::string(GetParam().file) + " line "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, DefaultOperations, ::testing::ValuesIn(kDefaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AlgorithmTest, AccessorsReturnTheRecords) {
  HeapAlgorithm alg(6);
  EXPECT_EQ(alg.GetDevParms(), &DeviceFileParms());
  EXPECT_EQ(alg.GetDevPins(), DeviceFilePins());
  EXPECT_EQ(alg.GetDevSectors(), DeviceFileSectors());
  EXPECT_EQ(alg.GetNumSectors(), 4096u);
  EXPECT_EQ(alg.APITypeGet(), static_cast<u32>(PROG_API_TYPE_FLASHPROGAPI));
  EXPECT_EQ(alg.GetDevSectorGroups(), nullptr);
}

TEST_F(AlgorithmTest, IsSupportedAnswersImagePagingOnly) {
  HeapAlgorithm alg(6);
  int marker = 0;
  void* out = &marker;
  EXPECT_TRUE(alg.IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_IMAGE_PAGING, nullptr));
  // The pointer starts out non-null, so finding null afterwards proves that the refused query
  // cleared it.
  EXPECT_FALSE(alg.IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_QUORILEX, &out));
  EXPECT_EQ(out, nullptr);
}

TEST_F(AlgorithmTest, TheHostInterfaceIsTheFlashAlgPartAfterImagePaging) {
  HeapAlgorithm alg(6);
  const auto* start = reinterpret_cast<const unsigned char*>(&alg);
  const auto* interface = reinterpret_cast<const unsigned char*>(alg.Interface());
  // The interface pointer lies past the start of the object, so it cannot simply be reinterpreted
  // as the algorithm; FromInterface takes the offset off again.
  EXPECT_EQ(interface - start, static_cast<std::ptrdiff_t>(sizeof(AlgImagePaging)));
  EXPECT_EQ(FlashAlg64::FromInterface(alg.Interface()), &alg);
}

TEST_F(AlgorithmTest, KVAlgorithmBaseOperations) {
  struct Base : KVAlgorithm {
    Base() : KVAlgorithm(&DeviceFileParms(), DeviceFilePins()) {}
  } base;
  EXPECT_NE(Debug().find("KVAlgorithm Constructed\n"), std::string::npos);
  EXPECT_EQ(base.AlgoTypeGet(), static_cast<u32>(AlgorithmTypes::ALGO_TYPE_BASE));
  EXPECT_EQ(base.APITypeGet(), static_cast<u32>(PROG_API_TYPE_PROGAPI));

  // Drops the message of the constructor, so an empty output shows that Initialize did nothing
  // without a host.
  ose::DebugOutputClear();
  base.Initialize();  // no host yet
  EXPECT_EQ(Debug(), "");
  base.ProgApiPtrSet(&host);
  base.Initialize();
  EXPECT_EQ(Debug(), "KVAlgorithm Initialized\n");

  host.CallLogClear();
  base.PowerUp();
  base.PowerDown();
  // The values come from the device record: supplies 1 and 3 hold 0x00B9, which is 185, and supply
  // 2 holds 0x0320, which is 800. Power-down sets them to 0 in the same order.
  EXPECT_EQ(host.CallLog(), (std::vector<std::string>{"Supply1Set(185,1)", "Supply2Set(800,1)", "Supply3Set(185,1)",
                                                      "Supply1Set(0,1)", "Supply2Set(0,1)", "Supply3Set(0,1)"}));
}

TEST_F(AlgorithmTest, FlashProgApiRegistersTheHostWithTheWrapper) {
  LM_Phapi::StaticInit();
  HeapAlgorithm alg(6);
  alg.ProgApiPtrSet(&host);
  EXPECT_EQ(LM_Phapi::HostGet(), &host);
  EXPECT_TRUE(LM_Phapi::IsInitialized());
}

TEST_F(AlgorithmTest, DestructOfAPooledObjectReturnsItToThePool) {
  PooledAlgorithm* alg = Pooled();
  EXPECT_EQ(alg->AlgoTypeGet(), 5u);
  EXPECT_EQ(LM_Phapi::AlignedBufCount(), 1u);
  ose::DebugOutputClear();
  KVAlgorithm::AlgorithmDestruct(alg->Interface());
  EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0u);
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(Debug(), "KVAlg Destruct: manual delete from LM_Phapi buffer\n");
}

TEST_F(AlgorithmTest, DestructDeletesHeapObjectsByType) {
  // Four types here and the foreign object of type 3 below make the five destructor runs expected.
  for (u32 type : {5u, 6u, 8u, 9u}) {
    auto* alg = new HeapAlgorithm(type);
    KVAlgorithm::AlgorithmDestruct(alg->Interface());
  }
  KVAlgorithm::AlgorithmDestruct(new ForeignAlgorithm);
  EXPECT_EQ(g_destroyed, 5);
  EXPECT_EQ(Debug().find("manual delete"), std::string::npos);
}

TEST_F(AlgorithmTest, DestructOfUnknownTypesOrNothingDoesNothing) {
  KVAlgorithm::AlgorithmDestruct(nullptr);
  for (u32 type : {1u, 2u, 7u}) {
    // Needed in every round, because the algorithm of the round before was counted when it left
    // its scope.
    g_destroyed = 0;
    HeapAlgorithm alg(type);
    // The object is on the stack, so deleting it here would be an error in itself; the count is
    // read while it still lives.
    KVAlgorithm::AlgorithmDestruct(alg.Interface());
    EXPECT_EQ(g_destroyed, 0);
  }
}

}  // namespace
