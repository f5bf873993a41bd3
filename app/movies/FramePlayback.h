// Moving through a movie: stepping from frame to frame, going to a numbered
// frame, playing the movie in a loop, and the movie clone source, a second
// movie whose frame follows the frame of the movie being painted.
//
// Everything works on the current frame stack (app/formats/framestack/
// FrameStackFiles.h) and changes frames only through its
// frame_stack_switch_frame and frame_stack_read_frame. Every frame change
// the user makes couples the clone source in two steps around it
// (couple_clone_source_before / couple_clone_source_after): the first
// fixes the offset between the two movies at the first change after the
// source was chosen, the second moves the source to the matching frame,
// or shows alert 265 and leaves it where it is when the source has no
// such frame. A target before the source's first frame counts as such a
// frame too: a source sent to a negative frame would lose what is painted
// there.
//
// The playback rate (16.16 frames a second, 1.0 to 40.0, 25.0 at start)
// lives while the program runs. Play times each frame on the 60 Hz tick
// count from the start of the pass, so drawing time does not drift the
// rate, and polls the queue itself for Command-period and for a click on
// the frame window's Stop button.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>

class canvas;
struct FrameStack;

namespace movies {

inline constexpr int32_t kMinimumRate = 0x10000;
inline constexpr int32_t kMaximumRate = 0x280000;
inline constexpr int32_t kStartRate = 0x190000;
inline constexpr int16_t kAlertNoSourceFrame = 265;
inline constexpr int16_t kGoToFrameDialog = 168;

int32_t& playback_rate();

// Each ends by updating the menus. The next frame (clear: a new frame after
// the last starts cleared when the movie clears new frames); true when the
// switch happened. From the last frame it presents the new frame after it.
bool frame_stack_next_frame(bool clear);
void previous_frame();
void first_frame();
void last_frame();
// Frame n (from 0) of the current movie without clearing, with the
// coupling; false when n is outside the movie or the switch failed.
bool go_to_frame(int32_t n);
// Dialog 168: the frame number, 1 to the frame count. A number outside
// beeps and keeps the dialog open; alert 217 when it cannot be loaded.
void go_to_frame_dialog();

// Plays the current movie until stopped; nothing when the current frame
// cannot be committed or the movie has no frames. A frame that cannot be
// read is passed over; a pass that reads none ends the play.
void play_movie();
bool movie_playing();

// The tick, counted from the start of a pass, at which Play shows frame g
// at f frames a second: each frame's time rounded to the nearest tick,
// (g x 60 + f / 2) / f.
uint32_t play_frame_tick(int32_t g, int32_t frames_per_second);

// The current document, when it is a movie, becomes the clone source whose
// frames follow every frame change of another movie.
void set_movie_clone_source();
void couple_clone_source_before(const FrameStack* destination);
// `alert` false: a source without the frame stays where it is in silence.
// False when the source has no frame for the new position (alert 265 when
// `alert`); true otherwise, also without a coupled source.
bool couple_clone_source_after(int32_t destination_frame, bool alert = true);

// After a setting that changes what a frame shows (the clone colour, the
// tracing paper): the current movie's frame is written as its canvas plane
// alone (the layers stay layers), then it and its neighbours are read again
// and the frame labels follow. Nothing without a current movie. When the
// frame cannot be written nothing is read (the painting stays) and the
// failure is shown.
void frame_stack_reload_current();

// Tests: told of each frame Play shows (its number and the tick).
void set_play_observer(std::function<void(int32_t frame, uint32_t tick)> observer);

void reset_frame_playback_for_tests();

}  // namespace movies
