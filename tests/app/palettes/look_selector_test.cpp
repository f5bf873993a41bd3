// The look selector over a real looks library: its items and icons, a
// choice that plays the look and tells "Current Brush Look", and the button
// a dragged look becomes.
#include "app/palettes/LookSelector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/brushes/LookList.h"
#include "app/brushes/LooksLibrary.h"
#include "app/menus/PaletteCommands.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXMemMgr.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "support/raw_resource_file.h"
#include "support/test_env.h"

namespace look_selector_test {
namespace {

namespace cmd = Quarn::Brushwerk::Commands;

std::vector<int16_t>& played() {
  static std::vector<int16_t> p;
  return p;
}

class LookSelector : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_resource_files_for_tests();
    reset_looks_library_for_tests();
    reset_look_list_for_tests();
    palettes::dispose_look_selector();
    played().clear();
    LooksScriptServices scripts;
    scripts.play_look_script = [](int16_t, int16_t id) {
      played().push_back(id);
      return true;
    };
    bw::seams::install(scripts);
  }
  void TearDown() override {
    palettes::dispose_look_selector();
    reset_look_list_for_tests();
    bw::seams::install(LooksScriptServices{});
    reset_looks_library_for_tests();
    reset_resource_files_for_tests();
  }
  static void AddScript(TVXResourceMap* map, int16_t id, const std::string& name) {
    TVXString255 n;
    n.Assign(name.data(), uint32_t(name.size()));
    const std::string bytes = "script " + name;
    void* data = VXMemMgr::NewPtr(uint32_t(bytes.size()));
    std::memcpy(data, bytes.data(), bytes.size());
    auto* r = new TVXResource(data, uint32_t(bytes.size()), id, bw::platform::LoadBE32("BLKS"), n);
    ASSERT_EQ(map->Add(r), kVXNoErr);
    r->Release();
  }
};

TEST_F(LookSelector, ItListsTheLooksChoosesOneAndMakesItsButton) {
  const std::string path = (bwtest::FreshDir("look_selector") / "looks.qzbl").string();
  bwtest::MakeRawResourceFile(path, {});
  {
    const ResFileRefNum ref =
        OpenResFileAtPath(TVXStringUTF8(path.c_str()), kResPermReadWrite, true);
    ASSERT_GT(ref, 0);
    TVXResourceMap* map = ResourceMapOf(ref);
    const std::vector<uint32_t> red(size_t(kLookPixelCount), 0x00C01010u);
    const std::vector<uint32_t> blue(size_t(kLookPixelCount), 0x001010C0u);
    AddScript(map, 1, "Chalk");
    AddScript(map, 2, "Ink");
    ASSERT_GT(store_look_pixels(map, "Chalk", red.data()), 0);
    ASSERT_GT(store_look_pixels(map, "Ink", blue.data()), 0);
    ASSERT_EQ(map->WriteResourceFile(), kVXNoErr);
  }
  reset_resource_files_for_tests();
  ASSERT_TRUE(open_look_resource_file(path));

  palettes::CLookSelector& s = palettes::get_look_selector();
  ASSERT_EQ(s.GetItemCount(), 2);
  EXPECT_EQ(s.GetItemName(0), "Chalk");
  EXPECT_EQ(s.GetItemName(1), "Ink");
  EXPECT_EQ(s.SelectedIndex(), 0);
  // The icon: the look's colours at the list's size.
  bw::platform::Handle icon = s.items()[1]->icon;
  ASSERT_NE(icon, nullptr);
  ASSERT_EQ(bw::platform::GetHandleSize(icon), bw::platform::Size(8 + 30 * 30 * 4));
  uint32_t pixel = 0;
  std::memcpy(&pixel, *icon + 8 + 4 * (30 * 29 + 29), 4);
  EXPECT_EQ(pixel, 0x001010C0u);

  s.SetSelection(1);
  s.OnItemChosen();
  EXPECT_EQ(played(), std::vector<int16_t>{2});
  EXPECT_EQ(look_list().selection(), 1);

  EXPECT_EQ(s.MakeItemCommand(-1), nullptr);
  EXPECT_EQ(s.MakeItemCommand(2), nullptr);
  const auto command = s.MakeItemCommand(0);
  ASSERT_NE(command, nullptr);
  EXPECT_STREQ(command->ClassName(), "Quarn::Brushwerk::Commands::CCmdSetBrushLook");
  // The menus find the selector by its kind.
  palettes::register_look_selector();
  EXPECT_EQ(cmd::library_selector(cmd::LibraryKind::kLook), &s);
}

}  // namespace
}  // namespace look_selector_test
