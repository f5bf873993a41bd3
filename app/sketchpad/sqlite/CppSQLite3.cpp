#include "app/sketchpad/sqlite/CppSQLite3.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "foundation/TextEncoding.h"

namespace Quarn::Brushwerk::Scriblo {

namespace cpp_sqlite_detail {

constexpr const char* kDatabaseNotOpen = "Database not open";
constexpr const char* kNullVirtualMachine = "Null Virtual Machine pointer";
constexpr const char* kInvalidFieldIndex = "Invalid field index requested";
constexpr const char* kInvalidFieldName = "Invalid field name requested";
constexpr const char* kNullResults = "Null Results pointer";

[[noreturn]] void raise(int32_t code, const char* message) {
  throw CppSQLite3Exception(code, message);
}

// The connection's own text for its last error.
[[noreturn]] void raise_db(int32_t code, sqlite3* db) {
  throw CppSQLite3Exception(code, db != nullptr ? sqlite3_errmsg(db) : nullptr);
}

}  // namespace cpp_sqlite_detail

using namespace cpp_sqlite_detail;

const char* ErrorCodeName(int32_t code) {
  static constexpr const char* kNames[] = {
      "SQLITE_OK",       "SQLITE_ERROR",     "SQLITE_INTERNAL", "SQLITE_PERM",
      "SQLITE_ABORT",    "SQLITE_BUSY",      "SQLITE_LOCKED",   "SQLITE_NOMEM",
      "SQLITE_READONLY", "SQLITE_INTERRUPT", "SQLITE_IOERR",    "SQLITE_CORRUPT",
      "SQLITE_NOTFOUND", "SQLITE_FULL",      "SQLITE_CANTOPEN", "SQLITE_PROTOCOL",
      "SQLITE_EMPTY",    "SQLITE_SCHEMA",    "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT",
      "SQLITE_MISMATCH", "SQLITE_MISUSE",    "SQLITE_NOLFS",    "SQLITE_AUTH",
      "SQLITE_FORMAT",   "SQLITE_RANGE"};
  if (code >= 0 && code < int32_t(std::size(kNames))) return kNames[code];
  if (code == SQLITE_ROW) return "SQLITE_ROW";
  if (code == SQLITE_DONE) return "SQLITE_DONE";
  if (code == kCppSQLiteError) return "CPPSQLITE_ERROR";
  return "UNKNOWN_ERROR";
}

// ---- CppSQLite3Exception -----------------------------------------------------

CppSQLite3Exception::CppSQLite3Exception(int32_t code, char* message, bool deleteMessage)
    : code_(code),
      message_(sqlite3_mprintf("%s[%d]: %s", ErrorCodeName(code), code,
                               message != nullptr ? message : "")) {
  if (deleteMessage && message != nullptr) sqlite3_free(message);
}

CppSQLite3Exception::CppSQLite3Exception(int32_t code, const char* message)
    : code_(code),
      message_(sqlite3_mprintf("%s[%d]: %s", ErrorCodeName(code), code,
                               message != nullptr ? message : "")) {}

CppSQLite3Exception::CppSQLite3Exception(const CppSQLite3Exception& other)
    : code_(other.code_),
      message_(other.message_ != nullptr ? sqlite3_mprintf("%s", other.message_) : nullptr) {}

CppSQLite3Exception& CppSQLite3Exception::operator=(const CppSQLite3Exception& other) {
  if (this == &other) return *this;
  char* copy = other.message_ != nullptr ? sqlite3_mprintf("%s", other.message_) : nullptr;
  sqlite3_free(message_);
  message_ = copy;
  code_ = other.code_;
  return *this;
}

CppSQLite3Exception::~CppSQLite3Exception() {
  sqlite3_free(message_);
}

// ---- CppSQLite3Query ---------------------------------------------------------

CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* statement, bool eof, bool ownsStatement)
    : db_(db),
      statement_(statement),
      eof_(eof),
      columns_(statement != nullptr ? sqlite3_column_count(statement) : 0),
      owns_(ownsStatement) {}

CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : db_(other.db_),
      statement_(std::exchange(other.statement_, nullptr)),
      eof_(other.eof_),
      columns_(other.columns_),
      owns_(other.owns_) {}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) noexcept {
  if (this == &other) return *this;
  try {
    Finalize();
  } catch (...) {
  }
  db_ = other.db_;
  statement_ = std::exchange(other.statement_, nullptr);
  eof_ = other.eof_;
  columns_ = other.columns_;
  owns_ = other.owns_;
  return *this;
}

CppSQLite3Query::~CppSQLite3Query() {
  try {
    Finalize();
  } catch (...) {
  }
}

void CppSQLite3Query::CheckStatement() const {
  if (statement_ == nullptr) raise(kCppSQLiteError, kNullVirtualMachine);
}

void CppSQLite3Query::CheckIndex(int32_t index) const {
  CheckStatement();
  if (index < 0 || index >= columns_) raise(kCppSQLiteError, kInvalidFieldIndex);
}

bool CppSQLite3Query::IsEof() {
  CheckStatement();
  return eof_;
}

void CppSQLite3Query::NextRow() {
  CheckStatement();
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_DONE) {
    eof_ = true;
  } else if (rc == SQLITE_ROW) {
    eof_ = false;
  } else {
    // With prepare_v2 the step's own code is the error; the text is read
    // before the statement goes.
    std::string text = sqlite3_errmsg(db_);
    if (owns_)
      sqlite3_finalize(statement_);
    else
      sqlite3_reset(statement_);
    statement_ = nullptr;
    eof_ = true;
    raise(rc, text.c_str());
  }
}

int32_t CppSQLite3Query::FieldCount() {
  CheckStatement();
  return columns_;
}

int32_t CppSQLite3Query::FieldIndex(const char* name) {
  CheckStatement();
  if (name != nullptr) {
    for (int32_t i = 0; i < columns_; ++i) {
      const char* column = sqlite3_column_name(statement_, i);
      if (column != nullptr && std::strcmp(name, column) == 0) return i;
    }
  }
  raise(kCppSQLiteError, kInvalidFieldName);
}

const char* CppSQLite3Query::FieldName(int32_t index) {
  CheckIndex(index);
  return sqlite3_column_name(statement_, index);
}

const char* CppSQLite3Query::FieldDeclType(int32_t index) {
  CheckIndex(index);
  return sqlite3_column_decltype(statement_, index);
}

int32_t CppSQLite3Query::FieldType(int32_t index) {
  CheckIndex(index);
  return sqlite3_column_type(statement_, index);
}

bool CppSQLite3Query::FieldIsNull(int32_t index) {
  return FieldType(index) == SQLITE_NULL;
}

bool CppSQLite3Query::FieldIsNull(const char* name) {
  return FieldIsNull(FieldIndex(name));
}

const char* CppSQLite3Query::FieldText(int32_t index) {
  CheckIndex(index);
  return reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
}

const char* CppSQLite3Query::FieldText(const char* name) {
  return FieldText(FieldIndex(name));
}

const char* CppSQLite3Query::TextField(int32_t index, const char* otherwise) {
  return FieldIsNull(index) ? otherwise : FieldText(index);
}

const char* CppSQLite3Query::TextField(const char* name, const char* otherwise) {
  return TextField(FieldIndex(name), otherwise);
}

int32_t CppSQLite3Query::IntField(int32_t index, int32_t otherwise) {
  return FieldIsNull(index) ? otherwise : sqlite3_column_int(statement_, index);
}

int32_t CppSQLite3Query::IntField(const char* name, int32_t otherwise) {
  return IntField(FieldIndex(name), otherwise);
}

double CppSQLite3Query::FloatField(int32_t index, double otherwise) {
  return FieldIsNull(index) ? otherwise : sqlite3_column_double(statement_, index);
}

double CppSQLite3Query::FloatField(const char* name, double otherwise) {
  return FloatField(FieldIndex(name), otherwise);
}

const unsigned char* CppSQLite3Query::BlobField(int32_t index, int32_t& length) {
  CheckIndex(index);
  // The pointer first: the byte count is only valid after it.
  const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement_, index));
  length = sqlite3_column_bytes(statement_, index);
  return bytes;
}

