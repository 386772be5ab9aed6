#pragma once
// Skip schemes that tell StdNand where the devices' factory bad-block marks lie through a mark-code table of
// their own. Most tables are fixed per bus width (a FixedMarkForm); the scheme builds it in its Initialize.
#include <algorithm>
#include <initializer_list>

#include "SourcePos.h"
#include "bbm/MarkTables.h"
#include "schemes/skip/SkipVariant.h"

struct FixedMarkCodes {
  bool supported;  // false: this bus width is refused
  u16 code;
  std::initializer_list<u32> positions;
};

struct FixedMarkForm {
  u32 entries;  // SPMARK_END included; 0 = one per spare word
  FixedMarkCodes bus8, bus16;
  const char* widthError;
};

constexpr const char* kDataWidthError = "device data width specified niether 16 nor 8!?";

template <class Scheme>
class MarkTableSkip : public SkipVariant<Scheme> {
 public:
  using SkipVariant<Scheme>::SkipVariant;
  bool HasSpecialBBmark() override { return true; }
  u16* GetSpecialBBmark() override { return m_mark.Codes(); }

 protected:
  // Scheme::kMarkForm as the bus width asks; error 553 for another width.
  void FixedMarkTableBuild() {
    static constexpr char kSrcFile[] = "..\\badblockmgr.cpp";
    const FixedMarkForm& form = Scheme::kMarkForm;
    const FixedMarkCodes* codes = this->m_dev_data_width == 8 ? &form.bus8 : &form.bus16;
    if ((this->m_dev_data_width != 8 && this->m_dev_data_width != 16) || !codes->supported)
      this->Fail(ALG_ERR_SETTING, SRC_POS, form.widthError);
    // The schemes sized by the spare area build their table after the large-page check: 64 words.
    const u32 entries = form.entries != 0 ? form.entries : this->m_spare_sz_words;
    u16* table = m_mark.Storage(*this, entries);
    std::fill_n(table, entries, static_cast<u16>(SPMARK_NO_CHECK));
    for (u32 position : codes->positions) table[position] = codes->code;
    table[entries - 1] = SPMARK_END;
  }

  BadBlockMgr::MarkCodeTable m_mark;
};
