#include "platform/os/printing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>

#include "platform/os/paths.h"

namespace bw::platform {
namespace {

TEST(Printing, PrintableAreaTurnsWithThePaper) {
  PageFormat f;
  const PrintRect p = f.PrintableRect();
  EXPECT_DOUBLE_EQ(p.right - p.left, 576.0);
  EXPECT_DOUBLE_EQ(p.bottom - p.top, 756.0);
  f.orientation = 2;
  const PrintRect l = f.PrintableRect();
  EXPECT_DOUBLE_EQ(l.right - l.left, 756.0);
  EXPECT_DOUBLE_EQ(l.bottom - l.top, 576.0);
  // At 300 dots an inch the rectangle is in dots.
  f.orientation = 1;
  f.hres = f.vres = 300;
  EXPECT_DOUBLE_EQ(f.PaperRect().right - f.PaperRect().left, 2550.0);
  EXPECT_DOUBLE_EQ(f.PaperRect().left, -75.0);
  EXPECT_DOUBLE_EQ(f.PrintableRect().left, 0.0);
  EXPECT_EQ(FindPaperSize("A4")->width, 595.28);
  EXPECT_EQ(FindPaperSize("Quarto"), nullptr);
}

TEST(Printing, OneSessionAtATime) {
  reset_printing_for_tests();
  ASSERT_TRUE(BeginPrintSession());
  EXPECT_FALSE(BeginPrintSession());
  SetPrintSessionError(-1);
  EXPECT_EQ(PrintSessionError(), -1);
  EndPrintSession();
  EXPECT_FALSE(PrintSessionExists());
  EXPECT_EQ(PrintSessionError(), 0);
  PageFormat f;
  PrintSettings s;
  EXPECT_EQ(RunPrintDialog(PrintDialogKind::kPrint, f, s), -1);
}

TEST(Printing, ProgramsRunFromArgumentVectorsWithATimeLimit) {
  EXPECT_EQ(RunProgramAndWait({"true"}, 10), 0);
  EXPECT_EQ(RunProgramAndWait({"false"}, 10), 1);
  // No shell: the text is one argument, not a command line.
  EXPECT_NE(RunProgramAndWait({"true; false"}, 10), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunProgramAndWait({"sleep", "30"}, 1), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // A printer name that would read as an option is refused.
  EXPECT_EQ(SendFileToPrinter("-h", "x", "/dev/null"), EINVAL);
}

TEST(Printing, DamagedPostScriptLeavesNoPdf) {
  if (::access("/usr/bin/gs", X_OK) != 0) GTEST_SKIP() << "ghostscript is not installed";
  const std::string dir = ScratchDir();
  const std::string ps = dir + "/printing_test_bad.ps", pdf = dir + "/printing_test_bad.pdf";
  std::ofstream(ps) << "%!PS\nthis is not postscript }{ showpage\n";
  EXPECT_EQ(ConvertPostScriptToPdf(ps, pdf, 60), -1);
  struct stat st {};
  EXPECT_NE(::stat(pdf.c_str(), &st), 0);
  std::ofstream(ps) << "%!PS\n0 0 moveto 72 72 lineto stroke showpage\n";
  EXPECT_EQ(ConvertPostScriptToPdf(ps, pdf, 60), 0);
  ::unlink(ps.c_str());
  ::unlink(pdf.c_str());
}

}  // namespace
}  // namespace bw::platform
