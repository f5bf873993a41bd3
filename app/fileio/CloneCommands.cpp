#include "app/fileio/CloneCommands.h"

#include <algorithm>
#include <new>
#include <span>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushControlMembers.h"
#include "app/brushes/CurrentBrush.h"
#include "app/databinding/PendingUpdates.h"
#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/EmbeddedSource.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seams/ColourSeams.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/DocumentFiles.h"
#include "app/fileio/DocumentSaveFormat.h"
#include "app/fileio/DocumentWindows.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/scriptcore/ScriptTextErrors.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/Alerts.h"
#include "app/services/Progress.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "app/tools/ToolChoice.h"
#include "app/wetmedia/ImpastoCommands.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

using namespace bw::scriptcore;

namespace bw::fileio {
namespace {

constexpr size_t kNameHead = 14;
constexpr size_t kNameTail = 14;

void* allocate_block(size_t bytes) {
  if (void* (*allocate)(size_t) = clone_state().allocate) return allocate(bytes);
  return ::operator new(bytes, std::nothrow);
}

void free_block(void* block) {
  if (clone_state().allocate == nullptr) ::operator delete(block);
  // A test's allocator owns what it handed out.
}

// Every clone starts here: the clone source is the document cloned.
void point_clone_source_at(canvas* source) {
  picture_globals().clone_source = source;
  // The plug-ins and the interface learn of the new source at the next update.
  set_pending_update_flags(kPendingUpdateCloneSource);
  inval_impasto(source);
  clone_source_changed();
  set_tracing_paper_shown(false);
}

// The clone's colour-management object becomes a copy of the source's.
// Without a copy (no colour-management core, or the copy failed) the clone
// keeps the one it was made with.
void copy_colour_management_of(const canvas* source, canvas* clone) {
  const DocumentColourManagementServices& cms = document_colour_management_services();
  if (source->colour_management == nullptr || cms.copy_colour_management == nullptr) return;
  ColourManagement* copy = cms.copy_colour_management(source->colour_management);
  if (copy == nullptr) return;
  if (clone->colour_management != nullptr && cms.release_colour_management != nullptr)
    cms.release_colour_management(clone->colour_management);
  clone->colour_management = copy;
}

// Steps 1 to 4 of building the clone: its name, the clone source, the new
// document and what it copies of the source; message 73 when the document
// cannot be made.
Result<canvas*> build_clone_picture(canvas* source) {
  const std::string name = clone_name(source->file_name.UTF8CString());
  point_clone_source_at(source);
  const std::string folder = get_picture_folder(source).UTF8CString();
  const std::string path = folder + name;
  canvas* clone =
      NewPicture(source->height, source->width, path.c_str(), source->paper_colour, false);
  if (clone == nullptr) return Status::alert(kAlertCloneNoDocument, kVXErrNoMemory);
  set_picture_name(clone, TVXStringUTF8(name));
  clone->resolution = source->resolution;
  std::copy(std::begin(source->resolution_settings), std::end(source->resolution_settings),
            std::begin(clone->resolution_settings));
  clone->paper_colour = source->paper_colour;
  // A save keeps the source's format, and the clone its colour management.
  show_document_save_format(clone, document_save_format(source).formatIndex);
  copy_colour_management_of(source, clone);
  return clone;
}

// The source's composite into the clone's colour plane, one block at a
// time; message 11 when no block can be had.
Status copy_clone_pixels(canvas* source, canvas* clone) {
  const int32_t side = copy_block_side([](size_t bytes) {
    void* block = allocate_block(bytes);
    if (block == nullptr) return false;
    free_block(block);
    return true;
  });
  auto* block =
      side == 0 ? nullptr : static_cast<uint32_t*>(allocate_block(size_t(side) * size_t(side) * 4));
  if (block == nullptr) return Status::alert(kAlertCloneNoMemory, kVXErrNoMemory);
  TVXStringUTF8 title;
  if (!localized_string(1, 23, &title)) title = "Cloning";
  begin_progress(title);
  TilePicture* plane = clone->colour_plane.GetPicture();
  const int32_t height = clone->height;
  const int32_t width = clone->width;
  for (int32_t top = 0; top < height; top += side) {
    const int32_t rows = std::min(side, height - top);
    for (int32_t left = 0; left < width; left += side) {
      const int32_t columns = std::min(side, width - left);
      const QDRect rect{int16_t(top), int16_t(left), int16_t(top + rows), int16_t(left + columns)};
      composite_rect_rows(source, block, int16_t(rows), int16_t(side), rect);
      for (int32_t y = 0; y < rows; ++y) {
        uint32_t* row = block + size_t(y) * size_t(side);
        set_row_top_byte(row, 0xFF, int16_t(columns));
        WritePictureRow(plane, top + y, left, columns, row);
      }
    }
    update_progress(float(top + rows) / float(height), false);
  }
  end_progress();
  free_block(block);
  return Status::success();
}

// A clone that gets no window is released; it must not stay current.
void discard_clone(canvas* clone) {
  if (get_current_picture() == clone) set_current_picture(nullptr);
  release_picture(clone);
}

void record_quick_clone(const QuickCloneOptions& o) {
  const ScriptRecordHeader header{kQuickCloneRecordType, 0, kQuickCloneRecordLength};
  const int16_t values[4] = {int16_t(o.clear_image), int16_t(o.tracing_paper),
                             int16_t(o.switch_brush), int16_t(o.clone_colour)};
  WriteScriptField(&header, sizeof header, kSwapHeader);
  for (const int16_t& v : values) WriteScriptField(&v, 2, kSwapInt16);
}

void record_clone_open(const std::string& name) {
  std::vector<uint8_t> text(name.begin(), name.end());
  text.push_back(0);
  if (text.size() % 2 != 0) text.push_back(0);
  const ScriptRecordHeader header{kCloneOpenRecordType, 0,
                                  int32_t(kScriptRecordHeaderBytes + text.size())};
  WriteScriptField(&header, sizeof header, kSwapHeader);
  WriteScriptField(text.data(), int32_t(text.size()), kSwapRaw);
}

// ---- The script commands ----

// The player keeps a refusal's reason for whoever started the script.
bool played(const Result<canvas*>& clone) {
  if (!clone.ok()) report_failure(clone.status());
  return clone.ok();
}

bool play_clone(const uint8_t*, size_t, const ScriptPlayback&) {
  return played(make_clone());
}

bool play_quick_clone(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (size < size_t(kQuickCloneRecordLength)) return false;
  auto value = [&](size_t i) {
    return int16_t(bw::platform::LoadBE16(bytes + kScriptRecordHeaderBytes + 2 * i)) == 1;
  };
  return played(quick_clone({value(0), value(1), value(2), value(3)}));
}

// The name stored after the header, up to its zero byte; false when none
// ends inside the record.
bool stored_clone_open_name(const uint8_t* bytes, size_t size, std::string* name) {
  if (size <= kScriptRecordHeaderBytes) return false;
  const uint8_t* begin = bytes + kScriptRecordHeaderBytes;
  const uint8_t* end = std::find(begin, bytes + size, uint8_t(0));
  if (end == bytes + size) return false;
  name->assign(begin, end);
  return true;
}

bool parse_clone_open(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const char* cursor = line->line.c_str() + std::min(line->cursor, line->line.size());
  skip_blanks(&cursor);
  std::string name;
  if (at_line_end(cursor)) {
    line->error = script_text_error_code(ScriptTextError::kNoString);
    return false;
  }
  if (!scan_quoted_string(&cursor, &name)) {
    line->error = script_text_error_code(ScriptTextError::kBadString);
    return false;
  }
  skip_blanks(&cursor);
  if (!at_line_end(cursor)) {
    line->error = script_text_error_code(ScriptTextError::kTextLeft);
    return false;
  }
  std::vector<uint8_t> text(name.begin(), name.end());
  text.push_back(0);
  if (text.size() % 2 != 0) text.push_back(0);
  const uint32_t length = uint32_t(kScriptRecordHeaderBytes + text.size());
  uint8_t header[kScriptRecordHeaderBytes];
  bw::platform::StoreBE16(header, uint16_t(kCloneOpenRecordType));
  bw::platform::StoreBE16(header + 2, 0);
  bw::platform::StoreBE32(header + 4, length);
  records->insert(records->end(), header, header + kScriptRecordHeaderBytes);
  records->insert(records->end(), text.begin(), text.end());
  return true;
}

bool print_clone_open(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  std::string name;
  if (!stored_clone_open_name(bytes, size, &name)) return false;
  lines->push_back("clone_open " + quote_script_string(name));
  return true;
}

bool describe_clone_open(const uint8_t* bytes, size_t size, int32_t) {
  std::string name;
  return stored_clone_open_name(bytes, size, &name);
}

bool play_clone_open(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  std::string name;
  return stored_clone_open_name(bytes, size, &name) && open_clone_destination(name, false);
}

constexpr ScriptField kQuickCloneFields[] = {
    {.name = "clear_image", .type = ScriptFieldType::kInt16, .label = 831},
    {.name = "tracing_paper", .type = ScriptFieldType::kInt16, .label = 832},
    {.name = "switch_brush", .type = ScriptFieldType::kInt16, .label = 833},
    {.name = "clone_color", .type = ScriptFieldType::kInt16, .label = 834},
};

constexpr ScriptCommandDecl kCloneCommands[] = {
    script_command(kCloneOpenRecordType, {},
                   {.parse = &parse_clone_open,
                    .print = &print_clone_open,
                    .describe = &describe_clone_open,
                    .play = &play_clone_open}),
    script_command(kCloneRecordType, {}, {.play = &play_clone}),
    script_command(kQuickCloneRecordType, kQuickCloneFields, {.play = &play_quick_clone}),
};

}  // namespace

QuickCloneOptions quick_clone_options_from_byte(uint8_t bits) {
  return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
}

CloneState& clone_state() {
  static CloneState s;
  return s;
}

void reset_clone_commands_for_tests() {
  clone_state() = CloneState{};
}

std::string shorten_clone_name(const std::string& name) {
  if (name.size() <= kCloneNameLimit) return name;
  return name.substr(0, kNameHead) + "..." + name.substr(name.size() - kNameTail);
}

std::string clone_name(const std::string& source_name) {
  TVXStringUTF8 pattern;
  std::string text = localized_string(1, 5, &pattern) ? pattern.UTF8CString() : "Clone of %s";
  if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, source_name);
  return shorten_clone_name(text);
}

