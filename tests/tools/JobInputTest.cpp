// Files and faults a job names are checked against the device before anything is read or built.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "ExitStatus.h"
#include "JobFile.h"
#include "JobRunner.h"

namespace {
using nandjob::Job;
using nandjob::JobError;

constexpr u64 kDeviceBytes = 64ull * 8 * 528;

Job SmallDeviceJob() {
  return nandjob::ParseJobText(
      R"({"device": {"bus_width": 8, "main_bytes": 512, "spare_bytes": 16, "pages_per_block": 8, "blocks": 64}})",
      "job.json");
}

// A file of `bytes` bytes that need not take the disk space (sparse where the file system can).
std::string FileOf(const std::string& name, u64 bytes) {
  const std::string path = (std::filesystem::temp_directory_path() / ("nandjob-input-" + name)).string();
  std::ofstream(path, std::ios::binary | std::ios::trunc).close();
  std::filesystem::resize_file(path, bytes);
  return path;
}

std::string Refusal(const Job& job) {
  try {
    nandjob::JobSession session(job);
  } catch (const JobError& e) {
    return e.what();
  }
  return "";
}

TEST(JobInput, FilesLargerThanTheDeviceAreRefusedByTheirSizeNamingFileAndSizes) {
  const std::string huge = FileOf("huge", 6ull << 30);
  const std::string onePageTooMany = FileOf("one-page-too-many", kDeviceBytes + 528);
  struct Case {
    const char* name;
    std::string image, contents;
    std::string message;
  };
  const Case cases[] = {
      {"a 6 GB image", huge, "", "image " + huge + " holds 6442450944 bytes; the device holds " + std::to_string(kDeviceBytes)},
      {"a 6 GB contents file", "", huge,
       "\"sockets[1].contents\" " + huge + " holds 6442450944 bytes; the device holds " + std::to_string(kDeviceBytes)},
      {"contents one page longer than the device", "", onePageTooMany,
       "\"sockets[1].contents\" " + onePageTooMany + " holds " + std::to_string(kDeviceBytes + 528) +
           " bytes; the device holds " + std::to_string(kDeviceBytes)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job job = SmallDeviceJob();
    job.image = c.image;
    job.sockets[1].contents = c.contents;
    EXPECT_EQ(Refusal(job), c.message);
  }
  std::filesystem::remove(huge);
  std::filesystem::remove(onePageTooMany);
}

TEST(JobInput, FlipsAreBoundedByThePage) {
  for (u32 count : {528u, 529u, 4294967295u}) {
    Job job = SmallDeviceJob();
    job.sockets[0].faults = {{"bit_flips", 3, 5, count}};
    const std::string refusal = Refusal(job);
    if (count <= 528)
      EXPECT_EQ(refusal, "") << count;
    else
      EXPECT_EQ(refusal, "\"sockets[0].faults\": bit_flips count " + std::to_string(count) +
                             " is more than the page's 528 bytes");
  }
}

// Each value within its own bound, their product not.
TEST(JobInput, DeviceSizesAreCheckedBeforeTheyAreComputedIn32Bits) {
  Job job = SmallDeviceJob();
  job.device.mainBytes = 16384;
  job.device.pagesPerBlock = 1024;
  job.device.blocks = 32768;
  EXPECT_EQ(Refusal(job), "\"device\": 33554432 pages; a NAND device has at most 16777216");
  job.device.blocks = 16384;
  EXPECT_EQ(Refusal(job), "\"device\": 275146342400 bytes; at most 4294967295 can be simulated");
}

// What the job's run throws becomes the exit status: a broken host contract is the program's own fault.
TEST(JobInput, ExitStatusTellsBadInputFromAnInternalFault) {
  EXPECT_EQ(nandjob::ExitStatusOf([] { return nandjob::kExitFailed; }), nandjob::kExitFailed);
  EXPECT_EQ(nandjob::ExitStatusOf([]() -> int { throw JobError("bad"); }), nandjob::kExitBadInput);
  EXPECT_EQ(nandjob::ExitStatusOf([]() -> int { throw std::logic_error("MemFree of memory the host never handed out"); }),
            nandjob::kExitInternalFault);
}

}  // namespace
