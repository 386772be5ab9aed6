#include "sim/Programmer.h"

#include <vector>

namespace sim {

ProgrammerConfig ProgrammerConfig::AllSockets(const NandConfig& device, const FpgaConfig& fpga) {
  ProgrammerConfig config;
  config.fpga = fpga;
  for (auto& socket : config.sockets) socket = device;
  return config;
}

Programmer::Programmer(const ProgrammerConfig& config)
    : m_board(BoardType::ChipSelect3, config.fpga), m_host(m_board), m_bus(m_board) {
  std::vector<int> socketsInUse;
  for (int dut = 0; dut < 4; ++dut) {
    if (!config.sockets[dut]) continue;
    m_devices[dut] = std::make_unique<NandPackage>(*config.sockets[dut]);
    m_board.AttachDevice(dut, m_devices[dut].get());
    socketsInUse.push_back(4 - dut);
  }
  m_host.SetSocketsInUse(socketsInUse);
}

}  // namespace sim
