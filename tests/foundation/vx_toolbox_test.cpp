#include "foundation/VXToolbox.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXFile.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXMemMgr.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/os/memory.h"
#include "platform/os/processes.h"
#include "platform/os/sysinfo.h"
#include "platform/toolbox/clipboard.h"
#include "support/raw_resource_file.h"
#include "support/test_env.h"

namespace {

TEST(ToolboxGlue, StripAmpersands) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Open &File", "Open File"},
      {"A && B", "A & B"},
      {"&", ""},
      {"&&&", "&"},
      {"End&", "End"},
      {"plain", "plain"},
      {"", ""},
  };
  for (const auto& c : cases) {
    TVXString255 s(c.in);
    StripAmpersands(s);
    EXPECT_STREQ(s.Buffer(), c.out) << c.in;
  }
}

TEST(ToolboxGlue, MapStyleBitsExchangesOutlineAndShadow) {
  const struct {
    uint8_t in, out;
  } cases[] = {{0x08, 0x10}, {0x10, 0x08}, {0x80, 0x00}, {0x67, 0x67}, {0xFF, 0x7F}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(MapStyleBits(c.in), c.out) << int(c.in);
}

TEST(ToolboxGlue, SmallConversions) {
  EXPECT_EQ(FixedToFloat(0x18000), 1.5f);
  EXPECT_EQ(FixedToFloat(-65536), -1.0f);
  EXPECT_EQ(FixedToFloat(1), 1.0f / 65536.0f);
  EXPECT_EQ(TicksPerSecond(), 60u);
  EXPECT_EQ(MinLong(-3, 2), -3);
  EXPECT_EQ(MakePowerPCGlue(0x12345678), nullptr);
}

TEST(ToolboxGlue, VersionResourceFields) {
  const uint8_t beta[] = {0x05, 0x12, 0x60, 0x07};
  uint8_t major = 0, minor = 0, bug = 0, build = 0;
  char stage = '?';
  ASSERT_EQ(DecodeVersionResource(beta, 4, major, minor, bug, stage, build), kVXNoErr);
  EXPECT_EQ(major, 5);
  EXPECT_EQ(minor, 1);
  EXPECT_EQ(bug, 2);
  EXPECT_EQ(stage, 'b');
  EXPECT_EQ(build, 7);

  const struct {
    uint8_t byte;
    char stage;
  } stages[] = {{0x20, 'd'}, {0x40, 'a'}, {0x80, 0}, {0x33, '?'}};
  for (const auto& s : stages) {
    const uint8_t bytes[] = {1, 0, s.byte, 0};
    stage = '?';
    DecodeVersionResource(bytes, 4, major, minor, bug, stage, build);
    EXPECT_EQ(stage, s.stage) << int(s.byte);
  }
  EXPECT_EQ(DecodeVersionResource(beta, 3, major, minor, bug, stage, build), kVXErrGeneral);
}

TEST(ToolboxGlue, ClipboardText) {
  bw::platform::reset_clipboard_for_tests();
  TVXString255 out("unchanged");
  EXPECT_FALSE(ClipboardHasText());
  EXPECT_FALSE(GetClipboardText(out));
  EXPECT_STREQ(out.Buffer(), "unchanged");

  EXPECT_TRUE(PutClipboardText(TVXString255("Caf\x8e")));
  EXPECT_TRUE(ClipboardHasText());
  ASSERT_TRUE(GetClipboardText(out));
  EXPECT_STREQ(out.Buffer(), "Caf\x8e");

  // Empty text counts as no text.
  EXPECT_TRUE(PutClipboardText(TVXString255("")));
  EXPECT_FALSE(ClipboardHasText());
  EXPECT_FALSE(GetClipboardText(out));
}

TEST(ToolboxGlue, ChooseColorFollowsThePickersAnswer) {
  bw::platform::reset_dialogs_for_tests();
  RGBColor colour{1, 2, 3};
  // No picker on this system: true, colour unchanged.
  EXPECT_TRUE(ChooseColor(colour));
  EXPECT_EQ(colour, (RGBColor{1, 2, 3}));

  bw::platform::ScriptColorPickerAnswer(RGBColor{0xFFFF, 0, 0x8000});
  bw::platform::ScriptColorPickerAnswer(std::nullopt);
  EXPECT_TRUE(ChooseColor(colour));
  EXPECT_EQ(colour, (RGBColor{0xFFFF, 0, 0x8000}));
  EXPECT_EQ(bw::platform::LastScriptedColorPrompt(), "Choose color");
  EXPECT_TRUE(ChooseColor(colour));  // cancelled
  EXPECT_EQ(colour, (RGBColor{0xFFFF, 0, 0x8000}));
  bw::platform::reset_dialogs_for_tests();
}

TEST(ToolboxGlue, BeepIsCountedOnly) {
  reset_beep_count_for_tests();
  Beep(1);
  Beep(30);
  EXPECT_EQ(BeepCount(), 2u);
}

TEST(ToolboxGlue, PhysicalMemorySaturatesAt32Bits) {
  int32_t bytes = 0;
  bw::platform::SetPhysicalMemoryOverride(uint64_t{512} << 20);
  GetPhysicalMemorySize(bytes);
  EXPECT_EQ(bytes, 512 << 20);
  bw::platform::SetPhysicalMemoryOverride(uint64_t{16} << 30);
  GetPhysicalMemorySize(bytes);
  EXPECT_EQ(bytes, 0x7FFFFFFF);
  bw::platform::SetPhysicalMemoryOverride(std::nullopt);
}

TEST(ToolboxGlue, RoutineRecordHoldsRoutineAndZero) {
  int target = 0;
  RoutineRecord* r = NewRoutineRecord(&target);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->routine, &target);
  EXPECT_EQ(r->zero, 0u);
  bw::platform::DisposePtr(reinterpret_cast<bw::platform::Ptr>(r));
}

