#include "rip/PictureRowTopBytes.h"

#include "rip/PicDB.h"

bool put_picture_row_top_bytes(TilePicture* picture, int32_t y, int32_t x, int32_t count,
                               const uint32_t* buffer) {
  return PutPictureRowTopByte(picture, static_cast<int16_t>(y), static_cast<int16_t>(x),
                              static_cast<int16_t>(count), buffer);
}
