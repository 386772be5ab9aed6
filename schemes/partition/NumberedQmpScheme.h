#pragma once
#include "bbm/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionScheme.h"

// What sets the members of the numbered QMP family apart.
struct NumberedQmpForm {
  bool markPositionInBytes;  // 16-bit bus: "BB Mark position" counts bytes and is halved into a word entry
  bool firstOneToOne;        // partition 0 lies one-to-one on the device instead of skipping bad blocks
  bool blockSevenRequired;   // a socket with block 7 bad fails once for every partition behind partition 0
};

// The QMP family with "QMP Max Partitions" partitions named from 0 and an image that holds "QMP Data Offset"
// bus words (pages with their spare areas) ahead of the device data: image block L holds device block
// L - offset, and each partition's data lie over the socket's good blocks from the partition's start.
// Every block below the offset or outside the partitions' data is taken out of programming, lowest first.
class NumberedQmpScheme : public PartitionSkipScheme<NumberedQmpScheme, BBMgr_Qualcomm, 64> {
 public:
  static const PartitionSchemeForm kForm;  // the socket line; its order and mark are not used

  template <class... Params>
  NumberedQmpScheme(const NumberedQmpForm& form, Params... params) : PartitionSkipScheme(params...), m_form(form) {}

  u32 ReadPartitions();
  void SelectBlocks();
  void BuildMarkTable();
  void MapBlocks();
  bool HasSpecialBBmark() override;
  u16* GetSpecialBBmark() override;
  // A socket without a block for the image block gets no data: the device would take it at its own number.
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;

 private:
  void DataOffsetRead();
  void DataFitCheck() const;
  void BlockSevenCheck();

  NumberedQmpForm m_form;
  u32 m_dwDataOffset = 0;        // "QMP Data Offset", bus words
  u32 m_dwDataOffsetBlocks = 0;  // the same in blocks
};
