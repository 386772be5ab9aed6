#pragma once
// A whole simulated programmer: the board with its FPGA, a NAND package in each socket that has one, and the
// host, with the board on the register bus for the programmer's lifetime.
#include <array>
#include <memory>
#include <optional>

#include "sim/Board.h"
#include "sim/NandPackage.h"
#include "sim/SimHost.h"

namespace sim {

struct ProgrammerConfig {
  FpgaConfig fpga = FpgaConfig::Standard();
  // Index = DUT (socket 4 - DUT for the host); none = an empty socket.
  std::array<std::optional<NandConfig>, 4> sockets;

  // The same device in every socket.
  static ProgrammerConfig AllSockets(const NandConfig& device, const FpgaConfig& fpga = FpgaConfig::Standard());
};

class Programmer {
 public:
  explicit Programmer(const ProgrammerConfig& config);
  Programmer(const Programmer&) = delete;
  Programmer& operator=(const Programmer&) = delete;

  Board& board() { return m_board; }
  SimHost& host() { return m_host; }
  // Null for an empty socket.
  NandPackage* Device(int dut) { return m_devices[dut].get(); }

 private:
  Board m_board;
  SimHost m_host;
  std::array<std::unique_ptr<NandPackage>, 4> m_devices;
  BusInstall m_bus;
};

}  // namespace sim
