#include "app/printing/EpsExport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/OutputTarget.h"
#include "app/formats/pict/PictFiles.h"
#include "app/printing/PostScriptPage.h"
#include "app/printing/SeparationTables.h"
#include "app/services/NumberedDialogs.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/os/forks.h"
#include "platform/toolbox/modal_dialog.h"

namespace eps_export_detail {

constexpr uint32_t kTypeEPSF = 0x45505346;     // 'EPSF'
constexpr uint32_t kCreatorQZPC = 0x515A5043;  // 'QZPC'
constexpr int16_t kPlateSuffixTable = 3;
constexpr int16_t kPlateSuffixFirst = 18;
constexpr int16_t kSeparatingProgress = 79;
constexpr int16_t kCompositeProgress = 212;
constexpr int16_t kOptionsDialog = 79;
constexpr int16_t kSeparationTableMissingAlert = 157;
constexpr uint32_t kPreviewType = 0x50494354;  // 'PICT'
constexpr int16_t kPreviewId = 256;

// Route codes of a line: the main file, one plate, the four plates, all.
enum Route : int16_t {
  kMain = 0,
  kPlate1 = 1,
  kPlate3 = 2,
  kPlate2 = 3,
  kPlate4 = 4,
  kPlates = 7,
  kAll = 8,
};

struct State {
  EpsOptions options;
};
State& state() {
  static State s;
  return s;
}

// The five outputs and where a line goes. With separations off every line
// goes to the main file.
struct Outputs {
  OutputTarget* main = nullptr;
  std::array<std::unique_ptr<FileOutputTarget>, 4> plates;
  bool separating = true;
  bool hexadecimal = false;
  bool omit_77 = false;
  bool ok = true;

  void put(OutputTarget* out, const std::string& bytes) {
    if (out != nullptr && !out->Write(bytes.data(), bytes.size())) ok = false;
  }
  void route(int16_t code, const std::string& bytes) {
    if (!separating) {
      put(main, bytes);
      return;
    }
    switch (code) {
      case kMain:
        put(main, bytes);
        return;
      case kPlate1:
      case kPlate2:
      case kPlate3:
      case kPlate4:
        // Code 2 is plate 3 and code 3 plate 2.
        put(plates[size_t(code == kPlate3 ? 2 : code == kPlate2 ? 1 : code - 1)].get(), bytes);
        return;
      case kPlates:
        for (auto& p : plates) put(p.get(), bytes);
        return;
      default:
        put(main, bytes);
        for (auto& p : plates) put(p.get(), bytes);
        return;
    }
  }
  // Entry n of table 5, filled, as one line.
  void line(int16_t entry, int16_t code, const std::vector<PsArg>& args = {}) {
    if (entry == 77 && omit_77) return;
    std::string text;
    if (!ps_fill_fragment(ps_fragment(entry), args, &text)) {
      ok = false;
      return;
    }
    // Exactly one return: after the line that starts binary data the
    // scanner takes one white-space character, and the data follows.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    route(code, text + "\r");
  }
  // Image data, binary or hexadecimal.
  void data(OutputTarget* out, const uint8_t* bytes, size_t count) {
    if (!hexadecimal) {
      if (out != nullptr && !out->Write(bytes, count)) ok = false;
      return;
    }
    std::string text;
    append_hex_lines(&text, bytes, count);
    put(out, text);
  }
};

// The date and time as the system shows them, without seconds.
void now_texts(std::string* date, std::string* time) {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char d[32], h[16];
  std::strftime(d, sizeof d, "%x", &local);
  std::strftime(h, sizeof h, "%H:%M", &local);
  *date = d;
  *time = h;
}

// Rows of the document's composite, taken at the output's size by the
// nearest source row and column (a smaller composite samples the picture).
class RowSource {
 public:
  RowSource(canvas& document, int32_t width, int32_t height)
      : document_(document),
        width_(width),
        height_(height),
        source_(size_t(std::max<int16_t>(document.width, 1))),
        out_(size_t(width)) {}
  const uint32_t* row(int32_t y) {
    const int32_t W = document_.width, H = document_.height;
    const int32_t sy = std::min(H - 1, int32_t((int64_t(y) * 2 + 1) * H / (int64_t(height_) * 2)));
    composite_layer_row(&document_, int16_t(sy), 0, int16_t(W), source_.data(), false, false, true);
    if (width_ == W) return source_.data();
    for (int32_t x = 0; x < width_; ++x)
      out_[size_t(x)] = source_[size_t(
          std::min(W - 1, int32_t((int64_t(x) * 2 + 1) * W / (int64_t(width_) * 2))))];
    return out_.data();
  }

