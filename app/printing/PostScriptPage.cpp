#include "app/printing/PostScriptPage.h"

#include <fcntl.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/document/compositing/CompositeRows.h"
#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/model/Annotations.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/formats/FormatAlerts.h"
#include "app/printing/PrintMarks.h"
#include "app/printing/SeparationTables.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "platform/os/pdf_image.h"
#include "platform/os/printing.h"

namespace {

// The session error a page that does not fit sets.
constexpr int32_t kPrintErrorDoesNotFit = -30870;

}  // namespace

// ---- The print file --------------------------------------------------------

PSWriter::PSWriter(std::string path) : path_(std::move(path)) {
  ::unlink(path_.c_str());
}

PSWriter::~PSWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

const std::string& PSWriter::file_url() {
  if (url_.empty()) url_ = "file://" + path_;
  return url_;
}

bool PSWriter::Write(const char* bytes, int32_t length) {
  if (file_ == nullptr || bytes == nullptr) return false;
  const size_t n = length < 0 ? std::strlen(bytes) : size_t(length);
  if (n > 0 && std::fwrite(bytes, 1, n, file_) != n) ok_ = false;
  return ok_;
}

bool PSWriter::Line(const std::string& text) {
  if (file_ == nullptr) return false;
  const std::string line = text + "\n";
  return Write(line.data(), int32_t(line.size()));
}

bool PSWriter::BeginDocument(const std::string& title) {
  if (file_ != nullptr) return false;
  // A new file only: never one that an old name or a link points at.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    ::close(fd);
    return false;
  }
  ok_ = true;
  page_count_ = 0;
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  ::localtime_r(&now, &t);
  Line("%!PS-Adobe-3.0");
  Line("%%Pages: (atend)");
  Line("%APL_DSC_Encoding: UTF8");
  Line("%%Title: (" + ps_escape_string(title) + ")");
  Line("%%Creator: (Quarn Brushwerk)");
  Line(ps_format("%%%%CreationDate: (%d/%d/%d %d:%d:%d)", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                 t.tm_hour, t.tm_min, t.tm_sec));
  Line("%%For: (Printer Printing)");
  Line("%%DocumentData: Clean7Bit");
  Line("%%LanguageLevel: 2");
  return Line("%%EndComments");
}

bool PSWriter::BeginPage(int32_t width, int32_t height) {
  if (file_ == nullptr) return false;
  ++page_count_;
  if (page_count_ == 1) {
    Line("%%BeginProlog");
    Line(ps_format("/pagewidth %d def /pageheight %d def", width, height));
    in_prolog_ = true;
  }
  return ok_;
}

bool PSWriter::BeginPageSetup() {
  if (file_ == nullptr) return false;
  if (page_count_ == 1) {
    Line("%%EndProlog");
    in_prolog_ = false;
  }
  Line("%%BeginSetup");
  Line("%%EndSetup");
  Line(ps_format("%%%%Page: %d %d", page_count_, page_count_));
  Line("%%BeginPageSetup");
  Line("%%EndPageSetup");
  return Line("gsave 0 pageheight translate 1 -1 scale");
}

bool PSWriter::EndPage() {
  if (file_ == nullptr) return false;
  Line("grestore");
  return Line("showpage");
}

bool PSWriter::EndDocument() {
  if (file_ == nullptr) return false;
  Line("%%Trailer");
  Line(ps_format("%%%%Pages: %d", page_count_));
  Line("%%EOF");
  const char end_of_job = 4;
  Write(&end_of_job, 1);
  if (std::fclose(file_) != 0) ok_ = false;
  file_ = nullptr;
  return ok_;
}

// ---- Text ------------------------------------------------------------------

