// The framework dialog and its window-system peer: loading a layout by name,
// the button row its attributes make, placement, colours, and the modal run
// that restores the bound sources unless it ends with OK.
#include "app/windows/Dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/framework_wiring.h"
#include "app/framework/mac/MaskedEditPeer.h"
#include "app/framework/mac/frameworkmac_wiring.h"
#include "app/framework/widgets/Button.h"
#include "app/framework/widgets/Group.h"
#include "app/framework/widgets/MaskedEdit.h"
#include "app/framework/widgets/PresetControl.h"
#include "app/framework/widgets/frameworkwidgets_wiring.h"
#include "app/menus/CommandTable.h"
#include "app/services/StringTables.h"
#include "app/windows/mac/DialogPeer.h"
#include "app/windows/windows_wiring.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/window.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
namespace fw = Quarn::Brushwerk::Framework;
namespace db = Quarn::Brushwerk::DataBinding;
namespace bp = bw::platform;
using Quarn::Brushwerk::Utility::ColorARGB;
using Quarn::Brushwerk::Utility::DrawingTraits;

namespace dialog_test {
namespace {

void PostKey(uint8_t character) {
  bp::EventRecord key;
  key.what = bp::kKeyDownEvent;
  key.message = character;
  bp::PostEvent(key);
}

// A bundle of its own: the dialogs the tests need, beside the real texts.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetStringTables();  // the real texts, read before the bundle moves
    const char* old = std::getenv("BRUSHWERK_RESOURCES");
    saved_ = old ? old : "";
    root_ = bwtest::FreshDir("dialog_bundle");
    fs::create_directories(root_ / "Framework" / "Dialogs");
    setenv("BRUSHWERK_RESOURCES", root_.c_str(), 1);
    install_framework_services();
    install_frameworkwidgets_services();
    install_windows_services();
    bp::reset_events_for_tests();
    bp::reset_modal_dialogs_for_tests();
  }
  void TearDown() override {
    setenv("BRUSHWERK_RESOURCES", saved_.c_str(), 1);
    bp::reset_events_for_tests();
    bp::reset_modal_dialogs_for_tests();
  }
  void Write(const std::string& file, const std::string& body) {
    bwtest::WriteFileBytes(root_ / "Framework" / "Dialogs" / file,
                           "<?xml version=\"1.0\"?>\n<brushwerk-ui>" + body + "</brushwerk-ui>\n");
  }
  std::unique_ptr<fw::Mac::Dialog> Load(const std::string& name) {
    return std::unique_ptr<fw::Mac::Dialog>(
        dynamic_cast<fw::Mac::Dialog*>(fw::LoadDialogLayout(name)));
  }

  fs::path root_;
  std::string saved_;
};

TEST_F(DialogTest, LoadsByNameAndRefusesWhatCannotRun) {
  const std::string both = "<dialog ok-button=\"true\" cancel-button=\"true\"/>";
  Write("Canvas Size.xml", both);
  Write("X.XML.xml", both);
  Write("Plain.xml", "<group/>");
  Write("Stuck.xml", "<dialog ok-button=\"default\"/>");
  Write("Broken.xml", "<dialog ok-button=\"true\">");
  EXPECT_NE(Load("Canvas Size"), nullptr);
  EXPECT_NE(Load("Canvas Size.xml"), nullptr);
  EXPECT_NE(Load("X.XML"), nullptr);  // upper case gets ".xml" appended
  // Missing, not a dialog, no button to end its run, not well formed.
  for (const char* name : {"Missing", "Plain", "Stuck", "Broken"})
    EXPECT_EQ(fw::LoadDialogLayout(name), nullptr) << name;
}

