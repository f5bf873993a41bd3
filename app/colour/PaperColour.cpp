#include "app/colour/PaperColour.h"

#include <memory>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/host/EngineState.h"
#include "app/colour/CurrentColours.h"
#include "app/databinding/DataSource.h"
#include "app/databinding/EventResponder.h"
#include "app/databinding/SharedNames.h"
#include "app/document/layers/LayerAttributes.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/menus/CanvasCommands.h"
#include "app/menus/PaletteControlCommands.h"
#include "app/printing/SeparationTables.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"

using namespace bw::scriptcore;

namespace paper_colour_detail {

namespace db = Quarn::Brushwerk::DataBinding;

constexpr int16_t kAlertNoTables = 11;
constexpr size_t kPaperRecordBytes = 12;
constexpr size_t kParameterRecordBytes = 10;
constexpr uint32_t kWhitePaperColour = 0x00FFFFFF;

// Keeps the document model's current paper colour equal to the source.
class PaperFollower : public db::IDataListener {
 public:
  void OnDataChanged(db::IDataSource* source) override {
    if (auto* value = dynamic_cast<db::TypedDataSource<uint32_t>*>(source))
      set_current_paper_colour(value->GetValue());
  }
};

class PaperClick : public db::EventResponder {
 public:
  PaperClick(const std::string& name, bool for_document)
      : db::EventResponder(name), for_document_(for_document) {}
  void OnClick(db::IEventSender*, db::IEventArguments*) override {
    if (for_document_)
      pick_paper_color_for_document();
    else
      pick_paper_color();
  }

 private:
  bool for_document_;
};

struct State {
  std::unique_ptr<db::DataSource<uint32_t>> source;
  PaperFollower follower;
  std::unique_ptr<PaperClick> click, change_click;
  bool printable = false;
  bool tables_loaded_here = false;  // by switching the mode on
};
State& paper_state() {
  static State s;
  return s;
}

db::DataSource<uint32_t>& source() {
  State& s = paper_state();
  if (!s.source) {
    // White until the user chooses another (a stored preference replaces
    // it); the document model follows the source from here on, so its own
    // start value, the grey of the surround, never reaches a new canvas.
    s.source = std::make_unique<db::DataSource<uint32_t>>(db::kSourceCurrentPaperColor,
                                                          kWhitePaperColour, true);
    set_current_paper_colour(s.source->GetValue());
    s.source->AddListener(&s.follower, false);
  }
  return *s.source;
}

// Asks the system colour dialog; the colour when a different one was
// confirmed.
bool ask_paper(uint32_t* chosen) {
  const uint32_t before = paper_colour_value();
  uint32_t picked = before;
  if (!run_system_color_picker(before, &picked)) return false;
  *chosen = picked & 0x00FFFFFFu;
  return true;
}

void clip_paint_words() {
  uint32_t main = 0, background = 0;
  current_colours(&main, &background);
  set_current_colours(printable_separation_colour(main), printable_separation_colour(background));
  paint_colours_changed();
}

bool change_printable(bool on, bool record) {
  State& st = paper_state();
  if (st.printable && !on) {
    release_separation_tables(st.tables_loaded_here);
    st.tables_loaded_here = false;
    st.printable = false;
    // Back to the unclipped colours: from the slots, whichever is edited.
    set_current_colours(current_colour_slot().rgb, background_colour_slot().rgb);
    paint_colours_changed();
  } else if (!st.printable && on) {
    if (!ensure_separation_tables(standard_separation_set_name(), &st.tables_loaded_here)) {
      st.tables_loaded_here = false;
      const int16_t alert = separation_tables_alert();
      show_alert(alert != 0 ? alert : kAlertNoTables);
      return false;
    }
    st.printable = true;
    clip_paint_words();
  }
  update_color_picker_controls(current_slot_edited(), false);
  notify_data_source_state(kSourcePrintableColourOnly, st.printable, false);
  if (record) record_command_int16(kParameterPrintableColours, st.printable ? 1 : 0);
  return true;
}

void engine_clip(EnginePixel* colour) {
  if (colour != nullptr) clip_to_printable_color(colour);
}

bool play_paper(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  namespace pf = bw::platform;
  if (bytes == nullptr || size != kPaperRecordBytes ||
      int16_t(pf::LoadBE16(bytes)) != kRecordSetPaperColour)
    return false;
  const uint32_t rgb = pf::LoadBE32(bytes + 8);
  if (rgb > 0x00FFFFFFu) return false;
  if (canvas* document = get_current_picture()) document->paper_colour = rgb;
  record_set_paper_color(rgb);
  return true;
}

bool play_printable(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  namespace pf = bw::platform;
  if (bytes == nullptr || size != kParameterRecordBytes) return false;
  const int16_t value = int16_t(pf::LoadBE16(bytes + 8));
  apply_printable_colors_only(value);
  record_command_int16(kParameterPrintableColours, printable_colors_only() ? 1 : 0);
  return true;
}

constexpr ScriptField kPaperFields[] = {
    {.type = ScriptFieldType::kColour, .minimum = 0, .maximum = 255, .refuse = true, .label = 837}};
constexpr ScriptField kPrintableFields[] = {{.type = ScriptFieldType::kCheck, .label = 838}};
constexpr ScriptCommandDecl kPaperCommands[] = {
    script_command(kRecordSetPaperColour, kPaperFields)};
constexpr ScriptCommandDecl kPrintableCommands[] = {
    parameter_command(kParameterPrintableColours, kPrintableFields)};

}  // namespace paper_colour_detail