std::vector<std::string> annotation_postscript_lines(canvas* c, double scale) {
  std::vector<std::string> lines;
  if (c == nullptr || !has_annotations(c) || !(scale > 0.0)) return lines;
  lines.push_back("0 setgray\r");
  lines.push_back("0.5 setlinewidth\r");
  lines.push_back("currentfont 0.75 fact div scalefont setfont\r");
  for_each_annotation_host(c, [&](picture* host) {
    if (host->annotations.next == nullptr) return;
    const QDPoint o = annotation_host_origin(host);
    for (ListLinks* l = host->annotations.next; l != &host->annotations; l = l->next) {
      const auto* a = reinterpret_cast<const PictureAnnotation*>(l);
      const QDPoint s{int16_t(a->rect.top + o.v), int16_t(a->rect.left + o.h)};
      const QDPoint d{int16_t(a->rect.bottom + o.v), int16_t(a->rect.right + o.h)};
      lines.push_back(ps_format("newpath %d %d moveto\r", s.h, s.v));
      lines.push_back(ps_format("%d %d lineto stroke\r", d.h, d.v));
      unsigned char p[256];
      if (!a->text.ToPascalString(p)) p[0] = 0;
      const auto width = int32_t(std::trunc(interface_text_width(p) * 3.0 / scale * 0.67));
      const QDRect r = annotation_label_rect(width, s, d);
      lines.push_back(ps_format("%d %d moveto\r", r.left + 2, r.top + 9));
      lines.push_back(ps_format("gsave %d %d translate 1 -1 scale (%s) show grestore\r", r.left + 2,
                                r.top + 9, ps_escape_string(a->text.UTF8CString()).c_str()));
    }
  });
  return lines;
}

std::string ps_escape_string(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c > 0x7E) {
      char octal[5];
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    } else {
      out += char(c);
    }
  }
  return out;
}

std::string ps_format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    out.resize(size_t(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(size_t(n));
  }
  va_end(args);
  return out;
}

std::string ps_fragment(int16_t n) {
  TVXStringUTF8 text;
  if (!localized_string(5, n, &text)) return {};
  const char* utf8 = text.UTF8CString();
  return utf8 != nullptr ? utf8 : "";
}

bool ps_fill_fragment(const std::string& fragment, const std::vector<PsArg>& args,
                      std::string* out) {
  out->clear();
  size_t next = 0;
  for (size_t i = 0; i < fragment.size(); ++i) {
    const char c = fragment[i];
    if (c != '%') {
      *out += c;
      continue;
    }
    if (i + 1 < fragment.size() && fragment[i + 1] == '%') {
      *out += '%';
      ++i;
      continue;
    }
    // Flags, width and precision, then one conversion.
    size_t j = i + 1;
    while (j < fragment.size() && std::strchr("-+ #0", fragment[j]) != nullptr) ++j;
    while (j < fragment.size() && fragment[j] >= '0' && fragment[j] <= '9') ++j;
    if (j < fragment.size() && fragment[j] == '.') {
      ++j;
      while (j < fragment.size() && fragment[j] >= '0' && fragment[j] <= '9') ++j;
    }
    if (j >= fragment.size() || j - i > 12 || next >= args.size()) return false;
    const char conversion = fragment[j];
    const std::string spec = fragment.substr(i, j - i);
    const PsArg& a = args[next++];
    char buffer[512];
    int written = -1;
    if ((conversion == 'd' || conversion == 'i') && a.kind == PsArg::kInteger) {
      written = std::snprintf(buffer, sizeof buffer, (spec + "ld").c_str(), long(a.integer));
    } else if ((conversion == 'f' || conversion == 'g' || conversion == 'e') &&
               a.kind == PsArg::kReal) {
      written = std::snprintf(buffer, sizeof buffer, (spec + conversion).c_str(), a.real);
    } else if (conversion == 'c' && a.kind == PsArg::kCharacter) {
      written = std::snprintf(buffer, sizeof buffer, (spec + 'c').c_str(), a.character);
    } else if (conversion == 's' && a.kind == PsArg::kText) {
      *out += a.text;
      i = j;
      continue;
    } else {
      return false;
    }
    if (written < 0 || size_t(written) >= sizeof buffer) return false;
    out->append(buffer, size_t(written));
    i = j;
  }
  return true;
}

bool emit_fragment(IPSWriter* writer, int16_t n, const std::vector<PsArg>& args) {
  if (writer == nullptr) return false;
  const std::string fragment = ps_fragment(n);
  if (fragment.empty()) return true;
  std::string text;
  // A fragment whose conversions do not match what the page gives it writes
  // nothing rather than read arguments it was not given.
  if (!ps_fill_fragment(fragment, args, &text)) return true;
  return writer->Write(text.data(), int32_t(text.size()));
}

