// The looks library: named snapshots of the painting set-up, each stored in
// a looks library file (a resource file of type 'QZBL') as three resources
// tied together by the look's name:
//   'BLKS' (any id b): the first block of the look's recorded script, which
//          continues in 'BLKC' b+1, b+2, ...;
//   'PIKT' (id t): the look picture, 16,648 bytes, big-endian: the bounds
//          {top 0, left 0, bottom 64, right 65} as four int16, then 64 rows
//          of 65 pixel words, top row first;
//   'PICT' (the same id t): the same image as a picture, read only from
//          libraries that have no 'PIKT'.
// In lists a look is known by t, its picture id.
//
// This file holds the library file's rules (the picture, the list, storing
// and removing a look) and the open looks library. Playing a look's script
// belongs to the script layer, reached through LooksScriptServices.
//
// Main thread only. Every operation that makes another resource file current
// restores the previous one.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "BrushEngine/host/PaintTarget.h"
#include "platform/os/seams.h"
#include "rip/GeometryTypes.h"

class TVXResourceMap;
class picture;

inline constexpr uint32_t kLooksFileType = 0x515A424C;    // 'QZBL'
inline constexpr uint32_t kLookScriptType = 0x424C4B53;   // 'BLKS'
inline constexpr uint32_t kLookChainType = 0x424C4B43;    // 'BLKC'
inline constexpr uint32_t kLookPixelsType = 0x50494B54;   // 'PIKT'
inline constexpr uint32_t kLookPictureType = 0x50494354;  // 'PICT'

inline constexpr int kLookPictureWidth = 65;
inline constexpr int kLookPictureHeight = 64;
inline constexpr int kLookPixelCount = kLookPictureWidth * kLookPictureHeight;
inline constexpr size_t kLookPixelsBytes = 8 + 4 * size_t(kLookPixelCount);  // 16,648
// The longest look name, in bytes.
inline constexpr size_t kLookNameLimit = 63;

// The stored 'PIKT' of 65 x 64 host-order pixels.
std::vector<uint8_t> encode_look_pixels(const uint32_t* pixels);
// Host-order pixels from a stored 'PIKT'; false (nothing written) unless the
// data is exactly 16,648 bytes with the bounds {0, 0, 64, 65}.
bool decode_look_pixels(const uint8_t* data, size_t size, uint32_t* pixels);

// The sampling grid of a look picture over a target rectangle {top, left,
// bottom, right}: stepX = width / 65, stepY = height / 64 (16.16), column j
// at round(left + j stepX), row i at round(top + i stepY) (one half added in
// 16.16, then truncated), and the radius stepY / 3 (16.16).
struct LookSampleGrid {
  int16_t columns[kLookPictureWidth];
  int16_t rows[kLookPictureHeight];
  int32_t radius;
};
LookSampleGrid look_sample_grid(const QDRect& target);
// The look picture of a picture over its target rectangle, sampled by the
// averaging reader (the host's layer-colour average); false without a
// picture or a reader.
using look_sampler_t = uint32_t (*)(PaintTarget* p, int16_t x, int16_t y, int32_t radius);
bool make_look_pixels(picture* p, const QDRect& target, look_sampler_t sampler, uint32_t* pixels);

// One look of a library's list.
struct LookItem {
  std::string name;
  int16_t picture_id = 0;
  std::vector<uint32_t> pixels;  // 65 x 64 host order; empty when not drawable
};
// The looks of a library: one per 'PIKT', or, when it has none, one per
// 'PICT' (drawn through the picture reader when one is installed; a picture
// it cannot draw leaves the look without pixels).
std::vector<LookItem> list_looks(TVXResourceMap* map);

// Stores the look picture under the name: a 'PICT' under a new unique id
// when a picture encoder is installed, and the 'PIKT' under that id; any
// older 'PIKT' or 'PICT' of that name is removed first. The picture id, or
// 0 when nothing could be stored.
int16_t store_look_pixels(TVXResourceMap* map, const std::string& name, const uint32_t* pixels);
// Removes the look: its 'BLKS' and the 'BLKC' that follow it, its 'PIKT' and
// its 'PICT'. False when the library holds nothing of that name.
bool remove_look(TVXResourceMap* map, const std::string& name);
// The lowest id from 128 up that none of the types uses in the library; 0
// when none is left.
int16_t free_resource_id(TVXResourceMap* map, std::initializer_list<uint32_t> types);
// The 'BLKS' id of the named look; false when none.
bool look_script_id(TVXResourceMap* map, const std::string& name, int16_t* id);
// The name of the look with picture id t ('PIKT', else 'PICT'); false when
// none.
bool look_name_for_picture(TVXResourceMap* map, int16_t picture_id, std::string* name);

// --- The open looks library ---------------------------------------------

// What the looks library needs of the script layer and the interface; the
// looks palette installs it.
struct LooksScriptServices {
  // Plays the look script whose 'BLKS' id is given from the looks file;
  // false when it could not be played.
  bool (*play_look_script)(int16_t looks_file, int16_t script_id) = nullptr;
  // After a look was played: publish the variant and record the state.
  void (*record_initial_state)() = nullptr;
  // Asks before the default looks library is replaced; true to go on.
  bool (*confirm_restore_default_looks)() = nullptr;
};
BW_SEAM_TABLE(LooksScriptServices, play_look_script, record_initial_state,
              confirm_restore_default_looks)

// The looks file: its resource-file reference (-1 when none), its path
// (empty for the default library) and the name of the last look played.
int16_t looks_file_refnum();
const std::string& current_look_library_path();
const std::string& current_look_name();

// Opens a looks library and makes it the looks file; the previous one is
// closed unless it is `keep_open` (a library held elsewhere). When the file
// cannot be opened the previous library stays, alert 117 is shown and the
// answer is false.
bool open_look_resource_file(const std::string& path, int16_t keep_open = -1);
// The user's choice of a looks library: on success the preference
// "UserLibraries/look_file" takes the path; on failure the previous library
// stays open and the preference keeps its value.
bool open_user_looks_library(const std::string& path);
// Open Default Looks Library: asks first, then opens the default library
// at `default_path` and switches to it only once it is open; the user's
// looks library file is never deleted. False when refused or not opened
// (the open library stays).
bool restore_default_looks_library(const std::string& default_path);
// The same once the caller has asked the user itself (the menu command's
// own question): no second question.
bool switch_to_default_looks_library(const std::string& default_path);

// The default looks library: "Brush Looks" (content name 6) in the user's
// content folder; false when the shell gives no folder or name.
bool default_looks_library_path(std::string* out);
// Start-up: the looks library of the preference "UserLibraries/look_file"
// when it names one that opens, else the default one at `default_path`,
// made as an empty looks library when it is missing. False when no library
// could be opened (the look commands then do nothing).
bool open_looks_library_at_startup(const std::string& default_path);
// Quit: closes the looks file (its changes are written) and forgets it.
void close_looks_library();

// Plays the look with picture id t; false when the library holds no such
// look or its script could not be played. The look's name becomes the
// current look name either way it is found.
bool apply_look(int16_t picture_id);

void reset_looks_library_for_tests();
