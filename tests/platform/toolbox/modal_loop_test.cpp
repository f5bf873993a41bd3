// The nested modal loop of a dialog surface: keys that press its default and
// cancel buttons, queued button commands, other events handed on, nesting,
// and the end of a loop nobody answers.
#include <gtest/gtest.h>

#include <vector>

#include "platform/toolbox/controls.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/tablet.h"

namespace bp = bw::platform;

namespace modal_loop_test {
namespace {

struct Recorder {
  bp::ModalLoopSurface surface;
  std::vector<uint32_t> commands;
  std::vector<uint16_t> others;
  bool quit_on_command = true;
};

int32_t RecordCommand(void* data, uint32_t command) {
  auto* recorder = static_cast<Recorder*>(data);
  recorder->commands.push_back(command);
  if (recorder->quit_on_command) bp::QuitModalLoop(recorder->surface);
  return 0;
}

void RecordOther(void* data, const bp::EventRecord& event) {
  static_cast<Recorder*>(data)->others.push_back(event.what);
}

void PostKey(uint8_t character, uint16_t modifiers = 0) {
  bp::EventRecord key;
  key.what = bp::kKeyDownEvent;
  key.message = character;
  key.modifiers = modifiers;
  bp::PostEvent(key);
}

class ModalLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::reset_events_for_tests();
    bp::reset_modal_dialogs_for_tests();
    recorder.surface.default_command = bp::kCommandOK;
    recorder.surface.cancel_command = bp::kCommandCancel;
    recorder.surface.handle_command = &RecordCommand;
    recorder.surface.handle_other_event = &RecordOther;
    recorder.surface.data = &recorder;
  }
  void TearDown() override {
    bp::reset_events_for_tests();
    bp::reset_modal_dialogs_for_tests();
  }
  Recorder recorder;
};

TEST_F(ModalLoop, KeysPressTheDefaultAndCancelButtons) {
  struct Case {
    uint8_t character;
    uint16_t modifiers;
    uint32_t pressed;
  };
  const Case cases[] = {
      {13, 0, bp::kCommandOK},
      {3, 0, bp::kCommandOK},
      {27, 0, bp::kCommandCancel},
      {'.', uint16_t(bp::kModifierCommand), bp::kCommandCancel},
  };
  for (const Case& c : cases) {
    recorder.commands.clear();
    PostKey(c.character, c.modifiers);
    EXPECT_EQ(bp::RunModalLoopForWindow(recorder.surface), bp::ModalLoopEnd::kQuit);
    EXPECT_EQ(recorder.commands, std::vector<uint32_t>{c.pressed}) << int(c.character);
  }
}

TEST_F(ModalLoop, UnmappedKeysPressNothingAndOtherEventsAreHandedOn) {
  // No default button: Return does nothing; a plain period is no cancel.
  recorder.surface.default_command = 0;
  PostKey(13);
  PostKey('.');
  bp::EventRecord update;
  update.what = bp::kUpdateEvent;
  bp::PostEvent(update);
  PostKey(27);
  EXPECT_EQ(bp::RunModalLoopForWindow(recorder.surface), bp::ModalLoopEnd::kQuit);
  EXPECT_EQ(recorder.commands, std::vector<uint32_t>{bp::kCommandCancel});
  EXPECT_EQ(recorder.others, std::vector<uint16_t>{bp::kUpdateEvent});
}

// A request to quit (the window system's close) cancels the dialog and is
// posted again for the loop outside.
TEST_F(ModalLoop, AQuitRequestCancelsTheDialogAndIsPostedAgain) {
  recorder.quit_on_command = false;
  bp::EventRecord quit;
  quit.what = bp::kHighLevelEvent;
  quit.message = 0x61657674u;     // 'aevt'
  quit.h = int32_t(0x71756974u);  // 'quit'
  bp::PostEvent(quit);
  PostKey(13);
  EXPECT_EQ(bp::RunModalLoopForWindow(recorder.surface), bp::ModalLoopEnd::kQuit);
  EXPECT_EQ(recorder.commands, std::vector<uint32_t>{bp::kCommandCancel});
  bp::EventRecord next;
  ASSERT_TRUE(bp::wait_next_event(bp::kEveryEvent, 0, nullptr, &next));
  EXPECT_EQ(next.what, bp::kKeyDownEvent);  // the Return already queued
  ASSERT_TRUE(bp::wait_next_event(bp::kEveryEvent, 0, nullptr, &next));
  EXPECT_EQ(next.what, bp::kHighLevelEvent);
}

