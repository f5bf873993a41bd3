// The file dialogs drawn on the desktop, driven through the event queue as
// a display posts a person's keys and clicks.
#include "platform/display/file_dialog_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/display/dialog_window.h"
#include "platform/os/clock.h"
#include "platform/toolbox/cell_grid.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "support/posted_input.h"

namespace file_dialog_window_test {
namespace {

namespace pf = bw::platform;
namespace fs = std::filesystem;

constexpr uint32_t kRiff = 0x52494646, kPng = 0x504E4766, kJpeg = 0x4A504547;

using bwtest::PostClick;
using bwtest::PostKey;
using bwtest::PostText;

// Where item `number` of the dialog on screen lies (global).
pf::RegionRect ShownItem(int16_t number) {
  for (const pf::ShownDialogItem& item : pf::shown_dialog_items())
    if (item.item == number) return item.bounds;
  ADD_FAILURE() << "item " << number << " is not shown";
  return {};
}

// A display whose input is a list of steps: once the dialog has taken
// everything posted before, the next step sees the dialog on screen and
// posts what a person would. The connection ends after the last step's
// input, which cancels a dialog still up.
std::deque<std::function<void()>>& Steps() {
  static std::deque<std::function<void()>> steps;
  return steps;
}
bool InputPending() {
  return pf::PendingEventCount() > 0 || pf::PendingPointerEventCount() > 0;
}
void ReadSteps() {
  if (Steps().empty() || InputPending()) return;
  auto step = std::move(Steps().front());
  Steps().pop_front();
  step();
}
const pf::DisplayDriver kStepDriver{&ReadSteps, [](uint32_t) { ReadSteps(); }, [] {},
                                    [] { return !Steps().empty() || InputPending(); }};

bool OnlyPng(const std::string& path, const std::vector<uint32_t>&) {
  return fs::is_directory(path) || path.ends_with(".png");
}

class FileDialogWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::reset_events_for_tests();
    pf::reset_pointer_events_for_tests();
    pf::reset_menu_manager_for_tests();
    pf::SetVirtualTickCount(1000);
    root = fs::path(std::getenv("TMPDIR")) / "pictures";
    for (const char* folder : {"Alpha", "beta folder", ".secret", "Zeta"})
      fs::create_directories(root / folder);
    for (const char* file : {"beta.png", "Beta2.png", "gamma.txt", ".hidden.png", "Alpha/a.png"})
      std::ofstream(root / file) << "x";
  }
  void TearDown() override {
    Steps().clear();
    pf::ClearVirtualTickCount();
    pf::reset_displays_for_tests();
    pf::reset_pointer_events_for_tests();
    pf::reset_events_for_tests();
    pf::reset_menu_manager_for_tests();
    pf::reset_windows_for_tests();
  }
  pf::FileDialogRequest Open() const {
    pf::FileDialogRequest r;
    r.kind = pf::FileDialogKind::kOpen;
    r.folder = root.string();
    r.filter = &OnlyPng;
    return r;
  }
  // Save with three formats, JPEG's quality pop-up among the options.
  pf::FileDialogRequest Save() const {
    pf::FileDialogRequest r;
    r.kind = pf::FileDialogKind::kSave;
    r.folder = root.string();
    r.name = "Untitled-1.rif";
    r.types = {kRiff, kPng, kJpeg};
    r.selected_type = kRiff;
    r.format_names = {"Native", "PNG", "JPEG"};
    r.format_extensions = {{".rif"}, {".png"}, {".jpg", ".jpeg"}};
    pf::FileDialogChoice quality;
    quality.type = kJpeg;
    quality.titles = {"Best", "Good", "Low"};
    quality.item = 1;
    r.choices = {quality};
    return r;
  }
  std::string In(const std::string& name) const { return (root / name).string(); }

  fs::path root;
};

