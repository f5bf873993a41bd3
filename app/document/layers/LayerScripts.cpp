#include "app/document/layers/LayerScripts.h"

#include <bit>
#include <cmath>

#include "app/document/layers/CommitCollapse.h"
#include "app/document/layers/LayerAttributes.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/layers/LayerPaths.h"
#include "app/document/layers/LayerStacking.h"
#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/FloatingSelection.h"
#include "app/document/selection/LayerDrop.h"
#include "app/document/selection/MaskChannels.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/PaletteDrawDeferral.h"
#include "app/services/Status.h"
#include "platform/os/endian.h"

using namespace bw::scriptcore;

namespace {

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

// How a command's payload is stored, for playing it.
enum class Shape {
  kNone,         // header only
  kValue,        // one 16-bit value
  kLiquidInk,    // two floats
  kFixed,        // one 16.16 value
  kSelect,       // a counted name
  kNameOptions,  // top, left, algorithm and a counted name
  kMove,         // two byte blocks
  kListAttributes,
};

struct Command {
  int16_t type;       // kRecordParameter for a parameter command
  int16_t parameter;  // its parameter index, or 0
  Shape shape;
};

constexpr ScriptKeyword kWords = ScriptKeyword::kBlankWords;

// The composite methods' menu and the depth methods' menu.
constexpr int16_t kMenuCompositeMethods = 132;
constexpr int16_t kCompositeMethodItems = 26;
constexpr int16_t kMenuDepthMethods = 212;
constexpr int16_t kDepthMethodItems = 4;
// The slider steps of the editor: opacity in 1/256, widths in tenths.
constexpr int32_t kOpacityStep = 256;
constexpr int32_t kWidthStep = 6554;

constexpr ScriptField kMaskingFields[] = {
    {.type = ScriptFieldType::kInt16, .minimum = 1, .maximum = 3, .label = 114, .keyword = kWords}};
constexpr ScriptField kDropWithMaskFields[] = {
    {.type = ScriptFieldType::kCheck, .label = 117, .keyword = kWords}};
constexpr ScriptField kMarqueeFields[] = {
    {.type = ScriptFieldType::kCheck, .label = 118, .keyword = kWords}};
constexpr ScriptField kAutoSelectFields[] = {
    {.type = ScriptFieldType::kCheck, .label = 438, .keyword = kWords}};
constexpr ScriptField kPreserveFields[] = {
    {.type = ScriptFieldType::kCheck, .label = 439, .keyword = kWords}};
constexpr ScriptField kPickUpFields[] = {
    {.type = ScriptFieldType::kCheck, .label = 483, .keyword = kWords}};
constexpr ScriptField kShapeFillFields[] = {{.name = "is_on",
                                             .type = ScriptFieldType::kInt16,
                                             .minimum = 0,
                                             .maximum = 1,
                                             .label = 106,
                                             .shown = ScriptFieldShown::kCheckBox,
                                             .keyword = kWords}};
// Five decimals when they read back to the same float, else the shortest
// text that does.
constexpr ScriptField kLiquidInkFields[] = {{.name = "threshold",
                                             .type = ScriptFieldType::kFloat,
                                             .minimum = -0.5,
                                             .maximum = 2.0,
                                             .shown = ScriptFieldShown::kHidden,
                                             .form = "%2.5f",
                                             .keyword = kWords},
                                            {.name = "amount",
                                             .type = ScriptFieldType::kFloat,
                                             .minimum = 0,
                                             .maximum = 10.0,
                                             .shown = ScriptFieldShown::kHidden,
                                             .form = "%2.5f",
                                             .keyword = kWords}};
constexpr ScriptField kOpacityFields[] = {{.type = ScriptFieldType::kFixed,
                                           .minimum = 0,
                                           .maximum = 1.0,
                                           .label = 119,
                                           .shown = ScriptFieldShown::kSlider,
                                           .step = kOpacityStep,
                                           .keyword = kWords}};
// A menu's item needs no range in the editor: the menu is its range.
constexpr ScriptField kCompositeFields[] = {{.type = ScriptFieldType::kInt16,
                                             .minimum = 0,
                                             .maximum = 26,
                                             .shown = ScriptFieldShown::kMenu,
                                             .choices = kCompositeMethodItems,
                                             .display_code = kMenuCompositeMethods,
                                             .keyword = kWords,
                                             .shown_minimum = 0,
                                             .shown_maximum = 0}};
constexpr ScriptField kDepthFields[] = {{.type = ScriptFieldType::kInt16,
                                         .minimum = 0,
                                         .maximum = 4,
                                         .shown = ScriptFieldShown::kMenu,
                                         .choices = kDepthMethodItems,
                                         .display_code = kMenuDepthMethods,
                                         .keyword = kWords,
                                         .shown_minimum = 0,
                                         .shown_maximum = 0}};
constexpr ScriptField kFeatherFields[] = {{.type = ScriptFieldType::kFixed,
                                           .minimum = 0,
                                           .maximum = 50.0,
                                           .label = 120,
                                           .shown = ScriptFieldShown::kSlider,
                                           .step = kWidthStep,
                                           .keyword = kWords}};
// A line may give a width up to 100; the editor offers the feather's 50.
constexpr ScriptField kLineWidthFields[] = {{.type = ScriptFieldType::kFixed,
                                             .minimum = 0,
                                             .maximum = 100.0,
                                             .label = 120,
                                             .shown = ScriptFieldShown::kSlider,
                                             .step = kWidthStep,
                                             .keyword = kWords,
                                             .shown_minimum = 0,
                                             .shown_maximum = 50.0}};
constexpr ScriptField kSelectFields[] = {
    {.type = ScriptFieldType::kString, .label = 121, .keyword = kWords}};
// The name comes first on the line and last in the record.
constexpr ScriptField kNameOptionsFields[] = {
    {.name = "top",
     .type = ScriptFieldType::kInt16,
     .minimum = -32767,
     .maximum = 32767,
     .label = 122,
     .keyword = kWords},
    {.name = "left",
     .type = ScriptFieldType::kInt16,
     .minimum = -32767,
     .maximum = 32767,
     .label = 123,
     .keyword = kWords},
    {.name = "algorithm",
     .type = ScriptFieldType::kInt16,
     .minimum = 0,
     .maximum = 5,
     .shown = ScriptFieldShown::kMenu,
     .choices = kCompositeMethodItems,
     .display_code = kMenuCompositeMethods,
     .keyword = kWords,
     .shown_minimum = 0,
     .shown_maximum = 0},
    {.type = ScriptFieldType::kString, .label = 124, .keyword = kWords, .line_place = -1}};
// A block's size is held to 0..100000000 as the line's number reader
// holds it, then refused beyond the longest layer path.
constexpr double kBlockSizeLimit = 100000000;
// The record keeps both sizes before both paths; the line writes each size
// before its path, the second on a line of its own.
constexpr ScriptField kMoveFields[] = {{.name = "item_size",
                                        .type = ScriptFieldType::kInt32,
                                        .minimum = 0,
                                        .maximum = kBlockSizeLimit,
                                        .shown = ScriptFieldShown::kHidden,
                                        .keyword = kWords},
                                       {.name = "to_size",
                                        .type = ScriptFieldType::kInt32,
                                        .minimum = 0,
                                        .maximum = kBlockSizeLimit,
                                        .shown = ScriptFieldShown::kHidden,
                                        .keyword = kWords,
                                        .line_place = 3},
                                       {.name = "floater_move2",
                                        .type = ScriptFieldType::kContinuation,
                                        .shown = ScriptFieldShown::kHidden,
                                        .form = "  ",
                                        .keyword = kWords,
                                        .line_place = 2},
                                       {.name = "string_data",
                                        .type = ScriptFieldType::kByteLines,
                                        .minimum = 0,
                                        .maximum = kMaxLayerPathBytes,
                                        .shown = ScriptFieldShown::kHidden,
                                        .keyword = kWords,
                                        .line_place = 1,
                                        .count_field = 0},
                                       {.name = "string_data",
                                        .type = ScriptFieldType::kByteLines,
                                        .minimum = 0,
                                        .maximum = kMaxLayerPathBytes,
                                        .shown = ScriptFieldShown::kHidden,
                                        .keyword = kWords,
                                        .line_place = 4,
                                        .count_field = 1}};
constexpr ScriptField kListAttributesFields[] = {{.name = "open",
                                                  .type = ScriptFieldType::kByte,
                                                  .minimum = 0,
                                                  .maximum = 1,
                                                  .shown = ScriptFieldShown::kHidden,
                                                  .keyword = kWords},
                                                 {.name = "visible",
                                                  .type = ScriptFieldType::kByte,
                                                  .minimum = 0,
                                                  .maximum = 1,
                                                  .shown = ScriptFieldShown::kHidden,
                                                  .keyword = kWords},
                                                 {.name = "item_size",
                                                  .type = ScriptFieldType::kInt32,
                                                  .minimum = 0,
                                                  .maximum = kBlockSizeLimit,
                                                  .shown = ScriptFieldShown::kHidden,
                                                  .keyword = kWords},
                                                 {.name = "string_data",
                                                  .type = ScriptFieldType::kByteLines,
                                                  .minimum = 0,
                                                  .maximum = kMaxLayerPathBytes,
                                                  .shown = ScriptFieldShown::kHidden,
                                                  .keyword = kWords,
                                                  .count_field = 2}};

// A layer record's flags are the pair's choice and nothing else.
constexpr ScriptCommandDecl layer_command(ScriptCommandDecl decl) {
  decl.exact_flags = true;
  return decl;
}

constexpr ScriptCommandDecl kLayerDecls[] = {
    layer_command(script_command(kRecordMaskMode, kMaskingFields)),
    layer_command(script_command(kRecordGroupItems)),
    layer_command(script_command(kRecordDropAndSelect)),
    layer_command(script_command(kRecordDropAll)),
    layer_command(script_command(kRecordFloaterTopBottom)),
    layer_command(script_command(kRecordFloaterUpDown)),
    layer_command(script_command(kRecordRestoreFrisket)),
    layer_command(script_command(kRecordTrim)),
    layer_command(script_command(kRecordCollapse)),
    layer_command(script_command(kRecordOpacity, kOpacityFields)),
    layer_command(script_command(kRecordFeather, kFeatherFields)),
    layer_command(script_command(kRecordSelectFloater, kSelectFields)),
    layer_command(script_command(kRecordNameAndOptions, kNameOptionsFields)),
    layer_command(script_command(kRecordOpenCloseGroup)),
    layer_command(parameter_command(kRecordShowLayerIndicators, kMarqueeFields)),
    layer_command(parameter_command(kRecordDropWithMask, kDropWithMaskFields)),
    layer_command(parameter_command(kRecordCompositeMethod, kCompositeFields)),
    layer_command(script_command(kRecordStrokeWidth, kLineWidthFields)),
    layer_command(script_command(kRecordShapeFill, kShapeFillFields)),
    layer_command(script_command(kRecordFloaterMove, kMoveFields)),
    layer_command(script_command(kRecordFloaterListAttributes, kListAttributesFields)),
    layer_command(parameter_command(kRecordAutoSelectLayer, kAutoSelectFields)),
    layer_command(parameter_command(kRecordPreserveTransparency, kPreserveFields)),
    layer_command(parameter_command(kRecordPickUpUnderlyingColor, kPickUpFields)),
    layer_command(parameter_command(kRecordDepthMethod, kDepthFields)),
    layer_command(script_command(kRecordLiquidInkOptions, kLiquidInkFields)),
};

const std::vector<Command>& commands() {
  static const std::vector<Command> table = {
      {kRecordMaskMode, 0, Shape::kValue},
      {kRecordGroupItems, 0, Shape::kNone},
      {kRecordDropAndSelect, 0, Shape::kNone},
      {kRecordDropAll, 0, Shape::kNone},
      {kRecordFloaterTopBottom, 0, Shape::kNone},
      {kRecordFloaterUpDown, 0, Shape::kNone},
      {kRecordRestoreFrisket, 0, Shape::kNone},
      {kRecordTrim, 0, Shape::kNone},
      {kRecordCollapse, 0, Shape::kNone},
      {kRecordOpacity, 0, Shape::kFixed},
      {kRecordFeather, 0, Shape::kFixed},
      {kRecordSelectFloater, 0, Shape::kSelect},
      {kRecordNameAndOptions, 0, Shape::kNameOptions},
      {kRecordOpenCloseGroup, 0, Shape::kNone},
      {kRecordParameter, kRecordShowLayerIndicators, Shape::kValue},
      {kRecordParameter, kRecordDropWithMask, Shape::kValue},
      {kRecordParameter, kRecordCompositeMethod, Shape::kValue},
      {kRecordStrokeWidth, 0, Shape::kFixed},
      {kRecordShapeFill, 0, Shape::kValue},
      {kRecordFloaterMove, 0, Shape::kMove},
      {kRecordFloaterListAttributes, 0, Shape::kListAttributes},
      {kRecordParameter, kRecordAutoSelectLayer, Shape::kValue},
      {kRecordParameter, kRecordPreserveTransparency, Shape::kValue},
      {kRecordParameter, kRecordPickUpUnderlyingColor, Shape::kValue},
      {kRecordParameter, kRecordDepthMethod, Shape::kValue},
      {kRecordLiquidInkOptions, 0, Shape::kLiquidInk},
  };
  return table;
}

// The declaration of a stored record: by its parameter index for a
// parameter record, else by its type; null for none of the family.
const ScriptCommandDecl* decl_of_record(const uint8_t* bytes, size_t size) {
  if (bytes == nullptr || size < 8) return nullptr;
  const auto type = static_cast<int16_t>(LoadBE16(bytes));
  const auto flags = static_cast<int16_t>(LoadBE16(bytes + 2));
  for (const ScriptCommandDecl& decl : kLayerDecls)
    if (type == kRecordParameter ? decl.type < 0 && decl.parameter == flags : decl.type == type)
      return &decl;
  return nullptr;
}

// A record's content, whatever its command.
struct Decoded {
  const Command* command = nullptr;
  int16_t flags = 0;
  int16_t values[3] = {0, 0, 0};  // value; or top, left, algorithm
  int32_t fixed = 0;
  float floats[2] = {0, 0};
  std::string name;
  std::vector<uint8_t> blocks[2];
};

// --- Stored form ---

std::vector<uint8_t> encode(const Decoded& d) {
  const Command& c = *d.command;
  std::vector<uint8_t> p;  // payload
  switch (c.shape) {
    case Shape::kNone:
      break;
    case Shape::kValue:
      append_record_int16(&p, d.values[0]);
      break;
    case Shape::kLiquidInk:
      append_record_int32(&p, static_cast<int32_t>(std::bit_cast<uint32_t>(d.floats[0])));
      append_record_int32(&p, static_cast<int32_t>(std::bit_cast<uint32_t>(d.floats[1])));
      break;
    case Shape::kFixed:
      append_record_int32(&p, d.fixed);
      break;
    case Shape::kSelect:
      append_record_counted(&p, d.name);
      break;
    case Shape::kNameOptions:
      for (int16_t v : d.values) append_record_int16(&p, v);
      append_record_counted(&p, d.name);
      break;
    case Shape::kMove: {
      // The two path commands are written by their recorders.
      std::vector<uint8_t> out;
      record_floater_move(&out, d.blocks[0], d.blocks[1]);
      return out;
    }
    case Shape::kListAttributes: {
      std::vector<uint8_t> out;
      record_list_attributes(&out, d.blocks[0], d.values[0] != 0, d.values[1] != 0);
      return out;
    }
  }
  std::vector<uint8_t> out;
  append_record_int16(&out, c.type);
  append_record_int16(&out, c.type == kRecordParameter ? c.parameter : d.flags);
  append_record_int32(&out, static_cast<int32_t>(8 + p.size()));
  out.insert(out.end(), p.begin(), p.end());
  return out;
}

bool read_counted(const uint8_t* p, size_t size, size_t* at, std::string* out) {
  if (*at >= size) return false;
  const size_t n = p[*at];
  size_t field = 1 + n;
  if (field % 2 != 0) ++field;
  if (*at + field > size) return false;
  // The pad byte is zero (a line cannot carry another).
  if (field > 1 + n && p[*at + field - 1] != 0) return false;
  out->assign(reinterpret_cast<const char*>(p + *at + 1), n);
  *at += field;
  return true;
}

bool decode(const uint8_t* p, size_t size, Decoded* d) {
  if (p == nullptr || size < 8) return false;
  const auto type = static_cast<int16_t>(LoadBE16(p));
  const auto flags = static_cast<int16_t>(LoadBE16(p + 2));
  const auto length = static_cast<int32_t>(LoadBE32(p + 4));
  if (length < 8 || static_cast<size_t>(length) != size) return false;
  for (const Command& c : commands())
    if (c.type == type && (type != kRecordParameter || c.parameter == flags)) d->command = &c;
  if (d->command == nullptr) return false;
  d->flags = type == kRecordParameter ? 0 : flags;
  const Command& c = *d->command;
  size_t at = 8;
  auto need = [&](size_t n) { return at + n <= size; };
  switch (c.shape) {
    case Shape::kNone:
      break;
    case Shape::kValue:
      if (!need(2)) return false;
      d->values[0] = static_cast<int16_t>(LoadBE16(p + at));
      at += 2;
      break;
    case Shape::kLiquidInk:
      if (!need(8)) return false;
      d->floats[0] = std::bit_cast<float>(LoadBE32(p + at));
      d->floats[1] = std::bit_cast<float>(LoadBE32(p + at + 4));
      // A value that is no number cannot be played or written as text.
      if (!std::isfinite(d->floats[0]) || !std::isfinite(d->floats[1])) return false;
      at += 8;
      break;
    case Shape::kFixed:
      if (!need(4)) return false;
      d->fixed = static_cast<int32_t>(LoadBE32(p + at));
      at += 4;
      break;
    case Shape::kSelect:
      if (!read_counted(p, size, &at, &d->name)) return false;
      break;
    case Shape::kNameOptions:
      if (!need(6)) return false;
      for (int i = 0; i < 3; ++i) d->values[i] = static_cast<int16_t>(LoadBE16(p + at + 2 * i));
      at += 6;
      if (!read_counted(p, size, &at, &d->name)) return false;
      break;
    case Shape::kMove: {
      if (!need(8)) return false;
      const auto a = static_cast<int32_t>(LoadBE32(p + at));
      const auto b = static_cast<int32_t>(LoadBE32(p + at + 4));
      at += 8;
      if (a < 0 || b < 0 || a > kMaxLayerPathBytes || b > kMaxLayerPathBytes ||
          !need(size_t(a) + size_t(b)))
        return false;
      d->blocks[0].assign(p + at, p + at + a);
      d->blocks[1].assign(p + at + a, p + at + a + b);
      at += size_t(a) + size_t(b);
      break;
    }
    case Shape::kListAttributes: {
      if (!need(6)) return false;
      d->values[0] = p[at];
      d->values[1] = p[at + 1];
      const auto a = static_cast<int32_t>(LoadBE32(p + at + 2));
      at += 6;
      if (a < 0 || a > kMaxLayerPathBytes || !need(size_t(a))) return false;
      d->blocks[0].assign(p + at, p + at + a);
      at += size_t(a);
      break;
    }
  }
  return at == size;
}

// --- Playback ---

// Appends the record again to the scripts being recorded.
void rerecord(const Decoded& d) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  const std::vector<uint8_t> stored = encode(d);
  int16_t header16[2] = {static_cast<int16_t>(LoadBE16(stored.data())),
                         static_cast<int16_t>(LoadBE16(stored.data() + 2))};
  write_script_record_header(header16[0], header16[1], static_cast<int32_t>(stored.size()));
  // The payload's fields in their native form; strings raw.
  const Shape shape = d.command->shape;
  if (shape == Shape::kValue) write(&d.values[0], 2, 1);
  if (shape == Shape::kFixed) write(&d.fixed, 4, 3);
  if (shape == Shape::kLiquidInk)
    for (const float& f : d.floats) write(&f, 4, 4);
  if (shape == Shape::kNameOptions)
    for (const int16_t& v : d.values) write(&v, 2, 1);
  if (shape == Shape::kSelect || shape == Shape::kNameOptions) {
    std::vector<uint8_t> counted;
    append_record_counted(&counted, d.name);
    write(counted.data(), static_cast<int32_t>(counted.size()), 0);
  }
}

