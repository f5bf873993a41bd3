// Movies as documents: File New's movie in the file the save dialog named,
// a movie file opened as a document, Save writing the frame back, and a
// close that keeps a movie whose frame cannot be written.
#include "app/fileio/MovieDocuments.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/fileio/DocumentFiles.h"
#include "app/fileio/DocumentWindows.h"
#include "app/fileio/OpenImage.h"
#include "app/formats/framestack/FrameStackFiles.h"
#include "app/formats/framestack/MovieOptions.h"
#include "app/services/Alerts.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/toolbox/file_dialog.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/test_env.h"

namespace bv = bw::views;
namespace fs = std::filesystem;

namespace movie_documents_test {
namespace {

std::vector<uint8_t> Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The movie options dialog's answer: the radios clicked (none: the values
// it started with), or a cancel; the dialogs asked, in turn.
std::vector<int16_t> g_radios;
bool g_cancel = false;
std::vector<int16_t> g_asked;
bw::platform::ModalDialogResult ChooseOptions(bw::platform::ModalDialog& dialog) {
  g_asked.push_back(dialog.resource_id);
  for (int16_t radio : g_radios) {
    dialog.Find(radio)->checked = true;
    bw::platform::NotifyDialogItemHit(dialog, radio);
  }
  return g_cancel ? bw::platform::ModalDialogResult::kCancelled
                  : bw::platform::ModalDialogResult::kConfirmed;
}

std::vector<int16_t> g_messages;

class MovieDocuments : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = bwtest::FreshDir("movie_documents");
    set_shown_message_watcher([](int16_t id) { g_messages.push_back(id); });
    TVXStringUTF8 path;
    path.SetUTF8((bwtest::SourceResources() / "Brushwerk.rsrc").c_str());
    resources_ = OpenResFileAtPath(path, kResPermRead, true);
    bw::platform::SetModalDialogRunner(&ChooseOptions);
    g_radios.clear();
    g_asked.clear();
    g_messages.clear();
    g_cancel = false;
  }
  void TearDown() override {
    bw::platform::SetModalDialogRunner(nullptr);
    if (resources_ > 0) CloseResFile(resources_);
    bv::reset_document_windows_for_tests();
    reset_frame_stacks_for_tests();
    bw::platform::reset_file_dialogs_for_tests();
    set_shown_message_watcher(nullptr);
  }
  fs::path dir_;
  ResFileRefNum resources_ = 0;
};

TEST_F(MovieDocuments, FileNewMakesAMovieInTheFileTheDialogNames) {
  const fs::path path = dir_ / "new.frm";
  bw::platform::FileDialogReply reply;
  reply.paths = {path.string()};
  bw::platform::ScriptFileDialogAnswer(reply);
  NewDocumentSettings settings;
  settings.width = 5;
  settings.height = 3;
  settings.movie = true;
  settings.frames = 4;
  Result<canvas*> made = bv::new_document_with_window(settings, 0xFF204060u, 0, "Movie");
  ASSERT_TRUE(made.ok()) << made.status().code;
  canvas* c = made.value();
  ASSERT_NE(c->frame_stack, nullptr);
  EXPECT_EQ(bw::platform::LastScriptedFileDialog().types,
            std::vector<uint32_t>{kFrameStackFileType});
  EXPECT_EQ(g_asked, std::vector<int16_t>{kNewMovieOptionsDialog});
  EXPECT_EQ(c->frame_stack->shown_count, 2);
  EXPECT_EQ(Bytes(path).size(), 20u + 4u * 5u * 3u * 4u);

  // Save writes the painted frame back into the movie.
  const uint32_t painted = 0xFF0A0B0C;
  WritePictureRow(colour_plane_of(c), 0, 0, 1, &painted);
  MarkDocumentChanged(c, true);
  EXPECT_EQ(
      bw::fileio::save_document_file_to(c, path.string(), kSaveNative, 0, false, false, false),
      bw::fileio::kSaveOk);
  EXPECT_EQ(bw::platform::LoadLE32(Bytes(path).data() + 20), painted);
  EXPECT_EQ(Bytes(path).size(), 20u + 4u * 5u * 3u * 4u);

  // A cancelled question makes no document at all.
  bw::platform::ScriptFileDialogAnswer(std::nullopt);
  const int32_t before = bv::open_document_count();
  EXPECT_FALSE(bv::new_document_with_window(settings, 0xFF204060u, 0, "Other").ok());
  EXPECT_EQ(bv::open_document_count(), before);
}

