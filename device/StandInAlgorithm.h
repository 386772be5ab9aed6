#pragma once
#include "FlashAlg64.h"

// Stands in for the NAND algorithm until it exists: the host exchange, the pool and the default operations
// can be driven end to end through it.
class StandInAlgorithm : public FlashAlg64 {
 public:
  static StandInAlgorithm* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors);
  u32 AlgoTypeGet() override { return m_AlgoType & ~ALGO_TYPE_ALIGNED_BUF_FLAG; }

 private:
  StandInAlgorithm(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors);
};
