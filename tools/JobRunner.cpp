/*
 * Runs a job on a simulated programmer: it turns the job's device values into a simulator
 * configuration and matching algorithm records, loads the algorithm module, performs the
 * operations and reports the outcome as files, JSON or text. Constructing a session does all the
 * set-up, Run then carries out the steps, and WriteOutputs reads the device contents those steps
 * left behind. The records reach the module's factory through one global pointer, which the
 * session sets and clears, so sessions must not overlap. Sizes are checked against the device
 * before they are used in 32-bit arithmetic.
 */
#include "JobRunner.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "FlashAlg64.h"
#include "alg/LM_Phapi.h"
#include "alg/LmAlgInit.h"
#include "device/AlgoCreate.h"
#include "device/DeviceFile.h"
#include "ose/Module.h"
#include "stdnand/StdNand.h"

namespace nandjob {
namespace {
// The work space the programmer's host lends a scheme for its tables and boot copies.
constexpr u32 kHostWorkSpaceBytes = 1u << 20;

// Blocks handed to the algorithm per Program, Verify or Read call. The last window is cut short:
// 150 blocks go as 64, 64 and 22.
constexpr u32 kWindowBlocks = 64;
// Must equal the length of Job::sockets. Reported socket numbers are kDuts - dut, so DUT 0 is
// socket 4 and DUT 3 is socket 1.
constexpr int kDuts = 4;
// Chip-enable pins of the dies of a multi-die device, die 0 first.
constexpr u32 kDieCePins[kMaxDies] = {8, 9, 4, 5};

// The records the algorithm is built from: the device file's, or copies changed for the job's device.
struct JobRecords {
  DEVPARMS parms;
  std::vector<DEVPINS> pins;
  // One entry per block, with the first and last word address, both inclusive.
  std::vector<DEVSECTORS> sectors;
  StdNandParamsPins nand;
  // Empty for a single-die device; the factory then passes null instead of a table.
  std::vector<NandDieInfo> dies;
};

// Points into the live session's Impl. The constructor sets it before the module is loaded, and
// the destructor clears it after the module is gone.
JobRecords* g_records = nullptr;  // read by the factory, which takes no arguments

// Passes pointers into the session's records, which stay unchanged after Setup. g_records is
// dereferenced without a test, so it must be set before the module can call this.
KVAlgorithm* CreateJobAlgorithm() {
  JobRecords& r = *g_records;
  StdNand* alg = StdNand::CreateObj(&r.parms, r.pins.data(), r.sectors.data(), &r.nand, nullptr,
                                    r.dies.empty() ? nullptr : r.dies.data(), 0, 0, 0, 0, 0, false);
  return alg != nullptr ? alg->Interface() : nullptr;
}

// Numbers the four address layouts: 1 column and 2 row cycles give 0, 1 and 3 give 1, 2 and 2 give
// 2, 2 and 3 give 3. DeviceFor produces no other pairs.
u32 AleStyleFor(u32 columnCycles, u32 rowCycles) {
  if (columnCycles == 1) return rowCycles == 2 ? 0 : 1;
  return rowCycles == 2 ? 2 : 3;
}

// Checked before any size is computed in 32 bits: the device records and the image offsets are 32-bit.
void CheckDeviceSize(const sim::NandGeometry& g) {
  // One factor is widened first so that the product cannot wrap. 65,536 blocks of 256 pages are
  // exactly 16,777,216 pages and pass; one more block is refused.
  const u64 pages = u64{g.Blocks()} * g.pagesPerBlock;
  if (pages > kMaxPages)
    throw JobError("\"device\": " + std::to_string(pages) + " pages; a NAND device has at most " +
                   std::to_string(kMaxPages));
  // The page limit alone does not bound the bytes: 65,536 blocks of 64 pages with 1,024 bytes each
  // pass it but make 4,294,967,296 bytes, one more than allowed.
  const u64 bytes = pages * g.PageBytes();
  if (bytes > 0xFFFFFFFFull)
    throw JobError("\"device\": " + std::to_string(bytes) + " bytes; at most 4294967295 can be simulated");
}

// Starts from the default device and replaces only what the job gives, then derives the address
// cycles and read mode, so a job cannot set those apart from its sizes.
sim::NandConfig DeviceFor(const DeviceOverrides& o) {
  sim::NandConfig config = sim::NandConfig::Default();
  sim::NandGeometry& g = config.geometry;
  if (o.busWidth) g.dataWidth = *o.busWidth;
  if (o.mainBytes) g.mainBytes = *o.mainBytes;
  if (o.spareBytes) g.spareBytes = *o.spareBytes;
  if (o.pagesPerBlock) g.pagesPerBlock = *o.pagesPerBlock;
  if (o.dies) g.dies = *o.dies;
  // The job counts blocks for the whole package, the geometry per die: 4,096 blocks on 2 dies are
  // 2,048 each. With dies but no blocks given, the default per-die count stays and the total grows
  // with the dies.
  if (o.blocks) g.blocksPerDie = *o.blocks / g.dies;
  if (o.makerId) config.idBytes.at(0) = static_cast<u8>(*o.makerId);
  if (o.deviceId) config.idBytes.at(1) = static_cast<u8>(*o.deviceId);
  if (o.blocks && *o.blocks % g.dies != 0) throw JobError("\"device.blocks\" must be a multiple of \"device.dies\"");
  // Has to come before the row cycles are chosen, because that product is computed in 32 bits.
  CheckDeviceSize(g);
  g.columnCycles = g.PageUnits() > 256 ? 2 : 1;
  // Two row cycles carry 16 address bits. 1,024 blocks of 64 pages are 65,536 pages and still fit;
  // 2,048 such blocks need a third cycle.
  g.rowCycles = g.Blocks() * g.pagesPerBlock > 0x10000 ? 3 : 2;
  // RecordsFor derives the algorithm's read command flags from this value, so device and algorithm
  // agree on the read sequence.
  g.twoCycleRead = g.mainBytes > 512;
  // Checked last, so that the derived values are covered as well as the job's own.
  const std::string problem = config.Problem();
  if (!problem.empty()) throw JobError("\"device\": " + problem);
  return config;
}

// Without a limit of its own a device may have the same share of bad blocks as this build's device
// (80 of 4,096), rounded up.
u32 BadBlockLimitFor(const DeviceOverrides& o, u32 blocks) {
  // The limit must stay below the block count: a device of 1,024 blocks accepts at most 1,023.
  if (o.maxBadBlocks && *o.maxBadBlocks >= blocks)
    throw JobError("\"device.max_bad_blocks\" is " + std::to_string(*o.maxBadBlocks) + "; the device has only " +
                   std::to_string(blocks) + " blocks");
  if (o.maxBadBlocks) return *o.maxBadBlocks;
  const StdNandParamsPins build = DeviceFileNandParams();
  // Adding the divisor less one rounds up. With 80 of 4,096, 1,000 blocks give 84,095 / 4,096 =
  // 20, where plain division would give 19. The 64-bit product cannot overflow.
  return static_cast<u32>((u64{blocks} * build.dwBlkBadMax + build.dwDevBlocks - 1) / build.dwDevBlocks);
}

// Starts from the device file's records and overwrites what the geometry and ID decide, so that
// the algorithm expects the very device the simulator presents. The pin table is kept as it is.
JobRecords RecordsFor(const DeviceOverrides& o, const sim::NandGeometry& g, const sim::NandConfig& device) {
  JobRecords r{DeviceFileParms(), {}, {}, DeviceFileNandParams(), {}};
  r.pins.assign(DeviceFilePins(), DeviceFilePins() + r.parms.usNumPins);
  const u32 blocks = g.Blocks();
  // Sector bounds and dwDevSize count bus units, not bytes. The 32-bit products below hold because
  // CheckDeviceSize has already bounded the device in bytes.
  const u32 blockWords = g.pagesPerBlock * g.PageUnits();
  r.parms.ucDataWidth = static_cast<u8>(g.dataWidth);
  r.parms.usMakerId = device.idBytes.at(0);
  r.parms.usDeviceId = device.idBytes.at(1);
  r.parms.dwNumSectors = blocks;
  r.parms.dwDevSize = blocks * blockWords;
  // Bits 8 to 11 take the number of dies less one, so they are cleared first: one die stores 0,
  // four dies store 3.
  r.parms.dwDevFlags = (r.parms.dwDevFlags & ~0xF00u) | (g.dies - 1) << 8 | (g.dies > 1 ? DEVF_DIE_RELATIVE_BLOCKS : 0);
  r.parms.dwCmdFlags = g.twoCycleRead ? (r.parms.dwCmdFlags | CMDF_READ_CONFIRM) : (r.parms.dwCmdFlags & ~0x11u);
  // With 64 pages of 2,112 units a block has 135,168 words: block 0 spans 0 to 135,167 and block 1
  // starts at 135,168.
  for (u32 b = 0; b < blocks; ++b) r.sectors.push_back({b * blockWords, b * blockWords + blockWords - 1});
  r.nand.dwDevBlocks = r.nand.dwImgBlocks = blocks;
  r.nand.dwPagesPerBlock = g.pagesPerBlock;
  r.nand.dwMainWords = g.MainUnits();
  r.nand.dwSpareWords = g.spareBytes / g.BusBytes();
  r.nand.dwAleStyle = AleStyleFor(g.columnCycles, g.rowCycles);
  r.nand.dwBlkBadMax = BadBlockLimitFor(o, blocks);
  // Block ranges are inclusive and follow one another: two dies of 2,048 blocks cover 0 to 2,047
  // and 2,048 to 4,095. The pins must be the ones Setup wires to the same dies.
  if (g.dies > 1)
    for (u32 d = 0; d < g.dies; ++d)
      r.dies.push_back({device.idBytes.at(1), kDieCePins[d], d * g.blocksPerDie, (d + 1) * g.blocksPerDie - 1, {}});
  return r;
}

// Translates one job fault into the simulator's fault settings. A kind without a branch changes
// nothing here; grows_bad is one of these, and Run applies it after the operations.
void AddFault(sim::NandConfig& config, const Fault& fault) {
  sim::NandFaults& f = config.faults;
  if (fault.kind == "missing") f.missing = true;
  // The maker byte stays right while every bit of the device byte is inverted, so the ID is sure
  // to differ: 0xDC becomes 0x23.
  if (fault.kind == "wrong_id") f.wrongId = {config.idBytes.at(0), static_cast<u8>(config.idBytes.at(1) ^ 0xFF)};
  if (fault.kind == "unstable_id") f.unstableIdPeriod = 100;
  if (fault.kind == "program_fail") f.programFails.push_back({fault.block, fault.page.value_or(0)});
  if (fault.kind == "erase_fail") f.eraseFails.push_back(fault.block);
  // The die follows from the block: with 2,048 blocks per die, block 3,000 is on die 1. Without a
  // page the fault holds for any page of the block.
  if (fault.kind == "stuck_busy")
    f.stuckBusy.push_back({fault.block / config.geometry.blocksPerDie, std::nullopt, fault.block,
                           fault.page.value_or(sim::kAnyPage)});
  // Each flip goes to a different byte, starting at 0, so a count of 3 touches bytes 0, 1 and 2.
  // Flips in the same byte and bit would not add up.
  if (fault.kind == "bit_flips")
    for (u32 i = 0; i < fault.count; ++i) f.bitFlips.push_back({fault.block, fault.page.value_or(0), i, 0});
}

// One flip per byte of the page, so the count is bounded by the page.
void CheckFault(const Fault& fault, const sim::NandGeometry& g, const std::string& where) {
  const u32 page = fault.page.value_or(0);
  if (fault.block >= g.Blocks() || page >= g.pagesPerBlock)
    throw JobError(where + ": " + fault.kind + " at block " + std::to_string(fault.block) + " page " +
                   std::to_string(page) + " is outside the device");
  if (fault.kind == "bit_flips" && fault.count > g.PageBytes())
    throw JobError(where + ": bit_flips count " + std::to_string(fault.count) + " is more than the page's " +
                   std::to_string(g.PageBytes()) + " bytes");
}

// The size is text because a pipe's full length is not known; ReadFile then passes "more than" and
// the limit.
JobError TooLarge(const std::string& what, const std::string& size, u64 maxBytes) {
  return JobError(what + " holds " + size + " bytes; the device holds " + std::to_string(maxBytes));
}

// A file is checked against the device before it is read: a regular file by its size (then read in one
// go), any other (a pipe, a device) by reading no more than one byte past what the device holds.
std::vector<u8> ReadFile(const std::string& path, const std::string& what, u64 maxBytes) {
  std::ifstream in(path, std::ios::binary);
  const std::string named = what + " " + path;
  if (!in) throw JobError("cannot open " + named);
  // The overloads taking an error code do not throw. If the type or size cannot be found, the file
  // is read in chunks below instead.
  std::error_code error;
  const bool regular = std::filesystem::is_regular_file(path, error);
  const u64 size = regular ? std::filesystem::file_size(path, error) : 0;
  if (regular && !error) {
    if (size > maxBytes) throw TooLarge(named, std::to_string(size), maxBytes);
    std::vector<u8> bytes(static_cast<std::size_t>(size));
    // A read shorter than the size found sets the stream's fail state, so a file that shrank
    // meanwhile is reported, not padded with zeros. An empty file passes and gives an empty
    // vector.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
      throw JobError("cannot read " + named);
    return bytes;
  }
  std::vector<u8> bytes;
  std::vector<char> chunk(1 << 16);
  while (in && bytes.size() <= maxBytes) {
    // With a limit of 100 bytes at most 101 are requested, enough to prove the input too long
    // without reading an endless source. The last read may fail at the end of input and still
    // deliver bytes, hence gcount.
    in.read(chunk.data(), static_cast<std::streamsize>(std::min<u64>(chunk.size(), maxBytes + 1 - bytes.size())));
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + in.gcount());
  }
  if (bytes.size() > maxBytes) throw TooLarge(named, "more than " + std::to_string(maxBytes), maxBytes);
  return bytes;
}

// Main areas from a fixed pseudo-random sequence, spare areas erased: an image any scheme accepts.
std::vector<u8> GeneratedImage(u32 blocks, const sim::NandGeometry& g) {
  std::vector<u8> image;
  image.reserve(static_cast<std::size_t>(blocks) * g.pagesPerBlock * g.PageBytes());
  // The fixed start value makes each run produce the same image, so results can be compared
  // between runs.
  u32 state = 0x12345678u;
  for (u32 page = 0; page < blocks * g.pagesPerBlock; ++page) {
    for (u32 i = 0; i < g.mainBytes; ++i) {
      // Unsigned overflow is intended: the sequence runs modulo 2^32. The byte comes from the top
      // bits because the low bits of such a generator repeat after short periods.
      state = state * 1664525u + 1013904223u;
      image.push_back(static_cast<u8>(state >> 24));
    }
    image.insert(image.end(), g.spareBytes, 0xFF);
  }
  return image;
}

// A generated image leaves room for bad blocks unless the job asks for its size.
u32 GeneratedImageBlocks(const Job& job, u32 deviceImageBlocks) {
  constexpr u32 kDefaultBlocks = 32;
  // A device of 1,024 image blocks gets 32, one of 40 gets 20. A size given by the job is used as
  // it stands; CheckImageFitsTheScheme judges it later.
  return job.generatedImageBlocks ? *job.generatedImageBlocks : std::min(kDefaultBlocks, deviceImageBlocks / 2);
}

// 0xFF is the erased state, so the filling programs nothing. With blocks of 135,168 bytes, an
// image of 300,000 grows by 105,504 to three blocks; an empty or whole image is unchanged.
void PadToBlocks(std::vector<u8>& image, u32 blockBytes) {
  const std::size_t rest = image.size() % blockBytes;
  if (rest != 0) image.insert(image.end(), blockBytes - rest, 0xFF);
}

// The window holds pointers into the buffer, which must therefore not be resized while it is in
// use. numBlks must be at least 1.
ImagePageInfo Window(std::vector<u8>& image, u32 begBlk, u32 numBlks, u32 blockBytes, bool streamable) {
  ImagePageInfo w{};
  const u32 offset = begBlk * blockBytes;
  w.beg_data_p = image.data() + offset;
  // Points at the last byte of the window, not one past it.
  w.end_data_p = w.beg_data_p + static_cast<std::size_t>(numBlks) * blockBytes - 1;
  w.beg_data_offs_lo = offset;
  w.beg_blk = begBlk;
  w.num_blks = numBlks;
  w.data_src = streamable ? IMAGE_DATA_SRC_STREAMABLE : IMAGE_DATA_SRC_BUFFER;
  w.stream_pos = offset;
  return w;
}

sim::FpgaConfig FpgaFor(FpgaKind kind) {
  switch (kind) {
    case FpgaKind::Accelerated:
      return sim::FpgaConfig::Accelerated();
    case FpgaKind::Streaming:
      return sim::FpgaConfig::Streaming();
    case FpgaKind::Standard:
      break;
  }
  return sim::FpgaConfig::Standard();
}

}  // namespace

