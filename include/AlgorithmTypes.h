#pragma once
#include "Types.h"

class AlgorithmTypes {
 public:
  enum DEV_OP_E : u32 {
    DEV_OP_IDCHECK = 0,
    DEV_OP_BLANKCHECK = 1,
    DEV_OP_ERASE = 2,
    DEV_OP_PROGRAM = 3,
    DEV_OP_VERIFY = 5,
    DEV_OP_DEVICE = 6,
    DEV_OP_BAD_BLOCK = 7,
    DEV_OP_NONE = 22,
  };

  enum ALGO_TYPE_E : u32 {
    ALGO_TYPE_BASE = 1,
    ALGO_TYPE_FLASH = 2,
    ALGO_TYPE_STDNAND = 5,
  };

  enum ALG_SUPPORT_QUERY_E : u32 {
    ALG_SUPPORT_QUERY_IMAGE_PAGING = 0,
    ALG_SUPPORT_QUERY_QUORILEX = 2,
  };

  // Codes of the programmer's oscillator; the host gives them their frequencies.
  enum OSC_FREQ_E : u32 {
    OSC_FREQ_0 = 0,
    OSC_FREQ_1 = 1,
    OSC_FREQ_2 = 2,
    OSC_FREQ_3 = 3,
  };
};

enum PROG_API_TYPE_E : u32 {
  PROG_API_TYPE_PROGAPI = 1,
  PROG_API_TYPE_FLASHPROGAPI = 2,
};

// Bit 31 of KVAlgorithm::m_AlgoType: the object lives in LM_Phapi's aligned buffer pool.
constexpr u32 ALGO_TYPE_ALIGNED_BUF_FLAG = 0x80000000u;
constexpr u32 ALGO_TYPE_MASK = 0xFFFFu;