cruiser* current() {
  return get_current_picture() != nullptr ? get_current_picture()->current_floater : nullptr;
}

bool play(const Decoded& d, const LayerScriptPlayback& state) {
  const int16_t type = d.command->type;
  const int16_t value = d.values[0];
  switch (type == kRecordParameter ? d.command->parameter : type) {
    case kRecordMaskMode:
      if (d.flags != 0 && !set_mask_view_mode(current(), value)) return false;
      rerecord(d);
      return true;
    case kRecordGroupItems:
      if (d.flags != 0) {
        if (!group_selected_floaters(false)) return false;
      } else {
        ungroup_selected_floaters();
      }
      rerecord(d);
      return true;
    case kRecordDropAndSelect: {
      set_drop_with_mask(true);
      canvas* document = get_current_picture();
      const Status dropped = document != nullptr
                                 ? drop_selected_layers(document, document->undo_disabled == 0)
                                 : Status::success();
      set_drop_with_mask(false);
      // A drop that fails stops the script with its reason (it used to be
      // shown and the script went on past it).
      if (!dropped.ok() && !dropped.cancelled()) {
        report_failure(dropped);
        return false;
      }
      rerecord(d);
      return true;
    }
    case kRecordDropAll:
      drop_all_layers();
      rerecord(d);
      return true;
    case kRecordFloaterTopBottom:
      if (!(d.flags != 0 ? floater_to_front_op(current()) : floater_to_back_op(current())))
        return false;
      rerecord(d);
      return true;
    case kRecordFloaterUpDown:
      if (!(d.flags != 0 ? floater_forward_op(current()) : floater_backward_op(current())))
        return false;
      rerecord(d);
      return true;
    case kRecordRestoreFrisket:
      if (!restore_layer_frisket(current())) return false;
      rerecord(d);
      return true;
    case kRecordTrim:
      return trim_current_layer() != nullptr;
    case kRecordCollapse:
      return collapse_layers(0, 0, true, 0xFFFF, true);
    case kRecordDropWithMask:
      set_drop_with_mask(value != 0);
      set_data_source_value(kSourceFloaterDropWithMask, value, true);
      return true;
    case kRecordShowLayerIndicators:
      set_show_layer_indicators(value != 0);
      return true;
    case kRecordShapeFill:
      set_shape_fill(value != 0);
      return true;
    case kRecordLiquidInkOptions:
      set_liquid_ink_options(d.floats[0], d.floats[1]);
      return true;
    case kRecordOpacity:
      set_opacity_control(d.fixed);
      apply_opacity_to_selected();
      return true;
    case kRecordCompositeMethod: {
      const int16_t method = state.version < 5 ? static_cast<int16_t>(value - 1) : value;
      // A refused method leaves the layer as it is; applying the old
      // method again would record a change that was never asked for.
      if (method < 0 || method > 25) return false;
      set_layer_composite_method(method);
      apply_composite_method();
      return true;
    }
    case kRecordDepthMethod:
      if (value < 0 || value > 3) return false;
      set_layer_depth_composite_method(value);
      apply_depth_composite_method();
      return true;
    case kRecordFeather:
      if (current() == nullptr || !set_floater_feather(current(), d.fixed, true)) return false;
      rerecord(d);
      return true;
    case kRecordSelectFloater: {
      TVXStringUTF8 name;
      name.AssignUTF8(d.name.c_str());
      if (!select_layer_by_name(name)) return false;
      rerecord(d);
      return true;
    }
    case kRecordNameAndOptions: {
      if (current() == nullptr) return false;
      TVXStringUTF8 name;
      name.AssignUTF8(d.name.c_str());
      if (!set_layer_name_and_options(current(), name, d.values[0], d.values[1], d.values[2]))
        return false;
      rerecord(d);
      return true;
    }
    case kRecordOpenCloseGroup:
      if (current() != nullptr) {
        current()->expanded = d.flags != 0 ? 1 : 0;
        rerecord(d);
      }
      rebuild_channel_list();
      update_layer_commands(true);
      return true;
    case kRecordStrokeWidth:
      set_stroke_width_control(d.fixed);
      apply_stroke_width_to_selected();
      return true;
    case kRecordFloaterMove: {
      if (get_current_picture() == nullptr) return false;
      bool head[2] = {false, false};
      int16_t alert[2] = {0, 0};
      cruiser* item = resolve_layer_path(get_current_picture(), d.blocks[0].data(),
                                         d.blocks[0].size(), &head[0], &alert[0]);
      cruiser* to = resolve_layer_path(get_current_picture(), d.blocks[1].data(),
                                       d.blocks[1].size(), &head[1], &alert[1]);
      // One alert for the first path that fails.
      for (int16_t n : alert)
        if (n != 0) {
          show_document_alert(n);
          break;
        }
      if (item == nullptr || to == nullptr || head[0]) return false;
      if (!move_floater_after(item, head[1] ? get_current_picture() : to)) return false;
      record_floater_move(nullptr, d.blocks[0], d.blocks[1]);
      return true;
    }
    case kRecordFloaterListAttributes: {
      bool head = false;
      int16_t alert = 0;
      cruiser* f = resolve_layer_path(get_current_picture(), d.blocks[0].data(), d.blocks[0].size(),
                                      &head, &alert);
      if (alert != 0) show_document_alert(alert);
      if (f == nullptr || head) return false;
      // A refused visibility is not recorded as done.
      if (!set_list_attributes(f, d.values[0] != 0, d.values[1] != 0)) return false;
      record_list_attributes(nullptr, d.blocks[0], d.values[0] != 0, d.values[1] != 0);
      return true;
    }
    case kRecordAutoSelectLayer:
      set_auto_select_layer(value != 0);
      return true;
    case kRecordPreserveTransparency:
      set_pick_up_underlying_color(false);
      set_preserve_transparency(value != 0);
      return true;
    case kRecordPickUpUnderlyingColor:
      set_pick_up_underlying_color(value != 0);
      return true;
    default:
      return false;
  }
}

}  // namespace

