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
// elements and closes the root once; names are escaped.
//
// Documents a script leaves are closed through the document windows'
// script services after each run. The pixel comparison of regression runs
// is not built: every run here is a speed test.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
// `close_each_run` (that document stays for whoever saves it).
inline constexpr int32_t kScriptTestRuns = 9;
float measure_procedure(IProcedure& procedure, bool close_each_run, int32_t runs,
                        const std::function<void()>& close);

// The change from `original` to `time` in percent; 0 when original is not
// above 0.
float time_change_percent(float time, float original);

// The run folder's path for an item's files (without the extension).
std::string script_test_item_base(const std::string& run_folder, const std::string& file_name);

std::string script_test_folder();

class CScriptRegressionTest {
 public:
  // Lists the scripts once. `close` closes the current document without
  // asking (null: the document windows' script service).
  CScriptRegressionTest(const std::string& scripts_folder, std::string test_folder,
                        std::function<void()> close = nullptr);
  // A batch into the baseline folder, or into the latest folder beside the
  // baseline's times. It goes on from the item the last one stopped at.
  // True when every item was run or had run already and the results file
  // was written.
  bool GenerateBaseline();
  bool CompareToBaseline();
  // The current item alone (after the last, the first): against its
  // baseline when it has one, else as its baseline; the message is kept in
  // last_message(). True when there are no scripts.
  bool RunCurrent();

  size_t item_count() const { return items_.size(); }
  const std::string& last_message() const { return message_; }
  std::string baseline_folder() const { return test_folder_ + "/Baseline"; }
  std::string latest_folder() const { return test_folder_ + "/Latest"; }

 private:
  bool batch(bool compare);
  bool make_folders() const;
  std::vector<ScriptTestItem> items_;
  size_t current_ = 0;
  std::string test_folder_;
  std::function<void()> close_;
  std::string message_;
};
