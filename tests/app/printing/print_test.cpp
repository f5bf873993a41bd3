#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/Annotations.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/FormatAlerts.h"
#include "app/printing/PostScriptPage.h"
#include "app/printing/PrintCommand.h"
#include "app/printing/PrintMarks.h"
#include "app/printing/SeparationTables.h"
#include "app/printing/printing_wiring.h"
#include "app/services/Alerts.h"
#include "app/services/InterfaceState.h"
#include "app/services/services_wiring.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/paths.h"
#include "platform/os/printing.h"
#include "platform/os/seams.h"
#include "support/app_alerts.h"
#include "support/shipped_resources.h"
#include "support/shipped_separations.h"
#include "support/test_env.h"

namespace {

std::vector<int16_t>& print_alerts() {
  static std::vector<int16_t> list;
  return list;
}

std::string PrintFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

size_t PrintCount(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Every page text the page writers give, kept in memory.
class CapturePSWriter : public IPSWriter {
 public:
  bool BeginDocument(const std::string&) override { return true; }
  bool BeginPage(int32_t, int32_t) override { return true; }
  bool BeginPageSetup() override { return true; }
  bool EndPage() override { return true; }
  bool EndDocument() override { return true; }
  bool InProlog() const override { return false; }
  bool Write(const char* bytes, int32_t length) override {
    text.append(bytes, length < 0 ? std::strlen(bytes) : size_t(length));
    return true;
  }
  std::string text;
};

// The strings and alerts of the application, the shipped resource file with
// the PostScript fragments current, headless.
class PrintTest : public ::testing::Test {
 protected:
  // The alerts of the unattended print runs go to a log of the test's own.
  bwtest::AlertLog log_{false};
  void SetUp() override {
    print_alerts().clear();
    install_application_services();
    set_shown_message_watcher([](int16_t n) { print_alerts().push_back(n); });
    app_file_ = bwtest::OpenShippedResourceFile();
    ASSERT_GT(app_file_, 0);
    UseResFile(app_file_);
    set_silent_mode(true);
    reset_printing_for_tests();
  }
  void TearDown() override {
    remove_print_files();
    reset_printing_for_tests();
    set_silent_mode(false);
    CloseResFile(app_file_);
    reset_application_for_tests();
  }
  // Letter paper with quarter-inch margins: 8 x 10.5 inches printable.
  static bw::platform::PageFormat Letter() { return bw::platform::PageFormat{}; }
  ResFileRefNum app_file_ = 0;
};

TEST_F(PrintTest, LayoutScalesCentresAndRefuses) {
  const bw::platform::PageFormat f = Letter();
  struct Case {
    double resolution;
    bool fit, consumer;
    int32_t width, height;
    bool fits;
    int16_t alert;
  } cases[] = {
      {300, false, false, 480, 720, true, 0},  // at its own size, centred
      {300, true, false, 501, 752, true, 0},   // enlarged to 0.995 of the fit
      {100, false, false, 1440, 2160, false, kAlertPrintTooLarge},
      {100, false, true, 501, 752, true, 0},   // the consumer switch shrinks
      {1000, false, true, 143, 215, true, 0},  // and never enlarges
  };
  for (const Case& c : cases) {
    const PrintLayout l =
        compute_print_layout(f, 2000, 3000, c.resolution, 2, c.fit, c.consumer, true, true);
    EXPECT_EQ(l.printed_width, c.width) << c.resolution;
    EXPECT_EQ(l.printed_height, c.height) << c.resolution;
    EXPECT_EQ(l.fits, c.fits) << c.resolution;
    EXPECT_EQ(l.alert, c.alert) << c.resolution;
  }
  const PrintLayout centred = compute_print_layout(f, 2000, 3000, 300, 2, false, false, true, true);
  EXPECT_EQ(centred.page_width, 576);
  EXPECT_EQ(centred.page_height, 756);
  EXPECT_EQ(centred.left, 48);
  EXPECT_EQ(centred.top, 18);
  // A plate keeps 43 points on the left and 72 below the image.
  const PrintLayout plate = compute_print_layout(f, 2000, 3000, 300, 3, true, false, false, true);
  EXPECT_GE(plate.left, 43);
  EXPECT_LE(plate.top + plate.printed_height + 72, plate.printable_bottom);
  // A plate that fits only without the marks margin prints with alert 213.
  const PrintLayout tight = compute_print_layout(f, 530, 100, 72, 3, false, false, true, true);
  EXPECT_TRUE(tight.fits);
  EXPECT_EQ(tight.alert, kAlertPrintMarksDropped);
}

TEST_F(PrintTest, HexRowsEscapesAndFragments) {
  CapturePSWriter w;
  std::vector<uint8_t> row(40);
  for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(i * 7 + 0xA0);
  ASSERT_TRUE(emit_ps_hex_row(&w, row.data(), 40));
  const size_t first = w.text.find("\r\n");
  EXPECT_EQ(first, 64u);
  EXPECT_EQ(w.text.size(), 64u + 2 + 16 + 2);
  EXPECT_EQ(w.text.substr(0, 4), "A0A7");
  EXPECT_EQ(w.text.substr(w.text.size() - 2), "\r\n");

  EXPECT_EQ(ps_escape_string("Sky (1) \\ end"), "Sky \\(1\\) \\\\ end");
  EXPECT_EQ(ps_escape_string("caf\xC3\xA9"), "caf\\303\\251");

  std::string out;
  EXPECT_TRUE(ps_fill_fragment(
      "%d %6.2f %c%s 100%%", {PsArg::Int(7), PsArg::Real(1.5), PsArg::Char('C'), PsArg::Text("x")},
      &out));
  EXPECT_EQ(out, "7   1.50 Cx 100%");
  // A conversion the page does not give, or too few arguments: nothing.
  EXPECT_FALSE(ps_fill_fragment("%s", {PsArg::Int(1)}, &out));
  EXPECT_FALSE(ps_fill_fragment("%d %d", {PsArg::Int(1)}, &out));
  EXPECT_FALSE(ps_fill_fragment("%n", {PsArg::Int(1)}, &out));
  // The shipped fragments are there.
  EXPECT_EQ(ps_fragment(24), "grestore\r");
  EXPECT_EQ(ps_fragment(53), "Magenta");
}

TEST_F(PrintTest, PrintFileStructure) {
  const std::string path = next_temp_ps_path();
  {
    PSWriter idle(path + ".unused");
    EXPECT_FALSE(idle.BeginPage(10, 10));
    EXPECT_FALSE(idle.Write("x", 1));
  }
  PSWriter w(path);
  ASSERT_TRUE(w.BeginDocument("A (draft) \\ 1"));
  EXPECT_TRUE(w.BeginPage(576, 756));
  EXPECT_TRUE(w.InProlog());
  EXPECT_TRUE(w.BeginPageSetup());
  EXPECT_FALSE(w.InProlog());
  EXPECT_TRUE(w.EndPage());
  ASSERT_TRUE(w.EndDocument());
  const std::string text = PrintFileText(path);
  EXPECT_EQ(text.rfind("%!PS-Adobe-3.0\n", 0), 0u);
  EXPECT_NE(text.find("%%Title: (A \\(draft\\) \\\\ 1)\n"), std::string::npos);
  EXPECT_NE(text.find("%%Trailer\n%%Pages: 1\n%%EOF\n"), std::string::npos);
  EXPECT_EQ(text.back(), '\x04');
  // The file is made new: a link at the name is not followed.
  const std::string link = next_temp_ps_path();
  const std::string victim = path + ".victim";
  std::ofstream(victim) << "keep";
  ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
  PSWriter over(link);  // the old entry is removed first
  ASSERT_TRUE(over.BeginDocument("x"));
  EXPECT_TRUE(over.EndDocument());
  EXPECT_EQ(PrintFileText(victim), "keep");
  ::unlink(victim.c_str());
}

TEST_F(PrintTest, PrintFileAndPreviewNames) {
  std::vector<std::string> names;
  for (int i = 0; i < 6; ++i) {
    const std::string p = next_temp_ps_path();
    names.push_back(p.substr(p.rfind('/') + 1));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"ps_print1.ps", "ps_print2.ps", "ps_print3.ps",
                                             "ps_print4.ps", "ps_print0.ps", "ps_print1.ps"}));
  const std::string folder = print_temp_folder().folder;
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::ofstream(folder + "Sky.pdf") << "1";
  std::ofstream(folder + "Sky-1.pdf") << "2";
  const std::string first = unique_pdf_path("Sky");
  EXPECT_EQ(first, folder + "Sky-2.pdf");
  std::ofstream(first) << "3";
  // The next preview replaces the last one.
  EXPECT_EQ(unique_pdf_path("Sky"), folder + "Sky-2.pdf");
  // A job name is never a path.
  EXPECT_EQ(unique_pdf_path("../x"), folder + "..-x.pdf");
  ::unlink((folder + "Sky.pdf").c_str());
  ::unlink((folder + "Sky-1.pdf").c_str());
}

