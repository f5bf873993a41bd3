#include "app/framework/widgets/PresetControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/PresetsSerializer.h"
#include "app/framework/framework_wiring.h"
#include "app/framework/widgets/Button.h"
#include "app/framework/widgets/ComboBox.h"
#include "app/framework/widgets/Container.h"
#include "app/framework/widgets/Label.h"
#include "app/framework/widgets/frameworkwidgets_wiring.h"
#include "app/services/StringTables.h"
#include "tests/support/app_alerts.h"
#include "tests/support/content_folders.h"
#include "tests/support/test_env.h"
#include "widget_doubles.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;
namespace fs = std::filesystem;
using Rect = fw::IFrameworkObject::Rect;

namespace preset_control_test {

using Attributes = std::map<std::string, std::string>;

// The combo box's peer keeps the chosen index as its native menu would.
class TestCombo : public fw::ComboBox {
 public:
  using ComboBox::ComboBox;
  Rect GetMenuBounds() override { return {0, 0, 100, 22}; }
  Rect GetLabelBounds() override { return {0, 0, 0, 0}; }
  void RebuildMenu() override {}
  void SetSelectedIndex(int16_t index) override { selected = index; }
  int16_t GetSelectedIndex() override { return selected; }
  int32_t GetNormalHeight() override { return 22; }
  int16_t selected = -1;
};

using TestLabel = widget_doubles::HeadlessLabel;

using TestButton = widget_doubles::HeadlessButton;

fw::ObjectCreator<TestCombo> combo_creator;
fw::ObjectCreator<TestLabel> label_creator;
fw::ObjectCreator<TestButton> button_creator;
fw::ObjectCreator<fw::Container> container_creator;

// The dialogs answer as a test says; the add dialog types `typed` first.
struct Dialogs {
  static fw::PresetDialogAnswer Run(const std::string& name) {
    asked.push_back(name);
    if (name == "Add Preset") fw::GetAddPresetNameSource().SetValue(typed);
    return answer;
  }
  static inline std::vector<std::string> asked;
  static inline std::wstring typed;
  static inline fw::PresetDialogAnswer answer = fw::PresetDialogAnswer::kAccepted;
};

constexpr const char* kTwoPresets = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<preset-control ID="P">
<preset name="Mine (modified)"><datasource name="pc-value">7</datasource></preset>
<preset name="Default"><datasource name="pc-value">1</datasource></preset>
<preset name="Other"><datasource name="pc-value">5</datasource></preset>
</preset-control>
)xml";

class PresetControlTest : public ::testing::Test {
 protected:
  PresetControlTest() : resources_(MakeResources()), folders_(resources_, {{1003, 6, "Support"}}) {}

  static fs::path MakeResources() {
    const fs::path resources = bwtest::FreshDir("preset-control-resources");
    fs::create_directories(resources / "Support");
    return resources;
  }

  void SetUp() override {
    UseModifiedText("{presetName} (modified)");
    install_framework_services();
    install_frameworkwidgets_services();
    fw::RegisterObjectCreator("combo", &combo_creator);
    fw::RegisterObjectCreator("label", &label_creator);
    fw::RegisterObjectCreator("button", &button_creator);
    fw::RegisterObjectCreator("container", &container_creator);
    Dialogs::asked.clear();
    Dialogs::typed.clear();
    Dialogs::answer = fw::PresetDialogAnswer::kAccepted;
    fw::SetPresetDialogRunner(&Dialogs::Run);
  }
  void TearDown() override {
    while (!root_.GetChildren().empty()) Remove(root_.GetChildren().back());
    members_.clear();
    reset_frameworkwidgets_for_tests();
  }

