#include "app/tools/StrokeScriptRecords.h"
#include "app/tools/StrokeModes.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "app/document/seams/ScriptSeams.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "foundation/FixedPoint.h"
#include "platform/os/endian.h"

using namespace bw::scriptcore;

namespace Quarn::Brushwerk::Tools {

namespace {

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

enum : int16_t { kKindBytes = 0, kKindWords = 1, kKindLongs = 3, kKindHeader = 6 };

constexpr int32_t kHeaderBytes = 8;
constexpr int32_t kPackedFixedBytes = 42;  // header, count, first point

// The live recording's buffer.
struct RecordingBuffer {
  StrokePoint points[kStrokeRecordPoints];
  int16_t count = 0;
};
RecordingBuffer& RecordingPoints() {
  static RecordingBuffer buffer;
  return buffer;
}

void Write(const ScriptFieldSink& sink, const void* data, int32_t size, int16_t kind) {
  sink.write(sink.context, data, size, kind);
}
void WriteHeader(const ScriptFieldSink& sink, int16_t type, int16_t flags, int32_t length) {
  uint8_t header[kHeaderBytes];
  std::memcpy(header, &type, 2);
  std::memcpy(header + 2, &flags, 2);
  std::memcpy(header + 4, &length, 4);
  Write(sink, header, kHeaderBytes, kKindHeader);
}
void WritePoint(const ScriptFieldSink& sink, const StrokePoint& p) {
  const int32_t fields[kStrokePointValues] = {p.x,    p.y,       p.time,  p.pressure,
                                              p.tilt, p.bearing, p.wheel, p.rotation};
  Write(sink, fields, sizeof fields, kKindLongs);
}

uint16_t OptionalValue(int32_t v) {
  return v < 65536 ? static_cast<uint16_t>(v) : uint16_t{0xFFFF};
}

// Whether every 16-bit delta of one coordinate fits, following the running
// value the reader rebuilds (it lags the true value by up to 255/65536).
bool FitsNarrow(const StrokePoint* points, int32_t n, int32_t StrokePoint::*field) {
  int64_t running = points[0].*field;
  for (int32_t i = 1; i < n; ++i) {
    const int64_t v = (int64_t(points[i].*field) - running) >> 8;
    if (v < INT16_MIN || v > INT16_MAX) return false;
    running += v * 256;
  }
  return true;
}

uint16_t PackedFlags(const StrokePoint* points, int32_t n) {
  uint16_t flags = 0;
  if (!FitsNarrow(points, n, &StrokePoint::x)) flags |= kPackedWideX;
  if (!FitsNarrow(points, n, &StrokePoint::y)) flags |= kPackedWideY;
  const StrokePoint& first = points[0];
  for (int32_t i = 1; i < n; ++i) {
    const StrokePoint& p = points[i];
    // A step beyond the 16-bit range is stored in 32 bits, as a step the
    // running value could not reach.
    if (int64_t(p.x) - points[i - 1].x > 0x7FFFFE || int64_t(p.x) - points[i - 1].x < -0x7FFFFE)
      flags |= kPackedWideX;
    if (int64_t(p.y) - points[i - 1].y > 0x7FFFFE || int64_t(p.y) - points[i - 1].y < -0x7FFFFE)
      flags |= kPackedWideY;
    if (p.tilt != first.tilt) flags |= kPackedTilt;
    if (p.bearing != first.bearing) flags |= kPackedBearing;
    if (p.wheel != first.wheel) flags |= kPackedWheel;
    if (p.rotation != first.rotation) flags |= kPackedRotation;
  }
  return flags;
}

int32_t DeltaBytes(uint16_t flags) {
  int32_t size = (flags & kPackedWideX ? 4 : 2) + (flags & kPackedWideY ? 4 : 2) + 2;
  for (uint16_t f : {kPackedTilt, kPackedBearing, kPackedRotation, kPackedWheel})
    if (flags & f) size += 2;
  return size;
}

void WriteCoordinate(const ScriptFieldSink& sink, bool wide, int32_t value, int32_t* running) {
  if (wide) {
    const auto delta = static_cast<int32_t>(uint32_t(value) - uint32_t(*running));
    Write(sink, &delta, 4, kKindLongs);
    *running = value;
  } else {
    const auto v = static_cast<int16_t>((int64_t(value) - *running) >> 8);
    Write(sink, &v, 2, kKindWords);
    *running = static_cast<int32_t>(int64_t(*running) + int64_t(v) * 256);
  }
}

void WritePacked(const StrokePoint* points, int32_t n, const ScriptFieldSink& sink) {
  const uint16_t flags = PackedFlags(points, n);
  WriteHeader(sink, kRecordPackedStrokePoints, static_cast<int16_t>(flags),
              (n - 1) * DeltaBytes(flags) + kPackedFixedBytes);
  const auto count = static_cast<int16_t>(n);
  Write(sink, &count, 2, kKindWords);
  WritePoint(sink, points[0]);
  int32_t x = points[0].x;
  int32_t y = points[0].y;
  for (int32_t i = 1; i < n; ++i) {
    const StrokePoint& p = points[i];
    WriteCoordinate(sink, flags & kPackedWideX, p.x, &x);
    WriteCoordinate(sink, flags & kPackedWideY, p.y, &y);
    const int32_t gap = int32_t(p.time & 0xFFFF) - int32_t(points[i - 1].time & 0xFFFF);
    const auto time = static_cast<uint8_t>(gap > 255 ? 255 : gap);
    const auto pressure = static_cast<uint8_t>(p.pressure < 65536 ? p.pressure >> 8 : 255);
    Write(sink, &time, 1, kKindBytes);
    Write(sink, &pressure, 1, kKindBytes);
    const std::pair<uint16_t, int32_t> optional[] = {{kPackedTilt, p.tilt},
                                                     {kPackedBearing, p.bearing},
                                                     {kPackedRotation, p.rotation},
                                                     {kPackedWheel, p.wheel}};
    for (const auto& [flag, value] : optional) {
      if (!(flags & flag)) continue;
      const uint16_t v = OptionalValue(value);
      Write(sink, &v, 2, kKindWords);
    }
  }
}

// Stores native fields big-endian by their kind.
void AppendBigEndian(void* context, const void* data, int32_t size, int16_t kind) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* p = static_cast<const uint8_t*>(data);
  const size_t at = out->size();
  out->resize(at + static_cast<size_t>(size));
  uint8_t* d = out->data() + at;
  if (kind == kKindHeader) {
    uint16_t a, b;
    uint32_t c;
    std::memcpy(&a, p, 2);
    std::memcpy(&b, p + 2, 2);
    std::memcpy(&c, p + 4, 4);
    StoreBE16(d, a);
    StoreBE16(d + 2, b);
    StoreBE32(d + 4, c);
  } else if (kind == kKindWords) {
    for (int32_t i = 0; i + 1 < size; i += 2) {
      uint16_t v;
      std::memcpy(&v, p + i, 2);
      StoreBE16(d + i, v);
    }
  } else if (kind == kKindLongs) {
    for (int32_t i = 0; i + 3 < size; i += 4) {
      uint32_t v;
      std::memcpy(&v, p + i, 4);
      StoreBE32(d + i, v);
    }
  } else {
    std::memcpy(d, p, static_cast<size_t>(size));
  }
}

// The script writer installed by the script area; null while none is.
void WriteToSession(void*, const void* data, int32_t size, int16_t kind) {
  document_script_services().write_script_field(data, size, kind);
}

void FlushRecording() {
  RecordingBuffer& b = RecordingPoints();
  if (b.count > 0 && document_script_services().write_script_field != nullptr) {
    write_stroke_points(b.points, b.count, ScriptFieldSink{&WriteToSession, nullptr});
  }
  b.count = 0;
}

// Reads a point of `fields` fields (6, 7 or 8) at p.
StrokePoint ReadPoint(const uint8_t* p, int fields) {
  int32_t v[kStrokePointValues] = {0, 0, 0, 0, 0, 0, 65536, 0};
  for (int i = 0; i < fields; ++i) v[i] = static_cast<int32_t>(LoadBE32(p + 4 * i));
  return StrokePoint{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
}

int PointFields(int16_t type) {
  switch (type) {
    case kRecordOldStrokePoint:
    case kRecordOldPackedPoints:
      return 6;
    case kRecordStrokePoint7:
    case kRecordPackedPoints7:
      return 7;
    case kRecordStrokePoint:
    case kRecordPackedStrokePoints:
      return 8;
    default:
      return 0;
  }
}

bool IsPacked(int16_t type) {
  return type == kRecordOldPackedPoints || type == kRecordPackedPoints7 ||
         type == kRecordPackedStrokePoints;
}

// Fixed-point text: value with `decimals` decimals, right-aligned in
// `width` characters, independent of the locale.
void AppendFixed(std::string* out, double value, int width, int decimals) {
  char buffer[64];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  const auto length = static_cast<int>(ec == std::errc() ? end - buffer : 0);
  for (int i = length; i < width; ++i) out->push_back(' ');
  out->append(buffer, static_cast<size_t>(length));
}

class LineCursor {
 public:
  explicit LineCursor(const std::string& s) : s_(s) {}
  bool at_end() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n'))
      ++i_;
    return i_ >= s_.size();
  }
  std::string word() {
    at_end();
    const size_t start = i_;
    while (i_ < s_.size() && s_[i_] != ' ' && s_[i_] != '\t' && s_[i_] != '\r' && s_[i_] != '\n')
      ++i_;
    return s_.substr(start, i_ - start);
  }
  LayerScriptError keyword(const char* k) {
    if (at_end()) return LayerScriptError::kLineEndedEarly;
    return word() == k ? LayerScriptError::kNone : LayerScriptError::kWrongKeyword;
  }
  LayerScriptError number(double* out) {
    if (at_end()) return LayerScriptError::kLineEndedEarly;
    const std::string w = word();
    const char* first = w.data();
    if (!w.empty() && w[0] == '+') ++first;
    double v = 0;
    const auto [end, ec] = std::from_chars(first, w.data() + w.size(), v);
    if (ec != std::errc() || end != w.data() + w.size() || !std::isfinite(v))
      return LayerScriptError::kNotANumber;
    *out = v;
    return LayerScriptError::kNone;
  }

 private:
  const std::string& s_;
  size_t i_ = 0;
};

#define TRY(expr)                                 \
  do {                                            \
    const LayerScriptError e_ = (expr);           \
    if (e_ != LayerScriptError::kNone) return e_; \
  } while (0)

// A position in pixels as 16.16; one beyond the 16.16 range is refused
// rather than wrapped to another place. The test is on the value as it
// rounds (the scaling by 65536 is exact): a real just below 32768 rounds to
// 2^31, which would wrap to the far left edge, and one that rounds to -32768
// would print as a line this reader refuses.
LayerScriptError Position(LineCursor* c, const char* key, int32_t* out) {
  TRY(c->keyword(key));
  double v = 0;
  TRY(c->number(&v));
  const double scaled = v * 65536.0;
  if (scaled <= -2147483647.5 || scaled >= 2147483647.5) return LayerScriptError::kOutOfRange;
  *out = double_to_fixed(v);
  return LayerScriptError::kNone;
}

LayerScriptError Fraction(LineCursor* c, const char* key, int32_t* out) {
  TRY(c->keyword(key));
  double v = 0;
  TRY(c->number(&v));
  *out = double_to_fixed(std::clamp(v, 0.0, 1.0));
  return LayerScriptError::kNone;
}

void AppendHeaderOnly(std::vector<uint8_t>* out, int16_t type) {
  const size_t at = out->size();
  out->resize(at + kHeaderBytes);
  StoreBE16(out->data() + at, static_cast<uint16_t>(type));
  StoreBE16(out->data() + at + 2, 0);
  StoreBE32(out->data() + at + 4, kHeaderBytes);
}

}  // namespace

