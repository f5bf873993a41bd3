// The mixer's swatch and pad files: their read rules, the sizes a pad
// file can be read into, damaged files and the writers.
#include "app/colour/MixerFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/colour/MixerPad.h"
#include "platform/os/finderinfo.h"
#include "platform/toolbox/file_dialog.h"

namespace mixer_files_test {

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_mixer_pad_for_tests();
    char name[] = "/tmp/mixer_files_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
  }
  void TearDown() override {
    reset_mixer_pad_for_tests();
    std::string cmd = "rm -rf '" + dir + "'";
    (void)std::system(cmd.c_str());
  }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static std::string Header(int w, int h, const char* extra_before = "") {
    return std::string("Mixer File Version: 1\n") + extra_before +
           "Scale: 2.000000,  PanX: 0.250000, PanY: 0.750000\n"
           "Mixer Background -  R: 10, G: 20, B, 30\n"
           "Mixer Width: " +
           std::to_string(w) + ",  Mixer Height: " + std::to_string(h) +
           "\nMixer Image Binary data (AARRGGBB):\n";
  }
  static uint32_t& pixel(int x, int y) {
    MixerPad& pad = mixer_pad();
    return pad.GetPixels()[size_t(y) * size_t(pad.Width()) + size_t(x)];
  }
  std::string dir;
};

TEST_F(Files, SwatchLinesFillTheRowFromTheStartUpToItsEnd) {
  std::string many = "Swatches: 50\n";
  for (int i = 0; i < 50; ++i) many += "R: " + std::to_string(i) + ", G: 1, B: 2\n";
  ASSERT_TRUE(ReadMixerSwatches(Write("many.msw", many)));
  EXPECT_EQ(mixer_swatches().GetSwatch(0), 0x000102u);
  EXPECT_EQ(mixer_swatches().GetSwatch(41), 0x290102u);

  mixer_swatches().ResetSwatches();
  std::string few = "Swatches: 42\nr: 9, G: 9, B: 9\nnot a colour\nR:1,G:2,B:3\n";
  for (int i = 1; i < 10; ++i) few += "R: 255, G: " + std::to_string(i) + ", B: 0\n";
  few += "R: 300, G: 0, B: 0\n";
  ASSERT_TRUE(ReadMixerSwatches(Write("few.msw", few)));
  EXPECT_EQ(mixer_swatches().GetSwatch(0), 0x010203u) << "spaces are optional";
  EXPECT_EQ(mixer_swatches().GetSwatch(9), 0xFF0900u);
  EXPECT_EQ(mixer_swatches().GetSwatch(10), 0xE45125u) << "beyond the file: as it was";
}

TEST_F(Files, SwatchesWrittenReadBackAndCarryTheirType) {
  mixer_swatches().SetSwatch(5, 0xABCDEF);
  const std::string path = dir + "/out.msw";
  ASSERT_TRUE(WriteMixerSwatches(path));
  const std::string text = Read(path);
  EXPECT_EQ(text.rfind("Swatches: 42\nR: 224, G: 29, B: 45\n", 0), 0u);
  bw::platform::FinderInfo info;
  ASSERT_EQ(bw::platform::ReadFinderInfo(path, &info), 0);
  EXPECT_EQ(info.type, kMixerSwatchFileType);
  EXPECT_EQ(info.creator, kMixerFileCreator);
  mixer_swatches().ResetSwatches();
  ASSERT_TRUE(ReadMixerSwatches(path));
  EXPECT_EQ(mixer_swatches().GetSwatch(5), 0xABCDEFu);
}

TEST_F(Files, AMissingFileFallsBackToTheDefaultNameBesideIt) {
  EXPECT_FALSE(ReadMixerSwatches(dir + "/nothing.msw"));
  Write(default_mixer_swatch_name(), "R: 1, G: 1, B: 1\n");
  EXPECT_TRUE(ReadMixerSwatches(dir + "/nothing.msw"));
  EXPECT_EQ(mixer_swatches().GetSwatch(0), 0x010101u);
  EXPECT_FALSE(ReadMixerPad(dir + "/nothing.mxs"));
}

