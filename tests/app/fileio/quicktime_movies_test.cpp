// A movie's frames out to a QuickTime movie and a QuickTime movie in as a
// frame stack: the compression dialog, the frame timing, every frame's
// pixels, and what a failure leaves.
#include "app/fileio/QuickTimeMovies.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/document/model/DocumentChanged.h"
#include "app/document/model/FrameStack.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/DocumentFiles.h"
#include "app/fileio/DocumentWindows.h"
#include "app/fileio/OpenImage.h"
#include "app/formats/framestack/FrameStackFiles.h"
#include "app/services/Status.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "platform/movie/movie_file.h"
#include "platform/os/save_file.h"
#include "platform/toolbox/file_dialog.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/feature_rule.h"
#include "support/picture_pixels.h"
#include "support/test_env.h"

namespace quicktime_movies_test {
namespace {

namespace bp = bw::platform;
namespace bv = bw::views;
namespace fio = bw::fileio;
namespace fs = std::filesystem;

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Dialog 182's answer: radios clicked, fields' texts by item, in as many
// rounds as the dialog is run; then a cancel.
struct Round {
  std::vector<int16_t> radios;
  std::vector<std::pair<int16_t, std::string>> fields;
  bool cancel = false;
};
std::vector<Round> g_rounds;
std::vector<bool> g_dimmed;
bp::ModalDialogResult Answer(bp::ModalDialog& dialog) {
  g_dimmed.clear();
  for (int16_t item = 3; item <= 6; ++item)
    g_dimmed.push_back(dialog.Find(item) != nullptr && !dialog.Find(item)->enabled);
  if (g_rounds.empty()) return bp::ModalDialogResult::kCancelled;
  const Round round = g_rounds.front();
  g_rounds.erase(g_rounds.begin());
  for (int16_t radio : round.radios) bp::NotifyDialogItemHit(dialog, radio);
  for (const auto& [item, text] : round.fields) {
    bp::DialogItem* field = dialog.Find(item);
    EXPECT_NE(field, nullptr) << dialog.resource_id << " item " << item;
    if (field != nullptr) field->text = text;
  }
  return round.cancel ? bp::ModalDialogResult::kCancelled : bp::ModalDialogResult::kConfirmed;
}

class QuickTimeMovies : public ::testing::Test {
 protected:
  void SetUp() override {
    bwtest::UseFeatureRule([](const char*) { return true; });
    if (!bp::MovieCompressorAvailable(bp::MovieCompressor::kPng))
      GTEST_SKIP() << "no PNG movie compressor on this system";
    dir_ = bwtest::FreshDir("quicktime_movies");
    TVXStringUTF8 path;
    path.SetUTF8((bwtest::SourceResources() / "Brushwerk.rsrc").c_str());
    resources_ = OpenResFileAtPath(path, kResPermRead, true);
    ASSERT_GT(resources_, 0);
    bp::SetModalDialogRunner(&Answer);
    g_rounds.clear();
  }
  void TearDown() override {
    bp::SetModalDialogRunner(nullptr);
    bp::ClearSaveFaults();
    if (resources_ > 0) CloseResFile(resources_);
    set_current_picture(nullptr);
    for (canvas* c : made_) {
      close_frame_stack_document(c);
      fio::forget_document_file_state(c);
      release_picture(c);
    }
    bv::reset_document_windows_for_tests();
    reset_frame_stacks_for_tests();
    bp::reset_file_dialogs_for_tests();
    fio::reset_quicktime_movies_for_tests();
  }

  // A movie of `frames` frames 5 x 3, frame f all of colour Colour(f),
  // stored with `depth_code`.
  canvas* Movie(int32_t frames, int16_t depth_code = kFrameDepthWord) {
    canvas* movie = NewPicture(3, 5, "", 0xFFFFFFFFu, false);
    EXPECT_NE(movie, nullptr);
    if (movie == nullptr) return nullptr;
    made_.push_back(movie);
    EXPECT_TRUE(make_movie_of_document(
                    movie, (dir_ / ("walk" + std::to_string(made_.size()) + ".frm")).string(),
                    frames, 2, depth_code)
                    .ok());
    set_current_picture(movie);
    for (int32_t f = 0; f < frames; ++f) {
      EXPECT_TRUE(frame_stack_switch_frame(movie->frame_stack, f, false).ok());
      fill_picture_with_color(movie, Colour(f));
      MarkDocumentChanged(movie, true);
    }
    // The last frame's painting is not committed yet: the export must take it.
    return movie;
  }
  static uint32_t Colour(int32_t f) { return 0xFF000000u | uint32_t(0x30 * (f + 1)) << 16 | 0x40u; }

