/*
 * Supplies the default flash operations, which a concrete algorithm replaces with its own. An
 * operation left as it is here goes through NotSupported with its source position and a fallback
 * value, while the sector queries answer from the device records. ProgApiPtrSet must run before
 * errors can reach the host through this object's own pointer.
 */
#include "FlashAlg.h"

#include "AlgErrors.h"
#include "DeviceRecords.h"
#include "SourcePos.h"
#include "alg/LM_Phapi.h"

namespace {
constexpr char kSrcFile[] = "..\\flashalg.cpp";
}

FlashAlg::FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors)
    : KVAlgorithm(parms, pins, ALGO_TYPE_FLASH, PROG_API_TYPE_FLASHPROGAPI), m_DevSectors_p(sectors) {}

// The base call comes first and may register the host and set up the board. The cast is unchecked,
// so api must really be a FlashProgAPI; null stays null and ReportNotSupported tests for it.
void FlashAlg::ProgApiPtrSet(ProgAPI* api) {
  KVAlgorithm::ProgApiPtrSet(api);
  m_FlashProgAPI_p = static_cast<FlashProgAPI*>(api);
}

// If the host's handler returns, or this object has no host yet, the second call still reports
// through the registered host and the debug output.
void FlashAlg::ReportNotSupported(u16 line, const char* file) {
  if (m_FlashProgAPI_p != nullptr) m_FlashProgAPI_p->ExceptionThrow(ALG_ERR_NOT_SUPPORTED, line, file, nullptr);
  LM_Phapi::ExceptionThrow(ALG_ERR_NOT_SUPPORTED, line, file, nullptr);
}

// Does not switch the supplies as KVAlgorithm::PowerUp does; a derived class that wants them must
// call that method itself.
u32 FlashAlg::PowerUp() { return NotSupported(SRC_POS, u32{0}); }
u32 FlashAlg::PowerDown() { return NotSupported(SRC_POS, u32{0}); }
bool FlashAlg::IDCheck() { return NotSupported(SRC_POS, false); }
u32 FlashAlg::BlankCheck() { return NotSupported(SRC_POS, u32{2}); }
u32 FlashAlg::Erase() { return NotSupported(SRC_POS, u32{2}); }
u32 FlashAlg::Program() { return NotSupported(SRC_POS, u32{2}); }
u32 FlashAlg::Protect() { return NotSupported(SRC_POS, u32{2}); }
u32 FlashAlg::Verify() { return NotSupported(SRC_POS, u32{2}); }
DEVSECTORS* FlashAlg::GetDevSectors() { return m_DevSectors_p; }
// Reads through m_DevParms_p, so the parameter record must exist, whereas GetDevSectors only hands
// back its pointer.
u32 FlashAlg::GetNumSectors() { return m_DevParms_p->dwNumSectors; }
u32 FlashAlg::Read() { return NotSupported(SRC_POS, u32{2}); }
u32 FlashAlg::Function1(void*, int) { return NotSupported(SRC_POS, u32{0}); }
u32 FlashAlg::Function2(void*, int) { return NotSupported(SRC_POS, u32{0}); }
u32 FlashAlg::Function3(void*, int) { return NotSupported(SRC_POS, u32{0}); }
u32 FlashAlg::Op1(void*, int) { return NotSupported(SRC_POS, u32{0}); }
u32 FlashAlg::Op2(void*, int) { return NotSupported(SRC_POS, u32{0}); }
u32 FlashAlg::Op3(void*, int) { return NotSupported(SRC_POS, u32{0}); }
u32 FlashAlg::EraseBlock(int) { return NotSupported(SRC_POS, u32{0}); }
u32 FlashAlg::ProgramBlock(int) { return NotSupported(SRC_POS, u32{0}); }
u32 FlashAlg::ProtectBlock(int) { return NotSupported(SRC_POS, u32{0}); }
