#pragma once
// StdNand on a small simulated device in four sockets with different factory bad blocks, checked against an
// independent layout of the image: logical block i of a skip layout is the i-th good block of each socket.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "ImagePageInfo.h"
#include "ProgrammerFixture.h"
#include "bbm/BBMgr_Skip.h"
#include "device/DeviceFile.h"
#include "stdnand/StdNand.h"

namespace stdnand_rig {

using BadBlocks = std::array<std::vector<u32>, MAX_SOCKET_NUM>;
using Faults = std::array<sim::NandFaults, MAX_SOCKET_NUM>;

constexpr u32 kBlocks = 16;
constexpr u32 kPagesPerBlock = 8;
constexpr u32 kMainBytes = 64;
constexpr u32 kSpareBytes = 8;
constexpr u32 kPageBytes = kMainBytes + kSpareBytes;
constexpr u32 kBlkBadMax = 4;
// The scheme maps the image to the blocks every socket is sure to have good.
constexpr u32 kImageBlocks = kBlocks - kBlkBadMax;
inline const BadBlocks kBadPerSocket = {{{3}, {1, 7}, {}, {5, 6, 12}}};

// The device in every socket and what the programmer around it is like.
struct SmallDevice {
  u32 blocks = kBlocks;
  u32 pagesPerBlock = kPagesPerBlock;
  u32 mainBytes = kMainBytes;
  u32 spareBytes = kSpareBytes;
  u32 busWidth = 16;
  u32 blkBadMax = kBlkBadMax;
  BadBlocks bad = kBadPerSocket;
  sim::FpgaConfig fpga = sim::FpgaConfig::Standard();
  Faults faults{};
  std::array<sim::NandBusyPolls, MAX_SOCKET_NUM> busyPolls{};  // how long each socket's device stays busy

  u32 PageBytes() const { return mainBytes + spareBytes; }
  u32 ImageBlocks() const { return blocks - blkBadMax; }
};

// The i-th good block of a socket, counted from 0.
inline u32 GoodBlock(const std::vector<u32>& bad, u32 i) {
  for (u32 block = 0;; ++block) {
    if (std::find(bad.begin(), bad.end(), block) != bad.end()) continue;
    if (i-- == 0) return block;
  }
}

// Every page distinct, never all 0xFF; the first two spare bytes stay 0xFF so that no page carries a
// bad-block mark.
inline std::vector<u8> PatternImage(const SmallDevice& device, u32 blocks) {
  const u32 pageBytes = device.PageBytes();
  std::vector<u8> image(blocks * device.pagesPerBlock * pageBytes);
  for (u32 i = 0; i < image.size(); ++i) {
    const u32 inPage = i % pageBytes;
    const bool markByte = inPage == device.mainBytes || inPage == device.mainBytes + 1;
    image[i] = markByte ? 0xFF : static_cast<u8>(i * 13 + i / pageBytes);
  }
  return image;
}

class SmallDeviceRig : public ProgrammerFixture {
 protected:
  ~SmallDeviceRig() override {
    if (alg != nullptr) KVAlgorithm::AlgorithmDestruct(alg->Interface());
  }

  // The programmer with the device in every socket, the host's "Skip Bad Blocks" and the pattern image over
  // the blocks the scheme maps.
  void Start(const SmallDevice& device) { Start(device, device.ImageBlocks()); }
  void Start(const SmallDevice& device, u32 patternBlocks) {
    sim::ProgrammerConfig config;
    config.fpga = device.fpga;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
      config.sockets[dut] = SocketConfig(device);
      config.sockets[dut]->factoryBadBlocks = device.bad[dut];
      config.sockets[dut]->faults = device.faults[dut];
      config.sockets[dut]->busyPolls = device.busyPolls[dut];
    }
    Build(config);
    bad = device.bad;
    pages = device.pagesPerBlock;
    pageBytes = device.PageBytes();
    imageBlocks = device.ImageBlocks();
    RecordsMake(device);
    host().SetFeature("Bad block handling type", BBMgr_Skip::kId);
    image = PatternImage(device, patternBlocks);
    host().SetImage(image);
    StdNand::s_LastFreeCheckBlock = ~u32{0};
  }

