// Kind 9: a pop-up menu button of the older palettes, optionally titled
// with the object's name to its left. Its value is the chosen item (0-based
// through the value protocol, 1-based in the pop-up's own cell). The menu,
// its check marks and its tracking are the dialog pop-up's
// (app/services/DialogPopup.h), set up outside any dialog in the palette's
// window; this kind adds the palette look, the command it runs after the
// user chose another item and the data source it listens to. A pop-up whose
// handler word is -1 has its menu filled by the installer registered for
// the command its data-source name names.
//
// Every pop-up owns its value cell (1 when made), including one made from
// an authoring item, so the value operations and the drawing never meet a
// missing cell.
//
// Drawing is the project's own plain look in the control phase: a bevelled
// box with a separated down triangle at its right, the chosen item's text
// when the box is wider than it is high by more than 5 pixels, and the
// title flush right in title_rect. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/palettes/PaletteObject.h"
#include "app/services/DialogPopup.h"

inline constexpr int16_t kPopupKind = 9;

class popup_object : public palette_obj_base {
 public:
  static constexpr int32_t kRecordSize = 220;
  // The width a copied pop-up's button gets whatever its template's.
  static constexpr int16_t kCopiedButtonWidth = 100;

  popup_object();
  ~popup_object() override;
  popup_object(const popup_object&) = delete;
  popup_object& operator=(const popup_object&) = delete;

  // A copy of `source` for `palette` (null: none) on the palette's current
  // state, with its own cell holding 1 and its own menu set up from the
  // source's menu id.
  static std::unique_ptr<popup_object> copy_of(const popup_object& source, legacy_palette* palette);

  int32_t record_size() const override { return kRecordSize; }
  void read_record(std::span<const uint8_t> stored) override;
  void write_record(std::vector<uint8_t>& out) const override;
  void made_from_item() override;
  bool draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) override;
  bool click(const bw::platform::EventRecord& event, int32_t h, int32_t v) override;
  void offset(int16_t dh, int16_t dv) override;
  void grow(int16_t dh, int16_t dv) override;
  void fit_to_label();
  // The chosen item's text is drawn (greyed when disabled): a menu, set
  // up, and a button wider than high by more than 5 pixels.
  bool shows_item_text() const;
  void attach(legacy_palette* palette) override;
  std::string help_field() const override { return counted_text(help_text, sizeof help_text); }

  // --- value protocol ---
  bool HasShortValue() override { return true; }
  bool HasStringValue() override { return true; }
  int16_t GetShortValue() override { return static_cast<int16_t>(*value_cell - 1); }
  // The chosen item's text: its Unicode text in the system encoding, else
  // its classic text; empty before the first item.
  void GetStringValue(unsigned char* out) override;
  // `redraw` non-zero draws at once when the value changed; an unchanged
  // value only invalidates, and asks for nothing when the pop-up shows it
  // as it was last drawn whole (a layer list's refresh tells it again at
  // every stroke).
  void SetShortValue(int16_t item, int32_t redraw) override;
  void SetEnabled(bool enabled, bool redraw) override;
  bool IsDisabled() const override { return disabled; }
  void SetMenuItems(const std::vector<std::string>& items) override;
  std::string CommandName() const override { return counted_text(command_, sizeof command_); }

  DialogPopup dialog_popup{};
  // The menu id as the record holds it, written back as read: the pop-up
  // itself uses it through the older palettes' id map (map_legacy_menu_id).
  int16_t stored_menu_id = -1;
  std::unique_ptr<int16_t> value_cell;
  bool ready = false;
  uint8_t control_mode = 0;
  int16_t item_word = -1;
  int16_t title_item_word = -1;
  int16_t handler_word = -1;
  bool show_title = false;
  bool disabled = false;
  uint8_t help_text[64] = {};
  uint8_t command_[64] = {};
  uint8_t data_source[64] = {};

 private:
  // Sets up the dialog pop-up for `menu_id` in the palette's window and
  // runs the installer when one is registered.
  void set_up_menu(int16_t menu_id, bw::platform::MenuRef menu);
  void listen(bool on);
  bool listening_ = false;
  // A menu this object made for its items (SetMenuItems); disposed with it.
  bw::platform::MenuRef own_menu_ = nullptr;
  // What the last drawing of the whole pop-up showed (none: not known).
  struct Shown {
    int16_t value = 0;
    int16_t text_size = 0;
    bool disabled = false, ready = false, show_title = false, item_text = false;
    std::string text, title;
    QDRect frame{}, box{}, label_box{};
    bool operator==(const Shown& o) const;
  };
  Shown shown_now() const;
  std::optional<Shown> drawn_;
  // The pixels the last drawings wrote (all of them lie in the button's and
  // the title's bounds, `part`, in the target's pixels) and those they
  // wrote over, the latest first: each pixel drawn is a function of the one
  // under it and of what the pop-up shows, so the same state over the same
  // pixels gives the same pixels without drawing the texts again. A few
  // are kept, for a pop-up that goes back and forth (enabled, disabled).
  struct Kept {
    Shown shown;
    bw::platform::RegionRect part;
    std::vector<uint32_t> under, out;
  };
  static constexpr size_t kKeptDrawings = 3;
  std::vector<Kept> kept_;
  bw::platform::RegionRect drawn_part(const PaletteDrawTarget& target) const;
  void draw_pixels(PaletteDrawTarget& target);
};