// Protocol violations fail the job even when each step returned 0. Bad blocks alone do not, since
// devices may have them.
bool JobOutcome::Succeeded() const {
  for (const auto& op : operations)
    if (op.error || op.result != 0) return false;
  for (const auto& socket : sockets)
    if (!socket.failures.empty() || socket.violationCount != 0) return false;
  return true;
}

// Kept on the heap, so the address of records held in g_records does not change during the
// session.
struct JobSession::Impl {
  Job job;
  sim::NandGeometry geometry;
  JobRecords records;
  std::unique_ptr<sim::Programmer> programmer;
  // Main and spare bytes of one block: images, dumps and windows hold both areas, page after page.
  u32 blockBytes = 0;
  ose::Pid module = ose::kNoPid;
  // Null until the constructor has connected to the module. Run and Algorithm rely on it being
  // set.
  KVAlgorithm* alg = nullptr;
  bool progress = false;

  void Setup();
  JobOutcome Run();
  bool Step(JobOutcome& outcome, const std::string& name, const std::function<u32()>& call);
  u32 OverWindows(u32 blocks, u32 hostOp, const char* what, const std::function<u32(ImagePageInfo&)>& call,
                  std::vector<u8>& buffer);
  void CollectSockets(JobOutcome& outcome);
  void CheckImageFitsTheScheme(u32 imageBlocks);
  u32 ReadMaster(JobOutcome& outcome, u32 blocks);
  // A job that only reads a master device, with no image of its own, reads the whole device.
  u32 ReadBlocks(u32 imageBlocks) const {
    const bool programs = std::find(job.operations.begin(), job.operations.end(), "program") != job.operations.end();
    return job.image.empty() && !programs ? records.nand.dwImgBlocks : imageBlocks;
  }
  std::vector<u8>& Image() { return programmer->host().Image(); }
  // The cast is not checked. It holds because CreateJobAlgorithm builds nothing but StdNand
  // objects.
  StdNand& Algorithm() { return *static_cast<StdNand*>(FlashAlg64::FromInterface(alg)); }
};

