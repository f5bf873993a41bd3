// The shipped welcome pages: well-formed for the page frames, every command
// link one the welcome dialog registers, every local file they name there,
// and the windows' layouts and backgrounds usable.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/workspace/welcome/WebControl.h"
#include "app/workspace/welcome/WelcomeCommands.h"
#include "platform/toolbox/cg/picture_codecs.h"
#include "platform/web/page_document.h"
#include "platform/web/page_frame.h"
#include "platform/web/static_page_frame.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
namespace web = bw::platform::web;

namespace {

std::vector<fs::path> shipped_pages() {
  std::vector<fs::path> pages;
  for (const char* folder : {"WelcomeBook", "About", "offlineTips", "Guides"})
    for (const auto& e : fs::recursive_directory_iterator(bwtest::SourceResources() / folder))
      if (e.path().extension() == ".html") pages.push_back(e.path());
  return pages;
}

TEST(ShippedWelcomePages, ParseAndNameOnlyRegisteredCommandsAndExistingFiles) {
  reset_web_controls_for_tests();
  RegisterWelcomeCommands();
  const std::vector<fs::path> pages = shipped_pages();
  ASSERT_GE(pages.size(), 8u);
  for (const fs::path& path : pages) {
    SCOPED_TRACE(path.string());
    web::PageDocument page;
    ASSERT_TRUE(page.Parse(bwtest::ReadFileBytes(path))) << page.error();
    const std::string address = web::FileAddress(path.string());
    for (const pugi::xpath_node& n :
         page.doc().select_nodes("//*[@href or @src or @data-command]")) {
      const pugi::xml_node e = n.node();
      for (const char* name : {"href", "src", "data-command"}) {
        const std::string target = e.attribute(name).value();
        if (target.empty()) continue;
        if (target.rfind("brushwerk:", 0) == 0) {
          EXPECT_TRUE(url_command_matches(target.c_str())) << target;
          // A frame-control command's pages exist in the resources.
          for (const char* key : {"left", "right"}) {
            const std::string part = FrameUrlPart(target, key);
            if (!part.empty()) {
              EXPECT_TRUE(fs::exists(bwtest::SourceResources() / part)) << part;
            }
          }
          continue;
        }
        const std::string file = web::PathOfFileAddress(web::ResolveAddress(address, target));
        EXPECT_TRUE(fs::exists(file)) << target;
      }
    }
  }
  reset_web_controls_for_tests();
}

TEST(ShippedWelcomePages, LayoutsGiveTwoFramesOverADecodableBackground) {
  for (const char* folder : {"WelcomeBook", "About"}) {
    SCOPED_TRACE(folder);
    const fs::path dir = bwtest::SourceResources() / folder;
    pugi::xml_document layout;
    ASSERT_TRUE(layout.load_file((dir / "layout.xml").c_str()));
    int frames = 0;
    for (const pugi::xml_node& w : layout.document_element().children("web"))
      if (std::string(w.attribute("platform").value()) == "mac" &&
          w.attribute("width").as_int() > 0 && w.attribute("height").as_int() > 0)
        ++frames;
    EXPECT_EQ(frames, 2);
    const std::string png = bwtest::ReadFileBytes(dir / "Welcome.png");
    EXPECT_FALSE(
        bw::platform::cg::DecodePngBytes(reinterpret_cast<const uint8_t*>(png.data()), png.size())
            .IsEmpty());
  }
}

TEST(ShippedWelcomePages, TheWelcomePagesLayOutInTheirFrames) {
  for (const char* page : {"WelcomeBook/WelcomeLeft.html", "WelcomeBook/WelcomeRight.html"}) {
    SCOPED_TRACE(page);
    web::StaticPageFrame frame({0, 0, 392, 340}, false);
    frame.Load(web::FileAddress((bwtest::SourceResources() / page).string()), false);
    EXPECT_GT(frame.laid_out_height(), 100);
    EXPECT_LE(frame.laid_out_height(), 392);
  }
}

}  // namespace
