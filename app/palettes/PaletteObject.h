// The older palettes' objects: the base every kind of palette object shares
// (its record, hit testing, following a growing palette, redrawing and the
// typed value protocol) and the table of kind codes with the size of each
// kind's packed record.
//
// An object is read from a compiled palette (app/palettes/CompiledPalette.h)
// as a 76-byte header followed by its kind's record. The push button (kind
// 12) is built here; other kinds register their maker
// (register_palette_object_kind). An object of a kind without one keeps its
// record's bytes as read, so that packing writes it back unchanged, and
// behaves as the base: it draws nothing, takes no click, answers the arrow
// cursor and holds no value.
//
// Rectangles are in the palette window's coordinates. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/databinding/PaletteServices.h"
#include "app/document/palettes/PaletteObjectRecords.h"
#include "app/menus/PaletteCommands.h"
#include "platform/os/signals.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/qd.h"
#include "platform/toolbox/surface.h"

struct legacy_palette;
struct compiled_palette_state;
struct palette_radio_group;

// Flag bits the base and the palette windows read.
inline constexpr uint32_t kObjectBottomFollows = 0x100;
inline constexpr uint32_t kObjectTopFixed = 0x200;
inline constexpr uint32_t kObjectRightFollows = 0x400;
inline constexpr uint32_t kObjectLeftFixed = 0x800;
// A slider shown as a numeric edit field.
inline constexpr uint32_t kObjectEditForm = 0x1000;
inline constexpr uint32_t kObjectPressed = 0x200000;
// Only objects with it take clicks.
inline constexpr uint32_t kObjectTakesClicks = 0x8000000;

inline constexpr size_t kPaletteObjectHeaderSize = 76;

// Where the objects of a palette window draw while it is updated: the
// off-screen buffer of the update, and the window point (local) that the
// buffer's top-left pixel shows. The window drawing asks every object in
// list order, in phase kPaletteDrawPhase.
struct PaletteDrawTarget {
  bw::platform::Surface* buffer = nullptr;
  int32_t left = 0;
  int32_t top = 0;
};
// The window asks the objects in three phases, each over the whole list:
// shadows, then pixels into the buffer, then controls and text.
inline constexpr int16_t kPaletteShadowPhase = 1;
inline constexpr int16_t kPalettePixelPhase = 2;
inline constexpr int16_t kPaletteDrawPhase = 3;
// A push button that listens to a data source carries this flag.
inline constexpr uint32_t kObjectListensToSource = 0x10000;

// Kind codes with a role outside their own object.
inline constexpr int16_t kSliderKind = 8;
inline constexpr int16_t kPushButtonKind = 12;
inline constexpr int16_t kPanelHostKind = 20;
inline constexpr int16_t kEditTextKind = 27;
inline constexpr int16_t kScoreCardKind = 28;
inline constexpr int16_t kDocumentControlKind = 31;

// The bytes of a kind's packed record after the header; -1 for a code no
// kind has (10, 14-16, outside 1-31) and for the score card, which is never
// read from a palette. A slider in its edit form (kObjectEditForm) is read
// from the slider's 222 bytes too; it becomes an edit field (kind 27),
// which packs 200.
int32_t palette_kind_record_size(int16_t kind, uint32_t flags);

// A length-prefixed text of `capacity` bytes (the length byte included) as
// a string, the length clamped to the capacity.
std::string counted_text(const uint8_t* bytes, size_t capacity);
// The same text (system encoding) as wide characters, for drawing.
std::wstring counted_wide_text(const uint8_t* counted, size_t capacity);

