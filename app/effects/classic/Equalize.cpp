#include "app/effects/classic/Equalize.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/effects/classic/ToneTables.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/InterfaceState.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"

namespace bw::effectsclassic {
namespace equalize_detail {

using namespace bw::scriptcore;

EqualizeValues g_values;

// Rounded, as the histogram counts it (the dye and overlay effects
// truncate).
inline uint32_t rounded_luminance(uint32_t p) {
  return (30 * ((p >> 16) & 0xFF) + 59 * ((p >> 8) & 0xFF) + 11 * (p & 0xFF) + 50) / 100;
}

constexpr int32_t kRecordSize = 18;
constexpr int32_t kOldRecordSize = 16;

// The line's keywords, in the line's order, with their ranges.
struct Keyword {
  const char* name;
  int32_t minimum, maximum;
};
constexpr Keyword kKeywords[] = {
    {"black_point", 0, 255}, {"white_point", 0, 255}, {"gamma", 0, 300}, {"gamma_width", 50, 300}};

bool parse_equalize(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const char* start = line->line.c_str();
  const char* c = start + line->cursor;
  int16_t values[4] = {};
  for (size_t i = 0; i < 4; ++i) {
    int32_t v = 0;
    const ScriptTextError e = read_keyword_int(&c, kKeywords[i].name, &v);
    if (e != ScriptTextError::kNone && e != ScriptTextError::kOutOfRange) {
      line->detail = kKeywords[i].name;
      return fail_script_line(line, e);
    }
    values[i] = int16_t(std::clamp(v, kKeywords[i].minimum, kKeywords[i].maximum));
  }
  skip_blanks(&c);
  bool entire = false;
  if (!at_line_end(c)) {
    const char* word = c;
    while (!at_line_end(c) && *c != ' ' && *c != '\t') ++c;
    if (std::string(word, c) != "entire_image")
      return fail_script_line(line, ScriptTextError::kTextLeft);
    entire = true;
  }
  if (line_end_error(&c) != ScriptTextError::kNone)
    return fail_script_line(line, ScriptTextError::kTextLeft);
  line->cursor = size_t(c - start);
  if (records != nullptr) {
    std::vector<uint8_t> r(kRecordSize, 0);
    bw::platform::StoreBE16(r.data(), uint16_t(kRecordEqualize));
    bw::platform::StoreBE32(r.data() + 4, uint32_t(kRecordSize));
    bw::platform::StoreBE16(r.data() + 8, entire ? 1 : 0);
    for (size_t i = 0; i < 4; ++i)
      bw::platform::StoreBE16(r.data() + 10 + 2 * i, uint16_t(values[i]));
    records->insert(records->end(), r.begin(), r.end());
  }
  return true;
}

bool print_equalize(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  if (bytes == nullptr || (size != size_t(kRecordSize) && size != size_t(kOldRecordSize)))
    return false;
  auto at = [bytes](size_t offset) { return int(int16_t(bw::platform::LoadBE16(bytes + offset))); };
  const int width = size == size_t(kRecordSize) ? at(16) : 0;
  char text[160];
  std::snprintf(text, sizeof text,
                "equalize black_point %d white_point %d gamma %d gamma_width %d%s", at(10), at(12),
                at(14), width, at(8) != 0 ? " entire_image" : "");
  lines->push_back(text);
  return true;
}

bool play_equalize(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || (size != size_t(kRecordSize) && size != size_t(kOldRecordSize)))
    return false;
  auto at = [bytes](size_t offset) { return int16_t(bw::platform::LoadBE16(bytes + offset)); };
  const bool entire = at(8) != 0;
  g_values.black = std::clamp<int16_t>(at(10), 0, 255);
  g_values.white = std::clamp<int16_t>(at(12), 0, 255);
  g_values.gamma_position = at(14);
  if (size == size_t(kRecordSize)) g_values.gamma_width = at(16);
  const Status done = do_equalize(true, entire);
  if (done.ok() || done.cancelled()) return true;
  report_failure(done);
  return false;
}

// The script editor's view of the stored fields.
constexpr ScriptField kFields[] = {
    {.name = "entire_image",
     .type = ScriptFieldType::kCheck,
     .label = 109,
     .shown = ScriptFieldShown::kCheckBox},
    {.name = "black_point",
     .type = ScriptFieldType::kInt16,
     .minimum = 0,
     .maximum = 255,
     .label = 110},
    {.name = "white_point",
     .type = ScriptFieldType::kInt16,
     .minimum = 0,
     .maximum = 255,
     .label = 111},
    {.name = "gamma", .type = ScriptFieldType::kInt16, .minimum = 0, .maximum = 300, .label = 112},
    {.name = "gamma_width",
     .type = ScriptFieldType::kInt16,
     .minimum = 50,
     .maximum = 300,
     .optional = true,
     .label = 113},
};

constexpr ScriptCommandDecl kCommand =
    script_command(kRecordEqualize, kFields,
                   {.parse = &parse_equalize, .print = &print_equalize, .play = &play_equalize});

void record_equalize(bool entire) {
  uint8_t payload[10];
  bw::platform::StoreBE16(payload, entire ? 1 : 0);
  bw::platform::StoreBE16(payload + 2, uint16_t(g_values.black));
  bw::platform::StoreBE16(payload + 4, uint16_t(g_values.white));
  bw::platform::StoreBE16(payload + 6, uint16_t(g_values.gamma_position));
  bw::platform::StoreBE16(payload + 8, uint16_t(g_values.gamma_width));
  write_effect_record(kRecordEqualize, payload, sizeof payload);
}

}  // namespace equalize_detail

namespace eqd = equalize_detail;

EqualizeValues& equalize_values() {
  return eqd::g_values;
}

