// The frame window: a small floating window beside a movie with its frame
// counter, the transport buttons (First, Previous, Stop, Play, Next, Last),
// the rate slider and the thumbnails of the frames shown, the current one
// marked.
//
// It is an older modeless dialog, one layout per shown count n of the
// current movie (dialogs 167, 166, 165 and 164 for 2 to 5 frames), with the
// items 1 to 9 + 3n: 1 the current frame (from 1), 2 the frame count (one
// more while the new frame after the last is current), 3-8 the buttons, 9
// the rate slider, and for slot k 10 + 3k its thumbnail (a click moves to
// that frame), 11 + 3k its frame number ("---" outside the movie) and
// 12 + 3k its marker. The buttons and pictures are the application's
// 'MVIC' resources 1 to 21. The window is drawn into its port
// (app/services/LegacyPort.h) and the port shown in the platform window;
// its window object (kind wk_frame_stack) routes clicks to
// frame_window_click.
//
// It exists while a movie document is active: activation builds or
// refreshes it (rebuilt when the movie shows another count), a document
// that is no movie closes it, remembering where it was.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolbox/qd.h"

class canvas;
struct LegacyDialog;
struct LegacyPort;
struct window_object;

namespace movies {

inline constexpr int16_t kAlertNoWindow = 11;

// Items and pictures.
inline constexpr int16_t kItemCurrentFrame = 1;
inline constexpr int16_t kItemFrameCount = 2;
inline constexpr int16_t kItemFirst = 3;
inline constexpr int16_t kItemPrevious = 4;
inline constexpr int16_t kItemStop = 5;
inline constexpr int16_t kItemPlay = 6;
inline constexpr int16_t kItemNext = 7;
inline constexpr int16_t kItemLast = 8;
inline constexpr int16_t kItemRate = 9;
inline constexpr int16_t slot_picture_item(int k) {
  return int16_t(10 + 3 * k);
}
inline constexpr int16_t slot_number_item(int k) {
  return int16_t(11 + 3 * k);
}
inline constexpr int16_t slot_marker_item(int k) {
  return int16_t(12 + 3 * k);
}

// The dialog for `shown` frames (2 to 5); 0 for any other count.
int16_t frame_window_dialog_id(int16_t shown);

// Builds the window for the current movie, or refreshes it when it was
// built for its shown count; closes it when no movie is current.
void update_frame_stack_window();
void close_frame_window();
// Follows the document that became current.
void frame_window_follow_document(canvas* document);
void update_frame_labels();
void update_frame_counter();
void frame_window_draw_item(LegacyDialog* dialog, int16_t item);
void frame_window_click(int16_t item);
void draw_movie_button(LegacyDialog* dialog, int16_t icon_id, const QDRect& rect);
// The rate rounded to whole frames a second, in the format of entry 231 of
// table 400.
void frame_rate_label(int32_t value, std::string* out);

// Whether Play shows its playing picture; set while play_movie runs.
void set_frame_window_playing(bool playing);
// The window (null when closed) and the text of one of its items.
LegacyDialog* frame_window_dialog();
LegacyPort* frame_window_port();
std::string frame_window_item_text(int16_t item);
// The item under a point of the window (local), 0 for none.
int16_t frame_window_item_at(int16_t h, int16_t v);
// Where the window goes when it is next built (global, top-left corner).
void set_frame_window_position(int16_t left, int16_t top);

void reset_frame_window_for_tests();

}  // namespace movies
