// The auto-painting styles and the smart-stroke styles, read from the XML
// files of two content folders ("Auto Painting Styles" and "Smart Stroke
// Styles" in the application's resources), the custom style, read from and
// written to "Custom AP Style.xml" in the workspace folder, and the style
// choice kept as resource 'SPAS' 1 of the primary resource file.
//
// Numbering: a folder is read in the sorted order of its file names
// (dot-files and sidecars left out; only names ending in ".xml" count), so
// style n is the n-th file that parses on every machine. The tables hold 30
// styles and 20 smart-stroke styles; files past that are not read.
//
// Style files: one working record serves every file of a folder, starting
// as the base style; each element or attribute a file leaves out keeps the
// value the previous file gave (reals that are no number keep it too, where
// a failed read would leave the value undefined). Integers read as atoi
// does, booleans are true only for "True", rotation is in degrees, and brush
// names are cut to 255 bytes on a character boundary.
//
// The custom style's file is written in one exact text layout (the file
// format: tabs, LF line ends, reals as "%5.3f" without trailing zeros) with
// type 'XML ' and creator 'QZPC' in its Finder information. At quit it is
// written through a temporary file renamed over the old one when the
// custom style is active, and deleted only when it is not: a failed write
// leaves the previous file whole.
//
// 'SPAS' holds the 16-bit style number little-endian; a resource of another
// size is treated as missing.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/autopaint/AutoPaintingStyle.h"

namespace bw::autopaint {

inline constexpr int kMaxStyles = 30;
inline constexpr int kMaxSmartStrokeStyles = 20;
inline constexpr uint32_t kStyleChoiceType = 0x53504153;  // 'SPAS'
inline constexpr int16_t kStyleChoiceId = 1;
inline constexpr uint32_t kStyleFileType = 0x584D4C20;     // 'XML '
inline constexpr uint32_t kStyleFileCreator = 0x515A5043;  // 'QZPC'

struct StyleTable {
  int16_t count = 0;
  AutoPaintingStyle records[kMaxStyles];
  std::string names[kMaxStyles];  // as the file gives it (may be a string reference)
  // The file's name without its extension: the name its preset picture has.
  std::string stems[kMaxStyles];
};
struct SmartStrokeStyleTable {
  int16_t count = 0;
  SmartStrokeStyle records[kMaxSmartStrokeStyles];
  std::string names[kMaxSmartStrokeStyles];
};

StyleTable& GetStyleTable();
SmartStrokeStyleTable& GetSmartStrokeStyleTable();

// The custom style, whether the style menu shows it, and the last smart
// blur applied.
AutoPaintingStyle& custom_style();
bool custom_style_active();
void set_custom_style_active(bool active);
int32_t& last_smart_blur();
void mark_styles_loaded();
bool styles_loaded();

bool ParseStyleBool(std::string_view text);
// False, `out` untouched, when the text does not start with a number.
bool ParseStyleReal(std::string_view text, float* out);
// Degrees as stored: trunc(trunc(d x 65536 + 0.5) x 1143 / 65536).
int32_t style_degrees_to_fixed(float degrees);
// The writer's degrees of a 16.16 angle in radians (pi gives 180.0).
double style_fixed_to_degrees(int32_t radians);
// "%5.3f" without leading blanks and trailing zeros (one digit stays).
std::string format_style_real(double value);

// One style file into `working`; its name into `name`. False when the file
// cannot be read or parsed (nothing changes then).
bool read_style_file(const std::string& path, AutoPaintingStyle* working, std::string* name);
// A folder's style files appended to `table` (until it is full); how many.
int read_style_folder(const std::string& folder, StyleTable* table);
int read_smart_stroke_folder(const std::string& folder, SmartStrokeStyleTable* table);
bool read_smart_stroke_file(const std::string& path, SmartStrokeStyle* style, std::string* name);

// The content folders' tables, filled on the first call; true when the
// table holds a style.
bool ReadAutoPaintingStyles();
bool ReadSmartStrokeStyles();
// The custom style file into the custom style, which then becomes active.
void ReadCustomStyle();
bool read_custom_style_file(const std::string& path);

// Style n (1-based) of the table into `out`; nothing for another n.
void CopyStyle(AutoPaintingStyle& out, int16_t n);
void CopySmartStrokeStyle(SmartStrokeStyle& out, int16_t n);

// The text of the custom style file.
std::string custom_style_text(const AutoPaintingStyle& style);
// Writes the file (through a temporary, then type and creator); false when
// it could not be written, the old file unchanged.
bool write_custom_style_file(const std::string& path, const AutoPaintingStyle& style);
std::string CustomStylePath();
// The custom style file written when the custom style is active.
bool WriteAutoPaintingStyle();

// 'SPAS' 1 in the primary resource file.
bool SaveStyleChoice();
void LoadStyleChoice();
// Quit: the choice saved, the custom style written when active, else its
// file removed.
void save_styles_at_quit();

void reset_style_files_for_tests();

}  // namespace bw::autopaint