// The order matters: geometry and records give the sizes, the sizes check faults and files, and
// dumps can be loaded only once the programmer has created its devices.
void JobSession::Impl::Setup() {
  const sim::NandConfig device = DeviceFor(job.device);
  geometry = device.geometry;
  records = RecordsFor(job.device, geometry, device);
  blockBytes = geometry.pagesPerBlock * geometry.PageBytes();

  sim::ProgrammerConfig config;
  config.fpga = FpgaFor(job.fpga);
  // The preset's pins are dropped so that exactly the job's dies are wired, each to the pin that
  // RecordsFor names for it.
  config.fpga.cePins.clear();
  for (u32 d = 0; d < geometry.dies; ++d) config.fpga.cePins.push_back({kDieCePins[d], d});
  for (int dut = 0; dut < kDuts; ++dut) {
    const SocketSetup& socket = job.sockets[dut];
    if (!socket.present) continue;
    sim::NandConfig dutDevice = device;
    dutDevice.factoryBadBlocks = socket.badBlocks;
    for (const auto& fault : socket.faults) {
      // Checked before it is added, which keeps the die number AddFault computes from the block
      // within the device.
      CheckFault(fault, geometry, "\"sockets[" + std::to_string(dut) + "].faults\"");
      AddFault(dutDevice, fault);
    }
    config.sockets[dut] = dutDevice;
  }
  programmer = std::make_unique<sim::Programmer>(config);
  for (int dut = 0; dut < kDuts; ++dut) {
    const SocketSetup& socket = job.sockets[dut];
    if (socket.contents.empty()) continue;
    const std::vector<u8> dump = ReadFile(socket.contents, "\"sockets[" + std::to_string(dut) + "].contents\"",
                                          u64{geometry.Blocks()} * blockBytes);
    const u32 pageBytes = geometry.PageBytes();
    // The running page number splits into block and page: with 64 pages per block, page 130 is
    // page 2 of block 2. Only full pages are written; pages beyond the dump keep their state.
    for (std::size_t at = 0, page = 0; at + pageBytes <= dump.size(); at += pageBytes, ++page)
      programmer->Device(dut)->WritePageRaw(static_cast<u32>(page / geometry.pagesPerBlock),
                                            static_cast<u32>(page % geometry.pagesPerBlock),
                                            std::vector<u8>(dump.begin() + at, dump.begin() + at + pageBytes));
  }

  std::vector<u8> image =
      job.image.empty() ? GeneratedImage(GeneratedImageBlocks(job, records.nand.dwImgBlocks), geometry)
                        : ReadFile(job.image, "image", u64{records.nand.dwImgBlocks} * blockBytes);
  // Must precede SetImage, because Run gets the block count by division and would lose a partial
  // block. The size limit is a whole number of blocks, so padding cannot exceed it.
  PadToBlocks(image, blockBytes);
  sim::SimHost& host = programmer->host();
  host.SetWorkSpaceSize(kHostWorkSpaceBytes);
  host.SetImage(std::move(image));
  // From here on the host's image is used, since the local one has been moved from.
  sim::PagePool::Shared()->AddBacking(host.SharedImage(), geometry.PageBytes());
  for (const auto& [name, value] : job.features) host.SetFeature(name, value);
  for (const auto& [name, text] : job.strings) host.SetFeatureString(name, text);
  for (const auto& [index, value] : job.options) host.SetOption(index, value);
  programmer->board().StreamImage(&host.Image());
}

