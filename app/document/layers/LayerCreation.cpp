#include "app/document/layers/LayerCreation.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/document/compositing/CompositeKernelChoice.h"
#include "app/document/layers/Flatten.h"
#include "app/document/layers/ReferenceLayers.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/FileSeams.h"
#include "app/document/seams/FormatSeams.h"
#include "app/document/seams/MenuSeams.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/SelectionQueries.h"
#include "app/document/undo/UndoStack.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/Progress.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "rip/CompositeMethods.h"
#include "rip/RIPGlobals.h"
#include "rip/Tiles.h"

using namespace bw::scriptcore;

namespace {

bool g_undo_prepared = false;

void record_create_floater(const CreateFloaterRecord& r) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(kRecordCreateFloater, r.watercolour ? 1 : 0,
                             static_cast<int32_t>(kCreateFloaterRecordBytes));
  for (int16_t v : {r.x, r.y, r.width, r.height}) write(&v, 2, 1);
}

bool find_parent(cruiser* container, const cruiser* floater, cruiser** out) {
  ListLinks* head = child_list(container);
  if (head == nullptr) return false;
  for (cruiser* c = first_child(container); c != nullptr; c = next_floater(c, head)) {
    if (c == floater) {
      *out = container;
      return true;
    }
    if (is_container(c) && find_parent(c, floater, out)) return true;
  }
  return false;
}

int16_t undo_code(int16_t kind) {
  switch (kind) {
    case kFloaterGroup:
      return kRecordCollapse;
    case kFloaterShape:
      return kRecordConvertToFloater;
    case kFloaterText:
      return kRecordConvertTextLayer;
    default:
      return kRecordCommitLayer;  // plug-in, watercolour and liquid-ink layers
  }
}

void prepare_conversion_undo(int16_t kind) {
  if (g_undo_prepared) return;
  prepare_undo(undo_code(kind), get_current_picture());
  g_undo_prepared = true;
}

}  // namespace

bool conversion_undo_prepared() {
  return g_undo_prepared;
}
void reset_layer_creation_for_tests() {
  g_undo_prepared = false;
}

void set_default_layer_name(cruiser* floater, cruiser* document) {
  if (floater == nullptr) return;
  TVXStringUTF8 name_template;
  switch (floater->kind) {
    case kFloaterPixel:
      name_template = localized_string_or(1, 239, "Layer %d");
      break;
    case kFloaterWaterColour:
      name_template = localized_string_or(1, 631, "Watercolor Layer %d");
      break;
    case kFloaterLiquidInk:
      name_template = localized_string_or(1, 624, "Liquid Ink Layer %d");
      break;
    default:
      return;
  }
  unsigned char counted[256];
  if (!name_template.ToPascalString(counted)) return;
  make_unique_layer_name(document, counted, floater->name);
}

cruiser* find_layer_parent(cruiser* document, const cruiser* floater) {
  cruiser* parent = nullptr;
  if (document == nullptr || floater == nullptr) return nullptr;
  return find_parent(document, floater, &parent) ? parent : nullptr;
}

// --- New layers ---

layer* new_floater_at(canvas* document, int16_t x, int16_t y, int16_t width, int16_t height,
                      bool watercolour, bool above_current, uint32_t fill, bool select, bool record,
                      bool name) {
  if (document == nullptr || width <= 0 || height <= 0) return nullptr;
  // The far sides must stay 16-bit coordinates; the planes' own limit is
  // checked when they are made.
  if (int32_t(x) + width > 0x7FFF || int32_t(y) + height > 0x7FFF) return nullptr;
  const QDRect rect{y, x, static_cast<int16_t>(y + height), static_cast<int16_t>(x + width)};
  // A watercolour layer is the wet-media area's own object, with its wet
  // planes: a plain layer of that kind would be refused by the wet passes.
  const auto make_watercolour = document_wet_media_services().new_watercolor_layer;
  layer* l = watercolour && make_watercolour != nullptr ? make_watercolour(document, &rect)
                                                        : new_layer_for_rect(document, rect, fill);
  if (l == nullptr) return nullptr;
  if (watercolour && make_watercolour != nullptr) {
    l->kind = kFloaterWaterColour;
    l->composite_method = 1;
  } else if (watercolour) {
    if (!l->wet_plane.Create(l, l->width, l->height, int32_t(0xFFFFFFFF), kPixelARGB, 1, 0, 0) ||
        !l->wet_plane.IsValid()) {
      release_cruiser(l);
      return nullptr;
    }
    l->kind = kFloaterWaterColour;
    l->composite_method = 1;
  } else {
    l->kind = kFloaterPixel;
  }
  if (record) prepare_undo(kRecordCreateFloater, document);
  l->nesting_depth = 1;
  l->bounds = rect;
  l->origin_h = static_cast<int16_t>(x - l->content_h);
  l->origin_v = static_cast<int16_t>(y - l->content_v);
  l->layer_opacity = 0xFFFF;
  l->masking_options[1] = 1;
  if (name) set_default_layer_name(l, document);

  cruiser* current = document->current_floater;
  if (!above_current) {
    append_child(document, l);
  } else if (current == nullptr) {
    insert_child_after(document, nullptr, l);
  } else {
    cruiser* anchor = current;
    cruiser* parent = find_layer_parent(document, current);
    if (parent != nullptr && parent != document && parent->kind == kFloaterPixel &&
        current->kind == kFloaterPixel) {
      anchor = parent;
      parent = find_layer_parent(document, parent);
    }
    if (auto* group = dynamic_cast<cruiser_group*>(parent)) {
      insert_child_after(group, anchor, l);
    } else {
      append_child(document, l);
    }
    deselect_layers(document, false);
  }

  if (record) {
    new_undo_change_record_for_layers(l, document);
    record_create_floater(CreateFloaterRecord{watercolour, x, y, width, height});
  }
  if (select) {
    select_floater(document, l, true, false, record);
    invalidate_floater(document, l);
    command_states_changed();
  }
  return l;
}

