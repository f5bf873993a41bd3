// EPS separation sets: the sizes, the hexadecimal lines, the plates' bytes,
// the five files in place or none, the options dialog, and ghostscript
// rendering every file as the oracle of valid PostScript.
#include "app/printing/EpsExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/OutputTarget.h"
#include "app/formats/pict/PictFiles.h"
#include "app/printing/SeparationTables.h"
#include "app/services/Progress.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/memory.h"
#include "platform/os/save_file.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "support/canvas_ptr.h"
#include "support/progress_watch.h"
#include "support/shipped_separations.h"
#include "support/test_env.h"

namespace eps_export_test {

namespace fs = std::filesystem;
namespace bp = bw::platform;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(EpsSizes, BoxCompositeAndPreview) {
  struct Case {
    int32_t w, h;
    double r;
    EpsSizes expected;
  };
  const std::vector<Case> cases = {
      {3000, 1500, 300, {720, 360, 720, 360, 508, 254, 142}},
      {100, 80, 72, {100, 80, 100, 80, 100, 80, 100}},
      // Below 72 pixels an inch the composite keeps the picture's pixels.
      {100, 80, 36, {200, 160, 100, 80, 200, 160, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    const EpsSizes s = eps_sizes(c.w, c.h, c.r);
    EXPECT_EQ(s.box_width, c.expected.box_width);
    EXPECT_EQ(s.box_height, c.expected.box_height);
    EXPECT_EQ(s.composite_width, c.expected.composite_width);
    EXPECT_EQ(s.composite_height, c.expected.composite_height);
    EXPECT_EQ(s.preview_width, c.expected.preview_width);
    EXPECT_EQ(s.preview_height, c.expected.preview_height);
    EXPECT_EQ(s.ratio, c.expected.ratio);
  }
}

TEST(EpsHexLines, SixtyFourDigitsALineEachEndedByAReturn) {
  std::vector<uint8_t> row(70);
  for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(i * 7);
  std::string text;
  append_hex_lines(&text, row.data(), row.size());
  std::vector<size_t> lengths;
  size_t start = 0;
  for (size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r', start)) {
    lengths.push_back(at - start);
    start = at + 1;
  }
  EXPECT_EQ(lengths, (std::vector<size_t>{64, 64, 12}));
  EXPECT_EQ(start, text.size());
  EXPECT_EQ(text.substr(0, 6), "00070E");
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

class EpsExport : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_eps_export_for_tests();
    TVXStringUTF8 path((bwtest::SourceResources() / "Brushwerk.rsrc").c_str());
    resources_ = OpenResFileAtPath(path, kResPermRead, true);
    ASSERT_GT(resources_, 0);
    UseResFile(resources_);
    ASSERT_TRUE(bwtest::LoadShippedSeparations());
    folder_ = bwtest::FreshDir("eps-export");
  }
  void TearDown() override {
    release_separation_resources();
    bp::SetModalDialogRunner(nullptr);
    if (resources_ > 0) CloseResFile(resources_);
    reset_eps_export_for_tests();
  }
  // A 2 x 2 picture: white, black, red, blue.
  static canvas* Picture(double resolution) {
    canvas* c = NewPicture(2, 2, "", 0xFFFFFFFFu, false);
    const uint32_t rows[2][2] = {{0x00FFFFFFu, 0x00000000u}, {0x00FF0000u, 0x000000FFu}};
    for (int16_t y = 0; y < 2; ++y) WritePictureRow(colour_plane_of(c), y, 0, 2, rows[y]);
    c->resolution = float(resolution);
    return c;
  }
  // Writes the set as the save does: the main file through its own target.
  Status Save(canvas& c, const EpsOptions& options, const std::string& name = "Art.eps") {
    const std::string path = (folder_ / name).string();
    auto main = FileOutputTarget::Open(path);
    EXPECT_NE(main, nullptr);
    Status written = write_eps_files(c, *main, path, options);
    if (written.ok())
      EXPECT_EQ(main->Commit(), 0);
    else
      main->Discard();
    return written;
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The data of a plate: the bytes after "drawimage" and its return.
  static std::string PlateData(const std::string& file) {
    const size_t at = file.find("drawimage\r", file.find("%%EndComments"));
    return at == std::string::npos ? std::string() : file.substr(at + 10, 4);
  }

  int16_t resources_ = 0;
  fs::path folder_;
};

TEST_F(EpsExport, FiveFilesNamingTheirPlates) {
  bwtest::CanvasPtr c(Picture(72));
  EpsOptions o;
  o.composite = EpsComposite::kNone;
  ASSERT_TRUE(Save(*c, o).ok());
  EXPECT_EQ(Files(), (std::vector<std::string>{"._Art.eps", "Art.eps", "Art.eps.C", "Art.eps.K",
                                               "Art.eps.M", "Art.eps.Y"}));
  const std::string main = Read(folder_ / "Art.eps");
  EXPECT_EQ(main.rfind("%!PS-Adobe-3.0 EPSF-3.0\r", 0), 0u);
  EXPECT_NE(main.find("%%BoundingBox: 0 0 2 2\r"), std::string::npos);
  EXPECT_NE(main.find("%%BlackPlate: Art.eps.K\r"), std::string::npos);
  EXPECT_NE(main.find("%%CyanPlate: Art.eps.C\r"), std::string::npos);
  EXPECT_EQ(main.find("drawimage"), std::string::npos) << "no composite asked";
  // No ink where the picture is white, full black on the black pixel.
  const std::string black = PlateData(Read(folder_ / "Art.eps.K"));
  ASSERT_EQ(black.size(), 4u);
  EXPECT_EQ(uint8_t(black[0]), 255);
  EXPECT_LT(uint8_t(black[1]), 64);
  const std::string cyan = PlateData(Read(folder_ / "Art.eps.C"));
  EXPECT_EQ(uint8_t(cyan[0]), 255);
  EXPECT_EQ(uint8_t(cyan[2]), 255) << "red takes no cyan";
  EXPECT_LT(uint8_t(cyan[3]), 128) << "blue takes cyan";
}

// Without the separations there are no plates: the save says the table is
// missing (not that memory ran out) and leaves no file.
// The main file's resource fork holds the preview: 'PICT' 256 of the
// preview's size.
TEST_F(EpsExport, ThePreviewIsPicture256OfTheMainFilesResourceFork) {
  bwtest::CanvasPtr c(Picture(72));
  ASSERT_TRUE(Save(*c, EpsOptions{}).ok());
  TVXStringUTF8 fork((folder_ / "._Art.eps").c_str());
  const int16_t file = OpenResFileAtPath(fork, kResPermRead, true);
  ASSERT_GT(file, 0);
  UseResFile(file);
  bp::Handle picture = Get1Resource(0x50494354, 256);
  ASSERT_NE(picture, nullptr);
  const auto* start = reinterpret_cast<const uint8_t*>(*picture);
  const std::vector<uint8_t> bytes(start, start + bp::GetHandleSize(picture));
  ASSERT_GE(bytes.size(), 10u);
  // The frame: top, left, bottom, right.
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 2, bytes.begin() + 10)),
            (std::vector<uint8_t>{0, 0, 0, 0, 0, 2, 0, 2}));
  uint32_t drawn[4] = {};
  EXPECT_TRUE(draw_pict_band(bytes.data(), bytes.size(), 0, 2, drawn, 2));
  EXPECT_EQ(drawn[1] & 0xFFFFFFu, 0u) << "black where the picture is black";
  EXPECT_EQ(drawn[2] & 0xFFFFFFu, 0xFF0000u) << "then red";
  ReleaseResource(picture);
  CloseResFile(file);
  UseResFile(resources_);
}

