// Palette layouts: where every older palette stands and in which state, as
// one record stored in the user's primary resource file (the contents
// manager's): 'PLOC' 2 "Palette Default Locations" for the default layout,
// 'PLYT' resources for the user's named layouts (the Arrange Palettes
// menu, app/shell/PaletteLayoutMenu.h), 'BLSE' for the Brush Creator's.
//
// The record (host order in memory; the resource layer's flipper of the
// type turns it to the stored order on every write and back on every read):
// a 34-byte header (version 7, the palette count, a zero rectangle, the
// colour-set window's bounds and shown flag, the frame-stack window's
// rectangle, the palettes-hidden flag, the colour-section bits 0x60 of
// option byte 1 of the general preferences, two zero bytes), then one
// 492-byte record per palette of the palette list, in list order (id, has
// panels, collapsed, visible, open, panel state, content bounds, the panel
// table, the current panel value, and the edge flags).
//
// Edge flags: bit 0 left, bit 1 top, bit 2 right, bit 3 bottom, each set
// when that edge of the palette's content lay within 2 pixels of the same
// edge of its display (the screen geometry's display for the rectangle)
// when the layout was written; applying the layout puts the palette back
// against those edges of the display it lands on.
//
// The colour sections (app/palettes/PaletteSections.h) are always written
// in their standard places; applying a layout brings them in line with its
// colour-section byte.
//
// A stored layout of another version is ignored wherever it is read or
// chosen and stays in the file: an older run's layout is the user's data,
// and applying or replacing the default in memory is enough.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/toolbox/region.h"

struct legacy_palette;

inline constexpr uint32_t kDefaultLayoutType = bw::platform::FourCC("PLOC");
inline constexpr uint32_t kNamedLayoutType = bw::platform::FourCC("PLYT");
inline constexpr uint32_t kBrushCreatorLayoutType = bw::platform::FourCC("BLSE");
inline constexpr int16_t kDefaultLayoutId = 2;
inline constexpr unsigned char kDefaultLayoutName[] = "\x19Palette Default Locations";
inline constexpr int16_t kPaletteLayoutVersion = 7;
inline constexpr size_t kLayoutHeaderSize = 34;
inline constexpr size_t kLayoutRecordSize = 492;
inline constexpr size_t kLayoutPanelEntries = 47;
inline constexpr size_t kLayoutPanelEntrySize = 10;

// Header offsets.
namespace layout_header {
inline constexpr size_t kVersion = 0;
inline constexpr size_t kCount = 2;
inline constexpr size_t kColourSetBounds = 12;
inline constexpr size_t kColourSetShown = 20;
inline constexpr size_t kFrameStackRect = 22;
inline constexpr size_t kPalettesHidden = 30;
inline constexpr size_t kColourSectionFlags = 31;
}  // namespace layout_header

// Offsets within a palette record.
namespace layout_record {
inline constexpr size_t kId = 0;
inline constexpr size_t kHasPanels = 2;
inline constexpr size_t kCollapsed = 4;
inline constexpr size_t kVisible = 6;
inline constexpr size_t kOpen = 7;
inline constexpr size_t kPanelState = 8;
inline constexpr size_t kBounds = 10;  // top, left, bottom, right
inline constexpr size_t kPanelTable = 18;
inline constexpr size_t kPanelValue = 488;
inline constexpr size_t kEdgeFlags = 490;
}  // namespace layout_record

inline constexpr uint16_t kEdgeLeft = 1;
inline constexpr uint16_t kEdgeTop = 2;
inline constexpr uint16_t kEdgeRight = 4;
inline constexpr uint16_t kEdgeBottom = 8;
// How near a display's edge a palette's edge counts as against it.
inline constexpr int32_t kEdgeSlack = 2;

// The colour-section bits of option byte 1 of the general preferences.
inline constexpr uint8_t kColourSectionBits = 0x60;

using PaletteLayoutRecord = std::array<uint8_t, kLayoutRecordSize>;

