// Frame-stack files ('QZFS', creator 'QZPC'): a movie kept as one file of
// raw frames of one size and depth, edited one frame at a time in a
// document. Moving to another frame writes the changed frame back and reads
// the next; up to four neighbouring frames are shown beside the current one
// as dimmed onion-skin layers, each shown frame with a thumbnail.
//
// The file: a 20-byte header (FrameStackHeader: frame count, height, width,
// byte-order mark, depth code, header size, frame size), then the frames one
// after another, frame n at header size + n x frame size. New files are
// little-endian (mark -1); a big-endian file (mark 0) is read and written
// big-endian. Depth codes: 1 the 32-bit pixel word; 2 a 16-bit word (bit 15
// the top byte's top bit, then 5 bits each of red, green and blue); 3 an
// index into a 6 x 6 x 6 colour cube (white 0, black stored as 255); 4 a grey
// byte. A header whose sizes disagree with its height, width and depth, or
// that holds more than 32,767 frames (the most a frame number reaches), is
// refused, so no read or write leaves the frames.
//
// The open frame stacks are one list; the current one is the current
// document's. Failures come back as a status for the command that tells
// the user. Main thread only; one operation on a file at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/document/model/FrameStack.h"
#include "app/services/Status.h"

class TVXiostream;
class canvas;
class picture;

inline constexpr uint32_t kFrameStackFileType = 0x515A4653;  // 'QZFS'
inline constexpr int32_t kFrameStackHeaderBytes = 20;
inline constexpr int32_t kMostFrames = 32767;

// The header's depth codes.
inline constexpr int16_t kFrameDepthWord = 1;    // the 32-bit pixel word
inline constexpr int16_t kFrameDepthRgb555 = 2;  // bit 15 the top byte's top bit
inline constexpr int16_t kFrameDepthCube = 3;    // an index of the colour cube
inline constexpr int16_t kFrameDepthGrey = 4;

// Bytes a stored pixel takes for depth codes 1 to 4; 0 for any other.
int32_t frame_stack_bytes_per_pixel(int16_t depth_code);

// The thumbnail size of a frame: fitted into 89 x 67 with the frame's aspect.
void frame_stack_thumbnail_size(int32_t height, int32_t width, int16_t* thumb_height,
                                int16_t* thumb_width);

// Makes (or replaces) the file with a header of `frame_count` frames and no
// frames, of type 'QZFS'. Why not: "File could not be created".
Status create_frame_stack_file(const std::string& path, int32_t height, int32_t width,
                               int16_t depth_code, int32_t frame_count);

// Opens the file for reading and writing. For display, `shown` frames
// (2 to 5) are shown with the current one in slot `current_slot`, each with
// a thumbnail, and the document is the current one. Null, with why in `why`,
// when the file cannot be opened, its header is refused or no memory is
// left for a frame.
std::unique_ptr<FrameStack> open_frame_stack(const std::string& path, bool for_display,
                                             int16_t shown, int16_t current_slot,
                                             Status* why = nullptr);
// The list of open frame stacks owns what is linked into it.
FrameStack* link_frame_stack(std::unique_ptr<FrameStack> fs);
// Closes the file and releases the onion-skin layers; unlinked, the object
// is destroyed.
void close_frame_stack_file(FrameStack* fs);
int32_t open_frame_stack_count();
// The current document's frame stack, or null.
FrameStack* current_frame_stack();

