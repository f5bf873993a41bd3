#include "app/views/dialogs/NewImageDialog.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/CommandConditions.h"
#include "app/services/CursorManager.h"
#include "app/services/DialogFields.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/InterfaceState.h"
#include "app/services/NumberFormat.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/ServiceSeams.h"
#include "app/services/StringTables.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/toolbox/dialogs.h"

namespace new_image_dialog_detail {
namespace {

namespace bp = bw::platform;

constexpr int16_t kTextTable = 1;
constexpr int16_t kSizeLabel = 522;
constexpr int16_t kMegabytes = 84;
constexpr int16_t kColourPrompt = 86;

constexpr double kFieldMinimum = 0.2;
constexpr double kSideMaximum = 100000.0;
constexpr double kResolutionMaximum = 10000.0;
constexpr int16_t kFramesMaximum = 32767;

// The units the two size menus offer, in menu order (item i is unit i+1).
// A percent has no reference size here and is not offered.
constexpr const char* kSizeUnitKeys[] = {"Pixels", "Inches", "Centimeters", "Points", "Picas"};
constexpr const char* kResolutionUnitKeys[] = {"Pixels per Inch", "Pixels per Centimeter"};

// The contents manager's files, asked each time (the workspace can change
// them); a file below 1 is none.
int16_t primary_file() {
  const auto get = services_shell_services().primary_resource_file;
  return get != nullptr ? get() : int16_t(-1);
}
int16_t settings_file() {
  const auto get = services_shell_services().settings_resource_file;
  return get != nullptr ? get() : int16_t(-1);
}

std::string section_text(const char* key) {
  return WStringToUTF8(GetStringTables().Lookup(L"New Image Dialog", UTF8ToWString(key)));
}

std::string numbered_text(int16_t index) {
  TVXStringUTF8 text;
  return localized_string(kTextTable, index, &text) ? text.UTF8String() : std::string();
}

int32_t fixed_16_16(double value) {
  return int32_t(std::trunc(value * 65536.0 + 0.5));
}

double round_half_away(double value) {
  return value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
}

// One run of the dialog: the values as the user edits them.
struct Run {
  bp::ModalDialog dialog;
  double ppi = 72.0;
  int16_t width_unit = 1, height_unit = 1, resolution_unit = 1;
  uint32_t paper = 0xFFFFFF;
  bool movie = false;
  int16_t frames = 1;
  double width_px = 0, height_px = 0;
  // Up and down arrows step the focused numeric field.
  EditControlHelper arrows;
  // The keyboard script numeric entry switched away from, to restore at
  // the end (kept only once it was switched).
  int16_t saved_script = 0;
  bool script_switched = false;
};

// Numbers are typed on the Roman keyboard: switches to it when another
// script took the keyboard (at the start, or while a field is typed in),
// keeping the script the user had.
void force_numeric_keyboard(Run& run) {
  int16_t previous = 0;
  if (!force_roman_keyboard(&previous)) return;
  run.saved_script = previous;
  run.script_switched = true;
}

int16_t size_unit_of_choice(int32_t chosen) {
  return int16_t(chosen + 1);
}
int16_t resolution_unit_of_choice(int32_t chosen) {
  return chosen == 0 ? int16_t(1) : int16_t(2);
}

double field_value(const Run& run, int16_t item) {
  double value = 0;
  const bp::DialogItem* it = run.dialog.Find(item);
  if (it != nullptr) parse_number_in_range(it->text, &value, 1.0, 0.0, false);
  return value;
}

// Computes the pixels from the fields and refreshes the size line and OK.
void refresh_size_line(Run& run) {
  const double ppi =
      resolution_unit_to_ppi(field_value(run, kNewImageResolution), run.resolution_unit);
  run.width_px = units_to_pixels(field_value(run, kNewImageWidth), run.width_unit, ppi);
  run.height_px = units_to_pixels(field_value(run, kNewImageHeight), run.height_unit, ppi);
  std::string line;
  const bool fits = new_image_size_line(run.width_px, run.height_px, &line);
  run.dialog.Find(kNewImageOK)->enabled = fits;
  run.dialog.Find(kNewImageSizeLine)->text = line;
  int16_t frames = 0;
  const bp::DialogItem* f = run.dialog.Find(kNewImageFrames);
  double typed = 0;
  if (parse_number_in_range(f->text, &typed, 1.0, double(kFramesMaximum), false))
    frames = int16_t(typed);
  if (frames > 0) run.frames = frames;
}

void set_kind(Run& run, bool movie) {
  run.movie = movie;
  run.dialog.Find(kNewImagePicture)->checked = !movie;
  run.dialog.Find(kNewImageMovie)->checked = movie;
}

void set_unit_text(bp::DialogItem* item, int16_t unit, double pixels, double ppi) {
  set_dialog_item_unit_value(item, unit, pixels_to_units(pixels, unit, ppi));
}

// A size unit pop-up changed: the field keeps its length in the new unit.
void change_size_unit(Run& run, int16_t popup, int16_t field, int16_t* unit) {
  const bp::DialogChoice* choice = run.dialog.FindChoice(popup);
  if (choice == nullptr || choice->chosen < 0) return;
  const int16_t fresh = size_unit_of_choice(choice->chosen);
  if (fresh == *unit) return;
  const double ppi =
      resolution_unit_to_ppi(field_value(run, kNewImageResolution), run.resolution_unit);
  const double pixels = units_to_pixels(field_value(run, field), *unit, ppi);
  *unit = fresh;
  bp::DialogItem* item = run.dialog.Find(field);
  set_unit_text(item, fresh, pixels, ppi);
  item->select_text = true;
}

void pick_paper(Run& run) {
  bp::RGBColor16 colour{uint16_t(((run.paper >> 16) & 0xFF) * 0x101),
                        uint16_t(((run.paper >> 8) & 0xFF) * 0x101),
                        uint16_t((run.paper & 0xFF) * 0x101)};
  if (bp::PickColor(numbered_text(kColourPrompt), colour) != bp::PickerOutcome::kChosen) return;
  run.paper = (uint32_t(colour.red >> 8) << 16) | (uint32_t(colour.green >> 8) << 8) |
              uint32_t(colour.blue >> 8);
}

void item_hit(void* data, bp::ModalDialog&, int16_t item) {
  Run& run = *static_cast<Run*>(data);
  switch (item) {
    case kNewImageWidthUnit:
      change_size_unit(run, kNewImageWidthUnit, kNewImageWidth, &run.width_unit);
      break;
    case kNewImageHeightUnit:
      change_size_unit(run, kNewImageHeightUnit, kNewImageHeight, &run.height_unit);
      break;
    case kNewImageResolutionUnit:
      // The number stays and is read in the new unit.
      if (const bp::DialogChoice* c = run.dialog.FindChoice(item); c != nullptr && c->chosen >= 0)
        run.resolution_unit = resolution_unit_of_choice(c->chosen);
      break;
    case kNewImageWidthLabel:
    case kNewImageHeightLabel:
    case kNewImageResolutionLabel:
      run.dialog.focus = int16_t(item - kNewImageWidthLabel + kNewImageWidth);
      run.dialog.Find(run.dialog.focus)->select_text = true;
      break;
    case kNewImagePicture:
      set_kind(run, false);
      break;
    case kNewImageMovie:
    case kNewImageFrames:
      set_kind(run, true);
      break;
    case kNewImageFramesLabel:
      run.dialog.focus = kNewImageFrames;
      run.dialog.Find(kNewImageFrames)->select_text = true;
      set_kind(run, true);
      break;
    case kNewImageSwatch:
      pick_paper(run);
      break;
    default:
      break;
  }
  refresh_size_line(run);
}

// The swatch (16) filled with the paper colour inside its frame; the two
// group boxes (17, 19) titled with the text of the item after them.
void draw_item(void* data, bp::ModalDialog& dialog, int16_t item, bp::DialogCanvas& canvas) {
  const Run& run = *static_cast<const Run*>(data);
  const bp::RegionRect& r = canvas.bounds;
  switch (item) {
    case kNewImageSwatch:
      bp::FillDialogRect(canvas, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, run.paper);
      bp::FrameDialogRect(canvas, r, 0x000000);
      break;
    case kNewImageSizeBox:
    case kNewImageKindBox: {
      const bp::DialogItem* title = dialog.Find(int16_t(item + 1));
      bp::DrawDialogGroupBox(canvas, r, title != nullptr ? title->text : std::string());
      break;
    }
    default:
      break;
  }
}

// Up and down arrows in a numeric field step it (the size fields in pixels
// at the resolution typed so far) and count as a hit on it.
bool filter_event(void* data, bp::ModalDialog& dialog, const bp::EventRecord& event,
                  int16_t* item) {
  Run& run = *static_cast<Run*>(data);
  if (event.what != bp::kKeyDownEvent && event.what != bp::kAutoKeyEvent) return false;
  const int16_t field = dialog.focus;
  if (field != kNewImageWidth && field != kNewImageHeight && field != kNewImageResolution &&
      field != kNewImageFrames)
    return false;
  force_numeric_keyboard(run);
  run.ppi = resolution_unit_to_ppi(field_value(run, kNewImageResolution), run.resolution_unit);
  if (!run.arrows.OnArrowKey(field, event)) return false;
  *item = field;
  return true;
}

void add_arrow_fields(Run& run) {
  run.arrows.SetDialog(&run.dialog);
  run.arrows.AddFloatField(kNewImageWidth, kFieldMinimum, kSideMaximum, 1.0, &run.width_unit,
                           &run.ppi);
  run.arrows.AddFloatField(kNewImageHeight, kFieldMinimum, kSideMaximum, 1.0, &run.height_unit,
                           &run.ppi);
  run.arrows.AddFloatField(kNewImageResolution, kFieldMinimum, kResolutionMaximum, 1.0);
  run.arrows.AddIntField(kNewImageFrames, 1, kFramesMaximum, 1);
}

void build_items(Run& run, double width_px, double height_px) {
  using K = bp::DialogItemKind;
  auto& items = run.dialog.items;
  items.push_back(bw::platform::make_dialog_item(
      kNewImageOK, K::kStaticText, WStringToUTF8(GetStringTables().Lookup(L"Dialogs", L"OK"))));
  items.push_back(bw::platform::make_dialog_item(
      kNewImageCancel, K::kStaticText,
      WStringToUTF8(GetStringTables().Lookup(L"Dialogs", L"Cancel"))));
  items.push_back(bw::platform::make_dialog_item(kNewImageWidth, K::kEditText));
  items.push_back(bw::platform::make_dialog_item(kNewImageHeight, K::kEditText));
  items.push_back(bw::platform::make_dialog_item(kNewImageResolution, K::kEditText));
  items.push_back(
      bw::platform::make_dialog_item(kNewImageWidthLabel, K::kStaticText, section_text("Width")));
  items.push_back(
      bw::platform::make_dialog_item(kNewImageHeightLabel, K::kStaticText, section_text("Height")));
  items.push_back(bw::platform::make_dialog_item(kNewImageResolutionLabel, K::kStaticText,
                                                 section_text("Resolution")));
  items.push_back(
      bw::platform::make_dialog_item(kNewImagePicture, K::kCheckBox, section_text("Picture")));
  items.push_back(
      bw::platform::make_dialog_item(kNewImageMovie, K::kCheckBox, section_text("Movie")));
  items.push_back(bw::platform::make_dialog_item(kNewImageFrames, K::kEditText));
  items.push_back(
      bw::platform::make_dialog_item(kNewImageFramesLabel, K::kStaticText, section_text("Frames")));
  items.push_back(bw::platform::make_dialog_item(kNewImageSwatch, K::kUserItem));
  items.push_back(bw::platform::make_dialog_item(kNewImageSizeBox, K::kUserItem));
  items.push_back(
      bw::platform::make_dialog_item(kNewImageSizeLine, K::kStaticText, numbered_text(kSizeLabel)));
  items.push_back(bw::platform::make_dialog_item(kNewImageKindBox, K::kUserItem));
  items.push_back(
      bw::platform::make_dialog_item(kNewImageKindTitle, K::kStaticText, section_text("Kind")));
  for (int16_t n : {kNewImageSwatch, kNewImageSizeBox, kNewImageKindBox})
    run.dialog.Find(n)->draw = &draw_item;
  // The group boxes draw these as their titles.
  for (int16_t n : {kNewImageSizeLine, kNewImageKindTitle}) run.dialog.Find(n)->hidden = true;

  const auto choice = [](int16_t number, const auto& keys, int32_t chosen) {
    bp::DialogChoice c;
    c.number = number;
    for (const char* key : keys) c.texts.push_back(section_text(key));
    c.chosen = chosen >= 0 && chosen < int32_t(c.texts.size()) ? chosen : -1;
    return c;
  };
  run.dialog.choices.push_back(choice(kNewImageWidthUnit, kSizeUnitKeys, run.width_unit - 1));
  run.dialog.choices.push_back(choice(kNewImageHeightUnit, kSizeUnitKeys, run.height_unit - 1));
  run.dialog.choices.push_back(
      choice(kNewImageResolutionUnit, kResolutionUnitKeys, run.resolution_unit == 1 ? 0 : 1));

  set_unit_text(run.dialog.Find(kNewImageWidth), run.width_unit, width_px, run.ppi);
  set_unit_text(run.dialog.Find(kNewImageHeight), run.height_unit, height_px, run.ppi);
  set_dialog_item_float1(run.dialog.Find(kNewImageResolution),
                         ppi_to_resolution_unit(run.ppi, run.resolution_unit));
  set_dialog_item_int(run.dialog.Find(kNewImageFrames), run.frames);
  set_kind(run, run.movie);
  run.dialog.Find(kNewImageWidth)->select_text = true;
}

// Every field readable and within its limits (each refusal shows its alert).
bool fields_valid(Run& run) {
  double value = 0;
  int16_t frames = 0;
  return get_dialog_item_float(run.dialog.Find(kNewImageWidth), &value, kFieldMinimum, kSideMaximum,
                               true) &&
         get_dialog_item_float(run.dialog.Find(kNewImageHeight), &value, kFieldMinimum,
                               kSideMaximum, true) &&
         get_dialog_item_float(run.dialog.Find(kNewImageResolution), &value, kFieldMinimum,
                               kResolutionMaximum, true) &&
         get_dialog_item_short(run.dialog.Find(kNewImageFrames), &frames, 1, kFramesMaximum);
}

}  // namespace
}  // namespace new_image_dialog_detail

