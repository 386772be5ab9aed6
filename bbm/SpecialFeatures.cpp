// The framework's special features, the base Initialize, long event-log texts, the user-data size check
// and the byte-order copies of table-writing schemes.
#include <cctype>
#include <cstring>
#include <iterator>
#include <string>

#include "SourcePos.h"
#include "alg/LM_Phapi.h"
#include "bbm/BadBlockMgr.h"
#include "hw/ByteOrder.h"
#include "ose/Ose.h"

namespace {
constexpr char kSrcFile[] = "..\\badblockmgr.cpp";
constexpr u32 kBitsPerByte = 8;

const char* SpareAreaWord(u32 value) {
  static const char* const kWords[] = {"unused", "enabled", "ecc", "ecc linux", "update ecc field", "ecc imx31"};
  return value < sizeof kWords / sizeof kWords[0] ? kWords[value] : "unkonw option";
}

// The host gives the size as decimal digits; anything after them does not count.
u64 LeadingDecimal(const char* text) {
  u64 value = 0;
  for (; text != nullptr && std::isdigit(static_cast<unsigned char>(*text)); ++text)
    value = value * 10 + static_cast<u64>(*text - '0');
  return value;
}
}  // namespace

const char* const BadBlockMgr::m_spec_func_RBA_start = "RBA area: Start block";
const char* const BadBlockMgr::m_spec_func_RBA_size = "RBA area: Number of blocks";
const char* const BadBlockMgr::m_spec_func_UBA_start = "UBA area: Start block";
const char* const BadBlockMgr::m_spec_func_BB_type = "Bad block handling type";
const char* const BadBlockMgr::m_spec_func_spare_area_type = "Spare area";
const char* const BadBlockMgr::m_spec_func_needed_good_blk_start = "Required good block area: Start block";
const char* const BadBlockMgr::m_spec_func_needed_good_blk_size = "Required good block area: Number of blocks";

void BadBlockMgr::Initialize() {
  m_FlashProgAPI_p->SFValueGet(m_spec_func_needed_good_blk_start, &m_needed_good_blk_start);
  m_FlashProgAPI_p->SFValueGet(m_spec_func_needed_good_blk_size, &m_needed_good_blk_size);
  if (u64{m_needed_good_blk_start} + m_needed_good_blk_size > m_dev_blocks)
    Fail(ALG_ERR_SETTING, SRC_POS, "NeededGoodBlock area exceeds device size.");
  m_prog_spare_area = 1;
  LogSpareAreaSetting();
  ose::dbgprintf("BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n");
  AllocateLists();
  m_post_info_cnt = 0;
  m_is_initialized = 1;
  LM_Phapi::Ready();
  LM_Phapi::RegisterAPI(this);
}

void BadBlockMgr::LogSpareAreaSetting() {
  u32 spareArea = 0;
  if (!m_FlashProgAPI_p->SFValueGet(m_spec_func_spare_area_type, &spareArea)) return;
  m_FlashProgAPI_p->EvtLogPost((std::string("Spare Area settings = ") + SpareAreaWord(spareArea)).c_str());
  ose::dbgprintf(
      "Please note spare area will normally programmed even set as DISABLED unless BBM has other handling\n");
}

void BadBlockMgr::SFValueGetPrivate(const char* name, u32* value, u16 line, const char* file) {
  if (!m_FlashProgAPI_p->SFValueGet(name, value)) FailF(ALG_ERR_SETTING, line, file, "Missing parameter: %s", name);
}

void BadBlockMgr::MgrLogMsg(const char* text, int len) {
  const std::size_t count = len <= 0 ? 0 : strnlen(text, static_cast<std::size_t>(len));
  const std::string all(text, count);
  std::size_t p = 0;
  while (all.size() - p > EVT_LOG_LINE_MAX) {
    // The last comma among the 84 characters after p ends the line.
    const std::size_t comma = all.rfind(',', p + EVT_LOG_LINE_MAX - 1);
    const std::size_t end = comma != std::string::npos && comma > p ? comma + 1 : p + EVT_LOG_LINE_MAX;
    m_FlashProgAPI_p->EvtLogPost(all.substr(p, end - p).c_str());
    p = end;
  }
  m_FlashProgAPI_p->EvtLogPost(all.substr(p).c_str());
}

