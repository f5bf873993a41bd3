// The mosaic's ten script commands: every change the Mosaic dialog makes is
// recorded so that a script replays the mosaic exactly. Strokes are
// recorded with their tiles' final geometry (not the pen input), erasures
// and recolourings with the tiles' locations (the centre of each shape's
// bounds), and the start, the grout colour and the options as small
// records. All need an open document.
//
// | type | name                   | payload                                  |
// | 157  | lay_tiles              | T, then per tile colour, the eight style |
// |      |                        | values, k, m, k + m vertices (16.16)     |
// | 158  | erase_tiles            | N locations {x, y}                       |
// | 159  | color_tiles            | N entries {x, y, colour}                 |
// | 160  | init_mosaic            | grout colour                             |
// | 161  | grout_color_change     | grout colour                             |
// | 222  | reset_mosaic           | -                                        |
// | 223  | rerender_mosaic        | -                                        |
// | 224  | render_tiles_into_mask | -                                        |
// | 225  | respect_edge           | int16 flag                               |
// | 226  | alloc_fd               | -                                        |
//
// The text of lay_tiles, erase_tiles and color_tiles runs over several lines
// ending with "end_lay_tiles", "end_erase_tiles", "end_color_tiles". Reals
// print "%5.2f" when that reads back to the stored 16.16 value and with five
// decimals otherwise, so every record's text reads back to the same bytes;
// the "length" a lay_tiles line gives is checked against its tiles and the
// record always carries the length of what it holds (a hand-edited length
// would have misled every reader that skips records by it). Vertex counts
// outside those a document can store (shape 2..1000, outline 1..1000) are
// refused. Main thread only.
#pragma once

namespace bw::effectsdialogs {

void register_mosaic_scripts();

}  // namespace bw::effectsdialogs
