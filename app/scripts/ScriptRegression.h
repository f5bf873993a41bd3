// The script speed harness: every script of the session data files
// ("*.scripts", any case) in a scripts folder is played and timed, and the
// times go into one text file per script and an XML results file, first in
// a baseline folder, then in a "latest" folder set against the baseline.
// Nothing here judges a time: the files and the message carry the numbers.
//
// The test folder is $BRUSHWERK_TEST_DIR when set, else "AutomatedTests"
// beside the executable; it holds "Baseline" and "Latest", each with
// "script.results.xml" and "<script>.txt" per script ("%.0f %.1f" time and
// standard deviation, then "%.4f" pixel deviation, lines ending CR LF).
// An item whose text file exists in the run folder is not run again, so an
// interrupted batch resumes where it stopped.
//
// Item file names come from script names inside the library files, so they
// are made safe: ',' and '/' become spaces and a name of dots gets a "_"
// in front, so no name leaves the run folder. The results file stays one
// well-formed document across batches: a batch takes the earlier batches'
// elements and closes the root once; names are escaped. It is written again
// after every script, so a batch that stops keeps every result it had.
//
// A regression batch also keeps the document each script leaves: its layers
// are dropped into the canvas and it is saved as "<script>.rif" (native)
// in the run folder; comparing, the baseline's and the latest document are
// read (without windows) and set against each other pixel by pixel in CIE L*a*b* (the pixel
// deviation; -1 without a baseline document). A speed test writes -999.
// Documents a script leaves are closed without asking (their changes go)
// through the document windows' script services. While a batch runs,
// alerts are logged instead of shown.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"

struct ScriptTestItem {
  std::string library_path;  // the session data file
  std::string name;          // the script's name in it
};

// The scripts of the "SCRIPTS" files of `folder` (folders of that name are
// not files), in the order the folder lists them and the files hold them.
std::vector<ScriptTestItem> list_script_test_items(const std::string& folder);

class IProcedure {
 public:
  virtual ~IProcedure() = default;
  virtual bool Run() = 0;
  virtual std::string GetName() const = 0;
  virtual std::string GetFileName() const = 0;
  // Milliseconds of the last run.
  virtual float GetElapsedTime() const = 0;
};

class CScriptProcedure : public IProcedure {
 public:
  explicit CScriptProcedure(ScriptTestItem item) : item_(std::move(item)) {}
  // Plays the script to its end; false when its file or the script cannot
  // be opened, or playback stopped before the end.
  bool Run() override;
  std::string GetName() const override { return item_.name; }
  std::string GetFileName() const override { return item_.name; }
  float GetElapsedTime() const override { return float(elapsed_ms_); }
  // The library file's name without its last extension.
  std::string GetCategory() const;

 private:
  ScriptTestItem item_;
  double elapsed_ms_ = 0;
};

// The least time of `runs` runs (a failed run counts as +infinity); a first
// run under 250 ms makes it ten runs in all when more than one was asked.
// `close` runs after every run, or after all but the last without
// `close_each_run` (that document stays for whoever saves it). Between runs
// the process clock is let advance 5 ticks, so a run does not start inside
// the last one's clock tick.
inline constexpr int32_t kScriptTestRuns = 9;
float measure_procedure(IProcedure& procedure, bool close_each_run, int32_t runs,
                        const std::function<void()>& close);

// The change from `original` to `time` in percent; 0 when original is not
// above 0.
float time_change_percent(float time, float original);

// The run folder's path for an item's files (without the extension).
std::string script_test_item_base(const std::string& run_folder, const std::string& file_name);

std::string script_test_folder();

// The L*a*b* distance of two packed pixels (top bytes ignored).
float pixel_distance(uint32_t first, uint32_t second);

// Two packed 32-bit pixmaps, pixel (x, y) at pixels[x + y * row_pixels].
struct PixmapView {
  int32_t width = 0;
  int32_t height = 0;
  int32_t row_pixels = 0;
  const uint32_t* pixels = nullptr;
};
struct PixmapComparison {
  bool identical = false;
  float mean_distance = 0;
  bool comparable = false;
};
// Views of other sizes are not comparable (the other fields stay);
// otherwise the mean pixel distance (0 for empty views), identical when it
// is at most 0.000001.
void compare_pixmaps(const PixmapView& first, const PixmapView& second, PixmapComparison* out);
// The mean pixel distance of two planes over width x height (0 for an
// empty size or two missing planes, 1,000,000 when one is missing).
float compare_planes(const TilePictureRef& first, const TilePictureRef& second, int32_t width,
                     int32_t height);
// The sum of compare_planes over the five planes; 2,000,000 for documents
// of other sizes.
float compare_documents(canvas* first, canvas* second);
// The documents' composites side by side (rendered a band of rows at a
// time, so a large canvas needs no full-size pixmap).
PixmapComparison compare_composites(canvas* first, canvas* second);

// The pixel deviation of an item's two saved documents: -1 when either
// cannot be opened; the document comparison, or when that is 0 while the
// composites differ, the negative mean composite distance. Both documents
// are closed without asking afterwards (through `close`, which closes the
// current one).
float item_pixel_deviation(const std::string& baseline_document, const std::string& latest_document,
                           const std::function<void()>& close);

class CScriptRegressionTest {
 public:
  // Lists the scripts once. `close` closes the current document without
  // asking (null: the document windows' script service).
  CScriptRegressionTest(const std::string& scripts_folder, std::string test_folder,
                        std::function<void()> close = nullptr);
  // A batch into the baseline folder, or into the latest folder beside the
  // baseline's times (and with `regression` its documents). It goes on
  // from the item the last one stopped at. True when every item had run
  // already or ran (at least one of its runs played to the end), and every
  // file was written.
  bool GenerateBaseline(bool regression = false);
  bool CompareToBaseline(bool regression = false);
  // The current item alone (after the last, the first): against its
  // baseline when it has one, else as its baseline, with its documents
  // when `with_images`; the message is shown and kept in last_message().
  // True when there are no scripts, else when the script ran.
  bool RunCurrent(bool with_images = false);

  // A batch shows the progress of its items with its start message, and
  // the user may cancel it between two items: the batch then ends with the
  // results so far and answers false, and the next one goes on from there.
  bool showProgress = false;

  size_t item_count() const { return items_.size(); }
  const std::string& last_message() const { return message_; }
  std::string baseline_folder() const { return test_folder_ + "/Baseline"; }
  std::string latest_folder() const { return test_folder_ + "/Latest"; }

 private:
  bool batch(bool regression, bool compare);
  bool run_batch(bool regression, bool compare);
  bool save_item_document(const std::string& base) const;
  bool make_folders() const;
  std::vector<ScriptTestItem> items_;
  size_t current_ = 0;
  std::string test_folder_;
  std::function<void()> close_;
  std::string message_;
};