// Records the step whether it succeeds or not. A HostException becomes part of the outcome; other
// exceptions, such as a JobError from a call, leave Run and the step goes unrecorded. True means
// no exception and a result of 0.
bool JobSession::Impl::Step(JobOutcome& outcome, const std::string& name, const std::function<u32()>& call) {
  OperationOutcome op;
  op.name = name;
  if (progress) std::fprintf(stderr, "\r%-40s", name.c_str());
  try {
    op.result = call();
  } catch (const sim::HostException& e) {
    op.error = true;
    op.errorCode = e.code;
    op.errorText = e.what();
  }
  outcome.operations.push_back(op);
  return !op.error && op.result == 0;
}

// Stops at the first window with a nonzero result and returns it, so later blocks stay untouched.
// With no blocks nothing is called and the result is 0.
u32 JobSession::Impl::OverWindows(u32 blocks, u32 hostOp, const char* what,
                                  const std::function<u32(ImagePageInfo&)>& call, std::vector<u8>& buffer) {
  programmer->host().SetOperation(hostOp);
  // The host opens the stream for each step: other operations may have used the page RAM meanwhile.
  u64 state = 0, position = 0, extra = 0;
  if (job.fpga == FpgaKind::Streaming && programmer->host().MassStorageCtrl(MASS_STORAGE_QUERY, &state, &position, &extra))
    programmer->board().StreamSeek(position);
  for (u32 beg = 0; beg < blocks; beg += kWindowBlocks) {
    if (progress) std::fprintf(stderr, "\r%s block %u of %u        ", what, beg, blocks);
    ImagePageInfo window = Window(buffer, beg, std::min(kWindowBlocks, blocks - beg), blockBytes,
                                  job.fpga == FpgaKind::Streaming);
    const u32 result = call(window);
    if (result != 0) return result;
  }
  return 0;
}

