// The thin object layer over SQLite that the Sketch Pad store uses for every
// access to its book file: connections, prepared statements, forward-only
// queries and whole result tables, each owning the SQLite object it made and
// releasing it exactly once. Every failure becomes a CppSQLite3Exception
// whose text is "<code name>[<code>]: <message>".
//
// Ownership: a connection, statement, query or table is move-only. (A
// copyable connection would close one handle twice, once per copy.)
// Statements, queries and tables hold the raw connection handle and must not
// outlive the connection they came from. Destructors never throw.
//
// Statements are prepared with sqlite3_prepare_v2: a statement whose schema
// changed is prepared again by SQLite, and a failing step reports its own
// code, which the statement operations pass on after resetting.
//
// One connection is used from one thread (the main thread) at a time.
#pragma once

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace Quarn::Brushwerk::Scriblo {

// Errors raised by this layer itself, not by SQLite.
inline constexpr int32_t kCppSQLiteError = 1000;

// The name of a result code: "SQLITE_OK" ... "SQLITE_DONE", "CPPSQLITE_ERROR"
// for 1000, "UNKNOWN_ERROR" for any other.
const char* ErrorCodeName(int32_t code);

class CppSQLite3Exception {
 public:
  // With `deleteMessage` the given text (one SQLite allocated for the
  // caller, never sqlite3_errmsg's) is freed after formatting.
  CppSQLite3Exception(int32_t code, char* message, bool deleteMessage = false);
  CppSQLite3Exception(int32_t code, const char* message);
  CppSQLite3Exception(const CppSQLite3Exception& other);
  CppSQLite3Exception& operator=(const CppSQLite3Exception& other);
  ~CppSQLite3Exception();

  int32_t ErrorCode() const { return code_; }
  // "<name>[<code>]: <message>"; never null.
  const char* ErrorMessage() const { return message_ != nullptr ? message_ : ""; }

 private:
  int32_t code_;
  char* message_;
};

class CppSQLite3Query {
 public:
  CppSQLite3Query() = default;
  CppSQLite3Query(sqlite3* db, sqlite3_stmt* statement, bool eof, bool ownsStatement);
  CppSQLite3Query(CppSQLite3Query&& other) noexcept;
  CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept;
  CppSQLite3Query(const CppSQLite3Query&) = delete;
  CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
  ~CppSQLite3Query();

  bool IsEof();
  void NextRow();
  int32_t FieldCount();
  int32_t FieldIndex(const char* name);
  const char* FieldName(int32_t index);
  const char* FieldDeclType(int32_t index);
  int32_t FieldType(int32_t index);
  bool FieldIsNull(int32_t index);
  bool FieldIsNull(const char* name);
  const char* FieldText(int32_t index);
  const char* FieldText(const char* name);
  const char* TextField(int32_t index, const char* otherwise = "");
  const char* TextField(const char* name, const char* otherwise = "");
  int32_t IntField(int32_t index, int32_t otherwise = 0);
  int32_t IntField(const char* name, int32_t otherwise = 0);
  double FloatField(int32_t index, double otherwise = 0.0);
  double FloatField(const char* name, double otherwise = 0.0);
  // The column's bytes (valid until the next step) and their count.
  const unsigned char* BlobField(int32_t index, int32_t& length);
  const unsigned char* BlobField(const char* name, int32_t& length);
  // Only a query that owns its statement finalises it.
  void Finalize();

 private:
  void CheckStatement() const;
  void CheckIndex(int32_t index) const;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
  bool eof_ = true;
  int32_t columns_ = 0;
  bool owns_ = false;
};

class CppSQLite3Table {
 public:
  CppSQLite3Table() = default;
  CppSQLite3Table(char** results, int32_t rows, int32_t columns);
  CppSQLite3Table(CppSQLite3Table&& other) noexcept;
  CppSQLite3Table& operator=(CppSQLite3Table&& other) noexcept;
  CppSQLite3Table(const CppSQLite3Table&) = delete;
  CppSQLite3Table& operator=(const CppSQLite3Table&) = delete;
  ~CppSQLite3Table();

  int32_t RowCount();
  int32_t FieldCount();
  void SetRow(int32_t row);
  const char* FieldName(int32_t index);
  const char* FieldText(int32_t index);
  const char* FieldText(const char* name);
  bool FieldIsNull(int32_t index);
  bool FieldIsNull(const char* name);
  const char* TextField(int32_t index, const char* otherwise = "");
  const char* TextField(const char* name, const char* otherwise = "");
  int32_t IntField(int32_t index, int32_t otherwise = 0);
  int32_t IntField(const char* name, int32_t otherwise = 0);
  double FloatField(int32_t index, double otherwise = 0.0);
  double FloatField(const char* name, double otherwise = 0.0);
  void Finalize();

 private:
  void CheckResults() const;
  int32_t IndexOf(const char* name) const;
  const char* Entry(int32_t index) const;
  char** results_ = nullptr;
  int32_t rows_ = 0;
  int32_t columns_ = 0;
  int32_t current_ = 0;
};

class CppSQLite3Statement {
 public:
  CppSQLite3Statement() = default;
  CppSQLite3Statement(sqlite3* db, sqlite3_stmt* statement);
  CppSQLite3Statement(CppSQLite3Statement&& other) noexcept;
  // Finalises the statement this one held, then takes over the other's.
  CppSQLite3Statement& operator=(CppSQLite3Statement&& other) noexcept;
  CppSQLite3Statement(const CppSQLite3Statement&) = delete;
  CppSQLite3Statement& operator=(const CppSQLite3Statement&) = delete;
  ~CppSQLite3Statement();

  // 1-based parameter indexes; SQLite copies every value.
  void BindText(int32_t index, const char* text);
  void BindText(int32_t index, const std::string& text) { BindText(index, text.c_str()); }
  void BindInt(int32_t index, int32_t value);
  void BindDouble(int32_t index, double value);
  void BindBlob(int32_t index, const void* bytes, int32_t length);
  void BindNull(int32_t index);
  // Runs the statement once and resets it; the changed-row count.
  int32_t ExecUpdate();
  // A query that does not own the statement: the statement outlives it and
  // can be reset, rebound and run again.
  CppSQLite3Query ExecQuery();
  void Reset();
  void Finalize();

 private:
  void CheckReady() const;
  [[noreturn]] void ResetAndThrow();
  sqlite3* db_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
};

class CppSQLite3DB {
 public:
  static constexpr int32_t kDefaultBusyTimeoutMs = 60000;

  CppSQLite3DB() = default;
  CppSQLite3DB(CppSQLite3DB&& other) noexcept;
  CppSQLite3DB& operator=(CppSQLite3DB&& other) noexcept;
  CppSQLite3DB(const CppSQLite3DB&) = delete;
  CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
  virtual ~CppSQLite3DB();

  // UTF-8 path. A failing open keeps the handle so that Close releases it.
  void Open(const char* path);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  bool HasTable(const char* name);
  int32_t ExecUpdate(const char* sql);
  CppSQLite3Query ExecQuery(const char* sql);
  // The first column of the first row as an integer (NULL counts as 0).
  int32_t ExecScalar(const char* sql);
  CppSQLite3Table LoadTable(const char* sql);
  CppSQLite3Statement Prepare(const char* sql);
  int64_t LastRowId();
  void SetBusyTimeout(int32_t milliseconds);
  // The connection (null when closed), for the few SQLite calls this layer
  // does not wrap (the online backup).
  sqlite3* Handle() const { return db_; }

 private:
  void CheckDB() const;
  sqlite3_stmt* Compile(const char* sql, bool withText);
  sqlite3* db_ = nullptr;
  int32_t busy_timeout_ms_ = kDefaultBusyTimeoutMs;
};

// Opening by a wide-string path.
class CppSQLite3DBUnicode : public CppSQLite3DB {
 public:
  using CppSQLite3DB::Open;
  void Open(const std::wstring& path);
};

}  // namespace Quarn::Brushwerk::Scriblo
