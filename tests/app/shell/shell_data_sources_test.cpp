#include "app/shell/ShellDataSources.h"

#include <gtest/gtest.h>

#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/SharedNames.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/view/ViewState.h"
#include "app/services/StringTables.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/ViewZoom.h"
#include "foundation/TextEncoding.h"
#include "platform/toolbox/window.h"

namespace db = Quarn::Brushwerk::DataBinding;

namespace {

template <typename T>
db::TypedDataSource<T>* source(const std::string& name) {
  return dynamic_cast<db::TypedDataSource<T>*>(
      db::FindOrCreateDataSource(db::GetDataSourceCollection(), name));
}

TEST(ShellDataSources, PanelToggleDrivesTheButtonTexts) {
  create_shell_data_sources();
  auto* text = source<TVXStringUTF8>(db::kSourceShowHidePanelsText);
  auto* tooltip = source<TVXStringUTF8>(db::kSourceShowHidePanelsTooltip);
  auto* shown = source<bool>(db::kSourceShowHidePanels);
  auto* toggle = source<bool>(db::kSourceShowHidePanelsToggle);
  ASSERT_TRUE(text && tooltip && shown && toggle);
  EXPECT_STREQ(text->GetValue().UTF8CString(), "HidePanels");
  EXPECT_TRUE(shown->GetValue());
  auto* width = source<int32_t>(db::kSourceDockedPalettesWidth);
  ASSERT_NE(width, nullptr);
  EXPECT_EQ(width->GetValue(), 216);
  EXPECT_NE(source<int16_t>(db::kSourceTabModeSource), nullptr);
  EXPECT_NE(source<bool>(db::kSourcePaletteModeVisible), nullptr);

  toggle->SetValue(true);
  EXPECT_FALSE(shown->GetValue());
  EXPECT_STREQ(text->GetValue().UTF8CString(), "ShowPanels");
  EXPECT_EQ(tooltip->GetValue().UTF8CString(),
            WStringToUTF8(GetStringTables().Lookup(L"PropertyBar", L"ShowPanels")));
  EXPECT_STRNE(tooltip->GetValue().UTF8CString(), "ShowPanels");

  // Made again (a second start in one process): fresh initial values.
  create_shell_data_sources();
  EXPECT_STREQ(source<TVXStringUTF8>(db::kSourceShowHidePanelsText)->GetValue().UTF8CString(),
               "HidePanels");
  destroy_shell_data_sources();
}

// Showing or hiding the panels fits a view that was fitted to its window
// again, enlarging it now; a view at a chosen scale keeps it.
TEST(ShellDataSources, PanelToggleRefitsAFittedView) {
  create_shell_data_sources();
  auto* shown = source<bool>(db::kSourceShowHidePanels);
  canvas* c = NewPicture(100, 100, nullptr, 0xFFFFFFFFu, false);
  ASSERT_NE(c, nullptr);
  bw::platform::WindowRef w =
      bw::platform::NewWindow({100, 50, 1700, 1250}, "", true, 0, true, true, 0);
  {
    BwrkEditArea view(LongRect{0, 0, 1600, 1200}, c, w, false);
    set_current_edit_area(&view);
    bw::views::fit_view_to_window(&view, false, true);
    ASSERT_EQ(c->view_scale, 0x10000);
    shown->SetValue(false);
    EXPECT_EQ(c->view_scale, int32_t(double(1185.0f / 100.0f) * 65536.0 + 0.5));
    EXPECT_FALSE(edit_area_fitted(&view));
    bw::views::set_view_scale(0x20000, &view, false, nullptr, false);
    shown->SetValue(true);
    EXPECT_EQ(c->view_scale, 0x20000);
    set_current_edit_area(nullptr);
  }
  release_picture(c);
  destroy_shell_data_sources();
}

}  // namespace
