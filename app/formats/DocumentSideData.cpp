#include "app/formats/DocumentSideData.h"

namespace document_side_data_detail {

DocumentSideDataPreparer& preparer() {
  static DocumentSideDataPreparer bound = nullptr;
  return bound;
}

}  // namespace document_side_data_detail

void set_document_side_data_preparer(DocumentSideDataPreparer preparer) {
  document_side_data_detail::preparer() = preparer;
}

void prepare_document_side_data(canvas* document) {
  if (DocumentSideDataPreparer p = document_side_data_detail::preparer(); p != nullptr && document)
    p(document);
}

Status side_data_after_save(canvas* document, Status result, bool with_extras) {
  if (result.ok() && with_extras) prepare_document_side_data(document);
  return result;
}

void reset_document_side_data_for_tests() {
  document_side_data_detail::preparer() = nullptr;
}