// A strip wider than a picture can be has no preview: the set is saved
// without the resource fork, and the save says so once, as a note beside
// its success rather than as a failure.
TEST_F(EpsExport, APreviewThatCannotBeMadeIsANoteNotAFailure) {
  // An earlier save with its preview: its fork goes with the new set, which
  // has none (it once stayed, showing the old picture).
  {
    bwtest::CanvasPtr previewed(Picture(72));
    ASSERT_TRUE(Save(*previewed, EpsOptions{}).ok());
    ASSERT_TRUE(fs::exists(folder_ / "._Art.eps"));
  }
  bwtest::CanvasPtr c(NewPicture(1, kPictMaxWidth + 1, "", 0xFFFFFFFFu, false));
  c->resolution = 72.0f;
  FailureScope told;
  // A set that cannot be put in place keeps the old fork with the old files.
  {
    bp::SetSaveFaults(bp::SaveFaults{0, 0, nullptr, EIO, 4});
    const std::string path = (folder_ / "Art.eps").string();
    auto main = FileOutputTarget::Open(path);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(write_eps_files(*c, *main, path, EpsOptions{}).ok());
    EXPECT_EQ(main->Commit(), EIO);
    bp::ClearSaveFaults();
    EXPECT_TRUE(fs::exists(folder_ / "._Art.eps"));
    told.take_all();
  }
  ASSERT_TRUE(Save(*c, EpsOptions{}).ok());
  EXPECT_EQ(Files(), (std::vector<std::string>{"Art.eps", "Art.eps.C", "Art.eps.K", "Art.eps.M",
                                               "Art.eps.Y"}));
  const std::vector<Status> notes = told.take_all();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].key, "Error Messages|EPS Preview Not Made");
  EXPECT_EQ(notes[0].detail, "Art.eps");
  EXPECT_NE(status_text(notes[0]).find("without their preview"), std::string::npos)
      << status_text(notes[0]);

  // The save through the format's registry keeps the success and passes
  // the note on.
  const std::string path = (folder_ / "Strip.eps").string();
  auto main = FileOutputTarget::Open(path);
  ASSERT_NE(main, nullptr);
  FormatSaveOptions options;
  options.path = path;
  EXPECT_TRUE(save_with_format(eps_image_format(), *c, *main, options).ok());
  EXPECT_EQ(main->Commit(), 0);
  EXPECT_EQ(told.take_all().size(), 1u);
}

