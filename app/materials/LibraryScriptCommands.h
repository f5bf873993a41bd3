// The script commands of the pattern and nozzle libraries and the image
// portfolio: the choice of an item ("pattern_change", "nozzle_change",
// "portfolio_change"), the placing of a portfolio item ("portfolio_place
// "name" x X y Y", record 103: x, y, the name), the item's body recorded before its choice while
// the recorder carries bodies ("pattern_body", "nozzle_body", "floater_body"), the checkouts and
// the two scale sliders; and the playback helpers that make a missing library file and item from a
// body.
//
// Bodies are big-endian 32-bit words: a header (22 words for a pattern,
// 28 for a nozzle, 24 for a portfolio item; words not set are zero), then
// the item's pixels row by row, top row first. A pattern's header holds its
// height, width, type, offset and two further values; a nozzle's its
// height, width, item width and height, ranks, the three rank counts,
// columns, rows and "Nozzle Use Brush Grid"; a portfolio item's its height,
// width, mask flags, further flag, opacity, attribute and composite method.
//
// Library names in scripts are canonical (string table 3 entries 39 and 40
// for patterns, 41 and 42 for nozzles); a played library name must be a
// plain file name, made only inside the user's content folder of the kind.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/services/Status.h"
#include "platform/toolbox/qd.h"

struct record_stream;
struct RecordLocation;

inline constexpr size_t kPatternBodyHeaderBytes = 88;
inline constexpr size_t kNozzleBodyHeaderBytes = 112;
inline constexpr size_t kImageBodyHeaderBytes = 96;

// The item's body, or nothing when the item does not load (a missing item,
// no memory, an image group).
std::optional<std::vector<uint8_t>> make_pattern_body(const std::string& name, RecordLocation key);
std::optional<std::vector<uint8_t>> make_nozzle_body(const std::string& name, RecordLocation key);
std::optional<std::vector<uint8_t>> make_image_body(const std::string& name, RecordLocation key);

// Whether the library (by its recorded name) holds the item; unless
// `check_only`, a missing library file is made in the user's folder of the
// kind and a missing item made from `body`. False for a body that does not
// hold together or a name that is no plain file name.
bool ensure_pattern_in_library(bool check_only, const std::string& library, const std::string& item,
                               const std::vector<uint8_t>* body);
bool ensure_nozzle_in_library(bool check_only, const std::string& library, const std::string& item,
                              const std::vector<uint8_t>* body);
bool ensure_image_in_portfolio(bool check_only, const std::string& library, const std::string& item,
                               const std::vector<uint8_t>* body);

// Into every recording: the body first when bodies are recorded (nothing at
// all when it cannot be made), then the choice.
void record_pattern_choice(const std::string& library, const std::string& item);
void record_nozzle_choice(const std::string& library, const std::string& item);
void record_portfolio_change(const std::string& file_name);
// "portfolio_place": the item's name (system encoding) and the picture point
// its top-left corner went to.
void record_portfolio_place(QDPoint point, const std::string& item);
// Before a portfolio item is placed while bodies are recorded: its
// "floater_body" record; false (nothing written) when no body could be made,
// and then the item is not placed. True while bodies are not recorded.
bool record_image_body(const std::string& item);
// Into one stream (a recording's opening state): the choice alone.
void write_pattern_change_record(record_stream* stream, const std::string& library,
                                 const std::string& item);
void write_nozzle_change_record(record_stream* stream, const std::string& library,
                                const std::string& item);
void write_portfolio_change_record(record_stream* stream, const std::string& file_name);

// The current item loaded again at the kind's scale, the scale recorded.
Status rescale_current_pattern();
Status rescale_current_nozzle();

void register_library_script_commands();
