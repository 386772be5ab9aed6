#pragma once
// What the scheme jobs share: a job on an 8-bit device of the scheme's geometry, an image file written for a
// job, and the reference model of the skip layouts, independent of the schemes' walks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "E2eJob.h"
#include "JobFile.h"
#include "JobRunner.h"
#include "Types.h"

namespace e2e {

struct DeviceShape {
  u32 mainBytes, spareBytes, pagesPerBlock, blocks, maxBadBlocks;
};

// The default job with scheme `id` on an 8-bit device of `shape`, the image generated over `imageBlocks`.
inline nandjob::Job SchemeJob(u32 id, const DeviceShape& shape, u32 imageBlocks) {
  nandjob::Job job = nandjob::DefaultJob();
  job.features["Bad block handling type"] = id;
  job.device.busWidth = 8;
  job.device.mainBytes = shape.mainBytes;
  job.device.spareBytes = shape.spareBytes;
  job.device.pagesPerBlock = shape.pagesPerBlock;
  job.device.blocks = shape.blocks;
  job.device.maxBadBlocks = shape.maxBadBlocks;
  job.generatedImageBlocks = imageBlocks;
  return job;
}

// `image` as a file of the test's temporary directory; returns its path. The name carries the process, since
// the test runner runs tests that write the same name side by side.
inline std::string WriteImageFile(const std::vector<u8>& image, const std::string& name) {
  const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-" + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  return path;
}

// The job with the image it would generate, changed by `edit(image)`, as an image file of its own.
template <class Edit>
nandjob::Job WithEditedImage(nandjob::Job job, const std::string& name, Edit edit) {
  std::vector<u8> image;
  {
    nandjob::JobSession probe(job);
    image = probe.programmer().host().Image();
  }
  edit(image);
  job.image = WriteImageFile(image, name);
  return job;
}

// Each socket's device as the job left it, as a dump file the next job loads (`contents`).
inline std::vector<std::string> DumpFiles(nandjob::JobSession& session, const std::string& name) {
  std::vector<std::string> files;
  for (int dut = 0; dut < 4; ++dut) {
    std::ostringstream out;
    session.programmer().Device(dut)->DumpRaw(out);
    const std::string bytes = out.str();
    files.push_back(WriteImageFile(std::vector<u8>(bytes.begin(), bytes.end()), name + std::to_string(dut)));
  }
  return files;
}

// A job that powers up from the devices `first` left, with the scheme's own detection ("bad block detection"
// = 1) and no operation; block goneBad has gone bad on socket 0 since, which only a mark scan would see.
inline nandjob::JobOutcome PowerUpFromDumps(const nandjob::Job& first, const std::string& name, u32 goneBad) {
  std::vector<std::string> dumps;
  {
    nandjob::JobSession session(first);
    EXPECT_TRUE(RunJob(session).Succeeded());
    dumps = DumpFiles(session, name);
  }
  nandjob::Job next = first;
  next.features["bad block detection"] = 1;
  next.operations = {};
  for (int dut = 0; dut < 4; ++dut) next.sockets[dut].contents = dumps[dut];
  next.sockets[0].badBlocks = {goneBad};
  nandjob::JobSession session(next);
  nandjob::JobOutcome outcome = RunJob(session);
  EXPECT_NE(outcome.debugOutput.find("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n"),
            std::string::npos);
  return outcome;
}

// Runs the job, which must succeed, then hands check(bad, device, image) each socket's bad blocks and device,
// under the socket's number.
template <class Check>
void CheckEachSocket(const nandjob::Job& job, Check check) {
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const std::vector<u8>& image = session.programmer().host().Image();
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    const std::set<u32> bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
    check(bad, *session.programmer().Device(dut), image);
  }
}

// Page `page` of image block `block`, pages of pageBytes and blocks of pagesPerBlock pages.
inline std::vector<u8> ImagePage(const std::vector<u8>& image, u32 pagesPerBlock, u32 pageBytes, u32 block,
                                 u32 page) {
  const auto at = image.begin() + static_cast<std::ptrdiff_t>((std::size_t{block} * pagesPerBlock + page) * pageBytes);
  return std::vector<u8>(at, at + pageBytes);
}

// The blocks a written two-bit bad-block table lists bad (block b in byte b / 4, bit pair 2 (b mod 4); 00 bad,
// 11 good, nothing else), over `blocks` blocks.
inline std::set<u32> TwoBitTableListed(const std::vector<u8>& table, u32 blocks) {
  std::set<u32> listed;
  for (u32 blk = 0; blk < blocks; ++blk) {
    const u32 bits = (table[blk / 4] >> (2 * (blk % 4))) & 3u;
    EXPECT_TRUE(bits == 3 || bits == 0) << "block " << blk;
    if (bits == 0) listed.insert(blk);
  }
  return listed;
}

// The device holds pages only on the blocks of `written` and on its bad blocks.
inline void ExpectNothingElseWritten(const sim::NandPackage& device, const std::set<u32>& written,
                                     const std::set<u32>& bad) {
  for (const auto& page : device.NonErasedPages())
    EXPECT_TRUE(written.count(page.block) != 0 || bad.count(page.block) != 0)
        << "wrote block " << page.block << " page " << page.page;
}

// The same for DUT dut, named in each failure.
inline void ExpectNothingElseWritten(const sim::NandPackage& device, const std::set<u32>& written,
                                     const std::set<u32>& bad, int dut) {
  SCOPED_TRACE("DUT " + std::to_string(dut));
  ExpectNothingElseWritten(device, written, bad);
}

// One socket's device after a job, checked block by block against the image; at the end it may hold
// nothing but those blocks and its bad ones.
class DeviceCheck {
 public:
  DeviceCheck(nandjob::JobSession& session, const nandjob::Job& job, int dut, u32 pagesPerBlock, u32 pageBytes)
      : m_image(session.programmer().host().Image()),
        m_device(*session.programmer().Device(dut)),
        m_bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end()),
        m_dut(dut),
        m_pagesPerBlock(pagesPerBlock),
        m_pageBytes(pageBytes) {}
  const std::set<u32>& Bad() const { return m_bad; }
  void ExpectBlock(u32 imageBlock, u32 phys) {
    m_written.insert(phys);
    for (u32 p = 0; p < m_pagesPerBlock; ++p)
      ASSERT_EQ(m_device.ReadPageRaw(phys, p), ImagePage(m_image, m_pagesPerBlock, m_pageBytes, imageBlock, p))
          << "DUT " << m_dut << " image block " << imageBlock << " on " << phys << " page " << p;
  }
  // A block of the scheme's own, checked by the test.
  void Written(u32 phys) { m_written.insert(phys); }
  void ExpectNothingElse() const { ExpectNothingElseWritten(m_device, m_written, m_bad, m_dut); }

 private:
  const std::vector<u8>& m_image;
  sim::NandPackage& m_device;
  std::set<u32> m_bad;
  std::set<u32> m_written;
  int m_dut;
  u32 m_pagesPerBlock;
  u32 m_pageBytes;
};

// The k-th good block from block 0.
inline u32 GoodBlock(const std::set<u32>& bad, u32 k) {
  for (u32 phys = 0;; ++phys)
    if (bad.count(phys) == 0 && k-- == 0) return phys;
}

}  // namespace e2e
