#include "app/effects/dialogs/Blobs.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "app/colour/CurrentColours.h"
#include "app/document/compositing/PointCompositing.h"
#include "app/document/model/EditCommands.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/dialogs/TargetCopy.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/CursorManager.h"
#include "app/services/DialogFields.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "rip/Random.h"
#include "rip/SubpixelSampling.h"

namespace bw::effectsdialogs {
namespace blobs_detail {

namespace bp = bw::platform;
namespace fx = bw::effectsclassic;
namespace sc = bw::scriptcore;
using sc::kRecordBlobs;

constexpr int16_t kBlobsDialog = 86;
constexpr int16_t kProgressEntry = 216;  // of string table 1
constexpr int16_t kAlertMinimumAboveMaximum = 13;
constexpr int32_t kFullRecord = 26, kNoSeedRecord = 22, kOldestRecord = 20;
constexpr int16_t kCountItem = 3, kMinimumItem = 4, kMaximumItem = 5, kSubsampleItem = 6,
                  kMethodItem = 17, kSeedItem = 18;
constexpr double kSizeMinimum = 0.1, kSizeMaximum = 1000.0;
// What a line's sizes are held to: a hair below the dialog's minimum, so
// that 0.1 written with five decimals reads back.
constexpr double kLineSizeMinimum = 0.0999;

BlobsSettings g_settings;

// --- The record -------------------------------------------------------------------

float load_float(const uint8_t* p) {
  return std::bit_cast<float>(bp::LoadBE32(p));
}

std::vector<uint8_t> make_record(const BlobsSettings& s, bool with_seed) {
  const int32_t size = with_seed ? kFullRecord : kNoSeedRecord;
  std::vector<uint8_t> r(size_t(size), 0);
  uint8_t* b = r.data();
  bp::StoreBE16(b, uint16_t(kRecordBlobs));
  bp::StoreBE32(b + 4, uint32_t(size));
  bp::StoreBE16(b + 8, uint16_t(s.count));
  bp::StoreBE32(b + 10, std::bit_cast<uint32_t>(s.minimum));
  bp::StoreBE32(b + 14, std::bit_cast<uint32_t>(s.maximum));
  bp::StoreBE16(b + 18, uint16_t(s.subsample));
  bp::StoreBE16(b + 20, uint16_t(s.method));
  if (with_seed) bp::StoreBE32(b + 22, uint32_t(s.seed));
  return r;
}

// The fields the record's length holds: the method from 22 bytes on (1
// before), the seed at 26 (0 before: none).
bool read_record(const uint8_t* b, size_t size, BlobsSettings* s) {
  if (b == nullptr || size < size_t(kOldestRecord)) return false;
  s->count = int16_t(bp::LoadBE16(b + 8));
  s->minimum = load_float(b + 10);
  s->maximum = load_float(b + 14);
  s->subsample = int16_t(bp::LoadBE16(b + 18));
  s->method = size >= size_t(kNoSeedRecord) ? int16_t(bp::LoadBE16(b + 20)) : kBlobsClipboard;
  s->seed = size >= size_t(kFullRecord) ? int32_t(bp::LoadBE32(b + 22)) : 0;
  return true;
}

void record_blobs() {
  const std::vector<uint8_t> r = make_record(g_settings, g_settings.seed != 0);
  fx::write_effect_record(kRecordBlobs, r.data() + 8, int32_t(r.size()) - 8);
}

bool fail_with_parse_error(sc::ScriptLineContext* line) {
  const int16_t code = sc::script_parse_state().error;
  line->error = code != 0 ? code : int16_t(sc::ScriptTextError::kTextLeft);
  return false;
}

bool parse_blobs(sc::ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const std::string text = line->line + '\r';
  const char* p = text.c_str() + line->cursor;
  BlobsSettings s;
  s.method = kBlobsClipboard;
  if (!sc::read_short_arg(&p, "n", &s.count, 1, 30000) ||
      !sc::read_float_arg(&p, "min_size", &s.minimum, kLineSizeMinimum, kSizeMaximum) ||
      !sc::read_float_arg(&p, "max_size", &s.maximum, kLineSizeMinimum, kSizeMaximum) ||
      !sc::read_short_arg(&p, "subsample", &s.subsample, 1, 30000))
    return fail_with_parse_error(line);
  if (sc::optional_keyword(&p, "method") && !sc::read_short_arg(&p, nullptr, &s.method, 1, 3))
    return fail_with_parse_error(line);
  if (sc::optional_keyword(&p, "seed") &&
      !sc::read_int32_arg(&p, nullptr, &s.seed, 1, 0))  // not held to a range
    return fail_with_parse_error(line);
  if (!sc::expect_end_of_line(&p)) return fail_with_parse_error(line);
  line->cursor = text.size() - 1;
  if (records == nullptr) return true;
  const std::vector<uint8_t> r = make_record(s, s.seed != 0);
  records->insert(records->end(), r.begin(), r.end());
  return true;
}

bool print_blobs(const uint8_t* b, size_t size, std::vector<std::string>* lines) {
  BlobsSettings s;
  if (!read_record(b, size, &s)) return false;
  char text[200];
  const int n = std::snprintf(
      text, sizeof text, "blobs n %d min_size %10.5f max_size %10.5f subsample %d method %d",
      int(s.count), double(s.minimum), double(s.maximum), int(s.subsample), int(s.method));
  if (s.seed != 0 && n > 0 && size_t(n) < sizeof text)
    std::snprintf(text + n, sizeof text - size_t(n), " seed %" PRId32, s.seed);
  lines->push_back(text);
  return true;
}

bool play_blobs(const uint8_t* bytes, size_t size, const sc::ScriptPlayback&) {
  BlobsSettings s;
  if (!read_record(bytes, size, &s)) return false;
  // A record without a seed takes a fresh one, as a run from the menu does.
  if (s.seed == 0) s.seed = random_next();
  g_settings = s;
  return played_ok(blobs_command(true));
}

constexpr sc::ScriptField kFields[] = {
    {.name = "n", .type = sc::ScriptFieldType::kInt16, .minimum = 1, .maximum = 30000, .label = 8},
    {.name = "min_size",
     .type = sc::ScriptFieldType::kFloat,
     .minimum = 0,
     .maximum = kSizeMaximum,
     .label = 9},
    {.name = "max_size",
     .type = sc::ScriptFieldType::kFloat,
     .minimum = 0,
     .maximum = kSizeMaximum,
     .label = 10},
    {.name = "subsample",
     .type = sc::ScriptFieldType::kInt16,
     .minimum = 1,
     .maximum = 30000,
     .label = 11},
    {.name = "method",
     .type = sc::ScriptFieldType::kInt16,
     .minimum = 1,
     .maximum = 3,
     .label = 99,
     .shown = sc::ScriptFieldShown::kChoices,
     .choices = 2},
    {.name = "seed", .type = sc::ScriptFieldType::kInt32, .label = 246},
};

// What each length of record describes: its first four, five or six fields.
constexpr sc::ScriptCommandDecl kOldest = sc::script_command(kRecordBlobs, std::span(kFields, 4));
constexpr sc::ScriptCommandDecl kNoSeed = sc::script_command(kRecordBlobs, std::span(kFields, 5));
constexpr sc::ScriptCommandDecl kFull = sc::script_command(kRecordBlobs, std::span(kFields, 6));

bool describe_blobs(const uint8_t* bytes, size_t size, int32_t base_position) {
  const sc::ScriptCommandDecl* decl = size >= size_t(kFullRecord)     ? &kFull
                                      : size >= size_t(kNoSeedRecord) ? &kNoSeed
                                                                      : &kOldest;
  return sc::describe_script_fields(*decl, bytes, size, base_position);
}

constexpr sc::ScriptCommandDecl kCommand = sc::script_command(kRecordBlobs, kFields,
                                                              {.parse = &parse_blobs,
                                                               .print = &print_blobs,
                                                               .describe = &describe_blobs,
                                                               .play = &play_blobs});

// --- The sources ------------------------------------------------------------------

layer* clipboard_image() {
  auto* l = dynamic_cast<layer*>(get_clipboard().content);
  return l != nullptr && l->kind == kFloaterPixel && l->colour_plane.IsValid() ? l : nullptr;
}

picture* clone_source() {
  picture* p = picture_globals().clone_source;
  return p != nullptr && p->colour_plane.IsValid() ? p : nullptr;
}

// The method the sources allow: the clipboard and the clone source fall back
// to the blobs' own colour when they have nothing to show.
int16_t usable_method(int16_t method) {
  if (method == kBlobsClipboard && clipboard_image() == nullptr) return kBlobsOwnColour;
  if (method == kBlobsCloneSource && clone_source() == nullptr) return kBlobsOwnColour;
  if (method < kBlobsClipboard || method > kBlobsCloneSource) return kBlobsOwnColour;
  return method;
}

// --- The kernel -------------------------------------------------------------------

struct Run {
  std::vector<Blob> blobs;
  int16_t method = kBlobsOwnColour;
  int32_t subsample = 1;
  // The target as it was, (0, 0) at the rectangle's top-left.
  SampleLayer before;
  TilePicture* copy = nullptr;
  int32_t width = 0, height = 0;
  // The canvas place of the rectangle's top-left, and the rectangle's own.
  int32_t canvas_left = 0, canvas_top = 0;
  int32_t left = 0, top = 0;
  // The blobs' content (methods 1 and 3).
  SampleLayer content;
  TilePicture* content_plane = nullptr;
  float content_w = 0, content_h = 0;
  // The blob each pixel of the row above and of this row fell in.
  std::vector<int32_t> above, here;
  int32_t last_row = -2;
};

uint32_t pixel_at(TilePicture* p, int32_t width, int32_t height, int32_t x, int32_t y) {
  return GetPicturePixel(p, int16_t(std::clamp(y, 0, height - 1)),
                         int16_t(std::clamp(x, 0, width - 1)));
}

// Whole pixels are numbered from their top-left corner here, half a pixel
// off the samplers' centres.
int32_t nearest_pixel(int32_t fixed) {
  return (fixed + 0x8000) >> 16;
}

uint32_t colour_at(const Run& run, const BlobHit& hit, bool single) {
  if (hit.index >= 0 && run.method == kBlobsOwnColour) return run.blobs[size_t(hit.index)].colour;
  if (hit.index >= 0) {
    if (single)
      return pixel_at(run.content_plane, run.content.width, run.content.height,
                      nearest_pixel(hit.x), nearest_pixel(hit.y));
    return sample_layer_bilinear(&run.content, hit.x, hit.y);
  }
  const int32_t x = hit.x - run.canvas_left * 65536, y = hit.y - run.canvas_top * 65536;
  if (single) return pixel_at(run.copy, run.width, run.height, nearest_pixel(x), nearest_pixel(y));
  return sample_layer_bilinear(&run.before, x + 0x8000, y + 0x8000);
}

uint32_t supersampled(const Run& run, float px, float py) {
  const int32_t s = run.subsample;
  uint32_t sum[3] = {0, 0, 0};
  for (int32_t j = 0; j < s; ++j)
    for (int32_t i = 0; i < s; ++i) {
      const float dx = (float(i) + 0.5f) / float(s) - 0.5f;
      const float dy = (float(j) + 0.5f) / float(s) - 0.5f;
      const BlobHit hit =
          map_through_blobs(run.blobs, run.content_w, run.content_h, px + dx, py + dy);
      const uint32_t c = colour_at(run, hit, true);
      for (int k = 0; k < 3; ++k) sum[k] += (c >> (8 * k)) & 0xFF;
    }
  const uint32_t n = uint32_t(s * s);
  uint32_t out = 0;
  for (int k = 0; k < 3; ++k) out |= ((sum[k] + n / 2) / n) << (8 * k);
  return out;
}

void apply_row(void* data, uint32_t* row, int32_t count, fx::ChannelMode, int16_t y, int16_t x) {
  Run& run = *static_cast<Run*>(data);
  if (y != run.last_row + 1) std::fill(run.above.begin(), run.above.end(), -1);
  const bool first_row = y == run.top;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t column = x + i - run.left;
    const float px = float(x + i - run.left + run.canvas_left);
    const float py = float(y - run.top + run.canvas_top);
    const BlobHit hit = map_through_blobs(run.blobs, run.content_w, run.content_h, px, py);
    const size_t c = size_t(column);
    run.here[c] = hit.index;
    // An edge between blobs (or a blob and the image) seen from the left
    // and from above is smoothed.
    const bool edge = (column > 0 && hit.index != run.here[c - 1]) ||
                      (!first_row && (hit.index != run.above[c] ||
                                      (column < run.width - 1 && hit.index != run.above[c + 1])));
    const uint32_t colour = edge ? supersampled(run, px, py) : colour_at(run, hit, false);
    row[i] = (row[i] & 0xFF000000u) | (colour & 0x00FFFFFFu);
  }
  std::swap(run.above, run.here);
  run.last_row = y;
}

// --- The dialog -------------------------------------------------------------------

bool run_dialog() {
  namespace menus = Quarn::Brushwerk::Menus;
  using Kind = bp::DialogItemKind;
  bp::ModalDialog dialog;
  dialog.resource_id = kBlobsDialog;
  dialog.title = "Blobs";
  dialog.items.push_back(bp::make_dialog_item(1, Kind::kButton, "OK"));
  dialog.items.push_back(bp::make_dialog_item(2, Kind::kButton, "Cancel"));
  const BlobsSettings& s = g_settings;
  char size_text[32];
  const auto real = [&](float v) {
    std::snprintf(size_text, sizeof size_text, "%g", double(v));
    return std::string(size_text);
  };
  const struct {
    int16_t item;
    const char* label;
    std::string value;
  } fields[] = {
      {kCountItem, "Number", std::to_string(s.count)},
      {kMinimumItem, "Minimum Size", real(s.minimum)},
      {kMaximumItem, "Maximum Size", real(s.maximum)},
      {kSubsampleItem, "Subsample", std::to_string(s.subsample)},
      {kSeedItem, "Seed", std::to_string(s.seed)},
  };
  int16_t label_item = 20;
  for (const auto& f : fields) {
    dialog.items.push_back(bp::make_dialog_item(label_item++, Kind::kStaticText, f.label));
    bp::DialogItem field = bp::make_dialog_item(f.item, Kind::kEditText, f.value);
    field.select_text = f.item == kCountItem;
    dialog.items.push_back(field);
  }
  bp::DialogChoice method;
  method.number = kMethodItem;
  method.texts = {"Clipboard", "Blob Colour", "Clone Source"};
  method.enabled = {clipboard_image() != nullptr, true, clone_source() != nullptr};
  method.chosen = usable_method(s.method) - 1;
  dialog.choices.push_back(method);
  dialog.items.push_back(bp::make_dialog_item(kMethodItem, Kind::kStaticText, "Fill With"));
  set_arrow_cursor();
  menus::disable_menus(true);
  bool ok = false;
  while (bp::RunModalDialog(dialog) == bp::ModalDialogResult::kConfirmed) {
    BlobsSettings edited = g_settings;
    float minimum = 0, maximum = 0;
    // In the items' order; the readers tell what is wrong and the dialog stays.
    if (!get_dialog_item_short(dialog.Find(kCountItem), &edited.count, 1, 30000) ||
        !get_dialog_item_single(dialog.Find(kMinimumItem), &minimum, float(kSizeMinimum),
                                float(kSizeMaximum), true) ||
        !get_dialog_item_single(dialog.Find(kMaximumItem), &maximum, float(kSizeMinimum),
                                float(kSizeMaximum), true) ||
        !get_dialog_item_short(dialog.Find(kSubsampleItem), &edited.subsample, 1, 30000) ||
        !get_dialog_item_int(dialog.Find(kSeedItem), &edited.seed, 0, 2147483647))
      continue;
    if (minimum > maximum) {
      show_status(Status::alert(kAlertMinimumAboveMaximum));
      continue;
    }
    edited.minimum = minimum;
    edited.maximum = maximum;
    if (const bp::DialogChoice* c = dialog.FindChoice(kMethodItem); c != nullptr && c->chosen >= 0)
      edited.method = int16_t(c->chosen + 1);
    g_settings = edited;
    ok = true;
    break;
  }
  menus::disable_menus(false);
  menus::update_menus();
  return ok;
}

}  // namespace blobs_detail

