#include "app/document/model/DocumentChanged.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/FileSeams.h"
#include "app/document/seams/ViewSeams.h"
#include "app/document/view/ViewState.h"
#include "platform/os/seams.h"

namespace {
int g_invalidated = 0;
std::vector<std::pair<canvas*, bool>> g_marks;
}  // namespace

// The document model's commands mark a document; marking redraws the
// thumbnails, clearing does not, and both are announced.
TEST(DocumentChanged, MarkSetsAndClearsTheFlag) {
  g_invalidated = 0;
  g_marks.clear();
  layer_thumbnails_invalidated.connect([](canvas*) { ++g_invalidated; });
  document_changed_marked.connect(
      [](canvas* c, bool changed) { g_marks.emplace_back(c, changed); });
  canvas* doc = new canvas();
  EXPECT_FALSE(DocumentIsChanged(doc));
  mark_document_changed(doc);
  EXPECT_TRUE(DocumentIsChanged(doc));
  EXPECT_EQ(1, g_invalidated);
  MarkDocumentChanged(doc, false);
  EXPECT_FALSE(DocumentIsChanged(doc));
  EXPECT_EQ(1, g_invalidated);
  MarkDocumentChanged(nullptr, true);
  EXPECT_EQ(g_marks, (std::vector<std::pair<canvas*, bool>>{{doc, true}, {doc, false}}));
  release_picture(doc);
  bw::seams::install(DocumentViewServices{});
}