TEST_F(EpsExport, WithoutSeparationsTheSaveSaysTheTableIsMissing) {
  release_separation_resources();
  bwtest::CanvasPtr c(Picture(72));
  const Status written = Save(*c, EpsOptions{});
  EXPECT_FALSE(written.ok());
  EXPECT_EQ(written.message, 157);
  EXPECT_TRUE(Files().empty());
}

TEST_F(EpsExport, ACancelAtTheRowsLeavesNoFile) {
  bwtest::CanvasPtr c(Picture(72));
  bwtest::ProgressWatch progress;
  progress.cancel = [] { return true; };
  const Status written = Save(*c, EpsOptions{});
  EXPECT_TRUE(written.cancelled());
  EXPECT_TRUE(Files().empty());
}

// The five files go into place as one set: when a later file cannot be
// put in place, the plates already there are undone, so the folder holds
// the set it held before, and nothing else.
TEST_F(EpsExport, AFileThatCannotBePutInPlaceLeavesTheSetAsItWas) {
  bwtest::CanvasPtr c(Picture(72));
  const std::string path = (folder_ / "Art.eps").string();
  const auto save_failing_after = [&](int replacements) {
    bp::SetSaveFaults(bp::SaveFaults{0, 0, nullptr, EIO, replacements});
    auto main = FileOutputTarget::Open(path);
    EXPECT_NE(main, nullptr);
    EXPECT_TRUE(write_eps_files(*c, *main, path, EpsOptions{}).ok());
    const int committed = main->Commit();
    bp::ClearSaveFaults();
    return committed;
  };
  // A first save into an empty folder whose main file fails leaves nothing.
  EXPECT_EQ(save_failing_after(4), EIO);
  EXPECT_TRUE(Files().empty());

  ASSERT_TRUE(Save(*c, EpsOptions{}).ok());
  const std::vector<std::string> names = Files();
  ASSERT_EQ(names.size(), 6u) << "the five files and the main file's resource fork";
  std::vector<std::string> before;
  for (const std::string& name : names) before.push_back(Read(folder_ / name));
  c->resolution = 144.0f;  // another bounding box: every file differs
  for (int replacements : {0, 2, 4}) {
    SCOPED_TRACE(replacements);
    EXPECT_EQ(save_failing_after(replacements), EIO);
    ASSERT_EQ(Files(), names);
    for (size_t k = 0; k < names.size(); ++k)
      EXPECT_EQ(Read(folder_ / names[k]), before[k]) << names[k];
  }
  ASSERT_TRUE(Save(*c, EpsOptions{}).ok());
  EXPECT_EQ(Files(), names);
  EXPECT_NE(Read(folder_ / "Art.eps.K"), before[3]) << "a save that works replaces the set";
}