TEST_F(PrintTest, ResolutionNeverAboveThePrinters) {
  EXPECT_EQ(print_resolution_for(300, 600.0).value_or(-1), 300.0);
  EXPECT_EQ(print_resolution_for(300, 150.0).value_or(-1), 150.0);
  EXPECT_FALSE(print_resolution_for(300, std::nullopt).has_value());
}

TEST_F(PrintTest, LeftoverSessionFailsPageSetup) {
  ASSERT_TRUE(bw::platform::BeginPrintSession());
  EXPECT_EQ(run_page_setup(true), 88);
  EXPECT_EQ(print_alerts(), std::vector<int16_t>{kAlertPrintSession});
  EXPECT_FALSE(bw::platform::PrintSessionExists());
  // Without a dialog runner the dialog cannot be shown: 88; without the
  // dialog page setup succeeds.
  EXPECT_EQ(run_page_setup(true), 88);
  EXPECT_EQ(run_page_setup(false), 0);
}

// The print dialog's answers for the tests: print type, range, destination.
struct PrintAnswers {
  int32_t type = 2;
  int32_t first = 1, last = 9999;
  bw::platform::PrintDestination destination = bw::platform::PrintDestination::kPreview;
  std::string file;
};
PrintAnswers& print_answers() {
  static PrintAnswers a;
  return a;
}
int PrintAnswer(bw::platform::PrintDialogKind, bw::platform::PageFormat&,
                bw::platform::PrintSettings& s) {
  s.custom[kPrintKeyPrintType] = print_answers().type;
  s.first_page = print_answers().first;
  s.last_page = print_answers().last;
  s.destination = print_answers().destination;
  s.file_path = print_answers().file;
  return 1;
}