TEST_F(MovieDocuments, FileNewStoresTheFramesAsTheOptionsDialogChose) {
  NewDocumentSettings settings;
  settings.width = 5;
  settings.height = 3;
  settings.movie = true;
  settings.frames = 2;
  const int32_t before = bv::open_document_count();
  // Four frames shown, each a grey byte.
  const fs::path path = dir_ / "grey.frm";
  bw::platform::FileDialogReply reply;
  reply.paths = {path.string()};
  bw::platform::ScriptFileDialogAnswer(reply);
  g_radios = {5, 10};
  Result<canvas*> made = bv::new_document_with_window(settings, 0xFF204060u, 0, "Grey");
  ASSERT_TRUE(made.ok()) << made.status().code;
  ASSERT_NE(made.value()->frame_stack, nullptr);
  EXPECT_EQ(made.value()->frame_stack->shown_count, 4);
  const std::vector<uint8_t> bytes = Bytes(path);
  ASSERT_EQ(bytes.size(), 20u + 2u * 5u * 3u);
  EXPECT_EQ(bw::platform::LoadLE16(bytes.data() + 10), kFrameDepthGrey);
  EXPECT_EQ(bytes[20], (0x20 + 0x40 + 0x60 + 1) / 3);  // the paper colour
  EXPECT_TRUE(bv::close_document(made.value(), false));

  // Cancelled options, or options that cannot be loaded: no movie, no
  // document left, and only the missing layout is told.
  struct Case {
    bool cancel;
    bool resources;
    std::vector<int16_t> messages;
  };
  for (const Case& c : {Case{true, true, {}}, Case{false, false, {kAlertDialogNotLoaded}}}) {
    if (!c.resources && resources_ > 0) {
      CloseResFile(resources_);
      resources_ = 0;
    }
    g_cancel = c.cancel;
    g_messages.clear();
    bw::platform::ScriptFileDialogAnswer(reply);
    Result<canvas*> refused = bv::new_document_with_window(settings, 0xFF204060u, 0, "No");
    EXPECT_FALSE(refused.ok());
    if (!c.messages.empty())
      EXPECT_EQ(refused.status().message, kAlertDialogNotLoaded);
    else
      EXPECT_TRUE(refused.status().cancelled());
    EXPECT_EQ(bv::open_document_count(), before);
  }
}

TEST_F(MovieDocuments, AMovieOpensAndAFrameThatCannotBeWrittenKeepsItOpen) {
  const fs::path path = dir_ / "open.frm";
  {
    canvas* c = NewPicture(2, 2, "", 0xFF112233u, false);
    ASSERT_TRUE(make_movie_of_document(c, path.string(), 2, 2, 1).ok());
    ASSERT_TRUE(close_frame_stack_document(c).ok());
    release_picture(c);
  }
  canvas* c = nullptr;
  int16_t format = 0;
  ASSERT_TRUE(bw::fileio::open_image_file(path.string(), {}, &c, &format));
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->frame_stack, nullptr);
  EXPECT_EQ(c->frame_stack->header.frame_count, 2);
  EXPECT_EQ(bwtest::PicturePixels(c), std::vector<uint32_t>(4, 0xFF112233u));
  ASSERT_TRUE(bv::open_document_window(c, nullptr));

  FrameStack* f = c->frame_stack;
  MarkDocumentChanged(c, true);
  const int writable = f->fd;
  f->fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_FALSE(bv::close_document(c, true));
  EXPECT_EQ(bv::open_document_count(), 1);
  EXPECT_EQ(c->frame_stack, f);
  close(f->fd);
  f->fd = writable;
  EXPECT_TRUE(bv::close_document(c, true));
  EXPECT_EQ(open_frame_stack_count(), 0);
  EXPECT_TRUE(g_asked.empty());  // an open nobody asked about keeps two frames shown

  // Opened interactively, the frames shown are asked (dialog 170).
  bw::fileio::OpenImageOptions asked;
  asked.interactive = true;
  g_radios = {6};
  ASSERT_TRUE(bw::fileio::open_image_file(path.string(), asked, &c, &format));
  EXPECT_EQ(g_asked, std::vector<int16_t>{kOpenMovieOptionsDialog});
  ASSERT_NE(c->frame_stack, nullptr);
  EXPECT_EQ(c->frame_stack->shown_count, 5);
  EXPECT_EQ(c->frame_stack->current_slot, 4);
  ASSERT_TRUE(close_frame_stack_document(c).ok());
  release_picture(c);

  g_cancel = true;
  c = nullptr;
  EXPECT_FALSE(bw::fileio::open_image_file(path.string(), asked, &c, &format));
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(open_frame_stack_count(), 0);
}

}  // namespace
}  // namespace movie_documents_test
