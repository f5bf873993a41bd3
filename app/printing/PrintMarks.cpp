#include "app/printing/PrintMarks.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include "app/printing/PostScriptPage.h"
#include "app/services/StringTables.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/memory.h"

namespace {

constexpr uint32_t kScreenProcedureType = 0x53435245;  // 'SCRE'
constexpr double kMarkSize = 27.0;                     // 0.375 inch

// The lines of the screen procedure resource, each with its carriage return.
std::vector<std::string> screen_procedure_lines() {
  std::vector<std::string> lines;
  bw::platform::Handle h = GetResource(kScreenProcedureType, -1);
  if (h == nullptr) return lines;
  const auto* text = reinterpret_cast<const char*>(*h);
  const size_t size = size_t(bw::platform::GetHandleSize(h));
  size_t start = 0;
  for (size_t i = 0; i < size; ++i) {
    if (text[i] == '\r') {
      lines.emplace_back(text + start, i + 1 - start);
      start = i + 1;
    }
  }
  if (start < size) lines.emplace_back(text + start, size - start);
  ReleaseResource(h);
  return lines;
}

}  // namespace

const ScreenTable& default_screen_table() {
  static const ScreenTable table{
      0, {{58.8348f, 101.3099f}, {58.8348f, 168.6901f}, {60.0f, 90.0f}, {70.7107f, 45.0f}}};
  return table;
}

void emit_screens(IPSWriter* writer, int plate, const ScreenTable& table) {
  if (plate < 0 || plate > 3) return;
  const std::vector<std::string> lines = screen_procedure_lines();
  if (!lines.empty()) {
    emit_fragment(writer, 40, {PsArg::Char('C')});
    for (const std::string& line : lines) writer->Write(line.data(), int32_t(line.size()));
    emit_fragment(writer, 41, {});
  }
  double frequency = table.plates[plate].frequency;
  if ((table.flags & 1) != 0) frequency *= 2.54;
  emit_fragment(writer, 37,
                {PsArg::Real(frequency), PsArg::Real(table.plates[plate].angle), PsArg::Char(' ')});
}

void emit_registration_mark(IPSWriter* writer, double x, double y, double w, double h) {
  emit_fragment(writer, 8, {});
  emit_fragment(writer, 9, {});
  emit_fragment(writer, 1,
                {PsArg::Real(x - w / 2), PsArg::Real(y), PsArg::Real(x + w / 2), PsArg::Real(y)});
  emit_fragment(writer, 1,
                {PsArg::Real(x), PsArg::Real(y - h / 2), PsArg::Real(x), PsArg::Real(y + h / 2)});
  emit_fragment(writer, 2, {PsArg::Real(x), PsArg::Real(y), PsArg::Real(0.2 * w)});
  emit_fragment(writer, 10, {});
  emit_fragment(
      writer, 1,
      {PsArg::Real(x - 0.2 * w), PsArg::Real(y), PsArg::Real(x + 0.2 * w), PsArg::Real(y)});
  emit_fragment(
      writer, 1,
      {PsArg::Real(x), PsArg::Real(y - 0.2 * h), PsArg::Real(x), PsArg::Real(y + 0.2 * h)});
  emit_fragment(writer, 9, {});
}

