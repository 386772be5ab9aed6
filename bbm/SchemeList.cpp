// The schemes of this build in registry order, which is the order of the listing and of the lookup.
// A scheme joins with one row, placed where its registry position puts it.
#include "bbm/SchemeList.h"

#include "bbm/SchemeRegistration.h"

#define BB_SCHEME_ROWS(ROW) \
  ROW(None)                 \
  ROW(Skip)                 \
  ROW(SkipMPF)              \
  ROW(Qualcomm)             \
  ROW(QualcommMPF)          \
  ROW(ReadBack)             \
  ROW(SkipLargepage)

#define BB_SCHEME_DECLARE(tag) int BBSchemeRegister_##tag();
BB_SCHEME_ROWS(BB_SCHEME_DECLARE)
#undef BB_SCHEME_DECLARE

void BBSchemesStaticInit() {
  using Registration = int (*)();
  static const Registration kRows[] = {
#define BB_SCHEME_ROW(tag) BBSchemeRegister_##tag,
      BB_SCHEME_ROWS(BB_SCHEME_ROW)
#undef BB_SCHEME_ROW
  };
  BadBlockMgr::RegistryClear();
  for (Registration registration : kRows) registration();
}
