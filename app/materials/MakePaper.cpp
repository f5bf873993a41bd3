#include "app/materials/MakePaper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numeric>

#include "app/fileio/FileHelpers.h"
#include "app/materials/DialogSliders.h"
#include "app/materials/LibrarySelectors.h"
#include "app/materials/PaperCellShapes.h"
#include "app/materials/PaperCommands.h"
#include "app/materials/PaperLibraryFiles.h"
#include "app/materials/paper/PaperGrain.h"
#include "app/menus/MenuResources.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/services/Alerts.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/Tiles.h"

namespace bp = bw::platform;

namespace make_paper_detail {

constexpr int16_t kMakePaperNoMemory = 11;
constexpr int16_t kMakePaperTooLarge = 562;
// What one resource of a paper library can hold: the classic map keeps its
// data offsets in three bytes.
constexpr int64_t kLargestStoredItem = 0xFFFFFF;
constexpr int64_t kSynthesisReserve = 128000;
constexpr float kPi = 3.14159265358979323846f;
constexpr double kPiDouble = 3.14159265358979323846;
// The spacing slider runs from 1 to 100 pixels, the angle slider from 0 to
// pi (16.16), shown in degrees.
constexpr int32_t kLeastSpacing = 1 << 16;
constexpr int32_t kLargestSpacing = 100 << 16;
constexpr int32_t kLargestAngle = 205888;
constexpr int32_t kDegreesDivisor = 1143;

struct Lattice {
  int32_t a = 1, b = 0;
  int64_t n = 1, g = 1, p = 1;
};

Lattice lattice_of(float spacing, float angle) {
  Lattice l;
  l.a = round_half_away(double(spacing) * std::cos(double(angle)));
  l.b = round_half_away(double(spacing) * std::sin(double(angle)));
  if (l.a == 0 && l.b == 0) l.a = 1;
  l.n = int64_t(l.a) * l.a + int64_t(l.b) * l.b;
  l.g = int_gcd(l.a, l.b);
  l.p = l.n / l.g;
  return l;
}

int64_t floor_div64(int64_t x, int64_t y) {
  const int64_t q = x / y;
  return (x % y != 0 && (x < 0) != (y < 0)) ? q - 1 : q;
}

// One try at the request's angle; empty when the memory cannot be had.
std::vector<uint8_t> synthesize_once(const screen_request& r, SpotFunction f) {
  const Lattice l = lattice_of(r.spacing, r.angle);
  if (l.p > kLargestGrainColumns) return {};
  const int64_t wanted = 17 * l.n + 5 * l.p * l.p + kSynthesisReserve;
  if (!EnsureTileMemory(GetTileManager(), wanted)) return {};
  const auto p = size_t(l.p), n = size_t(l.n);
  // Cell places lie within the cell's bounding box, reach of at most
  // |a| + |b| from the origin either way.
  const int64_t reach = int64_t(std::abs(l.a)) + std::abs(l.b) + 1;
  const auto side = size_t(2 * reach + 1);
  std::vector<int32_t> pixel_class, place_class;
  std::vector<int16_t> places;
  std::vector<PaperCellRecord> records;
  std::vector<uint8_t> grey;
  try {
    pixel_class.resize(p * p);
    place_class.assign(side * side, -1);
    places.reserve(2 * n);
    records.resize(n);
    grey.resize(n + 1);
  } catch (const std::bad_alloc&) {
    return {};
  }
  const int64_t ag = l.a / l.g, bg = l.b / l.g;
  // Toward zero, as the halving of a negative sum must go.
  const int64_t m = (ag + bg) / 2;
  for (int64_t i = 0; i < l.p; ++i) {
    for (int64_t j = 0; j < l.p; ++j) {
      const int64_t s1 = l.g * m + l.a * i + l.b * j;
      const int64_t s2 = l.g * (ag - m - 1) - l.b * i + l.a * j;
      const int64_t k1 = floor_div64(s1, l.n), k2 = floor_div64(s2, l.n);
      const int64_t u = j - l.b * k1 - l.a * k2, v = i + l.b * k2 - l.a * k1;
      if (u < -reach || u > reach || v < -reach || v > reach) return {};
      int32_t& klass = place_class[size_t(v + reach) * side + size_t(u + reach)];
      if (klass < 0) {
        if (places.size() / 2 >= n) return {};
        klass = int32_t(places.size() / 2);
        places.push_back(int16_t(u));
        places.push_back(int16_t(v));
      }
      pixel_class[size_t(i) * p + size_t(j)] = klass;
    }
  }
  if (places.size() / 2 != n) return {};
  const double phi = std::atan2(double(l.b), double(l.a));
  const double root = std::sqrt(double(l.n));
  const double c = std::cos(phi) / root, s = std::sin(phi) / root;
  for (size_t k = 0; k < n; ++k) {
    const double u = places[2 * k] + 0.5, v = places[2 * k + 1] + 0.5;
    const float e = 2.0f * float(u * c - v * s) - 1.0f;
    const float fv = 2.0f * float(u * s + v * c) - 1.0f;
    records[k] = {uint32_t(k), f(e, fv), (e == 0.0f && fv == 0.0f) ? 0.0f : std::atan2(fv, e)};
  }
  sort_paper_cells(records);
  std::vector<uint8_t> rank_grey(n);
  for (size_t r = 0; r < n; ++r)
    rank_grey[size_t(records[r].index)] = uint8_t(256 * int64_t(r + 1) / int64_t(n + 1));
  std::vector<uint8_t> values(p * p);
  for (size_t i = 0; i < p * p; ++i) values[i] = rank_grey[size_t(pixel_class[i])];
  return make_paper_grain_item(int16_t(l.p), int16_t(l.p), values);
}

// --- The dialog ---------------------------------------------------------------

struct DialogState {
  DialogSlider spacing{.item = 4, .minimum = kLeastSpacing, .maximum = kLargestSpacing};
  DialogSlider angle{.item = 5, .maximum = kLargestAngle, .divisor = kDegreesDivisor};
  int16_t function = 1;
};

void draw_item(void* data, bp::ModalDialog&, int16_t item, bp::DialogCanvas& canvas) {
  auto* state = static_cast<DialogState*>(data);
  if (state == nullptr) return;
  if (item == state->spacing.item) draw_dialog_slider(state->spacing, canvas);
  if (item == state->angle.item) draw_dialog_slider(state->angle, canvas);
  if (item != 8) return;
  screen_request request{state->function, float(state->angle.value) / 65536.0f,
                         float(state->spacing.value) / 65536.0f};
  const std::vector<uint8_t> grain =
      synthesize_screen_grain(&request, spot_function(state->function));
  if (grain.size() <= kPaperGrainHeaderBytes) return;
  int16_t w = 0, h = 0;
  std::memcpy(&w, &grain[2], 2);
  std::memcpy(&h, &grain[4], 2);
  tile_pixmap_into_rect(grain.data() + kPaperGrainHeaderBytes, w, h, canvas);
}

void item_hit(void* data, bp::ModalDialog& dialog, int16_t item) {
  auto* state = static_cast<DialogState*>(data);
  if (state == nullptr) return;
  if (item == state->spacing.item) track_dialog_slider(state->spacing, dialog.click_h);
  if (item == state->angle.item) track_dialog_slider(state->angle, dialog.click_h);
  if (const bp::DialogChoice* pop = dialog.FindChoice(7); pop != nullptr && pop->chosen >= 0)
    state->function = int16_t(pop->chosen + 1);
  if (bp::DialogItem* ok = dialog.Find(1); ok != nullptr)
    ok->enabled = dialog.Find(3) != nullptr && !dialog.Find(3)->text.empty();
}

}  // namespace make_paper_detail

