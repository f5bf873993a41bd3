// The readers hand the file's profile to the document's colour state: PNG and
// TIFF files made by our writers, Photoshop and CMYK files made by
// ImageMagick, native documents through their own writer, with profiles made
// by lcms2 here.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/colour/ColourManagementSettings.h"
#include "app/colour/management/CMDocument.h"
#include "app/colour/management/colourmanagement_wiring.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/NativeDocument.h"
#include "app/formats/FormatFiles.h"
#include "app/formats/OutputTarget.h"
#include "app/formats/png/PngFiles.h"
#include "app/formats/psd/PsdReader.h"
#include "app/formats/tiff/TiffReader.h"
#include "app/formats/tiff/TiffWriter.h"
#include "rip/PicDB.h"
#include "support/canvas_ptr.h"
#include "support/test_env.h"
#include "tests/app/colour/management/cm_fixtures.h"

namespace read_profile_test {

using namespace cm_fixtures;
namespace db = Quarn::Brushwerk::DataBinding;
namespace fs = std::filesystem;

// Each corner of the ink cube prints as its naive RGB, except full cyan
// alone, which prints as a mid grey the inks alone would never give.
std::string grey_cyan_cmyk_bytes() {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM to_lab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, 0, 0);
  cmsUInt16Number table[16 * 3];
  for (int i = 0; i < 16; ++i) {
    const double c = (i >> 3) & 1, m = (i >> 2) & 1, y = (i >> 1) & 1, k = i & 1;
    const double rgb[3] = {(1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k)};
    cmsCIELab value;
    cmsDoTransform(to_lab, rgb, &value, 1);
    if (i == 8) value = cmsCIELab{60, 0, 0};
    cmsFloat2LabEncodedV2(&table[i * 3], &value);
  }
  cmsDeleteTransform(to_lab);
  cmsCloseProfile(lab);
  cmsCloseProfile(srgb);
  cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(h, 2.1);
  cmsSetDeviceClass(h, cmsSigOutputClass);
  cmsSetColorSpace(h, cmsSigCmykData);
  cmsSetPCS(h, cmsSigLabData);
  cmsPipeline* a_to_b = cmsPipelineAlloc(nullptr, 4, 3);
  cmsPipelineInsertStage(a_to_b, cmsAT_END, cmsStageAllocCLut16bit(nullptr, 2, 4, 3, table));
  cmsWriteTag(h, cmsSigAToB0Tag, a_to_b);
  cmsPipelineFree(a_to_b);
  cmsMLU* name = cmsMLUalloc(nullptr, 1);
  cmsMLUsetWide(name, "en", "US", L"Grey Cyan");
  cmsWriteTag(h, cmsSigProfileDescriptionTag, name);
  cmsMLUfree(name);
  return profile_bytes(h);
}

class Manager : public CMSManager {
 public:
  const EngineMap& GetEngines() const override { return engines; }
  const ProfileMap& GetRGBProfiles() const override { return rgb; }
  const ProfileMap& GetCMYKProfiles() const override { return cmyk; }
  std::wstring GetDefaultEngineName() const override { return L"Apple"; }
  std::wstring GetInitialRGBProfileName() const override { return L"House RGB"; }
  std::wstring GetInitialCMYKProfileName() const override { return L"Grey Cyan"; }
  EngineMap engines{{0x41504C45, L"Apple"}};
  ProfileMap rgb;
  ProfileMap cmyk;
};

std::wstring wide(const fs::path& p) {
  const std::string s = p.string();
  return std::wstring(s.begin(), s.end());
}

class ReadProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = bwtest::FreshDir("read-profiles");
    bwtest::WriteFileBytes(folder_ / "house.icc", named_srgb_bytes(L"House RGB"));
    bwtest::WriteFileBytes(folder_ / "other.icc", named_srgb_bytes(L"Other RGB"));
    bwtest::WriteFileBytes(folder_ / "grey_cyan.icc", grey_cyan_cmyk_bytes());
    manager_.rgb = {{wide(folder_ / "house.icc"), L"House RGB"},
                    {wide(folder_ / "other.icc"), L"Other RGB"}};
    set_cms_manager_for_tests(&manager_);
    install_colourmanagement_services();
    Quarn::Brushwerk::enable_feature_for_run("ft_TIFF_CMYK");
    Quarn::Brushwerk::enable_feature_for_run("ft_PhotoShop_CMYK");
  }
  void TearDown() override {
    reset_feature_set_for_tests();
    set_cms_manager_for_tests(nullptr);
    reset_colour_management_settings_for_tests();
    reset_colourmanagement_for_tests();
  }
  static void Set(const char* key, bool value) {
    db::DataSourcePreferences<bool>::Write(UTF8ToWString(key), value);
  }
  // ImageMagick makes the file; false when it could not.
  bool Magick(const std::string& arguments, const fs::path& out) const {
    const std::string command = "cd '" + folder_.string() + "' && convert " + arguments +
                                " -depth 8 -compress none '" + out.string() + "' 2>&1";
    return std::system(command.c_str()) == 0 && fs::exists(out);
  }
  // A document tagged with Other RGB saved by one of our writers.
  fs::path Written(const char* name, Status (*writer)(canvas*, OutputTarget&, bool, bool)) const {
    bwtest::CanvasPtr c(NewPicture(2, 3, "", 0x00FFFFFFu, false));
    EXPECT_NE(get_cm_document(c.get()), nullptr);
    get_cm_document(c.get())->AssignProfileFile(wide(folder_ / "other.icc"));
    MemoryOutputTarget out;
    EXPECT_TRUE(writer(c.get(), out, false, false).ok());
    const fs::path path = folder_ / name;
    const std::vector<uint8_t>& bytes = out.bytes();
    bwtest::WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
    return path;
  }
  static FormatOpenResult Open(const fs::path& path, StreamReader reader, bool interactive) {
    FormatOpenOptions options;
    options.interactive = interactive;
    return open_format_file(path.string(), options, reader);
  }
  static uint32_t Pixel(canvas* c) {
    uint32_t v = 0;
    ReadPictureRow(colour_plane_of(c), 0, 0, 1, &v);
    return v;
  }

  fs::path folder_;
  Manager manager_;
};

struct FileCase {
  const char* what;
  fs::path path;
  StreamReader reader;
  const wchar_t* profile;  // the document's profile after the open
  bool changed;
};

TEST_F(ReadProfileTest, AnOpenThatAsksNothingTagsTheDocument) {
  ASSERT_TRUE(Magick("-size 3x2 'xc:rgb(200,100,50)'", folder_ / "plain.png"));
  ASSERT_TRUE(Magick("-size 3x2 'xc:rgb(200,100,50)'", folder_ / "plain.tif"));
  ASSERT_TRUE(Magick("-size 3x2 'xc:rgb(200,100,50)'", folder_ / "plain.psd"));
  ASSERT_TRUE(Magick("-size 3x2 'xc:rgb(200,100,50)' -profile other.icc", folder_ / "tagged.psd"));
  const std::vector<FileCase> cases = {
      {"PNG", Written("tagged.png", write_png_file), read_png_file, L"Other RGB", false},
      {"TIFF", Written("tagged.tif", write_tiff_file), read_tiff_file, L"Other RGB", false},
      {"Photoshop", folder_ / "tagged.psd", read_psd_for_dispatch, L"Other RGB", false},
      // Without a profile: the default one, and the document says it changed.
      {"plain PNG", folder_ / "plain.png", read_png_file, L"House RGB", true},
      {"plain TIFF", folder_ / "plain.tif", read_tiff_file, L"House RGB", true},
      {"plain Photoshop", folder_ / "plain.psd", read_psd_for_dispatch, L"House RGB", true},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.what);
    FormatOpenResult opened = Open(c.path, c.reader, false);
    ASSERT_EQ(opened.status, FormatStatus::kOk) << opened.error.detail;
    bwtest::CanvasPtr doc(opened.document);
    ICMDocument* cm = get_cm_document(doc.get());
    ASSERT_NE(cm, nullptr);
    EXPECT_EQ(cm->GetProfile()->GetDescription(), c.profile);
    EXPECT_EQ(cm->WasProfileChanged(), c.changed);
    EXPECT_TRUE(cm->IsColorManaged());
  }
}

TEST_F(ReadProfileTest, TheQuestionsDecideAnOpenThatMayAsk) {
  Set(kCMMissingSetting, true);
  ASSERT_TRUE(Magick("-size 3x2 'xc:rgb(200,100,50)'", folder_ / "plain.png"));
  const fs::path png = folder_ / "plain.png";
  profile_questions().missing = [](const std::wstring& name, std::wstring* selected) {
    EXPECT_EQ(name, L"plain.png");
    *selected = L"Other RGB";
    return ProfileChoice::kSelected;
  };
  {
    FormatOpenResult opened = Open(png, read_png_file, true);
    ASSERT_EQ(opened.status, FormatStatus::kOk);
    bwtest::CanvasPtr doc(opened.document);
    EXPECT_EQ(get_cm_document(doc.get())->GetProfile()->GetDescription(), L"Other RGB");
  }
  // A cancelled question abandons the open, without a message.
  profile_questions().missing = [](const std::wstring&, std::wstring*) {
    return ProfileChoice::kCancelled;
  };
  for (StreamReader reader : {StreamReader(read_png_file), StreamReader(read_tiff_file),
                              StreamReader(read_psd_for_dispatch)}) {
    const fs::path path = folder_ / (reader == read_png_file    ? "q.png"
                                     : reader == read_tiff_file ? "q.tif"
                                                                : "q.psd");
    ASSERT_TRUE(Magick("-size 3x2 'xc:rgb(200,100,50)'", path));
    FormatOpenResult opened = Open(path, reader, true);
    EXPECT_EQ(opened.status, FormatStatus::kDeclined) << path;
    EXPECT_EQ(opened.document, nullptr);
  }
}

