#include "app/tools/StrokeScriptRecords.h"

#include <cstring>
#include <span>

#include "app/document/seams/ScriptSeams.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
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

// The fields go to a sink of the session writer's kinds, or, for stored
// bytes, straight into a record's buffer (StoredBytes): the same bytes, with
// no call through a pointer for each field.
struct FieldSink {
  const ScriptFieldSink& sink;
  void operator()(const void* data, int32_t size, int16_t kind) const {
    sink.write(sink.context, data, size, kind);
  }
};

// Stores native fields big-endian by their kind at `at`, which has room.
struct StoredBytes {
  uint8_t* at;
  void operator()(const void* data, int32_t size, int16_t kind) {
    const auto* p = static_cast<const uint8_t*>(data);
    if (kind == kKindHeader) {
      uint16_t a, b;
      uint32_t c;
      std::memcpy(&a, p, 2);
      std::memcpy(&b, p + 2, 2);
      std::memcpy(&c, p + 4, 4);
      StoreBE16(at, a);
      StoreBE16(at + 2, b);
      StoreBE32(at + 4, c);
    } else if (kind == kKindWords) {
      for (int32_t i = 0; i + 1 < size; i += 2) {
        uint16_t v;
        std::memcpy(&v, p + i, 2);
        StoreBE16(at + i, v);
      }
    } else if (kind == kKindLongs) {
      for (int32_t i = 0; i + 3 < size; i += 4) {
        uint32_t v;
        std::memcpy(&v, p + i, 4);
        StoreBE32(at + i, v);
      }
    } else {
      std::memcpy(at, p, static_cast<size_t>(size));
    }
    at += size;
  }
};

