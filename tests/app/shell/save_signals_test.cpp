// A signal while the built program saves a large document: the save
// finishes (or rolls back whole), the script stops with status 2, and the
// file is the old one or the new one, whole, with no temporary beside it;
// what a killed save leaves goes at the next run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/registry/FormatRegistry.h"
#include "platform/os/save_file.h"
#include "support/picture_pixels.h"
#include "support/test_env.h"
#include "support/wired_process.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace save_signals_test {
namespace {

constexpr const char* kNewDocument =
    "new width 2000 height 2000 resolution 72.00000 width_unit 1 height_unit 1 resolution_unit 1 "
    "paper_color red 255 green 0 blue 0\n"
    "save_as \"big.tif\" type 2 flags 0\n";
// A pencil line across the opened file, the save over it, then strokes
// enough that a signal coming after the save still meets a playing script.
std::string SaveScript() {
  std::string script =
      "variant \"Brushwerk Brushes\" \"Pencils and Chalk\" \"Sharp Pencil\"\n"
      "color red 0 green 0 blue 255\n"
      "stroke_start\npnt x 10.00 y 10.00 time 0 prs 0.80\n"
      "pnt x 1900.00 y 1900.00 time 40 prs 0.80\nstroke_end\n"
      "save\n";
  for (int i = 0; i < 60; ++i)
    script += "stroke_start\npnt x 20.00 y " + std::to_string(20 + i) +
              ".00 time 0 prs 0.50\npnt x 900.00 y " + std::to_string(20 + i) +
              ".00 time 40 prs 0.50\nstroke_end\n";
  return script;
}

struct PlayingRun {
  pid_t pid = -1;
  fs::path output;
};

// brushwerk plays `script` in `folder` on the files `files`.
PlayingRun Start(const fs::path& folder, const std::string& script,
                 const std::vector<std::string>& files) {
  PlayingRun run;
  run.output = folder / "out.txt";
  const std::string program = bwtest::BrushwerkProgram().string();
  const std::string home = (folder / "home").string();
  std::vector<std::string> args = {program,    "--headless", "--home",          home,
                                   "--script", script,       "--quit-when-idle"};
  args.insert(args.end(), files.begin(), files.end());
  run.pid = ::fork();
  if (run.pid == 0) {
    const int fd = ::open(run.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0 || ::chdir(folder.c_str()) != 0)
      ::_exit(127);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return run;
}

bool Ended(const PlayingRun& run, int* status, double seconds) {
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000));
  while (Clock::now() < until) {
    if (::waitpid(run.pid, status, WNOHANG) == run.pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::kill(run.pid, SIGKILL);
  ::waitpid(run.pid, status, 0);
  return false;
}

bool HoldsTemporary(const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder))
    if (bw::platform::IsSaveTemporaryName(e.path().filename())) return true;
  return false;
}

