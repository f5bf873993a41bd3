// The failures a user meets on the command line, through the built
// programs: each is one line "<program>: <file>[:<line>]: <reason>" on
// stderr, a non-zero exit, and no file written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/png/PngFiles.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/SessionDataFile.h"
#include "app/scripts/ScriptText.h"
#include "rip/PicDB.h"
#include "support/saved_file.h"
#include "support/test_env.h"
#include "support/wired_process.h"

namespace fs = std::filesystem;

namespace headless_runner_test {
namespace {

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct ProgramRun {
  int status = -1;
  std::vector<std::string> errors;  // the lines of stderr
  std::string output;
};

// Runs `arguments` after `program` in `folder`.
ProgramRun RunIn(const fs::path& folder, const fs::path& program, const std::string& arguments) {
  const std::string command = "cd " + Quoted(folder.string()) + " && ASAN_OPTIONS=detect_leaks=0 " +
                              Quoted(program.string()) + " " + arguments + " >" +
                              Quoted((folder / ".out").string()) + " 2>" +
                              Quoted((folder / ".err").string());
  ProgramRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::istringstream err(bwtest::ReadFileBytes(folder / ".err"));
  for (std::string line; std::getline(err, line);) run.errors.push_back(line);
  run.output = bwtest::ReadFileBytes(folder / ".out");
  fs::remove(folder / ".out");
  fs::remove(folder / ".err");
  return run;
}

// The files of `folder`, names only.
std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Be(uint32_t v, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out += char((v >> (8 * i)) & 0xFF);
  return out;
}

// A Photoshop-format header of a 4 x 4 RGB image of `depth` bits, without
// its data.
std::string PsdHeader(int depth) {
  return "8BPS" + Be(1, 2) + std::string(6, '\0') + Be(3, 2) + Be(4, 4) + Be(4, 4) +
         Be(uint32_t(depth), 2) + Be(3, 2) + Be(0, 4) + Be(0, 4) + Be(0, 4) + Be(0, 2);
}

struct BadFile {
  const char* name;
  std::string bytes;   // written as the file; "/" makes a folder; "-" nothing
  const char* reason;  // what the reason must say
};

std::vector<BadFile> BadFiles() {
  return {
      {"missing.rif", "-", "no such file"},
      {"folder.rif", "/", "not a regular file"},
      {"empty.rif", "", "not a file this program can open"},
      {"garbage.rif", std::string(300, '\x5a'), "not a file this program can open"},
      {"empty.png", "", "not a file this program can open"},
      {"cut.png", "\x89PNG\r\n\x1a\n" + Be(13, 4) + "IHDR" + Be(4, 4), "damaged"},
      {"deep.psd", PsdHeader(16), "8 bits per channel"},
  };
}

void MakeBadFile(const fs::path& folder, const BadFile& f) {
  if (f.bytes == "-") return;
  if (f.bytes == "/") {
    fs::create_directories(folder / f.name);
    return;
  }
  bwtest::WriteFileBytes(folder / f.name, f.bytes);
}

// One line naming the file and the reason, and no alert number.
void ExpectOneLine(const ProgramRun& run, const std::string& head, const char* reason) {
  ASSERT_EQ(run.errors.size(), 1u) << run.output;
  const std::string& line = run.errors[0];
  EXPECT_EQ(line.rfind(head, 0), 0u) << line;
  EXPECT_NE(line.find(reason), std::string::npos) << line;
  EXPECT_EQ(line.find("alert"), std::string::npos) << line;
  EXPECT_EQ(line.find("memory"), std::string::npos) << line;
  EXPECT_EQ(line.find('~'), std::string::npos) << line;  // a text the tables lack
}

TEST(HeadlessFailures, BrushwerkNamesTheFileThatCannotBeOpened) {
  const fs::path folder = bwtest::FreshDir("runner_open");
  const fs::path home = bwtest::FreshDir("runner_home");
  // A script that would write a file: a file named that cannot be opened
  // ends the run before it plays.
  bwtest::WriteFileBytes(folder / "save.txt",
                         "new width 8 height 8 resolution 72.00000 width_unit 1 height_unit 1 "
                         "resolution_unit 1 paper_color red 255 green 255 blue 255\n"
                         "save_as \"written.png\" type 3 flags 0\n");
  for (const BadFile& f : BadFiles()) {
    SCOPED_TRACE(f.name);
    MakeBadFile(folder, f);
    const std::vector<std::string> before = Listing(folder);
    const ProgramRun run = RunIn(folder, bwtest::BrushwerkProgram(),
                                 "--headless --home " + Quoted(home.string()) + " --alert-log " +
                                     Quoted((home / "log.txt").string()) +
                                     " --feature ft_RIFF --feature ft_PNG --feature ft_PhotoShop "
                                     "--quit-when-idle --script save.txt " +
                                     Quoted(f.name));
    EXPECT_EQ(run.status, 4);
    ExpectOneLine(run, "brushwerk: " + std::string(f.name) + ": ", f.reason);
    EXPECT_EQ(Listing(folder), before);
  }
}

// The program reopens its own files in the default configuration; the
// essentials one refuses them, each format by name, whether chosen on the
// command line or in the environment.
TEST(HeadlessFailures, AFormatTheConfigurationLeavesOffIsRefusedByName) {
  const fs::path folder = bwtest::FreshDir("runner_configuration");
  const fs::path home = bwtest::FreshDir("runner_home");
  bwtest::WriteFileBytes(folder / "make.txt",
                         "new width 8 height 8 resolution 72.00000 width_unit 1 height_unit 1 "
                         "resolution_unit 1 paper_color red 255 green 255 blue 255\n"
                         "save_as \"x.rif\" type 1 flags 0\n"
                         "save_as \"x.psd\" type 4 flags 0\n");
  const std::string run_in_home = "--headless --home " + Quoted(home.string()) + " ";
  ASSERT_EQ(
      RunIn(folder, bwtest::BrushwerkProgram(), run_in_home + "--script make.txt --quit-when-idle")
          .status,
      0);
  const struct {
    const char* before;  // the environment and the options before the file
    const char* file;
    int status;
    const char* line;  // null: no line on stderr
  } cases[] = {
      {"", "x.rif", 0, nullptr},
      {"", "x.psd", 0, nullptr},
      {"--configuration full ", "x.rif", 0, nullptr},
      {"--configuration essentials ", "x.rif", 4,
       "brushwerk: x.rif: RIF files are not opened in the essentials configuration"},
      {"--configuration essentials ", "x.psd", 4,
       "brushwerk: x.psd: PSD files are not opened in the essentials configuration"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.before) + c.file);
    const ProgramRun run = RunIn(folder, bwtest::BrushwerkProgram(),
                                 run_in_home + c.before + c.file + " --quit-when-idle");
    EXPECT_EQ(run.status, c.status);
    const std::vector<std::string> expected =
        c.line != nullptr ? std::vector<std::string>{c.line} : std::vector<std::string>{};
    EXPECT_EQ(run.errors, expected);
  }
  // The environment names the configuration when the command line does
  // not; a name of neither is a usage error.
  setenv("BRUSHWERK_CONFIGURATION", "essentials", 1);
  const ProgramRun reduced =
      RunIn(folder, bwtest::BrushwerkProgram(), run_in_home + "x.psd --quit-when-idle");
  EXPECT_EQ(reduced.status, 4);
  setenv("BRUSHWERK_CONFIGURATION", "reduced", 1);
  const ProgramRun wrong =
      RunIn(folder, bwtest::BrushwerkProgram(), run_in_home + "x.psd --quit-when-idle");
  unsetenv("BRUSHWERK_CONFIGURATION");
  EXPECT_EQ(wrong.status, 2);
  ASSERT_FALSE(wrong.errors.empty());
  EXPECT_EQ(wrong.errors[0],
            "brushwerk: BRUSHWERK_CONFIGURATION needs essentials or full, not 'reduced'");
}

TEST(HeadlessFailures, FmtcliNamesTheFileThatCannotBeOpenedOrWritten) {
  const fs::path folder = bwtest::FreshDir("fmtcli_open");
  const fs::path fmtcli = bwtest::BrushwerkProgram().parent_path() / "fmtcli";
  for (const BadFile& f : BadFiles()) {
    SCOPED_TRACE(f.name);
    MakeBadFile(folder, f);
    const std::vector<std::string> before = Listing(folder);
    const ProgramRun run =
        RunIn(folder, fmtcli, "convert " + Quoted(f.name) + " out.tif --format tiff");
    EXPECT_EQ(run.status, 1);
    ExpectOneLine(run, "fmtcli: " + std::string(f.name) + ": ", f.reason);
    EXPECT_EQ(Listing(folder), before);
  }
  // An output folder that does not exist is named as such.
  bwtest::WriteFileBytes(folder / "in.psd", PsdHeader(8) + std::string(3 * 4 * 4, '\x40'));
  ASSERT_EQ(RunIn(folder, fmtcli, "open in.psd").status, 0);
  const ProgramRun run = RunIn(folder, fmtcli, "convert in.psd nowhere/out.tif --format tiff");
  EXPECT_EQ(run.status, 1);
  ExpectOneLine(run, "fmtcli: nowhere/out.tif: ", "no such file or folder");
}

// Files cut short or damaged, one of each format, written by the program's
// own writers and then cut to 70%, their middle overwritten, or their
// header garbled where that is what the reader can tell: both programs
// refuse to go on with them, in one line that names the file and the
// damage, and write nothing.
TEST(HeadlessFailures, FilesCutShortOrDamagedAreDamagedInBothPrograms) {
  const fs::path folder = bwtest::FreshDir("runner_cut");
  const fs::path home = bwtest::FreshDir("runner_cut_home");
  const fs::path fmtcli = bwtest::BrushwerkProgram().parent_path() / "fmtcli";
  canvas* c = NewPicture(40, 48, (folder / "noise.png").c_str(), 0xFF000000u, false);
  ASSERT_NE(c, nullptr);
  std::vector<uint32_t> row(48);
  uint32_t seed = 3;
  for (int32_t y = 0; y < 40; ++y) {
    for (uint32_t& v : row) v = 0xFF000000u | (seed = seed * 1103515245u + 12345u) >> 8;
    WritePictureRow(colour_plane_of(c), y, 0, 48, row.data());
  }
  ASSERT_EQ(bwtest::SaveDocument(c, write_png_file, false, false), 0);
  release_picture(c);
  enum Damage { kCut, kMiddle, kHeader };
  const struct {
    const char* format;
    const char* name;
    Damage damage;
  } cases[] = {{"png", "cut.png", kCut},         {"jpeg", "cut.jpg", kCut},
               {"tiff", "cut.tif", kCut},        {"psd", "cut.psd", kCut},
               {"bmp", "cut.bmp", kCut},         {"gif", "cut.gif", kCut},
               {"native", "cut.rif", kCut},      {"png", "middle.png", kMiddle},
               {"jpeg", "middle.jpg", kMiddle},  {"gif", "middle.gif", kMiddle},
               {"tiff", "header.tif", kHeader},  {"bmp", "header.bmp", kHeader},
               {"native", "header.rif", kHeader}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_EQ(
        RunIn(folder, fmtcli, std::string("convert noise.png whole --format ") + k.format).status,
        0);
    std::string bytes = bwtest::ReadFileBytes(folder / "whole");
    fs::remove(folder / "whole");
    if (k.damage == kCut) {
      bytes.resize(bytes.size() * 7 / 10);
    } else {
      const size_t from = k.damage == kMiddle ? bytes.size() / 2 : 6;
      for (size_t i = from; i < from + 24 && i < bytes.size(); ++i)
        bytes[i] = k.damage == kMiddle ? char(0xFF) : char(bytes[i] ^ 0xA5);
    }
    bwtest::WriteFileBytes(folder / k.name, bytes);
    const std::vector<std::string> before = Listing(folder);
    const ProgramRun converted =
        RunIn(folder, fmtcli, "convert " + std::string(k.name) + " out.png --format png");
    EXPECT_EQ(converted.status, 1);
    ExpectOneLine(converted, "fmtcli: " + std::string(k.name) + ": ", "damaged");
    const ProgramRun opened =
        RunIn(folder, bwtest::BrushwerkProgram(),
              "--headless --home " + Quoted(home.string()) + " --alert-log " +
                  Quoted((home / "log.txt").string()) +
                  " --feature ft_RIFF --feature ft_PNG --feature ft_PhotoShop --feature ft_TIFF"
                  " --feature ft_JPEG --feature ft_BMP --feature ft_GIF --quit-when-idle " +
                  k.name);
    EXPECT_EQ(opened.status, 4);
    ExpectOneLine(opened, "brushwerk: " + std::string(k.name) + ": ", "damaged");
    EXPECT_EQ(Listing(folder), before);
    EXPECT_EQ(bwtest::ReadFileBytes(folder / k.name), bytes);
  }
}

TEST(HeadlessFailures, ScriptFailuresSayTheLineAndTheReason) {
  const fs::path folder = bwtest::FreshDir("runner_script");
  const fs::path home = bwtest::FreshDir("runner_home");
  const std::string new_document =
      "new width 8 height 8 resolution 72.00000 width_unit 1 height_unit 1 resolution_unit 1 "
      "paper_color red 255 green 255 blue 255\n";
  const struct {
    const char* text;
    const char* head;
    const char* reason;
  } cases[] = {
      {"frobnicate 1 2\n", "brushwerk: s.txt:2: ", "does not know: frobnicate"},
      {"save_as \"nowhere/x.png\" type 3 flags 0\n",
       "brushwerk: s.txt:2: ", "nowhere/x.png (no such file or folder)"},
      {"save_as \"/x.png\" type 3 flags 0\n",
       "brushwerk: s.txt:2: ", "stopped before its end: permission denied: /x.png is outside"},
      // A line that ends early names the field it lacks.
      {"new width 8 height 8\n",
       "brushwerk: s.txt:2: ", "A field of the script line is missing: resolution"},
      // A brush the library lacks is named.
      {"variant \"Brushwerk Brushes\" \"Watercolour\" \"No Such Brush\"\n", "brushwerk: s.txt:2: ",
       "stopped before its end: There is no brush variant named \"Watercolour/No Such Brush\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    bwtest::WriteFileBytes(folder / "s.txt", new_document + c.text);
    const std::vector<std::string> before = Listing(folder);
    const ProgramRun run =
        RunIn(folder, bwtest::BrushwerkProgram(),
              "--headless --home " + Quoted(home.string()) + " --alert-log " +
                  Quoted((home / "log.txt").string()) + " --quit-when-idle --script s.txt");
    EXPECT_EQ(run.status, 2);
    ExpectOneLine(run, c.head, c.reason);
    EXPECT_EQ(Listing(folder), before);
  }
}

// A save whose bytes the file system refuses (a file-size limit stands in
// for a full disk) is one line in either program: brushwerk names the
// script's line, the file and why; fmtcli the file and why. Nothing is left
// behind.
TEST(HeadlessFailures, AWriteTheDiskRefusesIsOneLineNamingTheFile) {
  const fs::path folder = bwtest::FreshDir("runner_full");
  const fs::path home = bwtest::FreshDir("runner_full_home");
  // Past the limit: an uncompressed bitmap of 400 x 400 pixels.
  bwtest::WriteFileBytes(folder / "s.txt",
                         "new width 400 height 400 resolution 72.00000 width_unit 1 height_unit 1 "
                         "resolution_unit 1 paper_color red 255 green 255 blue 255\n"
                         "save_as \"big.bmp\" type 5 flags 0\n");
  canvas* c = NewPicture(400, 400, (folder / "in.png").c_str(), 0xFFFFFFFFu, false);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(bwtest::SaveDocument(c, write_png_file, false, false), 0);
  release_picture(c);
  const fs::path fmtcli = bwtest::BrushwerkProgram().parent_path() / "fmtcli";
  const struct {
    std::string command;
    const char* head;
  } runs[] = {
      {Quoted(bwtest::BrushwerkProgram().string()) + " --headless --home " + Quoted(home.string()) +
           " --alert-log " + Quoted((home / "log.txt").string()) +
           " --quit-when-idle --script s.txt",
       "brushwerk: s.txt:2: "},
      {Quoted(fmtcli.string()) + " convert in.png big.bmp", "fmtcli: big.bmp: "},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.head);
    const std::vector<std::string> before = Listing(folder);
    // The shell's limit is in blocks of 512 bytes: 32 KB.
    const ProgramRun run =
        RunIn(folder, "/bin/sh", "-c " + Quoted("trap '' XFSZ; ulimit -f 64; exec " + r.command));
    EXPECT_NE(run.status, 0);
    ExpectOneLine(run, r.head, "could not be written");
    ASSERT_FALSE(run.errors.empty());
    EXPECT_NE(run.errors[0].find("big.bmp"), std::string::npos) << run.errors[0];
    EXPECT_EQ(Listing(folder), before);
  }
}

// A session data file holding the text script as one script of that name.
void SessionScript(const fs::path& path, const std::string& name, const std::string& text) {
  bwtest::WireProcess();  // the commands the text names
  record_stream* records = create_record_stream(StreamMedium::kMemory);
  ASSERT_NE(records, nullptr);
  ASSERT_TRUE(import_text_script_bytes(records, std::vector<uint8_t>(text.begin(), text.end())));
  finish_record_stream(records);
  const std::vector<uint8_t> bytes = record_stream_bytes(records);
  close_record_stream(records);
  delete records;
  ASSERT_TRUE(create_session_data_file(path.string()));
  SessionDataFile* f = open_session_data_file(path.string(), SessionAccess::kReadWrite);
  ASSERT_NE(f, nullptr);
  SessionEntryStream w;
  ASSERT_TRUE(create_session_entry_stream(f, &w));
  ASSERT_TRUE(session_write(&w, bytes.data(), int32_t(bytes.size())));
  std::vector<uint8_t> stored(1 + name.size());
  stored[0] = uint8_t(name.size());
  std::copy(name.begin(), name.end(), stored.begin() + 1);
  ASSERT_TRUE(rename_session_entry(f, w.entry, stored.data()));
  close_session_entry_stream(&w);
  close_session_data_file(f);
}

// The script harness started from the command line: a regression baseline
// and a comparison with the documents kept, and its failures told as one
// line each with a non-zero exit.
TEST(HeadlessFailures, ScriptTestsRunFromTheCommandLine) {
  const fs::path folder = bwtest::FreshDir("runner_script_tests");
  const fs::path home = bwtest::FreshDir("runner_home");
  fs::create_directories(folder / "scripts");
  fs::create_directories(folder / "broken");
  SessionScript(folder / "scripts" / "Speed.scripts", "Red",
                "new width 8 height 6 resolution 72.00000 width_unit 1 height_unit 1 "
                "resolution_unit 1 paper_color red 255 green 0 blue 0\n");
  // Cut with no document open stops the script.
  SessionScript(folder / "broken" / "Cut.scripts", "Cut", "cut\n");
  setenv("BRUSHWERK_TEST_DIR", (folder / "results").c_str(), 1);
  const std::string common = "--headless --home " + Quoted(home.string()) + " --alert-log " +
                             Quoted((home / "log.txt").string()) + " --feature ft_RIFF ";
  ProgramRun run =
      RunIn(folder, bwtest::BrushwerkProgram(),
            common + "--script-test baseline --script-test-folder scripts --regression");
  EXPECT_EQ(run.status, 0) << (run.errors.empty() ? run.output : run.errors[0]);
  EXPECT_TRUE(fs::exists(folder / "results" / "Baseline" / "Red.rif"));
  run = RunIn(folder, bwtest::BrushwerkProgram(),
              common + "--script-test compare --script-test-folder scripts --regression");
  EXPECT_EQ(run.status, 0) << (run.errors.empty() ? run.output : run.errors[0]);
  const std::string latest = bwtest::ReadFileBytes(folder / "results" / "Latest" / "Red.txt");
  EXPECT_NE(latest.find("\r\n0.0000\r\n"), std::string::npos) << latest;
  const std::string results =
      bwtest::ReadFileBytes(folder / "results" / "Latest" / "script.results.xml");
  EXPECT_NE(results.find("type=\"regression-test\""), std::string::npos);

  run = RunIn(folder, bwtest::BrushwerkProgram(),
              common + "--script-test baseline --script-test-folder missing");
  EXPECT_EQ(run.status, 6);
  ExpectOneLine(run, "brushwerk: missing: ", "no such folder");
  run = RunIn(folder, bwtest::BrushwerkProgram(),
              common + "--script-test baseline --script-test-folder broken");
  EXPECT_EQ(run.status, 6);
  ExpectOneLine(run, "brushwerk: broken: ", "did not play to its end");
  unsetenv("BRUSHWERK_TEST_DIR");
}

}  // namespace
}  // namespace headless_runner_test