// Adds an entry for each DUT in order, empty sockets too, because Run afterwards indexes the list
// by DUT.
void JobSession::Impl::CollectSockets(JobOutcome& outcome) {
  const sim::SimHost& host = programmer->host();
  for (int dut = 0; dut < kDuts; ++dut) {
    SocketOutcome socket;
    socket.dut = dut;
    socket.present = job.sockets[dut].present;
    for (const auto& report : host.FailReports())
      if (report.dutMask & (1u << dut)) socket.failures.push_back(report);
    if (const sim::NandPackage* device = programmer->Device(dut)) {
      socket.deviceTimeNs = device->DeviceTimeNs();
      socket.violations = device->Violations();
      socket.violationCount = device->ViolationCount();
    }
    outcome.sockets.push_back(socket);
  }
}

// A scheme cuts an image longer than what it programs without a word: such a job is bad input.
void JobSession::Impl::CheckImageFitsTheScheme(u32 imageBlocks) {
  const auto uses = [this](const char* name) {
    return std::find(job.operations.begin(), job.operations.end(), name) != job.operations.end();
  };
  BadBlockMgr* scheme = Algorithm().Scheme();
  // Without a scheme, or when the image is neither programmed nor verified, its length does not
  // matter.
  if (scheme == nullptr || !(uses("program") || uses("verify"))) return;
  const u32 programmed = scheme->NumBlocksProgGet();
  if (imageBlocks > programmed)
    throw JobError("the image holds " + std::to_string(imageBlocks) + " blocks; the bad-block scheme programs " +
                   std::to_string(programmed) + " of the device's " + std::to_string(records.nand.dwDevBlocks) +
                   " blocks with a bad-block limit of " + std::to_string(records.nand.dwBlkBadMax));
}