using namespace paper_colour_detail;

uint32_t paper_colour_value() {
  return source().GetValue();
}

void set_paper_colour_value(uint32_t rgb) {
  source().SetValue(rgb & 0x00FFFFFFu);
}

bool pick_paper_color() {
  uint32_t chosen = 0;
  if (!ask_paper(&chosen)) return false;
  // The same colour confirmed tells nobody: the source compares first.
  set_paper_colour_value(chosen);
  return true;
}

bool pick_paper_color_for_document() {
  const uint32_t before = paper_colour_value();
  uint32_t chosen = 0;
  if (!ask_paper(&chosen)) return false;
  if (chosen != before) {
    set_paper_colour_value(chosen);
    if (canvas* document = get_current_picture()) document->paper_colour = chosen;
  }
  return true;
}

void record_set_paper_color(uint32_t rgb) {
  record_command_int32(kRecordSetPaperColour, int32_t(rgb & 0x00FFFFFFu));
}

bool set_printable_colors_only(bool on) {
  return change_printable(on, true);
}

bool apply_printable_colors_only(int16_t value) {
  return change_printable(value != 0, false);
}

bool printable_colors_only() {
  return paper_state().printable;
}

void clip_to_printable_color(uint32_t* colour) {
  if (!paper_state().printable || colour == nullptr) return;
  *colour = printable_separation_colour(*colour);
}

void install_paper_colour() {
  State& s = paper_state();
  source();
  if (!s.click) s.click = std::make_unique<PaperClick>(db::kResponderCurrentPaperColorClick, false);
  if (!s.change_click)
    s.change_click = std::make_unique<PaperClick>(db::kResponderChangePaperColorClick, true);
  engine_state().callbacks.clip_to_printable_color = &engine_clip;
  register_script_commands(kPaperCommands, {.play = &play_paper});
  register_script_commands(kPrintableCommands, {.play = &play_printable});
  Quarn::Brushwerk::Menus::register_palette_control_case(
      "Toggle Printable Colors Only", [](const Quarn::Brushwerk::Menus::PaletteControlValue& v) {
        set_printable_colors_only(v.state);
      });
}

void reset_paper_colour_for_tests() {
  State& s = paper_state();
  if (s.source) s.source->RemoveListener(&s.follower);
  s.source.reset();
  s.click.reset();
  s.change_click.reset();
  s.printable = false;
  s.tables_loaded_here = false;
}
