// Shared handles to tile pictures. Every plane a document holds (colour,
// mask, depth and wet planes, undo copies) is a TilePictureRef: copies share
// one counted cell, the picture is freed when the last handle lets go, or at
// once for all sharers with Free. The handle also carries its owner's object
// pointer and a flag byte, which the tile store does not interpret.
//
// Handles are made, copied and released on the main thread only (the count
// is not atomic; debug builds check the thread).
#pragma once

#include <cstdint>

#include "rip/PicDB.h"

class TilePictureRef {
 public:
  TilePictureRef() = default;
  TilePictureRef(const TilePictureRef& other);
  TilePictureRef& operator=(const TilePictureRef& other) { return Assign(other); }
  ~TilePictureRef() { Release(); }

  // A new picture in a new cell (count 1). True even when the picture could
  // not be set up; IsValid tells.
  bool Create(void* owner, int16_t width, int16_t height, int32_t fill, int8_t kind, uint8_t flag,
              double range_low, double range_high);
  // The same with the model's kind, fill value, range and flag.
  bool CreateLike(void* owner, int16_t width, int16_t height, const TilePictureRef& model);
  TilePictureRef& Assign(const TilePictureRef& other);
  // Drops this handle's share; the last one frees the picture and the cell.
  void Release();
  // Frees the picture now for every sharer, then releases this handle.
  void Free();
  void FreeAndRelease() { Free(); }

  bool IsValid() const;
  TilePicture* GetPicture() const;
  TilePicture* GetPicture2() const { return GetPicture(); }
  uint8_t Flag() const { return flag_; }
  void* Owner() const { return owner_; }
  // Handles sharing the cell (0 for an empty handle).
  int32_t ShareCount() const;

 private:
  struct Cell {
    TilePicture* picture;
    int32_t count;
  };
  Cell* cell_ = nullptr;
  uint8_t flag_ = 0;
  void* owner_ = nullptr;
};
