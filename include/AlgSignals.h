#pragma once
// The signals the host and the module exchange.
#include "ose/Ose.h"

class ProgAPI;
class KVAlgorithm;

constexpr ose::SigNo PROG_API_PTR_SIG = 3;
constexpr ose::SigNo ALGORITHM_DESTRUCT_SIG = 4;

struct ProgApiPtrSignal {
  ose::SigNo sigNo;
  ProgAPI* api;
};

struct KVAlgorithmPtrSignal {
  ose::SigNo sigNo;
  KVAlgorithm* alg;
};

constexpr std::size_t kDestructReplyBytes = 4;