void write_stroke_points(const StrokePoint* points, int32_t n, const ScriptFieldSink& sink) {
  if (n <= 0 || points == nullptr || sink.write == nullptr) return;
  if (n == 1) {
    WriteHeader(sink, kRecordStrokePoint, 0, kHeaderBytes + 4 * kStrokePointValues);
    WritePoint(sink, points[0]);
    return;
  }
  WritePacked(points, n, sink);
}

std::vector<uint8_t> encode_stroke_points(const StrokePoint* points, int32_t n) {
  std::vector<uint8_t> out;
  write_stroke_points(points, n, ScriptFieldSink{&AppendBigEndian, &out});
  return out;
}

bool decode_stroke_points(const uint8_t* bytes, size_t size, std::vector<StrokePoint>* out) {
  if (bytes == nullptr || size < kHeaderBytes || out == nullptr) return false;
  const auto type = static_cast<int16_t>(LoadBE16(bytes));
  const uint16_t flags = LoadBE16(bytes + 2);
  const uint32_t length = LoadBE32(bytes + 4);
  const int fields = PointFields(type);
  if (fields == 0 || length != size) return false;
  const size_t first_bytes = 4 * size_t(fields);
  if (!IsPacked(type)) {
    if (size != kHeaderBytes + first_bytes) return false;
    out->push_back(ReadPoint(bytes + kHeaderBytes, fields));
    return true;
  }
  if (size < kHeaderBytes + 2 + first_bytes) return false;
  const auto n = static_cast<int16_t>(LoadBE16(bytes + kHeaderBytes));
  if (n < 1 || (flags & ~uint16_t{0x3F}) != 0) return false;
  const size_t delta = static_cast<size_t>(DeltaBytes(flags));
  if (size != kHeaderBytes + 2 + first_bytes + size_t(n - 1) * delta) return false;
  const size_t start = out->size();
  out->reserve(start + size_t(n));
  StrokePoint p = ReadPoint(bytes + kHeaderBytes + 2, fields);
  out->push_back(p);
  const uint8_t* d = bytes + kHeaderBytes + 2 + first_bytes;
  auto coordinate = [&d](bool wide, int32_t* value) {
    if (wide) {
      *value = static_cast<int32_t>(uint32_t(*value) + LoadBE32(d));
      d += 4;
    } else {
      const auto v = static_cast<int16_t>(LoadBE16(d));
      *value = static_cast<int32_t>(uint32_t(*value) + uint32_t(int32_t(v) * 256));
      d += 2;
    }
  };
  auto optional = [&d](int32_t* value) {
    const uint16_t v = LoadBE16(d);
    *value = v == 0xFFFF ? 65536 : int32_t(v);
    d += 2;
  };
  for (int16_t i = 1; i < n; ++i) {
    coordinate(flags & kPackedWideX, &p.x);
    coordinate(flags & kPackedWideY, &p.y);
    p.time = static_cast<int32_t>(uint32_t(p.time) + d[0]);
    p.pressure = d[1] == 255 ? 65536 : int32_t(d[1]) * 256;
    d += 2;
    if (flags & kPackedTilt) optional(&p.tilt);
    if (flags & kPackedBearing) optional(&p.bearing);
    if (flags & kPackedRotation) optional(&p.rotation);
    if (flags & kPackedWheel) optional(&p.wheel);
    out->push_back(p);
  }
  return true;
}