  // Construction, Initialize and power-up as the host runs them.
  void Connect() {
    alg = StdNand::CreateObj(&parms, DeviceFilePins(), sectors.data(), &nand, 0, 0, 0, 0, 0, false);
    ASSERT_NE(alg, nullptr);
    alg->ProgApiPtrSet(&host());
    alg->Initialize();
    ASSERT_EQ(alg->PowerUp(), 0u);
  }

  ImagePageInfo Window(std::vector<u8>& buffer) const {
    ImagePageInfo window{};
    window.beg_data_p = buffer.data();
    window.end_data_p = buffer.data() + buffer.size() - 1;
    window.num_blks = imageBlocks;
    window.data_src = IMAGE_DATA_SRC_BUFFER;
    window.stream_pos = IMAGE_STREAM_POS_NONE;
    return window;
  }
  u32 Program() {
    ImagePageInfo window = Window(image);
    return alg->Program(window);
  }
  u32 Verify() {
    ImagePageInfo window = Window(image);
    return alg->Verify(window);
  }

  std::vector<u8> ImagePage(u32 block, u32 page) const {
    const auto from = image.begin() + (block * pages + page) * pageBytes;
    return std::vector<u8>(from, from + pageBytes);
  }
  // Logical block `block` of the image in the socket's good block of that rank.
  void ExpectBlockLaidOut(int dut, u32 block) {
    for (u32 page = 0; page < pages; ++page)
      ASSERT_EQ(device(dut).ReadPageRaw(GoodBlock(bad[dut], block), page), ImagePage(block, page))
          << "DUT " << dut << " logical block " << block << " page " << page;
  }
  void ExpectImageLaidOut(int dut) {
    for (u32 block = 0; block < imageBlocks; ++block) ASSERT_NO_FATAL_FAILURE(ExpectBlockLaidOut(dut, block));
  }

  std::vector<sim::FailReport> ReportsOf(AlgorithmTypes::DEV_OP_E op) const {
    std::vector<sim::FailReport> found;
    for (const auto& report : programmer->host().FailReports())
      if (report.op == op) found.push_back(report);
    return found;
  }
  std::vector<u32> AddressesOf(AlgorithmTypes::DEV_OP_E op) const {
    std::vector<u32> found;
    for (const auto& report : ReportsOf(op)) found.push_back(report.address);
    return found;
  }

  DEVPARMS parms{};
  std::vector<DEVSECTORS> sectors;
  StdNandParamsPins nand{};
  StdNand* alg = nullptr;
  std::vector<u8> image;
  BadBlocks bad;  // each socket's factory bad blocks
  u32 pages = 0;  // per block
  u32 pageBytes = 0;
  u32 imageBlocks = 0;  // those the scheme maps

 private:
  static sim::NandConfig SocketConfig(const SmallDevice& device) {
    sim::NandConfig config = sim::NandConfig::Default();
    config.geometry.dataWidth = device.busWidth;
    config.geometry.mainBytes = device.mainBytes;
    config.geometry.spareBytes = device.spareBytes;
    config.geometry.pagesPerBlock = device.pagesPerBlock;
    config.geometry.blocksPerDie = device.blocks;
    return config;
  }

  // The device record, its sectors (one a block) and the NAND parameters for the geometry.
  void RecordsMake(const SmallDevice& device) {
    const u32 busBytes = device.busWidth / 8;
    const u32 blockUnits = device.pagesPerBlock * device.PageBytes() / busBytes;
    parms = DeviceFileParms();
    parms.ucDataWidth = static_cast<u8>(device.busWidth);
    parms.dwDevSize = device.blocks * blockUnits;
    parms.dwNumSectors = device.blocks;
    parms.dwEraseTimeout = 100;
    parms.dwProgTimeout = 100;
    sectors.clear();
    for (u32 block = 0; block < device.blocks; ++block)
      sectors.push_back({block * blockUnits, block * blockUnits + blockUnits - 1});
    nand = DeviceFileNandParams();
    nand.dwDevBlocks = device.blocks;
    nand.dwImgBlocks = device.blocks;
    nand.dwPagesPerBlock = device.pagesPerBlock;
    nand.dwBlkBadMax = device.blkBadMax;
    nand.dwMainWords = device.mainBytes / busBytes;
    nand.dwSpareWords = device.spareBytes / busBytes;
  }
};

}  // namespace stdnand_rig
