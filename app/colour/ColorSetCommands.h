// The colour set's commands: the five script commands ("new_color_set" 118,
// "add_color" 119, "open_color_set" 122, "posterize_using_color_set" 126,
// "color_set_square_store" 133), the menu commands and palette controls of
// the colour-set palette, and the picture operations that read the set:
// posterize (each pixel to its nearest set colour) and the colour swap's
// lookup (each set colour to its alternate).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/scriptcore/ScriptRecordTypes.h"

class canvas;

// Record types of the commands.
using bw::scriptcore::kRecordAddColor;
using bw::scriptcore::kRecordColorSetSquareStore;
using bw::scriptcore::kRecordNewColorSet;
using bw::scriptcore::kRecordOpenColorSet;
using bw::scriptcore::kRecordPosterizeColorSet;
inline constexpr int16_t kColorSetEmptyAlert = 457;

// The records as the recording receives them (big-endian header {type,
// flags, length}, then the payload).
std::vector<uint8_t> encode_square_store_record(int16_t index);
std::vector<uint8_t> encode_open_color_set_record(const std::string& name);

void record_new_color_set_command();
void record_add_color_command();
void record_square_store_command(int16_t index);
// Records the default colour-set file's name: opening a chosen file copies
// it there, so that is the file a replay opens.
void record_open_color_set_command();

// The nearest set colours of recent pixel colours: four pairs with a hit
// count each; a new pair replaces the one with the fewest hits.
class PosterizeCache {
 public:
  // The nearest set colour of `colour` (low 24 bits).
  uint32_t Nearest(uint32_t colour);

 private:
  struct Pair {
    uint32_t colour = 0;
    uint32_t nearest = 0;
    uint32_t hits = 0;
    bool used = false;
  };
  Pair pairs_[4];
};
// Replaces each pixel's colour by its nearest set colour, keeping its top
// byte.
void posterize_row(uint32_t* row, int32_t count, PosterizeCache* cache);

// Maps the current document's paint target (a pixel layer, else the canvas)
// onto the set under one undo entry; cancelling restores the region and
// records nothing. False when nothing was changed.
bool PosterizeUsingColorSet();

// The colour swap's partner of a colour: the alternate of the set entry of
// that colour. Entries without an alternate (added from a single colour)
// have no partner, so they never turn pixels white.
bool color_set_partner(uint32_t rgb, uint32_t* partner);

// The path an "open_color_set" record's name opens: the file of that name
// in the colour-set folder. False for a name that is not a plain file name
// (a script may not steer the open elsewhere).
bool color_set_record_path(const std::string& name, std::string* path);

void register_color_set_script_commands();
void register_color_set_menu_commands();
