// Preset files: listing, loading, saving and deleting presets of a group of
// controls, in a content folder of the test's own.
#include "app/framework/PresetsSerializer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/XmlFile.h"
#include "app/document/seam_fixture.h"
#include "app/framework/Object.h"
#include "app/framework/framework_wiring.h"
#include "tests/support/content_folders.h"
#include "tests/support/test_env.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;
namespace fs = std::filesystem;

namespace presets_test {

class PresetsTest : public ::testing::Test {
 protected:
  PresetsTest() : resources_(MakeResources()), folders_(resources_, {{1003, 6, "Support"}}) {}

  static fs::path MakeResources() {
    const fs::path resources = bwtest::FreshDir("presets-resources");
    fs::create_directories(resources / "Support");
    return resources;
  }

  fs::path PresetFile(const std::string& id) {
    return folders_.user_folder() / "Presets" / (id + ".xml");
  }

  void WriteFile(const std::string& id, const std::string& xml) {
    fs::create_directories(PresetFile(id).parent_path());
    bwtest::WriteFileBytes(PresetFile(id), xml);
  }

  // A control of the group: bound to `source`, a member from its initial
  // state on.
  fw::Object* Member(const std::string& id, const std::string& source) {
    auto object = std::make_unique<fw::Object>(nullptr);
    std::map<std::string, std::string> attributes{{"data-source", source}, {"presetID", id}};
    object->ReadLayoutAttributes(attributes);
    object->Create();
    object->ApplyInitialState();
    members_.push_back(std::move(object));
    return members_.back().get();
  }

  fs::path resources_;
  bwtest::ContentFoldersForTest folders_;
  std::vector<std::unique_ptr<fw::Object>> members_;
};

TEST_F(PresetsTest, OneSerializerPerFileInThePresetsFolder) {
  fw::PresetsSerializer* a = fw::GetFrameworkPresetsSerializer("brushes");
  EXPECT_EQ(fw::GetFrameworkPresetsSerializer("brushes"), a);
  EXPECT_NE(fw::GetFrameworkPresetsSerializer("other"), a);
  // A file that is not there yet is still placed in the user's folder.
  EXPECT_EQ(fs::path(a->GetPath()), PresetFile("brushes"));
  install_seam_member(&fw::FrameworkTreeOperations::presetsSerializer,
                      &fw::ProvidePresetsSerializer);
  EXPECT_EQ(fw::GetPresetsSerializer("brushes"), a);  // the data sets' provider
}

TEST_F(PresetsTest, ListsEveryPresetInDocumentOrder) {
  WriteFile("list", R"(<?xml version="1.0" encoding="UTF-8"?>
<preset-control ID="list"><preset name="A"/><preset name="B"/><preset/><preset name="A"/></preset-control>)");
  fw::PresetsSerializer* presets = fw::GetFrameworkPresetsSerializer("list");
  EXPECT_EQ(presets->GetIdentifier(), "list");
  std::vector<std::wstring> names{L"stale"};
  presets->GetPresetNames(names);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"A", L"B", L"A"}));

  // Two presets named A: neither goes, and the file is still written.
  fs::remove(PresetFile("list"));
  presets->DeletePreset(L"A");
  presets->GetPresetNames(names);
  EXPECT_EQ(names.size(), 3u);
  fw::FlushPresetsSerializers();
  EXPECT_TRUE(fs::exists(PresetFile("list")));
  presets->DeletePreset(L"B");
  presets->GetPresetNames(names);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"A", L"A"}));
}

