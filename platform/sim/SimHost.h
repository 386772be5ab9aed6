#pragma once
// The programmer's system software as the algorithm sees it: the host interface object with the job's
// settings, image, memory, event log and socket bookkeeping, and the signal exchange with the module.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ProgAPI.h"
#include "ose/Ose.h"
#include "sim/Board.h"
#include "sim/HostException.h"

class KVAlgorithm;

namespace sim {

// How the host answers a socket failure report.
enum class FailPolicy {
  TakeOutAndGoOn,  // take the failing sockets out; go on while any socket is left
  AlwaysGoOn,
  AlwaysEnd,
};

struct FailReport {
  AlgorithmTypes::DEV_OP_E op;
  u8 dutMask;
  u32 address;
  u16 data;
};

class SimHost : public FlashProgAPI {
 public:
  explicit SimHost(Board& board);
  ~SimHost();
  SimHost(const SimHost&) = delete;
  SimHost& operator=(const SimHost&) = delete;

  // --- job settings ---
  void SetFeature(const std::string& name, u32 value) { m_features[name] = value; }
  void SetFeatureString(const std::string& name, const std::string& text) { m_featureStrings[name] = text; }
  void ClearFeature(const std::string& name);
  // The image is held once: the job tool's windows point into it, and the page pool may keep views of it.
  void SetImage(std::vector<u8> image);
  const std::vector<u8>& Image() const { return *m_image; }
  std::vector<u8>& Image() { return *m_image; }
  std::shared_ptr<const std::vector<u8>> SharedImage() const { return m_image; }
  void SetOption(u32 index, bool value) { m_options[index] = value; }
  void SetFailPolicy(FailPolicy policy) { m_failPolicy = policy; }
  void SetStopAfterChecks(u32 checks) { m_stopAfterChecks = checks; }
  void SetWorkSpaceSize(u32 bytes);
  void SetJobType(u32 type) { m_jobType = type; }
  void SetOperation(u32 op) { m_operation.dwOperation = op; }
  void DeselectBlock(u32 kind, u32 block) { m_deselected[kind].insert(block); }
  void SetMemAllocLimit(u32 bytes) { m_memAllocLimit = bytes; }
  // Sockets 1-4 with a device in them; the others are out from the start.
  void SetSocketsInUse(const std::vector<int>& sockets);

  // --- what happened ---
  const std::vector<std::string>& EventLog() const { return m_eventLog; }
  const std::vector<std::string>& CallLog() const { return m_callLog; }
  void CallLogClear() { m_callLog.clear(); }
  const std::vector<FailReport>& FailReports() const { return m_failReports; }
  std::size_t MemOutstanding() const { return m_allocations.size(); }
  u32 SocketState(int socket) const { return m_socketState[socket - 1]; }
  const std::vector<std::pair<u32, u32>>& BlockEnableChanges(u32 kind) { return m_blockEnableChanges[kind]; }
  u32 BlockEnableCommits() const { return m_commits; }
  // How often the algorithm asked whether a block is selected, and whether to stop.
  u32 SelectionQueries(u32 kind, u32 block) const;
  u32 StopChecks() const { return m_checks; }

  // --- the signal exchange with the module ---
  // Hands this host to the module's process and returns the algorithm interface of the reply.
  KVAlgorithm* Connect(ose::Pid module);
  // Asks the module to destroy the algorithm and waits for the reply.
  void Destruct(ose::Pid module);

  // --- ProgAPI ---
  u32 Supply1Set(u16 level, u32 settle) override;
  u32 Supply2Set(u16 level, u32 settle) override;
  u32 Supply3Set(u16 level, u32 settle) override;
  u32 PinSet(u32 pin, u32 level, u32 reserved1, u32 reserved2) override;
  u32 SysEvtChk() override;
  u32 PinModeSet(u32 pin, u32 mode, u32 idleLevel) override;
  void DelayUs(u32 us) override;
  void DelayMs(u32 ms) override;
  u32 BaseAddrGet() override;
  u32 GangSktBaseAddrGet() override;
  u32 ComparePortAddrGet() override;
  u32 CompareMaskAddrGet() override;

  // --- FlashProgAPI ---
  const char* InfoStringGet(u32 index) override;
  bool OptionGet(u32 index) override;
  u32 SingleSktBaseAddrGet() override;
  void PinSetupStart(u32 count) override;
  bool DUTFailReport(AlgorithmTypes::DEV_OP_E op, u8 dutMask, u32 address, u16 data) override;
  bool BlockEnableGet(u32 kind, u32 block) override;
  void BlockEnableSet(u32 kind, u32 block, u32 enable) override;
  void BusSpeedSet(u32 value) override;
  void* MemAlloc(u32 bytes) override;
  void MemFree(void* mem) override;
  bool SFValueGet(const char* name, u32* value) override;
  bool SFStringGet(const char* name, const char** text) override;
  void EvtLogPost(const char* line) override;
  bool PinValidChk(u32 pin) override;
  [[noreturn]] void ExceptionThrow(u32 code, u16 line, const char* file, const char* msg) override;
  void SocketStateSet(u32 state, u32 socket) override;
  const HOST_OP_INFO* CurOperationGet() override;
  u32 SocketStateGet(u16 socket) override;
  u32 WorkSpaceGet(u8** workSpace) override;
  u32 ImageBufGet(u32 imageOffset, u8** destination, u32 length) override;
  void ReadPhaseNotify(u32 phase) override;
  u32 HWRegAddrGet(u32 index) override;
  void BBScanNotify(u32 phase) override;
  void PinDriversEnable(u32 enable) override;
  void BlockEnableCommit() override;
  u32 JobTypeGet() override;
  bool MassStorageCtrl(u32 cmd, u64* state, u64* position, u64* extra) override;

 private:
  void Log(const std::string& call);
  bool AnySocketActive() const;

  Board& m_board;
  std::map<std::string, u32> m_features;
  std::map<std::string, std::string> m_featureStrings;
  std::map<u32, bool> m_options;
  std::shared_ptr<std::vector<u8>> m_image = std::make_shared<std::vector<u8>>();
  std::string m_imageSizeText;
  FailPolicy m_failPolicy = FailPolicy::TakeOutAndGoOn;
  u32 m_stopAfterChecks = 0;  // 0: never
  u32 m_checks = 0;
  std::vector<u8> m_workSpace;
  u32 m_jobType = 1;
  HOST_OP_INFO m_operation{};
  std::map<u32, std::set<u32>> m_deselected;
  std::map<std::pair<u32, u32>, u32> m_selectionQueries;
  std::map<u32, std::vector<std::pair<u32, u32>>> m_blockEnableChanges;
  u32 m_commits = 0;
  u32 m_memAllocLimit = ~u32{0};
  std::map<void*, std::unique_ptr<u8[]>> m_allocations;
  std::vector<std::string> m_eventLog;
  std::vector<std::string> m_callLog;
  std::vector<FailReport> m_failReports;
  u32 m_socketState[4];
  u64 m_streamPosition = 0;
};

}  // namespace sim