TEST_F(DialogTest, EveryShippedDialogLoadsWithItsButtonsAndItsControls) {
  install_frameworkmac_services();  // the native peers of labels, fields, pop-ups
  const fs::path shipped = bwtest::SourceResources() / "Framework" / "Dialogs";
  setenv("BRUSHWERK_RESOURCES", bwtest::SourceResources().c_str(), 1);
  int count = 0;
  for (const auto& entry : fs::directory_iterator(shipped)) {
    if (entry.path().extension() != ".xml") continue;
    ++count;
    const auto dialog = Load(entry.path().stem().string());
    ASSERT_NE(dialog, nullptr) << entry.path();
    EXPECT_TRUE(dialog->GetDefaultButton() != nullptr || dialog->GetCancelButton() != nullptr)
        << entry.path();
    // The row's buttons and whatever else the layout holds are made in the
    // dialog's own window, where the user can see and use them.
    const std::string controls = bp::dump_controls(dialog->GetWindowRef());
    const auto made = std::count(controls.begin(), controls.end(), '\n');
    const long buttons = (dialog->GetDefaultButton() != nullptr ? 1 : 0) +
                         (dialog->GetCancelButton() != nullptr ? 1 : 0);
    const bool holdsWidgets = dialog->GetChildren().size() > 1;
    EXPECT_GE(made, buttons) << entry.path();
    EXPECT_EQ(made > buttons, holdsWidgets) << entry.path() << "\n" << controls;
    // Each lies inside the window's content, and none covers another.
    bp::ControlRef root = nullptr;
    ASSERT_EQ(bp::GetRootControl(dialog->GetWindowRef(), &root), bp::kNoErr);
    const bp::RegionRect& content = dialog->GetWindowRef()->bounds;
    const std::vector<bp::Control*>& all = root->children;
    for (size_t i = 0; i < all.size(); ++i) {
      const QDRect& a = all[i]->bounds;
      EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= content.right - content.left &&
                  a.bottom <= content.bottom - content.top)
          << entry.path() << " control " << i << "\n"
          << controls;
      for (size_t j = i + 1; j < all.size(); ++j) {
        const QDRect& b = all[j]->bounds;
        const bool apart =
            a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
        EXPECT_TRUE(apart) << entry.path() << " controls " << i << " and " << j << "\n" << controls;
      }
    }
  }
  EXPECT_GT(count, 0);
}

// The shell's routing of a press in a framework window: a mouse event of the
// window's target, whose standard handler clicks the control under it.
void PressInDialog(const bp::EventRecord& event, bp::WindowRef dialog) {
  if (event.what == bp::kMouseDownEvent)
    bp::SendMouseEventToWindow(dialog, bp::kEventMouseDown, event.h, event.v, 1, 0);
}

TEST_F(DialogTest, AClickOnARowButtonEndsTheRunAsItsKeyWould) {
  install_frameworkmac_services();  // the row's group is a native one
  Write("Click.xml", "<dialog ok-button=\"true default\" cancel-button=\"true\"/>");
  bp::SetModalOtherEventRouter(&PressInDialog);
  for (const bool ok : {true, false}) {
    const auto dialog = Load("Click");
    ASSERT_NE(dialog, nullptr);
    fw::Button* pressed = ok ? dialog->GetDefaultButton() : dialog->GetCancelButton();
    auto* button = dynamic_cast<fw::Mac::DialogButton*>(pressed);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->GetControl(), nullptr) << "a push button the user can click";
    QDRect bounds{};
    bp::GetControlBounds(button->GetControl(), &bounds);
    const bp::RegionRect& content = dialog->GetWindowRef()->bounds;
    bp::EventRecord down;
    down.what = bp::kMouseDownEvent;
    down.h = int16_t(content.left + (bounds.left + bounds.right) / 2);
    down.v = int16_t(content.top + (bounds.top + bounds.bottom) / 2);
    bp::PostEvent(down);
    bp::EventRecord up = down;
    up.what = bp::kMouseUpEvent;
    bp::PostEvent(up);
    EXPECT_EQ(dialog->DoModal(), pressed) << (ok ? "OK" : "Cancel");
  }
  bp::SetModalOtherEventRouter(nullptr);
}

