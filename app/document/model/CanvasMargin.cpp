#include "app/document/model/CanvasMargin.h"

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "rip/PicDB.h"

void clear_canvas_to_paper_color(canvas* document) {
  TilePicture* plane = colour_plane_of(document);
  if (plane == nullptr) return;
  FillPictureMargin(plane, document->width, document->height, current_paper_colour() | 0xFF000000u);
}
