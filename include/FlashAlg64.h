/*
 * Joins the paging interface, the host's flash interface and the 64-bit records in one object. The
 * host's pointer refers to the FlashAlg part, so Interface and FromInterface must be used to cross
 * between that part and the whole object.
 */
#pragma once
#include "Alg64.h"
#include "AlgImagePaging.h"
#include "FlashAlg.h"

// The complete algorithm shape: image paging first, the host's FlashAlg interface second.
class FlashAlg64 : public AlgImagePaging, public FlashAlg, public Alg64 {
 public:
  using FlashAlg::Program;
  using FlashAlg::Read;
  using FlashAlg::Verify;

  u32 PowerUp() override;
  u32 PowerDown() override;
  bool IDCheck() override;
  u32 BlankCheck() override;
  u32 Erase() override;
  u32 Protect() override;
  u32 Function1(void* arg, int size) override;
  u32 Function2(void* arg, int size) override;
  u32 Function3(void* arg, int size) override;
  u32 Op1(void* arg, int size) override;
  u32 Op2(void* arg, int size) override;
  u32 Op3(void* arg, int size) override;
  u32 EraseBlock(int block) override;
  u32 ProgramBlock(int block) override;
  u32 ProtectBlock(int block) override;

  // These overloads would hide FlashAlg's versions without parameters if the using-declarations
  // above were removed.
  u32 Program(ImagePageInfo& window) override;
  u32 Verify(ImagePageInfo& window) override;
  u32 VerifySecProt() override;
  u32 Read(ImagePageInfo& window) override;
  virtual u32 ReadSecProt();

  // The complete object behind the interface the host holds.
  static FlashAlg64* FromInterface(KVAlgorithm* alg);
  // The cast adjusts the address to the FlashAlg base; reinterpreting the pointer instead would
  // expose the AlgImagePaging part.
  KVAlgorithm* Interface() { return static_cast<FlashAlg*>(this); }

 protected:
  FlashAlg64(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, DEVSECTORGROUPS* groups, DEVPARMS_64* parms64)
      : FlashAlg(parms, pins, sectors), Alg64(groups, parms64) {}
};