TEST_F(FileDialogWindow, ListsFoldersFirstThenFilesByNameWithoutDotNames) {
  using E = pf::FileDialogEntry;
  pf::FileDialogRequest open = Open();
  EXPECT_EQ(pf::file_dialog_entries(root.string(), open), (std::vector<E>{{"Alpha", true},
                                                                          {"beta folder", true},
                                                                          {"Zeta", true},
                                                                          {"beta.png", false},
                                                                          {"Beta2.png", false}}));
  open.filter = nullptr;
  EXPECT_EQ(pf::file_dialog_entries(root.string(), open).back(), (E{"gamma.txt", false}));
  open.kind = pf::FileDialogKind::kChooseFolder;
  EXPECT_EQ(pf::file_dialog_entries(root.string(), open).size(), 3u);
  // Numbers in names sort by their value.
  open.kind = pf::FileDialogKind::kOpen;
  fs::path numbered = root / "Zeta";
  for (const char* name : {"sketch 10.png", "sketch 9.png", "Sketch 009b.png", "sketch 2.png"})
    std::ofstream(numbered / name) << "x";
  std::vector<std::string> names;
  for (const E& e : pf::file_dialog_entries(numbered.string(), open)) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"sketch 2.png", "sketch 9.png", "Sketch 009b.png",
                                             "sketch 10.png"}));
  int error = 0;
  EXPECT_TRUE(pf::file_dialog_entries(In("missing"), open, &error).empty());
  EXPECT_EQ(error, ENOENT);
}

