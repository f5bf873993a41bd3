// The text tool's font menu and the Toolbox command that chooses the text
// tool after rebuilding it.
#include "app/text/FontMenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/document/model/DocumentDataSources.h"
#include "app/menus/CommandTable.h"
#include "app/menus/menus_wiring.h"
#include "app/services/DialogPopup.h"
#include "app/services/StringTables.h"
#include "app/text/FontCache.h"
#include "app/text/text_wiring.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolManager.h"
#include "app/tools/tools_wiring.h"
#include "foundation/VXFontList.h"
#include "platform/os/script.h"
#include "platform/toolbox/menus.h"
#include "support/data_source_log.h"
#include "text_layer_fixture.h"

namespace {

namespace menus = Quarn::Brushwerk::Menus;
namespace text = Quarn::Brushwerk::Text;
namespace tools = Quarn::Brushwerk::Tools;
namespace pm = bw::platform;

bool g_menu_when_chosen = false;
void note_menu() {
  g_menu_when_chosen = pm::FindMenu(text::kFontMenuId) != nullptr;
}

// The outline faces of the font cache that write the Roman script.
uint16_t roman_outline_faces() {
  CFontCache* cache = text_font_cache();
  if (cache == nullptr) return 0;
  uint16_t n = 0;
  for (CQueue* q = cache->fonts.next; q != &cache->fonts; q = q->next) {
    auto* f = static_cast<CFont*>(q);
    const int8_t kind = f->font ? f->font->GetOutlineKind() : -1;
    if ((kind == 0 || kind == 1) && font_supports_script(f, kRomanScript)) ++n;
  }
  return n;
}

class FontMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pm::reset_menu_manager_for_tests();
    reset_menus_for_tests();
    reset_text_for_tests();
    install_tools_services();
    reset_tools_for_tests();
    tools::reset_tool_manager_for_tests(std::make_unique<tools::ToolManager>(
        std::make_unique<tools::CTool>(),
        [](int16_t) { return std::make_unique<tools::CTool>(); }));
    install_text_services();
    tools::tool_chosen.connect(&note_menu);
    g_menu_when_chosen = false;
  }
  void TearDown() override {
    tools::tool_chosen.disconnect(&note_menu);
    reset_tools_for_tests();
    tools::reset_tool_manager_for_tests();
    reset_text_for_tests();
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
  }
  static void run_text_command(uint8_t valid) {
    const menus::CommandHandler* h = menus::get_do_handler_for_key("Toolbox|Text");
    ASSERT_NE(h, nullptr);
    (*h)(menus::CommandCall{"Toolbox|Text", menus::kNoCommandId, nullptr, 0, 0, valid});
  }
  static int16_t tool() { return tools::GetToolManager().GetCurrentTool()->tool_id; }
};

TEST_F(FontMenuTest, TheTextCommandRebuildsTheFontMenuBeforeChoosingTheTool) {
  bwtest::DataSourceLog log;
  run_text_command(0);  // a shortcut without the flag: nothing
  EXPECT_EQ(pm::FindMenu(text::kFontMenuId), nullptr);
  EXPECT_NE(tool(), tools::kTextTool);

  run_text_command(1);
  EXPECT_EQ(tool(), tools::kTextTool);
  EXPECT_TRUE(g_menu_when_chosen);
  pm::MenuRef menu = pm::FindMenu(text::kFontMenuId);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(pm::CountMenuItems(menu), roman_outline_faces());
  EXPECT_GT(pm::CountMenuItems(menu), 0);
  EXPECT_EQ(log.values[text::kSourceTextFont], text::font_menu_entry() - 1);
  if (pm::CountMenuItems(menu) > 0) {
    EXPECT_TRUE(pm::IsMenuItemChecked(menu, uint16_t(text::font_menu_entry())));
  }
}

