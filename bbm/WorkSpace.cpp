/*
 * Fetches the host's work space and checks its size before handing it out.
 */
#include "bbm/WorkSpace.h"

#include "SourcePos.h"

namespace {
constexpr char kSrcFile[] = "..\\badblockmgr.cpp";
}  // namespace

u8* BadBlockMgr::WorkSpace::WorkSpaceTables(const BadBlockMgr& s, u32 minBytes, u32* size) {
  u8* workSpace = nullptr;
  u32 bytes = s.m_FlashProgAPI_p->WorkSpaceGet(&workSpace);
  // A null pointer counts as zero bytes, whatever size the host returned.
  if (workSpace == nullptr) bytes = 0;
  if (bytes < minBytes) s.Fail(ALG_ERR_WORK_SPACE, SRC_POS, "Work Space not large enough, check Database !!!");
  if (size != nullptr) *size = bytes;
  return workSpace;
}
