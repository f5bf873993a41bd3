// How the workspace elements draw themselves in the workspace dialog's item
// list and preview area. The contexts are the dialog's own, y down.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/workspace/WorkspaceElements.h"
#include "app/workspace/WorkspaceSeams.h"
#include "app/workspace/WorkspaceTree.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/memory.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/cg/image_rect.h"
#include "platform/toolbox/cg/picture_codecs.h"
#include "platform/toolbox/controls.h"

namespace workspace_rows_detail {

namespace cg = bw::platform::cg;

// The theme's highlight, which the two-tone fill shades from dark at the
// top to light at the bottom.
constexpr double kSelection[3] = {0.22, 0.46, 0.84};
constexpr int16_t kRowTextSize = 12;
constexpr uint32_t kPiktType = 0x50494B54;  // 'PIKT'
constexpr uint32_t kPngType = 0x504E4720;   // 'PNG '

double width_of(const WorkspaceRowRect& r) {
  return double(r.right - r.left);
}
double height_of(const WorkspaceRowRect& r) {
  return double(r.bottom - r.top);
}
WorkspaceRowRect inset(const WorkspaceRowRect& r, int32_t by) {
  return {r.left + by, r.top + by, std::max(r.left + by, r.right - by),
          std::max(r.top + by, r.bottom - by)};
}

// The bytes of a resource of the open chain; empty when there is none.
std::vector<uint8_t> resource_bytes(uint32_t type, int16_t id) {
  bw::platform::Handle h = GetResource(type, id);
  std::vector<uint8_t> bytes;
  if (h != nullptr && *h != nullptr) {
    const auto* at = reinterpret_cast<const uint8_t*>(*h);
    bytes.assign(at, at + std::max<bw::platform::Size>(0, bw::platform::GetHandleSize(h)));
  }
  if (h != nullptr) ReleaseResource(h);
  return bytes;
}

uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
int32_t be16(const uint8_t* p) {
  return int16_t(uint16_t(p[0] << 8 | p[1]));
}

}  // namespace workspace_rows_detail

namespace wrd = workspace_rows_detail;

bw::platform::cg::ArgbImage DecodeWorkspacePicture(const uint8_t* data, size_t size) {
  if (data == nullptr || size < 8) return {};
  const int32_t top = wrd::be16(data), left = wrd::be16(data + 2);
  const int32_t bottom = wrd::be16(data + 4), right = wrd::be16(data + 6);
  const int32_t width = right - left, height = bottom - top;
  if (width < 1 || height < 1 || width > 1024 || height > 1024) return {};
  const size_t count = size_t(width) * size_t(height);
  if (size < 8 + count * 4) return {};
  bw::platform::cg::ArgbImage image = bw::platform::cg::MakeArgbImage(width, height);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t word = wrd::be32(data + 8 + i * 4);
    image.pixels[i] = (0xFF000000u - (word & 0xFF000000u)) | (word & 0x00FFFFFFu);
  }
  return image;
}

bw::platform::cg::ArgbImage LoadWorkspacePicture(int16_t id) {
  const std::vector<uint8_t> bytes = wrd::resource_bytes(wrd::kPiktType, id);
  return DecodeWorkspacePicture(bytes.data(), bytes.size());
}

bw::platform::cg::ArgbImage LoadWorkspacePng(int16_t id) {
  const std::vector<uint8_t> bytes = wrd::resource_bytes(wrd::kPngType, id);
  return bw::platform::cg::DecodePngBytes(bytes.data(), bytes.size());
}

void DrawWorkspaceImage(bw::platform::cg::Context& context,
                        const bw::platform::cg::ArgbImage& image, double x, double y, double width,
                        double height) {
  if (image.IsEmpty() || !(width > 0) || !(height > 0)) return;
  // The context's image drawing stands a picture upright in a y-up user
  // space; here y runs down, so the space is flipped about the rectangle.
  context.SaveState();
  context.Translate(0, 2 * y + height);
  context.Scale(1, -1);
  context.DrawImage(image, x, y, width, height);
  context.RestoreState();
}