// The user's road into a field: a click gives it the keys (a click alone,
// no focus set from code), the typing replaces the value it showed, and
// Return commits it with OK.
TEST_F(DialogTest, AClickedFieldTakesTheTypingThatOKKeeps) {
  install_frameworkmac_services();
  db::DataSource<std::wstring> name{"dialog-test-typed", L"800", false};
  Write("Typed.xml",
        "<dialog ok-button=\"true default\" cancel-button=\"true\">"
        "<masked-edit data-source=\"dialog-test-typed\" width=\"90\" height=\"22\"/></dialog>");
  bp::SetModalOtherEventRouter(&PressInDialog);
  const auto dialog = Load("Typed");
  ASSERT_NE(dialog, nullptr);
  fw::Mac::MaskedEdit* field = nullptr;
  for (fw::IFrameworkObject* child : dialog->GetChildren())
    if (auto* edit = dynamic_cast<fw::Mac::MaskedEdit*>(child)) field = edit;
  ASSERT_NE(field, nullptr);
  ASSERT_NE(field->GetControl(), nullptr);
  QDRect bounds{};
  bp::GetControlBounds(field->GetControl(), &bounds);
  const bp::RegionRect& content = dialog->GetWindowRef()->bounds;
  bp::EventRecord down;
  down.what = bp::kMouseDownEvent;
  down.h = int16_t(content.left + (bounds.left + bounds.right) / 2);
  down.v = int16_t(content.top + (bounds.top + bounds.bottom) / 2);
  bp::PostEvent(down);
  bp::EventRecord up = down;
  up.what = bp::kMouseUpEvent;
  bp::PostEvent(up);
  for (const char c : std::string("1200\r")) PostKey(uint8_t(c));
  EXPECT_EQ(dialog->DoModal(), dialog->GetDefaultButton());
  EXPECT_EQ(name.GetValue(), L"1200");
  bp::SetModalOtherEventRouter(nullptr);
}

// The text field's peer, for the preset name field.
class PresetNameField : public fw::MaskedEdit {
 public:
  using MaskedEdit::MaskedEdit;
  void SetText(const std::wstring& text) override { text_ = text; }
  std::wstring GetText() override { return text_; }
  bool Fits(const std::wstring&) override { return true; }

 private:
  std::wstring text_;
};

// The preset control's dialogs run through the runner this area installs.
TEST_F(DialogTest, PresetDialogsAnswerOKCancelOrUnavailable) {
  Write("Add Preset.xml", "<dialog ok-button=\"true default\" cancel-button=\"true\"/>");
  PostKey(13);
  EXPECT_EQ(fw::RunPresetDialog("Add Preset"), fw::PresetDialogAnswer::kAccepted);
  PostKey(27);
  EXPECT_EQ(fw::RunPresetDialog("Add Preset"), fw::PresetDialogAnswer::kCancelled);
  EXPECT_EQ(fw::RunPresetDialog("Delete Preset"), fw::PresetDialogAnswer::kUnavailable);

  // The shipped dialog's field types into the name every control reads.
  static fw::ObjectCreator<PresetNameField> field_creator;
  fw::RegisterObjectCreator("masked-edit", &field_creator);
  setenv("BRUSHWERK_RESOURCES", bwtest::SourceResources().c_str(), 1);
  const auto shipped = Load("Add Preset");
  ASSERT_NE(shipped, nullptr);
  bool bound = false;
  for (fw::IFrameworkObject* child : shipped->GetChildren())
    if (auto* object = dynamic_cast<fw::Object*>(child))
      bound = bound || object->GetDataSourceName() == "Add-Preset-Name";
  EXPECT_TRUE(bound);
}

