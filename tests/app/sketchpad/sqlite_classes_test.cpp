// The SQLite access classes: exception texts, scalar and table access, the
// reuse of prepared statements and the single ownership of every SQLite
// object.
#include "app/sketchpad/sqlite/CppSQLite3.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>
#include <type_traits>

namespace sqlite_classes_test {
namespace {

namespace sp = Quarn::Brushwerk::Scriblo;

// The number of statements the connection has not finalised.
int live_statements(sqlite3* db) {
  int n = 0;
  for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s != nullptr; s = sqlite3_next_stmt(db, s))
    ++n;
  return n;
}

std::string thrown_text(const std::function<void()>& action) {
  try {
    action();
  } catch (const sp::CppSQLite3Exception& e) {
    return e.ErrorMessage();
  }
  return "(nothing thrown)";
}

class SqliteClasses : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open(":memory:");
    db.ExecUpdate("create table t( k decimal, v text );");
  }
  sp::CppSQLite3DB db;
};

TEST(SqliteException, FormatsNameCodeAndMessage) {
  struct Case {
    int32_t code;
    const char* message;
    const char* text;
  };
  const Case cases[] = {
      {1000, "Database not open", "CPPSQLITE_ERROR[1000]: Database not open"},
      {42, nullptr, "UNKNOWN_ERROR[42]: "},
      {5, "locked", "SQLITE_BUSY[5]: locked"},
      {101, "", "SQLITE_DONE[101]: "},
  };
  for (const Case& c : cases) {
    const sp::CppSQLite3Exception e(c.code, c.message);
    EXPECT_STREQ(e.ErrorMessage(), c.text);
    const sp::CppSQLite3Exception copy(e);  // an independent copy of the text
    EXPECT_STREQ(copy.ErrorMessage(), c.text);
    EXPECT_EQ(copy.ErrorCode(), c.code);
  }
}

TEST(SqliteException, ClosedConnectionRefusesWork) {
  sp::CppSQLite3DB closed;
  EXPECT_EQ(thrown_text([&] { closed.ExecUpdate("select 1"); }),
            "CPPSQLITE_ERROR[1000]: Database not open");
  sp::CppSQLite3Statement none;
  EXPECT_EQ(thrown_text([&] { none.BindInt(1, 2); }), "CPPSQLITE_ERROR[1000]: Database not open");
}

// Copying a connection would close one handle twice: every owner moves.
static_assert(!std::is_copy_constructible_v<sp::CppSQLite3DB>);
static_assert(!std::is_copy_assignable_v<sp::CppSQLite3DB>);
static_assert(!std::is_copy_constructible_v<sp::CppSQLite3Statement>);
static_assert(!std::is_copy_constructible_v<sp::CppSQLite3Query>);
static_assert(!std::is_copy_constructible_v<sp::CppSQLite3Table>);

TEST_F(SqliteClasses, ScalarsAndTables) {
  EXPECT_EQ(db.ExecScalar("select count(*) from t"), 0);
  EXPECT_EQ(thrown_text([&] { db.ExecScalar("select k from t"); }),
            "CPPSQLITE_ERROR[1000]: Invalid scalar query");
  EXPECT_EQ(db.ExecUpdate("insert into t values( 7, 'seven' ); insert into t values( 8, null );"),
            1);
  EXPECT_TRUE(db.HasTable("t"));
  EXPECT_FALSE(db.HasTable("missing"));

  sp::CppSQLite3Table table = db.LoadTable("select * from t order by k");
  ASSERT_EQ(table.RowCount(), 2);
  table.SetRow(1);
  EXPECT_EQ(table.IntField("k", 0), 8);
  EXPECT_TRUE(table.FieldIsNull("v"));
  EXPECT_STREQ(table.TextField("v", "none"), "none");
  EXPECT_EQ(thrown_text([&] { table.SetRow(table.RowCount()); }),
            "CPPSQLITE_ERROR[1000]: Invalid row index requested");
  EXPECT_EQ(thrown_text([&] { table.FieldText("nope"); }),
            "CPPSQLITE_ERROR[1000]: Invalid field name requested");
  EXPECT_EQ(thrown_text([&] { table.FieldText(2); }),
            "CPPSQLITE_ERROR[1000]: Invalid field index requested");

  sp::CppSQLite3Table moved = std::move(table);
  EXPECT_EQ(thrown_text([&] { table.RowCount(); }), "CPPSQLITE_ERROR[1000]: Null Results pointer");
  EXPECT_EQ(moved.RowCount(), 2);
}

TEST_F(SqliteClasses, StatementOutlivesItsQueriesAndRunsAgain) {
  sp::CppSQLite3Statement insert = db.Prepare("insert into t values( ?, ? );");
  for (int32_t k = 1; k <= 3; ++k) {
    insert.BindInt(1, k);
    insert.BindText(2, "x");
    EXPECT_EQ(insert.ExecUpdate(), 1);
  }
  sp::CppSQLite3Statement select = db.Prepare("select v, k from t where k=?");
  for (int32_t k : {2, 3, 9}) {
    select.Reset();
    select.BindInt(1, k);
    sp::CppSQLite3Query query = select.ExecQuery();
    EXPECT_EQ(query.IsEof(), k == 9);
    if (!query.IsEof()) {
      EXPECT_EQ(query.IntField("k"), k);
      EXPECT_STREQ(query.FieldText(0), "x");
    }
  }
  // Two statements and no query hold statements of their own.
  EXPECT_EQ(live_statements(db.Handle()), 2);
}

TEST_F(SqliteClasses, AssignmentFinalisesTheStatementItReplaces) {
  sp::CppSQLite3Statement a = db.Prepare("select 1");
  sp::CppSQLite3Statement b = db.Prepare("select 2");
  EXPECT_EQ(live_statements(db.Handle()), 2);
  a = std::move(b);
  EXPECT_EQ(live_statements(db.Handle()), 1);
  sp::CppSQLite3Query q = a.ExecQuery();
  EXPECT_EQ(q.IntField(0), 2);
}

TEST_F(SqliteClasses, FailingStatementsReportTheirOwnCode) {
  db.ExecUpdate("create table u( k decimal PRIMARY KEY );");
  db.ExecUpdate("insert into u values( 1 );");
  sp::CppSQLite3Statement insert = db.Prepare("insert into u values( ? );");
  insert.BindInt(1, 1);
  try {
    insert.ExecUpdate();
    ADD_FAILURE() << "a duplicate key was accepted";
  } catch (const sp::CppSQLite3Exception& e) {
    EXPECT_EQ(e.ErrorCode() & 0xFF, SQLITE_CONSTRAINT);
  }
  // Reset by the failure: the statement runs again with another value.
  insert.BindInt(1, 2);
  EXPECT_EQ(insert.ExecUpdate(), 1);
  // Prepare's text ends after the code.
  EXPECT_EQ(thrown_text([&] { db.Prepare("select from nowhere"); }), "SQLITE_ERROR[1]: ");
}

}  // namespace
}  // namespace sqlite_classes_test
