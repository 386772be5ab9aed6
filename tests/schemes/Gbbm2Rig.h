#pragma once
// The GBBM2 family on the scheme rig: the area settings, the device the model builds pages for, and each
// socket's pages as the walk left them.
#include <string>
#include <vector>

#include "SchemeRig.h"
#include "XsrModel.h"

namespace gbbm2test {

using Bytes = std::vector<u8>;

// The structure pages of the six-block schemes.
struct SixBlockPages {
  Bytes upcb, lpcb, partition, ubmp, lbmp;
};

// A page geometry and the error 552 text a scheme's structure pages end in on it.
struct GeometryRefusal {
  u32 mainWords, spareWords;
  u8 busWidth;
  std::string message;
};

// The geometries no six-block scheme has structure pages for.
inline std::vector<GeometryRefusal> SixBlockGeometryRefusals() {
  return {
      {256, 8, 8, "Under development."},
      {1024, 32, 8, "Not defined spare area."},
      {2048, 64, 16, "Not defined spare area."},
      {512, 8, 8, "Spare area of 8 bytes cannot hold the 16 bytes of the structure pages"},
      {2048, 32, 8, "Spare area of 32 bytes cannot hold the 64 bytes of the structure pages"},
  };
}

class Gbbm2Rig : public rig::SchemeRig {
 protected:
  // A 64-block device of 512-byte pages: the reserved area 56-63, the unlocked area from 20.
  void SetUp() override {
    geometry.devBlocks = 64;
    geometry.imgBlocks = 64;
    geometry.pagesPerBlock = 8;
    geometry.mainWords = 512;
    geometry.spareWords = 16;
    Areas(56, 8, 0, 20);
  }
  void Areas(u32 rbaStart, u32 rbaBlocks, u32 ubaStart, u32 unlockedStart) {
    host.SetFeature("RBA area: Start block", rbaStart);
    host.SetFeature("RBA area: Number of blocks", rbaBlocks);
    host.SetFeature("UBA area: Start block", ubaStart);
    host.SetFeature("Unlocked area: Start block", unlockedStart);
    host.SetFeature("OS: Start block", 0);
    host.SetFeature("OS: Number of blocks", 0);
    rba = rbaStart;
    uba = ubaStart;
    unlocked = unlockedStart;
  }
  // The device as a 512-byte-sector page (smallSpare) or a composed 2,048-byte one.
  xsrmodel::Device Dev(bool smallSpareOnWordBus = false) {
    const u32 main = geometry.mainWords * geometry.WordBytes();
    const bool swap = geometry.busWidth == 16 && !host.OptionGet(OPTION_WORD_BYTE_ORDER);
    const bool small = geometry.mainWords == 512 && (geometry.busWidth == 8 || smallSpareOnWordBus);
    return {main,     geometry.spareWords * geometry.WordBytes(), geometry.pagesPerBlock, geometry.devBlocks, rba,
            swap,     small,
            main == 2048};
  }
  // Scheme id on each geometry: the power-up ends with error 552 and the geometry's text.
  void ExpectGeometriesRefused(u32 id, const std::vector<GeometryRefusal>& cases) {
    for (const GeometryRefusal& c : cases) {
      SCOPED_TRACE(c.message);
      geometry.mainWords = c.mainWords;
      geometry.spareWords = c.spareWords;
      geometry.busWidth = c.busWidth;
      Build(id);
      EXPECT_HOST_ERROR(PowerUp({}), ALG_ERR_CONFIG, c.message);
      scheme->DeleteObj();
      scheme = nullptr;
    }
  }
  // The four features of partitions 1 .. parts.size().
  void PartitionFeaturesSet(const std::vector<xsrmodel::Partition>& parts) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const std::string n = "Partition " + std::to_string(i + 1) + " ";
      host.SetFeature(n + "ID", parts[i].id);
      host.SetFeature(n + "Attribute", parts[i].attr);
      host.SetFeature(n + "Start", parts[i].start);
      host.SetFeature(n + "Length", parts[i].length);
    }
  }
  u32 Translate(u32 logBlk, int dut) {
    u32 phys[MAX_SOCKET_NUM] = {};
    scheme->BlockNumTranslate(logBlk, phys);
    return phys[dut];
  }
  // A page as the device holds it; unwritten pages read erased.
  Bytes PageOn(int dut, u32 blk, u32 page) const {
    const auto it = Device(dut).find({blk, page});
    return it != Device(dut).end() ? it->second : Bytes(geometry.PageBytes(), 0xFF);
  }
  Bytes ImagePage(u32 blk, u32 page) const {
    const auto at = host.Image().begin() + static_cast<std::ptrdiff_t>((blk * geometry.pagesPerBlock + page) *
                                                                         geometry.PageBytes());
    return Bytes(at, at + geometry.PageBytes());
  }
  xsrmodel::Layout LayoutOf(int dut) const {
    return xsrmodel::GbbmLayout(badBlocks[dut], geometry.devBlocks, rba, unlocked);
  }
  u32 UserBlocks() const { return geometry.imgBlocks - uba - (geometry.devBlocks - rba); }
  // Each user block's pages on its block or its replacement.
  void ExpectUserBlocks(int dut) const {
    const xsrmodel::Layout l = LayoutOf(dut);
    for (u32 b = 0; b < UserBlocks(); ++b) {
      const u32 p = b + uba;
      const u32 phys = l.replacement.count(p) != 0 ? l.replacement.at(p) : p;
      for (u32 page = 0; page < geometry.pagesPerBlock; ++page)
        ASSERT_EQ(PageOn(dut, phys, page), ImagePage(b, page)) << "DUT " << dut << " block " << b << " page " << page;
    }
  }
  Bytes FF() const { return Bytes(geometry.PageBytes(), 0xFF); }
  // Image blocks first .. end - 1 each on its own block or its replacement.
  void ExpectImageBlocks(int dut, const xsrmodel::Layout& l, u32 first, u32 end) const {
    for (u32 b = first; b < end; ++b) {
      const u32 phys = l.replacement.count(b) != 0 ? l.replacement.at(b) : b;
      for (u32 page = 0; page < geometry.pagesPerBlock; ++page)
        ASSERT_EQ(PageOn(dut, phys, page), ImagePage(b, page)) << "DUT " << dut << " block " << b << " page " << page;
    }
  }
  // A socket's six structure blocks on a 512-word 8-bit device: the first UPCB's header, two blank pages and its
  // map, the first LPCB's header, the partition page and its map, every page of the other four blank.
  void ExpectSixSmallBlocks(int dut, const xsrmodel::Layout22& l, const SixBlockPages& p) const {
    for (u32 page = 0; page < geometry.pagesPerBlock; ++page) {
      SCOPED_TRACE(page);
      EXPECT_EQ(PageOn(dut, l.blocks[2], page), page < 2 ? p.upcb : page < 4 ? FF() : p.ubmp);
      EXPECT_EQ(PageOn(dut, l.blocks[4], page), page < 2 ? p.lpcb : page < 4 ? p.partition : p.lbmp);
      for (u32 k : {0u, 1u, 3u, 5u}) EXPECT_EQ(PageOn(dut, l.blocks[k], page), FF());
    }
  }
  // Each structure page of a 512-word device against the model, then the user blocks.
  void ExpectSmallPageDevices(bool smallSpareOnWordBus) {
    const xsrmodel::Device d = Dev(smallSpareOnWordBus);
    for (int dut = 0; dut < 4; ++dut) {
      SCOPED_TRACE(dut);
      const xsrmodel::Layout l = LayoutOf(dut);
      const Bytes upcb = xsrmodel::HeaderPage(d, "ULOCKPCH", l.upcb2, 0);
      const Bytes lpcb = xsrmodel::HeaderPage(d, "LOCKPCHD", l.lpcb, 2);
      const Bytes ubmp = xsrmodel::MapPage(d, l, unlocked, 3), lbmp = xsrmodel::MapPage(d, l, unlocked, 4);
      for (u32 page = 0; page < geometry.pagesPerBlock; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(PageOn(dut, l.upcb1, page), page < 2 ? upcb : page < 4 ? FF() : ubmp);
        EXPECT_EQ(PageOn(dut, l.upcb2, page), FF());
        EXPECT_EQ(PageOn(dut, l.lpcb, page), page < 2 ? lpcb : page < 4 ? ImagePage(UserBlocks() + 2, page) : lbmp);
      }
      ExpectUserBlocks(dut);
    }
  }

  u32 rba = 0, uba = 0, unlocked = 0;
};

using xsrmodel::HeaderComposed;
using xsrmodel::MapComposed;

}  // namespace gbbm2test