// The master is the first socket whose device is still in the job; with none left there is nothing to read.
u32 JobSession::Impl::ReadMaster(JobOutcome& outcome, u32 blocks) {
  // SocketState is asked by socket number, so DUT 1 is looked up as socket 3. A socket dropped by
  // an earlier step is passed over in favour of the next one.
  int master = 0;
  while (master < kDuts && (!job.sockets[master].present ||
                            programmer->host().SocketState(kDuts - master) != SKT_STATE_ACTIVE))
    ++master;
  if (master == kDuts) return ALG_RES_READ_FAIL;
  programmer->board().SetReadDut(master);
  FlashAlg64& paging = *FlashAlg64::FromInterface(alg);
  // Sized before the windows point into it. Blocks not reached because a read failed keep 0xFF and
  // look erased.
  outcome.readImage.assign(static_cast<std::size_t>(blocks) * blockBytes, 0xFF);
  return OverWindows(blocks, 0, "read", [&](ImagePageInfo& w) { return paging.Read(w); }, outcome.readImage);
}

JobOutcome JobSession::Impl::Run() {
  JobOutcome outcome;
  FlashAlg* flash = static_cast<FlashAlg*>(alg);
  FlashAlg64& paging = *FlashAlg64::FromInterface(alg);
  const u32 imageBlocks = static_cast<u32>(Image().size() / blockBytes);

  // Initialize returns no result, so this step can fail only through a HostException.
  bool ok = Step(outcome, "initialize", [&] {
    flash->Initialize();
    return u32{0};
  });
  // Placed before power_up, so a job refused here ends with no device powered.
  if (ok) CheckImageFitsTheScheme(imageBlocks);
  ok = ok && Step(outcome, "power_up", [&] { return flash->PowerUp(); });
  std::vector<std::vector<u32>> found(kDuts);
  if (ok) {
    // Taken right after power-up, so the report lists the blocks known bad before the operations.
    // Each block has one byte with a bit per DUT: 0x5 marks it bad on DUT 0 and DUT 2.
    const u8* info = Algorithm().PrimaryBadBlockInfo();
    for (u32 b = 0; b < records.nand.dwDevBlocks; ++b)
      for (int dut = 0; dut < kDuts; ++dut)
        if (info[b] & (1u << dut)) found[dut].push_back(b);
  }
  for (const std::string& name : job.operations) {
    // The first failed step ends the list; the clean-up after the loop still runs.
    if (!ok) break;
    if (name == "id_check") ok = Step(outcome, name, [&] { return flash->IDCheck() ? u32{0} : u32{1}; });
    if (name == "erase") ok = Step(outcome, name, [&] { return flash->Erase(); });
    if (name == "blank_check") ok = Step(outcome, name, [&] { return flash->BlankCheck(); });
    if (name == "program")
      ok = Step(outcome, name, [&] {
        return OverWindows(imageBlocks, HOST_OP_PROGRAM, "program", [&](ImagePageInfo& w) { return paging.Program(w); },
                           Image());
      });
    if (name == "verify")
      ok = Step(outcome, name, [&] {
        return OverWindows(imageBlocks, HOST_OP_VERIFY, "verify", [&](ImagePageInfo& w) { return paging.Verify(w); },
                           Image());
      });
    if (name == "read") ok = Step(outcome, name, [&] { return ReadMaster(outcome, ReadBlocks(imageBlocks)); });
  }
  // Applied even after a failed operation. The operations do not see these blocks as bad, but
  // dumps written later come from the changed device.
  for (int dut = 0; dut < kDuts; ++dut)
    for (const auto& fault : job.sockets[dut].faults)
      if (fault.kind == "grows_bad" && programmer->Device(dut) != nullptr) programmer->Device(dut)->MarkBlockBad(fault.block);
  // Two entries mean power_up was attempted, even if it failed, so power_down is due. After a
  // failed initialize there is only one.
  const bool poweredUp = outcome.operations.size() >= 2;
  if (poweredUp) Step(outcome, "power_down", [&] { return flash->PowerDown(); });
  if (progress) std::fprintf(stderr, "\r%-40s\r", "");
  CollectSockets(outcome);
  // Possible only now, as CollectSockets has just created the entries.
  for (int dut = 0; dut < kDuts; ++dut) outcome.sockets[dut].badBlocks = found[dut];
  return outcome;
}

