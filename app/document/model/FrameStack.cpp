#include "app/document/model/FrameStack.h"

#include "app/document/model/Picture.h"

bool is_frame_stack_open() {
  const canvas* document = get_current_picture();
  return document != nullptr && document->frame_stack != nullptr;
}
