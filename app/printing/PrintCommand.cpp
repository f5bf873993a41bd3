#include "app/printing/PrintCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <omp.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <variant>

#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/formats/FormatAlerts.h"
#include "app/printing/PostScriptPage.h"
#include "app/printing/SeparationTables.h"
#include "app/printing/printing_wiring.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/InterfaceState.h"
#include "app/services/StringTables.h"
#include "platform/os/paths.h"
#include "platform/os/url.h"
#include "rip/Tiles.h"

namespace {

constexpr int16_t kInfoPreviewDataSource = 355;

std::string& preview_request() {
  static std::string request;
  return request;
}

void print_log(const std::string& text) {
  std::fprintf(stderr, "print: %s\n", text.c_str());
}

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool path_exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

void print_alert(bool show_alerts, int16_t alert) {
  if (show_alerts) show_format_alert(alert);
}

std::string utf8_of(const TVXStringUTF8& s) {
  const char* t = s.UTF8CString();
  return t != nullptr ? t : "";
}

int32_t open_in_preview(const std::string& path) {
  preview_request() = path;
  // Headless runs only record what would have been shown.
  if (silent_mode()) return 0;
  return bw::platform::OpenURLWithDefaultApplication(bw::platform::FileURLOfPath(path));
}

// The first document format the session makes that is PDF or PostScript.
bool choose_document_format() {
  for (const std::string& f : bw::platform::SessionDocumentFormats())
    if (f == "application/pdf" || f == "application/postscript") return true;
  return false;
}

bool make_print_objects(PrintState& s) {
  if (!s.objects_made) {
    s.format = bw::platform::PageFormat{};
    s.settings = bw::platform::PrintSettings{};
    s.objects_made = true;
  }
  return true;
}

std::string job_name_of(canvas* document) {
  std::string name = document != nullptr ? utf8_of(document->file_name) : "";
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  if (name.empty()) name = utf8_of(localized_string_or(1, 6, "Untitled"));
  return name;
}

void set_print_resolution(PrintState& s, double document_resolution) {
  if (s.settings.destination != bw::platform::PrintDestination::kPrinter) return;
  const std::optional<double> r = print_resolution_for(
      document_resolution, bw::platform::PrinterMaxResolution(s.settings.printer));
  if (r.has_value()) s.format.hres = s.format.vres = *r;
}

}  // namespace

std::optional<double> print_resolution_for(double document_resolution,
                                           std::optional<double> printer_maximum) {
  if (!printer_maximum.has_value()) return std::nullopt;
  return std::min(document_resolution, *printer_maximum);
}

PrintState& print_state() {
  static PrintState state;
  return state;
}

namespace {
void remove_print_files_in(const PrintTempFolder& t);
}  // namespace

PrintTempFolder::~PrintTempFolder() {
  remove_print_files_in(*this);
}

namespace {

PrintTempFolder& print_temp_holder() {
  static PrintTempFolder holder;
  return holder;
}

}  // namespace

PrintTempFolder& print_temp_folder() {
  PrintTempFolder& holder = print_temp_holder();
  // Made again when something removed it since (or the scratch folder moved).
  const std::string dir = bw::platform::ScratchDir() + "/print";
  if (bw::platform::MakeDirs(dir, 0700)) holder.folder = dir + "/";
  return holder;
}

namespace {

std::string next_temp_print_path(const char* extension) {
  PrintTempFolder& t = print_temp_folder();
  const std::string path = t.folder + "ps_print" + std::to_string(t.counter % 5) + extension;
  ++t.counter;
  ::unlink(path.c_str());
  return path;
}

void remove_print_files_in(const PrintTempFolder& t) {
  if (t.folder.empty()) return;
  for (int i = 0; i < 5; ++i)
    for (const char* extension : {".ps", ".pdf"}) {
      const std::string path = t.folder + "ps_print" + std::to_string(i) + extension;
      if (is_regular_file(path)) ::unlink(path.c_str());
    }
  if (!t.last_preview_pdf.empty() && is_regular_file(t.last_preview_pdf))
    ::unlink(t.last_preview_pdf.c_str());
}

// Hands a print type 1 page (a PDF file) to the session's destination.
int32_t deliver_pdf_job(const std::string& path) {
  const bw::platform::PrintSettings& settings = print_state().settings;
  switch (settings.destination) {
    case bw::platform::PrintDestination::kPrinter: {
      const std::optional<std::vector<std::string>> formats =
          bw::platform::PrinterDocumentFormats(settings.printer);
      if (formats.has_value())
        for (const std::string& f : *formats)
          if (f == "application/pdf")
            return bw::platform::SendFileToPrinter(settings.printer, settings.job_name, path);
      print_log("the printer \"" + settings.printer + "\" takes no PDF");
      return -1;
    }
    case bw::platform::PrintDestination::kFile: {
      if (settings.file_format != "application/pdf") {
        print_log("files in the format \"" + settings.file_format + "\" are not made");
        return -1;
      }
      std::ifstream in(path, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), {});
      return !bytes.empty() && bw::platform::WriteFileAtomically(settings.file_path, bytes.data(),
                                                                 bytes.size())
                 ? 0
                 : -1;
    }
    case bw::platform::PrintDestination::kPreview:
      return open_in_preview(path);
  }
  return -1;
}

}  // namespace

