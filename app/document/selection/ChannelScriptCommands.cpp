#include "app/document/selection/ChannelScriptCommands.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/ChannelCopies.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionChannels.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/Status.h"
#include "platform/os/endian.h"

using namespace bw::scriptcore;

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;

namespace {

// A played command's answer: a failure with a reason stops the playback
// with it; one with nothing to tell (a layer with nothing to load) lets the
// script go on, as it always did.
bool played(const Status& status) {
  if (status.ok() || status.cancelled()) return true;
  report_failure(status);
  return false;
}

constexpr int32_t kChannelListSource = 222;
constexpr int16_t kSwapRawField = 0;
constexpr int16_t kSwapInt16Field = 1;
constexpr int16_t kSwapInt32Field = 2;
constexpr uint32_t kRecordHeader = 8;

using Type = ScriptFieldType;

constexpr ScriptField mask_type_field(double low, double high, const char* name = "mask_type") {
  return {.name = name, .minimum = low, .maximum = high, .label = 428};
}
constexpr ScriptField kIndex{.name = "index", .minimum = 0, .maximum = 32, .label = 429};
constexpr ScriptField kOp{.name = "op",
                          .minimum = 0,
                          .maximum = 3,
                          .label = 430,
                          .shown = ScriptFieldShown::kChoices,
                          .choices = 4};

constexpr ScriptField kChannelFields[] = {mask_type_field(2, 3), kIndex};
constexpr ScriptField kSelectFields[] = {mask_type_field(0, 3), kIndex};
constexpr ScriptField kLoadFields[] = {mask_type_field(2, 3), kIndex, kOp};
constexpr ScriptField kSaveFields[] = {
    mask_type_field(2, 3),
    kIndex,
    kOp,
    {.name = "record_name_code", .minimum = 0, .maximum = 1, .shown = ScriptFieldShown::kHidden}};
constexpr ScriptField kSaveNamedFields[] = {kSaveFields[0],
                                            kSaveFields[1],
                                            kSaveFields[2],
                                            kSaveFields[3],
                                            {.name = nullptr, .type = Type::kString, .label = 124}};
constexpr ScriptField kCopyFields[] = {mask_type_field(1, 3, "src_mask_type"), kIndex,
                                       mask_type_field(1, 3, "dest_mask_type"), kIndex};
constexpr ScriptField kLayerOpFields[] = {kOp};
// The record's order; the line names the channel first.
constexpr ScriptField kAttributeFields[] = {
    mask_type_field(0, 3),
    kIndex,
    {.name = nullptr, .type = Type::kColour, .label = 65, .shown = ScriptFieldShown::kUnranged},
    {.name = "opacity", .label = 62, .shown = ScriptFieldShown::kUnranged},
    {.name = "visibility", .minimum = 0, .maximum = 1, .label = 434},
    {.name = "viewMasked", .minimum = 0, .maximum = 1, .label = 505},
    {.name = "enabled", .minimum = 0, .maximum = 1, .shown = ScriptFieldShown::kHidden},
    {.name = nullptr, .type = Type::kString, .label = 124},
};

int16_t s16(const uint8_t* bytes, size_t at) {
  return int16_t(LoadBE16(bytes + at));
}

canvas* playing_document() {
  return get_current_picture();
}

// --- save_selection: a name follows the fields when the record holds one ---

ScriptCommandDecl save_decl(bool named) {
  ScriptCommandDecl d = script_command(kRecordSaveSelection);
  if (named)
    d.fields = kSaveNamedFields;
  else
    d.fields = kSaveFields;
  return d;
}

bool parse_save(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const bool quoted = line->line.find('"') != std::string::npos;
  const ScriptTextError e = parse_script_fields(save_decl(quoted), line->line, records);
  return e == ScriptTextError::kNone || fail_script_line(line, e);
}

bool print_save(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  std::string text;
  if (!print_script_fields(save_decl(size > 16), bytes, size, &text)) return false;
  lines->push_back(text);
  return true;
}

bool describe_save(const uint8_t* bytes, size_t size, int32_t base) {
  return describe_script_fields(save_decl(size > 16), bytes, size, base);
}

// --- mask_attributes: "mask_attributes "name" mask_type ..." ---

ScriptCommandDecl attributes_decl() {
  return script_command(kRecordMaskAttributes, kAttributeFields);
}

bool parse_attributes(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  // The quoted name moves behind the other fields, where the record keeps it.
  const std::string& text = line->line;
  size_t at = line->cursor;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  if (at >= text.size() || text[at] == '\r' || text[at] == '\n')
    return fail_script_line(line, ScriptTextError::kNoString);
  if (text[at] != '"') return fail_script_line(line, ScriptTextError::kBadString);
  const size_t end = text.find('"', at + 1);
  if (end == std::string::npos) return fail_script_line(line, ScriptTextError::kBadString);
  std::string rest = text.substr(end + 1);
  while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) rest.pop_back();
  const std::string reordered =
      text.substr(0, line->cursor) + " " + rest + " " + text.substr(at, end - at + 1);
  std::vector<uint8_t> record;
  const ScriptTextError e = parse_script_fields(attributes_decl(), reordered, &record);
  if (e != ScriptTextError::kNone) return fail_script_line(line, e);
  records->insert(records->end(), record.begin(), record.end());
  return true;
}