std::string print_stroke_point(const StrokePoint& p) {
  std::string s = "pnt x ";
  s.reserve(96);
  AppendFixed(&s, p.x / 65536.0, 7, 2);
  s += " y ";
  AppendFixed(&s, p.y / 65536.0, 7, 2);
  s += " time ";
  char number[16];
  const auto [end, ec] = std::to_chars(number, number + sizeof number, p.time);
  s.append(number, ec == std::errc() ? end : number);
  const std::pair<const char*, int32_t> fractions[] = {{" prs ", p.pressure},
                                                       {" tlt ", p.tilt},
                                                       {" brg ", p.bearing},
                                                       {" whl ", p.wheel},
                                                       {" rot ", p.rotation}};
  for (const auto& [key, value] : fractions) {
    s += key;
    AppendFixed(&s, value / 65536.0, 4, 2);
  }
  return s;
}

bool print_stroke_record(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  if (bytes == nullptr || size < kHeaderBytes || lines == nullptr) return false;
  const auto type = static_cast<int16_t>(LoadBE16(bytes));
  if (type == kRecordStrokeStart || type == kRecordStrokeEnd) {
    if (size != kHeaderBytes || LoadBE32(bytes + 4) != kHeaderBytes) return false;
    lines->push_back(type == kRecordStrokeStart ? "stroke_start" : "stroke_end");
    return true;
  }
  if (is_stroke_mode_record(type)) {
    std::string line;
    if (!print_stroke_mode_record(bytes, size, &line)) return false;
    lines->push_back(line);
    return true;
  }
  if (type == kRecordStrokePlayback) {
    StrokePlaybackCommand command;
    if (!decode_stroke_playback(bytes, size, &command)) return false;
    lines->push_back(print_stroke_playback(command));
    return true;
  }
  std::vector<StrokePoint> points;
  if (!decode_stroke_points(bytes, size, &points)) return false;
  for (const StrokePoint& p : points) lines->push_back(print_stroke_point(p));
  return true;
}