TEST_F(FileDialogWindow, TypedPathsResolveFromTheFolderShown) {
  const std::string home = std::getenv("HOME");
  const struct {
    const char* typed;
    std::string want;
  } cases[] = {
      {"pic.png", "/data/art/pic.png"},
      {"sub/pic.png", "/data/art/sub/pic.png"},
      {"../pic.png", "/data/pic.png"},
      {"/tmp/x/../pic.png", "/tmp/pic.png"},
      {"~", home},
      {"~/pic.png", home + "/pic.png"},
      {"~other", "/data/art/~other"},
      {"sub/", "/data/art/sub"},
      {"/", "/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pf::resolve_typed_path(c.typed, "/data/art"), c.want) << c.typed;
}

// Type-ahead selects, Return opens a folder, Backspace comes back with that
// folder selected, the arrows move on, Return chooses a file.
TEST_F(FileDialogWindow, KeysWalkTheListAndChooseAFile) {
  PostText("alp");
  PostKey(13);  // into Alpha
  PostKey(8);   // back up: Alpha selected
  PostKey(31);  // beta folder
  PostKey(31);  // Zeta
  PostKey(31);  // beta.png
  PostKey(13);
  pf::FileDialogReply reply;
  ASSERT_EQ(pf::run_desktop_file_dialog(Open(), &reply), pf::FileDialogOutcome::kChosen);
  EXPECT_EQ(reply.paths, (std::vector<std::string>{In("beta.png")}));
  EXPECT_EQ(pf::FrontWindow(), nullptr);

  PostText("BETA2");
  PostKey(13);
  ASSERT_EQ(pf::run_desktop_file_dialog(Open(), &reply), pf::FileDialogOutcome::kChosen);
  EXPECT_EQ(reply.paths.front(), In("Beta2.png"));

  PostText("z");
  PostKey(27);
  EXPECT_EQ(pf::run_desktop_file_dialog(Open(), &reply), pf::FileDialogOutcome::kCancelled);
}

// A "/" or "~" typed in the list moves to the location field; a folder
// typed there is shown (and the list has the keys again), a file chosen; a
// file that is not there is not.
TEST_F(FileDialogWindow, ALocationTypedOpensItsFolderOrFile) {
  PostText(In("Alpha"));
  PostKey(13);
  PostText(In("nothing.png"));
  PostKey(13);  // no such file: the dialog stays
  PostKey(9);   // back to the list
  PostText("a");
  PostKey(13);
  pf::FileDialogReply reply;
  ASSERT_EQ(pf::run_desktop_file_dialog(Open(), &reply), pf::FileDialogOutcome::kChosen);
  EXPECT_EQ(reply.paths.front(), In("Alpha/a.png"));

  std::ofstream(fs::path(std::getenv("HOME")) / "home.png") << "x";
  PostText("~/home.png");
  PostKey(13);
  ASSERT_EQ(pf::run_desktop_file_dialog(Open(), &reply), pf::FileDialogOutcome::kChosen);
  EXPECT_EQ(reply.paths.front(), std::string(std::getenv("HOME")) + "/home.png");
}

// The name starts selected: what is typed replaces it, as a name or a
// path; the format follows the extension typed; a folder that is not there
// keeps the dialog up.
TEST_F(FileDialogWindow, TheSaveNameIsAPathFromTheFolderShown) {
  const struct {
    std::string typed;
    std::string path;
    uint32_t type;
  } cases[] = {
      {"picture", In("picture"), kRiff},
      {"Alpha/picture.PNG", In("Alpha/picture.PNG"), kPng},
      {"~/picture.jpeg", std::string(std::getenv("HOME")) + "/picture.jpeg", kJpeg},
      {In("Zeta/../b.jpg"), In("b.jpg"), kJpeg},
  };
  for (const auto& c : cases) {
    PostText(c.typed);
    PostKey(3);  // Enter
    pf::FileDialogReply reply;
    ASSERT_EQ(pf::run_desktop_file_dialog(Save(), &reply), pf::FileDialogOutcome::kChosen)
        << c.typed;
    EXPECT_EQ(reply.paths.front(), c.path) << c.typed;
    EXPECT_EQ(reply.type, c.type) << c.typed;
    EXPECT_EQ(reply.choices, (std::vector<int16_t>{1}));
  }
  // A missing folder, a folder, and a file that exists with nobody to ask
  // about replacing it: each keeps the dialog, which the dry queue then
  // cancels.
  for (const std::string typed : {"missing/picture.rif", "Zeta", "beta.png"}) {
    PostText(typed);
    PostKey(13);
    pf::FileDialogReply reply;
    EXPECT_EQ(pf::run_desktop_file_dialog(Save(), &reply), pf::FileDialogOutcome::kCancelled)
        << typed;
  }
}

// An existing file is named only once the question about replacing it is
// answered with Replace.
TEST_F(FileDialogWindow, SavingOverAFileAsksFirst) {
  static std::vector<std::string> asked;
  asked.clear();
  for (int16_t answer : {pf::kAlertPanelAlternateItem, pf::kAlertPanelDefaultItem}) {
    static int16_t given = 0;
    given = answer;
    pf::SetAlertRunner([](pf::Alert& alert) {
      asked.push_back(alert.headline);
      return given;
    });
    PostText("beta.png");
    PostKey(13);
    pf::FileDialogReply reply;
    const pf::FileDialogOutcome outcome = pf::run_desktop_file_dialog(Save(), &reply);
    pf::SetAlertRunner(nullptr);
    if (answer == pf::kAlertPanelAlternateItem) {
      EXPECT_EQ(outcome, pf::FileDialogOutcome::kCancelled);  // Cancel: still up, then dry
    } else {
      ASSERT_EQ(outcome, pf::FileDialogOutcome::kChosen);
      EXPECT_EQ(reply.paths.front(), In("beta.png"));
      EXPECT_EQ(reply.type, kPng);
    }
  }
  EXPECT_EQ(asked,
            (std::vector<std::string>(2, "\u201Cbeta.png\u201D already exists. Replace it?")));
}

// Tab gives the list the keys: Return there opens the folder selected, and
// the name then saves into it.
TEST_F(FileDialogWindow, ReturnInTheListOpensAFolderToSaveIn) {
  PostKey(9);
  PostText("ze");
  PostKey(13);
  PostKey(9);
  PostText("new.png");
  PostKey(13);
  pf::FileDialogReply reply;
  ASSERT_EQ(pf::run_desktop_file_dialog(Save(), &reply), pf::FileDialogOutcome::kChosen);
  EXPECT_EQ(reply.paths.front(), In("Zeta/new.png"));
}

// A grid beside the list: the caller hears of each selection and fills
// the grid; a click picks a cell; a custom button ends the dialog as
// cancelled.
TEST_F(FileDialogWindow, TheGridBesideTheListFollowsTheSelection) {
  pf::SetDisplayDriver(&kStepDriver);
  pf::PictureCellGrid grid;
  std::vector<std::string> heard;
  int32_t picked = -1;
  const auto row = [](int n) {
    const pf::RegionRect list = ShownItem(4);
    return std::pair{list.left + 40, list.top + 1 + n * 20 + 10};
  };
  Steps() = {
      [&] {
        const auto [h, v] = row(3);  // beta.png
        PostClick(h, v);
      },
      [&] {
        // The second cell of the first row.
        const pf::RegionRect area = ShownItem(150);
        PostClick(area.left + 1 + 40 + 20, area.top + 1 + 20);
      },
      [&] {
        picked = grid.selected;
        const pf::RegionRect button = ShownItem(200);
        PostClick(button.left + 5, button.top + 5);
      },
  };
  pf::FileDialogRequest request = Open();
  request.grid = &grid;
  request.selection_changed = [&](const std::string& path) {
    heard.push_back(path);
    pf::grid_set_cells(grid, std::vector<pf::PictureCell>(path.ends_with(".png") ? 3 : 0));
  };
  request.custom_buttons = {"New"};
  size_t pressed = 9;
  request.custom_button_hit = [&](size_t i) {
    pressed = i;
    return true;
  };
  pf::FileDialogReply reply;
  EXPECT_EQ(pf::run_desktop_file_dialog(request, &reply), pf::FileDialogOutcome::kCancelled);
  EXPECT_EQ(heard, (std::vector<std::string>{In("beta.png")}));
  EXPECT_EQ(grid.cells.size(), 3u);
  EXPECT_EQ(picked, 1);
  EXPECT_EQ(pressed, 0u);
  EXPECT_EQ(pf::grid_columns(grid), 4);
}

// A toggle among the caller's buttons shows whether it is on: held in
// after a click that switched it on, plain again after the next; a toggle
// already on when the dialog opens shows so at once.
TEST_F(FileDialogWindow, AToggleButtonShowsWhetherItIsOn) {
  pf::SetDisplayDriver(&kStepDriver);
  bool on = false;
  std::vector<std::pair<bool, uint32_t>> seen;  // the item's state, its fill
  const auto look = [&] {
    const pf::RegionRect b = ShownItem(200);
    const pf::RegionRect w = pf::shown_dialog_window()->bounds;
    const uint32_t fill =
        pf::shown_dialog_window()->surface->pixel(b.left - w.left + 4, b.top - w.top + 4);
    seen.emplace_back(on, fill & 0xFFFFFF);
  };
  const auto click = [] {
    const pf::RegionRect b = ShownItem(200);
    PostClick(b.left + 4, b.top + 4);
  };
  Steps() = {look, click, look, click, look};
  pf::FileDialogRequest request = Open();
  request.custom_buttons = {"Numbered", "Plain"};
  request.custom_button_hit = [&](size_t i) {
    if (i == 0) on = !on;
    return false;
  };
  request.custom_button_on = [&](size_t i) { return i == 0 && on; };
  EXPECT_EQ(pf::run_desktop_file_dialog(request, nullptr), pf::FileDialogOutcome::kCancelled);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_FALSE(seen[0].first);
  EXPECT_TRUE(seen[1].first);
  EXPECT_FALSE(seen[2].first);
  EXPECT_NE(seen[1].second, seen[0].second) << "the button on looks as it did off";
  EXPECT_EQ(seen[2].second, seen[0].second);

  // On from the start.
  const uint32_t on_fill = seen[1].second;
  seen.clear();
  on = true;
  Steps() = {look};
  EXPECT_EQ(pf::run_desktop_file_dialog(request, nullptr), pf::FileDialogOutcome::kCancelled);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].second, on_fill);
}