bool make_paper_dialog(std::string* name, make_paper_settings* settings) {
  using namespace make_paper_detail;
  DialogState state;
  state.spacing.value = std::clamp(int32_t(std::lround(double(settings->spacing) * 65536.0)),
                                   kLeastSpacing, kLargestSpacing);
  state.angle.value =
      std::clamp(int32_t(std::lround(double(settings->angle) * 65536.0)), 0, kLargestAngle);
  state.function = std::clamp(settings->function, kFirstSpotFunction, kLastSpotFunction);
  bp::ModalDialog dialog;
  dialog.resource_id = kMakePaperDialog;
  dialog.items.push_back(bp::make_dialog_item(1, bp::DialogItemKind::kButton));
  dialog.items.push_back(bp::make_dialog_item(2, bp::DialogItemKind::kButton));
  TVXStringUTF8 untitled;
  localized_string(1, 6, &untitled);
  bp::DialogItem field =
      bp::make_dialog_item(3, bp::DialogItemKind::kEditText, untitled.UTF8CString());
  field.select_text = true;
  dialog.items.push_back(field);
  for (int16_t number : {int16_t(4), int16_t(5), int16_t(8)}) {
    bp::DialogItem user = bp::make_dialog_item(number, bp::DialogItemKind::kUserItem);
    user.draw = &draw_item;
    dialog.items.push_back(user);
  }
  bp::DialogChoice functions;
  functions.number = 7;
  bp::MenuRef menu = Quarn::Brushwerk::Menus::GetMenu(kSpotFunctionMenu);
  for (int16_t i = 1; i <= kLastSpotFunction; ++i) {
    const std::string text = menu != nullptr ? bp::GetMenuItemText(menu, uint16_t(i)) : "";
    functions.texts.push_back(text.empty() ? std::to_string(i) : text);
  }
  if (menu != nullptr) bp::DisposeMenu(menu);
  functions.chosen = state.function - 1;
  dialog.choices.push_back(functions);
  dialog.item_hit = &item_hit;
  dialog.item_hit_data = &state;
  for (;;) {
    if (bp::RunModalDialog(dialog) != bp::ModalDialogResult::kConfirmed) return false;
    const std::string typed = WStringToSystemString(UTF8ToWString(dialog.Find(3)->text));
    if (typed.empty()) continue;
    if (typed.size() > kLongestPaperName) {
      run_stop_alert(kPaperNameTooLongAlert);
      continue;
    }
    *name = typed;
    settings->spacing = float(state.spacing.value) * (1.0f / 65536.0f);
    settings->angle = float(state.angle.value) * (1.0f / 65536.0f);
    settings->function = state.function;
    return true;
  }
}