bool emit_ps_hex_row(IPSWriter* writer, const uint8_t* bytes, int32_t count) {
  static const char kDigits[] = "0123456789ABCDEF";
  if (writer == nullptr) return false;
  char line[66];
  for (int32_t at = 0; at < count; at += 32) {
    const int32_t n = std::min<int32_t>(32, count - at);
    for (int32_t i = 0; i < n; ++i) {
      line[2 * i] = kDigits[bytes[at + i] >> 4];
      line[2 * i + 1] = kDigits[bytes[at + i] & 15];
    }
    line[2 * n] = '\r';
    line[2 * n + 1] = '\n';
    if (!writer->Write(line, 2 * n + 2)) return false;
  }
  return true;
}

// ---- Layout ----------------------------------------------------------------

PrintLayout compute_print_layout(const bw::platform::PageFormat& format, int32_t image_width,
                                 int32_t image_height, double resolution, int16_t print_type,
                                 bool size_to_fit, bool consumer_workflow, bool marks_margin,
                                 bool to_points) {
  PrintLayout l;
  l.hres = format.hres;
  l.vres = format.vres;
  const bw::platform::PrintRect r = format.PrintableRect();
  l.printable_top = r.top;
  l.printable_left = r.left;
  l.printable_bottom = r.bottom;
  l.printable_right = r.right;
  if (to_points) {
    l.printable_left *= 72.0 / l.hres;
    l.printable_right *= 72.0 / l.hres;
    l.printable_top *= 72.0 / l.vres;
    l.printable_bottom *= 72.0 / l.vres;
    l.hres = l.vres = 72.0;
  }
  l.page_width = int16_t(l.printable_right - l.printable_left);
  l.page_height = int16_t(l.printable_bottom - l.printable_top);
  const float width_inches = float(l.page_width / l.hres);
  const float height_inches = float(l.page_height / l.vres);
  double scale = 1.0 / (resolution > 0 ? resolution : 72.0);
  if (size_to_fit || consumer_workflow) {
    double fit_h, fit_v;
    if (print_type == kPrintSeparations) {
      fit_h = (double(width_inches) - 1.5) / image_width;
      fit_v = (double(height_inches) - 2.0) / image_height;
    } else {
      fit_h = double(width_inches) / image_width;
      fit_v = double(height_inches) / image_height;
    }
    if (consumer_workflow)
      scale = std::min({scale, fit_h, fit_v});
    else
      scale = std::min(fit_h, fit_v);
    scale *= 0.995;
  }
  l.scale = scale;
  l.h_points_per_pixel = l.hres * scale;
  l.v_points_per_pixel = l.vres * scale;
  l.printed_width = int32_t(image_width * l.h_points_per_pixel + 0.5);
  l.printed_height = int32_t(image_height * l.v_points_per_pixel + 0.5);
  int32_t left = (l.page_width - l.printed_width) / 2;
  int32_t top = (l.page_height - l.printed_height) / 2;
  if (print_type == kPrintSeparations) {
    left = std::max(left, int32_t(l.hres * 0.6 + 0.5));
    if (top + l.printed_height + 72 > l.printable_bottom)
      top = int32_t(l.printable_bottom) - (l.printed_height + 72);
  } else {
    if (left <= 0) left = int32_t(l.printable_left) + 1;
    if (top + l.printed_height > l.printable_bottom)
      top = int32_t(l.printable_bottom) - l.printed_height;
    if (top <= 0) top = int32_t(l.printable_top) + 1;
  }
  l.left = left;
  l.top = top;
  // The fit test, with the marks margin for plates.
  const auto outside = [&](int32_t margin) {
    return left + l.printed_width + margin > l.printable_right || top - margin < l.printable_top;
  };
  const int32_t margin = print_type == kPrintSeparations && marks_margin ? 43 : 0;
  if (outside(margin)) {
    if (print_type == kPrintSeparations && margin > 0 && !outside(0)) {
      l.alert = kAlertPrintMarksDropped;
    } else {
      l.alert = kAlertPrintTooLarge;
      l.fits = false;
    }
  }
  return l;
}

// ---- One page ----------------------------------------------------------------

