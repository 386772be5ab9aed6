/*
 * Constructs the algorithm by placement new in a buffer from the aligned pool, and records that
 * origin as a flag in m_AlgoType.
 */
#include "device/StandInAlgorithm.h"

#include <new>

#include "alg/LM_Phapi.h"

StandInAlgorithm::StandInAlgorithm(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors)
    : FlashAlg64(parms, pins, sectors, nullptr, nullptr) {
  m_AlgoType = ALGO_TYPE_STDNAND | ALGO_TYPE_ALIGNED_BUF_FLAG;
}

StandInAlgorithm* StandInAlgorithm::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors) {
  void* buffer = LM_Phapi::AlignedBufGet(sizeof(StandInAlgorithm));
  // Without a buffer nothing is constructed.
  if (buffer == nullptr) return nullptr;
  return ::new (buffer) StandInAlgorithm(parms, pins, sectors);
}