std::string next_temp_ps_path() {
  return next_temp_print_path(".ps");
}

std::string next_temp_pdf_page_path() {
  return next_temp_print_path(".pdf");
}

std::string unique_pdf_path(const std::string& job_name) {
  PrintTempFolder& t = print_temp_folder();
  if (!t.last_preview_pdf.empty() && is_regular_file(t.last_preview_pdf))
    ::unlink(t.last_preview_pdf.c_str());
  // The job name is a file name inside the print folder, never a path.
  std::string base = job_name;
  for (char& c : base)
    if (c == '/') c = '-';
  if (base.empty() || base == "." || base == "..") base = "Untitled";
  std::string path = t.folder + base + ".pdf";
  for (int n = 1; path_exists(path); ++n) path = t.folder + base + "-" + std::to_string(n) + ".pdf";
  t.last_preview_pdf = path;
  return path;
}

void remove_print_files() {
  remove_print_files_in(print_temp_folder());
}

void remove_print_files_at_exit() {
  remove_print_files_in(print_temp_holder());
}

const std::string& last_preview_request() {
  return preview_request();
}

int16_t run_page_setup(bool show_dialog) {
  PrintState& s = print_state();
  const auto fail = [&] {
    bw::platform::EndPrintSession();
    if (show_dialog) show_format_alert(kAlertPrintSession);
    return int16_t(88);
  };
  if (bw::platform::PrintSessionExists() || !bw::platform::BeginPrintSession()) return fail();
  if (!make_print_objects(s)) return fail();
  if (show_dialog) {
    // Accepted or cancelled, the page format keeps what the dialog left.
    if (bw::platform::RunPrintDialog(bw::platform::PrintDialogKind::kPageSetup, s.format,
                                     s.settings) < 0)
      return fail();
  }
  bw::platform::EndPrintSession();
  notify_data_source_flag(kInfoPreviewDataSource, false);
  return 0;
}

int32_t deliver_postscript_job(PSWriter* writer, bool deliver) {
  if (writer == nullptr) return -1;
  if (!deliver) return 0;
  const bw::platform::PrintSettings& settings = print_state().settings;
  switch (settings.destination) {
    case bw::platform::PrintDestination::kPrinter: {
      const std::optional<std::vector<std::string>> formats =
          bw::platform::PrinterDocumentFormats(settings.printer);
      if (!formats.has_value()) {
        print_log("the printer \"" + settings.printer + "\" reports no document formats");
        return -1;
      }
      for (const std::string& f : *formats)
        if (f == "application/postscript")
          return bw::platform::SendFileToPrinter(settings.printer, settings.job_name,
                                                 writer->path());
      print_log("the printer \"" + settings.printer + "\" takes no PostScript");
      return -1;
    }
    case bw::platform::PrintDestination::kFile:
      if (settings.file_format == "application/pdf")
        return bw::platform::ConvertPostScriptToPdf(writer->path(), settings.file_path);
      print_log("files in the format \"" + settings.file_format + "\" are not made");
      return -1;
    case bw::platform::PrintDestination::kPreview: {
      const std::string pdf = unique_pdf_path(settings.job_name);
      if (bw::platform::ConvertPostScriptToPdf(writer->path(), pdf) == 0)
        return open_in_preview(pdf);
      return open_in_preview(writer->path());
    }
  }
  print_log("unknown destination");
  return -1;
}