 private:
  canvas& document_;
  int32_t width_, height_;
  std::vector<uint32_t> source_, out_;
};

// The preview picture ('PICT' 256) as the whole resource fork it is kept
// in: the classic layout of a fork holding one resource (data from byte
// 256, then the map with one type and one unnamed reference), big-endian.
std::vector<uint8_t> single_resource_fork(uint32_t type, int16_t id,
                                          const std::vector<uint8_t>& data) {
  constexpr uint32_t kDataOffset = 256, kMapLength = 50, kTypeListOffset = 28;
  const auto data_length = uint32_t(4 + data.size());
  const uint32_t map_offset = kDataOffset + data_length;
  std::vector<uint8_t> fork(size_t(map_offset) + kMapLength, 0);
  const auto put32 = [&fork](size_t at, uint32_t v) {
    for (int b = 0; b < 4; ++b) fork[at + size_t(b)] = uint8_t(v >> (24 - 8 * b));
  };
  const auto put16 = [&fork](size_t at, uint16_t v) {
    fork[at] = uint8_t(v >> 8);
    fork[at + 1] = uint8_t(v);
  };
  for (size_t header : {size_t(0), size_t(map_offset)}) {
    put32(header, kDataOffset);
    put32(header + 4, map_offset);
    put32(header + 8, data_length);
    put32(header + 12, kMapLength);
  }
  put32(kDataOffset, uint32_t(data.size()));
  std::copy(data.begin(), data.end(), fork.begin() + kDataOffset + 4);
  const size_t map = map_offset;
  put16(map + 24, uint16_t(kTypeListOffset));
  put16(map + 26, uint16_t(kMapLength));  // the name list: empty, at the end
  put16(map + kTypeListOffset, 0);        // one type
  put32(map + kTypeListOffset + 2, type);
  put16(map + kTypeListOffset + 6, 0);   // one resource of it
  put16(map + kTypeListOffset + 8, 10);  // its references, from the type list
  const size_t ref = map + kTypeListOffset + 10;
  put16(ref, uint16_t(id));
  put16(ref + 2, 0xFFFF);  // no name; attributes 0 and data offset 0 follow
  return fork;
}

// The preview picture of the main file: the picture sampled to the preview
// size, as its resource fork. Empty when it cannot be made.
std::vector<uint8_t> preview_resource_fork(canvas& document, const EpsSizes& sizes) {
  struct Rows {
    RowSource source;
    static bool row(void* context, int32_t y, uint32_t* pixels) {
      auto* self = static_cast<Rows*>(context);
      const uint32_t* from = self->source.row(y);
      std::copy(from, from + self->width, pixels);
      return true;
    }
    int32_t width;
  } rows{RowSource(document, sizes.preview_width, sizes.preview_height), sizes.preview_width};
  reset_composite_cache();
  std::vector<uint8_t> picture;
  if (!encode_pict_rows(sizes.preview_height, sizes.preview_width, &Rows::row, &rows, &picture))
    return {};
  return single_resource_fork(kPreviewType, kPreviewId, picture);
}

// One image section: its lines, then its rows. Separations: one plate byte
// of each ink word a plate (inverted: 255 for no ink); the composite in
// grey, or in ink words C, M, Y, K.
Status write_image(Outputs& o, canvas& document, const EpsSizes& sizes, int32_t width,
                   int32_t height, bool grey) {
  const bool one_component = grey || o.separating;
  const int16_t W = document.width, H = document.height;
  o.line(11, kPlates);
  o.line(26, kPlates, {PsArg::Int(width)});
  o.line(27, kPlates, {PsArg::Int(height)});
  o.line(28, kPlates, {PsArg::Int(sizes.box_width)});
  o.line(29, kPlates, {PsArg::Int(sizes.box_height)});
  o.line(30, kPlates, {PsArg::Int(one_component ? width : width * 4)});
  o.line(31, kMain);
  o.line(25, kPlates);
  o.line(32, kPlates,
         {PsArg::Int(sizes.box_height), PsArg::Real(double(sizes.box_width) / W),
          PsArg::Real(double(sizes.box_height) / H)});
  o.line(33, kPlates,
         {PsArg::Int(0), PsArg::Int(0), PsArg::Real(double(W) / sizes.box_width),
          PsArg::Real(double(H) / sizes.box_height), PsArg::Int(-sizes.box_height)});
  o.line(34, kPlates);
  o.line(one_component ? (o.hexadecimal ? 65 : 19) : (o.hexadecimal ? 66 : 18), kPlates);
  for (int16_t entry : {20, 25, 69, 89}) o.line(entry, kPlates);
  if (!o.ok) return Status::alert(kAlertWriteFailed, kVXErrIO);

  begin_progress(localized_string_or(1, o.separating ? kSeparatingProgress : kCompositeProgress,
                                     o.separating ? "Separating" : "Writing the composite"));
  reset_composite_cache();
  RowSource rows(document, width, height);
  std::vector<uint32_t> inks(static_cast<size_t>(width));
  std::vector<uint8_t> bytes(static_cast<size_t>(width) * 4);
  bool cancelled = false;
  for (int32_t y = 0; y < height && o.ok && !cancelled; ++y) {
    cancelled = update_progress(float(y) / float(height));
    const uint32_t* rgb = rows.row(y);
    if (o.separating || !grey) rgb_to_cmyk_row(rgb, inks.data(), width);
    if (o.separating) {
      for (size_t k = 0; k < 4; ++k) {
        for (int32_t x = 0; x < width; ++x)
          bytes[size_t(x)] = uint8_t(255 - ((inks[size_t(x)] >> (8 * k)) & 0xFF));
        o.data(o.plates[k].get(), bytes.data(), size_t(width));
      }
    } else if (grey) {
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t p = rgb[x];
        bytes[size_t(x)] =
            uint8_t((30 * ((p >> 16) & 0xFF) + 59 * ((p >> 8) & 0xFF) + 11 * (p & 0xFF)) / 100);
      }
      o.data(o.main, bytes.data(), size_t(width));
    } else {
      for (int32_t x = 0; x < width; ++x)
        for (int b = 0; b < 4; ++b)
          bytes[size_t(x) * 4 + size_t(b)] = uint8_t(inks[size_t(x)] >> (24 - 8 * b));
      o.data(o.main, bytes.data(), size_t(width) * 4);
    }
  }
  end_progress();
  if (cancelled) return Status::from_code(kVXErrUserCancelled);
  // The data ends its last line; the trailer starts on one of its own.
  if (!o.hexadecimal) o.route(kPlates, "\r");
  o.line(24, kPlates);
  o.line(71, kPlates);
  return o.ok ? Status::success() : Status::alert(kAlertWriteFailed, kVXErrIO);
}