template <class Sink>
void Write(Sink& sink, const void* data, int32_t size, int16_t kind) {
  sink(data, size, kind);
}
template <class Sink>
void WriteHeader(Sink& sink, int16_t type, int16_t flags, int32_t length) {
  uint8_t header[kHeaderBytes];
  std::memcpy(header, &type, 2);
  std::memcpy(header + 2, &flags, 2);
  std::memcpy(header + 4, &length, 4);
  Write(sink, header, kHeaderBytes, kKindHeader);
}
template <class Sink>
void WritePoint(Sink& sink, const StrokePoint& p) {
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

template <class Sink>
void WriteCoordinate(Sink& sink, bool wide, int32_t value, int32_t* running) {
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

template <class Sink>
void WritePacked(const StrokePoint* points, int32_t n, Sink& sink) {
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

// Stores native fields big-endian by their kind at the vector's end.
void AppendBigEndian(void* context, const void* data, int32_t size, int16_t kind) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const size_t at = out->size();
  out->resize(at + static_cast<size_t>(size));
  StoredBytes{out->data() + at}(data, size, kind);
}

template <class Sink>
void WriteStrokePoints(const StrokePoint* points, int32_t n, Sink& sink) {
  if (n == 1) {
    WriteHeader(sink, kRecordStrokePoint, 0, kHeaderBytes + 4 * kStrokePointValues);
    WritePoint(sink, points[0]);
    return;
  }
  WritePacked(points, n, sink);
}

// The largest record of kStrokeRecordPoints points: the fixed part, then
// per point two 32-bit coordinates, time, pressure and four optional words.
constexpr size_t kMostRecordBytes = kPackedFixedBytes + (kStrokeRecordPoints - 1) * (4 + 4 + 2 + 8);

// Appends the stored bytes of n points' record (1 .. kStrokeRecordPoints),
// as AppendBigEndian would, a record at a time.
void AppendStrokeRecord(const StrokePoint* points, int32_t n, std::vector<uint8_t>* out) {
  if (n <= 0) return;
  if (n > kStrokeRecordPoints) {
    write_stroke_points(points, n, ScriptFieldSink{&AppendBigEndian, out});
    return;
  }
  uint8_t bytes[kMostRecordBytes];
  StoredBytes sink{bytes};
  WriteStrokePoints(points, n, sink);
  out->insert(out->end(), bytes, sink.at);
}

// The script writer installed by the script area; null while none is.
void WriteToSession(void*, const void* data, int32_t size, int16_t kind) {
  document_script_services().write_script_field(data, size, kind);
}

// The buffered points go to the script writer as one piece of stored
// bytes, the record made here first: a field at a time, each of a
// record's hundred or so fields went through every recording stream.
void FlushRecording() {
  RecordingBuffer& b = RecordingPoints();
  if (b.count > 0 && document_script_services().write_script_field != nullptr) {
    static std::vector<uint8_t> record;  // kept for its room
    record.clear();
    AppendStrokeRecord(b.points, b.count, &record);
    WriteToSession(nullptr, record.data(), int32_t(record.size()), kKindBytes);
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

}  // namespace

void write_stroke_points(const StrokePoint* points, int32_t n, const ScriptFieldSink& sink) {
  if (n <= 0 || points == nullptr || sink.write == nullptr) return;
  FieldSink fields{sink};
  WriteStrokePoints(points, n, fields);
}

std::vector<uint8_t> encode_stroke_points(const StrokePoint* points, int32_t n) {
  std::vector<uint8_t> out;
  if (points != nullptr) AppendStrokeRecord(points, n, &out);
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

void record_stroke_playback(const StrokePlaybackCommand& command) {
  if (document_script_services().write_script_field == nullptr) return;
  const ScriptFieldSink session{&WriteToSession, nullptr};
  FieldSink sink{session};
  WriteHeader(sink, kRecordStrokePlayback, 0, static_cast<int32_t>(kPlaybackBytes));
  Write(sink, &command.x, 4, kKindLongs);
  Write(sink, &command.y, 4, kKindLongs);
  Write(sink, &command.centered, 2, kKindWords);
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

// --- Declarations ---

namespace {

using bw::scriptcore::ScriptCommandDecl;
using bw::scriptcore::ScriptField;
using bw::scriptcore::ScriptFieldShown;
using bw::scriptcore::ScriptFieldType;
using bw::scriptcore::ScriptKeyword;
using bw::scriptcore::ScriptPacking;

// The reals a position reads as: just beyond them it would round past the
// 16.16 range and wrap to the opposite edge, or to -2^31, which prints as a
// line this range refuses. The limit is the last double below (2^31 - 1/2)
// / 65536 (doubles there are 2^-38 apart).
constexpr double kPositionLimit = 2147483647.5 / 65536.0 - 0x1p-38;

constexpr ScriptField Position(const char* name, const char* form, int16_t label = 0) {
  return {.name = name,
          .type = ScriptFieldType::kFixed,
          .minimum = -kPositionLimit,
          .maximum = kPositionLimit,
          .refuse = true,
          .label = label,
          .form = form,
          .keyword = ScriptKeyword::kLineWord,
          .readable = true};
}
constexpr ScriptField Fraction(const char* name, bool optional) {
  return {.name = name,
          .type = ScriptFieldType::kFixed,
          .minimum = 0,
          .maximum = 1,
          .optional = optional,
          .form = "%4.2f",
          .keyword = ScriptKeyword::kLineWord};
}

// A point's line: x, y and time, then pressure, tilt with bearing, wheel and
// rotation while the line goes on. The time reads as a real truncated, as
// the older lines took it.
constexpr ScriptField kPointFields[] = {
    Position("x", "%7.2f"),
    Position("y", "%7.2f"),
    {.name = "time", .type = ScriptFieldType::kInt32, .keyword = ScriptKeyword::kBlankWords},
    Fraction("prs", true),
    Fraction("tlt", true),
    Fraction("brg", false),
    Fraction("whl", true),
    Fraction("rot", true),
};

// An item is the point's fields as its line wrote them: those it left off
// keep a new point's values.
void PackPoints(std::span<const std::vector<uint8_t>> items, std::vector<uint8_t>* records) {
  StrokePoint points[kStrokeRecordPoints];
  int32_t n = 0;
  for (const std::vector<uint8_t>& item : items) {
    int32_t v[kStrokePointValues] = {0, 0, 0, 65536, 0, 0, 0, 0};
    for (size_t i = 0; i < kStrokePointValues && 4 * i + 4 <= item.size(); ++i)
      v[i] = static_cast<int32_t>(LoadBE32(item.data() + 4 * i));
    points[n++] = StrokePoint{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
    if (n == kStrokeRecordPoints) {
      AppendStrokeRecord(points, n, records);
      n = 0;
    }
  }
  AppendStrokeRecord(points, n, records);
}

bool UnpackPoints(const uint8_t* bytes, size_t size, std::vector<std::vector<uint8_t>>* items) {
  std::vector<StrokePoint> points;
  if (!decode_stroke_points(bytes, size, &points)) return false;
  for (const StrokePoint& p : points) {
    std::vector<uint8_t> item(sizeof(int32_t) * kStrokePointValues);
    const int32_t v[kStrokePointValues] = {p.x,    p.y,       p.time,  p.pressure,
                                           p.tilt, p.bearing, p.wheel, p.rotation};
    for (size_t i = 0; i < kStrokePointValues; ++i)
      StoreBE32(item.data() + 4 * i, static_cast<uint32_t>(v[i]));
    items->push_back(std::move(item));
  }
  return true;
}

// Points of every record type print as "pnt"; "pnt", "pnt6" and "pnt9"
// read alike, into records of the current type.
constexpr ScriptPacking kStrokePoints{.item_name = "pnt",
                                      .fields = kPointFields,
                                      .most = kStrokeRecordPoints,
                                      .pack = &PackPoints,
                                      .unpack = &UnpackPoints};

constexpr ScriptField kStrokeStartFields[] = {{.type = ScriptFieldType::kPackingStart,
                                               .shown = ScriptFieldShown::kHidden,
                                               .packing = &kStrokePoints}};
constexpr ScriptField kPointRecordFields[] = {{.type = ScriptFieldType::kPackedItem,
                                               .shown = ScriptFieldShown::kHidden,
                                               .packing = &kStrokePoints}};
constexpr ScriptField kStrokeEndFields[] = {{.type = ScriptFieldType::kPackingEnd,
                                             .shown = ScriptFieldShown::kHidden,
                                             .packing = &kStrokePoints}};
// The captured stroke replayed at a point, centred there with the word.
constexpr ScriptField kPlaybackFields[] = {
    Position("x", nullptr, 188),
    Position("y", nullptr, 189),
    {.name = "centered", .type = ScriptFieldType::kBareWord, .label = 190},
};

constexpr ScriptCommandDecl kStrokeRecordCommands[] = {
    script_command(kRecordStrokeStart, kStrokeStartFields),
    script_command(kRecordStrokeEnd, kStrokeEndFields),
    script_command(kRecordOldStrokePoint, kPointRecordFields),
    script_command(kRecordOldPackedPoints, kPointRecordFields),
    script_command(kRecordStrokePoint7, kPointRecordFields),
    script_command(kRecordPackedPoints7, kPointRecordFields),
    script_command(kRecordStrokePoint, kPointRecordFields),
    script_command(kRecordPackedStrokePoints, kPointRecordFields),
    script_command(kRecordStrokePlayback, kPlaybackFields),
};

}  // namespace

std::span<const bw::scriptcore::ScriptCommandDecl> stroke_record_field_commands() {
  return kStrokeRecordCommands;
}

void reset_stroke_records_for_tests() {
  RecordingPoints() = RecordingBuffer{};
}

}  // namespace Quarn::Brushwerk::Tools