void equalize_points_from_histogram(const EqualizeHistogram& h, int16_t* black, int16_t* white) {
  int64_t total = 0;
  for (int32_t c : h.counts) total += c;
  const int64_t f = total / 100;
  int64_t running = 0;
  for (int i = 0; i < 256; ++i) {
    running += h.counts[i];
    if (running > f) {
      *black = int16_t(i);
      break;
    }
  }
  running = 0;
  for (int i = 255; i >= 0; --i) {
    running += h.counts[i];
    if (running > f) {
      *white = int16_t(i);
      break;
    }
  }
  if (*black == *white) {
    if (*black > 0)
      --*black;
    else
      ++*white;
  }
  if (*black >= *white) {
    *black = 0;
    *white = 255;
  }
}

bool equalize_histogram(EqualizeHistogram* out) {
  *out = EqualizeHistogram{};
  EffectTarget t;
  Status ignored;
  if (!resolve_effect_target(false, &t, &ignored)) return false;
  const int32_t width = t.rect.right - t.rect.left;
  std::vector<uint32_t> row;
  try {
    row.resize(size_t(std::max(width, 0)));
  } catch (const std::bad_alloc&) {
    return false;
  }
  TilePicture* pixels = colour_plane_of(t.target);
  const bool channel = t.mode == ChannelMode::kChannel;
  for (int32_t y = t.rect.top; y < t.rect.bottom; ++y) {
    const bool served = channel ? ReadByteRowIntoChannel(t.channel_plane, int16_t(y - t.channel_v),
                                                         int16_t(t.rect.left - t.channel_h),
                                                         int16_t(width), row.data(), 0, false)
                                : ReadPictureRow(pixels, y, t.rect.left, width, row.data());
    if (!served) return false;
    for (uint32_t p : row) ++out->counts[channel ? (p & 0xFF) : eqd::rounded_luminance(p)];
  }
  return true;
}

void build_equalize_table(const EqualizeValues& v, uint8_t table[256]) {
  const int32_t b = std::clamp<int32_t>(v.black, 0, 255);
  const int32_t w = std::clamp<int32_t>(v.white, b + 1 > 255 ? 255 : b + 1, 255);
  double c = 1.0;
  if (w - b - 1 != 0) {
    // A track of one pixel or none has no middle: the thumb is at its start.
    const int32_t track = std::max<int32_t>(v.gamma_width - 1, 1);
    int32_t m = b + (v.gamma_position * (w - b - 1) + (v.gamma_width - 1) / 2) / track;
    m = std::clamp(m, b + 1, w - 1);
    const double t = double(m - b) / double(w - b);
    c = -1.0 / (std::log(t) / std::log(2.0));
  }
  for (int32_t i = 0; i < 256; ++i) {
    if (i <= b) {
      table[i] = 0;
    } else if (i >= w) {
      table[i] = 255;
    } else {
      const double y = std::pow(double(i - b) / double(w - b), c) * 255.0 + 0.5;
      table[i] = uint8_t(std::clamp(std::trunc(y), 0.0, 255.0));
    }
  }
}

void update_equalize_preview() {
  const EqualizeValues& v = eqd::g_values;
  build_equalize_table(v, tone_curve_table());
  copy_tone_curve_to_display_tables();
  set_tone_tables_identity(v.black == 0 && v.white == 255 && v.gamma_value == 32768);
  canvas* document = get_current_picture();
  if (document != nullptr)
    inval_picture_rect(document, QDRect{0, 0, document->height, document->width});
}

Status equalize_kernel(bool entire_image) {
  build_equalize_table(eqd::g_values, tone_curve_table());
  copy_tone_curve_to_display_tables();
  canvas* document = get_current_picture();
  // The whole image: the selection is not consulted while the rows run.
  const uint8_t selection = document != nullptr ? document->selection_active : 0;
  if (entire_image && document != nullptr) document->selection_active = 0;
  Status done = run_effect_kernel(bw::scriptcore::kRecordEqualize, kEqualizeProgressEntry,
                                  EffectRowRoutine{&apply_tone_tables_row, nullptr});
  if (entire_image && document != nullptr) document->selection_active = selection;
  reset_tone_tables();
  return done;
}

Status do_equalize(bool replaying, bool entire_image) {
  EffectTarget target;
  Status status;
  if (!resolve_effect_target(!replaying, &target, &status)) return status;
  if (!replaying) {
    const EqualizeValues saved = eqd::g_values;
    EqualizeHistogram histogram;
    if (!equalize_histogram(&histogram)) return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
    equalize_points_from_histogram(histogram, &eqd::g_values.black, &eqd::g_values.white);
    const bool whole_canvas = target.as_layer == nullptr && target.whole && target.rect.top == 0 &&
                              target.rect.left == 0 &&
                              target.rect.bottom == target.document->height &&
                              target.rect.right == target.document->width;
    entire_image = whole_canvas;
    if (!run_equalize_dialog(&entire_image, !whole_canvas && target.as_layer == nullptr, &status)) {
      eqd::g_values = saved;
      reset_tone_tables();
      return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
    }
  }
  Status done = equalize_kernel(entire_image);
  if (done.cancelled()) clear_user_cancelled();
  if (done.ok()) eqd::record_equalize(entire_image);
  return done;
}

void register_equalize() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_effect_entry_point("equalize_command", [](const menus::EffectArguments&) {
    const Status done = do_equalize(false, false);
    if (!done.ok() && !done.cancelled()) show_status(done);
    return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
  });
  bw::scriptcore::register_script_command_decl(eqd::kCommand);
}

void reset_equalize_for_tests() {
  eqd::g_values = EqualizeValues{};
}

}  // namespace bw::effectsclassic
