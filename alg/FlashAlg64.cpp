/*
 * Supplies the defaults for algorithms that work on image pages: an operation that is not replaced
 * goes through NotSupported, with a fallback value of its own return type. AlgImagePaging answers
 * the capability query, and FromInterface leads from the general algorithm pointer back to the
 * paged class.
 */
#include "FlashAlg64.h"

#include "SourcePos.h"

namespace {
constexpr char kSrcFile[] = "..\\flashalg64.cpp";
}

// Clears *out even when the answer is true, so a caller gets only the yes or no and no interface
// pointer. A null out is allowed.
bool AlgImagePaging::IsSupported(ALG_SUPPORT_QUERY_E query, void** out) {
  if (out != nullptr) *out = nullptr;
  return query == ALG_SUPPORT_QUERY_IMAGE_PAGING;
}

// Goes down by way of FlashAlg without a run-time check. The caller must already know the type, as
// AlgorithmDestruct does from the type code.
FlashAlg64* FlashAlg64::FromInterface(KVAlgorithm* alg) { return static_cast<FlashAlg64*>(static_cast<FlashAlg*>(alg)); }

u32 FlashAlg64::PowerUp() { return NotSupported(SRC_POS, u32{0}); }
u32 FlashAlg64::PowerDown() { return NotSupported(SRC_POS, u32{0}); }
bool FlashAlg64::IDCheck() { return NotSupported(SRC_POS, false); }
u32 FlashAlg64::BlankCheck() { return NotSupported(SRC_POS, u32{2}); }
u32 FlashAlg64::Erase() { return NotSupported(SRC_POS, u32{2}); }
u32 FlashAlg64::Protect() { return NotSupported(SRC_POS, u32{2}); }
u32 FlashAlg64::Function1(void*, int) { return NotSupported(SRC_POS, u32{0}); }
u32 FlashAlg64::Function2(void*, int) { return NotSupported(SRC_POS, u32{0}); }
u32 FlashAlg64::Function3(void*, int) { return NotSupported(SRC_POS, u32{0}); }
u32 FlashAlg64::Op1(void*, int) { return NotSupported(SRC_POS, u32{0}); }
u32 FlashAlg64::Op2(void*, int) { return NotSupported(SRC_POS, u32{0}); }
u32 FlashAlg64::Op3(void*, int) { return NotSupported(SRC_POS, u32{0}); }
u32 FlashAlg64::EraseBlock(int) { return NotSupported(SRC_POS, u32{0}); }
u32 FlashAlg64::ProgramBlock(int) { return NotSupported(SRC_POS, u32{0}); }
u32 FlashAlg64::ProtectBlock(int) { return NotSupported(SRC_POS, u32{0}); }
// Program, Verify and Read take page information here, so they do not override the FlashAlg
// methods of the same names, which have no parameters.
u32 FlashAlg64::Program(ImagePageInfo&) { return NotSupported(SRC_POS, u32{2}); }
u32 FlashAlg64::Verify(ImagePageInfo&) { return NotSupported(SRC_POS, u32{2}); }
u32 FlashAlg64::VerifySecProt() { return NotSupported(SRC_POS, u32{2}); }
u32 FlashAlg64::Read(ImagePageInfo&) { return NotSupported(SRC_POS, u32{2}); }
u32 FlashAlg64::ReadSecProt() { return NotSupported(SRC_POS, u32{2}); }