  static void UseModifiedText(const std::string& text) {
    const std::string xml = R"(<s><category key="PresetControlStrings">)"
                            R"(<string key="PresetsComboCaption" value="Presets:"/>)"
                            R"(<string key="PresetsAddTooltip" value="Add"/>)"
                            R"(<string key="PresetsDeleteTooltip" value="Delete"/>)"
                            R"(<string key="PresetsModifiedString" value=")" +
                            text + R"("/></category></s>)";
    ASSERT_TRUE(GetStringTables().ReadText(xml, false, false));
  }

  fs::path PresetFile(const std::string& id) {
    return folders_.user_folder() / "Presets" / (id + ".xml");
  }
  void WriteFile(const std::string& id, const std::string& xml) {
    fs::create_directories(PresetFile(id).parent_path());
    bwtest::WriteFileBytes(PresetFile(id), xml);
  }
  std::vector<std::wstring> StoredNames(const std::string& id) {
    std::vector<std::wstring> names;
    fw::GetFrameworkPresetsSerializer(id)->GetPresetNames(names);
    return names;
  }
  static bool Has(const std::vector<std::wstring>& names, const std::wstring& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  fw::PresetControl* Make(Attributes attributes) {
    return dynamic_cast<fw::PresetControl*>(
        fw::ObjectFactory().CreateChildObjects("preset-control", &root_, attributes));
  }
  // A member of the group, bound to `source`, through its initial state.
  void Member(const std::string& id, const std::string& source) {
    auto object = std::make_unique<fw::Object>(nullptr);
    Attributes attributes{{"data-source", source}, {"presetID", id}};
    object->ReadLayoutAttributes(attributes);
    object->Create();
    object->ApplyInitialState();
    members_.push_back(std::move(object));
  }
  void Remove(fw::IFrameworkObject* object) {
    root_.RemoveChild(object);
    object->SetParent(nullptr);
    delete object;
  }
  db::DataSource<std::wstring>* Selected(fw::PresetControl* control) {
    return control->GetPresetSet().GetSelectedSource();
  }

  fs::path resources_;
  bwtest::ContentFoldersForTest folders_;
  fw::Object root_{nullptr};
  std::vector<std::unique_ptr<fw::Object>> members_;
};

TEST_F(PresetControlTest, PublishesItsSourcesAndBuildsItsChildrenBesideItself) {
  fw::PresetControl* control = Make({{"ID", "P"}});
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(fw::FindPresetControl("P"), control);
  EXPECT_NE(db::GetDataSourceCollection()->Find("P-Content"), nullptr);
  EXPECT_NE(db::GetDataSourceCollection()->Find("P-Selected"), nullptr);
  EXPECT_EQ(control->GetDataSourceName(), "P-Selected");
  ASSERT_NE(control->GetContainer(), nullptr);
  EXPECT_EQ(control->GetContainer()->GetParent(), &root_);
  ASSERT_NE(control->GetLabel(), nullptr);
  EXPECT_EQ(dynamic_cast<fw::Label*>(control->GetLabel())->GetCaption(), L"Presets:");
  ASSERT_NE(control->GetAddButton(), nullptr);
  ASSERT_NE(control->GetDeleteButton(), nullptr);
  EXPECT_FALSE(control->GetAddButton()->DrawsBackground());
  // label, combo, two buttons, two dividers
  EXPECT_EQ(control->GetContainer()->GetChildren().size(), 6u);
}

TEST_F(PresetControlTest, CaptionNoneGivesNoLabelAndCustomFalseNoButtons) {
  fw::PresetControl* control = Make({{"ID", "Q"}, {"caption", "none"}, {"custom", "false"}});
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->GetLabel(), nullptr);
  EXPECT_EQ(control->GetAddButton(), nullptr);
  EXPECT_EQ(control->GetDeleteButton(), nullptr);
  ASSERT_NE(control->GetCombo(), nullptr);
  EXPECT_EQ(control->GetContainer()->GetChildren().size(), 1u);
  fw::PresetControl* other = Make({{"ID", "R"}, {"caption", "Anything"}});
  ASSERT_NE(other->GetLabel(), nullptr);
  EXPECT_EQ(dynamic_cast<fw::Label*>(other->GetLabel())->GetCaption(), L"Presets:");
}

TEST_F(PresetControlTest, ButtonsSitBesideTheComboBox) {
  fw::PresetControl* control = Make({{"ID", "P"}, {"width", "300"}, {"height", "22"}});
  ASSERT_NE(control, nullptr);
  control->GetCombo()->SetBounds(10, 4, 120, 22);
  control->FlowChildren();
  const Rect combo = control->GetCombo()->GetBounds();
  const int32_t side = combo.height * 7 / 10;
  EXPECT_EQ(control->GetAddButton()->GetBounds(),
            (Rect{combo.x + combo.width, combo.y + (combo.height - side) / 2, side, side}));
  EXPECT_EQ(control->GetDeleteButton()->GetBounds(),
            (Rect{combo.x + combo.width + side, combo.y + (combo.height - side) / 2, side, side}));
  if (combo.height == 22) {
    EXPECT_EQ(side, 15);
  }
}