const unsigned char* CppSQLite3Query::BlobField(const char* name, int32_t& length) {
  return BlobField(FieldIndex(name), length);
}

void CppSQLite3Query::Finalize() {
  if (statement_ == nullptr) return;
  if (!owns_) {
    // The statement stays its owner's, which resets it before a rerun (and
    // may already have finalised it).
    statement_ = nullptr;
    return;
  }
  const int rc = sqlite3_finalize(statement_);
  statement_ = nullptr;
  if (rc != SQLITE_OK) raise_db(rc, db_);
}

// ---- CppSQLite3Table ---------------------------------------------------------

CppSQLite3Table::CppSQLite3Table(char** results, int32_t rows, int32_t columns)
    : results_(results), rows_(rows), columns_(columns) {}

CppSQLite3Table::CppSQLite3Table(CppSQLite3Table&& other) noexcept
    : results_(std::exchange(other.results_, nullptr)),
      rows_(other.rows_),
      columns_(other.columns_),
      current_(other.current_) {}

CppSQLite3Table& CppSQLite3Table::operator=(CppSQLite3Table&& other) noexcept {
  if (this == &other) return *this;
  Finalize();
  results_ = std::exchange(other.results_, nullptr);
  rows_ = other.rows_;
  columns_ = other.columns_;
  current_ = other.current_;
  return *this;
}

CppSQLite3Table::~CppSQLite3Table() {
  Finalize();
}

void CppSQLite3Table::Finalize() {
  if (results_ != nullptr) sqlite3_free_table(results_);
  results_ = nullptr;
}

void CppSQLite3Table::CheckResults() const {
  if (results_ == nullptr) raise(kCppSQLiteError, kNullResults);
}

int32_t CppSQLite3Table::RowCount() {
  CheckResults();
  return rows_;
}

int32_t CppSQLite3Table::FieldCount() {
  CheckResults();
  return columns_;
}

void CppSQLite3Table::SetRow(int32_t row) {
  CheckResults();
  if (row < 0 || row >= rows_) raise(kCppSQLiteError, "Invalid row index requested");
  current_ = row;
}

int32_t CppSQLite3Table::IndexOf(const char* name) const {
  CheckResults();
  if (name != nullptr) {
    for (int32_t i = 0; i < columns_; ++i)
      if (results_[i] != nullptr && std::strcmp(name, results_[i]) == 0) return i;
  }
  raise(kCppSQLiteError, kInvalidFieldName);
}

const char* CppSQLite3Table::Entry(int32_t index) const {
  CheckResults();
  if (index < 0 || index >= columns_) raise(kCppSQLiteError, kInvalidFieldIndex);
  return results_[(current_ + 1) * columns_ + index];
}

const char* CppSQLite3Table::FieldName(int32_t index) {
  CheckResults();
  if (index < 0 || index >= columns_) raise(kCppSQLiteError, kInvalidFieldIndex);
  return results_[index];
}

const char* CppSQLite3Table::FieldText(int32_t index) {
  return Entry(index);
}

const char* CppSQLite3Table::FieldText(const char* name) {
  return Entry(IndexOf(name));
}

bool CppSQLite3Table::FieldIsNull(int32_t index) {
  return Entry(index) == nullptr;
}

bool CppSQLite3Table::FieldIsNull(const char* name) {
  return Entry(IndexOf(name)) == nullptr;
}

const char* CppSQLite3Table::TextField(int32_t index, const char* otherwise) {
  const char* text = Entry(index);
  return text != nullptr ? text : otherwise;
}

const char* CppSQLite3Table::TextField(const char* name, const char* otherwise) {
  return TextField(IndexOf(name), otherwise);
}

int32_t CppSQLite3Table::IntField(int32_t index, int32_t otherwise) {
  const char* text = Entry(index);
  return text != nullptr ? int32_t(std::strtol(text, nullptr, 10)) : otherwise;
}

int32_t CppSQLite3Table::IntField(const char* name, int32_t otherwise) {
  return IntField(IndexOf(name), otherwise);
}

double CppSQLite3Table::FloatField(int32_t index, double otherwise) {
  const char* text = Entry(index);
  return text != nullptr ? std::strtod(text, nullptr) : otherwise;
}