TEST(ToolboxGlue, FindProcessBySignature) {
  reset_process_signatures_for_tests();
  ProcessSerialNumber psn{7, 7};
  EXPECT_EQ(FindProcessBySignature(0x51525043, psn, nullptr), procNotFound);  // not registered
  EXPECT_EQ(psn.lowLongOfPSN, 7u);

  const std::string self = bw::platform::OwnExecutablePath();
  ASSERT_FALSE(self.empty());
  const std::string base = std::filesystem::path(self).filename().string();
  RegisterProcessSignature(0x54455354, base.c_str());  // 'TEST'
  TVXStringUTF8 path;
  ASSERT_EQ(FindProcessBySignature(0x54455354, psn, &path), 0);
  // Another copy of this test program may run at the same time (and may be
  // ending, its program path no longer readable).
  const std::string found = path.UTF8CString();
  if (!found.empty()) {
    EXPECT_EQ(std::filesystem::path(found).filename().string(), base);
  }
  EXPECT_GT(psn.lowLongOfPSN, 0u);

  RegisterProcessSignature(0x4E4F4E45, "no-such-program-anywhere");
  EXPECT_EQ(FindProcessBySignature(0x4E4F4E45, psn, nullptr), procNotFound);
  RegisterProcessSignature(0x54455354, "");
  EXPECT_EQ(FindProcessBySignature(0x54455354, psn, nullptr), procNotFound);
}

// A data-fork resource file holding the given resources.
using bwtest::MakeRawResourceFile;

class ToolboxResources : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_resource_files_for_tests();
    ResetResourceFlippers();
    dir_ = bwtest::FreshDir("toolbox-res");
  }
  void TearDown() override {
    reset_resource_files_for_tests();
    ReleaseResourceRegistry();
  }
  void Open(const std::string& name) {
    TVXStringUTF8 u;
    u.SetUTF8((dir_ / name).c_str());
    ASSERT_GT(OpenResFileAtPath(u, kResPermRead, true), 0);
  }
  std::filesystem::path dir_;
};