namespace {
constexpr size_t kPlaybackBytes = kHeaderBytes + 4 + 4 + 2;
}

std::vector<uint8_t> encode_stroke_playback(const StrokePlaybackCommand& command) {
  std::vector<uint8_t> out(kPlaybackBytes);
  StoreBE16(out.data(), static_cast<uint16_t>(kRecordStrokePlayback));
  StoreBE16(out.data() + 2, 0);
  StoreBE32(out.data() + 4, static_cast<uint32_t>(kPlaybackBytes));
  StoreBE32(out.data() + 8, static_cast<uint32_t>(command.x));
  StoreBE32(out.data() + 12, static_cast<uint32_t>(command.y));
  StoreBE16(out.data() + 16, static_cast<uint16_t>(command.centered));
  return out;
}

bool decode_stroke_playback(const uint8_t* bytes, size_t size, StrokePlaybackCommand* command) {
  if (bytes == nullptr || command == nullptr || size != kPlaybackBytes) return false;
  if (static_cast<int16_t>(LoadBE16(bytes)) != kRecordStrokePlayback ||
      LoadBE32(bytes + 4) != kPlaybackBytes)
    return false;
  command->x = static_cast<int32_t>(LoadBE32(bytes + 8));
  command->y = static_cast<int32_t>(LoadBE32(bytes + 12));
  command->centered = static_cast<int16_t>(LoadBE16(bytes + 16));
  return true;
}

