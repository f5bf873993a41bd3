#include "platform/pdf_image.h"

#include <zlib.h>

#include <cstdio>
#include <new>
#include <string>

namespace bw::platform {

namespace {

class PdfWriter {
 public:
  explicit PdfWriter(std::vector<uint8_t>* out) : out_(out) { out_->clear(); }

  void Text(const std::string& s) { out_->insert(out_->end(), s.begin(), s.end()); }

  // Starts object n (objects are numbered from 1 in the order written).
  void Begin(int n) {
    if (offsets_.size() < static_cast<size_t>(n)) offsets_.resize(static_cast<size_t>(n));
    offsets_[static_cast<size_t>(n - 1)] = out_->size();
    Text(std::to_string(n) + " 0 obj\n");
  }

  void Stream(const std::string& dictionary, const std::vector<uint8_t>& data) {
    Text("<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n");
    out_->insert(out_->end(), data.begin(), data.end());
    Text("\nendstream\nendobj\n");
  }

  void Finish(int root) {
    const size_t xref = out_->size();
    Text("xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n");
    for (size_t offset : offsets_) {
      char entry[32];
      std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
      Text(entry);
    }
    Text("trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " +
         std::to_string(root) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
  }

 private:
  std::vector<uint8_t>* out_;
  std::vector<size_t> offsets_;
};

// The data deflated for a /FlateDecode stream; false when memory is short.
bool Deflate(const std::vector<uint8_t>& data, std::vector<uint8_t>* out) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  out->resize(size);
  if (compress2(out->data(), &size, data.data(), static_cast<uLong>(data.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    return false;
  out->resize(size);
  return true;
}

}  // namespace

bool EncodeImagePDF(int32_t width, int32_t height, const uint8_t* rgba, std::vector<uint8_t>* out) {
  if (rgba == nullptr || out == nullptr || width < 1 || height < 1 || width > 32767 ||
      height > 32767)
    return false;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<uint8_t> colour, alpha, packed_colour, packed_alpha;
  bool opaque = true;
  try {
    colour.resize(pixels * 3);
    alpha.resize(pixels);
    for (size_t i = 0; i < pixels; ++i) {
      colour[i * 3] = rgba[i * 4];
      colour[i * 3 + 1] = rgba[i * 4 + 1];
      colour[i * 3 + 2] = rgba[i * 4 + 2];
      alpha[i] = rgba[i * 4 + 3];
      opaque = opaque && alpha[i] == 255;
    }
    if (!Deflate(colour, &packed_colour) || (!opaque && !Deflate(alpha, &packed_alpha)))
      return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  const std::string w = std::to_string(width), h = std::to_string(height);
  try {
    PdfWriter pdf(out);
    pdf.Text("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    pdf.Begin(1);
    pdf.Text("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    pdf.Begin(2);
    pdf.Text("<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n");
    pdf.Begin(3);
    pdf.Text("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h +
             "] /Resources << /XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>\nendobj\n");
    const std::string image = "/Type /XObject /Subtype /Image /Width " + w + " /Height " + h +
                              " /BitsPerComponent 8 /Filter /FlateDecode";
    pdf.Begin(4);
    pdf.Stream(image + " /ColorSpace /DeviceRGB" + (opaque ? "" : " /SMask 6 0 R"), packed_colour);
    const std::string page = "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q";
    pdf.Begin(5);
    pdf.Stream("", std::vector<uint8_t>(page.begin(), page.end()));
    if (!opaque) {
      pdf.Begin(6);
      pdf.Stream(image + " /ColorSpace /DeviceGray", packed_alpha);
    }
    pdf.Finish(1);
  } catch (const std::bad_alloc&) {
    out->clear();
    return false;
  }
  return true;
}

}  // namespace bw::platform