bool print_attributes(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  std::string text;
  if (!print_script_fields(attributes_decl(), bytes, size, &text)) return false;
  const size_t quote = text.find(" \"");
  if (quote == std::string::npos) return false;
  const std::string name = text.substr(quote);
  text.erase(quote);
  const size_t after_name = std::strlen("mask_attributes");
  lines->push_back(text.substr(0, after_name) + name + text.substr(after_name));
  return true;
}

bool describe_attributes(const uint8_t* bytes, size_t size, int32_t base) {
  return describe_script_fields(attributes_decl(), bytes, size, base);
}

// --- Playing ---

bool play_new_mask(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  canvas* document = playing_document();
  if (size < 12 || document == nullptr) return false;
  // A channel that could not be made fails the record whatever happens to
  // be selected.
  if (new_mask_channel_command(document) == nullptr) return false;
  const channel_entry* e = selected_channel_entry(document);
  return e != nullptr && e->kind == s16(bytes, 8) &&
         channel_index_in_kind(document, e) == s16(bytes, 10);
}

bool play_delete_mask(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  canvas* document = playing_document();
  if (size < 12 || document == nullptr) return false;
  channel_entry* e = find_channel_entry(document, int8_t(s16(bytes, 8)), s16(bytes, 10));
  if (e == nullptr) return true;
  if (e->selected == 0) select_channel(document, e);
  if (e->kind == kChannelLayerMask)
    delete_current_layer_mask(document);
  else
    delete_channel(document, e);
  return true;
}

bool play_load(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  canvas* document = playing_document();
  if (size < 14 || document == nullptr) return false;
  channel_entry* e = find_channel_entry(document, int8_t(s16(bytes, 8)), s16(bytes, 10));
  if (e == nullptr) return false;
  // A load that fails for a reason stops the script with it (it used to go
  // on).
  return played(load_selection_from_channel(document, e, s16(bytes, 12)));
}

bool play_save(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  canvas* document = playing_document();
  if (size < 16 || document == nullptr) return false;
  channel_entry* e = find_channel_entry(document, int8_t(s16(bytes, 8)), s16(bytes, 10));
  if (e == nullptr) return false;
  std::string name;
  if (s16(bytes, 14) != 0 && size > 16 && size_t(bytes[16]) + 17 <= size)
    name.assign(reinterpret_cast<const char*>(bytes + 17), bytes[16]);
  // The composite stands for a new channel.
  return played(save_selection_to_channel(document, e->kind == kChannelCanvas ? nullptr : e,
                                          s16(bytes, 12), name.empty() ? nullptr : name.c_str()));
}