std::string print_stroke_playback(const StrokePlaybackCommand& command) {
  std::string s = "stroke_playback x ";
  AppendFixed(&s, command.x / 65536.0, 10, 5);
  s += " y ";
  AppendFixed(&s, command.y / 65536.0, 10, 5);
  if (command.centered != 0) s += " centered";
  return s;
}

LayerScriptError parse_stroke_playback_line(const std::string& line,
                                            StrokePlaybackCommand* command) {
  LineCursor c(line);
  if (c.word() != "stroke_playback") return LayerScriptError::kUnknownCommand;
  StrokePlaybackCommand parsed;
  TRY(Position(&c, "x", &parsed.x));
  TRY(Position(&c, "y", &parsed.y));
  if (!c.at_end()) {
    if (c.word() != "centered") return LayerScriptError::kWrongKeyword;
    parsed.centered = 1;
  }
  if (!c.at_end()) return LayerScriptError::kTextLeft;
  *command = parsed;
  return LayerScriptError::kNone;
}

void record_stroke_playback(const StrokePlaybackCommand& command) {
  if (document_script_services().write_script_field == nullptr) return;
  const ScriptFieldSink sink{&WriteToSession, nullptr};
  WriteHeader(sink, kRecordStrokePlayback, 0, static_cast<int32_t>(kPlaybackBytes));
  Write(sink, &command.x, 4, kKindLongs);
  Write(sink, &command.y, 4, kKindLongs);
  Write(sink, &command.centered, 2, kKindWords);
}

