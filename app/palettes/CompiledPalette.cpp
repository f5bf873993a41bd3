#include "app/palettes/CompiledPalette.h"

#include <cstring>
#include <string>

#include "app/document/model/FloaterGeometry.h"
#include "platform/os/endian.h"

namespace pf = bw::platform;

namespace {

// The out-of-memory message: what a palette of a kind no code reads has
// always answered.
constexpr int16_t kOutOfMemoryMessage = 11;

int16_t load_word(const uint8_t* p) {
  return static_cast<int16_t>(pf::LoadBE16(p));
}
void store_word(uint8_t* p, int16_t v) {
  pf::StoreBE16(p, static_cast<uint16_t>(v));
}

class Cursor {
 public:
  explicit Cursor(std::span<const uint8_t> data) : data_(data) {}
  // The next `n` bytes; null (and the failure kept) when the data ends first.
  const uint8_t* take(size_t n, const char* what) {
    if (!failure_.ok()) return nullptr;
    if (data_.size() - at_ < n) {
      failure_ = Status::from_code(kVXErrBadPosition, std::string("compiled palette: the ") + what +
                                                          " at byte " + std::to_string(at_) +
                                                          " runs past the end (" +
                                                          std::to_string(data_.size()) + ")");
      return nullptr;
    }
    const uint8_t* p = data_.data() + at_;
    at_ += n;
    return p;
  }
  void fail(Status s) {
    if (failure_.ok()) failure_ = std::move(s);
  }
  const Status& failure() const { return failure_; }

 private:
  std::span<const uint8_t> data_;
  size_t at_ = 0;
  Status failure_;
};

bool read_groups(Cursor& in, int16_t count, std::vector<palette_radio_group>& groups) {
  for (int16_t i = 0; i < count; ++i) {
    const uint8_t* p = in.take(kRadioGroupRecordSize, "radio group");
    if (p == nullptr) return false;
    palette_radio_group g;
    g.value = load_word(p + 8);
    g.first_id = load_word(p + 10);
    g.count = load_word(p + 12);
    g.group_flags = pf::LoadBE16(p + 14);
    std::memcpy(g.kept_20, p + 20, sizeof g.kept_20);
    g.make_value = load_word(p + 24);
    std::memcpy(g.command_name, p + 26, sizeof g.command_name);
    std::memcpy(g.double_click_command, p + 90, sizeof g.double_click_command);
    groups.push_back(g);
  }
  return true;
}

bool read_objects(Cursor& in, int16_t count, compiled_palette_state* state,
                  std::vector<palette_radio_group>& groups,
                  std::vector<std::unique_ptr<palette_obj_base>>& objects) {
  for (int16_t i = 0; i < count; ++i) {
    const uint8_t* header = in.take(kPaletteObjectHeaderSize, "object header");
    if (header == nullptr) return false;
    const int16_t kind = load_word(header + 2);
    const uint32_t flags = pf::LoadBE32(header + 4);
    std::unique_ptr<palette_obj_base> object = new_palette_object_of_kind(kind, flags);
    if (object == nullptr) {
      in.fail(Status::alert(kOutOfMemoryMessage, kVXErrNotSupported,
                            "palette object kind " + std::to_string(kind)));
      return false;
    }
    object->read_header(header);
    const auto size = static_cast<size_t>(object->record_size());
    const uint8_t* record = in.take(size, "object record");
    if (record == nullptr) return false;
    object->read_record({record, size});
    object->state = state;
    object->join_groups(groups);
    objects.push_back(std::move(object));
  }
  return true;
}

void append_group(std::vector<uint8_t>& out, const palette_radio_group& g) {
  uint8_t p[kRadioGroupRecordSize] = {};
  store_word(p + 8, g.value);
  store_word(p + 10, g.first_id);
  store_word(p + 12, g.count);
  pf::StoreBE16(p + 14, g.group_flags);
  std::memcpy(p + 20, g.kept_20, sizeof g.kept_20);
  store_word(p + 24, g.make_value);
  std::memcpy(p + 26, g.command_name, sizeof g.command_name);
  std::memcpy(p + 90, g.double_click_command, sizeof g.double_click_command);
  out.insert(out.end(), p, p + sizeof p);
}

void append_objects(std::vector<uint8_t>& out,
                    const std::vector<std::unique_ptr<palette_obj_base>>& objects) {
  for (const auto& o : objects) {
    uint8_t header[kPaletteObjectHeaderSize] = {};
    o->write_header(header);
    out.insert(out.end(), header, header + sizeof header);
    o->write_record(out);
  }
}

}  // namespace