// A switch to the text tool by any other road (a key, a temporary switch)
// builds the menu too.
TEST_F(FontMenuTest, ATextToolSwitchBuildsTheFontMenu) {
  EXPECT_EQ(pm::FindMenu(text::kFontMenuId), nullptr);
  tools::choose_tool(tools::kTextTool);
  ASSERT_EQ(tool(), tools::kTextTool);
  EXPECT_NE(pm::FindMenu(text::kFontMenuId), nullptr);
}

TEST_F(FontMenuTest, AMenuTheMenuManagerLostIsMadeAndFilledAgain) {
  text::build_font_menu();
  const uint16_t count = pm::CountMenuItems(pm::FindMenu(text::kFontMenuId));
  text::build_font_menu();  // kept as it is
  EXPECT_EQ(pm::CountMenuItems(pm::FindMenu(text::kFontMenuId)), count);
  pm::reset_menu_manager_for_tests();
  text::build_font_menu();
  ASSERT_NE(pm::FindMenu(text::kFontMenuId), nullptr);
  EXPECT_EQ(pm::CountMenuItems(pm::FindMenu(text::kFontMenuId)), count);
}

// The menu over the text engine's fonts, with a current text layer.
class FontMenuLayerTest : public text_layer_fixture::TextLayerTest {
 protected:
  void SetUp() override {
    TextLayerTest::SetUp();
    if (IsSkipped()) return;
    text::build_font_menu();
    menu_ = pm::FindMenu(text::kFontMenuId);
    ASSERT_NE(menu_, nullptr);
    if (pm::CountMenuItems(menu_) < 3) GTEST_SKIP() << "fewer than three outline fonts";
    layer_ = NewLayer(40, 40, "Hello");
    set_current_picture(doc_.get());
    doc_->current_floater = layer_;
  }
  void TearDown() override {
    if (doc_ != nullptr) doc_->current_floater = nullptr;
    set_current_picture(nullptr);
    pm::reset_script_for_tests();
    reset_string_tables_for_tests();
    TextLayerTest::TearDown();
    pm::reset_menu_manager_for_tests();
  }
  std::vector<uint16_t> checked() const {
    std::vector<uint16_t> out;
    for (uint16_t i = 1; i <= pm::CountMenuItems(menu_); ++i)
      if (pm::IsMenuItemChecked(menu_, i)) out.push_back(i);
    return out;
  }
  CFont* font_at(int16_t entry) {
    text::set_font_menu_entry(entry);
    return text::text_font_for_new_layer();
  }
  CFont* layer_font() const { return layer_->text_attributes->font; }

  pm::MenuRef menu_ = nullptr;
  text_cruiser* layer_ = nullptr;
};

TEST_F(FontMenuLayerTest, TheDefaultEntryIsTheFirstNameTable3006DoesNotList) {
  const std::string first = pm::GetMenuItemText(menu_, 1);
  const std::string second = pm::GetMenuItemText(menu_, 2);
  ASSERT_TRUE(GetStringTables().ReadText(
      "<s><category key=\"Str#\"><string key=\"3006_1\" value=\"" + second +
          "\"/><string key=\"3006_2\" value=\"" + first + "\"/></category></s>",
      false, false));
  EXPECT_FALSE(text::is_font_entry_usable(1));
  EXPECT_TRUE(text::is_font_entry_usable(3));
  pm::KeyScript(1);  // another script: the list and the menu are filled again
  text::build_font_menu();
  EXPECT_EQ(text::font_menu_entry(), 3);
  EXPECT_EQ(checked(), std::vector<uint16_t>{3});
}

TEST_F(FontMenuLayerTest, ChoosingAnEntryGivesItsFontToTheCurrentLayerButTheCheckedOneDoesNothing) {
  CFont* third = font_at(3);
  EXPECT_EQ(layer_font(), third);
  EXPECT_EQ(checked(), std::vector<uint16_t>{3});

  // The layer takes another font behind the menu's back; choosing the
  // checked entry again leaves it alone.
  CFont* other = font_at(2);
  ASSERT_EQ(layer_->text_attributes->SetFont(third), 1);
  text::set_font_menu_entry(2);
  EXPECT_EQ(layer_font(), third);
  EXPECT_NE(other, third);
}