void DrawWorkspacePictureCentred(bw::platform::cg::Context& context,
                                 const bw::platform::cg::ArgbImage& image,
                                 const WorkspaceRowRect& area) {
  if (image.IsEmpty()) return;
  const double left = area.left + std::max(0.0, (wrd::width_of(area) - image.width) / 2);
  const double top = area.top + std::max(0.0, (wrd::height_of(area) - image.height) / 2);
  context.SaveState();
  context.ClipToRect(area.left, area.top, wrd::width_of(area), wrd::height_of(area));
  DrawWorkspaceImage(context, image, std::floor(left), std::floor(top), image.width, image.height);
  context.RestoreState();
}

namespace workspace_rows_detail {

void fill_row(cg::Context& context, const WorkspaceRowRect& row, bool highlight) {
  const WorkspaceRowRect r = inset(row, 1);
  if (highlight) {
    cg::FillTwoToneGradient(context, kSelection[0], kSelection[1], kSelection[2], r.left, r.top,
                            width_of(r), height_of(r));
  } else {
    context.SetRGBFillColor(1, 1, 1, 1);
    context.FillRect(r.left, r.top, width_of(r), height_of(r));
  }
}

// The name in black, cut at its end to `room`, left-aligned from `left`
// and centred in the row's height.
void draw_name(cg::Context& context, const std::string& name, const WorkspaceRowRect& row,
               int32_t left, int32_t room) {
  const std::wstring text =
      bw::platform::TruncateThemeText(UTF8ToWString(name), kRowTextSize, std::max(0, room));
  int32_t w = 0, h = 0;
  bw::platform::GetThemeTextDimensions(text, kRowTextSize, &w, &h);
  const double top = row.top + std::max(0.0, (height_of(row) - h) / 2);
  bw::platform::draw_theme_text_line(&context, text, kRowTextSize, left, top,
                                     cg::ColorComponents{0, 0, 0, 1});
}

void draw_base_row(cg::Context& context, const CWSMElement& element, const WorkspaceRowRect& row,
                   int32_t room, bool highlight) {
  fill_row(context, row, highlight);
  draw_name(context, element.GetName(), row, row.left + 4, room - 8);
}

// The cell of a library item as its selector shows it: the picture in a
// square at the row's left, the name beside it; the label stops `margin`
// pixels before the row's right end.
void draw_item_cell(cg::Context& context, const cg::ArgbImage& picture, const std::string& name,
                    const WorkspaceRowRect& row, int32_t margin, bool highlight) {
  fill_row(context, row, highlight);
  const int32_t side = std::max(0, row.bottom - row.top - 4);
  int32_t text_left = row.left + 4;
  if (!picture.IsEmpty() && side > 0) {
    const double scale = std::min(double(side) / picture.width, double(side) / picture.height);
    const double w = picture.width * scale, h = picture.height * scale;
    DrawWorkspaceImage(context, picture, row.left + 3 + (side - w) / 2,
                       row.top + 2 + (side - h) / 2, w, h);
    text_left = row.left + 3 + side + 5;
  }
  draw_name(context, name, row, text_left, row.right - margin - text_left);
}

// A library item's preview in its view mode: fitted to the area, its
// proportions kept; at its own size, centred; or repeated over the area
// from its top-left, as a texture lies on the canvas.
void draw_item_preview(cg::Context& context, const cg::ArgbImage& picture,
                       const WorkspaceRowRect& area, uint8_t mode) {
  context.SetRGBFillColor(1, 1, 1, 1);
  context.FillRect(area.left, area.top, width_of(area), height_of(area));
  if (picture.IsEmpty()) return;
  context.SaveState();
  context.ClipToRect(area.left, area.top, width_of(area), height_of(area));
  if (mode == kPreviewOwnSize) {
    DrawWorkspacePictureCentred(context, picture, area);
  } else if (mode == kPreviewRepeated) {
    for (int32_t y = area.top; y < area.bottom; y += picture.height)
      for (int32_t x = area.left; x < area.right; x += picture.width)
        DrawWorkspaceImage(context, picture, x, y, picture.width, picture.height);
  } else {
    const double scale = std::min(width_of(area) / picture.width, height_of(area) / picture.height);
    const double w = picture.width * scale, h = picture.height * scale;
    DrawWorkspaceImage(context, picture, area.left + (width_of(area) - w) / 2,
                       area.top + (height_of(area) - h) / 2, w, h);
  }
  context.RestoreState();
}

// A portfolio row's icon as its list shows a named row's picture: filling
// an area of its own size; else at its own size (mode 0), doubled (1) or
// stretched to the area (2), centred.
void draw_portfolio_preview(cg::Context& context, const cg::ArgbImage& picture,
                            const WorkspaceRowRect& area, uint8_t mode) {
  context.SetRGBFillColor(1, 1, 1, 1);
  context.FillRect(area.left, area.top, width_of(area), height_of(area));
  if (picture.IsEmpty()) return;
  double w = picture.width, h = picture.height;
  const bool same_size = w == width_of(area) && h == height_of(area);
  if (!same_size && mode == kPreviewStretched) {
    w = width_of(area);
    h = height_of(area);
  } else if (!same_size && mode == kPreviewDoubled) {
    w *= 2;
    h *= 2;
  }
  context.SaveState();
  context.ClipToRect(area.left, area.top, width_of(area), height_of(area));
  DrawWorkspaceImage(context, picture, std::floor(area.left + (width_of(area) - w) / 2),
                     std::floor(area.top + (height_of(area) - h) / 2), w, h);
  context.RestoreState();
}

// The portfolios' items are drawn by their lists, the others by selectors.
bool drawn_by_portfolio_list(const std::string& tag) {
  return tag == "image" || tag == "selection";
}

}  // namespace workspace_rows_detail