std::string name_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace eps_export_detail

namespace eed = eps_export_detail;

EpsOptions& eps_options() {
  return eed::state().options;
}

void reset_eps_export_for_tests() {
  eed::state() = eed::State{};
}

EpsSizes eps_sizes(int32_t width, int32_t height, double resolution) {
  EpsSizes s;
  const double r = resolution > 0 ? resolution : 72.0;
  const double scale = 72.0 / r;
  s.box_width = int32_t(width * scale + 0.5);
  s.box_height = int32_t(height * scale + 0.5);
  const double c = std::min(scale, 1.0);
  s.composite_width = int32_t(width * c);
  s.composite_height = int32_t(height * c);
  const double area = double(s.box_width) * s.box_height * 4;
  if (area > 512000.0) {
    s.ratio = int32_t(100.0 / std::sqrt(512000.0 / area));
    s.preview_width = int32_t(std::ceil(double(s.box_width) * 100 / s.ratio));
    s.preview_height = int32_t(std::ceil(double(s.box_height) * 100 / s.ratio));
  } else {
    s.preview_width = s.box_width;
    s.preview_height = s.box_height;
  }
  return s;
}

void append_hex_lines(std::string* out, const uint8_t* bytes, size_t count) {
  static const char kDigits[] = "0123456789ABCDEF";
  out->reserve(out->size() + count * 2 + count / 32 + 1);
  for (size_t i = 0; i < count; ++i) {
    out->push_back(kDigits[bytes[i] >> 4]);
    out->push_back(kDigits[bytes[i] & 15]);
    if (i % 32 == 31 || i + 1 == count) out->push_back('\r');
  }
}

std::string eps_plate_name(const std::string& main_name, int plate) {
  std::string suffix =
      GetIndString(eed::kPlateSuffixTable, int16_t(eed::kPlateSuffixFirst + plate - 1));
  if (suffix.empty()) suffix = std::string(".") + "KYMC"[std::clamp(plate, 1, 4) - 1];
  return main_name + suffix;
}