TEST_F(ReadProfileTest, CMYKRowsAreMatchedThroughTheFileOrTheDefaultProfile) {
  ASSERT_TRUE(
      Magick("-size 3x2 xc:cyan -colorspace CMYK -profile grey_cyan.icc", folder_ / "c.tif"));
  ASSERT_TRUE(
      Magick("-size 3x2 xc:cyan -colorspace CMYK -profile grey_cyan.icc", folder_ / "c.psd"));
  ASSERT_TRUE(Magick("-size 3x2 xc:cyan -colorspace CMYK", folder_ / "plain_c.tif"));
  const auto grey = [](uint32_t v) {
    const int r = int(v >> 16 & 255), g = int(v >> 8 & 255), b = int(v & 255);
    return r > 125 && r < 165 && std::abs(r - g) < 4 && std::abs(r - b) < 4;
  };
  // The file's own profile; then, without one, the default CMYK profile;
  // without that installed the inks alone, as before.
  for (const char* name : {"c.tif", "c.psd"}) {
    SCOPED_TRACE(name);
    const StreamReader reader = name[2] == 't' ? read_tiff_file : read_psd_for_dispatch;
    FormatOpenResult opened = Open(folder_ / name, reader, false);
    ASSERT_EQ(opened.status, FormatStatus::kOk) << opened.error.detail;
    bwtest::CanvasPtr doc(opened.document);
    EXPECT_TRUE(grey(Pixel(doc.get()))) << std::hex << Pixel(doc.get());
    EXPECT_EQ(Pixel(doc.get()) >> 24, 0xFFu) << std::hex << Pixel(doc.get());
  }
  {
    FormatOpenResult opened = Open(folder_ / "plain_c.tif", read_tiff_file, false);
    ASSERT_EQ(opened.status, FormatStatus::kOk);
    bwtest::CanvasPtr doc(opened.document);
    EXPECT_EQ(Pixel(doc.get()) & 0x00FFFFFFu, 0x0000FFFFu);
  }
  manager_.cmyk = {{wide(folder_ / "grey_cyan.icc"), L"Grey Cyan"}};
  FormatOpenResult opened = Open(folder_ / "plain_c.tif", read_tiff_file, false);
  ASSERT_EQ(opened.status, FormatStatus::kOk);
  bwtest::CanvasPtr doc(opened.document);
  EXPECT_TRUE(grey(Pixel(doc.get()))) << std::hex << Pixel(doc.get());
}

TEST_F(ReadProfileTest, ANativeDocumentKeepsItsProfile) {
  bwtest::CanvasPtr c(NewPicture(2, 3, "", 0x00FFFFFFu, false));
  get_cm_document(c.get())->AssignProfileFile(wide(folder_ / "other.icc"));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(bw::fileio::write_native_document_bytes(c.get(), &bytes));
  bwtest::CanvasPtr back(bw::fileio::read_native_document_bytes(bytes));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(get_cm_document(back.get())->GetProfile()->GetDescription(), L"Other RGB");
  EXPECT_FALSE(get_cm_document(back.get())->WasProfileChanged());

  // A question cancelled while it opens abandons it.
  Set(kCMMismatchSetting, true);
  profile_questions().mismatch = [](const std::wstring&, const std::wstring& embedded,
                                    const std::wstring& default_rgb, std::wstring*) {
    EXPECT_EQ(embedded, L"Other RGB");
    EXPECT_EQ(default_rgb, L"House RGB");
    return ProfileChoice::kCancelled;
  };
  std::istringstream in(std::string(bytes.begin(), bytes.end()), std::ios::binary);
  bw::fileio::RiffReadOptions options;
  options.cm_interactive = true;
  bool declined = false;
  options.declined = &declined;
  EXPECT_EQ(bw::fileio::ReadRiffDocument(&in, "/x/doc.rif", options), nullptr);
  EXPECT_TRUE(declined);
}

}  // namespace read_profile_test