TEST_F(PrintTest, ColourPageIsPrintedAndPreviewed) {
  canvas* c = NewPicture(10, 40, "/tmp/Sky.rif", 0xFF3366CCu, false);
  ASSERT_NE(c, nullptr);
  c->resolution = 72.0f;
  print_answers() = PrintAnswers{};
  bw::platform::SetPrintDialogRunner(&PrintAnswer);
  ASSERT_EQ(print_document(c, true, true, true), 0);
  EXPECT_TRUE(print_alerts().empty());
  const std::string folder = print_temp_folder().folder;
  const std::string text = PrintFileText(folder + "ps_print1.ps");
  EXPECT_NE(text.find("%%Title: (Sky)"), std::string::npos);
  EXPECT_NE(text.find("%%Pages: 1\n%%EOF"), std::string::npos);
  // Ten rows of 120 bytes: four hexadecimal lines each.
  EXPECT_EQ(PrintCount(text, "\r\n"), 40u);
  EXPECT_NE(text.find("drawimage\r3366CC3366CC"), std::string::npos);
  EXPECT_EQ(PrintCount(text, "colorimage"), 1u);
  // The preview is the PDF Ghostscript made, when it is installed.
  if (::access("/usr/bin/gs", X_OK) == 0) {
    EXPECT_EQ(last_preview_request(), folder + "Sky.pdf");
    EXPECT_EQ(PrintFileText(folder + "Sky.pdf").rfind("%PDF", 0), 0u);
  } else {
    EXPECT_EQ(last_preview_request(), folder + "ps_print1.ps");
  }
  release_picture(c);
}

TEST_F(PrintTest, UnsoundDestinationsFail) {
  canvas* c = NewPicture(4, 4, "/tmp/Fail.rif", 0xFF000000u, false);
  ASSERT_NE(c, nullptr);
  bw::platform::SetPrintDialogRunner(&PrintAnswer);
  // A printer that reports no formats and a file in a format not made are
  // failures, not jobs done.
  print_answers() = PrintAnswers{};
  print_answers().destination = bw::platform::PrintDestination::kPrinter;
  EXPECT_EQ(print_document(c, true, true, true), 1);
  print_state().settings.file_format = "application/postscript";
  print_answers().destination = bw::platform::PrintDestination::kFile;
  print_answers().file = print_temp_folder().folder + "out.ps";
  EXPECT_EQ(print_document(c, true, true, true), 1);
  // Without separation tables a plate job does not start.
  print_answers().type = 3;
  EXPECT_EQ(print_document(c, true, true, true), 11);
  EXPECT_EQ(print_alerts().back(), kAlertOutOfMemory);
  // A cancelled dialog ends quietly.
  bw::platform::SetPrintDialogRunner([](bw::platform::PrintDialogKind, bw::platform::PageFormat&,
                                        bw::platform::PrintSettings&) { return 0; });
  print_alerts().clear();
  EXPECT_EQ(print_document(c, true, true, true), 0);
  EXPECT_TRUE(print_alerts().empty());
  EXPECT_FALSE(bw::platform::PrintSessionExists());
  release_picture(c);
}

