// Runs one job on the simulated programmer: job settings from a job file or the command line, the image
// from a file, the host's usual order of operations; writes each socket's device contents, the event log and
// a summary.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "ExitStatus.h"
#include "JobFile.h"
#include "JobRunner.h"

namespace {

struct Arguments {
  std::string jobFile;
  std::string image;
  std::vector<std::string> settings;
  std::string outDir;
  std::string dump;
};

nandjob::Job JobFrom(const Arguments& args) {
  nandjob::Job job = args.jobFile.empty() ? nandjob::DefaultJob() : nandjob::ReadJobFile(args.jobFile);
  if (!args.image.empty()) job.image = args.image;
  for (const auto& setting : args.settings) nandjob::ApplySetting(job, setting);
  if (!args.dump.empty() && args.dump != "all") throw nandjob::JobError("--dump takes only \"all\"");
  return job;
}

// Before the job: a job that programmed its devices must not lose its results to an unwritable directory.
void PrepareOutDir(const std::string& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error || !std::filesystem::is_directory(dir, error) || access(dir.c_str(), W_OK | X_OK) != 0)
    throw nandjob::JobError("--out " + dir + " is not a directory that can be written");
}

int Run(const Arguments& args) {
  const nandjob::Job job = JobFrom(args);
  if (!args.outDir.empty()) PrepareOutDir(args.outDir);
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = session.Run(isatty(STDERR_FILENO) != 0);
  if (!args.outDir.empty()) session.WriteOutputs(outcome, args.outDir, args.dump == "all");
  std::fputs(nandjob::SummaryText(outcome).c_str(), stdout);
  return outcome.Succeeded() ? nandjob::kExitOk : nandjob::kExitFailed;
}
}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Runs one job on the simulated NAND gang programmer (the built-in default job without arguments)."};
  Arguments args;
  app.add_option("job", args.jobFile, "job file (JSON)")->check(CLI::ExistingFile);
  app.add_option("--image", args.image, "the image, in the device's page layout (page data then spare)");
  app.add_option("--set", args.settings, "a special feature, NAME=VALUE (repeatable)");
  app.add_option("--out", args.outDir, "directory for the device contents, event log and summary");
  app.add_option("--dump", args.dump, "\"all\": dump whole devices, not only up to the highest block written");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? nandjob::kExitOk : nandjob::kExitBadInput;
  }
  return nandjob::ExitStatusOf([&args] { return Run(args); });
}