namespace bd = blobs_detail;

BlobsSettings& blobs_settings() {
  return bd::g_settings;
}

std::vector<Blob> make_blobs(const BlobsSettings& s, int32_t width, int32_t height, int32_t left,
                             int32_t top, uint32_t colour) {
  std::vector<Blob> blobs(size_t(std::max<int16_t>(s.count, 0)));
  random_state_a = {s.seed, 1};
  const auto next = [] { return double(random_next()) / 2147483647.0; };
  for (Blob& b : blobs) {
    const double a = next(), v = next(), c = next();
    const double r = c * (double(s.maximum) / 2 - double(s.minimum) / 2) + double(s.minimum) / 2;
    b.x = float(a * width + left);
    b.y = float(v * height + top);
    b.half_inverse = float(0.5 / r);
    b.radius_squared = float(r * r);
    b.colour = colour;
  }
  return blobs;
}

BlobHit map_through_blobs(const std::vector<Blob>& blobs, float source_w, float source_h, float x,
                          float y) {
  BlobHit hit;
  for (size_t i = 0; i < blobs.size(); ++i) {
    const Blob& b = blobs[i];
    const float dx = x - b.x, dy = y - b.y;
    const float d2 = dx * dx + dy * dy;
    if (d2 < b.radius_squared) {
      hit.index = int32_t(i);
      hit.x = int32_t((dx * b.half_inverse + 0.5f) * source_w);
      hit.y = int32_t((dy * b.half_inverse + 0.5f) * source_h);
      return hit;
    }
    const float pull = (d2 - b.radius_squared) / d2;
    x = b.x + dx * pull;
    y = b.y + dy * pull;
  }
  hit.x = int32_t(x * 65536.0f + 0.5f);
  hit.y = int32_t(y * 65536.0f + 0.5f);
  return hit;
}

