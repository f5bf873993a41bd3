#include "platform/os/pdf_image.h"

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

// A number for a PDF content stream, without the locale.
std::string PdfNumber(double v) {
  char text[48];
  std::snprintf(text, sizeof text, "%.4f", v);
  return text;
}

// The header, catalogue and page tree of a one-page file, then the start of
// the page object (object 3).
void begin_single_page(PdfWriter& pdf) {
  pdf.Text("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
  pdf.Begin(1);
  pdf.Text("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
  pdf.Begin(2);
  pdf.Text("<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n");
  pdf.Begin(3);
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
    begin_single_page(pdf);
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

bool EncodePlacedImagePDF(double page_width, double page_height, double left, double top,
                          double width, double height, int32_t image_width, int32_t image_height,
                          const std::function<bool(int32_t y, uint8_t* rgb)>& row,
                          std::vector<uint8_t>* out) {
  if (out == nullptr || !row || image_width < 1 || image_height < 1 || image_width > 32767 ||
      image_height > 32767 || !(page_width > 0) || !(page_height > 0) || page_width > 14400 ||
      page_height > 14400)
    return false;
  std::vector<uint8_t> packed, line;
  z_stream z{};
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
  bool ok = true;
  try {
    line.resize(size_t(image_width) * 3);
    packed.resize(65536);
    z.next_out = packed.data();
    z.avail_out = uInt(packed.size());
    for (int32_t y = 0; ok && y <= image_height; ++y) {
      const bool last = y == image_height;
      if (!last) {
        if (!row(y, line.data())) {
          ok = false;
          break;
        }
        z.next_in = line.data();
        z.avail_in = uInt(line.size());
      }
      for (;;) {
        if (z.avail_out == 0) {
          const size_t used = packed.size();
          packed.resize(used * 2);
          z.next_out = packed.data() + used;
          z.avail_out = uInt(packed.size() - used);
        }
        const int r = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        if (r == Z_STREAM_ERROR) {
          ok = false;
          break;
        }
        if (last ? r == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0)) break;
      }
    }
    packed.resize(z.total_out);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  deflateEnd(&z);
  if (!ok) return false;
  const std::string w = std::to_string(image_width), h = std::to_string(image_height);
  try {
    PdfWriter pdf(out);
    begin_single_page(pdf);
    pdf.Text("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + PdfNumber(page_width) + " " +
             PdfNumber(page_height) +
             "] /Resources << /XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>\nendobj\n");
    pdf.Begin(4);
    pdf.Stream("/Type /XObject /Subtype /Image /Width " + w + " /Height " + h +
                   " /BitsPerComponent 8 /Filter /FlateDecode /ColorSpace /DeviceRGB",
               packed);
    // PDF pages count up from the bottom edge.
    const std::string page = "q " + PdfNumber(width) + " 0 0 " + PdfNumber(height) + " " +
                             PdfNumber(left) + " " + PdfNumber(page_height - top - height) +
                             " cm /Im0 Do Q";
    pdf.Begin(5);
    pdf.Stream("", std::vector<uint8_t>(page.begin(), page.end()));
    pdf.Finish(1);
  } catch (const std::bad_alloc&) {
    out->clear();
    return false;
  }
  return true;
}

}  // namespace bw::platform
