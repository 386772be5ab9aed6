// The "QMP Partition" settings: up to 16 partitions in device blocks, a Start of all ones marking an unused
// one; every value is mandatory, also those of unused partitions.
#include <string>

#include "SourcePos.h"
#include "bbm/Partitions.h"
#include "bbm/BbmText.h"

namespace {
constexpr char kSrcFile[] = "..\\qmppartitions.cpp";
}  // namespace

const BadBlockMgr::QmpSettingsForm BadBlockMgr::kQmpPartitionSettings = {"QMP Partition", 1};
const BadBlockMgr::QmpSettingsForm BadBlockMgr::kGenericMpfSettings = {
    "QMP Partition", 1, "Partition Start Address is invalid value.", "Partition Length is invalid value."};

void BadBlockMgr::QmpPartitionsRead(const PartitionArrays& parts, u32 count, const QmpSettingsForm& form) {
  if (count > parts.capacity)
    FailF(ALG_ERR_SETTING, SRC_POS, "%u partitions asked for, at most %u supported.", count, parts.capacity);
  for (u32 k = 0; k < count; ++k) {
    const u32 number = form.firstNumber + k;
    const auto name = [&form, number](const char* value) {
      return bbm::Format("%s %u %s", form.prefix, number, value);
    };
    SFValueGetPrivate(name("Start").c_str(), &parts.start[k], SRC_POS);
    SFValueGetPrivate(name("End").c_str(), &parts.end[k], SRC_POS);
    SFValueGetPrivate(name("Length").c_str(), &parts.length[k], SRC_POS);
    parts.blocks[k] = parts.end[k] - parts.start[k] + 1;
    if (parts.start[k] == kPartitionUnused) continue;
    // The maps hold m_dev_blocks entries: an End on the block count would map past them.
    if (parts.end[k] >= m_dev_blocks) Fail(ALG_ERR_SETTING, SRC_POS, "Partition End Address exceeds device size.");
    // The block selection walks every block below a Start: one outside the device is refused first.
    if (parts.start[k] >= m_dev_blocks) {
      if (form.startInvalid != nullptr) Fail(ALG_ERR_SETTING, SRC_POS, form.startInvalid);
      FailF(ALG_ERR_SETTING, SRC_POS, "Partition %u Start Address %u exceeds device size.", number, parts.start[k]);
    }
    if (form.lengthInvalid != nullptr && u64{parts.start[k]} + parts.length[k] > m_dev_blocks)
      Fail(ALG_ERR_SETTING, SRC_POS, form.lengthInvalid);
    PartitionFitCheck(parts.Table(count), k, number);
  }
}