using namespace new_image_dialog_detail;
using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

std::array<uint8_t, kNewImageDefaultsSize> pack_new_image_defaults(const NewImageDefaults& d) {
  std::array<uint8_t, kNewImageDefaultsSize> b{};
  StoreBE32(&b[0], uint32_t(fixed_16_16(d.width)));
  StoreBE32(&b[4], uint32_t(fixed_16_16(d.height)));
  StoreBE16(&b[8], 1);
  StoreBE16(&b[10], 1);
  StoreBE32(&b[12], uint32_t(fixed_16_16(d.resolution)));
  StoreBE16(&b[16], uint16_t(d.resolution_unit));
  StoreBE32(&b[18], d.paper);
  return b;
}

NewImageDefaults unpack_new_image_defaults(const uint8_t* b) {
  NewImageDefaults d;
  d.width = int32_t(LoadBE32(b)) / 65536.0;
  d.height = int32_t(LoadBE32(b + 4)) / 65536.0;
  d.resolution = int32_t(LoadBE32(b + 12)) / 65536.0;
  d.resolution_unit = int16_t(LoadBE16(b + 16));
  d.paper = LoadBE32(b + 18);
  return d;
}

bool read_new_image_defaults(int16_t file, NewImageDefaults* out) {
  TVXResourceMap* map = file > 0 ? ResourceMapOf(file) : nullptr;
  if (map == nullptr) return false;
  // Straight from the map: the disk bytes, whatever flippers the resource
  // reader runs.
  TVXResource* res = nullptr;
  if (map->Get(kNewImageDefaultsType, kNewImageDefaultsId, &res, true) != kVXNoErr ||
      res == nullptr)
    return false;
  const bool whole = res->Size() == kNewImageDefaultsSize && res->Data() != nullptr;
  if (whole && out != nullptr)
    *out = unpack_new_image_defaults(static_cast<const uint8_t*>(res->Data()));
  res->Release();
  return whole;
}

