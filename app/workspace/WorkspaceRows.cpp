// How the workspace elements draw themselves in the workspace dialog's item
// list and preview area.
#include <algorithm>

#include "app/workspace/WorkspaceElements.h"
#include "app/workspace/WorkspaceTree.h"
#include "foundation/TextEncoding.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/cg/image_rect.h"
#include "platform/toolbox/controls.h"

namespace workspace_rows_detail {

namespace cg = bw::platform::cg;

// The selection's colour, which the two-tone fill shades from dark at the
// top to light at the bottom.
constexpr double kSelection[3] = {0.22, 0.46, 0.84};
constexpr int16_t kRowTextSize = 12;

double width_of(const WorkspaceRowRect& r) {
  return double(r.right - r.left);
}
double height_of(const WorkspaceRowRect& r) {
  return double(r.bottom - r.top);
}

void draw_name(cg::Context& context, const std::string& name, const WorkspaceRowRect& row,
               int32_t room, bool highlight) {
  const std::wstring text =
      bw::platform::TruncateThemeText(UTF8ToWString(name), kRowTextSize, std::max(0, room - 8));
  int32_t w = 0, h = 0;
  bw::platform::GetThemeTextDimensions(text, kRowTextSize, &w, &h);
  const double top = row.top + std::max(0.0, (height_of(row) - h) / 2);
  const cg::ColorComponents ink =
      highlight ? cg::ColorComponents{1, 1, 1, 1} : cg::ColorComponents{0, 0, 0, 1};
  bw::platform::draw_theme_text_line(&context, text, kRowTextSize, row.left + 4, top, ink);
}

void draw_base_row(cg::Context& context, const CWSMElement& element, const WorkspaceRowRect& row,
                   int32_t room, bool highlight) {
  if (highlight) {
    cg::FillTwoToneGradient(context, kSelection[0], kSelection[1], kSelection[2], row.left, row.top,
                            width_of(row), height_of(row));
  } else {
    context.SetRGBFillColor(1, 1, 1, 1);
    context.FillRect(row.left, row.top, width_of(row), height_of(row));
  }
  draw_name(context, element.GetName(), row, room, highlight);
}

// An eye: an almond outline with its pupil while shown; the outline alone,
// greyed and struck through, while hidden.
void draw_visibility_icon(cg::Context& context, const WorkspaceRowRect& square, bool visible) {
  const double side = std::min(width_of(square), height_of(square));
  const double cx = square.left + width_of(square) / 2, cy = square.top + height_of(square) / 2;
  const double w = side * 0.6, h = side * 0.36;
  const cg::ColorComponents ink =
      visible ? cg::ColorComponents{0.1, 0.1, 0.1, 1} : cg::ColorComponents{0.6, 0.6, 0.6, 1};
  context.SaveState();
  context.AddEllipseInRect(cx - w / 2, cy - h / 2, w, h);
  context.StrokePath(ink, 1.2);
  if (visible) {
    context.SetRGBFillColor(ink.red, ink.green, ink.blue, 1);
    context.FillEllipseInRect(cx - h / 3, cy - h / 3, h * 2 / 3, h * 2 / 3);
  } else {
    context.SetRGBStrokeColor(ink.red, ink.green, ink.blue, 1);
    context.SetLineWidth(1.2);
    context.StrokeLineSegments({cx - w / 2, cy + h / 2 + 1, cx + w / 2, cy - h / 2 - 1});
  }
  context.RestoreState();
}

}  // namespace workspace_rows_detail

namespace wrd = workspace_rows_detail;

void CWSMElement::DrawRow(bw::platform::cg::Context& context, const WorkspaceRowRect& row,
                          bool highlight) {
  highlighted_ = highlight;
  wrd::draw_base_row(context, *this, row, row.right - row.left, highlight);
}

void CWSMElement::DrawPreview(bw::platform::cg::Context& context, const WorkspaceRowRect& area) {
  wrd::draw_base_row(context, *this, area, area.right - area.left, false);
}

void CWSMListElement::DrawRow(bw::platform::cg::Context& context, const WorkspaceRowRect& row,
                              bool highlight) {
  SetHighlighted(highlight);
  const WorkspaceRowRect square = VisibilitySquare(row);
  wrd::draw_base_row(context, *this, row, square.left - row.left, highlight);
  wrd::draw_visibility_icon(context, square, IsVisible());
}
