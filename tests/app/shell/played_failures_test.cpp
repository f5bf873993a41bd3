// A played command that fails stops the script there with its reason: the
// player keeps the reason for its caller, the user is told once, and the
// records after it are not played. Through the wired process's own player
// and commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/undo/UndoStack.h"
#include "app/scriptcore/PlaybackLoop.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/scripts/ScriptText.h"
#include "app/services/Alerts.h"
#include "support/wired_process.h"

namespace played_failures_test {
namespace {

std::vector<int16_t>& shown() {
  static std::vector<int16_t> alerts;
  return alerts;
}

std::vector<uint8_t> Records(const std::string& text) {
  record_stream* records = create_record_stream(StreamMedium::kMemory);
  EXPECT_TRUE(import_text_script_bytes(records, std::vector<uint8_t>(text.begin(), text.end())));
  finish_record_stream(records);
  std::vector<uint8_t> bytes = record_stream_bytes(records);
  close_record_stream(records);
  delete records;
  return bytes;
}

// A floating piece that cannot be dropped (no undo entry can be had): the
// first drop stops the script with alert 249, shown once; the second drop,
// which would fail and tell it again, is not played.
TEST(PlayedFailures, AFailedDropStopsTheScriptWithItsReasonShownOnce) {
  bwtest::WireProcess();
  shown().clear();
  set_shown_message_watcher([](int16_t n) { shown().push_back(n); });
  canvas* c = NewPicture(6, 8, nullptr, 0x00FFFFFFu, false);
  ASSERT_NE(c, nullptr);
  set_current_picture(c);
  layer* holder = new_layer_for_rect(c, QDRect{0, 0, 6, 8}, kTransparentFill);
  ASSERT_NE(holder, nullptr);
  holder->bounds = QDRect{0, 0, 6, 8};
  append_child(c, holder);
  layer* piece = new_layer_for_rect(c, QDRect{1, 1, 2, 2}, 0x00445566u);
  ASSERT_NE(piece, nullptr);
  piece->bounds = QDRect{1, 1, 2, 2};
  append_child(holder, piece);
  c->current_floater = piece;
  const std::vector<uint8_t> script = Records("drop_command\ndrop_command\n");

  undo_stack_faults().pushes_before_failure = 0;
  ASSERT_TRUE(start_interactive_playback(open_memory_record_stream(script)));
  for (int i = 0; i < 10 && script_is_playing(); ++i) {
    if (!play_next_record(player_state().current_playback, false)) end_playback(true);
    finish_playback_step();
  }
  undo_stack_faults() = UndoStackFaults{};

  EXPECT_FALSE(script_is_playing());
  EXPECT_NE(player_state().playback_failed, 0);
  EXPECT_EQ(player_state().failure.message, kAlertUndoFailed);
  EXPECT_EQ(shown(), std::vector<int16_t>{kAlertUndoFailed});
  EXPECT_EQ(floater_of(holder->children.next), piece);
  set_shown_message_watcher(nullptr);
  set_current_picture(nullptr);
  release_picture(c);
}

}  // namespace
}  // namespace played_failures_test