// The mouse: a click selects (and names the file to save), a double click
// opens a folder, Up comes back, the format pop-up renames, OK saves.
TEST_F(FileDialogWindow, ClicksSelectOpenAndSave) {
  pf::SetDisplayDriver(&kStepDriver);
  const auto row = [](int n) {
    const pf::RegionRect list = ShownItem(4);
    return std::pair{list.left + 40, list.top + 1 + n * 20 + 10};
  };
  Steps() = {
      [&] {
        const auto [h, v] = row(0);  // Alpha, twice
        PostClick(h, v);
        PostClick(h, v);
      },
      [&] {
        const pf::RegionRect up = ShownItem(6);
        PostClick(up.left + 5, up.top + 5);
      },
      [&] {
        const auto [h, v] = row(3);  // beta.png
        PostClick(h, v);
      },
      [&] {
        // The format pop-up's menu: PNG, its second item.
        const pf::RegionRect formats = ShownItem(9);
        pf::queue_menu_choice(int32_t(uint32_t(-1009 & 0xFFFF) << 16) | 2);
        PostClick(formats.left + 5, formats.top + 5);
      },
      [&] {
        const pf::RegionRect ok = ShownItem(1);
        PostClick(ok.left + 5, ok.top + 5);
      },
  };
  pf::FileDialogRequest request = Save();
  std::vector<std::string> renamed;
  request.rename_for_format = [&](const std::string& typed, size_t from, size_t to) {
    renamed.push_back(typed + " " + std::to_string(from) + ">" + std::to_string(to));
    return "renamed.png";
  };
  pf::FileDialogReply reply;
  ASSERT_EQ(pf::run_desktop_file_dialog(request, &reply), pf::FileDialogOutcome::kChosen);
  EXPECT_EQ(renamed, (std::vector<std::string>{"beta.png 0>1"}));
  EXPECT_EQ(reply.paths.front(), In("renamed.png"));
  EXPECT_EQ(reply.type, kPng);
}