bool play_copy(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  canvas* document = playing_document();
  if (size < 16 || document == nullptr) return false;
  channel_entry* source = find_channel_entry(document, int8_t(s16(bytes, 8)), s16(bytes, 10));
  if (source == nullptr) return false;
  if (source->selected == 0) select_channel(document, source);
  if (s16(bytes, 14) == 0) return played(duplicate_channel(document, true, nullptr));
  channel_entry* dest = find_channel_entry(document, int8_t(s16(bytes, 12)), s16(bytes, 14));
  if (dest == nullptr) return false;
  return played(duplicate_channel(document, false, dest));
}

bool play_copy_to_floater(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  canvas* document = playing_document();
  if (size < kRecordHeader || document == nullptr) return false;
  (void)bytes;
  return played(copy_channel_to_layer_transparency(document));
}

bool play_select(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  canvas* document = playing_document();
  if (size < 12 || document == nullptr) return false;
  channel_entry* e = find_channel_entry(document, int8_t(s16(bytes, 8)), s16(bytes, 10));
  if (e == nullptr) return true;
  channel_row_clicked(document, e, false);
  notify_data_source_flag(kChannelListSource, false);
  return true;
}

void invert_channel(canvas* document, mask_channel* c) {
  std::vector<uint8_t> row(size_t(std::max<int16_t>(c->width, 1)));
  const int16_t width = std::min<int16_t>(c->width, document->width);
  const int16_t height = std::min<int16_t>(c->height, document->height);
  for (int16_t y = 0; y < height; ++y) {
    if (!read_channel_bytes(c, y, 0, width, row.data())) continue;
    for (int16_t x = 0; x < width; ++x) row[size_t(x)] = uint8_t(255 - row[size_t(x)]);
    write_channel_bytes(c, y, 0, width, row.data());
  }
}

void push_attributes_undo(canvas* document, mask_channel* c) {
  if (document->undo_disabled != 0) return;
  if (!push_undo_entry(document, kUndoChannelAttributes, kRecordMaskAttributes, false)) return;
  if (undo_stack_entry* u = top_undo_entry(document)) {
    u->saved_channel_attributes.mode = c->view_masked;
    u->saved_channel_attributes.value_1 = int16_t(c->opacity);
    u->saved_channel_attributes.value_2 = int32_t(c->colour);
    u->saved_channel_attributes.name = c->name;
  }
}

bool play_attributes(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  canvas* document = playing_document();
  if (size < 25 || document == nullptr) return false;
  if (size_t(bytes[24]) + 25 > size) return false;
  channel_entry* e = find_channel_entry(document, int8_t(s16(bytes, 8)), s16(bytes, 10));
  if (e == nullptr || current_edit_area() == nullptr) return true;
  const uint32_t colour = LoadBE32(bytes + 12) & 0xFFFFFFu;
  const uint16_t opacity = uint16_t(s16(bytes, 16));
  const bool visible = s16(bytes, 18) != 0;
  const bool view_masked = s16(bytes, 20) != 0;
  TVXStringUTF8 name;
  name.AssignUTF8(std::string(reinterpret_cast<const char*>(bytes + 25), bytes[24]).c_str());
  if (channel_entry_visible(document, e) != visible) set_channel_visible(document, e, visible);
  if (e->kind == kChannelMask || e->kind == kChannelLayerMask) {
    auto* c = static_cast<mask_channel*>(e->mask);
    push_attributes_undo(document, c);
    c->colour = colour;
    c->opacity = opacity;
    if (e->kind == kChannelMask) {
      c->name = name;
      if (view_masked != (c->view_masked != 0)) invert_channel(document, c);
      c->view_masked = view_masked ? 1 : 0;
    }
    if (document->undo_disabled == 0) finish_undo_entry();
  }
  e->name = name;
  record_mask_attributes(document, e);
  if ((e->kind == kChannelLayerBound || e->kind == kChannelLayerBound2) &&
      e->owner_layer != nullptr)
    inval_picture_rect(document, e->owner_layer->bounds);
  else
    inval_picture_rect(document, QDRect{0, 0, document->height, document->width});
  if (e->kind != kChannelLayerMask) notify_data_source_flag(kChannelListSource, false);
  mark_document_changed(document);
  return true;
}