void emit_separation_bars(IPSWriter* writer, int plate, double x0, double y0, double cw, double ch,
                          const std::string& document_name) {
  if (plate < 0 || plate > 3) return;
  emit_fragment(writer, 3, {PsArg::Real(cw)});
  emit_fragment(writer, 4, {PsArg::Real(ch)});
  emit_fragment(writer, 5, {});
  emit_fragment(writer, 6, {});
  // This plate's grey steps, six cells to the right of the previous plate's.
  static const double kSteps[6] = {0.0, 0.0, 0.95, 0.75, 0.5, 0.25};
  const double x = x0 + 6 * cw * plate;
  for (int i = 0; i < 6; ++i)
    emit_fragment(writer, 7, {PsArg::Real(kSteps[i]), PsArg::Real(x + i * cw), PsArg::Real(y0)});
  emit_fragment(writer, 43, {});
  emit_fragment(writer, 44, {});
  emit_fragment(writer, 47, {PsArg::Real(x + 0.2 * cw), PsArg::Real(y0 - 0.7 * ch)});
  // Overprint patches on the row above.
  struct Patch {
    double grey;
    int column;
  };
  static const Patch kPatches[4][3] = {{{0.5, 0}, {0.5, 6}, {0.55, 12}},
                                       {{0.5, 0}, {0.5, 6}, {0.45, 12}},
                                       {{0.5, 0}, {0.4, 6}, {0.35, 12}},
                                       {{0.5, 18}, {-1, 0}, {-1, 0}}};
  emit_fragment(writer, int16_t(48 + plate), {});
  for (const Patch& p : kPatches[plate]) {
    if (p.grey < 0) break;
    emit_fragment(writer, 38,
                  {PsArg::Real(p.grey), PsArg::Real(x0 + p.column * cw), PsArg::Real(y0 - ch)});
  }
  const std::string plate_name = ps_fragment(int16_t(52 + plate));
  emit_fragment(writer, 45, {PsArg::Real(x0 + 6 * cw), PsArg::Real(y0 - 2 * ch)});
  emit_fragment(writer, 45, {PsArg::Real(x0 + 18 * cw), PsArg::Real(y0 - 2 * ch)});
  const double caption_y = y0 - 2.7 * ch;
  emit_fragment(writer, 56, {PsArg::Real(x0 + 0.2 * cw), PsArg::Real(caption_y)});
  emit_fragment(writer, 57, {PsArg::Real(x0 + 6.2 * cw), PsArg::Real(caption_y)});
  emit_fragment(writer, 58, {PsArg::Real(x0 + 12.2 * cw), PsArg::Real(caption_y)});
  emit_fragment(writer, 59, {PsArg::Real(x0 + 18.2 * cw), PsArg::Real(caption_y)});
  emit_fragment(writer, 60, {PsArg::Real(x0 + 0.2 * cw), PsArg::Real(y0 + 0.3 * ch)});
  // The label: name, date, time and plate, as PostScript string text.
  std::string name = document_name;
  if (name.empty()) {
    const TVXStringUTF8 untitled = localized_string_or(1, 6, "Untitled");
    name = untitled.UTF8CString() != nullptr ? untitled.UTF8CString() : "";
  }
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  ::localtime_r(&now, &t);
  char date[64] = "", time_text[64] = "";
  std::strftime(date, sizeof date, "%x", &t);
  std::strftime(time_text, sizeof time_text, "%H:%M:%S", &t);
  emit_fragment(
      writer, 63,
      {PsArg::Text(ps_escape_string(name)), PsArg::Text(ps_escape_string(date)),
       PsArg::Text(ps_escape_string(time_text)), PsArg::Text(ps_escape_string(plate_name))});
}

void emit_plate_marks(IPSWriter* writer, int plate, const bw::platform::PrintRect& printable,
                      double image_left, double image_top, double image_right, double image_bottom,
                      const std::string& document_name) {
  emit_fragment(writer, 25, {});
  emit_screens(writer, plate, default_screen_table());
  emit_fragment(writer, 16, {});
  const double l = std::max(image_left, printable.left), t = std::max(image_top, printable.top);
  const double r = std::min(image_right, printable.right);
  const double b = std::min(image_bottom, printable.bottom);
  const double cx = (l + r) / 2, cy = (t + b) / 2;
  const double m = kMarkSize;
  emit_registration_mark(writer, r + m, cy, m, m);
  emit_registration_mark(writer, l - m, cy, m, m);
  emit_registration_mark(writer, cx, t - m, m, m);
  emit_separation_bars(writer, plate, cx - 162.0, b + 54.0, 13.5, 13.5, document_name);
  emit_registration_mark(writer, cx - 189.0, b + m, m, m);
  emit_registration_mark(writer, cx + 189.0, b + m, m, m);
  emit_fragment(writer, 24, {});
}