// An open dialog of several files: Command-click adds a file, Shift-click
// the rows from the one selected before; Return answers the files picked
// (folders among them aside), in the list's order.
TEST_F(FileDialogWindow, SeveralFilesArePickedWithCommandAndShift) {
  pf::SetDisplayDriver(&kStepDriver);
  const auto row = [](int n) {
    const pf::RegionRect list = ShownItem(4);
    return std::pair{list.left + 40, list.top + 1 + n * 20 + 10};
  };
  pf::FileDialogRequest request = Open();
  request.multiple = true;
  const struct {
    uint32_t modifier;
    std::vector<std::string> chosen;
  } cases[] = {
      // Rows: Alpha, beta folder, Zeta, beta.png, Beta2.png.
      {pf::kModifierCommand, {In("beta.png")}},  // Zeta, then beta.png: one file
      {pf::kModifierShift, {In("beta.png"), In("Beta2.png")}},
  };
  for (const auto& c : cases) {
    Steps() = {[&] {
                 const auto [h, v] = row(2);
                 PostClick(h, v);
               },
               [&] {
                 const auto [h, v] = row(c.modifier == pf::kModifierShift ? 4 : 3);
                 PostClick(h, v, c.modifier);
               },
               [] { PostKey(13); }};
    pf::FileDialogReply reply;
    ASSERT_EQ(pf::run_desktop_file_dialog(request, &reply), pf::FileDialogOutcome::kChosen);
    EXPECT_EQ(reply.paths, c.chosen);
  }
  // Without several allowed a Command-click is a plain click.
  Steps() = {[&] {
               const auto [h, v] = row(3);
               PostClick(h, v);
             },
             [&] {
               const auto [h, v] = row(4);
               PostClick(h, v, pf::kModifierCommand);
             },
             [] { PostKey(13); }};
  pf::FileDialogReply reply;
  ASSERT_EQ(pf::run_desktop_file_dialog(Open(), &reply), pf::FileDialogOutcome::kChosen);
  EXPECT_EQ(reply.paths, (std::vector<std::string>{In("Beta2.png")}));
}