TEST_F(PresetsTest, SavingWritesEachMembersValueUnderThePreset) {
  db::DataSource<int32_t> size("presets-test-size", 12, false);
  db::DataSource<std::wstring> name("presets-test-name", L"it's \"quoted\"", false);
  fw::PresetsSerializer* presets = fw::GetFrameworkPresetsSerializer("save");
  presets->SavePreset(L"Empty");  // no members yet: no preset
  std::vector<std::wstring> names;
  presets->GetPresetNames(names);
  EXPECT_TRUE(names.empty());

  Member("save", "presets-test-size");
  Member("save", "presets-test-name");
  WriteFile("save", "");  // read when the serializer was made: ignored
  // An apostrophe or a double quote in a name changes nothing.
  presets->SavePreset(L"Joe's \"big\"");
  presets->GetPresetNames(names);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Joe's \"big\""}));
  // The write waits for the flush (the event loop's idle pass).
  EXPECT_TRUE(presets->HasUnsavedChanges());
  EXPECT_EQ(bwtest::ReadFileBytes(PresetFile("save")), "");
  fw::FlushPresetsSerializers();
  EXPECT_FALSE(presets->HasUnsavedChanges());
  Qrn::XmlFile back(PresetFile("save").wstring());
  bool found = false;
  EXPECT_EQ(back.ReadString(L"/preset-control/preset[@name=concat('Joe',\"'\",'s \"big\"')]/"
                            L"datasource[@name='presets-test-size']",
                            &found),
            L"12");
  EXPECT_TRUE(found);
  EXPECT_EQ(back.ReadString(L"/preset-control/@ID"), L"save");  // a new file takes its id
  EXPECT_EQ(back.ReadString(L"/preset-control/preset/datasource[@name='presets-test-name']"),
            L"it's \"quoted\"");

  // Saving again under the name replaces the values and keeps one preset.
  size.SetValue(30);
  presets->SavePreset(L"Joe's \"big\"");
  presets->GetPresetNames(names);
  EXPECT_EQ(names.size(), 1u);
  size.SetValue(1);
  name.SetValue(L"changed");
  presets->LoadPreset(L"Joe's \"big\"");
  EXPECT_EQ(size.GetValue(), 30);
  EXPECT_EQ(name.GetValue(), L"it's \"quoted\"");
}

TEST_F(PresetsTest, LoadingChangesOnlyTheMembersThePresetHolds) {
  WriteFile("load", R"(<preset-control ID="load">
  <preset name=""><datasource name="presets-test-a">7</datasource></preset>
  <preset name="P"><datasource name="presets-test-a">3</datasource>
    <datasource name="presets-test-b">not a number</datasource></preset>
</preset-control>)");
  db::DataSource<int32_t> a("presets-test-a", 1, false);
  db::DataSource<int32_t> b("presets-test-b", 2, false);
  db::DataSource<int32_t> c("presets-test-c", 5, false);
  // The first initial state reads the preset named "".
  Member("load", "presets-test-a");
  EXPECT_EQ(a.GetValue(), 7);
  Member("load", "presets-test-b");
  Member("load", "presets-test-c");
  fw::GetFrameworkPresetsSerializer("load")->LoadPreset(L"P");
  EXPECT_EQ(a.GetValue(), 3);
  EXPECT_EQ(b.GetValue(), 2);  // a text the source refuses changes nothing
  EXPECT_EQ(c.GetValue(), 5);  // no element for it
  EXPECT_EQ(fw::GetPresetMembers("load").size(), 3u);
  // A member that goes leaves its group.
  members_.pop_back();
  EXPECT_EQ(fw::GetPresetMembers("load").size(), 2u);
}

// A file that does not parse is kept aside before the first save replaces
// it.
TEST_F(PresetsTest, ADamagedFileIsKeptAsideBeforeItIsReplaced) {
  WriteFile("broken", "<preset-control ID=\"broken\"><preset name=\"A\">");
  db::DataSource<int32_t> a("presets-test-kept", 4, false);
  Member("broken", "presets-test-kept");
  fw::GetFrameworkPresetsSerializer("broken")->SavePreset(L"B");
  fw::FlushPresetsSerializers();
  EXPECT_EQ(bwtest::ReadFileBytes(PresetFile("broken").string() + ".damaged"),
            "<preset-control ID=\"broken\"><preset name=\"A\">");
  Qrn::XmlFile saved(PresetFile("broken").wstring());
  EXPECT_FALSE(saved.LoadFailed());
}

TEST(PresetsWithoutContentFolder, AreKeptInMemoryOnly) {
  const fs::path cwd = fs::current_path();
  const fs::path here = bwtest::FreshDir("presets-cwd");
  fs::current_path(here);
  bwtest::WriteFileBytes(here / "loose.xml",
                         R"(<preset-control ID="x"><preset name="Q"/></preset-control>)");
  fw::PresetsSerializer* presets = fw::GetFrameworkPresetsSerializer("loose");
  std::vector<std::wstring> names;
  presets->GetPresetNames(names);
  EXPECT_TRUE(names.empty());  // never the working folder's file
  presets->DeletePreset(L"Q");
  fw::ReleasePresetsSerializers();
  EXPECT_EQ(bwtest::ReadFileBytes(here / "loose.xml"),
            R"(<preset-control ID="x"><preset name="Q"/></preset-control>)");
  fs::current_path(cwd);
}

}  // namespace presets_test
