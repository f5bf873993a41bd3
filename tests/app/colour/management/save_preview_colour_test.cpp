// The JPEG options preview shows the decoded picture as the display shows
// a document: through the display world of the colour state the decoded
// file carries (the document's profile, proofing and the default flag
// off), and unmatched for a document that is not colour managed.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <string>
#include <vector>

#include "app/colour/ColourManagementSettings.h"
#include "app/colour/management/CMDocument.h"
#include "app/colour/management/colourmanagement_wiring.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/jpeg/JpegFiles.h"
#include "app/services/LegacyPort.h"
#include "app/views/dialogs/SavePreviewCtrls.h"
#include "rip/PicDB.h"
#include "support/canvas_ptr.h"
#include "support/test_env.h"
#include "tests/app/colour/management/cm_fixtures.h"

namespace save_preview_colour_test {

using namespace cm_fixtures;

class Manager : public CMSManager {
 public:
  const EngineMap& GetEngines() const override { return engines; }
  const ProfileMap& GetRGBProfiles() const override { return rgb; }
  const ProfileMap& GetCMYKProfiles() const override { return cmyk; }
  std::wstring GetDefaultEngineName() const override { return L"Apple"; }
  std::wstring GetInitialRGBProfileName() const override { return L"House RGB"; }
  std::wstring GetInitialCMYKProfileName() const override { return L"Test CMYK"; }
  EngineMap engines{{0x41504C45, L"Apple"}};
  ProfileMap rgb;
  ProfileMap cmyk;
};

// Standard RGB's primaries with linear curves: far from the display's
// standard RGB, so matching moves every mid tone.
std::string linear_rgb_bytes() {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve* curves[3] = {linear, linear, linear};
  cmsHPROFILE h = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(linear);
  cmsMLU* name = cmsMLUalloc(nullptr, 1);
  cmsMLUsetWide(name, "en", "US", L"Linear RGB");
  cmsWriteTag(h, cmsSigProfileDescriptionTag, name);
  cmsMLUfree(name);
  return profile_bytes(h);
}

std::wstring wide(const std::string& s) {
  return std::wstring(s.begin(), s.end());
}

class SavePreviewColour : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto folder = bwtest::FreshDir("preview-profiles");
    bwtest::WriteFileBytes(folder / "house.icc", srgb_bytes());
    bwtest::WriteFileBytes(folder / "linear.icc", linear_rgb_bytes());
    linear_path_ = wide((folder / "linear.icc").string());
    manager_.rgb = {{wide((folder / "house.icc").string()), L"House RGB"},
                    {linear_path_, L"Linear RGB"}};
    set_cms_manager_for_tests(&manager_);
    install_colourmanagement_services();
    document_.reset(NewPicture(kHeight, kWidth, "", 0xFFFFFFFFu, false));
    ASSERT_NE(document_, nullptr);
    std::vector<uint32_t> row(kWidth);
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x)
        row[size_t(x)] =
            0xFF000000u | uint32_t(40 + x * 5) << 16 | uint32_t(60 + y * 6) << 8 | 128u;
      WritePictureRow(colour_plane_of(document_.get()), y, 0, kWidth, row.data());
    }
    cm_ = get_cm_document(document_.get());
    ASSERT_NE(cm_, nullptr);
    cm_->AssignProfileFile(linear_path_);
    cm_->SetColorManaged(true);
  }
  void TearDown() override {
    reset_save_preview_ctrls_for_tests();
    document_.reset();
    reset_jpeg_files_for_tests();
    set_cms_manager_for_tests(nullptr);
    reset_colour_management_settings_for_tests();
    reset_colourmanagement_for_tests();
  }
  // The preview drawn half off a small port: each drawn pixel against
  // `expected` of the picture pixel it shows, the rest left white.
  static void ExpectDrawn(CJPEGPreviewCtrl& ctrl, const std::vector<uint32_t>& expected) {
    LegacyPort port(30, 30);
    const QDRect source{0, 0, int16_t(kHeight), int16_t(kWidth)};
    const QDRect destination{10, -4, int16_t(10 + kHeight), int16_t(kWidth - 4)};
    ctrl.DrawPreviewRows(port, source, destination);
    for (int32_t y = 0; y < port.height; ++y)
      for (int32_t x = 0; x < port.width; ++x) {
        const int32_t sx = x + 4, sy = y - 10;
        const bool inside = sx < kWidth && sy >= 0 && sy < kHeight;
        ASSERT_EQ(port.pixel(x, y), inside ? expected[size_t(sy * kWidth + sx)] : 0xFFFFFFu)
            << x << "," << y;
      }
  }

  static constexpr int32_t kWidth = 40;
  static constexpr int32_t kHeight = 16;
  Manager manager_;
  std::wstring linear_path_;
  bwtest::CanvasPtr document_;
  ICMDocument* cm_ = nullptr;
};

TEST_F(SavePreviewColour, AManagedDocumentsPreviewIsMatchedByItsOwnDisplayWorld) {
  CJPEGPreviewCtrl& ctrl = jpeg_preview_ctrl();
  ctrl.SetDocument(document_.get());
  ctrl.SetPreviewOptions(0.8f, 0.0f);
  ASSERT_TRUE(ctrl.has_preview());
  const std::vector<uint32_t> plain = ctrl.preview_pixels();

  const ICMDocument* state = get_cm_document(ctrl.preview_colour_state());
  ASSERT_NE(state, nullptr);
  EXPECT_TRUE(state->IsColorManaged());
  EXPECT_FALSE(state->IsProofing());
  EXPECT_FALSE(state->UsesDefaultProfile());
  ASSERT_NE(state->GetProfile(), nullptr);
  EXPECT_EQ(state->GetProfile()->GetDescription(), L"Linear RGB");

  // What the document's own display world makes of the same pixels.
  std::vector<uint32_t> matched = plain;
  ASSERT_TRUE(apply_cm_transform_to_pixels(nullptr, cm_->GetDisplayTransform(-1), matched.data(),
                                           size_t(kWidth) * 4, size_t(kHeight)));
  for (uint32_t& p : matched) p &= 0xFFFFFFu;
  ASSERT_NE(matched, plain) << "the profile must move the colours for this test to show anything";
  ExpectDrawn(ctrl, matched);

  // The dialog's end lets the colour state go with the pixels.
  ctrl.ReleasePreview();
  EXPECT_EQ(ctrl.preview_colour_state(), nullptr);
}

TEST_F(SavePreviewColour, AnUnmanagedDocumentsPreviewIsShownAsItIs) {
  cm_->SetColorManaged(false);
  CJPEGPreviewCtrl& ctrl = jpeg_preview_ctrl();
  ctrl.SetDocument(document_.get());
  ctrl.SetPreviewOptions(0.8f, 0.0f);
  ASSERT_TRUE(ctrl.has_preview());
  ExpectDrawn(ctrl, ctrl.preview_pixels());
}

}  // namespace save_preview_colour_test