layer* new_floater_command(bool watercolour, bool above_current, uint32_t fill) {
  canvas* document = get_current_picture();
  if (document == nullptr) return nullptr;
  bool floating = false;
  document_has_active_selection(document, &floating);
  const bool current = has_current_layer(document);
  QDRect r{0, 0, document->height, document->width};
  if (floating || current) r = document_selection_bounds(document);
  layer* l = new_floater_at(document, r.left, r.top, static_cast<int16_t>(r.right - r.left),
                            static_cast<int16_t>(r.bottom - r.top), watercolour, above_current,
                            fill, true, true, true);
  if (l == nullptr) show_document_alert(kAlertNewLayerFailed);
  return l;
}

// --- Conversion ---

namespace {

// The conversion by the floater's kind, its failures unreported.
bool convert_by_kind(cruiser* floater) {
  switch (floater->kind) {
    case kFloaterGroup:
      prepare_conversion_undo(floater->kind);
      if (const Status collapsed =
              collapse_group_to_layer(floater, 0, 0, true, 0xFFFF, true).status();
          !collapsed.ok()) {
        report_unless_cancelled(collapsed);
        return false;
      }
      return true;
    case kFloaterShape: {
      auto* sh = static_cast<shape*>(floater);
      const bool filled = (sh->flags & kFloaterShapeFilled) != 0;
      const bool stroked = (sh->flags & kFloaterShapeStroked) != 0 && sh->stroke_width > 0;
      if (sh->point_count < 2 || !(filled || stroked)) return true;
      prepare_conversion_undo(floater->kind);
      return shape_kind().convert_to_pixels(sh);
    }
    case kFloaterPlugin:
      prepare_conversion_undo(floater->kind);
      return plugin_layer_kind().convert_to_pixels(floater);
    case kFloaterWaterColour:
    case kFloaterLiquidInk: {
      prepare_conversion_undo(floater->kind);
      auto* l = dynamic_cast<layer*>(floater);
      return l != nullptr && wet_layer_kind(floater->kind).convert_to_pixels(l);
    }
    case kFloaterText:
      prepare_conversion_undo(floater->kind);
      return text_kind().convert_to_pixels(floater);
    default:
      return true;
  }
}

}  // namespace

bool convert_floater_to_pixels(cruiser* floater) {
  if (floater == nullptr) return false;
  const bool ok = convert_by_kind(floater);
  // A text layer's conversion and a group's collapse have said why they failed.
  if (!ok && floater->kind != kFloaterText && floater->kind != kFloaterGroup)
    show_document_alert(kAlertConversionFailed);
  return ok;
}

bool commit_floater_to_pixels(cruiser* floater) {
  if (floater == nullptr || floater->kind == kFloaterGroup) return false;
  if (floater->kind == kFloaterPixel) {
    auto* l = dynamic_cast<layer*>(floater);
    if (l != nullptr && l->reference != 0 && l->reference_kind > 0) commit_transform_layer(l);
    return true;
  }
  // An entry of its own, whatever a command before left prepared.
  g_undo_prepared = false;
  const bool ok = convert_by_kind(floater);
  g_undo_prepared = false;
  return ok;
}

void commit_selected_shapes() {
  canvas* document = get_current_picture();
  if (document == nullptr || document->current_floater == nullptr) return;
  g_undo_prepared = false;
  // Conversions replace floaters in the tree: gather them first.
  std::vector<cruiser*> selected;
  apply_to_selected_layers([&](cruiser* f) { selected.push_back(f); });
  for (cruiser* f : selected) convert_floater_to_pixels(f);
  MarkDocumentChanged(document, true);
  write_script_record_header(kRecordConvertToFloater, 0, 8);
  current_from_selection();
}

