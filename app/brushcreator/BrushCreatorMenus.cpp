#include "app/brushcreator/BrushCreatorMenus.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/brushcreator/BLEventHandler.h"
#include "app/brushcreator/StrokePreview.h"
#include "app/document/compositing/PointCompositing.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/LayerDrop.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/FillCommand.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/BrushVariantCommands.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuBuilder.h"
#include "app/menus/MenuModel.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteSections.h"
#include "app/palettes/PaletteWindows.h"
#include "app/services/StringTables.h"
#include "app/views/DocWindowSeams.h"
#include "app/wetmedia/DigitalWatercolorCommands.h"
#include "app/wetmedia/ImpastoCommands.h"
#include "platform/toolbox/dialogs.h"
#include "rip/PicDB.h"

namespace Quarn::Brushwerk::BrushCreator {
namespace brush_creator_menus_detail {

namespace pf = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

// The fill's undo kind: the background replaces the pixels as a fill would.
constexpr int16_t kUndoBackgroundFill = 48;
// The palettes from this id on stand in columns beside the window.
constexpr int16_t kFirstColumnPalette = 6;

BackgroundState& state() {
  static BackgroundState s;
  return s;
}

uint32_t rgb_of(int32_t colour) {
  return uint32_t(colour) & 0x00FFFFFFu;
}

// The windows the background image menu lists, in window order from
// `first` (the front one when null or no longer open): every document
// window but the Brush Creator's own.
std::vector<const bw::views::OpenDocumentWindow*> listed_windows(pf::WindowRef first) {
  const auto& documents = bw::views::document_windows_state().documents;
  size_t start = 0;
  for (size_t i = 0; i < documents.size() && first != nullptr; ++i)
    if (documents[i].window == first) start = i;
  std::vector<const bw::views::OpenDocumentWindow*> out;
  for (size_t i = start; i < documents.size(); ++i)
    if (!documents[i].brush_creator && documents[i].window != nullptr &&
        documents[i].document != nullptr)
      out.push_back(&documents[i]);
  return out;
}

canvas* document_of_window(pf::WindowRef window) {
  if (window == nullptr) return nullptr;
  for (const auto& w : bw::views::document_windows_state().documents)
    if (w.window == window) return w.document;
  return nullptr;
}

// Every pixel of the picture's colour plane from `colour_at` (x, y) ->
// 0xRRGGBB; the top byte, the canvas's selection mask, is kept.
template <class ColourAt>
void fill_colour_plane(canvas* target, ColourAt colour_at) {
  TilePicture* plane = target->colour_plane.GetPicture();
  if (plane == nullptr || target->width <= 0) return;
  std::vector<uint32_t> row(size_t(target->width));
  for (int16_t y = 0; y < target->height; ++y) {
    ReadPictureRowClipped(plane, y, 0, target->width, row.data());
    for (int16_t x = 0; x < target->width; ++x)
      row[size_t(x)] = (row[size_t(x)] & 0xFF000000u) | (colour_at(x, y) & 0x00FFFFFFu);
    WritePictureRow(plane, y, 0, target->width, row.data());
  }
}

// The current pattern repeated from the picture's corner; the colour
// without a pattern.
void fill_with_pattern(canvas* target, uint32_t colour) {
  picture* pattern = picture_globals().current_pattern;
  TilePicture* source = pattern != nullptr ? colour_plane_of(pattern) : nullptr;
  if (source == nullptr || pattern->width <= 0 || pattern->height <= 0) {
    fill_colour_plane(target, [colour](int16_t, int16_t) { return colour; });
    return;
  }
  std::vector<std::vector<uint32_t>> rows(size_t(pattern->height),
                                          std::vector<uint32_t>(size_t(pattern->width)));
  for (int16_t y = 0; y < pattern->height; ++y)
    ReadPictureRowClipped(source, y, 0, pattern->width, rows[size_t(y)].data());
  fill_colour_plane(target, [&rows, pattern](int16_t x, int16_t y) {
    return rows[size_t(y % pattern->height)][size_t(x % pattern->width)];
  });
}

// The chosen window's picture, scaled by nearest neighbour; the ratio in
// double precision so that the last column and row come from the source's
// last ones.
void fill_with_window_image(canvas* target) {
  canvas* source = document_of_window(state().chosen_window);
  if (source == nullptr || source == target || source->width <= 0 || source->height <= 0) return;
  const double sx = double(source->width) / double(target->width);
  const double sy = double(source->height) / double(target->height);
  fill_colour_plane(target, [source, sx, sy](int16_t x, int16_t y) {
    return get_composite_pixel(source, int16_t(double(x) * sx), int16_t(double(y) * sy));
  });
}

void paint_background(canvas* picture, int16_t value, int16_t kind) {
  BackgroundState& s = state();
  const QDRect whole{0, 0, picture->height, picture->width};
  save_rect_for_undo(picture, whole, kUndoBackgroundFill);
  switch (kind) {
    case kBackgroundKindCheckerboard:
      bw::effectsclassic::fill_checkerboard(picture, 0, kBackgroundCheckerLight,
                                            kBackgroundCheckerDark, kBackgroundCheckerSize);
      break;
    case kBackgroundKindImage:
      fill_with_window_image(picture);
      break;
    default: {
      picture->paper_colour = uint32_t(s.colour);
      const uint32_t colour = rgb_of(s.colour);
      if (value == kBackgroundFillPattern)
        fill_with_pattern(picture, colour);
      else
        fill_colour_plane(picture, [colour](int16_t, int16_t) { return colour; });
      break;
    }
  }
  finish_undo_entry();
  invalidate_picture_rect(picture, whole);
}

int32_t run_set_background(const menus::EntryArguments& arguments) {
  DoBackgroundCommand(int16_t(arguments.number(0, -1)), arguments.document);
  return 0;
}

int32_t run_set_background_image(const menus::EntryArguments& arguments) {
  SelectBackgroundWindow(int16_t(arguments.number(0)), arguments.document);
  return 0;
}

// The scratch pad's Clear: the background again, on the current picture,
// through its window's handler when it has one.
int32_t run_clear_view(const menus::EntryArguments&) {
  canvas* picture = get_current_picture();
  if (BLEventHandler* handler = BLEventHandler::ForDocument(picture))
    handler->ReapplyScratchPadBackground();
  else
    DoBackgroundCommand(-1, picture);
  return 0;
}

}  // namespace brush_creator_menus_detail

BackgroundState& background_state() {
  return brush_creator_menus_detail::state();
}

void reset_background_state_for_tests() {
  brush_creator_menus_detail::state() = BackgroundState{};
}

int32_t GetPickedColour() {
  return background_state().picked_colour;
}

void SetPickedColour(int32_t colour) {
  background_state().picked_colour = colour;
}

void SwapBrushCreatorMenuBar(bool on, canvas* picture, bw::platform::WindowRef first_window) {
  namespace menus = Quarn::Brushwerk::Menus;
  if (on) {
    menus::remove_menu_bar(kMainMenuBar);
    menus::insert_menu_bar(kBrushCreatorMenuBar);
    menus::select_shortcut_table(kBrushCreatorShortcutTable);
    RebuildBackgroundImageMenu(picture, first_window);
  } else {
    menus::remove_menu_bar(kBrushCreatorMenuBar);
    menus::insert_menu_bar(kMainMenuBar);
    menus::select_shortcut_table(kMainShortcutTable);
  }
  menus::menu_flags().menu_bar_dirty = true;
}

void DoBackgroundCommand(int16_t command, canvas* picture) {
  namespace menus = Quarn::Brushwerk::Menus;
  if (picture == nullptr) return;
  BackgroundState& s = background_state();
  switch (command) {
    case menus::kBackgroundCheckerboardCommand:
      ApplyBackground(picture, kBackgroundFillColour, kBackgroundKindCheckerboard);
      break;
    case menus::kBackgroundColourCommand:
      s.colour = s.picked_colour;
      ApplyBackground(picture, kBackgroundFillColour, kBackgroundKindColour);
      break;
    case menus::kBackgroundNoneCommand:
      s.colour = -1;
      ApplyBackground(picture, kBackgroundFillColour, kBackgroundKindNone);
      break;
    case menus::kBackgroundPatternCommand:
      ApplyBackground(picture, kBackgroundFillPattern, kBackgroundKindPattern);
      break;
    case menus::kBackgroundSelectColourCommand: {
      bw::platform::RGBColor16 chosen = bw::platform::rgb16_from_rgb(picture->paper_colour);
      const std::string prompt = localized_system_string(kBrushCreatorStrings, kPickColourPrompt);
      if (bw::platform::PickColor(prompt, chosen) != bw::platform::PickerOutcome::kChosen) break;
      s.picked_colour = int32_t(bw::platform::rgb_from_rgb16(chosen));
      s.colour = s.picked_colour;
      if (s.kind == kBackgroundKindColour)
        ApplyBackground(picture, kBackgroundFillColour, kBackgroundKindColour);
      break;
    }
    default:
      ApplyBackground(picture, s.value, s.kind);
      break;
  }
}

void SelectBackgroundWindow(int16_t item, canvas* picture) {
  namespace d = brush_creator_menus_detail;
  BackgroundState& s = background_state();
  s.chosen_window = nullptr;
  const auto listed = d::listed_windows(s.first_window);
  if (item < 1 || size_t(item) > listed.size()) return;
  s.chosen_item = item;
  s.chosen_window = listed[size_t(item - 1)]->window;
  ApplyBackground(picture, kBackgroundFillColour, kBackgroundKindImage);
}

void ApplyBackground(canvas* picture, int16_t value, int16_t kind) {
  BackgroundState& s = background_state();
  s.kind = kind;
  s.value = value;
  if (picture == nullptr || picture->width <= 0 || picture->height <= 0) return;
  // A layer the user could not see under the new background would be lost
  // to a later fill: the layers go into the canvas first, with undo.
  drop_all_layers(picture, true);
  bool ask = false;
  dry_wet_layer_ask(picture, &ask, true);
  if (picture == get_current_picture()) clear_impasto();
  brush_creator_menus_detail::paint_background(picture, value, kind);
}

void RebuildBackgroundImageMenu(canvas* picture, bw::platform::WindowRef first_window) {
  namespace d = brush_creator_menus_detail;
  namespace menus = Quarn::Brushwerk::Menus;
  namespace pf = bw::platform;
  BackgroundState& s = background_state();
  if (picture != nullptr) {
    if (s.kind == kBackgroundKindImage) s.kind = kBackgroundKindNone;
    ApplyBackground(picture, s.value, s.kind);
  }
  s.first_window = first_window;
  const menus::MenuEntry* entry = menus::find_menu_for_key(kBackgroundImageMenuKey);
  s.image_menu = entry != nullptr ? entry->menu : nullptr;
  if (s.image_menu != nullptr) {
    while (pf::CountMenuItems(s.image_menu) > 0) pf::DeleteMenuItem(s.image_menu, 1);
    uint16_t n = 0;
    for (const bw::views::OpenDocumentWindow* w : d::listed_windows(first_window)) {
      pf::AppendMenuItemText(s.image_menu, " ");
      ++n;
      // Set apart from the append: a title is shown as it is, never read
      // as item markup.
      pf::SetMenuItemText(s.image_menu, n, w->window->title);
      menus::tag_menu_item_with_command(s.image_menu, n, kSetBackgroundImageKey);
    }
  }
  s.chosen_item = 0;
}

void ArrangePalettesForBrushCreator() {
  namespace d = brush_creator_menus_detail;
  namespace pf = bw::platform;
  const auto& shell = doc_window_shell_services();
  const auto show = [&shell](legacy_palette* palette, bool on) {
    if (palette == nullptr || palette->window == nullptr) return;
    if (pf::IsWindowVisible(palette->window) == on) return;
    if (shell.toggle_legacy_palette != nullptr) {
      shell.toggle_legacy_palette(palette);
    } else {
      set_palette_record_visible(palette, on, true, false);
      update_subpalette_menu_checks(palette);
    }
  };

  show(get_palette_record(kSideBarPaletteId), false);
  const int16_t count = legacy_palette_table_size();
  for (int16_t id = 1; id < count; ++id)
    if (legacy_palette* p = get_palette_record(id); p != nullptr && !palette_cards(p).empty())
      close_all_cards(p);

  const pf::RegionRect display = main_display_rect();
  const int32_t y0 = bw::views::new_window_area(false).top + 1;
  int32_t x = 0;
  if (legacy_palette* toolbox = get_palette_record(kToolboxPaletteId);
      toolbox != nullptr && toolbox->window != nullptr) {
    show(toolbox, true);
    const pf::RegionRect frame = window_structure_bounds(toolbox->window);
    const int32_t left = display.left > frame.right - frame.left ? display.left : 0;
    move_window_structure(toolbox->window, left, y0);
    x = window_structure_bounds(toolbox->window).right + 1;
    redraw_palette_objects(toolbox);
  }

  const auto& documents = bw::views::document_windows_state().documents;
  if (!documents.empty() && documents.front().window != nullptr) {
    move_window_structure(documents.front().window, x, y0);
    x = window_structure_bounds(documents.front().window).right + 1;
  }

  int32_t y = y0;
  for (int16_t id = d::kFirstColumnPalette; id < count; ++id) {
    legacy_palette* p = get_palette_record(id);
    if (p == nullptr || p->window == nullptr || !pf::IsWindowVisible(p->window)) continue;
    relayout_palette_window(p, true);
    update_palette_scroll_bar(p, true);
    pf::RegionRect frame = window_structure_bounds(p->window);
    const int32_t width = frame.right - frame.left;
    if (y + (frame.bottom - frame.top) > display.bottom) {
      x = x + width > display.right ? display.right - width : x + width;
      y = y0;
    }
    move_window_structure(p->window, x, y);
    y = window_structure_bounds(p->window).bottom + 1;
    redraw_palette_objects(p);
  }
}

void install_brush_creator_menus() {
  namespace d = brush_creator_menus_detail;
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_named_entry_point("set_brush_creator_background", &d::run_set_background);
  menus::register_named_entry_point("set_brush_creator_background_image",
                                    &d::run_set_background_image);
  menus::register_named_entry_point(
      "brush_creator_background_mode",
      [](const menus::EntryArguments&) { return int32_t(background_state().kind); });
  menus::register_named_entry_point(
      "brush_creator_background_image_item",
      [](const menus::EntryArguments&) { return int32_t(background_state().chosen_item); });
  menus::register_named_entry_point("brush_creator_clear_view", &d::run_clear_view);
}

}  // namespace Quarn::Brushwerk::BrushCreator