TEST_F(DialogTest, AttributesMakeTheButtonRow) {
  Write("One.xml", "<dialog ok-button=\"true\"/>");
  Write("Both.xml",
        "<dialog ok-button=\"true default\" cancel-button=\"default true\""
        " cancel-caption=\"Dialogs|OK\" border-padding=\"12px\" between-padding=\"x\"/>");
  auto one = Load("One");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(one->GetDefaultButton(), nullptr);
  EXPECT_EQ(one->GetCancelButton(), nullptr);
  EXPECT_EQ(one->GetMarkedDefaultButton(), nullptr);
  EXPECT_EQ(one->GetButtonGroup()->GetChildren().size(), 1u);
  EXPECT_EQ(one->GetOKCaption(), L"OK");
  EXPECT_EQ(one->GetCancelCaption(), L"Cancel");

  auto both = Load("Both");
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(both->GetMarkedDefaultButton(), both->GetDefaultButton());
  EXPECT_TRUE(both->GetDefaultButton()->IsDefaultPushed());
  EXPECT_EQ(both->GetCancelButton()->GetCaption(), L"OK");
  EXPECT_EQ(both->GetBorderPadding(), 12);
  EXPECT_EQ(both->GetBetweenPadding(), 10);  // no number: the constructor's
  fw::Group* row = both->GetButtonGroup();
  EXPECT_EQ(row->GetAnchor(), fw::Object::kAnchorBottom | fw::Object::kAnchorRight);
  EXPECT_EQ(row->GetFlow(), fw::Object::kFlowRightToLeft);
  EXPECT_EQ(row->GetChildren().front(), both->GetDefaultButton());
  // OK, made first, is the rightmost; the row sits inside the border.
  const auto ok = both->GetDefaultButton()->GetBounds();
  const auto cancel = both->GetCancelButton()->GetBounds();
  EXPECT_EQ(cancel.x + cancel.width + both->GetBetweenPadding(), ok.x);
  EXPECT_EQ(row->GetBounds().width, ok.width + cancel.width + both->GetBetweenPadding());
}

TEST_F(DialogTest, CentresOnTheAvailableArea) {
  bp::SetHeadlessScreen({0, 0, 1440, 878}, 72);
  Write("Sized.xml", "<dialog ok-button=\"true\" width=\"500\" height=\"300\"/>");
  auto dialog = Load("Sized");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->X().Resolve(), 470);
  EXPECT_EQ(dialog->Y().Resolve(), 278);
  bp::reset_windows_for_tests();
}

TEST_F(DialogTest, ColoursAreTheDialogsOwn) {
  Write("Tinted.xml", "<dialog ok-button=\"true\" color=\"selected:FF010203;\"/>");
  auto dialog = Load("Tinted");
  ASSERT_NE(dialog, nullptr);
  const ColorARGB caller{9, 9, 9, 9};
  EXPECT_EQ(dialog->GetColor(DrawingTraits::kSelected, caller), (ColorARGB{255, 1, 2, 3}));
  EXPECT_EQ(dialog->GetColor(DrawingTraits::kBackground, caller), (ColorARGB{0, 0, 0, 0}));
  EXPECT_EQ(dialog->GetColor(DrawingTraits::kHotTrack, caller), (ColorARGB{255, 238, 154, 0}));
  for (auto role :
       {DrawingTraits::kGradientOne, DrawingTraits::kGradientTwo, DrawingTraits::kFrame})
    EXPECT_EQ(dialog->GetColor(role, caller), caller);
}

// Three sources bound inside a dialog, changed by the "user" while the run
// is up (on the update event the test posts), each counting notifications.
struct Counter : db::IDataListener {
  int notified = 0;
  void OnDataChanged(db::IDataSource*) override { ++notified; }
};

struct Bound {
  db::DataSource<int32_t> a{"dialog-test-a", 1, false};
  db::DataSource<int32_t> b{"dialog-test-b", 2, false};
  db::DataSource<std::wstring> c{"dialog-test-c", L"three", false};
  Counter ca, cb, cc;
  bool menus_off_during_run = false;
};
Bound* g_bound = nullptr;

void UserEdits(const bp::EventRecord& event, bp::WindowRef) {
  if (event.what != bp::kUpdateEvent || g_bound == nullptr) return;
  g_bound->menus_off_during_run = Quarn::Brushwerk::Menus::menu_flags().menus_disabled;
  g_bound->a.SetValue(10);
  g_bound->b.SetValue(20);
  g_bound->c.SetValue(L"thirty");
  g_bound->ca.notified = g_bound->cb.notified = g_bound->cc.notified = 0;
}