int16_t print_document(canvas* document, bool show_dialog, bool deliver, bool show_alerts) {
  assert(!omp_in_parallel());
  if (document == nullptr) return 89;
  PrintState& s = print_state();
  s.cancelled = false;
  const std::string job_name = job_name_of(document);
  if (bw::platform::PrintSessionExists() || !bw::platform::BeginPrintSession()) {
    bw::platform::EndPrintSession();
    print_alert(show_alerts, kAlertPrintSession);
    return 88;
  }
  if (make_print_objects(s)) s.settings.job_name = job_name;
  set_print_resolution(s, document->resolution);
  bool format_chosen = choose_document_format();
  if (show_dialog) {
    if (!format_chosen) s.settings.custom[kPrintKeyPrintType] = int32_t(1);
    s.settings.custom[kPrintKeyAppName] = std::string("brushwerk");
    const int answer =
        bw::platform::RunPrintDialog(bw::platform::PrintDialogKind::kPrint, s.format, s.settings);
    if (answer != 1) {
      bw::platform::EndPrintSession();
      return 0;
    }
    const auto type = s.settings.custom.find(kPrintKeyPrintType);
    if (type != s.settings.custom.end())
      if (const int32_t* v = std::get_if<int32_t>(&type->second);
          v != nullptr && *v >= 1 && *v <= 4)
        s.print_type = int16_t(*v);
    const auto fit = s.settings.custom.find(kPrintKeySizeToFit);
    if (fit != s.settings.custom.end()) {
      const bool* v = std::get_if<bool>(&fit->second);
      s.size_to_fit = v != nullptr && *v;
    }
  }
  std::unique_ptr<PSWriter> writer;
  if (s.print_type != kPrintSystemDrawing) writer = std::make_unique<PSWriter>(next_temp_ps_path());
  int32_t first = s.settings.first_page < 1 ? 1 : s.settings.first_page;
  int32_t last = s.settings.last_page;
  EnsureTileMemory(GetTileManager(), int64_t(document->width) * 4);
  format_chosen = choose_document_format();
  int16_t result = 0;
  bool tables_loaded_here = false;
  const auto clean_up = [&] {
    writer.reset();
    bw::platform::EndPrintSession();
    release_separation_tables(tables_loaded_here);
    reserve_tile_memory();
    return result;
  };
  if (s.print_type == kPrintSeparations) {
    if (!ensure_separation_tables(standard_separation_set_name(), &tables_loaded_here)) {
      tables_loaded_here = false;
      const int16_t alert = separation_tables_alert();
      print_alert(show_alerts, alert != 0 ? alert : kAlertOutOfMemory);
      result = 11;
      return clean_up();
    }
    last = std::min(last, 4);
  }
  if (!format_chosen && s.print_type >= 2) {
    s.cancelled = true;
    print_alert(show_alerts, kAlertPrintNoFormat);
    result = 599;
    return clean_up();
  }
  if (writer != nullptr && !writer->BeginDocument(job_name)) {
    print_alert(show_alerts, kAlertPrintFailed);
    result = 89;
    return clean_up();
  }
  PrintPageJob job;
  job.document = document;
  job.writer = writer.get();
  if (writer == nullptr) job.pdf_path = next_temp_pdf_page_path();
  job.format = &s.format;
  job.print_type = s.print_type;
  job.size_to_fit = s.size_to_fit;
  bool pages_ok = true;
  if (s.print_type == kPrintSeparations) {
    static const int16_t kPlateTexts[4] = {71, 72, 92, 93};
    for (int plate = 0; plate < 4 && pages_ok; ++plate) {
      const int32_t page = plate + 1;
      if (page < first || page > last) continue;
      pages_ok =
          print_image_page(&job, plate, plate == 0, kPlateTexts[plate], deliver, show_alerts);
    }
  } else {
    pages_ok = print_image_page(&job, s.print_type == kPrintGreyPostScript ? -2 : -1, true, 90,
                                deliver, show_alerts);
  }
  s.cancelled = job.cancelled;
  if (writer == nullptr) {
    // System drawing: the page is a PDF file, handed on as it is.
    if (!pages_ok)
      result = 1;
    else if (deliver && deliver_pdf_job(job.pdf_path) != 0)
      result = 1;
    return clean_up();
  }
  const bool ended = writer->EndDocument();
  if (!pages_ok || !ended) {
    if (!ended && !s.cancelled) print_alert(show_alerts, kAlertPrintFailed);
    result = 1;
  } else if (deliver_postscript_job(writer.get(), deliver) != 0) {
    result = 1;
  }
  return clean_up();
}

int16_t print_menu_command(canvas* document) {
  return print_document(document, true, true, true);
}

void reset_printing_for_tests() {
  print_state() = PrintState{};
  PrintTempFolder& t = print_temp_folder();
  t.counter = 1;
  t.last_preview_pdf.clear();
  preview_request().clear();
  bw::platform::reset_printing_for_tests();
  reset_separation_tables_for_tests();
}