namespace {

void ps_show_alert(bool show_alerts, int16_t alert) {
  if (show_alerts) show_format_alert(alert);
}

// One image row in the page's bytes: RGB, a plate's complemented coverage
// (from the job's tables) or grey.
void pack_print_row(const uint32_t* row, int32_t width, int16_t print_type, int plate,
                    uint8_t* out) {
  if (print_type == kPrintColourPostScript) {
    for (int32_t x = 0; x < width; ++x) {
      out[3 * x] = uint8_t(row[x] >> 16);
      out[3 * x + 1] = uint8_t(row[x] >> 8);
      out[3 * x + 2] = uint8_t(row[x]);
    }
  } else if (print_type == kPrintSeparations) {
    rgb_to_plate_row(row, out, width, plate);
    for (int32_t x = 0; x < width; ++x) out[x] = uint8_t(255 - out[x]);
  } else {
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t r = (row[x] >> 16) & 255, g = (row[x] >> 8) & 255, b = row[x] & 255;
      out[x] = uint8_t((30 * r + 59 * g + 11 * b) / 100);
    }
  }
}

// Print type 1: the composite drawn on a page of the paper's size, written
// as a PDF file to the job's path.
bool draw_image_page_pdf(PrintPageJob* job, const PrintLayout& l, uint32_t* row, uint8_t* rgb,
                         bool show_alerts) {
  canvas* c = job->document;
  const bw::platform::PageFormat& f = *job->format;
  const bw::platform::PrintRect paper = f.PaperRect();
  const double to_h = 72.0 / f.hres, to_v = 72.0 / f.vres;
  const double paper_w = (paper.right - paper.left) * to_h,
               paper_h = (paper.bottom - paper.top) * to_v;
  const double left = l.left - paper.left * to_h, top = l.top - paper.top * to_v;
  const int32_t width = c->width, height = c->height;
  reset_composite_cache();
  CompositeRows rows(c, 0, int16_t(width), false, false, true);
  std::vector<uint8_t> pdf;
  const bool made = bw::platform::EncodePlacedImagePDF(
      paper_w, paper_h, left, top, l.printed_width, l.printed_height, width, height,
      [&](int32_t y, uint8_t* out) {
        rows.Row(int16_t(y), row);
        pack_print_row(row, width, 2, -1, rgb);
        std::memcpy(out, rgb, size_t(width) * 3);
        if (bw::platform::PrintSessionError() != 0 || (user_cancelled()) ||
            (update_progress(float(y) / float(height)))) {
          job->cancelled = true;
          return false;
        }
        return true;
      },
      &pdf);
  if (!made) {
    if (!job->cancelled) ps_show_alert(show_alerts, kAlertOutOfMemory);
    return false;
  }
  // A new file only, as for print files.
  const int fd =
      ::open(job->pdf_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool written = fd >= 0;
  for (size_t at = 0; written && at < pdf.size();) {
    const ssize_t n = ::write(fd, pdf.data() + at, pdf.size() - at);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) at += size_t(n);
  }
  if (fd >= 0 && ::close(fd) != 0) written = false;
  if (!written) {
    ::unlink(job->pdf_path.c_str());
    bw::platform::SetPrintSessionError(-1);
  }
  return written;
}

}  // namespace

