// The file dialogs' remembered folders: the text form of a location record,
// the records the locations write into the preferences, and the library
// kinds' locations.
#include "app/fileio/FileDialogLocations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/databinding/DataSource.h"
#include "app/fileio/DocumentFiles.h"
#include "app/fileio/LocationRecords.h"
#include "platform/os/paths.h"
#include "platform/toolbox/file_dialog.h"
#include "support/temp_preferences.h"

namespace bf = bw::fileio;
namespace db = Quarn::Brushwerk::DataBinding;

namespace file_dialog_locations_test {
namespace {

bf::LocationRecord Record(std::initializer_list<std::pair<std::wstring, std::wstring>> entries) {
  bf::LocationRecord record;
  for (const auto& [k, v] : entries) record[TVXStringUTF8(k)] = TVXStringUTF8(v);
  return record;
}

TEST(LocationRecordText, CountsCharactersAndReadsBackWhatItWrote) {
  EXPECT_EQ(bf::LocationRecordToText({}), L"");
  EXPECT_TRUE(bf::LocationRecordFromText(L"").empty());
  // Keys in order; an accented letter counts once, however many bytes.
  const bf::LocationRecord record =
      Record({{L"path", L"/a<b>/"}, {L"clean", L"true"}, {L"word", L"caf\u00e9"}});
  const std::wstring text = bf::LocationRecordToText(record);
  EXPECT_EQ(text, L"<5>clean<4>true<4>path<6>/a<b>/<4>word<4>caf\u00e9");
  EXPECT_EQ(bf::LocationRecordFromText(text), record);
  // A key given twice keeps its later value.
  EXPECT_EQ(bf::LocationRecordFromText(L"<2>ab<1>c<2>ab<1>d"), Record({{L"ab", L"d"}}));
}

TEST(LocationRecordText, MalformedTextsAreRefused) {
  for (const wchar_t* text : {L"<x>clean<4>true", L"clean<4>true", L"<5>clean", L"<5>clean<4>tru",
                              L"<>", L"<5clean", L"<99999999999999999999999>a<1>b"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(text)));
    EXPECT_THROW(bf::LocationRecordFromText(text), QrnPref::Detail::BadConversion);
  }
}

class FileDialogLocations : public ::testing::Test {
 protected:
  FileDialogLocations() : prefs_("location-prefs") {}
  // The record stored under the location's key, read as a fresh source.
  static bf::LocationRecord Stored(bf::IFileDialogLocations& location) {
    bf::LocationRecord record;
    db::DataSourcePreferences<bf::LocationRecord>::Read(location.Key().ToWString(), record);
    return record;
  }
  static void Store(const char* name, const std::wstring& text) {
    db::DataSourcePreferences<std::wstring>::Write(
        UTF8ToWString(std::string(bf::kLocationKeyPrefix) + name), text);
  }
  bwtest::TempPreferences prefs_;
};

TEST_F(FileDialogLocations, AFreshRecordPointsAtThePicturesFolder) {
  const std::wstring pictures = UTF8ToWString(bw::platform::PicturesDir() + "/");
  EXPECT_EQ(bf::FileOpenLocation().GetPath(), pictures);
  EXPECT_TRUE(bw::platform::IsFolderPath(bw::platform::PicturesDir()));
  const bf::LocationRecord stored = Stored(bf::FileOpenLocation());
  EXPECT_EQ(stored, Record({{L"clean", L"true"},
                            {L"guid", L"{7959682E-6135-4740-B899-B7ABCD7E9104}"},
                            {L"initial_loc", pictures},
                            {L"path", pictures}}));
  EXPECT_EQ(bf::FileOpenLocation().GetKey(), "Brushwerk/FileIO/IOLocations/FileOpen");
  // The sketchbooks default to the Documents folder.
  EXPECT_EQ(bf::SketchbookOpenLocation().GetPath(),
            UTF8ToWString(bw::platform::DocumentsDir() + "/"));
}

TEST_F(FileDialogLocations, AChosenFolderSurvivesARestartAndKeepsTheOtherEntries) {
  bf::FileSaveAsLocation().SetPath(L"/work/art/");
  prefs_.Restart();
  bf::reset_file_dialog_locations_for_tests();
  EXPECT_EQ(bf::FileSaveAsLocation().GetPath(), L"/work/art/");
  const bf::LocationRecord stored = Stored(bf::FileSaveAsLocation());
  EXPECT_EQ(stored.size(), 4u);
  EXPECT_EQ(stored.at(TVXStringUTF8("clean")), TVXStringUTF8("true"));
}

TEST_F(FileDialogLocations, AStoredRecordIsNeitherResetNorCompleted) {
  Store("Movies", L"<4>path<6>/clip/");
  // A bad record reads as no record: the defaults are written over it.
  Store("Papers", L"<x>clean<4>true");
  EXPECT_EQ(bf::MoviesLocation().GetPath(), L"/clip/");
  EXPECT_EQ(Stored(bf::MoviesLocation()), Record({{L"path", L"/clip/"}}));
  EXPECT_EQ(bf::PapersLocation().GetPath(), UTF8ToWString(bw::platform::DocumentsDir() + "/"));
}

TEST_F(FileDialogLocations, TheSupportFolderKeepsItsFirstFolder) {
  Store("SupportFolder", L"<4>path<9>/content/");
  bf::SupportFolderLocation().SetPath(L"/elsewhere/");
  EXPECT_EQ(bf::SupportFolderLocation().GetPath(), L"/content/");
}

TEST_F(FileDialogLocations, EachLibraryKindHasItsLocation) {
  struct Case {
    int16_t kind;
    bf::IFileDialogLocations* location;
  };
  const Case cases[] = {{0, &bf::PapersLocation()},     {1, &bf::PapersLocation()},
                        {2, &bf::FrisketsLocation()},   {3, &bf::BrushLooksLocation()},
                        {4, &bf::SessionsLocation()},   {5, &bf::ImagePortfolioLocation()},
                        {6, &bf::GradationsLocation()}, {7, &bf::WeavingsLocation()},
                        {8, &bf::LightingsLocation()},  {9, &bf::PatternsLocation()},
                        {10, &bf::NozzlesLocation()},   {11, &bf::PapersLocation()},
                        {-1, &bf::PapersLocation()}};
  for (const Case& c : cases) EXPECT_EQ(&bf::LibraryLocationForKind(c.kind), c.location) << c.kind;
  EXPECT_EQ(bf::ColorMixerColorsLocation().GetKey(),
            "Brushwerk/FileIO/IOLocations/ColorMixerColors");
  EXPECT_EQ(Stored(bf::ColorMixerColorsLocation()).at(TVXStringUTF8("guid")),
            TVXStringUTF8("{7959682E-6135-4740-B899-B7ABCD7E9124}"));
}

// The Open dialog starts where the last confirmed choice was; a cancel
// leaves the folder as it was.
TEST_F(FileDialogLocations, TheOpenDialogStartsInTheRememberedFolder) {
  const std::string chosen = bwtest::FreshDir("chosen").string();
  bf::OpenDocumentOptions choose;
  choose.choose_only = true;
  std::string path, name;
  bw::platform::ScriptFileDialogAnswer(bw::platform::FileDialogReply{{chosen + "/a.rif"}, 0});
  bf::DoOpenDocument(&path, choose, &name, nullptr);
  EXPECT_EQ(bw::platform::LastScriptedFileDialog().folder, bw::platform::PicturesDir() + "/");
  EXPECT_EQ(bf::FileOpenLocation().GetPath(), UTF8ToWString(chosen + "/"));

  bw::platform::ScriptFileDialogAnswer(std::nullopt);
  path.clear();
  bf::DoOpenDocument(&path, choose, &name, nullptr);
  EXPECT_EQ(bw::platform::LastScriptedFileDialog().folder, chosen + "/");
  EXPECT_EQ(bf::FileOpenLocation().GetPath(), UTF8ToWString(chosen + "/"));
  bw::platform::reset_file_dialogs_for_tests();
}

}  // namespace
}  // namespace file_dialog_locations_test