// Waits for a save's temporary to appear; the time it did, or none.
bool TemporaryAppears(const PlayingRun& run, const fs::path& folder, Clock::time_point* at) {
  const Clock::time_point until = Clock::now() + std::chrono::seconds(120);
  while (Clock::now() < until) {
    if (HoldsTemporary(folder)) {
      *at = Clock::now();
      return true;
    }
    int status = 0;
    if (::waitpid(run.pid, &status, WNOHANG) == run.pid) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return false;
}

// The pixels of the TIFF at `path`, empty when it does not read.
std::vector<uint32_t> Pixels(const fs::path& path) {
  const ImageFormat* tiff = image_format_for_code(kSaveTiff);
  if (tiff == nullptr) return {};
  const FormatOpenResult opened = tiff->open(path.string(), FormatOpenOptions{});
  if (opened.document == nullptr) return {};
  std::vector<uint32_t> pixels = bwtest::PicturePixels(opened.document);
  release_picture(opened.document);
  for (uint32_t& p : pixels) p &= 0x00FFFFFFu;
  return pixels;
}

TEST(SaveSignals, ASignalDuringASaveLeavesTheOldFileOrTheNewOneWhole) {
  bwtest::WireProcess();
  const fs::path folder = bwtest::FreshDir("save_signals");
  bwtest::WriteFileBytes(folder / "new.txt", kNewDocument);
  bwtest::WriteFileBytes(folder / "save.txt", SaveScript());
  int status = 0;
  ASSERT_TRUE(Ended(Start(folder, "new.txt", {}), &status, 120));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string old_bytes = bwtest::ReadFileBytes(folder / "big.tif");
  const std::vector<uint32_t> old_pixels = Pixels(folder / "big.tif");
  ASSERT_FALSE(old_pixels.empty());

  // Unsignalled, for the new file's pixels and the save's length.
  PlayingRun run = Start(folder, "save.txt", {"big.tif"});
  Clock::time_point began;
  ASSERT_TRUE(TemporaryAppears(run, folder, &began));
  while (HoldsTemporary(folder)) std::this_thread::sleep_for(std::chrono::microseconds(500));
  const double save_seconds = std::chrono::duration<double>(Clock::now() - began).count();
  ASSERT_TRUE(Ended(run, &status, 120));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << bwtest::ReadFileBytes(run.output);
  const std::vector<uint32_t> new_pixels = Pixels(folder / "big.tif");
  ASSERT_FALSE(new_pixels.empty());
  ASSERT_NE(new_pixels, old_pixels);

  // At the save's start, within it, and as it ends.
  const struct {
    int signal;
    double part;
  } signals[] = {{SIGINT, 0.0}, {SIGTERM, 0.3}, {SIGINT, 0.6}, {SIGTERM, 0.95}};
  for (const auto& [signal, part] : signals) {
    SCOPED_TRACE(std::string(signal == SIGINT ? "SIGINT" : "SIGTERM") + " at " +
                 std::to_string(part));
    bwtest::WriteFileBytes(folder / "big.tif", old_bytes);
    run = Start(folder, "save.txt", {"big.tif"});
    ASSERT_TRUE(TemporaryAppears(run, folder, &began));
    std::this_thread::sleep_until(began +
                                  std::chrono::microseconds(int64_t(part * save_seconds * 1e6)));
    ::kill(run.pid, signal);
    ASSERT_TRUE(Ended(run, &status, 120)) << "the signalled run played on";
    const std::string output = bwtest::ReadFileBytes(run.output);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 2) << output;
    EXPECT_FALSE(HoldsTemporary(folder));
    const std::vector<uint32_t> pixels = Pixels(folder / "big.tif");
    EXPECT_TRUE(pixels == old_pixels || pixels == new_pixels);
  }

  // SIGKILL midway leaves the hidden temporary and the old file whole; the
  // next run that opens the file removes the temporary. The kill lands as
  // soon as the temporary is seen: a fraction of the unsignalled run's time
  // may already be past the commit on a busy machine, so a run whose save
  // ended before the kill is tried again.
  bool killed_midway = false;
  for (int attempt = 0; attempt < 5 && !killed_midway; ++attempt) {
    bwtest::WriteFileBytes(folder / "big.tif", old_bytes);
    run = Start(folder, "save.txt", {"big.tif"});
    ASSERT_TRUE(TemporaryAppears(run, folder, &began));
    ::kill(run.pid, SIGKILL);
    ::waitpid(run.pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    killed_midway = HoldsTemporary(folder);
  }
  ASSERT_TRUE(killed_midway) << "every save ended before the kill reached it";
  bwtest::WriteFileBytes(folder / "look.txt", "color red 0 green 0 blue 255\n");
  ASSERT_TRUE(Ended(Start(folder, "look.txt", {"big.tif"}), &status, 120));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(HoldsTemporary(folder));
  EXPECT_EQ(Pixels(folder / "big.tif"), old_pixels);
}

}  // namespace
}  // namespace save_signals_test