LayerScriptError parse_stroke_point_line(const std::string& line, StrokePoint* point) {
  LineCursor c(line);
  const std::string name = c.word();
  if (name != "pnt" && name != "pnt6" && name != "pnt9") return LayerScriptError::kUnknownCommand;
  StrokePoint p;
  p.pressure = 65536;
  TRY(Position(&c, "x", &p.x));
  TRY(Position(&c, "y", &p.y));
  TRY(c.keyword("time"));
  double time = 0;
  TRY(c.number(&time));
  if (time < INT32_MIN || time > INT32_MAX) return LayerScriptError::kOutOfRange;
  p.time = static_cast<int32_t>(std::trunc(time));
  if (!c.at_end()) TRY(Fraction(&c, "prs", &p.pressure));
  if (!c.at_end()) {
    TRY(Fraction(&c, "tlt", &p.tilt));
    TRY(Fraction(&c, "brg", &p.bearing));
  }
  if (!c.at_end()) TRY(Fraction(&c, "whl", &p.wheel));
  if (!c.at_end()) TRY(Fraction(&c, "rot", &p.rotation));
  if (!c.at_end()) return LayerScriptError::kTextLeft;
  if (point != nullptr) *point = p;
  return LayerScriptError::kNone;
}

LayerScriptError StrokeTextReader::parse_line(const std::string& line,
                                              std::vector<uint8_t>* records) {
  LineCursor c(line);
  const std::string name = c.word();
  if (name == "stroke_playback") {
    StrokePlaybackCommand command;
    TRY(parse_stroke_playback_line(line, &command));
    const std::vector<uint8_t> record = encode_stroke_playback(command);
    records->insert(records->end(), record.begin(), record.end());
    return LayerScriptError::kNone;
  }
  if (name == "stroke_start" || name == "stroke_end") {
    if (!c.at_end()) return LayerScriptError::kTextLeft;
    if (name == "stroke_start") {
      count_ = 0;
      AppendHeaderOnly(records, kRecordStrokeStart);
    } else {
      write_stroke_points(buffer_, count_, ScriptFieldSink{&AppendBigEndian, records});
      count_ = 0;
      AppendHeaderOnly(records, kRecordStrokeEnd);
    }
    return LayerScriptError::kNone;
  }
  StrokePoint p;
  TRY(parse_stroke_point_line(line, &p));
  buffer_[count_++] = p;
  if (count_ == kStrokeRecordPoints) {
    write_stroke_points(buffer_, count_, ScriptFieldSink{&AppendBigEndian, records});
    count_ = 0;
  }
  return LayerScriptError::kNone;
}

void record_stroke_start() {
  RecordingPoints().count = 0;
  if (auto simple = document_script_services().record_simple_command) simple(kRecordStrokeStart);
}

void record_stroke_point(const StrokePoint& point) {
  RecordingBuffer& b = RecordingPoints();
  b.points[b.count++] = point;
  if (b.count == kStrokeRecordPoints) FlushRecording();
}

void record_stroke_end() {
  FlushRecording();
  if (auto simple = document_script_services().record_simple_command) simple(kRecordStrokeEnd);
}

const std::vector<StrokeScriptCommand>& stroke_script_commands() {
  static const std::vector<StrokeScriptCommand> commands = {
      {"stroke_start", kRecordStrokeStart, 0x102},
      {"pnt", kRecordOldStrokePoint, 0x102 | kRecordPaintsBehind},
      {"stroke_end", kRecordStrokeEnd, 0x2},
      {nullptr, kRecordOldPackedPoints, 0x102 | kRecordPaintsBehind},
      {"pnt6", kRecordStrokePoint7, 0x102 | kRecordPaintsBehind},
      {nullptr, kRecordPackedPoints7, 0x102 | kRecordPaintsBehind},
      {"pnt9", kRecordStrokePoint, 0x102 | kRecordPaintsBehind},
      {nullptr, kRecordPackedStrokePoints, 0x102 | kRecordPaintsBehind},
      {"stroke_playback", kRecordStrokePlayback, 0x2},
      // The modes; "stroke_playback" (69) after the click playback (71).
      {"stroke_record", kRecordStrokeRecordMode, 0x2},
      {"stroke_stop_playback", kRecordStrokeStopPlayback, 0x2},
      {"stroke_playback", kRecordStrokePlaybackMode, 0x2},
      {"auto_playback", kRecordAutoPlayback, 0x2},
  };
  return commands;
}

void reset_stroke_records_for_tests() {
  RecordingPoints() = RecordingBuffer{};
}

}  // namespace Quarn::Brushwerk::Tools