Status blobs_command(bool replaying) {
  namespace menus = Quarn::Brushwerk::Menus;
  if (get_current_picture() == nullptr) return Status::from_code(kVXErrNotFound);
  bd::fx::EffectTarget t;
  Status status;
  if (!bd::fx::resolve_effect_target(!replaying, &t, &status))
    return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
  BlobsSettings& s = bd::g_settings;
  if (!replaying) {
    // Each run from the menu starts from a fresh seed the dialog shows.
    s.seed = random_next();
    if (!bd::run_dialog()) return Status::from_code(kVXErrUserCancelled);
    if (!bd::fx::resolve_effect_target(false, &t, &status)) return status;
  }
  s.count = std::clamp<int16_t>(s.count, 1, 30000);
  s.subsample = std::clamp<int16_t>(s.subsample, 1, 30000);
  s.method = bd::usable_method(s.method);
  const int32_t width = t.rect.right - t.rect.left, height = t.rect.bottom - t.rect.top;
  if (width <= 0 || height <= 0) return Status::success();
  bool cancelled = false;
  TilePicture* copy = copy_target_rows(t, bd::kProgressEntry, &cancelled);
  if (copy == nullptr) {
    if (cancelled) {
      clear_user_cancelled();
      return Status::from_code(kVXErrUserCancelled);
    }
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  bd::Run run;
  run.method = s.method;
  run.subsample = s.subsample;
  run.copy = copy;
  run.before = sample_layer_of(t.target);
  run.before.colour = copy;
  run.before.width = int16_t(width);
  run.before.height = int16_t(height);
  // The copy is the rectangle alone: it does not repeat as a pattern would.
  run.before.repeat_on = 0;
  run.width = width;
  run.height = height;
  run.left = t.rect.left;
  run.top = t.rect.top;
  run.canvas_left = t.canvas_rect.left;
  run.canvas_top = t.canvas_rect.top;
  if (picture* source = s.method == kBlobsClipboard     ? bd::clipboard_image()
                        : s.method == kBlobsCloneSource ? bd::clone_source()
                                                        : nullptr) {
    run.content = sample_layer_of(source);
    run.content_plane = source->colour_plane.GetPicture();
    run.content_w = float(source->width) * 65536.0f;
    run.content_h = float(source->height) * 65536.0f;
  }
  set_wait_cursor();
  run.blobs = make_blobs(s, width, height, run.canvas_left, run.canvas_top,
                         current_colour_slot().rgb & 0x00FFFFFFu);
  run.above.assign(size_t(width), -1);
  run.here.assign(size_t(width), -1);
  bd::fx::EffectRowRoutine routine;
  routine.apply_at = &bd::apply_row;
  routine.data = &run;
  routine.colour_only = true;
  Status done = bd::fx::run_effect_kernel(bd::kRecordBlobs, bd::kProgressEntry, routine);
  FreeTilePicture(copy);
  if (done.cancelled()) clear_user_cancelled();
  if (!done.ok()) return done;
  menus::update_menus();
  bd::record_blobs();
  return done;
}

void register_blobs() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_effect_entry_point("blobs_command", [](const menus::EffectArguments&) {
    const Status done = blobs_command(false);
    if (!done.ok() && !done.cancelled()) show_status(done);
    return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
  });
  bw::scriptcore::register_script_command_decl(bd::kCommand);
}

void reset_blobs_for_tests() {
  bd::g_settings = BlobsSettings{};
}

}  // namespace bw::effectsdialogs
