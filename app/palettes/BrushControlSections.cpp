#include "app/palettes/BrushControlSections.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "app/palettes/CompiledPalette.h"
#include "app/palettes/PaletteObject.h"
#include "app/palettes/PaletteSections.h"
#include "platform/toolbox/window_classes.h"

namespace pf = bw::platform;

namespace {

// What docking took from a panel: the objects (now in the section) and
// the state each belonged to, so undocking gives back exactly those.
struct DockedPanel {
  compiled_palette_state* section = nullptr;
  struct Moved {
    palette_obj_base* object = nullptr;
    int16_t state_id = 0;
    compiled_palette_state* state = nullptr;
  };
  std::vector<Moved> moved;
};

std::map<const legacy_palette*, DockedPanel>& docked() {
  static std::map<const legacy_palette*, DockedPanel> table;
  return table;
}

}  // namespace

compiled_palette_state* palette_state_of(legacy_palette* palette, int16_t id) {
  if (palette == nullptr || palette->content == nullptr) return nullptr;
  for (const auto& s : palette->content->states)
    if (s->record.id == id) return s.get();
  return nullptr;
}

void set_current_palette_state(legacy_palette* palette, compiled_palette_state* state) {
  if (palette == nullptr || palette->content == nullptr) return;
  palette->content->current_state = state;
  palette->content->header.current_section_id = state != nullptr ? state->record.id : int16_t{0};
}

bool find_palette_section(int16_t palette_id, int16_t panel_id, legacy_palette** palette,
                          compiled_palette_state** section) {
  legacy_palette* p = get_palette_record(palette_id);
  compiled_palette_state* s = palette_state_of(p, panel_id);
  if (s == nullptr) return false;
  if (palette != nullptr) *palette = p;
  if (section != nullptr) *section = s;
  return true;
}

bool panel_is_docked(const legacy_palette* panel) {
  return docked().count(panel) != 0;
}

void dock_panel_into_section(legacy_palette* panel, legacy_palette* brush_controls,
                             compiled_palette_state* section) {
  if (panel == nullptr || panel->content == nullptr || brush_controls == nullptr ||
      section == nullptr || panel_is_docked(panel))
    return;
  DockedPanel entry;
  entry.section = section;
  auto& from = panel->content->objects;
  for (auto& o : from) {
    entry.moved.push_back({o.get(), o->state_id, o->state});
    o->offset(0, kBrushControlsSectionTop);
    o->state_id = section->record.id;
    o->state = section;
    o->attach(brush_controls);
    section->objects.push_back(std::move(o));
  }
  from.clear();
  section->record.field_104 = panel->content->header.width;
  section->record.field_108 = palette_height(panel);
  docked()[panel] = std::move(entry);
}

void undock_panel_from_section(legacy_palette* brush_controls, compiled_palette_state* section,
                               legacy_palette* panel) {
  (void)brush_controls;
  auto it = docked().find(panel);
  if (it == docked().end() || it->second.section != section || panel->content == nullptr) return;
  auto& objects = section->objects;
  for (const DockedPanel::Moved& m : it->second.moved) {
    auto found = std::find_if(objects.begin(), objects.end(),
                              [&](const auto& o) { return o.get() == m.object; });
    if (found == objects.end()) continue;
    std::unique_ptr<palette_obj_base> o = std::move(*found);
    objects.erase(found);
    o->offset(0, int16_t(-kBrushControlsSectionTop));
    o->state_id = m.state_id;
    o->state = m.state;
    o->attach(panel);
    panel->content->objects.push_back(std::move(o));
  }
  docked().erase(it);
}

int16_t palette_height(const legacy_palette* palette) {
  if (palette == nullptr) return 0;
  if (palette->content != nullptr && palette->content->header.height > 0)
    return palette->content->header.height;
  if (palette->window != nullptr)
    return pf::clamp_to_int16(palette->window->bounds.bottom - palette->window->bounds.top);
  return palette->expanded_height;
}

void resize_palette_height(legacy_palette* palette, int16_t dv) {
  if (palette == nullptr || dv == 0) return;
  const int16_t height = int16_t(palette_height(palette) + dv);
  if (palette->content != nullptr) {
    palette->content->header.height = height;
    for (const auto& o : palette->content->objects) o->grow(0, dv);
  }
  palette->expanded_height = height;
  if (palette->window != nullptr) {
    const pf::RegionRect& b = palette->window->bounds;
    pf::SizeWindow(palette->window, pf::clamp_to_int16(b.right - b.left), height, true);
  }
}

void move_palette_into_window(legacy_palette* palette, pf::WindowRef window, int16_t dh, int16_t dv,
                              bool hosted) {
  if (palette == nullptr || window == nullptr) return;
  // The palette window code must not draw into a window it does not own:
  // it would lay its own pixels over what the host shows.
  if (hosted && !palette_is_hosted(palette)) palette->home_window = palette->window;
  if (!hosted) palette->home_window = nullptr;
  rehome_palette_window(palette, window, dh, dv);
}

void forget_docked_panels_of(legacy_palette* palette) {
  std::erase_if(docked(), [&](const auto& entry) {
    if (entry.first == palette) return true;
    if (palette == nullptr || palette->content == nullptr) return false;
    const auto& states = palette->content->states;
    return std::any_of(states.begin(), states.end(),
                       [&](const auto& s) { return s.get() == entry.second.section; });
  });
}

void reset_brush_control_sections_for_tests() {
  docked().clear();
}
