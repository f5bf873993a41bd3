// Word stores that bypass the caches.
//
// For large destinations written once and not read again soon: a picture
// filled from a file, a tile copied into a snapshot, a band the view's
// threads draw. A streamed line is written without being read into the
// caches first, which halves the memory traffic of a destination larger than
// the caches and leaves the caches to the data still in use.
//
// Thread rules: streamed stores are weakly ordered. A thread that streamed
// calls end_streamed_stores() before it hands the words to another thread
// (a lock released, a team's barrier); nothing else is needed.
#pragma once

#include <cstdint>

namespace bw::rip {

// d[i] = (from[i] & keep) | set for n words (none for n of 0 or less). The
// whole 64-byte lines of d are streamed; the words of a partial line at
// either end, which a neighbour's stores may share, are stored as usual. The
// words written are those of the plain loop on every processor; only the way
// they reach memory differs. d and from do not overlap.
void stream_words(uint32_t* d, const uint32_t* from, int32_t n, uint32_t keep = ~0u,
                  uint32_t set = 0u);

// stream_words for `rows` rows of n words: row r is d + r * d_stride from
// from + r * from_stride (strides in words). One call for a block of rows
// costs one dispatch, where a call a row pays it on every short row.
void stream_word_rows(uint32_t* d, int64_t d_stride, const uint32_t* from, int64_t from_stride,
                      int32_t n, int32_t rows);

// Orders every streamed store of this thread before its later stores.
void end_streamed_stores();

}  // namespace bw::rip
