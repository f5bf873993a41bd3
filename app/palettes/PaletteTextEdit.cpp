#include "app/palettes/PaletteTextEdit.h"

#include <algorithm>
#include <cstdlib>

#include "app/palettes/SelectorDrawing.h"

namespace pf = bw::platform;

namespace {

constexpr uint8_t kEditBackspace = 0x08;
constexpr uint8_t kEditForwardDelete = 0x7F;
constexpr uint8_t kEditLeftArrow = 0x1C;
constexpr uint8_t kEditRightArrow = 0x1D;
constexpr uint32_t kEditSelectionColour = 0xB4D5FE;
constexpr uint32_t kEditCaretColour = 0x000000;

void edit_fill(pf::Surface* buffer, int32_t left, int32_t top, int32_t right, int32_t bottom,
               uint32_t rgb) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, buffer->width());
  bottom = std::min(bottom, buffer->height());
  uint32_t* pixels = buffer->pixels();
  for (int32_t v = top; v < bottom; ++v)
    for (int32_t h = left; h < right; ++h)
      pixels[static_cast<size_t>(v) * static_cast<size_t>(buffer->width()) +
             static_cast<size_t>(h)] = rgb;
}

}  // namespace

void PaletteTextEdit::set_text(const std::string& text) {
  text_ = text.substr(0, kMaxLength);
  start_ = end_ = 0;
}

void PaletteTextEdit::select(int32_t start, int32_t end) {
  const auto size = static_cast<int32_t>(text_.size());
  start_ = std::clamp(std::min(start, end), 0, size);
  end_ = std::clamp(std::max(start, end), 0, size);
}

void PaletteTextEdit::key(uint8_t c) {
  const auto at = static_cast<size_t>(start_);
  const auto count = static_cast<size_t>(end_ - start_);
  if (c == kEditLeftArrow || c == kEditRightArrow) {
    int32_t caret =
        c == kEditLeftArrow ? (count > 0 ? start_ : start_ - 1) : (count > 0 ? end_ : end_ + 1);
    select(caret, caret);
  } else if (c == kEditBackspace || c == kEditForwardDelete) {
    if (count > 0) {
      text_.erase(at, count);
    } else if (c == kEditBackspace && at > 0) {
      text_.erase(at - 1, 1);
      --start_;
    } else if (c == kEditForwardDelete && at < text_.size()) {
      text_.erase(at, 1);
    }
    end_ = start_;
  } else if (c >= 0x20) {
    text_.erase(at, count);
    if (text_.size() >= kMaxLength) {
      end_ = start_;
      return;
    }
    text_.insert(at, 1, static_cast<char>(c));
    start_ = end_ = start_ + 1;
  }
}

int32_t PaletteTextEdit::width_of(size_t length) const {
  unsigned char counted[256] = {};
  length = std::min(length, text_.size());
  counted[0] = static_cast<unsigned char>(length);
  std::copy_n(text_.begin(), length, counted + 1);
  return palettes::theme_text_width(counted, palettes::kThemeLabelFont).width;
}

int32_t PaletteTextEdit::text_left() const {
  return (view.right - view.left - width_of(text_.size())) / 2;
}

void PaletteTextEdit::click(int32_t h) {
  const int32_t x = h - view.left - text_left();
  size_t best = 0;
  int32_t best_distance = std::abs(x);
  for (size_t n = 1; n <= text_.size(); ++n) {
    const int32_t distance = std::abs(x - width_of(n));
    if (distance < best_distance) {
      best = n;
      best_distance = distance;
    }
  }
  select(static_cast<int32_t>(best), static_cast<int32_t>(best));
}

int16_t PaletteTextEdit::line_height() {
  return static_cast<int16_t>(palettes::theme_font_pixels(palettes::kThemeLabelFont) + 3);
}

void PaletteTextEdit::offset(int16_t dh, int16_t dv) {
  for (QDRect* r : {&dest, &view}) {
    r->left = static_cast<int16_t>(r->left + dh);
    r->right = static_cast<int16_t>(r->right + dh);
    r->top = static_cast<int16_t>(r->top + dv);
    r->bottom = static_cast<int16_t>(r->bottom + dv);
  }
}

void PaletteTextEdit::draw(pf::Surface* buffer, int32_t origin_left, int32_t origin_top,
                           uint32_t colour) const {
  if (buffer == nullptr) return;
  const int32_t left = view.left - origin_left + text_left();
  const int32_t top = view.top - origin_top;
  const int32_t bottom = std::min<int32_t>(view.bottom, view.top + line_height()) - origin_top;
  if (start_ != end_) {
    const int32_t a = left + width_of(static_cast<size_t>(start_));
    const int32_t b = left + width_of(static_cast<size_t>(end_));
    if (active_) {
      edit_fill(buffer, a, top, b, bottom, kEditSelectionColour);
    } else {
      // The outline of the selection.
      edit_fill(buffer, a, top, b, top + 1, kEditSelectionColour);
      edit_fill(buffer, a, bottom - 1, b, bottom, kEditSelectionColour);
      edit_fill(buffer, a, top, a + 1, bottom, kEditSelectionColour);
      edit_fill(buffer, b - 1, top, b, bottom, kEditSelectionColour);
    }
  }
  unsigned char counted[256] = {};
  counted[0] = static_cast<unsigned char>(text_.size());
  std::copy(text_.begin(), text_.end(), counted + 1);
  const QDRect line{view.top, static_cast<int16_t>(view.left + text_left()),
                    static_cast<int16_t>(view.top + line_height()),
                    static_cast<int16_t>(view.right + 1)};
  palettes::draw_theme_text_centered(buffer, origin_left, origin_top, counted, line,
                                     palettes::kThemeLabelFont, palettes::kJustifyLeft, colour);
  if (active_ && start_ == end_) {
    const int32_t x = left + width_of(static_cast<size_t>(start_));
    edit_fill(buffer, x, top, x + 1, bottom, kEditCaretColour);
  }
}