// Keys the dialog does not map type into its focused field, with their
// 16-bit characters; the mapped ones still press their buttons.
TEST_F(ModalLoop, UnmappedKeysTypeIntoTheDialogsFocusedField) {
  bp::WindowRef dialog = bp::NewWindow({50, 50, 250, 150}, "dialog", true, 0, true, false, 0);
  const QDRect r = bp::qd_rect(10, 10, 120, 20);
  const std::wstring empty;
  bp::ControlRef field = nullptr;
  ASSERT_EQ(bp::CreateEditUnicodeTextControl(dialog, &r, &empty, false, nullptr, &field),
            bp::kNoErr);
  bp::SetKeyboardFocus(dialog, field, bp::kControlFocusNextPart);
  recorder.surface.window = dialog;
  PostKey('a');
  bp::EventRecord typed;
  typed.what = bp::kKeyDownEvent;
  typed.unicode = 0x010D;
  bp::PostEvent(typed);
  PostKey(27);
  EXPECT_EQ(bp::RunModalLoopForWindow(recorder.surface), bp::ModalLoopEnd::kQuit);
  EXPECT_EQ(field->title, L"a\u010D");
  EXPECT_EQ(recorder.commands, std::vector<uint32_t>{bp::kCommandCancel});
  EXPECT_TRUE(recorder.others.empty());
  bp::DisposeWindow(dialog);
}

TEST_F(ModalLoop, QueuedClicksComeFirstAndAnUnansweredLoopEnds) {
  PostKey(27);
  bp::PostModalCommand(bp::kCommandOK);
  EXPECT_EQ(bp::RunModalLoopForWindow(recorder.surface), bp::ModalLoopEnd::kQuit);
  EXPECT_EQ(recorder.commands, std::vector<uint32_t>{bp::kCommandOK});

  // The Escape is still waiting; a handler that does not quit leaves the
  // loop running until nothing is left, which ends it instead of hanging.
  recorder.commands.clear();
  recorder.quit_on_command = false;
  EXPECT_EQ(bp::RunModalLoopForWindow(recorder.surface), bp::ModalLoopEnd::kStarved);
  EXPECT_EQ(recorder.commands, std::vector<uint32_t>{bp::kCommandCancel});
  EXPECT_EQ(bp::ModalLoopDepth(), 0u);
}

// An inner loop started from a command of the outer one takes the next
// events; the outer one resumes after it.
Recorder* g_inner = nullptr;
int32_t OpenInner(void* data, uint32_t command) {
  auto* outer = static_cast<Recorder*>(data);
  outer->commands.push_back(command);
  if (command == bp::kCommandOK && g_inner != nullptr) {
    EXPECT_EQ(bp::ModalLoopDepth(), 1u);
    bp::RunModalLoopForWindow(g_inner->surface);
    EXPECT_EQ(bp::ModalLoopDepth(), 1u);
    return 0;
  }
  bp::QuitModalLoop(outer->surface);
  return 0;
}

TEST_F(ModalLoop, LoopsNest) {
  Recorder inner;
  inner.surface = recorder.surface;
  inner.surface.data = &inner;
  g_inner = &inner;
  recorder.surface.handle_command = &OpenInner;
  PostKey(13);  // outer: opens the inner loop
  PostKey(27);  // inner: cancels it
  PostKey(27);  // outer: cancels it
  EXPECT_EQ(bp::RunModalLoopForWindow(recorder.surface), bp::ModalLoopEnd::kQuit);
  g_inner = nullptr;
  EXPECT_EQ(inner.commands, std::vector<uint32_t>{bp::kCommandCancel});
  EXPECT_EQ(recorder.commands, (std::vector<uint32_t>{bp::kCommandOK, bp::kCommandCancel}));
}

}  // namespace
}  // namespace modal_loop_test
