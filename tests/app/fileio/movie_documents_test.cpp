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
#include "app/services/Alerts.h"
#include "platform/os/endian.h"
#include "platform/toolbox/file_dialog.h"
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

class MovieDocuments : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = bwtest::FreshDir("movie_documents");
    set_shown_message_watcher([](int16_t) {});
  }
  void TearDown() override {
    bv::reset_document_windows_for_tests();
    reset_frame_stacks_for_tests();
    bw::platform::reset_file_dialogs_for_tests();
    set_shown_message_watcher(nullptr);
  }
  fs::path dir_;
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
}

}  // namespace
}  // namespace movie_documents_test