  fs::path dir_;
  ResFileRefNum resources_ = 0;
  std::vector<canvas*> made_;
};

TEST(QuickTimeMovieTiming, FramesLastTheUnitsOfTheirRateAndTheTestPictureIs120Long) {
  const std::pair<int32_t, int32_t> durations[] = {{15, 40}, {24, 25}, {0, 20}, {30, 20},
                                                   {7, 85},  {600, 1}, {-3, 20}};
  for (const auto& [rate, units] : durations)
    EXPECT_EQ(fio::movie_frame_duration(rate), units) << rate;
  struct Size {
    int32_t height, width, test_height, test_width;
  };
  for (const Size& s : {Size{400, 1000, 48, 120}, Size{1000, 400, 120, 48}, Size{1, 1000, 1, 120},
                        Size{60, 60, 120, 120}}) {
    int32_t h = 0, w = 0;
    fio::movie_test_image_size(s.height, s.width, &h, &w);
    EXPECT_EQ(h, s.test_height) << s.height << "x" << s.width;
    EXPECT_EQ(w, s.test_width) << s.height << "x" << s.width;
  }
}

TEST_F(QuickTimeMovies, AMovieGoesOutAndComesBackFrameForFrame) {
  for (const int16_t depth : {kFrameDepthWord, kFrameDepthGrey}) {
    SCOPED_TRACE(depth);
    canvas* movie = Movie(3, depth);
    const fs::path out = dir_ / "walk.mov";
    fio::MovieExportSettings settings;
    settings.compressor = bp::MovieCompressor::kPng;
    settings.frames_per_second = 24;
    const Status saved = fio::save_frame_stack_as_movie(movie, out.string(), &settings);
    ASSERT_TRUE(saved.ok()) << saved.key << " " << saved.detail;

    int32_t height = -1, width = -1, count = -1;
    fio::probe_quicktime_movie(out.string(), &height, &width, &count);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(count, 3);
    bp::MovieStreamInfo info;
    ASSERT_TRUE(bp::ProbeMovieFile(out.string(), &info));
    EXPECT_EQ(info.first_duration, 25);

    canvas* in = nullptr;
    const Status imported =
        fio::import_quicktime_movie(out.string(), (dir_ / "back.frm").string(), &in);
    ASSERT_TRUE(imported.ok()) << imported.key << " " << imported.detail;
    ASSERT_NE(in, nullptr);
    made_.push_back(in);
    ASSERT_NE(in->frame_stack, nullptr);
    EXPECT_EQ(in->frame_stack->header.frame_count, 3);
    for (int32_t f = 0; f < 3; ++f) {
      // A grey frame stack held each frame as one grey byte.
      uint32_t expected = Colour(f);
      if (depth == kFrameDepthGrey) {
        const uint32_t g =
            (((expected >> 16) & 0xFF) + ((expected >> 8) & 0xFF) + (expected & 0xFF) + 1) / 3;
        expected = 0xFF000000u | g << 16 | g << 8 | g;
      }
      ASSERT_TRUE(frame_stack_read_frame(in->frame_stack, f, in));
      EXPECT_EQ(bwtest::PicturePixels(in), std::vector<uint32_t>(15, expected)) << f;
    }
    set_current_picture(nullptr);
    fs::remove(dir_ / "back.frm");
  }
}

TEST_F(QuickTimeMovies, TheCompressionDialogChoosesAndAsksAgainForAFieldOutOfRange) {
  canvas* movie = Movie(2);
  const fs::path out = dir_ / "asked.mov";
  bp::FileDialogReply reply;
  reply.paths = {out.string()};
  bp::ScriptFileDialogAnswer(reply);
  g_rounds = {Round{{5}, {{7, "101"}, {8, "12"}, {9, "0"}}},  // quality out of range
              Round{{}, {{7, " 60 "}, {8, "12"}, {9, "x"}}},  // not a number
              Round{{}, {{7, "60"}, {8, "12"}, {9, "3"}}}};
  const Status saved = fio::save_frame_stack_as_movie(movie);
  ASSERT_TRUE(saved.ok()) << saved.key << " " << saved.detail;
  EXPECT_TRUE(g_rounds.empty());
  EXPECT_EQ(bp::LastScriptedFileDialog().types, std::vector<uint32_t>{fio::kMovieFileType});
  const fio::MovieExportSettings& kept = fio::movie_export_settings();
  EXPECT_EQ(kept.compressor, bp::MovieCompressor::kPng);
  EXPECT_EQ(kept.quality, 60);
  EXPECT_EQ(kept.frames_per_second, 12);
  EXPECT_EQ(kept.key_frame_rate, 3);
  bp::MovieStreamInfo info;
  ASSERT_TRUE(bp::ProbeMovieFile(out.string(), &info));
  EXPECT_EQ(info.frame_count, 2);
  EXPECT_EQ(info.first_duration, 50);

  // A cancel of the dialog, or of the file question, writes nothing.
  const std::string before = Bytes(out);
  bp::ScriptFileDialogAnswer(reply);
  g_rounds = {Round{{}, {}, true}};
  EXPECT_TRUE(fio::save_frame_stack_as_movie(movie).cancelled());
  bp::ScriptFileDialogAnswer(std::nullopt);
  EXPECT_TRUE(fio::save_frame_stack_as_movie(movie).cancelled());
  EXPECT_EQ(Bytes(out), before);
}

TEST_F(QuickTimeMovies, AFailedExportLeavesTheFileThatWasThere) {
  canvas* movie = Movie(2);
  const fs::path out = dir_ / "kept.mov";
  { std::ofstream(out, std::ios::binary) << "an older movie"; }
  fio::MovieExportSettings settings;
  settings.compressor = bp::MovieCompressor::kPng;
  bp::SaveFaults faults;
  faults.write_errno = ENOSPC;
  bp::SetSaveFaults(faults);
  const Status failed = fio::save_frame_stack_as_movie(movie, out.string(), &settings);
  bp::ClearSaveFaults();
  EXPECT_FALSE(failed.ok());
  EXPECT_FALSE(failed.cancelled());
  EXPECT_EQ(Bytes(out), "an older movie");
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_FALSE(bp::IsSaveTemporaryName(entry.path().filename().string())) << entry.path();
  // The movie's own frame file is no place for it.
  EXPECT_FALSE(
      fio::save_frame_stack_as_movie(movie, frame_stack_path(movie->frame_stack), &settings).ok());
}

TEST_F(QuickTimeMovies, OpeningAMovieFileMakesAFrameStackAndADamagedOneLeavesNothing) {
  canvas* movie = Movie(3);
  const fs::path out = dir_ / "open.mov";
  fio::MovieExportSettings settings;
  settings.compressor = bp::MovieCompressor::kAnimation;
  ASSERT_TRUE(fio::save_frame_stack_as_movie(movie, out.string(), &settings).ok());
  set_current_picture(nullptr);

  const fs::path frames = dir_ / "opened.frm";
  bp::FileDialogReply reply;
  reply.paths = {frames.string()};
  bp::ScriptFileDialogAnswer(reply);
  canvas* opened = nullptr;
  int16_t format = -1;
  ASSERT_TRUE(fio::open_image_file(out.string(), {}, &opened, &format));
  ASSERT_NE(opened, nullptr);
  made_.push_back(opened);
  EXPECT_EQ(format, fio::kSaveNative);
  ASSERT_NE(opened->frame_stack, nullptr);
  EXPECT_EQ(frame_stack_path(opened->frame_stack), frames.string());
  EXPECT_EQ(opened->frame_stack->header.frame_count, 3);
  EXPECT_EQ(bwtest::PicturePixels(opened), std::vector<uint32_t>(15, Colour(0)));
  EXPECT_EQ(bp::LastScriptedFileDialog().types, std::vector<uint32_t>{kFrameStackFileType});

  // A file that only looks like a movie by its name: said, nothing made.
  const fs::path fake = dir_ / "fake.mov";
  { std::ofstream(fake, std::ios::binary) << "no movie at all"; }
  const fs::path unused = dir_ / "unused.frm";
  canvas* none = nullptr;
  const Status refused = fio::import_quicktime_movie(fake.string(), unused.string(), &none);
  EXPECT_EQ(refused.key, "Error Messages|Movie Not Read");
  EXPECT_EQ(none, nullptr);
  EXPECT_FALSE(fs::exists(unused));

  // Without the codec libraries the real movie is refused the same way, and
  // the message says why.
  bp::SetMovieLibraryNamesForTests({"libbw-no-such-codec-library.so.0"});
  const Status missing = fio::import_quicktime_movie(out.string(), unused.string(), &none);
  bp::SetMovieLibraryNamesForTests({});
  EXPECT_EQ(missing.key, "Error Messages|Movie Not Read");
  EXPECT_NE(missing.detail.find("cannot be loaded"), std::string::npos) << missing.detail;
  EXPECT_EQ(none, nullptr);
  EXPECT_FALSE(fs::exists(unused));
}

}  // namespace
}  // namespace quicktime_movies_test
