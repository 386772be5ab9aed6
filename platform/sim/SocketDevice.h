#pragma once
// What sits in one socket, as the FPGA's pins see it: chip-enable lines (one per die), CLE, ALE and the
// data lines strobed by write and read cycles, the ready/busy line and the supply.
// The board drives only this; the NAND package model implements it.
#include "Types.h"

namespace sim {

class SocketDevice;

// Whoever drives a socket and may hold its data cycles back: settles them before the device is looked at, and
// lets go of a device that goes away.
class CycleHolder {
 public:
  virtual void SettleCycles() = 0;
  virtual void Forget(const SocketDevice* device) = 0;

 protected:
  ~CycleHolder() = default;
};

class SocketDevice {
 public:
  virtual ~SocketDevice() {
    if (m_holder != nullptr) m_holder->Forget(this);
  }
  // CE# of one die: active = driven low.
  virtual void SetChipEnable(u32 die, bool active) = 0;
  // One WE# strobe with CLE and ALE as given; the dies whose CE is active take it.
  virtual void WriteCycle(bool cle, bool ale, u16 data) = 0;
  // One RE# strobe. An 8-bit device leaves data lines 8-15 at 0; with no die selected the lines float high.
  virtual u16 ReadCycle() = 0;
  // R/B#: false while a die whose CE is active is busy. Each call is one sample of the line.
  virtual bool Ready() = 0;
  // Supply on or off: off loses the page registers and the command state, keeps the array.
  virtual void PowerSet(bool on) = 0;
  // A run of data cycles (CLE and ALE low) in one call: the same as that many WriteCycle or ReadCycle calls.
  virtual void WriteData(const u16* words, u32 count) {
    for (u32 k = 0; k < count; ++k) WriteCycle(false, false, words[k]);
  }
  virtual void ReadData(u16* words, u32 count) {
    for (u32 k = 0; k < count; ++k) words[k] = ReadCycle();
  }
  // count read cycles whose words nobody keeps.
  virtual void SkipData(u32 count) {
    for (u32 k = 0; k < count; ++k) ReadCycle();
  }
  // The leading words, up to count, that the next ReadData would take as plain data output, copied without
  // strobing anything to every stride-th element of words; 0 when the next read must go cycle by cycle.
  virtual u32 PeekData(u16* words, u32 count, u32 stride) {
    (void)words;
    (void)count;
    (void)stride;
    return 0;
  }

  // A device that settles its holder's cycles before it is inspected lets the holder keep runs back.
  virtual bool SettlesBeforeInspection() const { return false; }
  void HeldBy(CycleHolder* holder) { m_holder = holder; }

 protected:
  void SettleHeldCycles() const {
    if (m_holder != nullptr) m_holder->SettleCycles();
  }

 private:
  CycleHolder* m_holder = nullptr;
};

}  // namespace sim