int32_t copy_block_side(bool (*fits)(size_t bytes)) {
  for (int32_t side = kCopyBlockSide; side >= 1; side /= 2) {
    const size_t bytes = size_t(side) * size_t(side) * 4;
    EnsureTileMemory(GetTileManager(), int64_t(bytes));
    if (fits(bytes)) return side;
  }
  return 0;
}

namespace {

// What a clone needs before it is made: a current document to be its source.
Status no_clone_source() {
  return Status::from_code(kVXErrParameter, "no document is open");
}

// The clone's pixels (unless `copy` is false) and its window; a clone that
// gets neither is discarded.
Status finish_clone(canvas* source, canvas* clone, bool copy) {
  Status done = copy ? copy_clone_pixels(source, clone) : Status::success();
  if (done.ok() && !bw::views::open_document_window(clone, nullptr))
    done = Status::alert(kAlertCloneNoDocument, kVXErrNoMemory);
  if (!done.ok()) discard_clone(clone);
  return done;
}

}  // namespace

Result<canvas*> make_clone() {
  canvas* source = get_current_picture();
  if (source == nullptr) return no_clone_source();
  Result<canvas*> clone = build_clone_picture(source);
  if (!clone.ok()) return clone;
  if (Status done = finish_clone(source, clone.value(), true); !done.ok()) return done;
  record_simple_command(kCloneRecordType);
  return clone;
}

