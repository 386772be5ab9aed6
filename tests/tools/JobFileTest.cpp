#include <gtest/gtest.h>

#include "JobFile.h"

namespace {
using nandjob::JobError;
using nandjob::ParseJobText;

TEST(Job, AFullJobFile) {
  const auto job = ParseJobText(R"({
    "image": "img.bin", "fpga": "streaming",
    "features": {"Bad block handling type": 66, "Verify Level": "0x32"},
    "strings": {"Name": "x"},
    "operations": ["program", "verify", "read"],
    "sockets": [{"bad_blocks": [1, 7], "faults": [{"kind": "program_fail", "block": 9, "page": 2}]}, null,
                {"contents": "m.bin"}],
    "device": {"bus_width": 8, "blocks": 64, "dies": 2},
    "options": {"8": 1}
  })", "job.json");
  EXPECT_EQ(job.image, "img.bin");
  EXPECT_EQ(job.fpga, nandjob::FpgaKind::Streaming);
  EXPECT_EQ(job.features.at("Bad block handling type"), 66u);
  EXPECT_EQ(job.features.at("Verify Level"), 50u);
  EXPECT_EQ(job.strings.at("Name"), "x");
  EXPECT_EQ(job.operations, (std::vector<std::string>{"program", "verify", "read"}));
  EXPECT_TRUE(job.sockets[0].present);
  EXPECT_EQ(job.sockets[0].badBlocks, (std::vector<u32>{1, 7}));
  ASSERT_EQ(job.sockets[0].faults.size(), 1u);
  EXPECT_EQ(job.sockets[0].faults[0].kind, "program_fail");
  EXPECT_EQ(job.sockets[0].faults[0].block, 9u);
  EXPECT_EQ(job.sockets[0].faults[0].page, 2u);
  EXPECT_FALSE(job.sockets[1].present);
  EXPECT_EQ(job.sockets[2].contents, "m.bin");
  EXPECT_FALSE(job.sockets[3].present);
  EXPECT_EQ(*job.device.busWidth, 8u);
  EXPECT_EQ(*job.device.dies, 2u);
  EXPECT_FALSE(job.device.mainBytes.has_value());
  EXPECT_TRUE(job.options.at(8));
}

TEST(Job, DefaultsWhenTheFileSaysLittle) {
  const auto job = ParseJobText("{}", "j");
  EXPECT_EQ(job.operations, (std::vector<std::string>{"erase", "blank_check", "program", "verify"}));
  for (const auto& socket : job.sockets) EXPECT_TRUE(socket.present);
  EXPECT_EQ(job.fpga, nandjob::FpgaKind::Standard);
  EXPECT_FALSE(job.device.Any());
}

TEST(Job, BadInputIsNamed) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"{", "not a valid job file"},
      {"[]", "holds one object"},
      {R"({"fpga": "fast"})", "\"fpga\" must be"},
      {R"({"features": {"X": -1}})", "\"features.X\" must be a number"},
      {R"({"features": {"X": "12a"}})", "\"features.X\" must be a number"},
      {R"({"operations": ["burn"]})", "unknown operation \"burn\""},
      {R"({"sockets": [{"faults": [{"kind": "melt"}]}]})", "unknown fault kind \"melt\""},
      {R"({"sockets": [{}, {}, {}, {}, {}]})", "up to four"},
      {R"({"device": {"bus_width": 32}})", "bus_width must be 8 or 16"},
      {R"({"device": {"main_bytes": 4294967280}})", "\"device\".main_bytes is 4294967280; it must be 1 to 16384"},
      {R"({"device": {"main_bytes": 2147483647}})", "\"device\".main_bytes is 2147483647; it must be 1 to 16384"},
      {R"({"device": {"spare_bytes": 4096}})", "\"device\".spare_bytes is 4096; it must be 0 to 2048"},
      {R"({"device": {"pages_per_block": 0}})", "\"device\".pages_per_block is 0; it must be 1 to 1024"},
      {R"({"device": {"blocks": 4294967295}})", "\"device\".blocks is 4294967295; it must be 1 to 16777216"},
      {R"({"device": {"dies": 16}})", "\"device\".dies is 16; it must be 1 to 4"},
      {R"({"device": {"blocks": 1e400}})", "j: not a valid job file: a number is too large for any setting"},
      {R"({"colour": 1})", "unknown key \"colour\""},
  };
  for (const auto& c : cases) {
    try {
      ParseJobText(c.text, "j");
      ADD_FAILURE() << c.text;
    } catch (const JobError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

TEST(Job, SetOverridesFeatures) {
  auto job = nandjob::DefaultJob();
  nandjob::ApplySetting(job, "Verify Level=25");
  nandjob::ApplySetting(job, "Label=abc");
  EXPECT_EQ(job.features.at("Verify Level"), 25u);
  EXPECT_EQ(job.strings.at("Label"), "abc");
  EXPECT_THROW(nandjob::ApplySetting(job, "novalue"), JobError);
}

}  // namespace
