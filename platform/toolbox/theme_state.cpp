#include "platform/toolbox/surface.h"
#include "platform/toolbox/theme.h"
#include "platform/toolbox/window.h"

namespace bw::platform {

struct ThemeDrawingStateRecord {
  Window* window = nullptr;
  bool clipped = false;
  int32_t clip[4] = {0, 0, 0, 0};
};

OSStatus GetThemeDrawingState(Window* window, ThemeDrawingState* out) {
  if (window == nullptr || out == nullptr) return kParamErr;
  auto* state = new ThemeDrawingStateRecord;
  state->window = window;
  if (window->surface != nullptr) state->clipped = window->surface->GetClip(state->clip);
  *out = state;
  return kNoErr;
}

OSStatus SetThemeDrawingState(ThemeDrawingState state, bool dispose) {
  if (state == nullptr) return kParamErr;
  // A surface the window took meanwhile gets the saved clip all the same.
  if (Surface* surface = state->window->surface; surface != nullptr) {
    if (state->clipped)
      surface->SetClip(state->clip[0], state->clip[1], state->clip[2], state->clip[3]);
    else
      surface->ClearClip();
  }
  if (dispose) delete state;
  return kNoErr;
}

OSStatus DisposeThemeDrawingState(ThemeDrawingState state) {
  if (state == nullptr) return kParamErr;
  delete state;
  return kNoErr;
}

}  // namespace bw::platform