int32_t CWSMListElement::ItemPicture(bw::platform::cg::ArgbImage* picture) const {
  const auto answer = workspace_shell_services().library_item_picture;
  return answer != nullptr ? answer(GetTag().c_str(), ItemName().c_str(), picture)
                           : kNoLibrarySelector;
}

void CWSMElement::DrawRow(bw::platform::cg::Context& context, const WorkspaceRowRect& row,
                          bool highlight) {
  highlighted_ = highlight;
  wrd::draw_base_row(context, *this, row, row.right - row.left, highlight);
}

void CWSMElement::DrawPreview(bw::platform::cg::Context& context, const WorkspaceRowRect& area) {
  const WorkspaceRowRect inner = wrd::inset(area, 1);
  context.SetRGBFillColor(1, 1, 1, 1);
  context.FillRect(inner.left, inner.top, wrd::width_of(inner), wrd::height_of(inner));
  DrawWorkspacePictureCentred(context, LoadWorkspacePng(kNoPreviewPicture), area);
}

void CWSMListElement::DrawRow(bw::platform::cg::Context& context, const WorkspaceRowRect& row,
                              bool highlight) {
  SetHighlighted(highlight);
  const WorkspaceRowRect square = VisibilitySquare(row);
  bw::platform::cg::ArgbImage picture;
  switch (ItemPicture(&picture)) {
    case kLibraryItemPictured:
      // A list keeps the visibility square's width free at its rows' right;
      // a selector that and 15 pixels more.
      wrd::draw_item_cell(
          context, picture, GetName(), row,
          wrd::drawn_by_portfolio_list(GetTag()) ? GetRowHeight() : GetRowHeight() + 15, highlight);
      break;
    case kLibraryItemNotListed:
      break;  // the selector does not know the item: no cell
    default:
      wrd::draw_base_row(context, *this, row, square.left - row.left, highlight);
      break;
  }
  DrawWorkspacePictureCentred(
      context, LoadWorkspacePicture(IsVisible() ? kShownIconPicture : kHiddenIconPicture), square);
}

void CWSMListElement::DrawPreview(bw::platform::cg::Context& context,
                                  const WorkspaceRowRect& area) {
  bw::platform::cg::ArgbImage picture;
  switch (ItemPicture(&picture)) {
    case kLibraryItemPictured:
      if (wrd::drawn_by_portfolio_list(GetTag()))
        wrd::draw_portfolio_preview(context, picture, area, GetViewMode());
      else
        wrd::draw_item_preview(context, picture, area, GetViewMode());
      break;
    case kLibraryItemNotListed:
      break;
    default:
      wrd::draw_base_row(context, *this, area, area.right - area.left, false);
      break;
  }
}
