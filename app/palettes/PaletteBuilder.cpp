#include "app/palettes/PaletteBuilder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/palettes/PaletteSections.h"
#include "app/palettes/PaletteWindows.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXMemMgr.h"

namespace {

template <size_t N>
void set_counted(uint8_t (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  const size_t n = std::min(text.size(), N - 1);
  field[0] = uint8_t(n);
  std::memcpy(field + 1, text.data(), n);
}

template <size_t N>
bool counted_equals(const uint8_t (&field)[N], const std::string& text) {
  return text.size() < N && field[0] == text.size() &&
         std::memcmp(field + 1, text.data(), text.size()) == 0;
}

Status failure(const char* message) {
  return Status::from_code(kVXErrGeneral, message);
}

TVXString255 resource_name(const std::string& name) {
  TVXString255 s;
  s.Assign(name.data(), uint32_t(std::min(name.size(), size_t(255))));
  return s;
}

// Each radio group record; each object's header and kind record.
size_t objects_size(const std::vector<std::unique_ptr<palette_obj_base>>& objects) {
  size_t n = 0;
  for (const auto& o : objects) n += kPaletteObjectHeaderSize + size_t(o->record_size());
  return n;
}

void set_current_state(compiled_palette& content, compiled_palette_state* state) {
  content.current_state = state;
  content.header.current_section_id = state != nullptr ? state->record.id : 0;
}

}  // namespace

legacy_palette* find_palette_by_name(const std::string& name) {
  for (legacy_palette* p : legacy_palette_list())
    if (p->content != nullptr && counted_equals(p->content->header.name, name)) return p;
  return nullptr;
}

compiled_palette_state* find_state_by_name(legacy_palette* palette, const std::string& name) {
  if (palette == nullptr || palette->content == nullptr) return nullptr;
  for (auto& state : palette->content->states)
    if (counted_equals(state->record.block_38, name)) return state.get();
  return nullptr;
}

Result<legacy_palette*> find_or_add_palette(const std::string& name, const PaletteItem& item,
                                            int16_t id, int16_t state_id, int16_t second_height,
                                            int16_t window_kind) {
  legacy_palette* found = id == kUnnamedPaletteId ? nullptr : find_palette_by_name(name);
  if (found != nullptr) {
    if (found->id != id) return failure("palette names and numbers don't match");
    compiled_palette& content = *found->content;
    if (state_id == 0) {
      content.objects.clear();
      content.groups.clear();
      content.header.width = item.width;
      content.header.height = item.height;
    }
    content.header.current_section_id = state_id;
    content.current_state = nullptr;
    content.header.bytes_10[0] = 1;  // laid out before it is shown
    return found;
  }
  // Ids of unnamed palettes are made again and again: the table keeps the
  // first, the later ones take the next free id beside it.
  if (get_palette_record(id) != nullptr && id != kUnnamedPaletteId)
    return failure("palette names and numbers don't match");
  auto palette = std::unique_ptr<legacy_palette>(new (std::nothrow) legacy_palette());
  auto content = std::unique_ptr<compiled_palette>(new (std::nothrow) compiled_palette());
  if (!palette || !content) return failure("no memory for palette record");
  int16_t table_id = id;
  if (get_palette_record(table_id) != nullptr) table_id = legacy_palette_table_size();
  palette->id = table_id;
  palette->kind = window_kind;
  palette->flags = kPaletteHasCollapsedSize;
  palette_record& h = content->header;
  h.id = table_id;
  set_counted(h.name, name);
  h.width = item.width;
  h.height = item.height;
  h.field_134 = second_height;
  h.current_section_id = state_id;
  h.bytes_10[0] = 1;
  h.bytes_10[4] = 0;  // the byte at 14
  h.field_144 = -1;
  const bw::platform::RegionRect bounds{item.rect.left, item.rect.top,
                                        item.rect.left + std::max<int16_t>(item.width, 1),
                                        item.rect.top + std::max<int16_t>(item.height, 1)};
  palette->window = new_palette_window(bounds, false, false);
  if (palette->window != nullptr) palette->window->title = name;
  palette->content = std::move(content);
  legacy_palette* added = add_legacy_palette(std::move(palette));
  if (added == nullptr) return failure("no memory for palette record");
  return added;
}

Result<compiled_palette_state*> find_or_add_state(legacy_palette* palette, const std::string& name,
                                                  const PaletteItem& item, int16_t id,
                                                  int16_t second_height) {
  if (palette == nullptr || palette->content == nullptr)
    return failure("no memory for state record");
  compiled_palette& content = *palette->content;
  compiled_palette_state* state = find_state_by_name(palette, name);
  if (state != nullptr) {
    if (state->record.id != id) return failure("state replacement number does not match");
    state->groups.clear();
    state->objects.clear();
  } else {
    auto made =
        std::unique_ptr<compiled_palette_state>(new (std::nothrow) compiled_palette_state());
    if (!made) return failure("no memory for state record");
    state = made.get();
    palette_section_record& r = state->record;
    r.id = id;
    r.field_104 = item.width;
    r.field_108 = item.height;
    r.field_106 = second_height;
    set_counted(r.block_38, name);
    r.flag_116 = 0;
    content.states.push_back(std::move(made));
  }
  set_current_state(content, state);
  return state;
}

Result<palette_obj_base*> new_palette_object(legacy_palette* palette, compiled_palette_state* state,
                                             int16_t kind, int16_t id, const PaletteItem& item) {
  if (palette_kind_record_size(kind, 0) < 0) return failure("no memory for object record");
  std::unique_ptr<palette_obj_base> object = new_palette_object_of_kind(kind, 0);
  if (!object) return failure("no memory for object record");
  object->id = id;
  object->kind = kind;
  object->bounds_ = item.rect;
  object->frame = item.rect;
  set_counted(object->name, item.name);
  palette_obj_base* made = object.get();
  if (state != nullptr) {
    object->state = state;
    object->state_id = state->record.id;
    if (palette != nullptr) object->attach(palette);
    object->made_from_item();
    state->objects.push_back(std::move(object));
    return made;
  }
  if (palette == nullptr || palette->content == nullptr)
    return failure("no memory for object record");
  object->attach(palette);
  object->made_from_item();
  palette->content->objects.push_back(std::move(object));
  return made;
}

Result<palette_radio_group*> new_radio_group(legacy_palette* palette, compiled_palette_state* state,
                                             int16_t value) {
  std::vector<palette_radio_group>* groups = state != nullptr ? &state->groups
                                             : palette != nullptr && palette->content != nullptr
                                                 ? &palette->content->groups
                                                 : nullptr;
  if (groups == nullptr) return failure("insufficient memory for radio button group");
  palette_radio_group g;
  g.make_value = value;
  groups->push_back(g);
  return &groups->back();
}

size_t palette_pack_size(const compiled_palette& palette) {
  size_t n = kPaletteRecordSize + kRadioGroupRecordSize * palette.groups.size() +
             objects_size(palette.objects);
  for (const auto& state : palette.states)
    n += kPaletteSectionRecordSize + kRadioGroupRecordSize * state->groups.size() +
         objects_size(state->objects);
  return n;
}

Status add_resource_checked(std::span<const uint8_t> data, uint32_t type, int16_t id,
                            const std::string& name, uint8_t attributes) {
  TVXResourceMap* map = ResourceMapOf(CurResFile());
  if (map == nullptr) return Status::from_code(kVXErrIO, "no current resource file");
  VXStatus error = kVXNoErr;
  for (const std::string& tried : {name, std::string()}) {
    void* block = VXMemMgr::NewPtr(uint32_t(data.size()));
    if (block == nullptr && !data.empty()) return Status::alert(11, kVXErrNoMemory);
    if (!data.empty()) std::memcpy(block, data.data(), data.size());
    auto* resource = new TVXResource(block, uint32_t(data.size()), id, type, resource_name(tried));
    error = map->Add(resource);
    // Setting the attributes replaces the map's "changed" mark too; without
    // it the map drops the new resource on release and never writes it.
    if (error == kVXNoErr && attributes != 0)
      map->SetAttributes(resource, uint8_t(attributes | kResChanged));
    resource->Release();
    if (error == kVXNoErr) return Status::success();
  }
  char message[96];
  std::snprintf(message, sizeof message, "AddResource error %d\n type '%c%c%c%c', id %d",
                int(error), char(type >> 24), char(type >> 16), char(type >> 8), char(type),
                int(id));
  return Status::from_code(error, message);
}

namespace {

void remove_resource(TVXResourceMap* map, uint32_t type, int16_t id) {
  TVXResource* old = nullptr;
  while (map->Get(type, id, &old, false) == kVXNoErr && old != nullptr) {
    map->Remove(old);
    old->Release();
    old = nullptr;
  }
}

}  // namespace

int16_t store_pixel_picture_resource(std::span<const uint8_t> data, int16_t id,
                                     const std::string& name) {
  if (data.empty()) return -1;
  TVXResourceMap* map = ResourceMapOf(CurResFile());
  if (map == nullptr) return -1;
  // An id taken from a counter that starts again every run would land on
  // the pictures an earlier session stored in this file.
  if (id == -1)
    id = map->UniqueId(kPalettePictureType);
  else
    remove_resource(map, kPalettePictureType, id);
  if (!add_resource_checked(data, kPalettePictureType, id, name, kResPurgeable).ok()) return -1;
  return id;
}

Status pack_palette(legacy_palette* palette, ResFileRefNum file, int16_t /*swap_mode*/) {
  if (palette == nullptr || palette->content == nullptr)
    return Status::from_code(kVXErrGeneral, "no palette to pack");
  const ResFileRefNum previous = CurResFile();
  TVXResourceMap* map = ResourceMapOf(file);
  if (map == nullptr) return Status::from_code(kVXErrIO, "no such resource file");
  UseResFile(file);
  const compiled_palette& content = *palette->content;
  const size_t expected = palette_pack_size(content);
  const std::vector<uint8_t> bytes = pack_compiled_palette(content);
  Status status = Status::success();
  if (bytes.size() != expected) {
    status = Status::from_code(kVXErrGeneral, "pack_palette mismatch");
  } else {
    remove_resource(map, kCompiledPaletteType, content.header.id);
    status = add_resource_checked(bytes, kCompiledPaletteType, content.header.id,
                                  counted_text(content.header.name, sizeof content.header.name));
    if (status.ok() && map->Update() != kVXNoErr)
      status = Status::from_code(kVXErrIO, "the palette file could not be written");
  }
  UseResFile(previous);
  return status;
}

namespace {

bool empty_palette_list() {
  dispose_legacy_palettes();
  return true;
}

bool empty_card_list() {
  clear_legacy_palette_entries();
  return true;
}

}  // namespace

const bw::startup::Phase kLegacyPaletteListPhase{"legacy palette list", 0, &empty_palette_list};
const bw::startup::Phase kLegacyCardListPhase{"second legacy palette list", 0, &empty_card_list};