JobSession::JobSession(const Job& job) : m_impl(std::make_unique<Impl>()) {
  m_impl->job = job;
  m_impl->Setup();
  // Drops text left by an earlier session, so the outcome's debug output belongs to this one.
  ose::DebugOutputClear();
  m_programmer = m_impl->programmer.get();
  // Records and factory must be in place before LoadModule and Connect, which bring the algorithm
  // into being.
  g_records = &m_impl->records;
  AlgoFactorySet(CreateJobAlgorithm);
  m_impl->module = ose::LoadModule(AlgModuleImage());
  if (m_impl->module == ose::kNoPid) throw JobError("the module did not start: " + ose::LastProcessFailure());
  m_impl->alg = m_programmer->host().Connect(m_impl->module);
  if (m_impl->alg == nullptr) throw JobError("the module created no algorithm");
}

// The algorithm is destructed while its module is still loaded. Impl is freed only after this
// body, so the records and the programmer outlast both.
JobSession::~JobSession() {
  if (m_impl->module != ose::kNoPid) {
    m_programmer->host().Destruct(m_impl->module);
    ose::UnloadModule();
  }
  AlgoFactorySet(nullptr);
  g_records = nullptr;
}

// The logs are fetched after the last step, so they include power_down.
JobOutcome JobSession::Run(bool progress) {
  m_impl->progress = progress;
  JobOutcome outcome = m_impl->Run();
  outcome.eventLog = m_programmer->host().EventLog();
  outcome.debugOutput = ose::DebugOutput();
  return outcome;
}

