#include "app/menus/PaletteCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/fileio/FileHelpers.h"
#include "app/menus/CommandTable.h"
#include "app/menus/IconText.h"
#include "app/menus/menus_wiring.h"
#include "app/services/InterfaceState.h"
#include "platform/os/memory.h"

namespace palette_commands_test {
namespace {

namespace cmd = Quarn::Brushwerk::Commands;
namespace menus = Quarn::Brushwerk::Menus;
namespace fs = std::filesystem;
namespace pf = bw::platform;

const std::vector<std::string> kNames = {
    "Quarn::Brushwerk::Commands::CCmdDoScript", "Quarn::Brushwerk::Commands::CCmdMenuCmd",
    "Quarn::Brushwerk::Commands::CCmdSetBrush", "Quarn::Brushwerk::Commands::CCmdSetBrushLook",
    "Quarn::Brushwerk::Commands::CCmdSetGrad",  "Quarn::Brushwerk::Commands::CCmdSetNozzle",
    "Quarn::Brushwerk::Commands::CCmdSetPaper", "Quarn::Brushwerk::Commands::CCmdSetPattern",
    "Quarn::Brushwerk::Commands::CCmdSetWeave",
};

struct PaletteCommands : ::testing::Test {
  void SetUp() override {
    cmd::palette_command_registry().clear();
    install_menus_services();
  }
  void TearDown() override {
    clear_user_cancelled();
    reset_menus_for_tests();
  }
};

std::unique_ptr<cmd::CCommand> read(cmd::CommandTextInput& in) {
  return cmd::ReadPaletteCommand(in);
}
std::unique_ptr<cmd::CCommand> read(const std::string& text) {
  cmd::CommandTextInput in(text);
  return cmd::ReadPaletteCommand(in);
}

// A pixel handle of the given size whose pixels count up from `first`.
pf::Handle icon_of(int16_t height, int16_t width, uint32_t first) {
  pf::Handle h = pf::NewHandle(8 + 4 * height * width);
  const int16_t header[4] = {0, 0, height, width};
  std::memcpy(*h, header, sizeof header);
  for (int i = 0; i < height * width; ++i) {
    const uint32_t p = first + uint32_t(i);
    std::memcpy(*h + 8 + 4 * i, &p, 4);
  }
  return h;
}

TEST_F(PaletteCommands, TheMenusRegisterExactlyTheNineClassesAndEachStartsUnplaced) {
  std::vector<std::string> names;
  for (const auto& [name, factory] : cmd::palette_command_registry()) {
    names.push_back(name);
    std::unique_ptr<cmd::CCommand> made(factory());
    EXPECT_EQ(made->ClassName(), name);
    auto* pal = dynamic_cast<cmd::CCustomPalCommand*>(made.get());
    ASSERT_NE(pal, nullptr) << name;
    EXPECT_EQ(pal->row, -1);
    EXPECT_EQ(pal->column, -1);
    EXPECT_EQ(pal->span, 0);
    EXPECT_EQ(pal->icon, nullptr);
    EXPECT_TRUE(pal->name.empty() && pal->label.empty());
    if (auto* lib = dynamic_cast<cmd::CCustomPalLibCommand*>(pal)) {
      EXPECT_EQ(lib->library.Length(), 0u);
    }
  }
  EXPECT_EQ(names, kNames);
}

TEST_F(PaletteCommands, APaperCommandWritesItsExactLinesAndReadsBack) {
  TVXStringUTF8 lib;
  lib.AssignUTF8("Papers.lib");
  cmd::CCmdSetPaper paper(lib, "Basic Paper", "Basic Paper");
  paper.column = 0;
  paper.row = 1;
  paper.span = 1;
  cmd::CommandTextOutput out;
  paper.Write(out);
  EXPECT_EQ(out.Text(),
            "Quarn::Brushwerk::Commands::CCmdSetPaper\rNo Icon\rBasic Paper\rBasic Paper\r0*1*1\r"
            "Papers.lib\r");
  EXPECT_EQ(out.Text().find('\n'), std::string::npos);
  auto again = read(out.Text());
  auto* p = dynamic_cast<cmd::CCmdSetPaper*>(again.get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->name, "Basic Paper");
  EXPECT_EQ(p->row, 1);
  EXPECT_EQ(p->column, 0);
  EXPECT_EQ(p->span, 1);
  EXPECT_EQ(p->library.UTF8String(), "Papers.lib");
}

TEST_F(PaletteCommands, BrushAndMenuCommandsAddTheirFieldsAndKeepTheirIcon) {
  TVXStringUTF8 lib;
  lib.AssignUTF8("/brushes/Acrylics");
  cmd::CCmdSetBrush brush(lib, "Acrylics", "Wet Acrylic", "Wet");
  brush.icon = icon_of(2, 6, 0xff000000u);
  brush.column = 3;
  brush.row = 0;
  brush.span = 1;
  cmd::CCmdMenuCmd menu("Save", "Save", "MenuFile|Save");
  cmd::CommandTextOutput out;
  brush.Write(out);
  menu.Write(out);
  cmd::CommandTextInput in(out.Text());
  auto b = read(in);
  auto m = read(in);
  auto* rb = dynamic_cast<cmd::CCmdSetBrush*>(b.get());
  auto* rm = dynamic_cast<cmd::CCmdMenuCmd*>(m.get());
  ASSERT_NE(rb, nullptr);
  ASSERT_NE(rm, nullptr);
  EXPECT_EQ(rb->variant, "Wet");
  EXPECT_EQ(rb->column, 3);
  ASSERT_NE(rb->icon, nullptr);
  ASSERT_EQ(pf::GetHandleSize(rb->icon), pf::GetHandleSize(brush.icon));
  EXPECT_EQ(std::memcmp(*rb->icon, *brush.icon, size_t(pf::GetHandleSize(brush.icon))), 0);
  EXPECT_EQ(rm->menu_key, "MenuFile|Save");
  EXPECT_EQ(rm->column, -1);
  EXPECT_FALSE(in.Failed());
}

TEST_F(PaletteCommands, TheReaderTakesTheExactNameWithOrWithoutTheClassPrefix) {
  struct Case {
    const char* line;
    bool made;
  };
  const Case cases[] = {
      {"Quarn::Brushwerk::Commands::CCmdSetWeave", true},
      {"class Quarn::Brushwerk::Commands::CCmdSetWeave", true},
      {"Quarn::Brushwerk::Commands::CCustomPalCommand", false},
      {"Quarn::Brushwerk::Commands::CCustomPalLibCommand", false},
      {"quarn::brushwerk::commands::ccmdsetweave", false},
      {"Quarn::Brushwerk::Commands::CCmdSetWeave ", false},
      {"class  Quarn::Brushwerk::Commands::CCmdSetWeave", false},
      {"", false},
  };
  for (const Case& k : cases) {
    cmd::CommandTextInput in(std::string(k.line) + "\rNo Icon\rname\rlabel\r2*0*1\rWeaves\rnext\r");
    std::unique_ptr<cmd::CCommand> c = read(in);
    EXPECT_EQ(c != nullptr, k.made) << k.line;
    // A line that names no class is consumed and leaves the stream good.
    EXPECT_FALSE(in.Failed()) << k.line;
    if (c) {
      auto* weave = dynamic_cast<cmd::CCmdSetWeave*>(c.get());
      ASSERT_NE(weave, nullptr);
      EXPECT_EQ(weave->library.UTF8String(), "Weaves");
      EXPECT_EQ(weave->column, 2);
      std::string rest;
      EXPECT_TRUE(in.ReadLine(&rest));
      EXPECT_EQ(rest, "next");
    }
  }
}

TEST_F(PaletteCommands, BadFieldsGiveNoneAndOverLongLinesFailTheStream) {
  const std::string paper = "Quarn::Brushwerk::Commands::CCmdSetPaper\r";
  struct Case {
    std::string text;
    bool fails_stream;
  };
  const Case cases[] = {
      {std::string(256, 'x') + "\r", true},
      {paper + "No Icon\rname\r", true},
      {paper + "No Icon\rname\rlabel\r1*2\rlib\r", false},
      {paper + "No Icon\r" + std::string(256, 'n') + "\rlabel\r0*0*1\rlib\r", true},
      {paper + "No Icon\rname\rlabel\r0*0*1\r" + std::string(511, 'l') + "\r", true},
      {paper + "Has Icon\r12\r0\r1\r0\r2\rff ff\r", true},
  };
  for (const Case& k : cases) {
    cmd::CommandTextInput in(k.text);
    EXPECT_EQ(read(in), nullptr) << k.text.substr(0, 60);
    EXPECT_EQ(in.Failed(), k.fails_stream) << k.text.substr(0, 60);
  }
  // An unplaced cell reads back unplaced; a name of 64 to 255 characters is
  // cut to its field.
  auto c = read(paper + "No Icon\r" + std::string(70, 'n') + "\rlabel\r-1*-1*0\rlib\r");
  auto* p = dynamic_cast<cmd::CCustomPalCommand*>(c.get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->row, -1);
  EXPECT_EQ(p->column, -1);
  EXPECT_EQ(p->span, 0);
  EXPECT_EQ(p->name.size(), 63u);
}

TEST_F(PaletteCommands, ANameOrKeyTooLongForItsFieldWritesNothing) {
  TVXStringUTF8 lib;
  lib.AssignUTF8("Papers");
  cmd::CCmdSetPaper paper(lib, "p", "p");
  paper.name = std::string(64, 'n');
  cmd::CCmdMenuCmd menu("Save", "Save", "MenuFile|Save");
  menu.menu_key = std::string(64, 'k');
  cmd::CommandTextOutput out;
  paper.Write(out);
  menu.Write(out);
  EXPECT_EQ(out.Text(), "");
}

TEST_F(PaletteCommands, TheIconTextFormIsExactAndItsSizeMustFitItsHeader) {
  pf::Handle icon = icon_of(1, 11, 0xa0u);
  cmd::CommandTextOutput out;
  cmd::write_icon_text(icon, out);
  EXPECT_EQ(out.Text(), "Has Icon\r52\r0\r1\r0\r11\ra0 a1 a2 a3 a4 a5 a6 a7 a8 a9\raa\r");
  cmd::CommandTextInput in(out.Text() + "after\r");
  pf::Handle back = cmd::read_icon_text(in);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::memcmp(*back, *icon, 52), 0);
  std::string line;
  EXPECT_TRUE(in.ReadLine(&line));
  EXPECT_EQ(line, "after");
  pf::DisposeHandle(back);
  pf::DisposeHandle(icon);

