#include "app/palettes/DocumentChanged.h"

#include <gtest/gtest.h>

#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/FileSeams.h"
#include "app/document/view/ViewState.h"
#include "app/palettes/wiring.h"
#include "platform/seams.h"

namespace {
int g_invalidated = 0;
}

// The document model's commands mark a document through the installed
// member; marking redraws the thumbnails, clearing does not.
TEST(DocumentChanged, InstalledMarkSetsAndClearsTheFlag) {
  install_palettes_services();
  ASSERT_EQ(&MarkDocumentChanged, document_file_services().mark_document_changed);
  layer_thumbnails_invalidated.connect([](canvas*) { ++g_invalidated; });
  canvas* doc = new canvas();
  EXPECT_FALSE(DocumentIsChanged(doc));
  mark_document_changed(doc);
  EXPECT_TRUE(DocumentIsChanged(doc));
  EXPECT_EQ(1, g_invalidated);
  MarkDocumentChanged(doc, false);
  EXPECT_FALSE(DocumentIsChanged(doc));
  EXPECT_EQ(1, g_invalidated);
  MarkDocumentChanged(nullptr, true);
  release_picture(doc);
}