layer* current_layer_of(canvas* document) {
  return dynamic_cast<layer*>(document->current_floater);
}

bool play_layer_mask(const uint8_t*, size_t size, const ScriptPlayback&, bool (*run)(canvas*)) {
  canvas* document = playing_document();
  if (size < kRecordHeader || document == nullptr) return false;
  run(document);
  return true;
}

bool play_new_layer_mask(const uint8_t* b, size_t n, const ScriptPlayback& p) {
  return play_layer_mask(b, n, p, &new_layer_mask_command);
}
bool play_delete_layer_mask(const uint8_t* b, size_t n, const ScriptPlayback& p) {
  return play_layer_mask(b, n, p, &delete_current_layer_mask);
}
bool play_apply_layer_mask(const uint8_t* b, size_t n, const ScriptPlayback& p) {
  return play_layer_mask(b, n, p, &apply_current_layer_mask);
}
bool play_mask_from_trans(const uint8_t* b, size_t n, const ScriptPlayback& p) {
  return play_layer_mask(b, n, p, [](canvas* d) {
    layer* l = current_layer_of(d);
    return l != nullptr && new_layer_mask_from_transparency(d, l);
  });
}

bool play_load_from_layer(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  canvas* document = playing_document();
  if (size < 10 || document == nullptr) return false;
  if (layer* l = current_layer_of(document))
    return played(load_selection_from_layer_transparency(document, l, s16(bytes, 8)));
  return true;
}

}  // namespace

void register_channel_script_commands() {
  auto decl = [](int16_t type, std::span<const ScriptField> fields, ScriptCommandEntries entries) {
    register_script_command_decl(script_command(type, fields, entries));
  };
  decl(kRecordNewMask, kChannelFields, {.play = &play_new_mask});
  decl(kRecordDeleteMask, kChannelFields, {.play = &play_delete_mask});
  decl(kRecordNewLayerMask, {}, {.play = &play_new_layer_mask});
  decl(kRecordDeleteLayerMask, {}, {.play = &play_delete_layer_mask});
  decl(kRecordApplyLayerMask, {}, {.play = &play_apply_layer_mask});
  decl(kRecordNewLayerMaskFromTransparency, {}, {.play = &play_mask_from_trans});
  decl(kRecordLoadSelection, kLoadFields, {.play = &play_load});
  decl(
      kRecordSaveSelection, kSaveFields,
      {.parse = &parse_save, .print = &print_save, .describe = &describe_save, .play = &play_save});
  decl(kRecordCopyMask, kCopyFields, {.play = &play_copy});
  decl(kRecordSelectMask, kSelectFields, {.play = &play_select});
  decl(kRecordMaskAttributes, kAttributeFields,
       {.parse = &parse_attributes,
        .print = &print_attributes,
        .describe = &describe_attributes,
        .play = &play_attributes});
  decl(kRecordCopyMaskToFloater, {}, {.play = &play_copy_to_floater});
  decl(kRecordLoadSelectionFromLayer, kLayerOpFields, {.play = &play_load_from_layer});
}

// --- Recording and the palette's clicks ---

void record_select_mask(canvas* document, const channel_entry* entry) {
  if (document != get_current_picture()) return;
  record_channel_entry_command(document, kRecordSelectMask, entry);
}