// Members may come before or after the control in the layout: both are
// watched, and two changes leave one snapshot, which picking another preset
// deletes again, and nothing else.
TEST_F(PresetControlTest, AChangeSavesOneSnapshotThatTheNextPickDeletes) {
  for (bool membersFirst : {true, false}) {
    SCOPED_TRACE(membersFirst ? "members first" : "control first");
    WriteFile("P", kTwoPresets);
    db::DataSource<int32_t> value("pc-value", 0, false);
    if (membersFirst) Member("P", "pc-value");
    fw::PresetControl* control = Make({{"ID", "P"}, {"default", "Default"}});
    ASSERT_NE(control, nullptr);
    if (!membersFirst) Member("P", "pc-value");
    EXPECT_EQ(control->ListenerCount(), 1u);
    EXPECT_EQ(value.GetValue(), 1);

    value.SetValue(2);
    value.SetValue(3);
    std::vector<std::wstring> names = StoredNames("P");
    EXPECT_EQ(std::count(names.begin(), names.end(), L"Default (modified)"), 1);
    EXPECT_EQ(names.size(), 4u);
    EXPECT_EQ(Selected(control)->GetValue(), L"Default (modified)");
    EXPECT_TRUE(control->IsShowingModified());

    Selected(control)->SetValue(L"Other");
    names = StoredNames("P");
    EXPECT_FALSE(Has(names, L"Default (modified)"));
    EXPECT_TRUE(Has(names, L"Mine (modified)"));  // a user's preset, not a snapshot
    EXPECT_EQ(value.GetValue(), 5);

    while (!root_.GetChildren().empty()) Remove(root_.GetChildren().back());
    members_.clear();
    fw::ReleasePresetsSerializers();
    fw::ReleasePresetMembers();
  }
}

// A modified text with nothing beside the placeholder would name the
// snapshot like its preset and overwrite it.
TEST_F(PresetControlTest, AnEmptyModifiedSuffixNeverOverwritesThePreset) {
  UseModifiedText("{presetName}");
  WriteFile("P", kTwoPresets);
  db::DataSource<int32_t> value("pc-value", 0, false);
  fw::PresetControl* control = Make({{"ID", "P"}, {"default", "Default"}});
  Member("P", "pc-value");
  EXPECT_FALSE(control->GetModifiedSuffix().empty());
  value.SetValue(9);
  Selected(control)->SetValue(L"Default");
  EXPECT_EQ(value.GetValue(), 1);
}

TEST_F(PresetControlTest, AddsANewNameAndRefusesATakenOne) {
  bwtest::AppAlerts alerts;
  WriteFile("P", kTwoPresets);
  db::DataSource<int32_t> value("pc-value", 4, false);
  fw::PresetControl* control = Make({{"ID", "P"}, {"default", "Default"}});
  Member("P", "pc-value");

  Dialogs::typed = L"Other";
  control->AddPreset();
  EXPECT_EQ(alerts.messages, (std::vector<int16_t>{604}));
  EXPECT_EQ(StoredNames("P").size(), 3u);

  Dialogs::answer = fw::PresetDialogAnswer::kCancelled;
  Dialogs::typed = L"Mine";
  control->AddPreset();
  EXPECT_FALSE(Has(StoredNames("P"), L"Mine"));

  Dialogs::answer = fw::PresetDialogAnswer::kAccepted;
  value.SetValue(6);  // a snapshot of Default, then a name for it
  control->AddPreset();
  EXPECT_TRUE(Has(StoredNames("P"), L"Mine"));
  EXPECT_EQ(Selected(control)->GetValue(), L"Mine");
  EXPECT_EQ(fw::GetAddPresetNameSource().GetValue(), L"");
  EXPECT_FALSE(Has(StoredNames("P"), L"Default (modified)"));
}

TEST_F(PresetControlTest, TheDefaultCannotBeDeletedAndOthersAskFirst) {
  WriteFile("P", kTwoPresets);
  db::DataSource<int32_t> value("pc-value", 0, false);
  fw::PresetControl* control = Make({{"ID", "P"}, {"default", "Default"}});
  control->DeletePreset();
  EXPECT_TRUE(Dialogs::asked.empty());
  Selected(control)->SetValue(L"Other");
  Dialogs::answer = fw::PresetDialogAnswer::kCancelled;
  control->DeletePreset();
  EXPECT_TRUE(Has(StoredNames("P"), L"Other"));
  Dialogs::answer = fw::PresetDialogAnswer::kAccepted;
  control->DeletePreset();
  EXPECT_EQ(Dialogs::asked, (std::vector<std::string>{"Delete Preset", "Delete Preset"}));
  EXPECT_FALSE(Has(StoredNames("P"), L"Other"));
  EXPECT_EQ(Selected(control)->GetValue(), L"Default");
}