class DialogRun : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    bound_ = std::make_unique<Bound>();
    g_bound = bound_.get();
    bound_->a.AddListener(&bound_->ca, false);
    bound_->b.AddListener(&bound_->cb, false);
    bound_->c.AddListener(&bound_->cc, false);
    bp::SetModalOtherEventRouter(&UserEdits);
    Write("Edit.xml",
          "<dialog ok-button=\"true default\" cancel-button=\"true\">"
          "<group data-source=\"dialog-test-a\"/><group data-source=\"dialog-test-b\"/>"
          "<group data-source=\"dialog-test-c\"/></dialog>");
    dialog_ = Load("Edit");
    ASSERT_NE(dialog_, nullptr);
  }
  void TearDown() override {
    dialog_.reset();
    g_bound = nullptr;
    bound_.reset();
    bp::SetModalOtherEventRouter(nullptr);
    DialogTest::TearDown();
  }
  void RunWithEdits(uint8_t key) {
    bp::EventRecord update;
    update.what = bp::kUpdateEvent;
    bp::PostEvent(update);
    PostKey(key);
    answer_ = dialog_->DoModal();
  }
  std::unique_ptr<Bound> bound_;
  std::unique_ptr<fw::Mac::Dialog> dialog_;
  fw::IFrameworkObject* answer_ = nullptr;
};

TEST_F(DialogRun, CancelPutsEveryBoundValueBack) {
  RunWithEdits(27);
  EXPECT_EQ(answer_, dialog_->GetCancelButton());
  EXPECT_TRUE(bound_->menus_off_during_run);
  EXPECT_FALSE(Quarn::Brushwerk::Menus::menu_flags().menus_disabled);
  EXPECT_EQ(bound_->a.GetValue(), 1);
  EXPECT_EQ(bound_->b.GetValue(), 2);
  EXPECT_EQ(bound_->c.GetValue(), L"three");
  EXPECT_EQ(bound_->ca.notified, 1);
  EXPECT_EQ(bound_->cb.notified, 1);
  EXPECT_EQ(bound_->cc.notified, 1);
  EXPECT_FALSE(bp::IsWindowVisible(dialog_->GetWindowRef()));
}

TEST_F(DialogRun, OKKeepsTheNewValuesAndTakesTheFocus) {
  fw::IFrameworkObject* field = dialog_->GetChildren().front();
  dialog_->SetKeyboardFocus(field);
  RunWithEdits(13);
  EXPECT_EQ(answer_, dialog_->GetDefaultButton());
  EXPECT_EQ(dialog_->GetKeyboardFocus(), dialog_->GetDefaultButton());
  EXPECT_EQ(bound_->a.GetValue(), 10);
  EXPECT_EQ(bound_->c.GetValue(), L"thirty");
  EXPECT_EQ(bound_->ca.notified + bound_->cb.notified + bound_->cc.notified, 0);

  // A click on Cancel ends the next run the same way as Escape.
  bp::PostModalCommand(bp::kCommandCancel);
  EXPECT_EQ(dialog_->DoModal(), dialog_->GetCancelButton());
}

TEST_F(DialogRun, ARunNobodyEndsIsNoOK) {
  // Without a default button Return presses nothing; with nothing left to
  // wait for, the run ends without a button. Without an OK button that is
  // no OK either, and the values go back.
  Write("NoDefault.xml",
        "<dialog cancel-button=\"true\"><group data-source=\"dialog-test-a\"/></dialog>");
  dialog_ = Load("NoDefault");
  ASSERT_NE(dialog_, nullptr);
  RunWithEdits(13);
  EXPECT_EQ(answer_, nullptr);
  EXPECT_EQ(bound_->a.GetValue(), 1);
}

}  // namespace
}  // namespace dialog_test
