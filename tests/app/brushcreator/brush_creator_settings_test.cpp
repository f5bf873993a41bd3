#include "app/brushcreator/BrushCreatorSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/services/ResourceFileHelpers.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "support/test_env.h"

namespace brush_creator_settings_test {
namespace {

namespace bc = Quarn::Brushwerk::BrushCreator;
namespace bp = bw::platform;
constexpr uint32_t kBlse = bp::FourCC("BLSE");

bc::BrushCreatorSettings Sample() {
  bc::BrushCreatorSettings s;
  s.tab = 1;
  s.randomizer_amount = 0.75f;
  s.bounds = QDRect{44, 20, 700, 1020};
  s.background_colour = 0x00123456;
  s.panel_count = 20;
  for (int i = 0; i < 20; ++i) s.panels[size_t(i)] = 300 + i;
  s.shown_panel = 305;
  const char category[] =
      "\x0b"
      "Acrylics \xA5 ";
  std::memcpy(s.category.data(), category, sizeof category);
  s.category[40] = 0x7E;  // bytes past the name are kept as they are
  const char variant[] = "\x04Wet!";
  std::memcpy(s.variant.data(), variant, sizeof variant);
  return s;
}

// The stored record is big-endian at its fixed offsets, and the resource
// layer's flipper turns exactly those numbers to host order and back,
// leaving the two name blocks byte for byte.
TEST(BrushCreatorSettings, StoredBigEndianAndFlippedFieldByField) {
  const std::vector<uint8_t> disk = bc::encode_brush_creator_settings(Sample());
  ASSERT_EQ(disk.size(), 240u);
  EXPECT_EQ(bp::LoadBE32(&disk[0]), 1u);
  EXPECT_EQ(bp::LoadBE32(&disk[4]), 1u);
  EXPECT_EQ(bp::LoadBEFloat(&disk[8]), 0.75f);
  EXPECT_EQ(bp::LoadBE16(&disk[12]), 44u);
  EXPECT_EQ(bp::LoadBE16(&disk[18]), 1020u);
  EXPECT_EQ(bp::LoadBE32(&disk[20]), 0x00123456u);
  EXPECT_EQ(bp::LoadBE32(&disk[24]), 20u);
  EXPECT_EQ(bp::LoadBE32(&disk[28]), 300u);
  EXPECT_EQ(bp::LoadBE32(&disk[104]), 319u);
  EXPECT_EQ(bp::LoadBE32(&disk[108]), 305u);
  EXPECT_EQ(disk[112], 11u);
  EXPECT_EQ(disk[152], 0x7Eu);
  EXPECT_EQ(disk[176], 4u);

  std::vector<uint8_t> host = disk;
  FlipProgramResource(kFlipToHost, kBlse, int32_t(host.size()), host.data());
  auto host32 = [&host](size_t at) {
    uint32_t v;
    std::memcpy(&v, &host[at], 4);
    return v;
  };
  auto host16 = [&host](size_t at) {
    uint16_t v;
    std::memcpy(&v, &host[at], 2);
    return v;
  };
  EXPECT_EQ(host32(0), 1u);
  EXPECT_EQ(host32(4), 1u);
  float amount;
  std::memcpy(&amount, &host[8], 4);
  EXPECT_EQ(amount, 0.75f);
  EXPECT_EQ(host16(12), 44u);
  EXPECT_EQ(host16(14), 20u);
  EXPECT_EQ(host32(20), 0x00123456u);
  EXPECT_EQ(host32(24), 20u);
  for (size_t i = 0; i < 20; ++i) EXPECT_EQ(host32(28 + 4 * i), 300u + i);
  EXPECT_EQ(host32(108), 305u);
  EXPECT_TRUE(std::equal(host.begin() + 112, host.end(), disk.begin() + 112));
  FlipProgramResource(kFlipToBigEndian, kBlse, int32_t(host.size()), host.data());
  EXPECT_EQ(host, disk);
}

TEST(BrushCreatorSettings, ReadsBackWhatItStored) {
  bc::BrushCreatorSettings out;
  bool found = false;
  const std::vector<uint8_t> disk = bc::encode_brush_creator_settings(Sample());
  ASSERT_TRUE(bc::decode_brush_creator_settings(disk.data(), disk.size(), &out, &found).ok());
  EXPECT_TRUE(found);
  const bc::BrushCreatorSettings in = Sample();
  EXPECT_EQ(out.tab, in.tab);
  EXPECT_EQ(std::memcmp(&out.bounds, &in.bounds, sizeof out.bounds), 0);
  EXPECT_EQ(out.randomizer_amount, in.randomizer_amount);
  EXPECT_EQ(out.background_colour, in.background_colour);
  EXPECT_EQ(out.panels, in.panels);
  EXPECT_EQ(out.shown_panel, in.shown_panel);
  EXPECT_EQ(out.category, in.category);
  EXPECT_EQ(out.variant, in.variant);
}

// Version 0 is ignored (defaults stay); a damaged record is refused with
// its reason and changes nothing.
TEST(BrushCreatorSettings, IgnoresVersionZeroAndRefusesDamage) {
  const std::vector<uint8_t> good = bc::encode_brush_creator_settings(Sample());
  const struct {
    const char* what;
    size_t at;
    uint32_t value;  // written big-endian, or a length byte at 112 / 176
    size_t size;
    bool ok;
  } cases[] = {
      {"version 0", 0, 0, 240, true},
      {"short", 0, 1, 239, false},
      {"long", 0, 1, 241, false},
      {"tab 3", 4, 3, 240, false},
      {"21 panels", 24, 21, 240, false},
      {"negative count", 24, 0xFFFFFFFF, 240, false},
      {"category of 64", 112, 64, 240, false},
      {"variant of 64", 176, 64, 240, false},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = good;
    bytes.resize(c.size, 0);
    if (c.at == 112 || c.at == 176)
      bytes[c.at] = uint8_t(c.value);
    else
      bp::StoreBE32(&bytes[c.at], c.value);
    bc::BrushCreatorSettings out;
    out.tab = 2;
    bool found = true;
    const Status st = bc::decode_brush_creator_settings(bytes.data(), bytes.size(), &out, &found);
    EXPECT_EQ(st.ok(), c.ok) << c.what;
    EXPECT_FALSE(found) << c.what;
    EXPECT_EQ(out.tab, 2) << c.what;
    if (!c.ok) {
      EXPECT_NE(st.detail.find("Brush Creator settings"), std::string::npos) << c.what;
    }
  }
}

// Through the primary file: none stored reads as nothing found; a write
// replaces the record and a second run reads it.
TEST(BrushCreatorSettings, StoredInTheResourceFile) {
  const std::string path =
      (std::filesystem::canonical(bwtest::FreshDir("blse")) / "Primary").string();
  ASSERT_TRUE(create_resource_file(TVXStringUTF8(path.c_str()), 0x70726566u, 0x515A5043u));
  int16_t file = open_resource_file(TVXStringUTF8(path.c_str()), true);
  ASSERT_GT(file, 0);
  bc::BrushCreatorSettings out;
  bool found = true;
  EXPECT_TRUE(bc::read_brush_creator_settings(file, &out, &found).ok());
  EXPECT_FALSE(found);
  EXPECT_TRUE(bc::read_brush_creator_settings(-1, &out, &found).ok());
  EXPECT_FALSE(found);
  bc::BrushCreatorSettings s = Sample();
  ASSERT_TRUE(bc::write_brush_creator_settings(file, s).ok());
  s.tab = 2;
  ASSERT_TRUE(bc::write_brush_creator_settings(file, s).ok());
  CloseResFile(file);
  file = open_resource_file(TVXStringUTF8(path.c_str()), false);
  ASSERT_GT(file, 0);
  ASSERT_TRUE(bc::read_brush_creator_settings(file, &out, &found).ok());
  EXPECT_TRUE(found);
  EXPECT_EQ(out.tab, 2);
  EXPECT_EQ(out.variant, s.variant);
  CloseResFile(file);
}

}  // namespace
}  // namespace brush_creator_settings_test
