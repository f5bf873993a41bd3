#include "app/menus/CommandClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/menus/CommandTable.h"
#include "app/menus/wiring.h"
#include "platform/memory.h"

namespace command_classes_test {
namespace {

namespace cmd = Quarn::Brushwerk::Commands;
namespace menus = Quarn::Brushwerk::Menus;

const std::vector<std::string> kNames = {
    "Quarn::Brushwerk::Commands::CCmdDoScript", "Quarn::Brushwerk::Commands::CCmdMenuCmd",
    "Quarn::Brushwerk::Commands::CCmdSetBrush", "Quarn::Brushwerk::Commands::CCmdSetBrushLook",
    "Quarn::Brushwerk::Commands::CCmdSetGrad",  "Quarn::Brushwerk::Commands::CCmdSetNozzle",
    "Quarn::Brushwerk::Commands::CCmdSetPaper", "Quarn::Brushwerk::Commands::CCmdSetPattern",
    "Quarn::Brushwerk::Commands::CCmdSetWeave",
};

struct CommandClasses : ::testing::Test {
  void SetUp() override {
    cmd::GetCommandFactoryRegistry().clear();
    install_menus_services();
  }
  void TearDown() override { reset_menus_for_tests(); }
};

std::unique_ptr<cmd::CCommand> read(const std::string& text) {
  cmd::CommandTextInput in(text);
  return cmd::ReadCommand(in);
}

TEST_F(CommandClasses, TheMenusRegisterExactlyTheNineConcreteClasses) {
  std::vector<std::string> names;
  for (const auto& [name, factory] : cmd::GetCommandFactoryRegistry()) {
    names.push_back(name);
    std::unique_ptr<cmd::CCommand> made(factory());
    EXPECT_EQ(made->GetClassName(), name);
    auto* pal = dynamic_cast<cmd::CCustomPalCommand*>(made.get());
    ASSERT_NE(pal, nullptr) << name;
    EXPECT_EQ(pal->cell.h, -1);
    EXPECT_EQ(pal->cell.v, -1);
    EXPECT_EQ(pal->cellSpan, 0);
    EXPECT_EQ(pal->GetPicture(), nullptr);
    if (auto* lib = dynamic_cast<cmd::CCustomPalLibCommand*>(pal)) {
      EXPECT_EQ(lib->libraryName.Length(), 0u);
    }
  }
  EXPECT_EQ(names, kNames);
}

TEST_F(CommandClasses, TheReaderTakesTheExactNameWithOrWithoutTheClassPrefix) {
  struct Case {
    const char* line;
    bool made;
  };
  const Case cases[] = {
      {"Quarn::Brushwerk::Commands::CCmdSetPaper", true},
      {"class Quarn::Brushwerk::Commands::CCmdSetPaper", true},
      {"Quarn::Brushwerk::Commands::CCustomPalCommand", false},
      {"Quarn::Brushwerk::Commands::CCustomPalLibCommand", false},
      {"quarn::brushwerk::commands::ccmdsetpaper", false},
      {"Quarn::Brushwerk::Commands::CCmdSetPaper ", false},
      {"class  Quarn::Brushwerk::Commands::CCmdSetPaper", false},
      {"Class Quarn::Brushwerk::Commands::CCmdSetPaper", false},
      {"", false},
  };
  for (const Case& k : cases) {
    std::unique_ptr<cmd::CCommand> c = read(std::string(k.line) + "\rname\rtext\rlibrary\r");
    EXPECT_EQ(c != nullptr, k.made) << k.line;
    if (c) {
      EXPECT_NE(dynamic_cast<cmd::CCmdSetPaper*>(c.get()), nullptr);
      auto* lib = static_cast<cmd::CCustomPalLibCommand*>(c.get());
      EXPECT_EQ(lib->itemName, "name");
      EXPECT_EQ(lib->libraryName.UTF8String(), "library");
    }
  }
  // A class line longer than 255 characters, or fields that end early.
  EXPECT_EQ(read(std::string(256, 'x') + "\r"), nullptr);
  EXPECT_EQ(read("Quarn::Brushwerk::Commands::CCmdSetPaper\rname\r"), nullptr);
  EXPECT_EQ(read("Quarn::Brushwerk::Commands::CCmdMenuCmd\r" + std::string(64, 'n') + "\rt\rc\r"),
            nullptr);
}

TEST_F(CommandClasses, ACommandWrittenReadsBackAsTheSameCommand) {
  cmd::CCmdSetBrush brush;
  brush.itemName = "Round";
  brush.itemText = "A round brush";
  brush.libraryName.AssignUTF8("Acrylics");
  brush.variantText = "Wet";
  cmd::CommandTextOutput out;
  brush.Write(out);
  EXPECT_EQ(out.Text(),
            "Quarn::Brushwerk::Commands::CCmdSetBrush\rRound\rA round brush\rAcrylics\rWet\r");
  std::unique_ptr<cmd::CCommand> again = read(out.Text());
  auto* b = dynamic_cast<cmd::CCmdSetBrush*>(again.get());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->variantText, "Wet");
  EXPECT_EQ(b->itemText, "A round brush");
}

int g_second_made = 0;
cmd::CCommand* second_factory() {
  ++g_second_made;
  return new cmd::CCmdSetGrad();
}

TEST_F(CommandClasses, RegisteringANameAgainReplacesItsFactory) {
  const char* name = "Quarn::Brushwerk::Commands::CCmdSetPaper";
  cmd::RegisterCommandFactory(cmd::GetCommandFactoryRegistry(), name, &second_factory);
  EXPECT_EQ(cmd::GetCommandFactoryRegistry().size(), 9u);
  EXPECT_EQ(cmd::FindCommandFactory(name), &second_factory);
  g_second_made = 0;
  std::unique_ptr<cmd::CCommand> c = read(std::string(name) + "\ra\rb\rc\r");
  EXPECT_EQ(g_second_made, 1);
  EXPECT_NE(dynamic_cast<cmd::CCmdSetGrad*>(c.get()), nullptr);
}

TEST_F(CommandClasses, AMenuCommandRunsItsCommandByName) {
  int ran = 0;
  menus::register_command_record(
      {"MenuTest|Palette_Button", 900, [&](const menus::CommandCall&) { ++ran; }, nullptr});
  std::unique_ptr<cmd::CCommand> c =
      read("class Quarn::Brushwerk::Commands::CCmdMenuCmd\rb\rt\rMenuTest|Palette_Button\r");
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->Execute());
  EXPECT_EQ(ran, 1);
  cmd::CCmdMenuCmd empty;
  EXPECT_FALSE(empty.Execute());
  // Library items cannot be chosen while their selectors are not built.
  EXPECT_FALSE(cmd::CCmdSetPaper().Execute());
}

TEST_F(CommandClasses, ThePictureIsOwnedByTheCommand) {
  auto* c = new cmd::CCmdDoScript();
  c->picture = bw::platform::NewHandle(16);
  ASSERT_NE(c->picture, nullptr);
  EXPECT_EQ(c->GetPicture(), c->picture);
  // Deleted through the base: leak detection sees the handle go.
  delete static_cast<cmd::CCommand*>(c);
}

}  // namespace
}  // namespace command_classes_test
