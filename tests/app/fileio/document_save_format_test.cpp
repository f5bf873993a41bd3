// Each document's save format: the table of indexes, file types and
// extensions, the default from the application defaults, and the proxy icon
// of the document's window.
#include "app/fileio/DocumentSaveFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/fileio/DocumentWindows.h"
#include "app/services/ApplicationDefaults.h"
#include "platform/os/endian.h"
#include "platform/os/seams.h"
#include "support/test_env.h"

namespace bf = bw::fileio;
namespace bp = bw::platform;
using bp::FourCC;

namespace document_save_format_test {
namespace {

class DocumentSaveFormat : public ::testing::Test {
 protected:
  void TearDown() override {
    if (window_ != nullptr) bp::DisposeWindow(window_);
    Quarn::Brushwerk::reset_application_defaults_for_tests();
  }
  // Ships an application-defaults file with this "file-format" entry (none
  // for null).
  static void FileFormatDefault(const char* value) {
    const auto dir = bwtest::FreshDir("save-format-defaults");
    std::string entries;
    if (value != nullptr)
      entries = std::string(R"(<default key="file-format" value=")") + value + "\"/>";
    bwtest::WriteFileBytes(dir / "ApplicationDefaults.xml", "<d>" + entries + "</d>");
    setenv("BRUSHWERK_RESOURCES", dir.c_str(), 1);
    Quarn::Brushwerk::reset_application_defaults_for_tests();
  }
  bp::WindowRef Window() {
    window_ = bp::NewWindow({0, 0, 100, 100}, "doc", false, 0, true, true, 0);
    return window_;
  }
  bp::WindowRef window_ = nullptr;
};

TEST_F(DocumentSaveFormat, TheDefaultNamesTheFormatByItsExtension) {
  struct Case {
    const char* value;
    int16_t index;
  };
  const Case cases[] = {{nullptr, 1}, {"", 1},     {".jpg", 9}, {"jpg", 1},
                        {".TIF", 2},  {".xyz", 1}, {".png", 3}};
  for (const Case& c : cases) {
    FileFormatDefault(c.value);
    bf::DocumentSaveFormat record;
    record.proxyEnabled = true;
    bf::InitDocumentSaveFormat(record);
    EXPECT_EQ(record.formatIndex, c.index) << (c.value ? c.value : "(none)");
    EXPECT_EQ(record.window, nullptr);
    EXPECT_FALSE(record.proxyEnabled);
  }
}

TEST_F(DocumentSaveFormat, TheTableMapsIndexesTypesAndExtensions) {
  EXPECT_EQ(bf::SaveFormatIndexForType(FourCC("PICT")), 11);
  EXPECT_EQ(bf::SaveFormatIndexForType(FourCC("PNGf")), 3);
  EXPECT_EQ(bf::SaveFormatIndexForType(FourCC("PNG ")), -1);
  EXPECT_EQ(bf::SaveFormatFileType(1), FourCC("RIFF"));
  EXPECT_EQ(bf::SaveFormatFileType(12), FourCC("KRZ "));
  for (int16_t outside : {0, 13, -1}) {
    EXPECT_EQ(bf::SaveFormatFileType(outside), FourCC("????"));
    EXPECT_STREQ(bf::SaveFormatExtension(outside), "");
  }
  EXPECT_STREQ(bf::SaveFormatExtension(9), ".jpg");
}

TEST_F(DocumentSaveFormat, TheProxyIconFollowsTheFormatWhileEnabled) {
  FileFormatDefault(nullptr);
  bf::DocumentSaveFormat record;
  bf::InitDocumentSaveFormat(record);
  bp::WindowRef window = Window();
  bf::SetSaveFormatWindow(record, window, true);
  EXPECT_EQ(window->proxy_creator, FourCC("QZPC"));
  EXPECT_EQ(window->proxy_type, FourCC("RIFF"));
  EXPECT_EQ(window->proxy_volume, bf::kSystemDiskVolume);

  bf::SetWindowProxyFormat(record, 2);
  EXPECT_EQ(window->proxy_type, FourCC("TIFF"));
  bf::SetWindowProxyFormat(record, -1);
  EXPECT_EQ(window->proxy_type, FourCC("????"));

  // Disabled, the icon stays as it was while the format moves on.
  bf::SetSaveFormatWindow(record, window, false);
  bf::SetWindowProxyFormat(record, 9);
  EXPECT_EQ(record.formatIndex, 9);
  EXPECT_EQ(window->proxy_type, FourCC("????"));

  // No window never enables the proxy.
  bf::SetSaveFormatWindow(record, nullptr, true);
  EXPECT_FALSE(record.proxyEnabled);
  EXPECT_EQ(record.window, nullptr);
}

// The open and save code's format changes reach the window of an open
// document; its record goes with the window.
TEST_F(DocumentSaveFormat, AnOpenDocumentsWindowFollowsItsFormat) {
  FileFormatDefault(".tif");
  bf::follow_document_windows_for_save_format();
  NewDocumentSettings size;
  size.width = 40;
  size.height = 30;
  canvas* document = bw::views::new_document_with_window(size, 0xFFFFFFFFu, 0, "").value();
  ASSERT_NE(document, nullptr);
  bp::WindowRef window = bw::views::document_windows_state().documents.front().window;
  EXPECT_EQ(window->proxy_creator, FourCC("QZPC"));
  EXPECT_EQ(window->proxy_type, FourCC("TIFF"));
  bf::show_document_save_format(document, 9);
  EXPECT_EQ(window->proxy_type, FourCC("JPEG"));
  EXPECT_EQ(bf::document_save_format(document).window, window);
  bw::views::reset_document_windows_for_tests();
}

}  // namespace
}  // namespace document_save_format_test
