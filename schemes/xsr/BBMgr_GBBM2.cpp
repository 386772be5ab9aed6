#include "schemes/xsr/BBMgr_GBBM2.h"

#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

namespace {
constexpr char kSrcFile[] = "..\\bbmgr_gbbm2.cpp";
}  // namespace

BB_SCHEME_REGISTRATION(GBBM2, "Samsung GBBM2", "BBMgr_GBBM2.cpp", BBMgr_GBBM2::kId, BBMgr_GBBM2::Construct)

BadBlockMgr* BBMgr_GBBM2::Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_GBBM2>(params); }

const Gbbm2Scheme::Form& BBMgr_GBBM2::SchemeForm() const {
  static const Form kForm = {kSrcFile, false};
  return kForm;
}

void BBMgr_GBBM2::LargeStructurePageGet(StructureBlock k, u32 blk, u32 page, DATA_MODE_E& mode,
                                        u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) {
  if (m_page_size != 1024) UnsupportedPageSize(m_page_size == 2048 || m_page_size == 256);
  if (k == kSecondUpcb || page > 1) {
    FFPageGet(mode, data, DATA_MODE_SET);
  } else if (page == 1) {
    MapPagesCompose(mode, data, k == kLpcb ? &SocketPages::lbmp : &SocketPages::ubmp);
  } else if (k == kFirstUpcb) {
    HeaderPagesCompose(mode, data, &SocketPages::upcb, m_pFFPage.data());
  } else {
    u8* image[MAX_SOCKET_NUM];
    BadBlockMgr::PageDataGet(blk, 0, mode, image, window);
    HeaderPagesCompose(mode, data, &SocketPages::lpcb, image[0]);
  }
}

BBMgr_GBBM2::~BBMgr_GBBM2() { ose::dbgprintf("BBMgr_GBBM2: dtor\n"); }
