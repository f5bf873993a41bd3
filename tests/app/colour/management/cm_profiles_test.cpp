#include "app/colour/management/CMProfiles.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/toolbox/display.h"
#include "support/test_env.h"
#include "tests/app/colour/management/cm_fixtures.h"

namespace {

using namespace cm_fixtures;

TEST(CMProfiles, OpenFileHonoursThePathLimitAndNeedsAName) {
  const std::string bytes = srgb_bytes();
  // A folder whose name pads the whole path to exactly 255 bytes.
  const std::filesystem::path root = bwtest::FreshDir("long");
  const std::string base = root.string() + "/";
  const std::string file = "/p.icc";
  const std::string pad(255 - base.size() - file.size(), 'd');
  std::filesystem::create_directories(base + pad);
  const std::string at_limit = base + pad + file;
  ASSERT_EQ(at_limit.size(), 255u);
  bwtest::WriteFileBytes(at_limit, bytes);
  std::filesystem::create_directories(base + pad + "e");
  const std::string past_limit = base + pad + "e" + file;
  bwtest::WriteFileBytes(past_limit, bytes);

  Profile profile;
  const std::wstring wide_at(at_limit.begin(), at_limit.end());
  EXPECT_TRUE(profile->OpenFile(wide_at));
  EXPECT_EQ(profile->GetPath(), wide_at);
  EXPECT_FALSE(profile->GetDescription().empty());
  EXPECT_FALSE(profile->OpenFile(std::wstring(past_limit.begin(), past_limit.end())));
  EXPECT_FALSE(profile->IsOpen());
  EXPECT_TRUE(profile->GetPath().empty());
  EXPECT_TRUE(profile->GetDescription().empty());

  // A profile without a description the system could open is not opened.
  cmsHPROFILE nameless = cmsCreate_sRGBProfile();
  cmsWriteTag(nameless, cmsSigProfileDescriptionTag, nullptr);
  const std::string nameless_path = base + "nameless.icc";
  bwtest::WriteFileBytes(nameless_path, profile_bytes(nameless));
  EXPECT_FALSE(profile->OpenFile(std::wstring(nameless_path.begin(), nameless_path.end())));
  EXPECT_FALSE(profile->IsOpen());
  EXPECT_FALSE(profile->OpenFile(L"/nonexistent/p.icc"));
}

TEST(CMProfiles, OpenDataAndCopyDataKeepSizeAndName) {
  const std::string bytes = srgb_bytes();
  Profile profile;
  EXPECT_EQ(profile->CopyData(nullptr, 0), 0u);  // closed
  ASSERT_TRUE(profile->OpenData(bytes.data(), bytes.size()));
  EXPECT_TRUE(profile->GetPath().empty());
  const uint32_t size = profile->CopyData(nullptr, 0);
  ASSERT_GT(size, 128u);
  std::string short_buffer(size - 1, 'x');
  EXPECT_EQ(profile->CopyData(short_buffer.data(), size - 1), size);
  EXPECT_EQ(short_buffer, std::string(size - 1, 'x'));
  std::string copy(size, '\0');
  EXPECT_EQ(profile->CopyData(copy.data(), size), size);
  Profile again;
  ASSERT_TRUE(again->OpenData(copy.data(), copy.size()));
  EXPECT_EQ(again->GetDescription(), profile->GetDescription());
  EXPECT_EQ(again->CopyData(nullptr, 0), size);
  const char junk[] = "not a profile";
  EXPECT_FALSE(again->OpenData(junk, sizeof junk));
  EXPECT_FALSE(again->IsOpen());
}

TEST(CMProfiles, HeaderQuestionsAndThePackedDate) {
  std::string cmyk = cmyk_bytes();
  ASSERT_GT(cmyk.size(), 128u);
  // 2025-01-07 13:45:09, big-endian 16-bit fields from byte 24; no ID.
  const uint8_t date[12] = {0x07, 0xE9, 0, 1, 0, 7, 0, 13, 0, 45, 0, 9};
  std::memcpy(cmyk.data() + 24, date, sizeof date);
  std::memset(cmyk.data() + 84, 0, 16);
  Profile printer;
  ASSERT_TRUE(printer->OpenData(cmyk.data(), cmyk.size()));
  EXPECT_EQ(printer->GetDescription(), L"Test CMYK");
  EXPECT_TRUE(printer->IsCMYK());
  EXPECT_FALSE(printer->IsRGB());
  EXPECT_TRUE(printer->IsOutputDevice());
  const CMProfileDate packed = {2025u * 65536 + 1, 7u * 65536 + 13, 45u * 65536 + 9};
  EXPECT_EQ(printer->GetDate(), packed);

  const std::string rgb = srgb_bytes();
  Profile monitor;
  ASSERT_TRUE(monitor->OpenData(rgb.data(), rgb.size()));
  EXPECT_TRUE(monitor->IsRGB());
  EXPECT_FALSE(monitor->IsCMYK());
  EXPECT_TRUE(monitor->IsOutputDevice());

  monitor->Close();
  EXPECT_FALSE(monitor->IsRGB());
  EXPECT_FALSE(monitor->IsCMYK());
  EXPECT_FALSE(monitor->IsOutputDevice());
  EXPECT_EQ(monitor->GetDate(), CMProfileDate{});
}

TEST(CMProfiles, MatchingThroughAFailedBuildChangesNothing) {
  Profile closed;
  Transform t;
  Mac_CMDisplayProfile display(-1);
  EXPECT_FALSE(t->Build(closed.p, &display, 0, 0));
  EXPECT_FALSE(t->BuildForDisplay(closed.p, -1));
  EXPECT_FALSE(t->BuildProofForDisplay(closed.p, -1));
  uint32_t px[2] = {0x80102030, 0x00FFEEDD};
  EXPECT_FALSE(apply_cm_transform_to_pixels(nullptr, t.t, px, sizeof px, 1));
  EXPECT_EQ(px[0], 0x80102030u);
  EXPECT_EQ(px[1], 0x00FFEEDDu);
}

TEST(CMProfiles, DisplayMatchKeepsOrderAndTopBytes) {
  const std::string rgb = srgb_bytes();
  Profile source;
  ASSERT_TRUE(source->OpenData(rgb.data(), rgb.size()));
  Transform t;
  ASSERT_TRUE(t->BuildForDisplay(source.p, 3));
  EXPECT_EQ(t->GetDisplayIndex(), 3);
  ASSERT_TRUE(t->BuildForDisplay(source.p, -1));
  EXPECT_EQ(t->GetDisplayIndex(), 3);  // -1 keeps the stored display
  // Two rows of two, with a padding-free stride.
  uint32_t px[4] = {0x7F102030, 0xFF000000, 0x00FFFFFF, 0x01C08040};
  ASSERT_TRUE(apply_cm_transform_to_pixels(nullptr, t.t, px, 8, 2));
  EXPECT_EQ(px[0], 0x7F102030u);
  EXPECT_EQ(px[1], 0xFF000000u);
  EXPECT_EQ(px[2], 0x00FFFFFFu);
  EXPECT_EQ(px[3], 0x01C08040u);

  // The two-buffer form ends in the application's order and leaves the
  // source reversed.
  uint32_t src[2] = {0x7F102030, 0x01C08040};
  uint32_t dst[2] = {};
  ASSERT_TRUE(apply_cm_transform_between(nullptr, t.t, src, false, dst, 8, 1));
  EXPECT_EQ(dst[0], 0x7F102030u);
  EXPECT_EQ(dst[1], 0x01C08040u);
  EXPECT_EQ(src[0], 0x3020107Fu);
  EXPECT_EQ(src[1], 0x4080C001u);
  // An RGB world does not read CMYK words.
  EXPECT_FALSE(apply_cm_transform_between(nullptr, t.t, src, true, dst, 8, 1));
  EXPECT_EQ(src[0], 0x3020107Fu);
}

TEST(CMProfiles, CMYKSourceMatchesIntoRGB) {
  const std::string cmyk = cmyk_bytes();
  const std::string rgb = srgb_bytes();
  Profile ink;
  Profile screen;
  ASSERT_TRUE(ink->OpenData(cmyk.data(), cmyk.size()));
  ASSERT_TRUE(screen->OpenData(rgb.data(), rgb.size()));
  Transform t;
  ASSERT_TRUE(t->Build(ink.p, screen.p, 0x41504C45, 1));
  EXPECT_EQ(t->GetEngine(), 0x41504C45u);
  // No ink, full black, full cyan.
  uint32_t src[3] = {0x00000000, 0x000000FF, 0xFF000000};
  uint32_t dst[3] = {};
  ASSERT_TRUE(apply_cm_transform_between(nullptr, t.t, src, true, dst, 12, 1));
  auto near = [](uint32_t got, uint32_t want) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int a = int(got >> shift) & 0xFF, b = int(want >> shift) & 0xFF;
      if (a - b > 3 || b - a > 3) return false;
    }
    return true;
  };
  EXPECT_TRUE(near(dst[0], 0xFFFFFF)) << std::hex << dst[0];
  EXPECT_TRUE(near(dst[1], 0x000000)) << std::hex << dst[1];
  EXPECT_LT((dst[2] >> 16) & 0xFF, 0x20u) << std::hex << dst[2];
  EXPECT_GT(dst[2] & 0xFF, 0xC0u) << std::hex << dst[2];
  // A CMYK world does not match RGB words in place.
  uint32_t rgb_px[1] = {0x00808080};
  EXPECT_FALSE(apply_cm_transform_to_pixels(nullptr, t.t, rgb_px, 4, 1));
  EXPECT_EQ(rgb_px[0], 0x00808080u);
}

TEST(CMProfiles, TheDisplayProfileIsTheWindowSystemsWhenItIsRGB) {
  // What the window system publishes, as a source hands it over.
  static std::string published;
  bw::platform::SetDisplayProfileSource([](int32_t index, std::string* bytes) {
    if (index != 0) return false;
    *bytes = published;
    return true;
  });
  const std::wstring standard = Mac_CMDisplayProfile(1).GetDescription();
  EXPECT_FALSE(standard.empty());
  struct Case {
    const char* what;
    std::string bytes;
    std::wstring name;
  };
  const Case cases[] = {
      {"an RGB profile", named_srgb_bytes(L"Screen RGB"), L"Screen RGB"},
      {"a CMYK profile", cmyk_bytes(), standard},
      {"bytes that are no profile", std::string(200, 'x'), standard},
  };
  for (const Case& c : cases) {
    published = c.bytes;
    Mac_CMDisplayProfile display(0);
    EXPECT_EQ(display.GetDescription(), c.name) << c.what;
    EXPECT_TRUE(display.IsOpen()) << c.what;
  }
  bw::platform::SetDisplayProfileSource(nullptr);
  EXPECT_EQ(Mac_CMDisplayProfile(0).GetDescription(), standard);
}

}  // namespace
