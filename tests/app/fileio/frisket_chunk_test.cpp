// Friskets through a native section's 'QZKT' chunk, as the document writer
// and reader carry them.
#include <gtest/gtest.h>

#include <sstream>

#include "app/document/selection/QzktBlock.h"
#include "app/document/selection/selection_fixture.h"
#include "app/fileio/NativeFormat.h"
#include "app/fileio/RiffChunkOrder.h"
#include "app/fileio/RiffCodec.h"

namespace bf = bw::fileio;
using namespace seltest;

TEST(FrisketChunk, LayerFrisketsSurviveTheChunk) {
  ListLinks list;
  list_init(&list);
  frisket* f = square(3, 4, 5, kFrisketInMask);
  f->name.AssignUTF8("Outline 1");
  append_frisket(&list, f);
  append_frisket(&list, group({square(0, 0, 1), square(2, 2, 1)}, false));
  const QzktBlock block = *pack_frisket_list(&list, 0, true);

  std::stringstream file(std::ios::in | std::ios::out | std::ios::binary);
  auto w = bf::open_riff_writer(&file, 0, 0, bf::kRiffPixels32, 0, false, -1);
  w->header.flags |= bf::kRiffLayerSection | bf::kRiffNoLevelTable | bf::kRiffFrisketLayer;
  bf::write_riff_section_start(w.get());
  ASSERT_TRUE(bf::write_riff_chunk(w.get(), bf::chunk::kFriskets, 0, "Friskets",
                                   block.stored().data(), int32_t(block.size())));
  bf::end_riff_chunk_list(w.get());
  ASSERT_TRUE(bf::finish_riff_writer(std::move(w), false));

  auto r = bf::open_riff_reader(&file, 256, 0);
  ASSERT_NE(r, nullptr);
  auto chunk = bf::find_riff_chunk(r.get(), bf::chunk::kFriskets, 0);
  ASSERT_TRUE(chunk.has_value());
  EXPECT_EQ(chunk->name, "Friskets");
  // The chunk's byte-order rule and the block's host-word form agree.
  std::vector<uint8_t> host = chunk->data;
  bf::flip_riff_chunk(bf::ChunkDirection::kToHost, bf::chunk::kFriskets, host.data(),
                      int32_t(host.size()));
  EXPECT_EQ(host, block.host_words());
  ListLinks back;
  list_init(&back);
  // The document reader unpacks with select and no name.
  ASSERT_TRUE(read_qzkt_paths(&back, QzktBlock::from_stored(chunk->data), true, nullptr));
  ASSERT_EQ(list_count(&back), 2);
  const frisket* g = frisket_of(back.next);
  EXPECT_STREQ(g->name.UTF8CString(), "Outline 1");
  EXPECT_EQ(g->flags, kFrisketSelected | kFrisketActive);
  EXPECT_EQ(g->bounds[2], 8 * kPx);
  EXPECT_EQ(list_count(&frisket_of(back.previous)->children), 2);
  free_frisket_list(&back);
  free_frisket_list(&list);
}