using namespace make_paper_detail;

make_paper_settings& make_paper_state() {
  static make_paper_settings s;
  return s;
}

SpotFunction spot_function(int16_t function) {
  return paper_cell_shape(function);
}

int16_t round_half_away(double x) {
  const double r = x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5);
  return int16_t(std::clamp(r, -32768.0, 32767.0));
}

int32_t int_gcd(int32_t x, int32_t y) {
  int64_t a = std::abs(int64_t(x)), b = std::abs(int64_t(y));
  if (a == 0) return int32_t(b);
  if (b == 0) return int32_t(a);
  while (a != b) {
    if (a > b)
      a -= b;
    else
      b -= a;
  }
  return int32_t(a);
}

int64_t screen_period(float spacing, float angle) {
  return lattice_of(spacing, angle).p;
}

std::vector<uint8_t> synthesize_screen_grain(screen_request* request, SpotFunction function) {
  if (request == nullptr || function == nullptr) return {};
  const float quarter = kPi / 4.0f, half = kPi / 2.0f, three_quarters = 3.0f * kPi / 4.0f;
  for (;;) {
    std::vector<uint8_t> grain = synthesize_once(*request, function);
    if (!grain.empty()) return grain;
    const float t = request->angle;
    if (t == 0.0f || t == half) return {};
    // A quarter turn's diagonal steps down to 0, three quarters' to a right
    // angle; any other angle to the nearest eighth of a turn's multiple.
    const double d = double(t);
    if (t == quarter || d < kPiDouble / 8)
      request->angle = 0.0f;
    else if (t == three_quarters || (d >= 3 * kPiDouble / 8 && d < 5 * kPiDouble / 8))
      request->angle = half;
    else if (d < 3 * kPiDouble / 8)
      request->angle = quarter;
    else
      request->angle = three_quarters;
  }
}

Result<std::vector<uint8_t>> make_paper_grain(int16_t function, float spacing, float* angle) {
  make_paper_state().function = function;
  const SpotFunction f = spot_function(function);
  if (f == nullptr) return Status::from_code(kVXErrParameter);
  const int64_t p = screen_period(spacing, *angle);
  if (int64_t(kPaperGrainHeaderBytes) + p * p > kLargestStoredItem)
    return Status::alert(kMakePaperTooLarge, kVXErrMemoryFull);
  screen_request request{function, *angle, spacing};
  std::vector<uint8_t> grain = synthesize_screen_grain(&request, f);
  *angle = request.angle;
  if (grain.empty()) return Status::alert(kMakePaperNoMemory, kVXErrNoMemory);
  return grain;
}

Status make_paper() {
  if (bw::fileio::is_file_locked(user_paper_library_path())) {
    show_alert(kPaperLibraryLockedMessage);
    return Status::from_code(kVXErrUserCancelled);
  }
  make_paper_settings& settings = make_paper_state();
  std::string name;
  if (!make_paper_dialog(&name, &settings)) return Status::from_code(kVXErrUserCancelled);
  Result<std::vector<uint8_t>> grain =
      make_paper_grain(settings.function, settings.spacing, &settings.angle);
  if (!grain.ok()) return grain.status();
  if (Status added = add_paper_to_library(grain.value(), name, true, true); !added.ok())
    return added;
  refresh_paper_selector();
  refresh_paper_lists(true);
  return Status::success();
}

void tile_pixmap_into_rect(const uint8_t* grey, int32_t w, int32_t h, bp::DialogCanvas& canvas) {
  if (grey == nullptr || w <= 0 || h <= 0) return;
  const bp::RegionRect& r = canvas.bounds;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    const uint8_t* row = grey + size_t((y - r.top) % h) * size_t(w);
    // Runs of one grey are filled at once.
    int32_t x = r.left;
    while (x < r.right) {
      const uint8_t v = row[(x - r.left) % w];
      int32_t end = x + 1;
      while (end < r.right && row[(end - r.left) % w] == v) ++end;
      bp::FillDialogRect(canvas, {y, x, y + 1, end}, uint32_t(v) * 0x010101u);
      x = end;
    }
  }
}

void register_make_paper() {
  Quarn::Brushwerk::Menus::register_named_entry_point("run_make_paper_dialog", [](const auto&) {
    const Status made = make_paper();
    if (!made.ok() && !made.cancelled()) report_failure(made);
    return made.ok() ? 0 : Quarn::Brushwerk::Menus::kEntryCancelled;
  });
}

void reset_make_paper_for_tests() {
  make_paper_state() = make_paper_settings{};
}
