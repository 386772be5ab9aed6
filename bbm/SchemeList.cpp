#include "bbm/SchemeList.h"

#include "bbm/BadBlockMgr.h"

void BBSchemesRegister(const BBSchemeRegistration* rows, std::size_t count) {
  BadBlockMgr::RegistryClear();
  for (std::size_t i = 0; i < count; ++i) rows[i]();
}

BB_SCHEME_LIST(BBSchemesStaticInit, BB_SCHEME_ROWS)