// Frame n into the picture's colour plane; false (nothing said) when n is
// outside the frames or the read fails. A canvas read so is unchanged.
bool frame_stack_read_frame(FrameStack* fs, int32_t n, picture* p);
// The picture (its composite with the layers) into frame n, n at most the
// frame count (a new frame after the last); message 20 when the write fails.
Status frame_stack_write_frame(FrameStack* fs, int32_t n, picture* p);
// Writes the document into the current frame when it changed, has layers or
// is the new frame after the last (which is then counted).
Status commit_frame_stack_frame(FrameStack* fs);
// Counts the frame written after the last; message 20 when the file cannot
// hold it, message 11 past the most frames a movie can have.
Status frame_stack_append_frame(FrameStack* fs);
bool frame_stack_resize_file(FrameStack* fs, int64_t length);
// The file's length for `frame_count` frames.
int64_t frame_stack_file_length(const FrameStack* fs, int32_t frame_count);
// Frame n's stored bytes into the frame buffer, and the frame buffer into
// frame n (n may be at or past the frame count while the file is being
// rearranged); false when the transfer fails or n is negative.
bool frame_stack_read_stored_frame(FrameStack* fs, int32_t n);
bool frame_stack_write_stored_frame(FrameStack* fs, int32_t n);
// The frame buffer as an empty frame: the 32-bit word of the document's
// paper colour, opaque, in the file's byte order; bytes 0xFF for the other
// depths.
void frame_stack_fill_empty_frame(FrameStack* fs);
// Writes the header (byte-swapped for a big-endian file) and the title's
// counts; false when it cannot be written.
bool frame_stack_write_header(FrameStack* fs);
// Every frame change: commits the current frame (a failure changes
// nothing), loads frame n and its neighbours (with `clear` a new frame after
// the last starts in the paper colour when the stack clears new frames) and
// gives the document a fresh start: no undo crosses a frame change.
Status frame_stack_switch_frame(FrameStack* fs, int32_t n, bool clear);
void frame_stack_go_to_frame(FrameStack* fs, int32_t n, bool clear);

// The onion-skin layers (shown count - 1 of the document's size), and the
// document given its slot and the layers theirs.
bool create_onion_layers(FrameStack* fs);
void release_onion_layers(FrameStack* fs);
void frame_stack_link_document(FrameStack* fs, canvas* document);
void frame_stack_make_thumbnail(FrameStack* fs, int16_t slot);
void blank_thumbnail(FrameStack* fs, int16_t slot);
void fill_picture_with_color(picture* p, uint32_t value);
// Divisor codes 4, 6 and 8 of the onion-skin dimming; any other does nothing.
void dim_onion_layer(picture* p, int16_t divisor);

// Save As of a movie: a copy of its file at `path` (through a temporary put
// in place whole, so a file there stays as it was until the copy is
// complete), which the movie then goes on in; its own file is left as it
// is. The movie's own path is no copy and succeeds at once.
Status frame_stack_save_copy_as(FrameStack* fs, const std::string& path);

std::string frame_stack_path(const FrameStack* fs);
std::string frame_stack_file_name(const FrameStack* fs);
// The header's height, width and frame count, swapped when big-endian;
// false when 20 bytes cannot be read.
bool probe_frame_stack_header(TVXiostream& stream, int16_t* height, int16_t* width, int32_t* count);

// The stored rows and the document's pixels.
void grey8_to_pixels(const uint8_t* bytes, uint32_t* pixels, int32_t count);
void palette8_to_pixels(const uint8_t* bytes, uint32_t* pixels, int32_t count);
// `big_endian`: the words are stored most significant byte first.
void rgb555_to_pixels(const uint8_t* words, uint32_t* pixels, int32_t count, bool big_endian);
void pixels_to_grey8(const uint32_t* pixels, uint8_t* bytes, int32_t count);
void pixels_to_palette8(const uint32_t* pixels, uint8_t* bytes, int32_t count);
void pixels_to_rgb555(const uint32_t* pixels, uint8_t* words, int32_t count, bool big_endian);

// A movie's document: a new canvas showing frame 0 of the file, the movie
// its frame stack (`shown` frames shown, 2 to 5, the current one last), or
// why not.
Result<canvas*> open_frame_stack_document(const std::string& path, int16_t shown = 2);
// Commits the current frame and closes the document's frame stack. When the
// frame cannot be written the frame stack stays open, the document keeps
// its changes and the failure comes back: the caller keeps the document
// open (the user may save it elsewhere or try again).
Status close_frame_stack_document(canvas* document);
// A document released without closing its frame stack (by whatever freed
// it) takes the frame stack with it, so that none points at it after.
void frame_stack_document_released(canvas* document);
// Makes `document` a movie of `frame_count` frames in a new file at `path`:
// frame 0 is the document as it is, the others the paper colour; `shown`
// frames are shown, the current one last. Message 353 when the volume
// cannot hold the frames.
Status make_movie_of_document(canvas* document, const std::string& path, int32_t frame_count,
                              int16_t shown, int16_t depth_code);

// Whether writing a frame composites the layers (the frame-window reload
// turns it off for one commit).
bool& frame_stack_composite_on_write();
void reset_frame_stacks_for_tests();
