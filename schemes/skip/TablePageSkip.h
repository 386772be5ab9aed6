#pragma once
// A skip scheme that lays the image one good block (and an offset) higher than the plain skip and writes each
// socket's bad-block table page into every page of its first good block. The variants differ only in their
// TablePageForm: the table's name, the width of its count, and how the table block joins the job.
#include <vector>

#include "bbm/BBMgr_Skip.h"

struct TablePageForm {
  const char* tableName;  // 13 characters, then a 0 byte
  u32 countBytes;         // the count field: low 8 bits (1) or 16 bits (2)
  // Initialize takes the table block into programming and erasing whatever the host selected.
  bool selectsTableBlock;
  // An image shorter than the room on the device gives its last block to the table.
  bool imageEndsInTable;
  const char* sourceFile;  // the file name errors report
};

class TablePageSkip : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static constexpr char kOffsetSetting[] = "device blocks offset";

  // Refuses (553) an offset that leaves no block for the image, (552) a page that cannot hold the table of a
  // socket over its bad-block limit.
  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;
  using BBMgr_Skip::BlockNumTranslate;

 protected:
  virtual const TablePageForm& TableForm() const = 0;

 private:
  u32 EntriesAt() const { return 16 + TableForm().countBytes + 2; }
  // Image blocks that fit on a socket within its bad-block limit, behind the offset and the table block.
  u32 ImageRoom() const { return m_dev_blocks - m_dwDevBlkOffset - m_blk_bad_max - 1; }
  bool IsTableBlock(u32 logBlk) { return m_dwDevBlkOffset == 0 && logBlk + 1 == NumBlocksProgGet(); }
  void BuildTablePage(int dut);

  std::vector<u8> m_pBBTablePage;  // one page (main and spare area) per socket, side by side
  u32 m_dwDevBlkOffset = 0;
};