double CppSQLite3Table::FloatField(const char* name, double otherwise) {
  return FloatField(IndexOf(name), otherwise);
}

// ---- CppSQLite3Statement -----------------------------------------------------

CppSQLite3Statement::CppSQLite3Statement(sqlite3* db, sqlite3_stmt* statement)
    : db_(db), statement_(statement) {}

CppSQLite3Statement::CppSQLite3Statement(CppSQLite3Statement&& other) noexcept
    : db_(other.db_), statement_(std::exchange(other.statement_, nullptr)) {}

CppSQLite3Statement& CppSQLite3Statement::operator=(CppSQLite3Statement&& other) noexcept {
  if (this == &other) return *this;
  try {
    Finalize();
  } catch (...) {
  }
  db_ = other.db_;
  statement_ = std::exchange(other.statement_, nullptr);
  return *this;
}

CppSQLite3Statement::~CppSQLite3Statement() {
  try {
    Finalize();
  } catch (...) {
  }
}

void CppSQLite3Statement::CheckReady() const {
  if (db_ == nullptr) raise(kCppSQLiteError, kDatabaseNotOpen);
  if (statement_ == nullptr) raise(kCppSQLiteError, kNullVirtualMachine);
}

void CppSQLite3Statement::ResetAndThrow() {
  // prepare_v2 statements report the step's code at the step; reset
  // answers it again, and the text must be read before it.
  std::string text = sqlite3_errmsg(db_);
  const int rc = sqlite3_reset(statement_);
  raise(rc != SQLITE_OK ? rc : SQLITE_ERROR, text.c_str());
}

void CppSQLite3Statement::BindText(int32_t index, const char* text) {
  CheckReady();
  const int rc = sqlite3_bind_text(statement_, index, text, -1, SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) raise(rc, "Error binding string param");
}

void CppSQLite3Statement::BindInt(int32_t index, int32_t value) {
  CheckReady();
  const int rc = sqlite3_bind_int(statement_, index, value);
  if (rc != SQLITE_OK) raise(rc, "Error binding int param");
}

void CppSQLite3Statement::BindDouble(int32_t index, double value) {
  CheckReady();
  const int rc = sqlite3_bind_double(statement_, index, value);
  if (rc != SQLITE_OK) raise(rc, "Error binding double param");
}

void CppSQLite3Statement::BindBlob(int32_t index, const void* bytes, int32_t length) {
  CheckReady();
  const int rc = sqlite3_bind_blob(statement_, index, bytes, length, SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) raise(rc, "Error binding blob param");
}

void CppSQLite3Statement::BindNull(int32_t index) {
  CheckReady();
  const int rc = sqlite3_bind_null(statement_, index);
  if (rc != SQLITE_OK) raise(rc, "Error binding NULL param");
}

int32_t CppSQLite3Statement::ExecUpdate() {
  CheckReady();
  const int rc = sqlite3_step(statement_);
  if (rc != SQLITE_DONE) ResetAndThrow();
  const int32_t changes = sqlite3_changes(db_);
  const int reset = sqlite3_reset(statement_);
  if (reset != SQLITE_OK) raise_db(reset, db_);
  return changes;
}

CppSQLite3Query CppSQLite3Statement::ExecQuery() {
  CheckReady();
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_DONE) return CppSQLite3Query(db_, statement_, true, false);
  if (rc == SQLITE_ROW) return CppSQLite3Query(db_, statement_, false, false);
  ResetAndThrow();
}

void CppSQLite3Statement::Reset() {
  if (statement_ == nullptr) return;
  const int rc = sqlite3_reset(statement_);
  if (rc != SQLITE_OK) raise_db(rc, db_);
}

void CppSQLite3Statement::Finalize() {
  if (statement_ == nullptr) return;
  const int rc = sqlite3_finalize(statement_);
  statement_ = nullptr;
  if (rc != SQLITE_OK) raise_db(rc, db_);
}

// ---- CppSQLite3DB ------------------------------------------------------------

CppSQLite3DB::CppSQLite3DB(CppSQLite3DB&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), busy_timeout_ms_(other.busy_timeout_ms_) {}