// --- QuickDraw pictures ---

layer* layer_from_pict(const std::vector<uint8_t>& data) {
  // A picture starts with its size (16-bit) and frame (top, left, bottom,
  // right).
  if (data.size() < 10) return nullptr;
  const int32_t top = static_cast<int16_t>(bw::platform::LoadBE16(&data[2]));
  const int32_t left = static_cast<int16_t>(bw::platform::LoadBE16(&data[4]));
  const int32_t bottom = static_cast<int16_t>(bw::platform::LoadBE16(&data[6]));
  const int32_t right = static_cast<int16_t>(bw::platform::LoadBE16(&data[8]));
  const int32_t width = right - left;
  const int32_t height = bottom - top;
  if (width <= 1 || height <= 1 || int64_t(width) * height > 16000000) return nullptr;
  auto draw = document_quickdraw_services().draw_pict;
  if (draw == nullptr) return nullptr;
  const QDRect frame{0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)};
  layer* l = new_layer_for_rect(nullptr, frame, kTransparentFill);
  if (l == nullptr) return nullptr;
  l->masking_options[0] = l->masking_options[1] = 0;
  const int32_t band_rows = std::min<int32_t>(512000 / (width * 4 + 4), height);
  uint32_t* band = new (std::nothrow) uint32_t[size_t(band_rows) * size_t(width)];
  if (band == nullptr || band_rows <= 0) {
    delete[] band;
    release_cruiser(l);
    return nullptr;
  }
  begin_progress(localized_string_or(1, 66, "Converting picture"));
  bool ok = true;
  for (int32_t first = 0; ok && first < height; first += band_rows) {
    const int32_t rows = std::min(band_rows, height - first);
    std::fill(band, band + size_t(rows) * size_t(width), 0x00FFFFFFu);
    ok = draw(data.data(), data.size(), first, rows, band, width);
    for (int32_t r = 0; ok && r < rows; ++r) {
      WritePictureRow(l->colour_plane.GetPicture(), l->content_v + first + r, l->content_h, width,
                      band + size_t(r) * size_t(width));
      update_progress(static_cast<float>(first + r + 1) / static_cast<float>(height));
    }
  }
  end_progress();
  delete[] band;
  if (!ok) {
    release_cruiser(l);
    return nullptr;
  }
  l->layer_opacity = 0xFFFF;
  l->composite_method = 0;
  l->bounds = frame;
  l->origin_h = static_cast<int16_t>(-l->content_h);
  l->origin_v = static_cast<int16_t>(-l->content_v);
  l->name = localized_string_or(1, 357, "Picture");
  return l;
}

namespace {
struct PictRows {
  layer* l;
  QDRect bounds;
  uint32_t paper;
};
bool pict_row(void* context, int32_t y, uint32_t* pixels) {
  auto* r = static_cast<PictRows*>(context);
  const int32_t width = r->bounds.right - r->bounds.left;
  std::vector<uint32_t> source(static_cast<size_t>(width));
  std::fill(pixels, pixels + width, r->paper);
  const int32_t ly = r->bounds.top + y - r->l->origin_v;
  const int32_t lx = r->bounds.left - r->l->origin_h;
  ReadPictureRow(r->l->colour_plane.GetPicture(), ly, lx, width, source.data());
  CallCompositePrologue(GetRIPGlobals(), lx, ly);
  GetCompositeKernel(GetRIPGlobals())(pixels, source.data(), static_cast<int16_t>(width));
  return true;
}
}  // namespace

std::vector<uint8_t> layer_to_pict(layer* l) {
  std::vector<uint8_t> out;
  if (l == nullptr || !l->colour_plane.IsValid()) return out;
  update_layer_bounds(l, false);
  const int32_t width = l->bounds.right - l->bounds.left;
  const int32_t height = l->bounds.bottom - l->bounds.top;
  if (width <= 0 || height <= 0) return out;
  if (!EnsureTileMemory(GetTileManager(), int64_t(height) * width * 4 + 640000)) return out;
  auto encode = document_quickdraw_services().encode_pict;
  if (encode == nullptr) return out;
  // The kernel of the layer, without its destination mask.
  select_layer_composite_kernel(l, false);
  PictRows rows{l, l->bounds, current_paper_colour()};
  if (!encode(height, width, pict_row, &rows, &out) || out.size() <= 15) out.clear();
  return out;
}

// --- Script records ---

