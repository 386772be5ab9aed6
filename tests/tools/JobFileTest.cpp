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
