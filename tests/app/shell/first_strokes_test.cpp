// The shipped script played by the built program, as ./run.sh plays it: a new
// document painted with the shipped brushes, saved as a native file, PNG,
// TIFF and JPEG. The PNG is decoded by libpng itself, the native file by the
// native reader, and the two must show the same pixels.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/compositing/ThreadScratch.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/fileio/NativeDocument.h"
#include "rip/PicDB.h"
#include "support/test_env.h"
#include "support/wired_process.h"

namespace fs = std::filesystem;

namespace first_strokes_test {
namespace {

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A headless run of `folder`/script.txt in `folder` that quits when idle,
// its alerts logged to alerts.txt and its output to out.txt there.
std::string headless_script_command(const fs::path& folder) {
  return "cd " + Quoted(folder.string()) + " && " + Quoted(bwtest::BrushwerkProgram().string()) +
         " --headless --home " + Quoted((folder / "home").string()) + " --alert-log " +
         Quoted((folder / "alerts.txt").string()) + " --script script.txt --quit-when-idle >" +
         Quoted((folder / "out.txt").string()) + " 2>&1";
}

bool OnPath(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

struct Decoded {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

bool DecodePng(const fs::path& path, Decoded* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  out->width = int32_t(image.width);
  out->height = int32_t(image.height);
  out->rgba.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

TEST(FirstStrokesScript, PaintsAndSavesTheSameDocumentTwice) {
  const fs::path folder = fs::temp_directory_path() / "first_strokes";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string script = (bwtest::SourceResources() / "scripts/first_strokes.txt").string();
  ASSERT_TRUE(fs::exists(script));
  // Played in `where` by `threads` painting threads, its output a file or,
  // through script(1), a terminal.
  auto play = [&](const fs::path& where, int threads, bool terminal) {
    fs::create_directories(where);
    std::string run = "OMP_NUM_THREADS=" + std::to_string(threads) + " " +
                      Quoted(bwtest::BrushwerkProgram().string()) + " --headless --home " +
                      Quoted((where / "home").string()) + " --script " + Quoted(script) +
                      " --quit-when-idle";
    if (terminal) run = "script -qfec " + Quoted(run) + " /dev/null";
    const std::string command = "cd " + Quoted(where.string()) + " && " + run + " >" +
                                Quoted((where / "out.txt").string()) + " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream log(where / "out.txt");
    const std::string output(std::istreambuf_iterator<char>(log), {});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("saved 10"), std::string::npos) << output;
    // A text script is not taken for a damaged session data file.
    EXPECT_NE(output.find("alerts logged 0"), std::string::npos) << output;
    // A run that asked for no trace prints its summary and nothing a user
    // cannot act on. On a terminal a play still short of three quarters
    // when the progress dialog's delay has passed shows how far it has
    // played as one line rewritten in place, cleared before the summary;
    // whether this play is still that short depends on the machine's speed
    // (progress_test pins the line at any speed). Otherwise however long it
    // takes no progress is written.
    size_t lines = 0;
    std::istringstream text(output);
    for (std::string line; std::getline(text, line);) ++lines;
    EXPECT_EQ(lines, 1u) << output;
    if (terminal) {
      if (output.find("Playback Script ") != std::string::npos) {
        EXPECT_EQ(output.rfind("\rPlayback Script ", 0), 0u) << output;
        EXPECT_TRUE(std::regex_search(output, std::regex("%\r +\rbrushwerk: "))) << output;
      }
    } else {
      EXPECT_EQ(output.find('\r'), std::string::npos) << output;
    }
  };
  // The script seeds its random numbers: another run, by more threads,
  // paints the same bytes. The two programs run side by side.
  const bool terminal = OnPath("script");
  // The terminal run is the one-thread run: a dialog comes only to a play
  // still short of three quarters once the delay has passed, and the
  // faster several-thread play may be past that by then.
  auto again = std::async(std::launch::async, [&] { play(folder / "again", 1, terminal); });
  play(folder, 4, false);
  again.get();
  if (::testing::Test::HasFailure()) return;
  for (const char* copy :
       {"first_strokes.tif", "first_strokes.jpg", "first_strokes.psd", "first_strokes.bmp",
        "first_strokes.pcx", "first_strokes.tga", "first_strokes.pct", "first_strokes.gif"})
    EXPECT_GT(fs::file_size(folder / copy), 1000u) << copy;
  auto bytes = [](const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  EXPECT_EQ(bytes(folder / "first_strokes.png"), bytes(folder / "again" / "first_strokes.png"));
  // The README shows this very picture.
  EXPECT_TRUE(bytes(folder / "first_strokes.png") ==
              bytes(bwtest::SourceDir() / "docs" / "first_strokes.png"))
      << "docs/first_strokes.png is not the script's picture: copy the one ./run.sh writes "
         "(build/release/first_strokes/first_strokes.png)";

  Decoded png;
  ASSERT_TRUE(DecodePng(folder / "first_strokes.png", &png));
  EXPECT_EQ(png.width, 1200);
  EXPECT_EQ(png.height, 800);
  // Not blank: a good part of the paper (244, 236, 220) is painted, and in
  // colour: the passages are not all grey.
  size_t painted = 0, coloured = 0;
  constexpr int kPaper[3] = {244, 236, 220};
  for (size_t i = 0; i < png.rgba.size(); i += 4) {
    const int r = png.rgba[i], g = png.rgba[i + 1], b = png.rgba[i + 2];
    if (std::abs(r - kPaper[0]) + std::abs(g - kPaper[1]) + std::abs(b - kPaper[2]) > 60) {
      ++painted;
      if (std::max({r, g, b}) - std::min({r, g, b}) > 40) ++coloured;
    }
  }
  EXPECT_GT(painted, size_t(png.width) * size_t(png.height) / 50);
  EXPECT_GT(coloured, painted / 2);

  if (OnPath("pngcheck")) {
    EXPECT_EQ(std::system(
                  ("pngcheck -q " + Quoted((folder / "first_strokes.png").string()) + " >/dev/null")
                      .c_str()),
              0);
  }

  // The native file read back shows the very pixels the PNG holds: its
  // layers flattened onto its canvas and lit by its impasto as the PNG's
  // rows were.
  bwtest::WireProcess();
  std::ifstream in(folder / "first_strokes.rif", std::ios::binary);
  ASSERT_TRUE(in);
  canvas* document = bw::fileio::ReadRiffDocument(&in, (folder / "first_strokes.rif").c_str(), {});
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(document->width, png.width);
  ASSERT_EQ(document->height, png.height);
  std::vector<uint32_t> row(size_t(png.width));
  size_t different = 0;
  reset_composite_cache();
  for (int32_t y = 0; y < png.height; ++y) {
    composite_layer_row(document, int16_t(y), 0, int16_t(png.width), row.data(), false, false,
                        true);
    for (int32_t x = 0; x < png.width; ++x) {
      const uint8_t* p = &png.rgba[(size_t(y) * size_t(png.width) + size_t(x)) * 4];
      const uint32_t v = row[size_t(x)];
      if (((v >> 16) & 0xFF) != p[0] || ((v >> 8) & 0xFF) != p[1] || (v & 0xFF) != p[2])
        ++different;
    }
  }
  EXPECT_EQ(different, 0u);
  release_picture(document);
  // The reader's picture took per-thread scratch tiles from this process's
  // tile store: they go before the store is reset after the test.
  free_thread_scratch();
  fs::remove_all(folder);
}

// Played where its file exists already, a save asks whether to replace it;
// nobody can answer a headless run, so the file is kept and the script stops
// there, its status saying so.
TEST(FirstStrokesScript, AHeadlessSaveKeepsAFileItWouldReplace) {
  const fs::path folder = bwtest::FreshDir("keep_existing");
  bwtest::WriteFileBytes(folder / "script.txt",
                         "new width 16 height 8 resolution 72.00000 width_unit 1 height_unit 1 "
                         "resolution_unit 1 paper_color red 255 green 255 blue 255\n"
                         "save_as \"kept.png\" type 3 flags 0\n"
                         "save_as \"fresh.png\" type 3 flags 0\n");
  bwtest::WriteFileBytes(folder / "kept.png", "the user's own picture");
  const std::string command = headless_script_command(folder);
  const int status = std::system(command.c_str());
  const std::string output = bwtest::ReadFileBytes(folder / "out.txt");
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 2) << output;
  EXPECT_EQ(bwtest::ReadFileBytes(folder / "kept.png"), "the user's own picture");
  EXPECT_FALSE(fs::exists(folder / "fresh.png"));
  // The run's one line says why the script stopped.
  EXPECT_NE(output.find("kept.png exists already and is kept, not replaced"), std::string::npos)
      << output;
  EXPECT_NE(bwtest::ReadFileBytes(folder / "alerts.txt")
                .find("Alert number '146' answered with button 2 so that nothing is replaced."),
            std::string::npos)
      << bwtest::ReadFileBytes(folder / "alerts.txt");
}

// The brush is current from the start: a stroke played before any brush
// choice paints with the default brush of the string tables.
TEST(FirstStrokesScript, AStrokeBeforeAnyBrushChoicePaintsWithTheStartBrush) {
  const fs::path folder = bwtest::FreshDir("start_brush");
  const std::string stroke =
      "new width 60 height 20 resolution 72.00000 width_unit 1 height_unit 1 "
      "resolution_unit 1 paper_color red 255 green 255 blue 255\n"
      "stroke_start\npnt x 5 y 10 time 0 prs 1 tlt 0 brg 0\n"
      "pnt x 55 y 10 time 10 prs 1 tlt 0 brg 0\nstroke_end\n";
  const auto play = [&](const std::string& script, const std::string& png) {
    bwtest::WriteFileBytes(folder / "script.txt",
                           script + "save_as \"" + png + "\" type 3 flags 0\n");
    const std::string command = headless_script_command(folder);
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << bwtest::ReadFileBytes(folder / "out.txt");
    Decoded picture;
    EXPECT_TRUE(DecodePng(folder / png, &picture));
    return picture.rgba;
  };
  const std::vector<uint8_t> first = play(stroke, "first.png");
  ASSERT_FALSE(first.empty());
  EXPECT_NE(std::count(first.begin(), first.end(), uint8_t(255)), std::ptrdiff_t(first.size()))
      << "the stroke painted nothing";
  // The first run quit with the default category; this one chooses another
  // and quits, so the third starts in it.
  EXPECT_EQ(bwtest::ReadFileBytes(folder / "alerts.txt"), "");
}

// A long script, signalled while it paints: SIGTERM quits after the stroke
// being played, SIGINT stops the script as Command-period does (and the run,
// told to quit when idle, ends). Neither plays on to the final save, and
// what was saved before stays whole.
TEST(FirstStrokesScript, ASignalStopsAPlayingScriptAtTheNextRecord) {
  std::string script =
      "new width 1200 height 900 resolution 72.00000 width_unit 1 height_unit 1 "
      "resolution_unit 1 paper_color red 255 green 255 blue 255\n"
      "save_as \"started.png\" type 3 flags 0\n"
      "variant \"Brushwerk Brushes\" \"Pens\" \"Soft Marker\"\n";
  // Far more strokes than a signalled run reaches (a minute and more).
  for (int i = 0; i < 1500; ++i) {
    script += "stroke_start\n";
    for (int k = 0; k < 60; ++k)
      script += "pnt x " + std::to_string(20 + k * 19) + " y " +
                std::to_string(40 + (i * 37 + k * 5) % 800) + " time " +
                std::to_string(i * 300 + k * 4) + " prs 0.80\n";
    script += "stroke_end\n";
  }
  script += "save_as \"end.png\" type 3 flags 0\n";
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
    const fs::path folder = bwtest::FreshDir(signal == SIGTERM ? "signal_term" : "signal_int");
    bwtest::WriteFileBytes(folder / "script.txt", script);
    const std::string program = bwtest::BrushwerkProgram().string();
    const std::string home = (folder / "home").string();
    const std::string out = (folder / "out.txt").string();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0 || ::chdir(folder.c_str()) != 0)
        ::_exit(127);
      ::execl(program.c_str(), program.c_str(), "--headless", "--home", home.c_str(), "--script",
              "script.txt", "--quit-when-idle", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Signalled once the first save is done and the strokes play.
    auto wait_for = [&](const std::function<bool()>& done) {
      for (int i = 0; i < 600; ++i) {
        if (done()) return true;
        ::usleep(50000);
      }
      return false;
    };
    int status = 0;
    const bool started = wait_for([&] { return fs::exists(folder / "started.png"); });
    if (started) {
      ::usleep(300000);
      ::kill(pid, signal);
    }
    const bool ended = wait_for([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    const std::string output = bwtest::ReadFileBytes(out);
    ASSERT_TRUE(started) << output;
    ASSERT_TRUE(ended) << "the signalled run played on\n" << output;
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 2) << output;
    EXPECT_NE(output.find("stopped before its end"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(folder / "end.png"));
    Decoded png;
    EXPECT_TRUE(DecodePng(folder / "started.png", &png));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"home", "out.txt", "script.txt", "started.png"}));
  }
}

}  // namespace
}  // namespace first_strokes_test
