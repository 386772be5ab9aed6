#include "sim/SimHost.h"

#include <cstring>
#include <stdexcept>

#include "AlgErrors.h"
#include "AlgSignals.h"

namespace sim {
namespace {
constexpr int kSockets = 4;
int DutOfSocket(int socket) { return kSockets - socket; }

std::string Args(std::initializer_list<u64> values) {
  std::string text;
  for (u64 v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
  return text;
}
}  // namespace

HostException::HostException(u32 code_, u16 line_, std::string file_, std::string message_)
    : code(code_), line(line_), file(std::move(file_)), message(std::move(message_)) {
  m_what = "error " + std::to_string(code) + " at " + file + " line " + std::to_string(line);
  if (!message.empty()) m_what += ": " + message;
}

SimHost::SimHost(Board& board) : m_board(board) {
  SetSocketsInUse({1, 2, 3, 4});
  m_board.StreamImage(m_image.get());
}

SimHost::~SimHost() { m_board.StreamImage(nullptr); }

void SimHost::SetImage(std::vector<u8> image) {
  m_image = std::make_shared<std::vector<u8>>(std::move(image));
  m_board.StreamImage(m_image.get());
}

void SimHost::Log(const std::string& call) { m_callLog.push_back(call); }

void SimHost::ClearFeature(const std::string& name) {
  m_features.erase(name);
  m_featureStrings.erase(name);
}

void SimHost::SetWorkSpaceSize(u32 bytes) { m_workSpace.assign(bytes, 0); }

void SimHost::SetSocketsInUse(const std::vector<int>& sockets) {
  for (int socket = 1; socket <= kSockets; ++socket) {
    m_socketState[socket - 1] = SKT_STATE_DISABLED;
    m_board.SetDutActive(DutOfSocket(socket), false);
  }
  for (int socket : sockets) {
    if (socket < 1 || socket > kSockets) throw std::invalid_argument("socket numbers run from 1 to 4");
    m_socketState[socket - 1] = SKT_STATE_ACTIVE;
    m_board.SetDutActive(DutOfSocket(socket), true);
  }
}

bool SimHost::AnySocketActive() const {
  for (u32 state : m_socketState)
    if (state == SKT_STATE_ACTIVE) return true;
  return false;
}

KVAlgorithm* SimHost::Connect(ose::Pid module) {
  auto* sig = ose::AllocAs<ProgApiPtrSignal>(PROG_API_PTR_SIG);
  sig->api = this;
  ose::Signal* out = reinterpret_cast<ose::Signal*>(sig);
  ose::Send(&out, module);
  ose::Signal* reply = ose::Receive({PROG_API_PTR_SIG});
  KVAlgorithm* alg = reinterpret_cast<KVAlgorithmPtrSignal*>(reply)->alg;
  ose::FreeBuf(&reply);
  return alg;
}

void SimHost::Destruct(ose::Pid module) {
  ose::Signal* sig = ose::Alloc(sizeof(ose::Signal), ALGORITHM_DESTRUCT_SIG);
  ose::Send(&sig, module);
  ose::Signal* reply = ose::Receive({ALGORITHM_DESTRUCT_SIG});
  ose::FreeBuf(&reply);
}

u32 SimHost::Supply1Set(u16 level, u32 settle) {
  Log("Supply1Set(" + Args({level, settle}) + ")");
  m_board.SupplySet(level != 0);
  return 1;
}
u32 SimHost::Supply2Set(u16 level, u32 settle) {
  Log("Supply2Set(" + Args({level, settle}) + ")");
  return 1;
}
u32 SimHost::Supply3Set(u16 level, u32 settle) {
  Log("Supply3Set(" + Args({level, settle}) + ")");
  return 1;
}
u32 SimHost::PinSet(u32 pin, u32 level, u32 reserved1, u32 reserved2) {
  Log("PinSet(" + Args({pin, level, reserved1, reserved2}) + ")");
  m_board.PinLevelSet(pin, level);
  return 1;
}

u32 SimHost::SysEvtChk() {
  ++m_checks;
  return m_stopAfterChecks != 0 && m_checks >= m_stopAfterChecks ? 1 : 0;
}

u32 SimHost::PinModeSet(u32 pin, u32 mode, u32 idleLevel) {
  Log("PinModeSet(" + Args({pin, mode, idleLevel}) + ")");
  return 1;
}
void SimHost::DelayUs(u32 us) { ose::AdvanceUs(us); }
void SimHost::DelayMs(u32 ms) { ose::AdvanceUs(u64{ms} * 1000); }
u32 SimHost::BaseAddrGet() { return FpgaMap::kBase; }
u32 SimHost::GangSktBaseAddrGet() { return FpgaMap::kGangPort; }
u32 SimHost::ComparePortAddrGet() { return FpgaMap::kComparePort; }
u32 SimHost::CompareMaskAddrGet() { return FpgaMap::kCompareMask; }

const char* SimHost::InfoStringGet(u32 index) {
  if (index != INFO_USER_DATA_SIZE) return "";
  m_imageSizeText = std::to_string(m_image->size());
  return m_imageSizeText.c_str();
}

bool SimHost::OptionGet(u32 index) {
  auto it = m_options.find(index);
  return it != m_options.end() && it->second;
}

u32 SimHost::SingleSktBaseAddrGet() { return FpgaMap::kReadPort; }
void SimHost::PinSetupStart(u32 count) { Log("PinSetupStart(" + Args({count}) + ")"); }

bool SimHost::DUTFailReport(AlgorithmTypes::DEV_OP_E op, u8 dutMask, u32 address, u16 data) {
  m_failReports.push_back({op, dutMask, address, data});
  Log("DUTFailReport(" + Args({op, dutMask, address, data}) + ")");
  switch (m_failPolicy) {
    case FailPolicy::AlwaysGoOn:
      return true;
    case FailPolicy::AlwaysEnd:
      return false;
    case FailPolicy::TakeOutAndGoOn:
      break;
  }
  for (int dut = 0; dut < kSockets; ++dut)
    if (dutMask & (1u << dut)) SocketStateSet(SKT_STATE_DISABLED, static_cast<u32>(kSockets - dut));
  return AnySocketActive();
}

bool SimHost::BlockEnableGet(u32 kind, u32 block) {
  ++m_selectionQueries[{kind, block}];
  auto it = m_deselected.find(kind);
  return it == m_deselected.end() || it->second.count(block) == 0;
}

u32 SimHost::SelectionQueries(u32 kind, u32 block) const {
  const auto it = m_selectionQueries.find({kind, block});
  return it == m_selectionQueries.end() ? 0 : it->second;
}

void SimHost::BlockEnableSet(u32 kind, u32 block, u32 enable) {
  m_blockEnableChanges[kind].push_back({block, enable});
  if (enable)
    m_deselected[kind].erase(block);
  else
    m_deselected[kind].insert(block);
}

void SimHost::BlockEnableCommit() { ++m_commits; }
void SimHost::BusSpeedSet(u32 value) { Log("BusSpeedSet(" + Args({value}) + ")"); }

void* SimHost::MemAlloc(u32 bytes) {
  if (bytes > m_memAllocLimit) return nullptr;
  auto block = std::make_unique<u8[]>(bytes == 0 ? 1 : bytes);
  void* p = block.get();
  m_allocations.emplace(p, std::move(block));
  return p;
}

void SimHost::MemFree(void* mem) {
  if (mem == nullptr) return;
  if (m_allocations.erase(mem) == 0) throw std::logic_error("MemFree of memory the host never handed out");
}

bool SimHost::SFValueGet(const char* name, u32* value) {
  auto it = m_features.find(name);
  if (it == m_features.end()) return false;
  *value = it->second;
  return true;
}

bool SimHost::SFStringGet(const char* name, const char** text) {
  auto it = m_featureStrings.find(name);
  if (it == m_featureStrings.end()) return false;
  *text = it->second.c_str();
  return true;
}

void SimHost::EvtLogPost(const char* line) {
  const std::string text(line);
  if (text.size() > EVT_LOG_LINE_MAX) throw std::logic_error("event-log line over 85 characters: " + text);
  m_eventLog.push_back(text);
}

bool SimHost::PinValidChk(u32) { return true; }

void SimHost::ExceptionThrow(u32 code, u16 line, const char* file, const char* msg) {
  Log("ExceptionThrow(" + Args({code, line}) + ")");
  throw HostException(code, line, file != nullptr ? file : "", msg != nullptr ? msg : "");
}

void SimHost::SocketStateSet(u32 state, u32 socket) {
  Log("SocketStateSet(" + Args({state, socket}) + ")");
  if (socket < 1 || socket > kSockets) throw std::logic_error("SocketStateSet of socket " + std::to_string(socket));
  m_socketState[socket - 1] = state;
  m_board.SetDutActive(DutOfSocket(static_cast<int>(socket)), state == SKT_STATE_ACTIVE);
}

const HOST_OP_INFO* SimHost::CurOperationGet() { return &m_operation; }

u32 SimHost::SocketStateGet(u16 socket) {
  if (socket < 1 || socket > kSockets) throw std::logic_error("SocketStateGet of socket " + std::to_string(socket));
  return m_socketState[socket - 1];
}

u32 SimHost::WorkSpaceGet(u8** workSpace) {
  *workSpace = m_workSpace.empty() ? nullptr : m_workSpace.data();
  return static_cast<u32>(m_workSpace.size());
}

u32 SimHost::ImageBufGet(u32 imageOffset, u8** destination, u32 length) {
  if (imageOffset >= m_image->size()) return 0;
  const u32 available = static_cast<u32>(m_image->size() - imageOffset);
  const u32 copied = length < available ? length : available;
  std::memcpy(*destination, m_image->data() + imageOffset, copied);
  return copied;
}

void SimHost::ReadPhaseNotify(u32 phase) { Log("ReadPhaseNotify(" + Args({phase}) + ")"); }

u32 SimHost::HWRegAddrGet(u32 index) {
  Log("HWRegAddrGet(" + Args({index}) + ")");
  return FpgaMap::RegWidth(index) != 0 ? FpgaMap::RegAddr(index) : 0;
}

void SimHost::BBScanNotify(u32 phase) { Log("BBScanNotify(" + Args({phase}) + ")"); }
void SimHost::PinDriversEnable(u32 enable) { Log("PinDriversEnable(" + Args({enable}) + ")"); }
u32 SimHost::JobTypeGet() { return m_jobType; }

bool SimHost::MassStorageCtrl(u32 cmd, u64* state, u64* position, u64* extra) {
  Log("MassStorageCtrl(" + Args({cmd}) + ")");
  switch (cmd) {
    case MASS_STORAGE_QUERY:
      *state = 1;
      *position = m_streamPosition;
      *extra = 0;
      return true;
    case MASS_STORAGE_ADVANCE:
    case MASS_STORAGE_SEEK:
      if (*position > m_image->size()) return false;
      m_streamPosition = *position;
      m_board.StreamSeek(m_streamPosition);
      return true;
    default:
      return false;
  }
}

}  // namespace sim
