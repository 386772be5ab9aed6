// The SG bad-block table schemes end to end: each socket's image on its good blocks, the reserve erased, and
// in its two highest good blocks a "BBT" header page and a page of two bits per block, decoded field by field.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "E2eJob.h"
#include "SchemeJobs.h"
#include "ecc/HammingWords.h"
#include "hw/ByteOrder.h"
#include "schemes/table/BBMgr_SG_BBT.h"
#include "schemes/table/BBMgr_SG_BBT_MPF.h"

namespace {
// Four pages a block leave pages 2 and 3 of a table block to carry image data behind the header
// and status pages.
constexpr e2e::DeviceShape kShape = {2048, 64, 4, 64, 8};
constexpr u32 kMain = 2048;
constexpr u32 kPageBytes = kMain + 64;
// The last 8 blocks, as many as the device may have bad, form the reserve, so image blocks 0 to 55
// are the data. Bad blocks push the data into it: with 1, 30 and 57 bad, image block 55 lies on
// block 58.
constexpr u32 kReserveStart = 64 - 8;

using BlockSet = std::set<u32>;

// The image spans all 64 blocks, since RunAndCheck also looks for image blocks 63 and 62 behind
// the tables. Bad blocks near the top move the tables: they belong on 63 and 62 for sockets 0 and
// 3, on 62 and 61 for socket 1, and on 63 and 60 for socket 2.
nandjob::Job SgJob(u32 id) {
  nandjob::Job job = e2e::SchemeJob(id, kShape, kShape.blocks);
  job.features["Check BB Marker In DataFile"] = 0;
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {5, 63};
  job.sockets[2].badBlocks = {9, 10, 62, 61};
  job.sockets[3].badBlocks = {1, 30, 57, 60};
  return job;
}

// The header page field by field, the status page bit pair by bit pair, and the spare code of both.
void ExpectTableBlock(const sim::NandPackage& device, u32 phys, u32 copy, const BlockSet& bad) {
  SCOPED_TRACE("table block " + std::to_string(phys));
  const std::vector<u8> header = device.ReadPageRaw(phys, 0);
  // The explicit length keeps the closing NUL in the comparison, so all four bytes are checked.
  EXPECT_EQ(std::string(header.begin(), header.begin() + 4), std::string("BBT\0", 4));
  EXPECT_EQ(hw::LoadLE32(&header[4]), 0u);
  EXPECT_EQ(hw::LoadLE32(&header[8]), copy);
  EXPECT_EQ(hw::LoadLE32(&header[12]), 0x200u);
  EXPECT_EQ(hw::LoadLE32(&header[16]), bad.size());
  for (u32 i = 20; i < 31; ++i) EXPECT_EQ(header[i], 0x00) << "byte " << i;
  for (u32 i = 31; i < kMain; ++i) ASSERT_EQ(header[i], 0xFF) << "byte " << i;
  const std::vector<u8> status = device.ReadPageRaw(phys, 1);
  // The whole main area is decoded, 8,192 bit pairs for 64 blocks, so the pairs past the last
  // block must read 11 too. With only block 5 bad among blocks 4 to 7, byte 1 is 0xF3.
  EXPECT_EQ(e2e::TwoBitTableListed(status, 4 * kMain), bad);
  for (const std::vector<u8>* page : {&header, &status}) {
    for (u32 k = 0; k < 8; ++k) {
      u8 code[2];
      ecc::NAND_m_Ecc1Calculate(page->data() + 256 * k, code, 256);
      // The spare area holds the two code bytes swapped: a code of 12 34 must be stored as 34 12.
      EXPECT_EQ(hw::LoadLE16(&(*page)[kMain + 2 * k]), hw::LoadBE16(code)) << "chunk " << k;
    }
    for (u32 i = kMain + 16; i < kPageBytes; ++i) EXPECT_EQ((*page)[i], 0xFF) << "spare byte " << i - kMain;
  }
}

// Image block `logBlk` on device block `phys`, from `firstPage` on.
void ExpectImageBlock(const sim::NandPackage& device, const std::vector<u8>& image, u32 logBlk, u32 phys,
                      u32 firstPage = 0) {
  for (u32 p = firstPage; p < kShape.pagesPerBlock; ++p)
    EXPECT_EQ(device.ReadPageRaw(phys, p), e2e::ImagePage(image, kShape.pagesPerBlock, kPageBytes, logBlk, p))
        << "image block " << logBlk << " on " << phys << " page " << p;
}

// The two highest blocks a socket has not listed.
std::vector<u32> TopGoodBlocks(const BlockSet& bad) {
  std::vector<u32> top;
  // The count down has no lower bound, so a socket must have at least two good blocks.
  for (u32 blk = kShape.blocks - 1; top.size() < 2; --blk)
    if (bad.count(blk) == 0) top.push_back(blk);
  return top;
}

// Runs the job; for each socket checks the data blocks `dataOf(bad)` gives (logical -> physical), the tables,
// and that nothing else was written.
template <class DataOf>
void RunAndCheck(const nandjob::Job& job, DataOf dataOf) {
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const std::vector<u8>& image = session.programmer().host().Image();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    const BlockSet bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
    const sim::NandPackage& device = *session.programmer().Device(dut);
    BlockSet written;
    for (const auto& [logBlk, phys] : dataOf(bad)) {
      ExpectImageBlock(device, image, logBlk, phys);
      written.insert(phys);
    }
    const std::vector<u32> top = TopGoodBlocks(bad);
    for (u32 copy = 0; copy < 2; ++copy) {
      ExpectTableBlock(device, top[copy], copy, bad);
      // The first two pages belong to the table, so the image is compared from page 2 on: image
      // block 63 on the highest good block and 62 on the next, whatever their physical numbers.
      ExpectImageBlock(device, image, kShape.blocks - 1 - copy, top[copy], 2);
      written.insert(top[copy]);
    }
    e2e::ExpectNothingElseWritten(device, written, bad);
  }
}

