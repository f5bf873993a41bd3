// Printed pages: the PostScript print file with its structuring comments,
// the page layout (scale, size to fit, centring, the fit test) and one page
// of the current document written into the file: the composite as
// hexadecimal rows and, for separation plates, the screens and printer's
// marks.
//
// The PostScript procedures the pages use are the numbered fragments of
// string table 5; `ps_fragment` fetches them.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class canvas;

namespace bw::platform {
struct PageFormat;
}

// One print file: made with its path (an old file of that name removed),
// opened by BeginDocument, closed by EndDocument. Every writing operation
// does nothing and answers false while no file is open.
class IPSWriter {
 public:
  virtual ~IPSWriter() = default;
  virtual bool BeginDocument(const std::string& title) = 0;
  virtual bool BeginPage(int32_t width, int32_t height) = 0;
  virtual bool BeginPageSetup() = 0;
  virtual bool EndPage() = 0;
  virtual bool EndDocument() = 0;
  virtual bool InProlog() const = 0;
  // length -1 writes up to the terminating zero.
  virtual bool Write(const char* bytes, int32_t length) = 0;
};

class PSWriter : public IPSWriter {
 public:
  explicit PSWriter(std::string path);
  ~PSWriter() override;
  PSWriter(const PSWriter&) = delete;
  PSWriter& operator=(const PSWriter&) = delete;

  bool BeginDocument(const std::string& title) override;
  bool BeginPage(int32_t width, int32_t height) override;
  bool BeginPageSetup() override;
  bool EndPage() override;
  bool EndDocument() override;
  bool InProlog() const override { return in_prolog_; }
  bool Write(const char* bytes, int32_t length) override;

  const std::string& path() const { return path_; }
  // "file://" and the path, made once.
  const std::string& file_url();
  int32_t page_count() const { return page_count_; }
  // False once any write failed.
  bool ok() const { return ok_; }

 private:
  bool Line(const std::string& text);
  std::string path_;
  std::string url_;
  std::FILE* file_ = nullptr;
  int32_t page_count_ = 0;
  bool in_prolog_ = false;
  bool ok_ = true;
};

// Text for a PostScript string: "(", ")" and "\" escaped, bytes outside
// printable ASCII as \ddd (octal).
std::string ps_escape_string(const std::string& text);
// The annotations of the canvas and of its image layers as PostScript, in
// canvas pixels (the caller maps pixels to the page), each line ended by a
// carriage return: the pen and font set up, then per annotation its line
// and its label placed as on screen, the label's width measured in the
// interface font and brought to the page by 3.0 / scale x 0.67 (scale:
// points per pixel). Nothing for a canvas without annotations.
std::vector<std::string> annotation_postscript_lines(canvas* c, double scale);

// Fragment n of the PostScript fragment table (empty when missing).
std::string ps_fragment(int16_t n);
// printf into a string.
std::string ps_format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// An argument of a fragment: what its conversions take.
struct PsArg {
  enum Kind { kInteger, kReal, kCharacter, kText } kind = kInteger;
  int64_t integer = 0;
  double real = 0;
  char character = 0;
  std::string text;
  static PsArg Int(int64_t v) {
    PsArg a;
    a.integer = v;
    return a;
  }
  static PsArg Real(double v) {
    PsArg a;
    a.kind = kReal;
    a.real = v;
    return a;
  }
  static PsArg Char(char v) {
    PsArg a;
    a.kind = kCharacter;
    a.character = v;
    return a;
  }
  static PsArg Text(std::string v) {
    PsArg a;
    a.kind = kText;
    a.text = std::move(v);
    return a;
  }
};
// Fills a fragment's conversions (%d, %f and kin, %c, %s, with flags, width
// and precision; %% is a percent sign) from `args` in order. False, and
// nothing to write, when a conversion does not match its argument or the
// arguments run out.
bool ps_fill_fragment(const std::string& fragment, const std::vector<PsArg>& args,
                      std::string* out);
// Writes fragment n filled with `args` (nothing for a missing fragment).
bool emit_fragment(IPSWriter* writer, int16_t n, const std::vector<PsArg>& args);

// The bytes as uppercase hexadecimal, 32 bytes (64 digits) a line, each line
// ended by CR LF.
bool emit_ps_hex_row(IPSWriter* writer, const uint8_t* bytes, int32_t count);

// Where the image goes on the page, in points from the top left corner of
// the printable area.
struct PrintLayout {
  int16_t alert = 0;  // 0, or 213 (marks margin dropped, printing goes on) / 214
  bool fits = true;   // false: the page fails
  double hres = 72, vres = 72;
  int32_t page_width = 0, page_height = 0;  // printable area, in page units
  double printable_top = 0, printable_left = 0, printable_bottom = 0, printable_right = 0;
  double scale = 0;  // inches per image pixel
  double h_points_per_pixel = 0, v_points_per_pixel = 0;
  int32_t printed_width = 0, printed_height = 0;
  int32_t left = 0, top = 0;
};

// The print types of the print state and the "printtype" key: the page drawn
// by the system, colour PostScript, the four CMYK separation plates, grey
// PostScript.
inline constexpr int16_t kPrintSystemDrawing = 1;
inline constexpr int16_t kPrintColourPostScript = 2;
inline constexpr int16_t kPrintSeparations = 3;
inline constexpr int16_t kPrintGreyPostScript = 4;

// The layout of an image of width x height pixels at `resolution` pixels an
// inch on the page format's printable area. `to_points` brings the page to
// points (PostScript pages); `consumer_workflow` is the feature switch that
// only ever shrinks.
PrintLayout compute_print_layout(const bw::platform::PageFormat& format, int32_t image_width,
                                 int32_t image_height, double resolution, int16_t print_type,
                                 bool size_to_fit, bool consumer_workflow, bool marks_margin,
                                 bool to_points);

// The print job's state that a page reads and sets.
struct PrintPageJob {
  canvas* document = nullptr;
  IPSWriter* writer = nullptr;  // null: print type 1, a PDF page
  std::string pdf_path;         // print type 1: the file the page goes to
  const bw::platform::PageFormat* format = nullptr;
  int16_t print_type = 2;
  bool size_to_fit = false;
  bool cancelled = false;
};

// One page or plate: plate -1 composite (types 1, 2), -2 grey (type 4),
// 0..3 cyan, magenta, yellow, black, from the loaded separation tables
// (app/printing/SeparationTables.h). True when the page was printed.
bool print_image_page(PrintPageJob* job, int plate, bool marks_margin, int16_t progress_text,
                      bool deliver, bool show_alerts);