// Destroying one of two controls of an ID leaves the later one registered,
// and every control keeps reaching the one typed-name source.
TEST_F(PresetControlTest, AnEarlierControlLeavesALaterOneRegistered) {
  db::DataSource<int32_t> value("pc-value", 4, false);
  fw::PresetControl* first = Make({{"ID", "P"}});
  fw::PresetControl* second = Make({{"ID", "P"}});
  EXPECT_EQ(fw::FindPresetControl("P"), second);
  Remove(first);
  EXPECT_EQ(fw::FindPresetControl("P"), second);
  Member("P", "pc-value");  // attaches to the live control
  EXPECT_EQ(second->ListenerCount(), 1u);
  EXPECT_EQ(dynamic_cast<db::IDataSource*>(db::GetDataSourceCollection()->Find("Add-Preset-Name")),
            static_cast<db::IDataSource*>(&fw::GetAddPresetNameSource()));
  Dialogs::typed = L"Fresh";
  second->AddPreset();
  EXPECT_TRUE(Has(StoredNames("P"), L"Fresh"));
}

TEST_F(PresetControlTest, WithoutADialogOwnerTheButtonsDoNothing) {
  fw::SetPresetDialogRunner(nullptr);
  fw::PresetControl* control = Make({{"ID", "P"}});
  control->AddPreset();
  EXPECT_TRUE(StoredNames("P").empty());
}

// A default given as a string-table key shows its text and applies the
// preset stored under the key, so it works in every language.
TEST_F(PresetControlTest, ALocalisedDefaultAppliesThePresetStoredUnderItsKey) {
  ASSERT_TRUE(GetStringTables().ReadText(
      R"(<s><category key="PresetNames"><string key="Standard" value="Normal"/></category></s>)",
      false, false));
  WriteFile("L", R"xml(<?xml version="1.0" encoding="UTF-8"?>
<preset-control ID="L">
<preset name="PresetNames|Standard"><datasource name="pc-value">8</datasource></preset>
<preset name="Other"><datasource name="pc-value">5</datasource></preset>
</preset-control>
)xml");
  db::DataSource<int32_t> value("pc-value", 0, false);
  fw::PresetControl* control = Make({{"ID", "L"}, {"default", "PresetNames|Standard"}});
  ASSERT_NE(control, nullptr);
  Member("L", "pc-value");
  EXPECT_EQ(Selected(control)->GetValue(), L"Normal");
  Selected(control)->SetValue(L"Other");
  EXPECT_EQ(value.GetValue(), 5);
  Selected(control)->SetValue(L"Normal");
  EXPECT_EQ(value.GetValue(), 8);
}

// Controls without an ID share the two sources of the empty set name.
TEST_F(PresetControlTest, ControlsWithoutAnIdShareTheSourcesOfTheEmptyName) {
  fw::PresetControl* first = Make({});
  fw::PresetControl* second = Make({});
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(db::GetDataSourceCollection()->Find("-Content"), nullptr);
  EXPECT_NE(db::GetDataSourceCollection()->Find("-Selected"), nullptr);
  EXPECT_EQ(first->GetDataSourceName(), "-Selected");
  EXPECT_EQ(second->GetDataSourceName(), "-Selected");
  EXPECT_EQ(fw::FindPresetControl(""), second);
}

// The add and delete buttons show the shipped pictures (drawn to the side
// the flow gives them).
TEST_F(PresetControlTest, TheButtonsShowTheShippedPictures) {
  const fs::path shipped = bwtest::SourceResources() / "Support" / "Images" / "Presets";
  fs::create_directories(resources_ / "Support" / "Images" / "Presets");
  for (const char* name : {"add.png", "minus.png"})
    fs::copy_file(shipped / name, resources_ / "Support" / "Images" / "Presets" / name,
                  fs::copy_options::overwrite_existing);
  fw::PresetControl* control = Make({{"ID", "P"}, {"width", "300"}, {"height", "22"}});
  ASSERT_NE(control, nullptr);
  control->GetCombo()->SetBounds(10, 4, 120, 22);
  control->FlowChildren();
  for (fw::Button* button : {control->GetAddButton(), control->GetDeleteButton()}) {
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->GetMainPicture(), nullptr);
    EXPECT_EQ(button->GetBounds().width, 15);
  }
  EXPECT_TRUE(control->GetAddButton()->GetMainPicture()->Differs(
      control->GetDeleteButton()->GetMainPicture()));
}

TEST_F(PresetControlTest, TheTagCreatesTheControl) {
  Attributes attributes{{"ID", "T"}};
  EXPECT_NE(dynamic_cast<fw::PresetControl*>(
                fw::ObjectFactory().CreateChildObjects("preset-control", &root_, attributes)),
            nullptr);
}

}  // namespace preset_control_test