// A plate page asked for without separation tables is refused with the
// print command's alert instead of reading its plates through nothing.
TEST_F(PrintTest, APlatePageWithoutTablesIsRefused) {
  canvas* c = NewPicture(4, 4, "/tmp/NoPlates.rif", 0xFF102030u, false);
  ASSERT_NE(c, nullptr);
  c->resolution = 72.0f;
  ASSERT_TRUE(bw::platform::BeginPrintSession());
  const bw::platform::PageFormat format = Letter();
  PSWriter writer(print_temp_folder().folder + "plates.ps");
  PrintPageJob job;
  job.document = c;
  job.writer = &writer;
  job.format = &format;
  job.print_type = 3;
  EXPECT_FALSE(print_image_page(&job, 1, false, 0, true, true));
  EXPECT_TRUE(job.cancelled);
  ASSERT_FALSE(print_alerts().empty());
  EXPECT_EQ(print_alerts().back(), kAlertOutOfMemory);
  release_picture(c);
}

TEST_F(PrintTest, SeparationRangePrintsTheChosenPlates) {
  canvas* c = NewPicture(6, 8, "/tmp/Plates.rif", 0xFF102030u, false);
  ASSERT_NE(c, nullptr);
  c->resolution = 72.0f;
  // Tables loaded before the job stay after it.
  ASSERT_TRUE(bwtest::LoadShippedSeparations());
  bw::platform::SetPrintDialogRunner(&PrintAnswer);
  print_answers() = PrintAnswers{};
  print_answers().type = 3;
  print_answers().first = 2;
  print_answers().last = 3;
  ASSERT_EQ(print_document(c, true, true, true), 0);
  EXPECT_TRUE(separation_tables_loaded());
  const std::string text = PrintFileText(print_temp_folder().folder + "ps_print1.ps");
  EXPECT_NE(text.find("%%Pages: 2\n"), std::string::npos);
  EXPECT_EQ(PrintCount(text, "setscreen"), 2u);
  EXPECT_NE(text.find("   Magenta) sh"), std::string::npos);
  EXPECT_NE(text.find("   Yellow) sh"), std::string::npos);
  EXPECT_EQ(text.find("   Cyan) sh"), std::string::npos);
  EXPECT_NE(text.find("moveto (Plates"), std::string::npos);
  release_picture(c);
}

TEST_F(PrintTest, MagentaBarsSitSixCellsRight) {
  CapturePSWriter w;
  emit_separation_bars(&w, 1, 100.0, 500.0, 10.0, 10.0, "");
  // Grey steps: six cells from x0 + 60, solid, solid, 5, 25, 50, 75 %.
  EXPECT_NE(w.text.find("0.000000 setgray 160.000000 500.000000 cw ch rectfill"),
            std::string::npos);
  EXPECT_NE(w.text.find("0.250000 setgray 210.000000 500.000000 cw ch rectfill"),
            std::string::npos);
  // Overprint patches 0.5, 0.5, 0.45 on the row above.
  EXPECT_NE(w.text.find("0.500000 setgray 100.000000 490.000000"), std::string::npos);
  EXPECT_NE(w.text.find("0.500000 setgray 160.000000 490.000000"), std::string::npos);
  EXPECT_NE(w.text.find("0.450000 setgray 220.000000 490.000000"), std::string::npos);
  // A document without a name is labelled untitled.
  EXPECT_NE(w.text.find("(" + std::string(localized_string_or(1, 6, "").UTF8CString())),
            std::string::npos);
  CapturePSWriter black;
  emit_separation_bars(&black, 3, 0.0, 100.0, 10.0, 10.0, "x");
  EXPECT_EQ(PrintCount(black.text, "setgray 180.000000 90.000000"), 1u);
  EXPECT_EQ(PrintCount(black.text, " 90.000000 cw ch rectfill"), 1u);
}