TEST_F(Files, APadWrittenAndReadAtTheSameSizeComesBackExactly) {
  MixerPad& pad = mixer_pad();
  ASSERT_EQ(pad.SetSize(40, 30), 0);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) pixel(x, y) = uint32_t(x * 2654435761u + y * 40503u);
  // The first pixel's first byte is a carriage return, its second a line feed.
  pixel(0, 0) = 0x0D0A0D0Au;
  pad.SetView(4.0f, {0.125f, 1.0f}, 0xFF102030u, false);
  const std::vector<uint32_t> before(pad.GetPixels(), pad.GetPixels() + 40 * 30);
  const std::string path = dir + "/pad.mxs";
  ASSERT_TRUE(WriteMixerPad(path));
  const std::string bytes = Read(path);
  EXPECT_EQ(bytes.rfind("Mixer File Version: 1\nScale: 4.000000,  PanX: 0.125000, PanY: 1.000000\n"
                        "Mixer Background -  R: 16, G: 32, B, 48\n"
                        "Mixer Width: 40,  Mixer Height: 30\n"
                        "Mixer Image Binary data (AARRGGBB):\n\r\n\r\n",
                        0),
            0u);
  std::fill(pad.GetPixels(), pad.GetPixels() + 40 * 30, 0u);
  pad.SetView(1.0f, {0.5f, 0.5f}, 0, false);
  ASSERT_TRUE(ReadMixerPad(path));
  EXPECT_TRUE(std::equal(before.begin(), before.end(), pad.GetPixels()));
  EXPECT_EQ(pad.GetScale(), 4.0f);
  EXPECT_EQ(pad.GetPan(), (MixerVector{0.125f, 1.0f}));
  EXPECT_EQ(pad.GetBackground(), 0xFF102030u);
}

TEST_F(Files, ASmallerPadFileFillsTheTopLeftAndALargerOneOnlySetsTheView) {
  std::string file = Header(3, 2);
  for (int i = 0; i < 6; ++i) file += std::string("\xFF\x01\x02", 3) + char(i);
  const std::string path = Write("small.mxs", file);
  MixerPad& pad = mixer_pad();
  ASSERT_EQ(pad.SetSize(4, 4), 0);
  std::fill(pad.GetPixels(), pad.GetPixels() + 16, 0x11111111u);
  ASSERT_TRUE(ReadMixerPad(path));
  EXPECT_EQ(pixel(0, 0), 0xFF010200u);
  EXPECT_EQ(pixel(2, 1), 0xFF010205u);
  EXPECT_EQ(pixel(3, 0), 0u) << "the rest of the pad was cleared";
  EXPECT_EQ(pixel(0, 2), 0u);
  EXPECT_EQ(pad.GetScale(), 2.0f);

  ASSERT_EQ(pad.SetSize(2, 2), 0);
  std::fill(pad.GetPixels(), pad.GetPixels() + 4, 0x22222222u);
  pad.SetView(1.0f, {0.5f, 0.5f}, 0, false);
  ASSERT_TRUE(ReadMixerPad(path));
  EXPECT_EQ(pixel(1, 1), 0x22222222u);
  EXPECT_EQ(pad.GetScale(), 2.0f);
  EXPECT_EQ(pad.GetBackground(), 0xFF0A141Eu);
}

