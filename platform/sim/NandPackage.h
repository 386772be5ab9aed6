#pragma once
// The NAND package in one socket: one to sixteen dies behind their chip enables on a shared bus, with a
// protocol checker, a device-time model and inspection of the contents for tests and the job tool.
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "sim/NandDevice.h"
#include "sim/NandDie.h"
#include "sim/PageStore.h"
#include "sim/SocketDevice.h"

namespace sim {

struct PageId {
  u32 block;  // device block
  u32 page;
  bool operator==(const PageId& other) const { return block == other.block && page == other.page; }
};

class NandPackage : public SocketDevice {
 public:
  // Throws std::invalid_argument when the configuration describes no device.
  explicit NandPackage(NandConfig config = NandConfig::Default(), std::shared_ptr<PagePool> pool = PagePool::Shared());
  ~NandPackage() override { SettleHeldCycles(); }
  NandPackage(const NandPackage&) = delete;
  NandPackage& operator=(const NandPackage&) = delete;

  void SetChipEnable(u32 die, bool active) override;
  void WriteCycle(bool cle, bool ale, u16 data) override;
  u16 ReadCycle() override;
  bool Ready() override;
  void PowerSet(bool on) override;
  void WriteData(const u16* words, u32 count) override;
  void ReadData(u16* words, u32 count) override;
  void SkipData(u32 count) override;
  u32 PeekData(u16* words, u32 count, u32 stride) override;
  // Every look at the package below settles the cycles its board holds back first.
  bool SettlesBeforeInspection() const override { return true; }

  const NandConfig& Config() const { return m_config; }

  // What a real device would have rejected, as "die N: what" lines (the first 256 in full).
  const std::vector<std::string>& Violations() const {
    SettleHeldCycles();
    return m_state.log.Entries();
  }
  u64 ViolationCount() const {
    SettleHeldCycles();
    return m_state.log.Count();
  }
  void ClearViolations() {
    SettleHeldCycles();
    m_state.log.Clear();
  }

  // How long the real device would have taken so far: bus cycles, and every array operation up to the poll
  // that sees it end (operations of different dies overlap).
  u64 DeviceTimeNs() const {
    SettleHeldCycles();
    return m_state.nowNs;
  }
  const NandStats& Stats() const {
    SettleHeldCycles();
    return m_state.stats;
  }

  // Contents by device block: main area then spare area, erased bytes 0xFF. Throws std::out_of_range on an
  // address the device does not have.
  std::vector<u8> ReadPageRaw(u32 block, u32 page) const;
  // Test set-up: the page holds these bytes (0xFF past their end), as if programmed once.
  void WritePageRaw(u32 block, u32 page, const std::vector<u8>& bytes);
  bool IsPageErased(u32 block, u32 page) const;
  bool IsBlockErased(u32 block) const;
  std::vector<PageId> NonErasedPages() const;
  // Every page of every die in order, each page's data followed by its spare area.
  void DumpRaw(std::ostream& out) const;
  std::vector<u8> ReadOtpRaw(u32 block, u32 page) const;
  // The block goes bad now: its mark appears as a factory mark would.
  void MarkBlockBad(u32 block);

 private:
  bool Answering() const { return m_powered && !m_config.faults.missing; }
  u16 Floating() const { return m_config.geometry.dataWidth == 16 ? 0xFFFF : 0x00FF; }
  u32 DieIndex(u32 block, u32 page) const;  // of a device page; throws when there is none
  void TakeData(u16* words, u32 count);  // words null: dropped
  u32 DieBlock(u32 block) const { return block % m_config.geometry.blocksPerDie; }

  const NandConfig m_config;
  const std::shared_ptr<PagePool> m_pool;
  PackageState m_state;
  std::vector<std::unique_ptr<NandDie>> m_dies;
  std::vector<NandDie*> m_selected;
  u32 m_enabledMask = 0;
  bool m_powered = true;
};

}  // namespace sim
