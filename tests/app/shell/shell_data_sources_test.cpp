#include "app/shell/ShellDataSources.h"

#include <gtest/gtest.h>

#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/SharedNames.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"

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

}  // namespace