TEST_F(Files, MissingHeaderLinesKeepTheirDefaults) {
  MixerPad& pad = mixer_pad();
  ASSERT_EQ(pad.SetSize(2, 2), 0);
  const struct {
    const char* text;
    float scale;
    MixerVector pan;
    uint32_t background;
  } cases[] = {
      {"Mixer File Version: 1\n", 1.0f, {0.5f, 0.5f}, 0x00FFFFF0u},
      {"Mixer Background -  R: 1, G: 2, B, 3\n", 1.0f, {0.5f, 0.5f}, 0xFF010203u},
      {"Scale: nan,  PanX: 7, PanY: -1\n", 1.0f, {1.0f, 0.0f}, 0x00FFFFF0u},
      {"Scale: 0.5,  PanX: 0.1, PanY: 0.2\r\n", 0.5f, {0.1f, 0.2f}, 0x00FFFFF0u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    pad.SetView(3.0f, {0.9f, 0.9f}, 0x12345678u, false);
    ASSERT_TRUE(ReadMixerPad(Write("h.mxs", c.text)));
    EXPECT_EQ(pad.GetScale(), c.scale);
    EXPECT_NEAR(pad.GetPan().x, c.pan.x, 1e-6);
    EXPECT_NEAR(pad.GetPan().y, c.pan.y, 1e-6);
    EXPECT_EQ(pad.GetBackground(), c.background);
  }
  // Nothing recognised: nothing changes.
  pad.SetView(3.0f, {0.9f, 0.9f}, 0x12345678u, false);
  ASSERT_TRUE(ReadMixerPad(Write("empty.mxs", "")));
  EXPECT_EQ(pad.GetScale(), 3.0f);
  EXPECT_EQ(pad.GetBackground(), 0x12345678u);
}

TEST_F(Files, ATruncatedPixelBlockLeavesThePadAlone) {
  MixerPad& pad = mixer_pad();
  ASSERT_EQ(pad.SetSize(3, 2), 0);
  std::fill(pad.GetPixels(), pad.GetPixels() + 6, 0x33333333u);
  ASSERT_TRUE(ReadMixerPad(Write("cut.mxs", Header(3, 2) + std::string(23, '\x7F'))));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(pad.GetPixels()[i], 0x33333333u);
  EXPECT_EQ(pad.GetScale(), 2.0f) << "the header still applies";
}

TEST_F(Files, AFailedWriteKeepsThePadAsItWas) {
  MixerPad& pad = mixer_pad();
  ASSERT_EQ(pad.SetSize(3, 2), 0);
  pixel(1, 1) = 0x80112233u;
  EXPECT_FALSE(WriteMixerPad(dir + "/no/such/folder/pad.mxs"));
  EXPECT_EQ(pixel(1, 1), 0x80112233u);
  EXPECT_FALSE(WriteMixerSwatches(dir + "/no/such/folder/c.msw"));
}

TEST_F(Files, ReadingAfterTheDefaultsWereLoadedMarksTheMixerChanged) {
  const std::string path = Write("s.msw", "R: 1, G: 2, B: 3\n");
  ASSERT_TRUE(ReadMixerSwatches(path));
  EXPECT_FALSE(mixer_modified_flag()) << "loading the defaults is no change";
  mixer_loaded_flag() = true;
  ASSERT_TRUE(ReadMixerSwatches(path));
  EXPECT_TRUE(mixer_modified_flag());
}

TEST_F(Files, TheMenuCommandsAskWhereAndACancelChangesNothing) {
  namespace bp = bw::platform;
  bp::reset_file_dialogs_for_tests();
  MixerPad& pad = mixer_pad();
  ASSERT_EQ(pad.SetSize(4, 4), 0);
  pixel(2, 2) = 0xFF445566u;
  const std::string path = dir + "/chosen.mxs";
  bp::ScriptFileDialogAnswer(bp::FileDialogReply{{path}});
  SaveMixerPadAs();
  EXPECT_EQ(bp::LastScriptedFileDialog().kind, bp::FileDialogKind::kSave);
  EXPECT_EQ(bp::LastScriptedFileDialog().types, std::vector<uint32_t>{kMixerPadFileType});
  bw::platform::FinderInfo info;
  ASSERT_EQ(bw::platform::ReadFinderInfo(path, &info), 0);
  EXPECT_EQ(info.type, kMixerPadFileType);

  pixel(2, 2) = 0;
  bp::ScriptFileDialogAnswer(std::nullopt);
  EXPECT_FALSE(ReadMixerPad(""));
  EXPECT_EQ(pixel(2, 2), 0u);
  bp::ScriptFileDialogAnswer(bp::FileDialogReply{{path}});
  EXPECT_TRUE(ReadMixerPad(""));
  EXPECT_EQ(bp::LastScriptedFileDialog().kind, bp::FileDialogKind::kOpen);
  EXPECT_EQ(pixel(2, 2), 0xFF445566u);
  bp::reset_file_dialogs_for_tests();
}

TEST_F(Files, AWorkspaceChangeForgetsThePadAndTheNextLoadReadsAgain) {
  MixerPad& pad = mixer_pad();
  pad.LoadOnce();
  ASSERT_NE(pad.GetPixels(), nullptr);
  EXPECT_TRUE(mixer_loaded_flag());
  EXPECT_FALSE(mixer_modified_flag());
  pad.GetPixels()[7] = 0xFF00FF00u;
  mixer_swatches().SetSwatch(0, 1);
  mixer_modified_flag() = true;
  pad.ResetForWorkspace();
  EXPECT_FALSE(mixer_loaded_flag());
  EXPECT_FALSE(mixer_modified_flag());
  EXPECT_EQ(pad.GetPixels()[7], 0u);
  EXPECT_EQ(mixer_swatches().GetSwatch(0), 0xE01D2Du);
  // With nothing changed, the save at quit writes nothing.
  EXPECT_TRUE(SaveMixerIfChanged());
}

}  // namespace mixer_files_test