TEST_F(ToolboxResources, MissingResourcesAreReported) {
  MakeRawResourceFile((dir_ / "empty.rsrc").string(), {});
  Open("empty.rsrc");
  TVXString255 s("old");
  EXPECT_EQ(GetStringResource(128, s), kVXErrResNotFound);
  EXPECT_FALSE(GetSystemStringResource(s));
  EXPECT_STREQ(s.Buffer(), "");
  uint8_t major = 9, minor = 9, bug = 9, build = 9;
  char stage = '?';
  EXPECT_EQ(GetVersionResource(major, minor, bug, stage, build), kVXErrResNotFound);
  EXPECT_EQ(major, 9);
}

TEST_F(ToolboxResources, StringAndVersionResources) {
  MakeRawResourceFile((dir_ / "app.rsrc").string(),
                      {{"STR ", 128, std::string("\x05Hello", 6)},
                       {"STR ", -16096, std::string("\x7FShort", 6)},  // length byte past the end
                       {"vers", 1, std::string("\x05\x12\x60\x07\x00\x00", 6)}});
  Open("app.rsrc");
  TVXString255 s;
  ASSERT_EQ(GetStringResource(128, s), kVXNoErr);
  EXPECT_STREQ(s.Buffer(), "Hello");
  ASSERT_TRUE(GetSystemStringResource(s));
  EXPECT_STREQ(s.Buffer(), "Short");

  uint8_t major = 0, minor = 0, bug = 0, build = 0;
  char stage = 0;
  ASSERT_EQ(GetVersionResource(major, minor, bug, stage, build), kVXNoErr);
  EXPECT_EQ(major, 5);
  EXPECT_EQ(minor, 1);
  EXPECT_EQ(bug, 2);
  EXPECT_EQ(stage, 'b');
  EXPECT_EQ(build, 7);
}

class OpenURLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    savedPath_ = path != nullptr ? path : "";
    bin_ = bwtest::FreshDir("opener-bin");
    record_ = bin_ / "opened.txt";
  }
  void TearDown() override { ::setenv("PATH", savedPath_.c_str(), 1); }

  // A stand-in opener that records its one argument.
  void InstallOpener() {
    const auto script = bin_ / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << record_.string()
                          << ".tmp\" && mv \"" << record_.string() << ".tmp\" \""
                          << record_.string() << "\"\n";
    ::chmod(script.c_str(), 0755);
  }
  std::string WaitForRecord() {
    for (int i = 0; i < 500 && !std::filesystem::exists(record_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  std::string savedPath_;
  std::filesystem::path bin_;
  std::filesystem::path record_;
};

TEST_F(OpenURLTest, MalformedTextsAreRefused) {
  ::setenv("PATH", bin_.c_str(), 1);
  InstallOpener();
  for (const char* bad : {"", "no scheme", "example.com/page", "http://a b", "http://x/%zz", "-x:y",
                          "http://x/\x01", "mailto:caf\xc3\xa9"}) {
    EXPECT_EQ(OpenURL(TVXStringUTF8(bad)), kVXErrGeneral) << bad;
  }
  EXPECT_FALSE(std::filesystem::exists(record_));
}

TEST_F(OpenURLTest, TheAddressReachesTheOpenerVerbatim) {
  ::setenv("PATH", (bin_.string() + ":/usr/bin:/bin").c_str(), 1);
  InstallOpener();
  const char* url = "https://example.com/a?x=1&y=$(id);z=%41#top";
  ASSERT_EQ(OpenURL(TVXStringUTF8(url)), kVXNoErr);
  EXPECT_EQ(WaitForRecord(), url);
}

TEST_F(OpenURLTest, MissingOpenerIsAFailure) {
  ::setenv("PATH", bin_.c_str(), 1);  // no opener installed there
  EXPECT_EQ(OpenURL(TVXStringUTF8("https://example.com/")), kVXErrGeneral);
}

}  // namespace
