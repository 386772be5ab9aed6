#pragma once
#include "Types.h"

// One window of the user's image, filled by the host.
struct ImagePageInfo {
  u8* beg_data_p;
  u8* end_data_p;  // last valid byte
  u32 beg_data_offs_lo;
  u32 beg_blk;
  u32 num_blks;
  u8 host_b1;
  u8 host_b2;
  u16 host_w1;
  u16 host_w2;
  u8 host_b3;
  u32 beg_data_offs_hi;
  u32 data_src;
  u64 stream_pos;  // all ones: use beg_data_offs_hi:beg_data_offs_lo
};

constexpr u32 IMAGE_DATA_SRC_OWN = 0;
constexpr u32 IMAGE_DATA_SRC_BUFFER = 1;
constexpr u32 IMAGE_DATA_SRC_STREAMABLE = 4;
constexpr u64 IMAGE_STREAM_POS_NONE = ~u64{0};

enum ALG_RESULT_E : u32 {
  ALG_RES_OK = 0,
  ALG_RES_ABORT = 1,
  ALG_RES_ADDR_FAIL = 2,
  ALG_RES_BLANK_FAIL = 3,
  ALG_RES_PROG_FAIL = 6,
  ALG_RES_ERASE_FAIL = 10,
  ALG_RES_VERIFY_FAIL = 11,
  ALG_RES_READ_FAIL = 12,
};
