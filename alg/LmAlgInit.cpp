/*
 * Runs the module's main process. It creates the algorithm, waits for the host's API pointer,
 * answers with the algorithm pointer and then serves signals without end. The algorithm lives
 * until a destruct signal arrives, while the process itself goes on.
 */
#include "alg/LmAlgInit.h"

#include "AlgSignals.h"
#include "FlashAlg.h"
#include "alg/LM_Phapi.h"
#include "bbm/SchemeList.h"
#include "device/AlgoCreate.h"
#include "device/ModuleConfig.h"
#include "stdnand/StdNand.h"

namespace {
constexpr u32 kMainStackBytes = 4000;
constexpr u32 kMainPriority = 13;

KVAlgorithm* AwaitHost(KVAlgorithm* alg) {
  ose::Signal* sig = ose::Receive({PROG_API_PTR_SIG});
  ose::dbgprintf("LmAlgInit():  Received ptr to ProgAPI\n");
  // The host must be set before the reply goes out, since the receiver may use the algorithm as
  // soon as it has the pointer.
  alg->ProgApiPtrSet(reinterpret_cast<ProgApiPtrSignal*>(sig)->api);
  auto* reply = ose::AllocAs<KVAlgorithmPtrSignal>(PROG_API_PTR_SIG);
  reply->alg = alg;
  ose::Signal* replySig = reinterpret_cast<ose::Signal*>(reply);
  // The sender is read from the received signal, which therefore may be freed only after this.
  ose::Send(&replySig, ose::Sender(&sig));
  ose::dbgprintf("LmAlgInit():  Sent ptr to KVAlgorithm.\n");
  ose::FreeBuf(&sig);
  return alg;
}

// Takes the pointer by reference and clears it, so a repeated destruct signal is answered without
// destroying twice. The loop in LmAlgInit frees the request.
void ServeDestruct(ose::Signal** sig, KVAlgorithm*& alg) {
  if (alg != nullptr) {
    KVAlgorithm::AlgorithmDestruct(alg);
    alg = nullptr;
  }
  ose::Signal* reply = ose::Alloc(kDestructReplyBytes, ALGORITHM_DESTRUCT_SIG);
  ose::Send(&reply, ose::Sender(sig));
}
}  // namespace

void LmAlgInit() {
  KVAlgorithm* alg = AlgoCreate();
  if (alg == nullptr)
    ose::dbgprintf("LmAlgInit():  Unable to create algorithm.\n");
  else
    AwaitHost(alg);
  // If creation failed, the host's pointer signal also ends up here and is logged as unknown, with
  // no reply.
  for (;;) {
    ose::Signal* sig = ose::Receive({});
    if (sig->sigNo == ALGORITHM_DESTRUCT_SIG)
      ServeDestruct(&sig, alg);
    else
      ose::dbgprintf("LmAlgInit(): Received unknown signal\n");
    ose::FreeBuf(&sig);
  }
}

void lm_alg_main() { LmAlgInit(); }

ose::ModuleImage AlgModuleImage() {
  ose::ModuleImage image;
  image.identity = MODULE_IDENTITY;
  image.mainProcess = {"lm_alg_main", kMainStackBytes, kMainPriority};
  image.mainEntry = lm_alg_main;
  image.initialisers = {LM_Phapi::StaticInit, BBSchemesStaticInit, StdNand::StaticInit};
  return image;
}
