#pragma once
// One job for the simulated programmer, as a job file or the command line describes it.
#include <array>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Types.h"

namespace nandjob {

// Bad input: the message names what is wrong.
class JobError : public std::runtime_error {
 public:
  explicit JobError(const std::string& what) : std::runtime_error(what) {}
};

enum class FpgaKind { Standard, Accelerated, Streaming };

struct Fault {
  std::string kind;  // one of FaultKinds()
  u32 block = 0;
  std::optional<u32> page;  // none: page 0, or for stuck_busy the whole block
  u32 count = 1;
};

struct SocketSetup {
  bool present = false;
  std::vector<u32> badBlocks;
  std::string contents;  // raw dump loaded before the job
  std::vector<Fault> faults;
};

// What a NAND device can be: larger values are refused as the job is read.
constexpr u32 kMaxDies = 4;
constexpr u32 kMaxMainBytes = 16384;
constexpr u32 kMaxSpareBytes = 2048;
constexpr u32 kMaxPagesPerBlock = 1024;
constexpr u32 kMaxPages = 1u << 24;  // three row address cycles

struct DeviceOverrides {
  std::optional<u32> busWidth, mainBytes, spareBytes, pagesPerBlock, blocks, maxBadBlocks, makerId, deviceId, dies;
  bool Any() const;
};

struct Job {
  std::string image;  // empty: a generated image
  std::optional<u32> generatedImageBlocks;  // none: 32 blocks, at most half the device
  FpgaKind fpga = FpgaKind::Standard;
  std::map<std::string, u32> features;
  std::map<std::string, std::string> strings;
  std::vector<std::string> operations;
  std::array<SocketSetup, 4> sockets;  // index = DUT
  DeviceOverrides device;
  std::map<u32, bool> options;
};

const std::vector<std::string>& FaultKinds();
const std::vector<std::string>& OperationNames();

Job DefaultJob();
Job ParseJobText(const std::string& text, const std::string& origin);
Job ReadJobFile(const std::string& path);
// NAME=VALUE: a special feature with a number, else a text feature.
void ApplySetting(Job& job, const std::string& assignment);

}  // namespace nandjob