bool current_new_image_preset(NewImageDefaults* out) {
  return read_new_image_defaults(primary_file(), out) ||
         read_new_image_defaults(settings_file(), out);
}

void take_new_image_preset() {
  NewImageDefaults preset;
  if (!current_new_image_preset(&preset)) return;
  // A damaged record must not give new documents a resolution the user
  // could never have typed.
  if (!(preset.resolution >= kFieldMinimum && preset.resolution <= kResolutionMaximum)) return;
  bw::views::new_document_defaults().resolution = preset.resolution;
}

bool write_new_image_defaults(int16_t file, const NewImageDefaults& d) {
  TVXResourceMap* map = file > 0 ? ResourceMapOf(file) : nullptr;
  if (map == nullptr) return false;
  const auto bytes = pack_new_image_defaults(d);
  const bool put = put_resource_bytes(map, kNewImageDefaultsType, kNewImageDefaultsId,
                                      TVXString255(), bytes.data(), uint32_t(bytes.size()));
  return put && map->Update() == kVXNoErr;
}

double pixels_per_inch_to_ppi(double value) {
  return value;
}
double pixels_per_cm_to_ppi(double value) {
  return value * 2.54;
}
double ppi_to_pixels_per_inch(double ppi) {
  return ppi;
}
double ppi_to_pixels_per_cm(double ppi) {
  return ppi / 2.54;
}
double resolution_unit_to_ppi(double value, int16_t resolution_unit) {
  return resolution_unit == 1 ? pixels_per_inch_to_ppi(value) : pixels_per_cm_to_ppi(value);
}
double ppi_to_resolution_unit(double ppi, int16_t resolution_unit) {
  return resolution_unit == 1 ? ppi_to_pixels_per_inch(ppi) : ppi_to_pixels_per_cm(ppi);
}

