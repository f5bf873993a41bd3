#include "app/formats/DocumentSideData.h"

void prepare_document_side_data(canvas* document) {
  if (const auto prepare = format_file_services().prepare_document_side_data;
      prepare != nullptr && document != nullptr)
    prepare(document);
}

Status side_data_after_save(canvas* document, Status result, bool with_extras) {
  if (result.ok() && with_extras) prepare_document_side_data(document);
  return result;
}

void reset_document_side_data_for_tests() {
  bw::seams::clear<FormatFileServices>();
}