void BadBlockMgr::UserDataSizeCheck(u32 maxBytes) {
  struct Limit {
    u64 provided;
    u64 allowed;
    const char* text;
  };
  const u64 imageBytes = LeadingDecimal(m_FlashProgAPI_p->InfoStringGet(INFO_USER_DATA_SIZE));
  const u64 dieImage = u64{m_die_img_end} - m_die_img_start;
  const u64 dieAvail = u64{m_die_avail_end} - m_die_avail_start;
  const Limit singleDie[] = {{imageBytes, maxBytes, "User data image size exceeds maximum available size"}};
  const Limit multiDie[] = {
      {imageBytes, m_dev_max_user_size, "Whole user data image size exceeds whole maximum available size on the devic"},
      {dieImage, dieAvail, "User data image size for the Die exceeds maximum available size on the Die"},
      {dieAvail, maxBytes,
       "User data image size exceeds maximum available size on the Die for the requirement of the BadBlockScheme"},
  };
  const bool single = m_dev_max_user_size == 0;
  const Limit* first = single ? std::begin(singleDie) : std::begin(multiDie);
  const Limit* last = single ? std::end(singleDie) : std::end(multiDie);
  for (const Limit* limit = first; limit != last; ++limit)
    if (limit->provided > limit->allowed)
      FailF(ALG_ERR_USER_DATA_SIZE, SRC_POS, "%s (%llu bytes provided, %llu bytes max)", limit->text,
            static_cast<unsigned long long>(limit->provided), static_cast<unsigned long long>(limit->allowed));
}

void BadBlockMgr::BBMgr_SwapEndian(u8* src, u32 n, u8* dst, u8 width) {
  if (dst == nullptr) dst = src;
  if (src == nullptr) Fail(ALG_ERR_SETTING, SRC_POS, "wrong parameters 1\n");
  if (width == 0) width = static_cast<u8>(m_dev_word_size * kBitsPerByte);
  if (n == 0) n = m_page_sz_bytes;
  switch (width) {
    case 8:
      if (dst != src) std::memmove(dst, src, n);
      return;
    case 16:
      if (n % 2 != 0) Fail(ALG_ERR_SETTING, SRC_POS, "wrong parameters A\n");
      for (u32 i = 0; i < n; i += 2) hw::StoreLE16(dst + i, hw::LoadBE16(src + i));
      return;
    case 32:
      if (n % 4 != 0) Fail(ALG_ERR_SETTING, SRC_POS, "wrong parameters A\n");
      for (u32 i = 0; i < n; i += 4) hw::StoreLE32(dst + i, hw::LoadBE32(src + i));
      return;
    default:
      Fail(ALG_ERR_SETTING, SRC_POS, "wrong parameters 2\n");
  }
}

void BadBlockMgr::BBTable_Flexmemcpy(u8* dst, u8* src, u32 n, u8 width) {
  if (width == 0) width = static_cast<u8>(m_dev_word_size * kBitsPerByte);
  if (n == 0) n = m_page_size + m_spare_sz_words;
  switch (width) {
    case 16:
      std::memmove(dst, src, u64{n} * 2);
      return;
    case 8:
      // The bus's byte is the low byte of each big-endian word read from the device.
      for (u32 i = 0; i < n; ++i) dst[i] = static_cast<u8>(hw::LoadBE16(src + 2 * u64{i}));
      return;
    default:
      Fail(ALG_ERR_SETTING, SRC_POS, "BBTable_Flexmemcpy Error\n");
  }
}