// The wheel and the scroll bar move the rows shown: a click on the top row
// then selects the row scrolled to.
TEST_F(FileDialogWindow, TheWheelAndTheScrollBarScrollTheList) {
  for (int n = 0; n < 40; ++n) std::ofstream(root / ("many" + std::to_string(100 + n) + ".png"));
  // Rows: 3 folders, beta.png, Beta2.png, many100 ... many139.
  pf::SetDisplayDriver(&kStepDriver);
  const auto top_row = [] {
    const pf::RegionRect list = ShownItem(4);
    return std::pair{list.left + 40, list.top + 11};
  };
  const auto wheel = [](int32_t delta) {
    const pf::RegionRect list = ShownItem(4);
    pf::ApplicationEvent e;
    e.event_class = pf::kEventClassMouse;
    e.kind = pf::kEventMouseWheelMoved;
    e.has_location = true;
    e.h = list.left + 40;
    e.v = list.top + 40;
    e.has_wheel_delta = true;
    e.wheel_delta = delta;
    EXPECT_EQ(pf::SendApplicationEvent(e), pf::kNoErr);
  };
  const struct {
    std::function<void()> scroll;
    const char* chosen;
  } cases[] = {
      {[&] { wheel(-2); }, "many101.png"},  // six rows down
      {[&] { wheel(-2), wheel(1); }, "beta.png"},
      {[&] {
         // The bar's lower arrow, then its page area below the thumb.
         const pf::RegionRect list = ShownItem(4);
         PostClick(list.right - 5, list.bottom - 5);
         PostClick(list.right - 5, list.bottom - 25);
       },
       "many110.png"},  // one row, then a page of 14
      {[&] {
         // The thumb dragged from the top of its track to far below it.
         const pf::RegionRect list = ShownItem(4);
         const int32_t h = list.right - 8, v = list.top + 1 + 15 + 5;
         for (auto [kind, y] :
              {std::pair{pf::kMouseDown, v}, std::pair{pf::kMouseDragged, v + 100},
               std::pair{pf::kMouseDragged, v + 900}, std::pair{pf::kMouseUp, v + 900}}) {
           pf::PointerEvent p;
           p.kind = kind;
           p.hasLocation = true;
           p.h = h;
           p.v = y;
           pf::PostPointerEvent(p);
         }
       },
       "many125.png"},  // the last top row, 30
  };
  // The application's own handler hears no wheel while the dialog is up,
  // and is back after it.
  static int application_wheels = 0;
  const pf::ApplicationEventHandler application = [](const pf::ApplicationEvent&) -> int32_t {
    ++application_wheels;
    return pf::kNoErr;
  };
  pf::InstallApplicationEventHandler(application);
  for (const auto& c : cases) {
    Steps() = {c.scroll,
               [&] {
                 const auto [h, v] = top_row();
                 PostClick(h, v);
               },
               [] { PostKey(13); }};
    pf::FileDialogReply reply;
    ASSERT_EQ(pf::run_desktop_file_dialog(Open(), &reply), pf::FileDialogOutcome::kChosen)
        << c.chosen;
    EXPECT_EQ(reply.paths.front(), In(c.chosen));
  }
  EXPECT_EQ(application_wheels, 0);
  EXPECT_EQ(pf::CurrentApplicationEventHandler(), application);
}

}  // namespace
}  // namespace file_dialog_window_test