bool new_image_size_line(double width, double height, std::string* line) {
  std::string text = numbered_text(kSizeLabel);
  const bool fits =
      width >= 1 && width <= kLargestPictureSide && height >= 1 && height <= kLargestPictureSide;
  if (fits) {
    const uint64_t bytes = uint64_t(round_half_away(width)) * uint64_t(round_half_away(height)) * 4;
    constexpr uint64_t kKilo = 1024, kMega = kKilo * kKilo;
    if (bytes < kMega)
      text += std::to_string((bytes + kKilo - 1) / kKilo) + section_text("Kilobytes");
    else
      text += std::to_string((bytes + kMega - 1) / kMega) + numbered_text(kMegabytes);
  }
  if (line != nullptr) *line = text;
  return fits;
}

int16_t run_new_image_dialog(int16_t& width, int16_t& height, double& resolution,
                             int16_t& width_unit, int16_t& height_unit, int16_t& resolution_unit,
                             uint32_t& paper, bool& movie, int16_t& frames, TVXStringUTF8& name,
                             bool keep_values) {
  SetCursorById(-1, false, nullptr);
  Run run;
  run.dialog.resource_id = kNewImageDialogId;
  double width_px = width, height_px = height;
  run.ppi = resolution;
  run.width_unit = width_unit;
  run.height_unit = height_unit;
  run.resolution_unit = resolution_unit;
  run.paper = paper;
  if (!keep_values) {
    NewImageDefaults stored;
    if (current_new_image_preset(&stored)) {
      width_px = stored.width;
      height_px = stored.height;
      run.ppi = stored.resolution;
      run.resolution_unit = stored.resolution_unit;
      run.paper = stored.paper;
    }
    run.width_unit = run.height_unit = general_unit_preference();
  }
  run.movie = movie;
  run.frames = frames;
  build_items(run, width_px, height_px);
  run.dialog.item_hit = &item_hit;
  run.dialog.item_hit_data = &run;
  run.dialog.filter = &filter_event;
  add_arrow_fields(run);
  refresh_size_line(run);

  Quarn::Brushwerk::Menus::disable_menus(true);
  force_numeric_keyboard(run);
  bp::ModalDialogResult result = bp::RunModalDialog(run.dialog);
  // A field that cannot be read keeps the dialog up (after its alert).
  while (result == bp::ModalDialogResult::kConfirmed && !fields_valid(run)) {
    refresh_size_line(run);
    result = bp::RunModalDialog(run.dialog);
  }
  if (run.script_switched) restore_keyboard_script(run.saved_script);
  Quarn::Brushwerk::Menus::disable_menus(false);
  if (result != bp::ModalDialogResult::kConfirmed) return 0;
  refresh_size_line(run);
  // OK is off outside the picture limits; a runner that pressed it anyway
  // gets nothing made.
  if (!run.dialog.Find(kNewImageOK)->enabled) return 0;

  const double ppi =
      resolution_unit_to_ppi(field_value(run, kNewImageResolution), run.resolution_unit);
  width = int16_t(round_half_away(run.width_px));
  height = int16_t(round_half_away(run.height_px));
  resolution = ppi;
  width_unit = run.width_unit;
  height_unit = run.height_unit;
  resolution_unit = run.resolution_unit;
  paper = run.paper;
  movie = run.movie;
  frames = run.frames;
  name.AssignUTF8(bw::views::default_document_name().c_str());
  if (!keep_values)
    write_new_image_defaults(primary_file(), NewImageDefaults{run.width_px, run.height_px, ppi,
                                                              run.resolution_unit, run.paper});
  return 1;
}

int16_t run_new_image_dialog_for_file_new(NewDocumentSettings* settings, uint32_t* paper,
                                          std::string* name) {
  if (settings == nullptr || paper == nullptr || name == nullptr) return -1;
  if (IsFeatureEnabled("FileNewDialog")) return -1;
  const uint32_t shown = bw::platform::ShownDialogCount();
  TVXStringUTF8 chosen;
  const int16_t answer =
      run_new_image_dialog(settings->width, settings->height, settings->resolution,
                           settings->width_unit, settings->height_unit, settings->resolution_unit,
                           *paper, settings->movie, settings->frames, chosen, false);
  if (answer == 0 && bw::platform::ShownDialogCount() == shown) return -1;
  if (answer == 1) *name = chosen.UTF8String();
  return answer;
}