  const char* refused[] = {
      "No Icon\r",
      "Has Icon\r0\r",
      "Has Icon\r-4\r",
      // The size claims more pixels than the header holds, and the reverse.
      "Has Icon\r16\r0\r1\r0\r1\rff ff\r",
      "Has Icon\r12\r0\r2\r0\r2\rff\r",
      "Has Icon\r99999999999\r0\r1\r0\r1\rff\r",
      "Has Icon\r12\r0\r1\r0\r1\rzz\r",
  };
  for (const char* text : refused) {
    cmd::CommandTextInput bad(text);
    EXPECT_EQ(cmd::read_icon_text(bad), nullptr) << text;
  }
}

struct FakeSelector : cmd::CDropDownListControl {
  std::vector<std::string> names;
  std::vector<pf::Handle> icons;
  mutable int asked = 0;
  int32_t selected = 0;
  std::vector<std::string> selections;
  ~FakeSelector() override {
    for (pf::Handle h : icons) pf::DisposeHandle(h);
  }
  int32_t GetItemCount() const override {
    ++asked;
    return int32_t(names.size());
  }
  std::string GetItemName(int32_t n) const override {
    return n >= 0 && n < int32_t(names.size()) ? names[size_t(n)] : "";
  }
  std::string GetItemLabel(int32_t n) const override { return "Label " + GetItemName(n); }
  pf::Handle GetItemData(int32_t n) const override {
    return n >= 0 && n < int32_t(icons.size()) ? icons[size_t(n)] : nullptr;
  }
  int32_t SelectedIndex() const override { return selected; }
  bool SelectByName(const std::string& name) override {
    selections.push_back(name);
    return true;
  }
  std::unique_ptr<cmd::CCommand> MakeItemCommand(int32_t) override { return nullptr; }
};

TEST_F(PaletteCommands, GetIconCopiesTheFirstMatchingItemsIconAndRetriesWhenMissing) {
  FakeSelector papers;
  papers.names = {"Grain", "Basic", "Basic"};
  papers.icons = {icon_of(1, 1, 1), icon_of(1, 1, 2), icon_of(1, 1, 3)};
  cmd::set_library_selector(cmd::LibraryKind::kPaper, [&] { return &papers; });
  TVXStringUTF8 lib;
  cmd::CCmdSetPaper missing(lib, "Rough", "Rough");
  EXPECT_EQ(missing.GetIcon(), nullptr);
  const int asked = papers.asked;
  EXPECT_EQ(missing.GetIcon(), nullptr);
  EXPECT_GT(papers.asked, asked);

  cmd::CCmdSetPaper basic(lib, "Basic", "Basic");
  pf::Handle icon = basic.GetIcon();
  ASSERT_NE(icon, nullptr);
  EXPECT_NE(icon, papers.icons[1]);
  uint32_t pixel = 0;
  std::memcpy(&pixel, *icon + 8, 4);
  EXPECT_EQ(pixel, 2u);
  EXPECT_EQ(basic.GetIcon(), icon);
  // A menu command has no selector.
  EXPECT_EQ(cmd::CCmdMenuCmd("a", "a", "MenuFile|Save").GetIcon(), nullptr);
}

struct LibraryFolder : PaletteCommands {
  fs::path root;
  void SetUp() override {
    PaletteCommands::SetUp();
    root = fs::temp_directory_path() /
           ("bw_palette_commands_" +
            std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
    cmd::set_library_search_root(root.string());
  }
  void TearDown() override {
    fs::remove_all(root);
    PaletteCommands::TearDown();
  }
  std::string file(const std::string& relative, uint32_t type) {
    const fs::path p = root / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "library";
    bw::fileio::set_file_type_creator(p.string(), type, bw::platform::FourCC("QZPC"));
    return p.string();
  }
};

TEST_F(LibraryFolder, TheSearchFindsByNameAndTypeFilesBeforeSubfolders) {
  file("a/Gradients.grd", bw::platform::FourCC("TEXT"));
  file("b/c/Gradients.grd", bw::platform::FourCC("QZGZ"));
  const std::string deep = (root / "b/c/Gradients.grd").string();
  file("b/c/other.txt", bw::platform::FourCC("TEXT"));
  const int64_t probes = cmd::library_search_probe_count();
  uint32_t matched = 0;
  EXPECT_EQ(cmd::find_library_file(root.string(), "gradients.GRD", {bw::platform::FourCC("QZGZ")},
                                   &matched),
            deep);
  EXPECT_EQ(matched, uint32_t(bw::platform::FourCC("QZGZ")));
  // Only the two files of that name were probed.
  EXPECT_EQ(cmd::library_search_probe_count() - probes, 2);

  // A folder's own files come before its subfolders.
  const std::string top = file("Gradients.grd", bw::platform::FourCC("QZGZ"));
  EXPECT_EQ(cmd::find_library_file(root.string(), "Gradients.grd", {bw::platform::FourCC("QZGZ")}),
            top);
  EXPECT_EQ(cmd::find_library_file(root.string(), "Gradients.grd", {bw::platform::FourCC("QZPP")}),
            "");

  post_user_cancel();
  EXPECT_EQ(cmd::find_library_file(root.string(), "Gradients.grd", {bw::platform::FourCC("QZGZ")}),
            "");
}

struct PaperLibrary {
  std::string library = "/content/papers.LIB";
  std::string item = "Basic";
  std::vector<std::string> opened, loaded;
  cmd::LibraryItemServices services() {
    cmd::LibraryItemServices s;
    s.current_library = [this] { return library; };
    s.open_library = [this](const std::string& path) {
      opened.push_back(path);
      if (path.empty()) return false;
      library = path;
      return true;
    };
    s.current_item = [this] { return item; };
    s.load_item = [this](const std::string& name) {
      loaded.push_back(name);
      item = name;
    };
    return s;
  }
};

TEST_F(LibraryFolder, APaperCommandOpensItsLibraryAndLoadsItsPaperOnlyWhenNotCurrent) {
  PaperLibrary papers;
  FakeSelector selector;
  cmd::set_library_item_services(cmd::LibraryKind::kPaper, papers.services());
  cmd::set_library_selector(cmd::LibraryKind::kPaper, [&] { return &selector; });
  TVXStringUTF8 lib;
  lib.AssignUTF8("Papers.lib");
  cmd::CCmdSetPaper current(lib, "Basic", "Basic");
  EXPECT_TRUE(current.Execute());
  EXPECT_TRUE(papers.opened.empty());
  EXPECT_TRUE(papers.loaded.empty());
  EXPECT_TRUE(selector.selections.empty());

  const std::string other = file("More/Other.lib", bw::platform::FourCC("QZPP"));
  lib.AssignUTF8("other.lib");
  cmd::CCmdSetPaper elsewhere(lib, "Rough", "Rough");
  EXPECT_TRUE(elsewhere.Execute());
  EXPECT_EQ(papers.opened, std::vector<std::string>{other});
  EXPECT_EQ(papers.loaded, std::vector<std::string>{"Rough"});
  EXPECT_EQ(selector.selections, std::vector<std::string>{"Rough"});

  // A library that cannot be found: the owner's open refuses and nothing loads.
  lib.AssignUTF8("Missing.lib");
  cmd::CCmdSetPaper missing(lib, "Fine", "Fine");
  EXPECT_FALSE(missing.Execute());
  EXPECT_EQ(papers.opened.back(), "");
  EXPECT_EQ(papers.loaded.size(), 1u);

  // A kind without an owner does nothing.
  EXPECT_FALSE(cmd::CCmdSetNozzle(lib, "n", "n").Execute());
}

TEST_F(PaletteCommands, AMenuCommandRunsItsMenuKey) {
  int ran = 0;
  menus::register_command_record(
      {"MenuTest|Palette_Button", 900, [&](const menus::CommandCall&) { ++ran; }, nullptr});
  auto c = read(
      "class Quarn::Brushwerk::Commands::CCmdMenuCmd\rNo Icon\rButton\rButton\r0*0*1\r"
      "MenuTest|Palette_Button\r");
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->Execute());
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(cmd::CCmdMenuCmd().Execute());
}

}  // namespace
}  // namespace palette_commands_test