Status write_eps_files(canvas& document, OutputTarget& main, const std::string& main_path,
                       const EpsOptions& options) {
  using namespace eed;
  if (document.width < 1 || document.height < 1) return Status::alert(kAlertNoPixels);
  const EpsSizes sizes = eps_sizes(document.width, document.height, document.resolution);
  const bool composite = options.composite != EpsComposite::kNone;
  bool loaded_here = false;
  if (!ensure_separation_tables(standard_separation_set_name(), &loaded_here)) {
    // The plates need the separations: say what is missing (a separations
    // file that cannot be opened reads as its table missing).
    const int16_t alert = separation_tables_alert();
    if (alert == kAlertOutOfMemory) return Status::alert(kAlertOutOfMemory, kVXErrMemoryFull);
    return Status::alert(alert != 0 ? alert : kSeparationTableMissingAlert, kVXErrNotFound);
  }
  struct Release {
    bool loaded;
    ~Release() { release_separation_tables(loaded); }
  } release{loaded_here};

  const int64_t pixels = int64_t(document.width) * document.height;
  int64_t hint = pixels * (options.hexadecimal ? 8 : 4) +
                 int64_t(sizes.preview_width) * sizes.preview_height * 4 + 4096;
  if (composite)
    hint += int64_t(sizes.composite_width) * sizes.composite_height *
            (options.composite == EpsComposite::kColour ? 4 : 1);
  if (!main.Begin(hint, kTypeEPSF, kCreatorQZPC)) return write_failed_status();

  Outputs o;
  o.main = &main;
  o.hexadecimal = options.hexadecimal;
  o.omit_77 = options.omit_entry_77;
  const std::string main_name = name_of(main_path);
  std::array<std::string, 4> plate_names;
  for (int k = 0; k < 4; ++k) {
    plate_names[size_t(k)] = eps_plate_name(main_name, k + 1);
    Status why;
    o.plates[size_t(k)] = FileOutputTarget::Open(eps_plate_name(main_path, k + 1), &why);
    if (o.plates[size_t(k)] == nullptr) return why;
    if (!o.plates[size_t(k)]->Begin(0, kTypeEPSF, kCreatorQZPC)) return write_failed_status();
  }
  // Leaves no plate behind unless the whole set was written.
  struct Discard {
    Outputs& o;
    bool keep = false;
    ~Discard() {
      if (!keep)
        for (auto& p : o.plates)
          if (p != nullptr) p->Discard();
    }
  } discard{o};

  std::string date, time;
  now_texts(&date, &time);
  o.line(72, kAll);
  o.line(93, kAll);
  o.line(74, kAll, {PsArg::Text(ps_escape_string(main_name))});
  o.line(75, kAll, {PsArg::Text(date), PsArg::Text(time)});
  o.line(76, kAll, {PsArg::Int(sizes.box_width), PsArg::Int(sizes.box_height)});
  o.line(77, kAll);
  o.line(78, kMain);
  o.line(79, kPlate1);
  o.line(80, kPlate2);
  o.line(81, kPlate3);
  o.line(82, kPlate4);
  for (int k = 0; k < 4; ++k) o.line(int16_t(83 + k), kMain, {PsArg::Text(plate_names[size_t(k)])});
  o.line(90, kAll);
  if (options.hexadecimal) {
    o.line(91, kAll);
  } else {
    o.line(composite ? 92 : 91, kMain);
    o.line(92, kPlates);
  }
  o.line(87, kAll);
  if (!o.ok) return write_failed_status();

  Status written = write_image(o, document, sizes, document.width, document.height, false);
  if (!written.ok()) return written;
  o.separating = false;
  if (composite) {
    written = write_image(o, document, sizes, sizes.composite_width, sizes.composite_height,
                          options.composite == EpsComposite::kGrey);
    if (!written.ok()) return written;
  } else {
    o.line(88, kMain);
  }
  if (!o.ok) return write_failed_status();
  for (auto& p : o.plates)
    if (!p->Finish()) return write_failed_status();
  // Every file is written. Handed to the main file's own save, the plates
  // go into place with it as one set: a main file that cannot be put in
  // place puts back the plates it would have replaced.
  if (auto* file = dynamic_cast<FileOutputTarget*>(&main)) {
    for (auto& p : o.plates) file->AddCompanion(std::move(p));
    // The preview goes with them, as the main file's resource fork. A set
    // whose preview cannot be made (a strip wider than a picture can be)
    // is written without it, and the user is told so once the save ends:
    // the note goes to the save's scope, which passes it on with a save
    // that succeeded.
    const std::vector<uint8_t> fork = preview_resource_fork(document, sizes);
    if (fork.empty()) {
      report_failure(
          Status::keyed("Error Messages", "EPS Preview Not Made", kVXErrGeneral, main_name));
      // The fork an earlier save left would show its old picture as this
      // file's preview.
      file->AddRemovedCompanion(bw::platform::ResourceForkPath(file->target()));
    }
    if (!fork.empty()) {
      std::unique_ptr<FileOutputTarget> sidecar =
          FileOutputTarget::Open(bw::platform::ResourceForkPath(file->target()));
      if (sidecar == nullptr || !sidecar->Begin(int64_t(fork.size()), 0, 0) ||
          !sidecar->Write(fork.data(), fork.size()) || !sidecar->Finish())
        return write_failed_status();
      file->AddCompanion(std::move(sidecar));
    }
  } else {
    for (auto& p : o.plates)
      if (p->Commit() != 0) return write_failed_status();
  }
  discard.keep = true;
  return Status::success();
}

