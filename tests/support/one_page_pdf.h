// A small hand-written PDF for the tests of the page reader and of pasting
// foreign pages.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testpdf {

// A one-page document whose page dictionary carries `page_keys` (a
// /MediaBox, /CropBox, /Rotate ...) and whose content fills a large area in
// black, or draws what `content` says.
inline std::vector<uint8_t> OnePagePdf(
    const std::string& page_keys,
    const std::string& content = "0 0 0 rg -1000 -1000 3000 3000 re f\n") {
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R " + page_keys + " /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
  };
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t at : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return std::vector<uint8_t>(pdf.begin(), pdf.end());
}

}  // namespace testpdf