Result<std::unique_ptr<compiled_palette>> read_compiled_palette(std::span<const uint8_t> data) {
  Cursor in(data);
  auto palette = std::make_unique<compiled_palette>();
  const uint8_t* header = in.take(kPaletteRecordSize, "palette header");
  if (header == nullptr) return in.failure();
  read_palette_record(header, &palette->header);
  // Laid out before it is shown; reading leaves nothing pending.
  palette->header.bytes_10[0] = 0;
  const int16_t groups = palette->header.item_count;
  const int16_t objects = palette->header.object_count;
  const int16_t states = palette->header.section_count;
  if (groups < 0 || objects < 0 || states < 0)
    return Status::from_code(kVXErrBadPosition, "compiled palette: a negative count");
  if (!read_groups(in, groups, palette->groups) ||
      !read_objects(in, objects, nullptr, palette->groups, palette->objects))
    return in.failure();
  for (int16_t s = 0; s < states; ++s) {
    // A state's pictures may need tiles: the reserve is renewed first.
    reserve_tile_memory();
    const uint8_t* stored = in.take(kPaletteSectionRecordSize, "state record");
    if (stored == nullptr) return in.failure();
    auto state = std::make_unique<compiled_palette_state>();
    read_palette_section_record(stored, &state->record);
    state->record.flag_116 = 0;
    if (state->record.item_count < 0 || state->record.object_count < 0)
      return Status::from_code(kVXErrBadPosition, "compiled palette: a negative count in a state");
    if (!read_groups(in, state->record.item_count, state->groups) ||
        !read_objects(in, state->record.object_count, state.get(), state->groups, state->objects))
      return in.failure();
    if (state->record.id == palette->header.current_section_id && palette->current_state == nullptr)
      palette->current_state = state.get();
    palette->states.push_back(std::move(state));
  }
  return palette;
}

std::vector<uint8_t> pack_compiled_palette(const compiled_palette& palette) {
  std::vector<uint8_t> out(kPaletteRecordSize);
  {
    // The counts follow the lists, whatever the record said.
    palette_record header;
    copy_palette_record(&header, palette.header);
    header.object_count = static_cast<int16_t>(palette.objects.size());
    header.section_count = static_cast<int16_t>(palette.states.size());
    header.item_count = static_cast<int16_t>(palette.groups.size());
    header.field_144 = -1;
    init_palette_record_queue(&header);
    write_palette_record(header, out.data());
  }
  for (const palette_radio_group& g : palette.groups) append_group(out, g);
  append_objects(out, palette.objects);
  for (const auto& state : palette.states) {
    uint8_t stored[kPaletteSectionRecordSize];
    write_palette_section_record(state->record, stored);
    store_word(stored + 18, static_cast<int16_t>(state->groups.size()));
    store_word(stored + 32, static_cast<int16_t>(state->objects.size()));
    out.insert(out.end(), stored, stored + sizeof stored);
    for (const palette_radio_group& g : state->groups) append_group(out, g);
    append_objects(out, state->objects);
  }
  return out;
}

void attach_compiled_palette(compiled_palette& content, legacy_palette* palette) {
  for (auto& o : content.objects) o->attach(palette);
  for (auto& s : content.states)
    for (auto& o : s->objects) o->attach(palette);
}

void set_panel_collapsed(compiled_palette_state& panel, bool collapsed) {
  panel.record.flag_116 = collapsed ? 1 : 0;
}

bool panel_has_collapsed_size(const compiled_palette_state& panel) {
  return panel.record.field_106 > 0;
}

QDPoint panel_content_size(const compiled_palette_state& panel) {
  const palette_section_record& r = panel.record;
  const auto second_width = static_cast<int16_t>(pf::LoadLE16(r.kept_102));
  const bool alternative = panel_collapsed(panel);
  const int16_t width = alternative && second_width > 0 ? second_width : r.field_104;
  const int16_t height = alternative && r.field_106 > 0 ? r.field_106 : r.field_108;
  return QDPoint{height, width};
}