void encode_create_floater(const CreateFloaterRecord& r, uint8_t out[kCreateFloaterRecordBytes]) {
  using bw::platform::StoreBE16;
  using bw::platform::StoreBE32;
  StoreBE16(out, static_cast<uint16_t>(kRecordCreateFloater));
  StoreBE16(out + 2, r.watercolour ? 1 : 0);
  StoreBE32(out + 4, static_cast<uint32_t>(kCreateFloaterRecordBytes));
  StoreBE16(out + 8, static_cast<uint16_t>(r.x));
  StoreBE16(out + 10, static_cast<uint16_t>(r.y));
  StoreBE16(out + 12, static_cast<uint16_t>(r.width));
  StoreBE16(out + 14, static_cast<uint16_t>(r.height));
}

bool decode_create_floater(const uint8_t* bytes, size_t size, CreateFloaterRecord* out) {
  using bw::platform::LoadBE16;
  using bw::platform::LoadBE32;
  if (bytes == nullptr || size != kCreateFloaterRecordBytes) return false;
  if (LoadBE16(bytes) != kRecordCreateFloater || LoadBE32(bytes + 4) != kCreateFloaterRecordBytes)
    return false;
  out->watercolour = (LoadBE16(bytes + 2) & 1) != 0;
  out->x = static_cast<int16_t>(LoadBE16(bytes + 8));
  out->y = static_cast<int16_t>(LoadBE16(bytes + 10));
  out->width = static_cast<int16_t>(LoadBE16(bytes + 12));
  out->height = static_cast<int16_t>(LoadBE16(bytes + 14));
  return true;
}

namespace {

// x and y within -32,767..32,767, width and height within 1..32,767, each
// refused outside its range; the editor labels them as the layer position
// and size.
constexpr ScriptField kCreateFloaterFields[] = {
    {.name = "x",
     .type = ScriptFieldType::kKeyedInt16,
     .minimum = -32767,
     .maximum = 32767,
     .refuse = true,
     .label = 188},
    {.name = "y",
     .type = ScriptFieldType::kKeyedInt16,
     .minimum = -32767,
     .maximum = 32767,
     .refuse = true,
     .label = 189},
    {.name = "width",
     .type = ScriptFieldType::kKeyedInt16,
     .minimum = 1,
     .maximum = 32767,
     .refuse = true,
     .label = 325},
    {.name = "height",
     .type = ScriptFieldType::kKeyedInt16,
     .minimum = 1,
     .maximum = 32767,
     .refuse = true,
     .label = 326},
};

// A rectangle no layer can hold (its plane, margin and canvas origin
// included, wider or taller than a plane's 16-bit side) is refused as the
// line is read rather than at playback.
ScriptLineError check_create_floater(std::vector<uint8_t>* record) {
  CreateFloaterRecord r;
  if (!decode_create_floater(record->data(), record->size(), &r))
    return ScriptLineError::kBadRecord;
  if (!layer_span_fits(r.x, int32_t(r.x) + r.width) ||
      !layer_span_fits(r.y, int32_t(r.y) + r.height))
    return ScriptLineError::kOutOfRange;
  return ScriptLineError::kNone;
}

}  // namespace

ScriptCommandDecl create_floater_decl() {
  ScriptCommandDecl decl = script_command(kRecordCreateFloater, kCreateFloaterFields);
  decl.entries.check = &check_create_floater;
  return decl;
}

ScriptLineError parse_create_floater_line(const std::string& line, CreateFloaterRecord* out) {
  std::vector<uint8_t> record;
  const ScriptLineError e = parse_script_fields(create_floater_decl(), line, &record);
  if (e != ScriptLineError::kNone) return e;
  return decode_create_floater(record.data(), record.size(), out) ? ScriptLineError::kNone
                                                                  : ScriptLineError::kBadRecord;
}

std::string print_create_floater(const CreateFloaterRecord& r) {
  uint8_t bytes[kCreateFloaterRecordBytes];
  encode_create_floater(r, bytes);
  std::string line;
  print_script_fields(create_floater_decl(), bytes, sizeof bytes, &line);
  return line + "\n";
}

bool play_create_floater(const CreateFloaterRecord& r) {
  canvas* document = get_current_picture();
  if (document == nullptr || r.width < 1 || r.height < 1) return false;
  return new_floater_at(document, r.x, r.y, r.width, r.height, r.watercolour, false,
                        kTransparentFill, true, true, true) != nullptr;
}

ScriptLineError parse_convert_to_floater_line(const std::string& line) {
  const char* c = line.c_str();
  char name[kScriptWordMax + 1];
  const ScriptLineError e = read_command_name(&c, name);
  if (e != ScriptLineError::kNone) return e;
  if (std::strcmp(name, "convert_to_floater") != 0) return ScriptLineError::kWrongKeyword;
  return line_end_error(&c);
}

std::string print_convert_to_floater() {
  return "convert_to_floater\n";
}

bool play_convert_to_floater() {
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  commit_selected_shapes();
  return true;
}
