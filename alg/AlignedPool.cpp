// The pool that holds the long-lived objects: the algorithm, the NAND hardware interface and the scheme.
// Buffers are handed out and taken back in stack order.
#include <cstddef>
#include <cstdio>

#include "SourcePos.h"
#include "alg/LM_Phapi.h"

namespace {
constexpr char kSrcFile[] = "..\\lm_phapi.cpp";
// Every buffer starts aligned for any object the pool may hold.
constexpr std::size_t kGrain = alignof(std::max_align_t);

alignas(std::max_align_t) unsigned char QmHeapBuff[QM_HEAP_BUFF_SIZE];
unsigned char* pQmElements[QM_MAX_BUFFERS + 1];
u32 pQMCurPtrNum = 0;

std::size_t RoundUpToGrain(std::size_t n) { return (n + kGrain - 1) / kGrain * kGrain; }
}  // namespace

void AlignedPoolReset() { pQMCurPtrNum = 0; }

void* LM_Phapi::AlignedBufGet(u32 size) {
  if (pQMCurPtrNum == 0) pQmElements[0] = QmHeapBuff;
  if (pQMCurPtrNum >= QM_MAX_BUFFERS) {
    ExceptionThrow(ALG_ERR_BUF_POOL, SRC_POS, "too many elements allocated");
    return nullptr;
  }
  if (size == 0) size = 1;
  unsigned char* start = pQmElements[pQMCurPtrNum];
  const std::size_t used = static_cast<std::size_t>(start - QmHeapBuff);
  const std::size_t end = used + RoundUpToGrain(size);
  if (end > QM_HEAP_BUFF_SIZE) {
    char msg[48];
    std::snprintf(msg, sizeof msg, "unable to alloc %d bytes", static_cast<int>(size));
    ExceptionThrow(ALG_ERR_BUF_POOL, SRC_POS, msg);
    return nullptr;
  }
  pQmElements[++pQMCurPtrNum] = QmHeapBuff + end;
  return start;
}

void LM_Phapi::AlignedBufFree(void*) {
  // A free with no buffer out would corrupt the next hand-out.
  if (pQMCurPtrNum == 0) {
    ExceptionThrow(ALG_ERR_BUF_POOL, SRC_POS, "no element allocated");
    return;
  }
  --pQMCurPtrNum;
}

u32 LM_Phapi::AlignedBufCount() { return pQMCurPtrNum; }
