/*
 * Defines the common base through which the host reaches an algorithm: it passes in its ProgAPI,
 * reads the device records and type codes, and switches power.
 */
#pragma once
#include "AlgorithmTypes.h"
#include "ProgAPI.h"
#include "Types.h"
#include "hw/RegBus.h"

struct DEVPARMS;
struct DEVPINS;

// The root every device algorithm shares; the host holds this interface.
class KVAlgorithm : public AlgorithmTypes {
 public:
  KVAlgorithm(DEVPARMS* parms, DEVPINS* pins);
  KVAlgorithm(DEVPARMS* parms, DEVPINS* pins, ALGO_TYPE_E type, PROG_API_TYPE_E apiType);

  virtual void ProgApiPtrSet(ProgAPI* api);
  virtual void Initialize();
  virtual DEVPARMS* GetDevParms();
  virtual DEVPINS* GetDevPins();
  virtual u32 AlgoTypeGet();
  virtual u32 APITypeGet();
  virtual u32 PowerUp();
  virtual u32 PowerDown();

  static void AlgorithmDestruct(KVAlgorithm* alg);

 protected:
  // Protected and not virtual, so outside code cannot delete through this interface;
  // AlgorithmDestruct is the entry point that takes such a pointer.
  ~KVAlgorithm() = default;

  ProgAPI* m_ProgAPI_p = nullptr;
  DEVPARMS* m_DevParms_p;
  DEVPINS* m_DevPins_p;
  u32 m_AlgoType;
  u32 m_APIType;
  u32 m_adwHostAddr[6] = {};
  hw::Reg16 m_CompareValue_p;
  hw::Reg16 m_CompareMask_p;

 private:
  u32 SuppliesSet(u16 level1, u16 level2, u16 level3);
};