// --- The options dialog and the format.

namespace eps_export_detail {

namespace bp = bw::platform;

enum : int16_t {
  kItemHex = 3,
  kItemShownFirst = 4,  // 4, 5 and 7 show flags; 6 is off
  kItemMaskOverWhite = 6,
  kItemMenu = 9,
  kItemCompositeNone = 11,
  kItemCompositeGrey = 12,
  kItemCompositeColour = 13,
};

void dialog_hit(void* data, bp::ModalDialog& dialog, int16_t item) {
  auto* chosen = static_cast<EpsOptions*>(data);
  if (item == kItemHex) chosen->hexadecimal = !chosen->hexadecimal;
  if (item >= kItemCompositeNone && item <= kItemCompositeColour) {
    chosen->composite = EpsComposite(item - kItemCompositeNone);
    set_radio_group(dialog, kItemCompositeNone, kItemCompositeColour, item);
  }
  // The shown flags do not follow clicks.
  if (bp::DialogItem* hex = dialog.Find(kItemHex)) hex->checked = chosen->hexadecimal;
  for (int16_t shown : {int16_t(4), int16_t(5), int16_t(7)})
    if (bp::DialogItem* flag = dialog.Find(shown)) flag->checked = false;
}

int16_t ask_options(canvas&) {
  return eps_options_dialog();
}

Status save_eps(canvas& document, OutputTarget& out, const FormatSaveOptions& options) {
  return write_eps_files(document, out, options.path, eps_options());
}

}  // namespace eps_export_detail

int16_t eps_options_dialog() {
  namespace bp = bw::platform;
  bp::ModalDialog dialog;
  if (!load_numbered_dialog(eed::kOptionsDialog, &dialog)) {
    show_alert(kAlertDialogNotLoaded);
    return kSaveOptionsDialogNotShown;
  }
  EpsOptions chosen = eps_options();
  if (bp::DialogItem* hex = dialog.Find(eed::kItemHex)) hex->checked = chosen.hexadecimal;
  if (bp::DialogItem* mask = dialog.Find(eed::kItemMaskOverWhite)) {
    mask->checked = chosen.mask_over_white;
    mask->enabled = false;
  }
  set_radio_group(dialog, eed::kItemCompositeNone, eed::kItemCompositeColour,
                  int16_t(eed::kItemCompositeNone + int16_t(chosen.composite)));
  if (bp::DialogChoice* menu = dialog.FindChoice(eed::kItemMenu))
    menu->chosen = chosen.menu_choice - 1;
  dialog.item_hit = &eed::dialog_hit;
  dialog.item_hit_data = &chosen;
  menus_enabled_changed(false);
  const bp::ModalDialogResult result = bp::RunModalDialog(dialog);
  menus_enabled_changed(true);
  if (result == bp::ModalDialogResult::kUnavailable) return kSaveOptionsDialogNotShown;
  if (result != bp::ModalDialogResult::kConfirmed) return kSaveOptionsDialogCancelled;
  if (const bp::DialogChoice* menu = dialog.FindChoice(eed::kItemMenu))
    if (menu->chosen >= 0) chosen.menu_choice = int16_t(menu->chosen + 1);
  eps_options() = chosen;
  return kSaveOptionsDialogOk;
}

ImageFormat eps_image_format() {
  ImageFormat f = image_format_from_row(kSaveEps);
  f.name = "EPS";
  f.save = &eed::save_eps;
  f.ask_save_options = &eed::ask_options;
  return f;
}