TEST_F(FontMenuLayerTest, SelectingALayersFontMovesTheCheckMarkOrPutsAMissingFontOnTop) {
  const uint16_t n = pm::CountMenuItems(menu_);
  const std::string last = pm::GetMenuItemText(menu_, n);
  CFont* second = font_at(2);
  text::set_font_menu_entry(1);
  text::select_font_in_menu(second);
  EXPECT_EQ(text::font_menu_entry(), 2);
  EXPECT_EQ(checked(), std::vector<uint16_t>{2});
  EXPECT_EQ(pm::CountMenuItems(menu_), n);

  // A record of its own that the list does not hold, on a listed face.
  CFont missing(second->font.get(), second->converter, second->cache);
  bwtest::DataSourceLog log;
  text::select_font_in_menu(&missing);
  ASSERT_EQ(pm::CountMenuItems(menu_), n + 1);
  EXPECT_EQ(text::font_menu_entry(), 1);
  EXPECT_EQ(checked(), std::vector<uint16_t>{1});
  EXPECT_EQ(text::text_font_for_new_layer(), &missing);
  EXPECT_EQ(pm::GetMenuItemText(menu_, n + 1), last);  // nothing dropped out
  const std::vector<TVXDynamicString> names = document_data_sources().fonts.names.GetValue();
  ASSERT_EQ(names.size(), size_t(n + 1));
  for (uint16_t i = 1; i <= n + 1; ++i)
    EXPECT_EQ(std::string(names[i - 1].Buffer(), names[i - 1].ByteLength()),
              pm::GetMenuItemText(menu_, i))
        << i;
  EXPECT_EQ(log.values[text::kSourceTextFont], 0);
}

TEST_F(FontMenuLayerTest, AnotherKeyboardScriptRebuildsTheMenuAndReappliesItsFont) {
  const int16_t default_entry = text::font_menu_entry();
  CFont* other = font_at(default_entry == 3 ? 2 : 3);
  CFont* by_default = font_at(default_entry);
  ASSERT_EQ(layer_->text_attributes->SetFont(other), 1);  // behind the menu's back

  text::build_font_menu();  // the same script: kept, the layer left alone
  EXPECT_EQ(layer_font(), other);
  pm::KeyScript(1);
  text::build_font_menu();
  EXPECT_EQ(text::font_menu_entry(), default_entry);
  EXPECT_EQ(checked(), std::vector<uint16_t>{uint16_t(default_entry)});
  EXPECT_EQ(layer_font(), by_default);
}

TEST_F(FontMenuLayerTest, ABoundPopupShowsTheMenuAndChoosesTheEntry) {
  DialogPopup popup;
  popup.enabled = 0;
  text::register_font_popup(&popup);
  EXPECT_EQ(popup.menu, menu_);
  ASSERT_NE(popup.value, nullptr);
  EXPECT_EQ(*popup.value, text::font_menu_entry());
  EXPECT_EQ(popup.enabled, 1);

  // A click that changed the bound value, then the owner's apply.
  *popup.value = 3;
  text::apply_font_menu_choice();
  EXPECT_EQ(checked(), std::vector<uint16_t>{3});
  EXPECT_EQ(layer_font(), text::text_font_for_new_layer());
  text::unregister_font_popup(&popup);
}

TEST_F(FontMenuLayerTest, FontsAreFoundByNameAndAnUnknownNameGivesTheDefaultFont) {
  CFont* second = font_at(2);
  EXPECT_EQ(text::find_font_by_name(TVXStringUTF8(text::font_menu_name(second))), second);
  EXPECT_NE(text::find_font_by_name(text_layer_fixture::Utf8("No Such Font 12345")), nullptr);
}

}  // namespace