// The value protocol (HasFixedValue, SetShortValue ...), the command name a
// control runs (CommandName) and enabling (SetEnabled) are those of
// PaletteValueObject, through which the data sources and the commands reach
// the object; the base holds no value and runs no command.
class palette_obj_base : public palette_object,
                         public Quarn::Brushwerk::DataBinding::PaletteValueObject {
 public:
  palette_obj_base() = default;
  // An attached command stops following its enabling state first, so no
  // data source keeps the object after it is gone.
  ~palette_obj_base() override;

  // The 76-byte header, big-endian. A name of the single character CR
  // reads as empty; an object without anchor flags stays where it is
  // (left and top fixed).
  void read_header(const uint8_t* stored);
  void write_header(uint8_t* stored) const;

  // --- The object interface; each base answer is the default of a kind
  // that does not override it. ---
  // A mouse-down inside the object (point in window coordinates); true
  // when the object took it.
  virtual bool click(const bw::platform::EventRecord& /*event*/, int32_t /*h*/, int32_t /*v*/) {
    return false;
  }
  virtual bool key_down(const bw::platform::EventRecord& /*event*/) { return false; }
  virtual int32_t record_size() const { return 0; }
  // Appends the kind's record (big-endian) to `out`.
  virtual void write_record(std::vector<uint8_t>& /*out*/) const {}
  // Reads the kind's record of record_size() bytes.
  virtual void read_record(std::span<const uint8_t> /*stored*/) {}
  virtual bool label_hits() const { return false; }
  virtual bool hit_test(int32_t h, int32_t v) const;
  virtual palette_obj_base* object_at(int32_t h, int32_t v) {
    return hit_test(h, v) ? this : nullptr;
  }
  virtual void grow(int16_t dh, int16_t dv);
  virtual bool redraw(bool now) { return redraw_rect(now, frame); }
  // Nothing for an object without a palette or one on a state that is not
  // shown; `now` draws at once (palette_object_draw_now), else the rect is
  // invalidated in a visible window. True when it drew or invalidated.
  bool redraw_rect(bool now, const QDRect& rect);
  // -1: the arrow.
  virtual int16_t cursor_id(const bw::platform::EventRecord& /*event*/) const { return -1; }
  virtual void attach(legacy_palette* palette) { palette_ = palette; }
  virtual bool claims_option_click(const bw::platform::EventRecord& /*event*/) const {
    return false;
  }
  virtual void palette_shown(bool /*shown*/) {}
  // Ends the editing of a text field, keeping (commit) or dropping the text.
  virtual void end_text_editing(bool /*commit*/) {}
  // The kind's help-text field (its tooltip); empty for a kind whose record
  // is kept as read.
  virtual std::string help_field() const { return {}; }
  // Draws the object where `area` (window coordinates) meets it into the
  // target, in `phase` (the kinds draw in kPaletteDrawPhase); true when it
  // drew. The base draws nothing.
  virtual bool draw(PaletteDrawTarget& /*target*/, const QDRect& /*area*/, int16_t /*phase*/) {
    return false;
  }
  // Shows or hides the object's own control or window.
  virtual void set_shown(bool /*shown*/) {}
  // Computes the object's rectangles from its content.
  virtual void layout() {}
  // An object authored from an item rather than read: its name, bounds,
  // frame and palette are set; the kind derives its own rectangles.
  virtual void made_from_item() {}
  // Read from a palette: joins the radio groups of its list (read before
  // the objects) whose id ranges hold its id.
  virtual void join_groups(std::vector<palette_radio_group>& /*groups*/) {}
  // Joins (true) or leaves (false) the listeners of its numbered source.
  virtual void set_listening(bool /*listen*/) {}
  // Changes the picture shown (picture kinds).
  virtual void set_picture(int16_t /*picture_id*/, bool /*redraw*/) {}
  // A palette content's size limits and its answer to a proposed size;
  // kinds with a palette buddy pass both to the buddy. The base leaves the
  // out values as they are.
  virtual void size_limits(int16_t* /*min_width*/, int16_t* /*min_height*/, int16_t* /*max_width*/,
                           int16_t* /*max_height*/) const {}
  virtual void constrain_size(const QDPoint& /*proposed*/, QDPoint* /*result*/) const {}

  // --- palette_object ---
  void initialise(palette_record*, palette_section_record*) override {}
  void dispose_controls(int16_t) override {}
  int32_t packed_data_size() const override { return record_size(); }
  QDRect bounds() const override { return bounds_; }
  // Moves all four rectangles.
  void offset(int16_t dh, int16_t dv) override;
  uint32_t flags() const override { return flags_; }
  void set_flags(uint32_t flags) override { flags_ = flags; }
  void set_item_number(int16_t number) override { id = number; }

  // --- PaletteValueObject ---
  void Refresh(bool now) override { redraw(now); }
  int16_t ObjectKind() const override { return kind; }
  int16_t LeftEdge() const override { return bounds_.left; }
  void Offset(int16_t dh, int16_t dv) override { offset(dh, dv); }
  int16_t ItemId() const override { return id; }
  // On the palette's shown state in a visible window, and hit there.
  bool ShownAtGlobalPoint(int32_t h, int32_t v) const override;

  // Kinds 8 and 27: the fields that take the keyboard.
  bool is_text_field() const { return kind == kSliderKind || kind == kEditTextKind; }
  legacy_palette* palette() const { return palette_; }

  int16_t id = 0;
  int16_t kind = 0;
  // The state that holds the object (0 for the palette's own objects).
  int16_t state_id = 0;
  int16_t user_word = 0;
  QDRect bounds_{};
  QDRect frame{};
  QDRect label_rect{};
  QDRect extra_rect{};
  // Length byte and up to 31 characters.
  uint8_t name[32] = {};
  compiled_palette_state* state = nullptr;
  // The command a custom palette's button carries; destroyed with the
  // object.
  std::unique_ptr<Quarn::Brushwerk::Commands::CCustomPalCommand> attached_command;

 protected:
  // False once the object is gone: a button holds it across the command it
  // runs, which may close or rebuild the palette and the button with it.
  std::shared_ptr<const bool> alive_token() const { return alive_; }

  uint32_t flags_ = 0;
  legacy_palette* palette_ = nullptr;

 private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// An object of a kind whose own behaviour is not built: its record's bytes
// as read, written back unchanged.
class packed_palette_object : public palette_obj_base {
 public:
  explicit packed_palette_object(int32_t size) : record_(static_cast<size_t>(size)) {}
  int32_t record_size() const override { return static_cast<int32_t>(record_.size()); }
  void read_record(std::span<const uint8_t> stored) override;
  void write_record(std::vector<uint8_t>& out) const override;

 private:
  std::vector<uint8_t> record_;
};

// Kind 12: a button that runs a command by name when a press is released
// inside it, drawn as a small bevel button with its name centred on it
// (dimmed while disabled, darker while pressed). One read with a data
// source's name listens to that source (the bridge enables and disables
// it) until it goes.
class push_btn_object : public palette_obj_base {
 public:
  static constexpr int32_t kRecordSize = 206;
  push_btn_object() = default;
  ~push_btn_object() override;
  push_btn_object(const push_btn_object&) = delete;
  push_btn_object& operator=(const push_btn_object&) = delete;
  bool draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) override;
  int32_t record_size() const override { return kRecordSize; }
  void read_record(std::span<const uint8_t> stored) override;
  void write_record(std::vector<uint8_t>& out) const override;
  // Disabled: takes the click and runs nothing. Else tracks the mouse,
  // pressed while inside, and runs the command on a release inside. A
  // custom palette's button pressed with Shift is dragged instead
  // (drag_custom_palette_button), which may destroy it. While the command
  // picker waits every push button takes the click and runs nothing.
  bool click(const bw::platform::EventRecord& event, int32_t h, int32_t v) override;
  void SetEnabled(bool enabled, bool redraw) override;
  bool IsDisabled() const override { return disabled; }
  int16_t cursor_id(const bw::platform::EventRecord& event) const override;
  std::string CommandName() const override { return counted_text(command_, sizeof command_); }
  std::string help_field() const override { return counted_text(help_text, sizeof help_text); }

  bool disabled = false;
  bool pressed = false;
  int16_t word_a = -1, word_b = -1, word_c = 9;
  uint8_t help_text[64] = {};
  uint8_t command_[64] = {};
  uint8_t data_source[64] = {};

 private:
  bool listening_ = false;
};

// The object of a stored header's kind code: the push button, a kind
// registered below, or one that keeps its record; null for a refused code.
std::unique_ptr<palette_obj_base> new_palette_object_of_kind(int16_t kind, uint32_t flags);

// A kind whose object is built outside this file registers its maker once
// from its area's install function (the shell's kinds from the shell's);
// the last registration of a code holds. The maker gets the header's flags
// (a slider in its edit form is another record) and answers null to leave
// the object packed; the record size stays the table's.
using PaletteKindMaker = std::unique_ptr<palette_obj_base> (*)(uint32_t flags);
void register_palette_object_kind(int16_t kind, PaletteKindMaker make);

// Asked by redraw_rect with `now`: the palette window draws `rect` at once.
// The shell's palette windows draw; they listen.
inline bw::signals::Signal<legacy_palette*, QDRect> palette_object_draw_now{
    "palette_object_draw_now"};
