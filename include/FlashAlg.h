#pragma once
#include "KVAlgorithm.h"

struct DEVSECTORS;

// The flash-device operations. Every one the algorithm does not override reports "not supported".
class FlashAlg : public KVAlgorithm {
 public:
  FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors);

  void ProgApiPtrSet(ProgAPI* api) override;
  u32 PowerUp() override;
  u32 PowerDown() override;
  virtual bool IDCheck();
  virtual u32 BlankCheck();
  virtual u32 Erase();
  virtual u32 Program();
  virtual u32 Protect();
  virtual u32 Verify();
  virtual DEVSECTORS* GetDevSectors();
  virtual u32 GetNumSectors();
  virtual u32 Read();
  virtual u32 Function1(void* arg, int size);
  virtual u32 Function2(void* arg, int size);
  virtual u32 Function3(void* arg, int size);
  virtual u32 Op1(void* arg, int size);
  virtual u32 Op2(void* arg, int size);
  virtual u32 Op3(void* arg, int size);
  virtual u32 EraseBlock(int block);
  virtual u32 ProgramBlock(int block);
  virtual u32 ProtectBlock(int block);

 protected:
  ~FlashAlg() = default;
  // Reports error 33 at the caller's line; returns only when no host is there to raise it.
  void ReportNotSupported(u16 line, const char* file);
  template <class R>
  R NotSupported(u16 line, const char* file, R result) {
    ReportNotSupported(line, file);
    return result;
  }

  FlashProgAPI* m_FlashProgAPI_p = nullptr;
  DEVSECTORS* m_DevSectors_p;
};

// The shape of algorithm types 3 and 4, built outside this module: a virtual destructor after ProtectBlock.
class DeletableFlashAlg : public FlashAlg {
 public:
  using FlashAlg::FlashAlg;
  virtual ~DeletableFlashAlg() = default;
};