// Byte by byte: the optimiser's range analysis loses the vector's size
// across a ranged insert inlined after a fixed header and warns.
void append_record_int16(std::vector<uint8_t>* out, int16_t value) {
  const auto v = static_cast<uint16_t>(value);
  out->push_back(static_cast<uint8_t>(v >> 8));
  out->push_back(static_cast<uint8_t>(v));
}
void append_record_int32(std::vector<uint8_t>* out, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(v >> shift));
}
void append_record_counted(std::vector<uint8_t>* out, const std::string& text) {
  out->push_back(static_cast<uint8_t>(text.size()));
  out->insert(out->end(), text.begin(), text.end());
  if ((text.size() + 1) % 2 != 0) out->push_back(0);
}

std::span<const ScriptCommandDecl> layer_script_decls() {
  return kLayerDecls;
}

bool list_layer_script_record(const uint8_t* bytes, size_t size, int32_t base_position) {
  const ScriptCommandDecl* decl = decl_of_record(bytes, size);
  return decl != nullptr && describe_script_fields(*decl, bytes, size, base_position);
}

const std::vector<LayerScriptCommand>& layer_script_commands() {
  static const std::vector<LayerScriptCommand> list = [] {
    std::vector<LayerScriptCommand> v;
    for (const ScriptCommandDecl& decl : kLayerDecls)
      v.push_back({decl.name, decl.second_name,
                   decl.type >= 0 ? decl.type : static_cast<int16_t>(kRecordParameter),
                   decl.type >= 0 ? int16_t{0} : decl.parameter, static_cast<int16_t>(decl.flags)});
    return v;
  }();
  return list;
}