TEST(SgBbtJob, TheImageSkipsBadBlocksFromBlockZeroTheReserveStaysErasedTheTablesTopTheDevice) {
  RunAndCheck(SgJob(BBMgr_SG_BBT::kId), [](const BlockSet& bad) {
    std::vector<std::pair<u32, u32>> data;
    for (u32 logBlk = 0; logBlk < kReserveStart; ++logBlk) data.push_back({logBlk, e2e::GoodBlock(bad, logBlk)});
    return data;
  });
}

TEST(SgBbtJob, ThePartitionsLieOnGoodBlocksFromTheirStartsAndOnlyTheirDataIsWritten) {
  nandjob::Job job = SgJob(BBMgr_SG_BBT_MPF::kId);
  // Start, end and length of each partition. The model below never looks at the end, so the
  // lengths must leave enough room for the skipped blocks.
  const std::vector<std::vector<u32>> parts = {{0, 7, 5}, {8, 39, 20}, {40, 55, 12}};
  for (u32 n = 1; n <= 16; ++n) {
    const std::string name = "QMP Partition " + std::to_string(n) + " ";
    const bool used = n <= parts.size();
    job.features[name + "Start"] = used ? parts[n - 1][0] : 0xFFFFFFFFu;
    job.features[name + "End"] = used ? parts[n - 1][1] : 0xFFFFFFFFu;
    job.features[name + "Length"] = used ? parts[n - 1][2] : 0;
    job.features[name + "Attribute"] = n;
  }
  RunAndCheck(job, [&parts](const BlockSet& bad) {
    std::vector<std::pair<u32, u32>> data;
    for (const auto& p : parts) {
      // The walk restarts at each partition's start, so a bad block shifts only the rest of its
      // own partition. With 9 and 10 bad, image block 8 stays on 8, 9 lies on 11 and 27 on 29,
      // while 40 is still on 40.
      u32 phys = p[0];
      for (u32 i = 0; i < p[2]; ++i, ++phys) {
        while (bad.count(phys) != 0) ++phys;
        data.push_back({p[0] + i, phys});
      }
    }
    return data;
  });
}

TEST(SgBbtJob, ASixteenBitDeviceIsRefused) {
  nandjob::Job job = SgJob(BBMgr_SG_BBT::kId);
  job.device.busWidth = 16;
  job.device.mainBytes = 4096;
  job.device.spareBytes = 128;
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  // Guards the index below: the refusal is expected as the error of the first operation.
  ASSERT_FALSE(outcome.operations.empty());
  EXPECT_TRUE(outcome.operations[0].error);
  EXPECT_EQ(outcome.operations[0].errorCode, ALG_ERR_CONFIG);
  EXPECT_NE(outcome.operations[0].errorText.find("needs an 8-bit bus"), std::string::npos);
}

}  // namespace
