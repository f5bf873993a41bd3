// Printing: the page format (paper, orientation, resolution, printable
// area), the print settings of one job (name, page range, destination,
// custom keys), the one print session that may exist at a time, and handing
// finished files on: PostScript to a printer through the CUPS command-line
// client, PostScript to PDF through Ghostscript, both run from argument
// vectors, never through a shell.
//
// Page dialogs are answered by an installed runner (the window system's, or
// scripted answers); without one no dialog can be shown.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace bw::platform {

// A paper size and the margins a printer cannot reach, in points.
struct PaperSize {
  const char* name;
  double width, height;
  double margin_left, margin_top, margin_right, margin_bottom;
};

// The papers known by name ("Letter" first: the default).
const std::vector<PaperSize>& PaperSizes();
const PaperSize* FindPaperSize(const std::string& name);

// A rectangle in page units, y down; the page's origin is the top left
// corner of the printable area.
struct PrintRect {
  double top = 0, left = 0, bottom = 0, right = 0;
};

struct PageFormat {
  std::string paper = "Letter";
  int16_t orientation = 1;  // 1 portrait, 2 landscape
  double hres = 72.0, vres = 72.0;
  // The paper (its origin above and left of the page's) and the printable
  // area, in page units: points × resolution / 72.
  PrintRect PaperRect() const;
  PrintRect PrintableRect() const;
};

// The custom settings of a job: numbers, booleans or texts by key.
using PrintValue = std::variant<int32_t, bool, std::string>;

enum class PrintDestination : int16_t { kPrinter = 1, kFile = 2, kPreview = 3 };

struct PrintSettings {
  std::string job_name;
  int32_t first_page = 1;
  int32_t last_page = 9999;
  PrintDestination destination = PrintDestination::kPreview;
  std::string printer;                          // the chosen printer (kPrinter)
  std::string file_path;                        // the chosen file (kFile)
  std::string file_format = "application/pdf";  // the chosen file's format
  std::map<std::string, PrintValue> custom;
};

// The single print session: exists between Begin and End.
bool PrintSessionExists();
// False when a session exists already (it is left as it is).
bool BeginPrintSession();
void EndPrintSession();
// The session's error: 0, or the last failure set on it.
int32_t PrintSessionError();
void SetPrintSessionError(int32_t error);

// Page setup and print dialogs. The runner answers 1 accepted, 0 cancelled,
// -1 when the dialog could not be shown.
enum class PrintDialogKind { kPageSetup, kPrint };
using PrintDialogRunner = int (*)(PrintDialogKind kind, PageFormat& format,
                                  PrintSettings& settings);
void SetPrintDialogRunner(PrintDialogRunner runner);
int RunPrintDialog(PrintDialogKind kind, PageFormat& format, PrintSettings& settings);
// Whether a runner is installed: without one the dialogs cannot be shown.
bool PrintDialogAvailable();

// The document formats the session can produce for its destination: a
// printer takes PostScript; files and previews are made from PostScript.
std::vector<std::string> SessionDocumentFormats();

// The printers CUPS knows ("lpstat -e"); empty when there is no client or
// no server.
std::vector<std::string> ListPrinters();
// The highest resolution a printer reports (dots per inch); none when it
// reports none.
std::optional<double> PrinterMaxResolution(const std::string& printer);
// The document formats a printer accepts; none when it reports no list
// (no CUPS client, or an unknown printer).
std::optional<std::vector<std::string>> PrinterDocumentFormats(const std::string& printer);
// Hands a file to a printer ("lp -d PRINTER -t TITLE -- FILE"); 0 when the
// job was queued, else an errno value or the client's exit status.
int SendFileToPrinter(const std::string& printer, const std::string& title,
                      const std::string& path);

// Runs a program from an argument vector (looked up on PATH), its output
// discarded, and waits at most `timeout_seconds` for it (then it is
// killed). The exit status, or -1 when it could not be run, was killed or
// timed out.
int RunProgramAndWait(const std::vector<std::string>& argv, int timeout_seconds);

// Converts a PostScript file into a PDF file with Ghostscript (safe mode,
// batch, no pauses). 0 on success, -1 on failure (no PDF is left then).
int ConvertPostScriptToPdf(const std::string& ps_path, const std::string& pdf_path,
                           int timeout_seconds = 120);

void reset_printing_for_tests();

}  // namespace bw::platform