TEST_F(EpsExport, GhostscriptRendersEveryFile) {
  if (std::system("gs -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ghostscript";
  struct Case {
    bool hex;
    EpsComposite composite;
  };
  for (const Case& k : std::vector<Case>{{false, EpsComposite::kColour},
                                         {true, EpsComposite::kGrey},
                                         {true, EpsComposite::kColour},
                                         {false, EpsComposite::kNone}}) {
    SCOPED_TRACE(testing::Message() << k.hex << " " << int(k.composite));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    bwtest::CanvasPtr c(Picture(144));
    EpsOptions o;
    o.hexadecimal = k.hex;
    o.composite = k.composite;
    ASSERT_TRUE(Save(*c, o).ok());
    for (const std::string& name : Files()) {
      if (name.rfind("._", 0) == 0) continue;  // the resource fork is no PostScript
      const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=nullpage '" +
                                  (folder_ / name).string() + "' > '" +
                                  (folder_ / "gs.log").string() + "' 2>&1";
      EXPECT_EQ(std::system(command.c_str()), 0) << name << ": " << Read(folder_ / "gs.log");
      fs::remove(folder_ / "gs.log");
    }
  }
}

TEST_F(EpsExport, TheCompositeShowsThePictureUpright) {
  if (std::system("gs -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ghostscript";
  for (bool hex : {false, true}) {
    SCOPED_TRACE(hex);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    bwtest::CanvasPtr c(Picture(72));
    EpsOptions o;
    o.hexadecimal = hex;
    ASSERT_TRUE(Save(*c, o).ok());
    const fs::path ppm = folder_ / "main.ppm";
    const std::string command =
        "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=ppmraw -sOutputFile='" +
        ppm.string() + "' '" + (folder_ / "Art.eps").string() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string image = Read(ppm);
    // "P6\n2 2\n255\n", then the rows top first.
    ASSERT_GE(image.size(), 12u);
    const std::string pixels = image.substr(image.size() - 12);
    const auto at = [&](int x, int y) {
      const size_t i = size_t(y * 2 + x) * 3;
      return std::array<int, 3>{uint8_t(pixels[i]), uint8_t(pixels[i + 1]), uint8_t(pixels[i + 2])};
    };
    EXPECT_GT(at(0, 0)[0] + at(0, 0)[1] + at(0, 0)[2], 600) << "white at the top left";
    EXPECT_LT(at(1, 0)[0] + at(1, 0)[1] + at(1, 0)[2], 150) << "black at the top right";
    EXPECT_GT(at(0, 1)[0], at(0, 1)[2] + 60) << "red at the bottom left";
    EXPECT_GT(at(1, 1)[2], at(1, 1)[0] + 60) << "blue at the bottom right";
  }
}

TEST_F(EpsExport, TheOptionsDialogStoresOnlyOnOk) {
  static int16_t hit_item = 0;
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    bp::NotifyDialogItemHit(dialog, 3);
    bp::NotifyDialogItemHit(dialog, hit_item);
    return hit_item == 12 ? bp::ModalDialogResult::kConfirmed : bp::ModalDialogResult::kCancelled;
  });
  hit_item = 11;
  EXPECT_EQ(eps_options_dialog(), kSaveOptionsDialogCancelled);
  EXPECT_FALSE(eps_options().hexadecimal);
  EXPECT_EQ(eps_options().composite, EpsComposite::kColour);
  hit_item = 12;
  EXPECT_EQ(eps_options_dialog(), kSaveOptionsDialogOk);
  EXPECT_TRUE(eps_options().hexadecimal);
  EXPECT_EQ(eps_options().composite, EpsComposite::kGrey);
  hit_item = 11;
  const ImageFormat f = eps_image_format();
  EXPECT_NE(f.save, nullptr);
  EXPECT_EQ(f.ask_save_options(*std::unique_ptr<canvas, bwtest::CanvasDeleter>(Picture(72))),
            kSaveOptionsDialogCancelled);
}

}  // namespace eps_export_test