LayerScriptError parse_layer_script_line(const std::string& line, const NextScriptLine& next,
                                         std::vector<uint8_t>* record) {
  const size_t start = line.find_first_not_of(" \t");
  const size_t end = line.find_first_of(" \t", start);
  const ScriptCommandDecl* decl =
      start == std::string::npos
          ? nullptr
          : script_decl_in(
                kLayerDecls,
                line.substr(start, end == std::string::npos ? std::string::npos : end - start));
  if (decl == nullptr) return LayerScriptError::kUnknownCommand;
  std::vector<uint8_t> read;
  const LayerScriptError e = parse_script_fields(*decl, line, next, &read);
  if (e == LayerScriptError::kNone) *record = std::move(read);
  return e;
}

bool print_layer_script_record(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  const ScriptCommandDecl* decl = decl_of_record(bytes, size);
  if (decl == nullptr) return false;
  std::string text;
  if (!print_script_fields(*decl, bytes, size, &text)) return false;
  for (size_t at = 0;;) {
    const size_t end = text.find('\n', at);
    lines->push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return true;
}

bool play_layer_script_record(const uint8_t* bytes, size_t size, const LayerScriptPlayback& state) {
  Decoded d;
  if (!decode(bytes, size, &d)) return false;
  // A played layer command (a drop, a selection) publishes the layer
  // controls value after value: the palettes draw them once, with their
  // next update, before the screen shows anything.
  const PaletteDrawsDeferred deferred;
  return play(d, state);
}

namespace {

void record_shaped(int16_t type, const std::function<void(Decoded*)>& fill) {
  Decoded d;
  for (const Command& c : commands())
    if (c.type == type) d.command = &c;
  if (d.command == nullptr) return;
  fill(&d);
  rerecord(d);
}

}  // namespace

void record_layer_attributes(int16_t top, int16_t left, int16_t mode, const std::string& name) {
  record_shaped(kRecordNameAndOptions, [&](Decoded* d) {
    d->values[0] = top;
    d->values[1] = left;
    d->values[2] = mode;
    // A counted text holds at most 255 bytes; the dialogs allow 31 characters.
    d->name = name.substr(0, 255);
  });
}

void record_liquid_ink_options(float threshold, float amount) {
  record_shaped(kRecordLiquidInkOptions, [&](Decoded* d) {
    d->floats[0] = threshold;
    d->floats[1] = amount;
  });
}
