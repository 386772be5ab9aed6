#include "JobFile.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "bbm/BBMgr_Skip.h"

namespace nandjob {
namespace {
using json = nlohmann::json;

const std::vector<std::string> kDefaultOperations = {"erase", "blank_check", "program", "verify"};

std::string Where(const std::string& origin, const std::string& key) { return origin + ": \"" + key + "\""; }

u32 Number(const json& value, const std::string& where) {
  if (value.is_number_unsigned()) {
    const auto n = value.get<unsigned long long>();
    if (n <= 0xFFFFFFFFull) return static_cast<u32>(n);
  }
  if (value.is_string()) {  // "0x..." as well as decimal
    const std::string text = value.get<std::string>();
    try {
      std::size_t used = 0;
      const unsigned long long n = std::stoull(text, &used, 0);
      if (used == text.size() && n <= 0xFFFFFFFFull) return static_cast<u32>(n);
    } catch (const std::exception&) {
    }
  }
  throw JobError(where + " must be a number from 0 to 4294967295");
}

void Expect(bool ok, const std::string& what) {
  if (!ok) throw JobError(what);
}

void CheckKeys(const json& object, const std::vector<std::string>& known, const std::string& where) {
  for (const auto& item : object.items())
    Expect(std::find(known.begin(), known.end(), item.key()) != known.end(),
           where + ": unknown key \"" + item.key() + "\"");
}

FpgaKind ParseFpga(const json& value, const std::string& where) {
  Expect(value.is_string(), where + " must be \"standard\", \"accelerated\" or \"streaming\"");
  const std::string kind = value.get<std::string>();
  if (kind == "standard") return FpgaKind::Standard;
  if (kind == "accelerated") return FpgaKind::Accelerated;
  if (kind == "streaming") return FpgaKind::Streaming;
  throw JobError(where + " must be \"standard\", \"accelerated\" or \"streaming\", not \"" + kind + "\"");
}

Fault ParseFault(const json& value, const std::string& where) {
  Expect(value.is_object(), where + " must be an object");
  CheckKeys(value, {"kind", "block", "page", "count"}, where);
  Expect(value.contains("kind") && value["kind"].is_string(), where + " needs a \"kind\"");
  Fault fault;
  fault.kind = value["kind"].get<std::string>();
  const auto& kinds = FaultKinds();
  Expect(std::find(kinds.begin(), kinds.end(), fault.kind) != kinds.end(),
         where + ": unknown fault kind \"" + fault.kind + "\"");
  if (value.contains("block")) fault.block = Number(value["block"], where + ".block");
  if (value.contains("page")) fault.page = Number(value["page"], where + ".page");
  if (value.contains("count")) fault.count = Number(value["count"], where + ".count");
  return fault;
}

SocketSetup ParseSocket(const json& value, const std::string& where) {
  SocketSetup socket;
  if (value.is_null()) return socket;  // an empty socket
  Expect(value.is_object(), where + " must be an object or null");
  CheckKeys(value, {"bad_blocks", "contents", "faults"}, where);
  socket.present = true;
  if (value.contains("bad_blocks")) {
    Expect(value["bad_blocks"].is_array(), where + ".bad_blocks must be a list of block numbers");
    for (const auto& block : value["bad_blocks"]) socket.badBlocks.push_back(Number(block, where + ".bad_blocks"));
  }
  if (value.contains("contents")) {
    Expect(value["contents"].is_string(), where + ".contents must be a file path");
    socket.contents = value["contents"].get<std::string>();
  }
  if (value.contains("faults")) {
    Expect(value["faults"].is_array(), where + ".faults must be a list");
    for (std::size_t i = 0; i < value["faults"].size(); ++i)
      socket.faults.push_back(ParseFault(value["faults"][i], where + ".faults[" + std::to_string(i) + "]"));
  }
  return socket;
}

void ParseDevice(const json& value, DeviceOverrides& device, const std::string& where) {
  Expect(value.is_object(), where + " must be an object");
  const std::vector<std::pair<const char*, std::optional<u32>*>> fields = {
      {"bus_width", &device.busWidth},       {"main_bytes", &device.mainBytes}, {"spare_bytes", &device.spareBytes},
      {"pages_per_block", &device.pagesPerBlock}, {"blocks", &device.blocks},   {"max_bad_blocks", &device.maxBadBlocks},
      {"maker_id", &device.makerId},         {"device_id", &device.deviceId},   {"dies", &device.dies}};
  std::vector<std::string> known;
  for (const auto& field : fields) known.push_back(field.first);
  CheckKeys(value, known, where);
  for (const auto& field : fields)
    if (value.contains(field.first)) *field.second = Number(value[field.first], where + "." + field.first);
  Expect(!device.busWidth || *device.busWidth == 8 || *device.busWidth == 16, where + ".bus_width must be 8 or 16");
  const struct {
    const char* name;
    const std::optional<u32>& value;
    u32 least, most;
  } bounds[] = {{"main_bytes", device.mainBytes, 1, kMaxMainBytes},
                {"spare_bytes", device.spareBytes, 0, kMaxSpareBytes},
                {"pages_per_block", device.pagesPerBlock, 1, kMaxPagesPerBlock},
                {"blocks", device.blocks, 1, kMaxPages},
                {"dies", device.dies, 1, kMaxDies}};
  for (const auto& bound : bounds)
    Expect(!bound.value || (*bound.value >= bound.least && *bound.value <= bound.most),
           where + "." + bound.name + " is " + (bound.value ? std::to_string(*bound.value) : "") + "; it must be " +
               std::to_string(bound.least) + " to " + std::to_string(bound.most));
}

std::vector<std::string> ParseOperations(const json& value, const std::string& where) {
  Expect(value.is_array() && !value.empty(), where + " must be a non-empty list");
  std::vector<std::string> operations;
  const auto& names = OperationNames();
  for (const auto& op : value) {
    Expect(op.is_string(), where + " holds only operation names");
    const std::string name = op.get<std::string>();
    Expect(std::find(names.begin(), names.end(), name) != names.end(), where + ": unknown operation \"" + name + "\"");
    operations.push_back(name);
  }
  return operations;
}
}  // namespace

bool DeviceOverrides::Any() const {
  return busWidth || mainBytes || spareBytes || pagesPerBlock || blocks || maxBadBlocks || makerId || deviceId || dies;
}

const std::vector<std::string>& FaultKinds() {
  static const std::vector<std::string> kinds = {"missing",   "wrong_id",   "unstable_id", "program_fail",
                                                 "erase_fail", "bit_flips", "stuck_busy",  "grows_bad"};
  return kinds;
}

const std::vector<std::string>& OperationNames() {
  static const std::vector<std::string> names = {"id_check", "erase", "blank_check", "program", "verify", "read"};
  return names;
}

Job DefaultJob() {
  Job job;
  job.features["Bad block handling type"] = BBMgr_Skip::kId;
  job.operations = kDefaultOperations;
  for (auto& socket : job.sockets) socket.present = true;
  job.sockets[1].badBlocks = {3, 17};
  job.sockets[2].badBlocks = {2, 5, 6};
  return job;
}

Job ParseJobText(const std::string& text, const std::string& origin) {
  json root;
  try {
    root = json::parse(text);
  } catch (const json::parse_error& e) {
    throw JobError(origin + ": not a valid job file: " + e.what());
  } catch (const json::out_of_range&) {  // its text echoes the whole literal
    throw JobError(origin + ": not a valid job file: a number is too large for any setting");
  }
  Expect(root.is_object(), origin + ": a job file holds one object");
  CheckKeys(root, {"image", "fpga", "features", "strings", "operations", "sockets", "device", "options"}, origin);
  Job job;
  job.operations = kDefaultOperations;
  if (root.contains("image")) {
    Expect(root["image"].is_string(), Where(origin, "image") + " must be a file path");
    job.image = root["image"].get<std::string>();
  }
  if (root.contains("fpga")) job.fpga = ParseFpga(root["fpga"], Where(origin, "fpga"));
  if (root.contains("features")) {
    Expect(root["features"].is_object(), Where(origin, "features") + " must map names to numbers");
    for (const auto& item : root["features"].items())
      job.features[item.key()] = Number(item.value(), Where(origin, "features." + item.key()));
  }
  if (root.contains("strings")) {
    Expect(root["strings"].is_object(), Where(origin, "strings") + " must map names to texts");
    for (const auto& item : root["strings"].items()) {
      Expect(item.value().is_string(), Where(origin, "strings." + item.key()) + " must be a text");
      job.strings[item.key()] = item.value().get<std::string>();
    }
  }
  if (root.contains("operations")) job.operations = ParseOperations(root["operations"], Where(origin, "operations"));
  if (root.contains("sockets")) {
    const json& sockets = root["sockets"];
    Expect(sockets.is_array() && sockets.size() <= 4, Where(origin, "sockets") + " must be a list of up to four");
    for (std::size_t dut = 0; dut < sockets.size(); ++dut)
      job.sockets[dut] = ParseSocket(sockets[dut], Where(origin, "sockets[" + std::to_string(dut) + "]"));
  } else {
    for (auto& socket : job.sockets) socket.present = true;
  }
  if (root.contains("device")) ParseDevice(root["device"], job.device, Where(origin, "device"));
  if (root.contains("options")) {
    Expect(root["options"].is_object(), Where(origin, "options") + " must map option numbers to 0 or 1");
    for (const auto& item : root["options"].items()) {
      const u32 index = Number(item.key(), Where(origin, "options"));
      job.options[index] = Number(item.value(), Where(origin, "options." + item.key())) != 0;
    }
  }
  return job;
}

Job ReadJobFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw JobError("cannot open job file " + path);
  std::stringstream text;
  text << in.rdbuf();
  return ParseJobText(text.str(), path);
}

void ApplySetting(Job& job, const std::string& assignment) {
  const auto eq = assignment.find('=');
  Expect(eq != std::string::npos && eq > 0, "--set wants NAME=VALUE, not \"" + assignment + "\"");
  const std::string name = assignment.substr(0, eq);
  const std::string value = assignment.substr(eq + 1);
  try {
    std::size_t used = 0;
    const unsigned long long n = std::stoull(value, &used, 0);
    if (used == value.size() && n <= 0xFFFFFFFFull) {
      job.features[name] = static_cast<u32>(n);
      return;
    }
  } catch (const std::exception&) {
  }
  job.strings[name] = value;
}

}  // namespace nandjob
