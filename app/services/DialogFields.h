// The numeric toolkit of the older core's modal dialogs: reading numbers
// typed into text items with range checks and alerts, writing lengths in a
// unit, converting between pixels and the units a user can choose, the
// placement of a dialog on the display, and arrow-key stepping of numeric
// fields (EditControlHelper).
//
// Rejected input shows numbered message 12 (not a number), 13 (outside the
// limits) or 87 (a character that cannot belong to a number) of table 1,
// only when the caller asks for alerts and the limits are ordered (minimum
// <= maximum): limits given the other way round parse silently without a
// range check. Numbers are read and written the same in every locale; only
// the user's decimal separator is honoured. Main thread only.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"

// Unit codes as documents and dialogs store them.
enum FieldUnit : int16_t {
  kFieldUnitPixels = 1,
  kFieldUnitInches = 2,
  kFieldUnitCentimetres = 3,
  kFieldUnitPoints = 4,  // the printer's point, 1/72.27 inch
  kFieldUnitPicas = 5,   // 12 printer's points
  kFieldUnitDoubleInches = 6,
  kFieldUnitPercent = 7,  // of a reference length
};

// Pixels per unit at `resolution` pixels per inch (percent: of `reference`
// pixels); 0 for a code that converts nothing.
double pixels_per_unit(int16_t unit, double resolution, double reference);
// value x pixels per unit; any other unit code leaves the value unchanged.
double units_to_pixels(double value, int16_t unit, double resolution, double reference = 0.0);
// pixels / pixels per unit; unchanged for another code or a zero scale.
double pixels_to_units(double pixels, int16_t unit, double resolution, double reference = 0.0);
float deg_to_rad(float degrees);
float rad_to_deg(float radians);

// Reads `text` as a number in [minimum, maximum] (no range check when
// maximum < minimum). Leading spaces are skipped; an empty rest reads as 0.
// Digits, '+', '-', '.', 'E', 'e', '%' and the user's decimal separator may
// occur; any other character gives alert 87. `out` changes only on success.
bool parse_number_in_range(std::string_view text, double* out, double minimum, double maximum,
                           bool alert);
bool get_dialog_item_float(const bw::platform::DialogItem* item, double* out, double minimum,
                           double maximum, bool alert);
bool get_dialog_item_single(const bw::platform::DialogItem* item, float* value, float minimum,
                            float maximum, bool alert);
// Whole numbers: digits, spaces, and '-' before the first digit, with at
// least one digit (else alert 12); outside the ordered limits alert 13. The
// 16-bit form checks the number before narrowing it.
bool get_dialog_item_short(const bw::platform::DialogItem* item, int16_t* out, int16_t minimum,
                           int16_t maximum);
bool get_dialog_item_int(const bw::platform::DialogItem* item, int32_t* out, int32_t minimum,
                         int32_t maximum);
// The item's number without checks or alerts; 0 when none can be read.
double get_dialog_item_double(const bw::platform::DialogItem* item);
// Pixels as a whole number (half away from zero), other units with up to
// three decimals and at least one ("2.5", "2.0"), in the user's separator.
void set_dialog_item_unit_value(bw::platform::DialogItem* item, int16_t unit, double value);

// Where a dialog of `width` x `height` goes on a display: centred
// horizontally, its top at `percent` of the free height.
struct DialogPlacement {
  int32_t left = 0, top = 0;
};
DialogPlacement dialog_position(int32_t display_left, int32_t display_top, int32_t display_width,
                                int32_t display_height, int32_t width, int32_t height,
                                int32_t percent);

// The helper's refusals, as plain text.
struct EditControlError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Arrow-key stepping of a dialog's numeric fields. Limits and steps of unit
// fields are in pixels; the text is in the unit the caller's unit variable
// names when the key is pressed. The unit and resolution variables belong to
// the caller and must outlive the helper.
class EditControlHelper {
 public:
  explicit EditControlHelper(bw::platform::ModalDialog* dialog = nullptr) : dialog_(dialog) {}
  virtual ~EditControlHelper() = default;

  void SetDialog(bw::platform::ModalDialog* dialog) { dialog_ = dialog; }
  void AddIntField(int16_t item, int32_t minimum, int32_t maximum, int32_t step);
  void AddFloatField(int16_t item, double minimum, double maximum, double step,
                     int16_t* unit = nullptr, double* resolution = nullptr);
  // Up arrow (key code 126) adds the step, down arrow (125) takes it away,
  // within the limits: true when the key was taken.
  bool OnArrowKey(int16_t item, const bw::platform::EventRecord& event);

 private:
  // A field's kind: none yet, floating point, integer.
  static constexpr uint8_t kFieldNone = 0, kFieldFloat = 1, kFieldInt = 2;
  struct Field {
    int16_t item = 0;
    uint8_t kind = kFieldNone;
    int16_t* unit = nullptr;
    double* resolution = nullptr;
    double float_min = 0, float_max = 0, float_step = 0;
    int32_t int_min = 0, int_max = 0, int_step = 0;
  };
  Field& AddNewItem(int16_t item);
  bool HandleUpDownArrows(const Field& field, const bw::platform::EventRecord& event);

  bw::platform::ModalDialog* dialog_;
  std::vector<Field> fields_;
};

// Key codes of the arrow keys in a key event's message (bits 8-15).
inline constexpr uint8_t kUpArrowKeyCode = 126;
inline constexpr uint8_t kDownArrowKeyCode = 125;