CppSQLite3DB& CppSQLite3DB::operator=(CppSQLite3DB&& other) noexcept {
  if (this == &other) return *this;
  Close();
  db_ = std::exchange(other.db_, nullptr);
  busy_timeout_ms_ = other.busy_timeout_ms_;
  return *this;
}

CppSQLite3DB::~CppSQLite3DB() {
  Close();
}

void CppSQLite3DB::Open(const char* path) {
  Close();
  const int rc = sqlite3_open(path, &db_);
  if (rc != SQLITE_OK) raise_db(rc, db_);
  SetBusyTimeout(busy_timeout_ms_);
}

void CppSQLite3DB::Close() {
  if (db_ == nullptr) return;
  // Statements that were not finalised would keep the connection alive;
  // every object of this layer finalises its own before the connection goes.
  sqlite3_close(db_);
  db_ = nullptr;
}

void CppSQLite3DB::CheckDB() const {
  if (db_ == nullptr) raise(kCppSQLiteError, kDatabaseNotOpen);
}

sqlite3_stmt* CppSQLite3DB::Compile(const char* sql, bool withText) {
  CheckDB();
  sqlite3_stmt* statement = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(statement);
    // Prepare's exception carries the code alone (its text ends after the
    // colon); the store logs the statement beside it.
    if (withText) raise_db(rc, db_);
    raise(rc, nullptr);
  }
  return statement;
}

bool CppSQLite3DB::HasTable(const char* name) {
  CheckDB();
  CppSQLite3Statement statement =
      Prepare("select count(*) from sqlite_master where type='table' and name=?");
  statement.BindText(1, name);
  CppSQLite3Query query = statement.ExecQuery();
  if (query.IsEof() || query.FieldCount() < 1) raise(kCppSQLiteError, "Invalid scalar query");
  return query.IntField(0, 0) > 0;
}

int32_t CppSQLite3DB::ExecUpdate(const char* sql) {
  CheckDB();
  char* error = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
  if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, error, true);
  return sqlite3_changes(db_);
}

CppSQLite3Query CppSQLite3DB::ExecQuery(const char* sql) {
  sqlite3_stmt* statement = Compile(sql, true);
  const int rc = sqlite3_step(statement);
  if (rc == SQLITE_DONE) return CppSQLite3Query(db_, statement, true, true);
  if (rc == SQLITE_ROW) return CppSQLite3Query(db_, statement, false, true);
  std::string text = sqlite3_errmsg(db_);
  sqlite3_finalize(statement);
  raise(rc, text.c_str());
}

int32_t CppSQLite3DB::ExecScalar(const char* sql) {
  CppSQLite3Query query = ExecQuery(sql);
  if (query.IsEof() || query.FieldCount() < 1) raise(kCppSQLiteError, "Invalid scalar query");
  const char* text = query.FieldText(0);
  return text != nullptr ? int32_t(std::strtol(text, nullptr, 10)) : 0;
}

CppSQLite3Table CppSQLite3DB::LoadTable(const char* sql) {
  CheckDB();
  char** results = nullptr;
  int rows = 0;
  int columns = 0;
  char* error = nullptr;
  const int rc = sqlite3_get_table(db_, sql, &results, &rows, &columns, &error);
  if (rc != SQLITE_OK) {
    if (results != nullptr) sqlite3_free_table(results);
    throw CppSQLite3Exception(rc, error, true);
  }
  return CppSQLite3Table(results, rows, columns);
}

CppSQLite3Statement CppSQLite3DB::Prepare(const char* sql) {
  return CppSQLite3Statement(db_, Compile(sql, false));
}

int64_t CppSQLite3DB::LastRowId() {
  CheckDB();
  return sqlite3_last_insert_rowid(db_);
}

void CppSQLite3DB::SetBusyTimeout(int32_t milliseconds) {
  busy_timeout_ms_ = milliseconds;
  if (db_ != nullptr) sqlite3_busy_timeout(db_, milliseconds);
}

void CppSQLite3DBUnicode::Open(const std::wstring& path) {
  CppSQLite3DB::Open(WStringToUTF8(path).c_str());
}

}  // namespace Quarn::Brushwerk::Scriblo
