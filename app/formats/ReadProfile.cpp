#include "app/formats/ReadProfile.h"

#include <string>

#include "app/document/model/Picture.h"
#include "app/document/seams/ColourSeams.h"
#include "foundation/TextEncoding.h"

namespace {

// The document as the questions name it: the last part of its path.
std::wstring document_name(const char* path) {
  const std::string p = path != nullptr ? path : "";
  const size_t slash = p.find_last_of('/');
  return UTF8ToWString(slash == std::string::npos ? p : p.substr(slash + 1));
}

}  // namespace

Status resolve_read_profile(canvas* document, const void* bytes, size_t size, const char* path,
                            bool cm_current_picture, bool interactive) {
  const auto resolve = document_colour_management_services().resolve_profile;
  if (resolve == nullptr || document == nullptr) return Status::success();
  canvas* target = cm_current_picture ? get_current_picture() : nullptr;
  if (!resolve(document, target, size != 0 ? bytes : nullptr, size, document_name(path),
               cm_current_picture, interactive))
    return Status::from_code(kVXErrUserCancelled);
  return Status::success();
}

CMYKRowMatcher::~CMYKRowMatcher() {
  if (converter_ != nullptr) document_colour_management_services().end_cmyk_import(converter_);
}

bool CMYKRowMatcher::Prepare(canvas* document, const void* bytes, size_t size, const char* path,
                             bool cm_current_picture, bool interactive) {
  const DocumentColourManagementServices& cm = document_colour_management_services();
  if (converter_ != nullptr || document == nullptr || cm.begin_cmyk_import == nullptr ||
      cm.convert_cmyk_row == nullptr || cm.end_cmyk_import == nullptr)
    return Active();
  converter_ = cm.begin_cmyk_import(document, size != 0 ? bytes : nullptr, size,
                                    document_name(path), cm_current_picture, interactive);
  return Active();
}

void CMYKRowMatcher::Convert(uint32_t* row, int32_t width) const {
  if (converter_ != nullptr)
    document_colour_management_services().convert_cmyk_row(converter_, row, width);
}
