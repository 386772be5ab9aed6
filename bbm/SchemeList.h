#pragma once
// The schemes of this build in registry order, which is the order of the listing and of the lookup.
// A scheme joins with one row, placed where its registry position puts it; each row names the tag of the
// scheme file's BB_SCHEME_REGISTRATION line.
#include <cstddef>

#define BB_SCHEME_ROWS(ROW) \
  ROW(None)                 \
  ROW(Skip)                 \
  ROW(Skip_BBMark)          \
  ROW(1000_Logical_Block_Skip) \
  ROW(2_1000_LogBlock_Skip)    \
  ROW(SkipMPF)              \
  ROW(Qualcomm)             \
  ROW(QualcommMPF)          \
  ROW(Skip_Inventec)        \
  ROW(Skip_RGB)             \
  ROW(Skip_MLC)             \
  ROW(Skip_PRA)             \
  ROW(PAN_No_Map)           \
  ROW(Thales_Nav_Skip)      \
  ROW(Skip_MLC2)            \
  ROW(Skip_MLC4)            \
  ROW(Skip_MLC5)            \
  ROW(ReadBack)             \
  ROW(Magellan_Nav_Skip)    \
  ROW(Skip_MLC3)            \
  ROW(EMP_SDKR2A)           \
  ROW(SkipLargepage)        \
  ROW(Skip_Monahans_ECC)    \
  ROW(Block0OnlyType)       \
  ROW(PAN_No_Map_Config)    \
  ROW(Skip_BCH24EC)         \
  ROW(Skip_with_Check_image_ECC)

using BBSchemeRegistration = int (*)();
// Empties the registry, then runs the registrations in their order.
void BBSchemesRegister(const BBSchemeRegistration* rows, std::size_t count);

#define BB_SCHEME_LIST_DECLARE(tag) int BBSchemeRegister_##tag();
#define BB_SCHEME_LIST_ENTRY(tag) BBSchemeRegister_##tag,
// Defines `void name()`, which builds the registry from the rows of ROWS.
#define BB_SCHEME_LIST(name, ROWS)                                            \
  ROWS(BB_SCHEME_LIST_DECLARE)                                                \
  void name() {                                                               \
    static const BBSchemeRegistration kRows[] = {ROWS(BB_SCHEME_LIST_ENTRY)}; \
    BBSchemesRegister(kRows, sizeof kRows / sizeof kRows[0]);                 \
  }

// The registry as a freshly loaded module builds it: empty, then every scheme in registry order.
void BBSchemesStaticInit();