bool print_image_page(PrintPageJob* job, int plate, bool marks_margin, int16_t progress_text,
                      bool deliver, bool show_alerts) {
  assert(!omp_in_parallel());
  canvas* c = job->document;
  IPSWriter* writer = job->writer;
  if (c == nullptr || job->format == nullptr || c->width < 1 || c->height < 1) return false;
  // A plate is made from the separation tables: a plate job without them
  // is refused as the print command refuses it.
  if (job->print_type == kPrintSeparations && !separation_tables_loaded()) {
    job->cancelled = true;
    ps_show_alert(show_alerts, kAlertOutOfMemory);
    return false;
  }
  const int32_t width = c->width, height = c->height;
  std::vector<uint32_t> row;
  std::vector<uint8_t> bytes;
  try {
    row.resize(size_t(width) * 4 + 16);
    bytes.resize(size_t(width) * 3 + 16);
  } catch (const std::bad_alloc&) {
    ps_show_alert(show_alerts, kAlertOutOfMemory);
    return false;
  }
  const bool consumer = feature_switch_on("Consumer-Print-Workflow");
  const PrintLayout l =
      compute_print_layout(*job->format, width, height, c->resolution, job->print_type,
                           job->size_to_fit, consumer, marks_margin, true);
  if (l.alert != 0) ps_show_alert(show_alerts, l.alert);
  if (!l.fits) {
    job->cancelled = true;
    bw::platform::SetPrintSessionError(kPrintErrorDoesNotFit);
    return false;
  }
  reserve_tile_memory();
  if (!deliver) return true;
  begin_progress(localized_string_or(1, progress_text, "Printing"));
  const bool landscape = job->format->orientation == 2;
  bool page_ok = true;
  if (writer == nullptr) {
    // System drawing: the page is a PDF page of the paper's size.
    page_ok = draw_image_page_pdf(job, l, row.data(), bytes.data(), show_alerts);
  } else {
    const std::vector<std::string> formats = bw::platform::SessionDocumentFormats();
    bool supported = false;
    for (const std::string& f : formats)
      supported = supported || f == "application/postscript" || f == "application/pdf";
    if (!supported) {
      job->cancelled = true;
      ps_show_alert(show_alerts, kAlertPrintNoFormat);
      page_ok = false;
    }
  }
  const int16_t type = job->print_type;
  if (page_ok && writer != nullptr) {
    writer->BeginPage(l.page_width, l.page_height);
    if (writer->InProlog()) {
      emit_fragment(writer, 12,
                    {PsArg::Int(width), PsArg::Int(height), PsArg::Real(l.h_points_per_pixel)});
      emit_fragment(writer, 42, {PsArg::Int(type == kPrintColourPostScript ? 3 : 1)});
      emit_fragment(writer, 14, {});
      emit_fragment(writer, 17, {});
      emit_fragment(writer, type == kPrintColourPostScript ? 67 : 65, {});
      emit_fragment(writer, 20, {});
    }
    writer->BeginPageSetup();
    emit_fragment(writer, 64, {PsArg::Int(l.page_height)});
    emit_fragment(writer, type == kPrintColourPostScript ? 15 : 16, {});
    emit_fragment(writer, consumer && landscape ? 121 : 21,
                  {PsArg::Int(l.left), PsArg::Int(l.top)});
    emit_fragment(writer, 22, {});
    reset_composite_cache();
    const int32_t row_bytes = type == kPrintColourPostScript ? width * 3 : width;
    for (int32_t y = 0; y < height; ++y) {
      composite_layer_row(c, int16_t(y), 0, int16_t(width), row.data(), false, false, true);
      pack_print_row(row.data(), width, type, plate, bytes.data());
      if (!emit_ps_hex_row(writer, bytes.data(), row_bytes) ||
          bw::platform::PrintSessionError() != 0 || (user_cancelled())) {
        job->cancelled = true;
        break;
      }
      if (update_progress(float(y) / float(height))) {
        job->cancelled = true;
        break;
      }
    }
    if (!job->cancelled) {
      emit_fragment(writer, 24, {});
      // The printer font for the marks and labels.
      TVXStringUTF8 font;
      if (localized_string(31, 3, &font) && font.UTF8CString() != nullptr &&
          font.UTF8CString()[0] != 0) {
        writer->Write(font.UTF8CString(), -1);
      } else if (show_alerts) {
        std::fputs("Printer font missing from STR#31, id 3\n", stderr);
      }
      if (annotations_shown()) {
        const std::vector<std::string> notes = annotation_postscript_lines(c, l.h_points_per_pixel);
        if (!notes.empty()) {
          emit_fragment(writer, 23,
                        {PsArg::Int(l.page_height), PsArg::Int(l.left), PsArg::Int(l.top)});
          const std::string place =
              ps_format("%d %d translate %f %f scale\r", int(l.left), int(l.top),
                        l.h_points_per_pixel, l.v_points_per_pixel);
          writer->Write(place.data(), int32_t(place.size()));
          for (const std::string& line : notes) writer->Write(line.data(), int32_t(line.size()));
          emit_fragment(writer, 39,
                        {PsArg::Int(l.left), PsArg::Int(l.top), PsArg::Int(l.page_height)});
          emit_fragment(writer, 24, {});
        }
      }
      if (type == kPrintSeparations) {
        const bw::platform::PrintRect printable{l.printable_top, l.printable_left,
                                                l.printable_bottom, l.printable_right};
        const char* name = c->file_name.UTF8CString();
        emit_plate_marks(writer, plate, printable, l.left, l.top, l.left + l.printed_width,
                         l.top + l.printed_height, name != nullptr ? name : "");
      }
      emit_fragment(writer, 24, {});
      writer->EndPage();
    }
  }
  end_progress();
  if (bw::platform::PrintSessionError() != 0 && !job->cancelled)
    ps_show_alert(show_alerts, kAlertPrintFailed);
  return page_ok && !job->cancelled && bw::platform::PrintSessionError() == 0;
}
