/*
 * Holds what the algorithms share: the device records, the host pointer, the host addresses and
 * the type code. The host pointer has to be set before Initialize can fetch addresses or the
 * supplies can be switched. AlgorithmDestruct uses the type code to choose how an object is
 * destroyed and where its memory goes back.
 */
#include "KVAlgorithm.h"

#include "DeviceRecords.h"
#include "FlashAlg64.h"
#include "alg/LM_Phapi.h"
#include "ose/Ose.h"

KVAlgorithm::KVAlgorithm(DEVPARMS* parms, DEVPINS* pins)
    : KVAlgorithm(parms, pins, ALGO_TYPE_BASE, PROG_API_TYPE_PROGAPI) {}

KVAlgorithm::KVAlgorithm(DEVPARMS* parms, DEVPINS* pins, ALGO_TYPE_E type, PROG_API_TYPE_E apiType)
    : m_DevParms_p(parms), m_DevPins_p(pins), m_AlgoType(type), m_APIType(apiType) {
  ose::dbgprintf("KVAlgorithm Constructed\n");
}

void KVAlgorithm::ProgApiPtrSet(ProgAPI* api) {
  m_ProgAPI_p = api;
  // Only a host of this API type may be cast and registered; the first registration also
  // initialises the board.
  if (APITypeGet() == PROG_API_TYPE_FLASHPROGAPI) LM_Phapi::LMRegisterAPI(static_cast<FlashProgAPI*>(api));
}

void KVAlgorithm::Initialize() {
  if (m_ProgAPI_p == nullptr) return;
  const u32 base = m_ProgAPI_p->BaseAddrGet();
  const u32 gangPort = m_ProgAPI_p->GangSktBaseAddrGet();
  // Even entries take the base address and odd entries the gang socket port, which gives three
  // equal pairs: 0 and 1, 2 and 3, 4 and 5.
  for (int i = 0; i < 6; i += 2) {
    m_adwHostAddr[i] = base;
    m_adwHostAddr[i + 1] = gangPort;
  }
  m_CompareValue_p = hw::Reg16(m_ProgAPI_p->ComparePortAddrGet());
  m_CompareMask_p = hw::Reg16(m_ProgAPI_p->CompareMaskAddrGet());
  ose::dbgprintf("KVAlgorithm Initialized\n");
}

DEVPARMS* KVAlgorithm::GetDevParms() { return m_DevParms_p; }
DEVPINS* KVAlgorithm::GetDevPins() { return m_DevPins_p; }
u32 KVAlgorithm::AlgoTypeGet() { return m_AlgoType; }
u32 KVAlgorithm::APITypeGet() { return m_APIType; }

// Needs a host pointer. The levels are set in the order 1, 2, 3 and the result is that of the
// third supply alone.
u32 KVAlgorithm::SuppliesSet(u16 level1, u16 level2, u16 level3) {
  m_ProgAPI_p->Supply1Set(level1, 1);
  m_ProgAPI_p->Supply2Set(level2, 1);
  return m_ProgAPI_p->Supply3Set(level3, 1);
}

u32 KVAlgorithm::PowerUp() {
  return SuppliesSet(m_DevParms_p->usSupply1, m_DevParms_p->usSupply2, m_DevParms_p->usSupply3);
}

u32 KVAlgorithm::PowerDown() { return SuppliesSet(0, 0, 0); }

void KVAlgorithm::AlgorithmDestruct(KVAlgorithm* alg) {
  if (alg == nullptr) return;
  const u32 type = alg->AlgoTypeGet() & ALGO_TYPE_MASK;
  switch (type) {
    case 3:
    case 4:
      delete static_cast<DeletableFlashAlg*>(static_cast<FlashAlg*>(alg));
      return;
    case 6:
      delete FlashAlg64::FromInterface(alg);
      return;
    case 5:
    case 8:
    case 9: {
      FlashAlg64* object = FlashAlg64::FromInterface(alg);
      // Tests the unmasked m_AlgoType, because type has already been through ALGO_TYPE_MASK.
      if ((alg->m_AlgoType & ALGO_TYPE_ALIGNED_BUF_FLAG) == 0) {
        delete object;
        return;
      }
      ose::dbgprintf("KVAlg Destruct: manual delete from LM_Phapi buffer\n");
      // Pool memory does not come from the heap, so the destructor is called by hand and the
      // buffer released afterwards. AlignedBufFree ignores the pointer and drops the newest
      // buffer, so this object must be the last one still out.
      object->~FlashAlg64();
      LM_Phapi::AlignedBufFree(object);
      return;
    }
    default:
      return;
  }
}