// Host-order 16-bit access to a layout's bytes (at must be in range).
int16_t layout_i16(const std::vector<uint8_t>& layout, size_t at);
void set_layout_i16(std::vector<uint8_t>& layout, size_t at, int16_t value);

// The edge flags of a content rectangle (global).
uint16_t palette_edge_flags(const bw::platform::RegionRect& content);
// Moves the rectangle, keeping its size, against the edges of its display
// that `flags` name: left, then right, then top, then bottom. Flags 0: as
// it is.
void align_rect_to_display_edges(uint16_t flags, bw::platform::RegionRect& rect);

// The layout of the palettes as they stand, host order; empty when the
// palette list is empty. The frame-stack window's rectangle is (0, 0, 100,
// 100): no frame-stack window stores a position of its own yet.
std::vector<uint8_t> make_palette_layout();

// Writes the current layout as (type, id) named `name` (length-prefixed)
// into `file` and updates the file. A stored resource of the same size is
// overwritten in place; otherwise the new resource is made before the old
// one goes. Nothing is written (false) when the palette list is empty or
// memory fails; the stored resource then stays as it was.
bool save_palette_layout_to(ResFileRefNum file, int16_t id, const unsigned char* name,
                            uint32_t type);
bool save_palette_layout(int16_t id, const unsigned char* name, uint32_t type);

// The stored layout (type, id) of `file` in host order: empty when there is
// none, it is damaged (shorter than its count says) or its version is not 7.
std::vector<uint8_t> read_palette_layout(ResFileRefNum file, uint32_t type, int16_t id);

// Start-up: keeps 'PLOC' 2 of the primary resource file for the palette
// code. Without a usable one, and with "CompiledInterfaces" on, a default
// layout is built: one 100 x 100 record per palette of the list, the first
// at (top 60, left 400), each next one 18 pixels lower and 6 further left.
// True when a stored layout was kept.
bool read_default_palette_layout_from(ResFileRefNum file);
bool read_default_palette_layout();
const std::vector<uint8_t>& default_palette_layout();
bool default_palette_layout_was_built();
// The kept layout's colour-set window and frame-stack window, and the
// record of a palette id (false when the id is not in it).
bool default_layout_colour_set(bw::platform::RegionRect* bounds, bool* shown);
bool default_layout_frame_stack(bw::platform::RegionRect* rect);
bool default_layout_palette_record(int16_t id, PaletteLayoutRecord* out);

// The width of a drawer palette's cards and of its scroll bar.
inline constexpr int32_t kDrawerWidth = 202;
inline constexpr int32_t kDrawerScrollBarWidth = 15;

// After a workspace's custom palettes are read: every palette with panels
// of the kept layout gets the cards its panel table names (up to 47, ended
// by a zero id), a palette that does not exist yet being made at the
// record's bounds; then, when the colour-section state says swapped, the
// colour sections are swapped to match. Nothing without a kept layout.
void build_panelled_palettes();

// Before the default arrangement: every palette's sections are laid out
// again, and each card that a palette with panels of the kept layout
// stores as shown is shown.
void show_palettes_from_layout();

// The palettes with panels of the kept layout that the table does not hold
// yet, made from their panel tables (those whose cards can be made).
std::vector<legacy_palette*> make_missing_panelled_palettes();

// Applies a host-order layout to the palettes: per record its bounds
// (realigned to the display edges it was against), its size, its visibility
// and its window object's open flag; a palette with panels that the table
// does not hold is made from its panel table first, any other the table
// does not hold is skipped. Then the colour sections follow the header's
// colour-section byte, the docked bars are laid out again and the
// palettes-hidden flag follows the header. A layout of another version, or a damaged one,
// changes nothing (false).
bool apply_palette_layout(const std::vector<uint8_t>& layout);
// apply_palette_layout of (type, id) from the primary resource file; false
// when it does not exist or is not usable.
bool apply_palette_layout_resource(uint32_t type, int16_t id);
bool apply_palette_layout_resource_in(ResFileRefNum file, uint32_t type, int16_t id);

// Tests: no kept layout.
void reset_palette_layouts_for_tests();