namespace {

const char* OpName(AlgorithmTypes::DEV_OP_E op) {
  switch (op) {
    case AlgorithmTypes::DEV_OP_IDCHECK: return "id_check";
    case AlgorithmTypes::DEV_OP_BLANKCHECK: return "blank_check";
    case AlgorithmTypes::DEV_OP_ERASE: return "erase";
    case AlgorithmTypes::DEV_OP_PROGRAM: return "program";
    case AlgorithmTypes::DEV_OP_VERIFY: return "verify";
    case AlgorithmTypes::DEV_OP_DEVICE: return "device";
    case AlgorithmTypes::DEV_OP_BAD_BLOCK: return "bad_block";
    case AlgorithmTypes::DEV_OP_NONE: break;
  }
  return "none";
}

void WriteText(const std::string& path, const std::string& text) {
  // Binary mode matters for read.bin: text mode would change line-end bytes on some platforms.
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw JobError("cannot write " + path);
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// Up to the highest block written on any socket, or the whole device.
u32 DumpBlocks(sim::Programmer& programmer, bool dumpAll) {
  // A count, not an index: a written page in block 5 gives 6. The maximum over the sockets makes
  // all dumps equally long; if every device is erased it is 0 and the dumps are empty.
  u32 blocks = 0;
  for (int dut = 0; dut < kDuts; ++dut) {
    const sim::NandPackage* device = programmer.Device(dut);
    if (device == nullptr) continue;
    // The first device found is enough, since all sockets are built with the same geometry.
    if (dumpAll) return device->Config().geometry.Blocks();
    for (const auto& page : device->NonErasedPages()) blocks = std::max(blocks, page.block + 1);
  }
  return blocks;
}

}  // namespace

// Call it after Run, as it reads the devices as they are now. The directory must exist, because
// opening a file does not create it.
void JobSession::WriteOutputs(const JobOutcome& outcome, const std::string& dir, bool dumpAll) {
  const u32 blocks = DumpBlocks(*m_programmer, dumpAll);
  for (int dut = 0; dut < kDuts; ++dut) {
    const sim::NandPackage* device = m_programmer->Device(dut);
    if (device == nullptr) continue;
    const std::string path = dir + "/socket-" + std::to_string(kDuts - dut) + ".bin";
    std::ofstream out(path, std::ios::binary);
    const u32 pages = device->Config().geometry.pagesPerBlock;
    // Pages are written in the order in which Setup loads a socket's contents.
    for (u32 b = 0; b < blocks; ++b)
      for (u32 p = 0; p < pages; ++p) {
        const std::vector<u8> bytes = device->ReadPageRaw(b, p);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      }
    if (!out) throw JobError("cannot write " + path);
  }
  if (!outcome.readImage.empty())
    WriteText(dir + "/read.bin", std::string(outcome.readImage.begin(), outcome.readImage.end()));
  WriteText(dir + "/eventlog.txt", Lines(outcome.eventLog));
  WriteText(dir + "/debug.txt", outcome.debugOutput);
  WriteText(dir + "/summary.json", SummaryJson(outcome));
}

std::string SummaryJson(const JobOutcome& outcome) {
  // The ordered type keeps keys in the order they are added, so summaries can be compared line by
  // line.
  nlohmann::ordered_json root;
  root["status"] = outcome.Succeeded() ? 0 : 1;
  root["operations"] = nlohmann::ordered_json::array();
  for (const auto& op : outcome.operations) {
    nlohmann::ordered_json entry{{"operation", op.name}, {"result", op.result}};
    if (op.error) entry["error"] = {{"code", op.errorCode}, {"text", op.errorText}};
    root["operations"].push_back(entry);
  }
  root["sockets"] = nlohmann::ordered_json::array();
  for (const auto& socket : outcome.sockets) {
    nlohmann::ordered_json entry{{"socket", kDuts - socket.dut}, {"dut", socket.dut}, {"present", socket.present}};
    entry["bad_blocks"] = socket.badBlocks;
    entry["failures"] = nlohmann::ordered_json::array();
    for (const auto& f : socket.failures)
      entry["failures"].push_back({{"operation", OpName(f.op)}, {"address", f.address}, {"data", f.data}});
    // The count is given apart from the texts, because the list need not hold every violation.
    entry["protocol_violations"] = {{"count", socket.violationCount}, {"first", socket.violations}};
    // Keeps fractions: 2,500,000 ns become 2.5 here, while SummaryText divides integers and prints
    // 2 ms.
    entry["device_time_ms"] = static_cast<double>(socket.deviceTimeNs) / 1e6;
    root["sockets"].push_back(entry);
  }
  return root.dump(2) + "\n";
}

namespace {
// Adds a plain "s" for any number but 1, zero included, so it suits only nouns with that plural.
std::string Counted(std::size_t n, const char* thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}
}  // namespace

std::string SummaryText(const JobOutcome& outcome) {
  std::ostringstream text;
  for (const auto& op : outcome.operations) {
    text << op.name << ": " << (op.error ? "error " + std::to_string(op.errorCode) : "result " + std::to_string(op.result));
    if (op.error) text << " (" << op.errorText << ")";
    text << "\n";
  }
  for (const auto& socket : outcome.sockets) {
    if (!socket.present) {
      text << "socket " << kDuts - socket.dut << ": empty\n";
      continue;
    }
    text << "socket " << kDuts - socket.dut << ": " << Counted(socket.badBlocks.size(), "bad block") << ", "
         << Counted(socket.failures.size(), "failure") << ", " << Counted(socket.violationCount, "protocol violation")
         << ", device time " << socket.deviceTimeNs / 1000000 << " ms\n";
    for (const auto& f : socket.failures) {
      char line[96];
      // The address holds the page in its low 12 bits and the block above them: 0x5003 is block 5,
      // page 3. The JSON summary gives the same address unsplit.
      std::snprintf(line, sizeof line, "  %s failed at block %u page %u (data 0x%04X)\n", OpName(f.op), f.address >> 12,
                    f.address & 0xFFF, f.data);
      text << line;
    }
    constexpr std::size_t kViolationsShown = 5;
    for (std::size_t i = 0; i < std::min(kViolationsShown, socket.violations.size()); ++i)
      text << "  protocol violation: " << socket.violations[i] << "\n";
    // Counts from the total, not from the list: 12 violations show five texts and then "7 more".
    if (socket.violationCount > kViolationsShown)
      text << "  ... " << socket.violationCount - kViolationsShown << " more protocol violations\n";
  }
  text << "result: " << (outcome.Succeeded() ? "OK" : "FAILED") << "\n";
  return text.str();
}

}  // namespace nandjob
