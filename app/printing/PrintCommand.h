// Page setup and the print command: the print state kept for the run, the
// print command's print types (2 colour PostScript, 3 CMYK separation
// plates, 4 grey PostScript; 1 system drawing), the PostScript print file
// handed to its destination (printer, PDF file or preview), and the print
// files' names in the private print folder.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/os/printing.h"

class canvas;
class PSWriter;

inline constexpr const char* kPrintKeyAppName = "com.quarn.brushwerk.print.appname";
inline constexpr const char* kPrintKeyPrintType = "com.quarn.brushwerk.print.printtype";
inline constexpr const char* kPrintKeySizeToFit = "com.quarn.brushwerk.print.sizetofit";

struct PrintState {
  bw::platform::PageFormat format;
  bw::platform::PrintSettings settings;
  bool objects_made = false;
  int16_t print_type = 2;
  bool size_to_fit = false;
  bool cancelled = false;
};
PrintState& print_state();

// The print folder (a "print" folder in the private scratch folder, made
// when missing, with a trailing "/") and the last preview PDF.
struct PrintTempFolder {
  std::string folder;
  std::string last_preview_pdf;
  int32_t counter = 1;
  ~PrintTempFolder();  // removes the print files when the application ends
};
PrintTempFolder& print_temp_folder();
// ps_print1.ps, 2, 3, 4, 0, 1, ...: the next name, any file there removed.
std::string next_temp_ps_path();
// The same names ending in ".pdf", for system-drawn (print type 1) pages.
std::string next_temp_pdf_page_path();
// The first of JOB.pdf, JOB-1.pdf, ... that does not exist (the previous
// preview removed first); remembered as the last preview.
std::string unique_pdf_path(const std::string& job_name);
// Removes the print files (ps_print0 to ps_print4, PostScript and PDF) and
// the last preview PDF.
void remove_print_files();
// The same, as the end of the application removes them (~PrintTempFolder),
// for a process that ends without running its static destructors; makes no
// folder.
void remove_print_files_at_exit();

// The page resolution for a document printed on a printer: the document's,
// never above the printer's maximum; none (nothing changes) when the printer
// reports no maximum.
std::optional<double> print_resolution_for(double document_resolution,
                                           std::optional<double> printer_maximum);

// Where a preview was asked to be shown (headless runs only record it).
const std::string& last_preview_request();

int16_t run_page_setup(bool show_dialog);
// 0 printed; 88, 11, 599 or 89 when the job did not start; 1 when a page
// or the delivery failed. A plate job (print type 3) prints from the
// standard separation set, loaded for the job unless it is loaded already;
// without it the job does not start (11), after the message that says why.
int16_t print_document(canvas* document, bool show_dialog, bool deliver, bool show_alerts);
int16_t print_menu_command(canvas* document);
// Hands the finished print file to the session's destination. 0 on success.
int32_t deliver_postscript_job(PSWriter* writer, bool deliver);