// The red pixels of a page rendered at 72 dots an inch.
size_t PrintRedPixels(const std::string& pdf) {
  const std::string ppm = pdf + ".ppm";
  if (bw::platform::RunProgramAndWait({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE",
                                       "-sDEVICE=ppmraw", "-r72", "-sOutputFile=" + ppm, pdf},
                                      60) != 0)
    return 0;
  const std::string image = PrintFileText(ppm);
  ::unlink(ppm.c_str());
  size_t red = 0;
  const size_t header = image.find("255\n");
  if (header == std::string::npos) return 0;
  for (size_t i = header + 4; i + 2 < image.size(); i += 3)
    if (uint8_t(image[i]) > 200 && uint8_t(image[i + 1]) < 60 && uint8_t(image[i + 2]) < 60) ++red;
  return red;
}

TEST_F(PrintTest, SystemDrawnPageIsAPdfPage) {
  canvas* c = NewPicture(20, 30, "/tmp/Drawn.rif", 0xFFFF0000u, false);
  ASSERT_NE(c, nullptr);
  c->resolution = 72.0f;
  bw::platform::SetPrintDialogRunner(&PrintAnswer);
  print_answers() = PrintAnswers{};
  print_answers().type = 1;
  print_answers().destination = bw::platform::PrintDestination::kFile;
  print_answers().file = print_temp_folder().folder + "drawn.pdf";
  ASSERT_EQ(print_document(c, true, true, true), 0);
  EXPECT_EQ(PrintFileText(print_answers().file).rfind("%PDF-1.4", 0), 0u);
  if (::access("/usr/bin/gs", X_OK) == 0) {
    const size_t red = PrintRedPixels(print_answers().file);
    EXPECT_GT(red, 500u);
    EXPECT_LT(red, 700u);
  }
  ::unlink(print_answers().file.c_str());
  release_picture(c);
}

TEST_F(PrintTest, PostScriptRendersWithGhostscript) {
  if (::access("/usr/bin/gs", X_OK) != 0) GTEST_SKIP() << "ghostscript is not installed";
  canvas* c = NewPicture(20, 30, "/tmp/Render.rif", 0xFFFF0000u, false);
  ASSERT_NE(c, nullptr);
  c->resolution = 72.0f;
  bw::platform::SetPrintDialogRunner(&PrintAnswer);
  print_answers() = PrintAnswers{};
  print_answers().destination = bw::platform::PrintDestination::kFile;
  print_answers().file = print_temp_folder().folder + "render.pdf";
  ASSERT_EQ(print_document(c, true, true, true), 0);
  // The page renders: red where the image was placed.
  const size_t red = PrintRedPixels(print_answers().file);
  EXPECT_GT(red, 500u);
  EXPECT_LT(red, 700u);
  ::unlink(print_answers().file.c_str());
  release_picture(c);
}

}  // namespace

namespace print_test_annotations {

// The annotations print as a line and a label placed in canvas pixels, the
// label's text escaped so that "\", "(" and ")" stay inside its string, a
// layer's annotation placed by the layer's origin.
TEST(AnnotationPostScript, LinesAndEscapedLabelsInCanvasPixels) {
  set_text_width_function(
      [](const unsigned char*, int32_t length, InterfaceFont) { return length * 6; });
  canvas* c = NewPicture(40, 60, "notes", 0, false);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(annotation_postscript_lines(c, 1.0).empty());
  PictureAnnotation* a = annotation_init();
  a->rect = QDRect{10, 5, 12, 30};  // going right
  a->text.SetUTF8("Red (warm) \\ x");
  add_annotation(c, a);
  const std::vector<std::string> lines = annotation_postscript_lines(c, 1.0);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "0 setgray\r");
  EXPECT_EQ(lines[3], "newpath 5 10 moveto\r");
  EXPECT_EQ(lines[4], "30 12 lineto stroke\r");
  EXPECT_EQ(lines[5], "32 12 moveto\r");  // left = 30 + 2, top = 12 - 9 + 9
  EXPECT_EQ(lines[6], "gsave 32 12 translate 1 -1 scale (Red \\(warm\\) \\\\ x) show grestore\r");
  set_text_width_function(nullptr);
  release_picture(c);
}

}  // namespace print_test_annotations