void record_mask_attributes(canvas* document, const channel_entry* entry) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr || entry == nullptr || document != get_current_picture()) return;
  const int32_t index = channel_index_in_kind(document, entry);
  if (index < 0) return;
  uint32_t colour = 0xFFFF0000u;
  int16_t opacity = 0, view_masked = -1, enabled = 1;
  if (entry->mask != nullptr &&
      (entry->kind == kChannelMask || entry->kind == kChannelLayerBound2)) {
    auto* c = static_cast<const mask_channel*>(entry->mask);
    colour = c->colour;
    opacity = int16_t(c->opacity);
    view_masked = c->view_masked;
  } else if (entry->mask != nullptr && entry->kind == kChannelLayerMask) {
    auto* m = static_cast<const LayerMask*>(entry->mask);
    colour = m->colour;
    opacity = int16_t(m->opacity);
    enabled = m->enabled;
  }
  // The line holds red, green and blue only.
  colour &= 0xFFFFFFu;
  const std::string name = entry->name.ToStdString().substr(0, 255);
  const int32_t string_bytes = int32_t((name.size() + 2) & ~size_t(1));
  write_script_record_header(kRecordMaskAttributes, 0, 24 + string_bytes);
  const int16_t head[2] = {int16_t(entry->kind), int16_t(index)};
  write(head, 4, kSwapInt16Field);
  write(&colour, 4, kSwapInt32Field);
  const int16_t tail[4] = {opacity, int16_t(channel_entry_visible(document, entry) ? 1 : 0),
                           view_masked, enabled};
  write(tail, 8, kSwapInt16Field);
  std::vector<uint8_t> s(size_t(string_bytes), 0);
  s[0] = uint8_t(name.size());
  std::memcpy(s.data() + 1, name.data(), name.size());
  write(s.data(), string_bytes, kSwapRawField);
}

void channel_row_clicked(canvas* document, channel_entry* entry, bool on_eye) {
  if (document == nullptr || entry == nullptr) return;
  if (on_eye) {
    set_channel_visible(document, entry, !channel_entry_visible(document, entry));
    record_mask_attributes(document, entry);
    return;
  }
  if (entry->selected != 0) return;
  if (!channel_entry_visible(document, entry)) {
    if (entry->kind == kChannelCanvas || entry->kind == kChannelMask) {
      for (int32_t i = 0; channel_entry* e = get_channel_entry_at(document, i); ++i)
        if (e->kind == kChannelMask) set_channel_visible(document, e, false);
    }
    set_channel_visible(document, entry, true);
    if (entry->kind == kChannelMask)
      if (channel_entry* composite = get_channel_entry_at(document, 0))
        set_channel_visible(document, composite, false);
  }
  select_channel(document, entry);
  record_select_mask(document, entry);
}

void record_channel_command(int16_t type) {
  if (document_script_services().write_script_field == nullptr) return;
  write_script_record_header(type, 0, int32_t(kRecordHeader));
}

void record_channel_entry_command(canvas* document, int16_t type, const channel_entry* entry) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr || entry == nullptr) return;
  const int32_t index = channel_index_in_kind(document, entry);
  if (index < 0) return;
  write_script_record_header(type, 0, 12);
  const int16_t fields[2] = {int16_t(entry->kind), int16_t(index)};
  write(fields, 4, kSwapInt16Field);
}

void record_copy_mask(canvas* document, const channel_entry* source,
                      const channel_entry* destination) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr || source == nullptr) return;
  const int32_t from = channel_index_in_kind(document, source);
  const int32_t to = destination != nullptr ? channel_index_in_kind(document, destination) : 0;
  if (from < 0 || to < 0) return;
  write_script_record_header(kRecordCopyMask, 0, 16);
  const int16_t fields[4] = {
      int16_t(source->kind), int16_t(from),
      int16_t(destination != nullptr ? int16_t(destination->kind) : int16_t(kChannelMask)),
      int16_t(to)};
  write(fields, 8, kSwapInt16Field);
}