Result<canvas*> quick_clone(const QuickCloneOptions& options) {
  canvas* source = get_current_picture();
  if (source == nullptr) return no_clone_source();
  Result<canvas*> clone = build_clone_picture(source);
  if (!clone.ok()) return clone;
  if (Status done = finish_clone(source, clone.value(), !options.clear_image); !done.ok())
    return done;
  if (options.tracing_paper && !tracing_paper_shown()) set_tracing_paper_shown(true);
  if (options.switch_brush) {
    Quarn::Brushwerk::Tools::choose_tool(kClonerTool);
  } else if (options.clone_colour && current_brush_variant().clone_sample == 0) {
    toggle_use_clone_color();
  }
  record_quick_clone(options);
  return clone;
}

bool open_clone_destination(const std::string& path, bool ask) {
  canvas* source = get_current_picture();
  if (source != nullptr) point_clone_source_at(source);
  DocumentOpenOptions options;
  options.bytes[3] = true;
  canvas* opened = open_document_for_command(path, options, ask, nullptr, nullptr);
  if (opened == nullptr) return false;
  if (!bw::views::open_document_window(opened, nullptr)) {
    discard_clone(opened);
    return false;
  }
  canvas* current = get_current_picture();
  record_clone_open((current != nullptr ? current : opened)->file_name.UTF8CString());
  return true;
}

void register_clone_script_commands() {
  for (const ScriptCommandDecl& decl : kCloneCommands) register_script_command_decl(decl);
}

}  // namespace bw::fileio
