// Query results that are computed rather than shown live: joins, grouping, DISTINCT, set
// operations, sub-queries and computed columns, copied into a temporary in-memory table that the
// query shows read-only and deletes when it closes; and data statements that use them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/ETblExcept.h"
#include "engine/EasyDatabase.h"
#include "engine/ZovuDevir.h"

namespace {

namespace fs = std::filesystem;

using Rows = std::vector<std::string>;

class QueryOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quill_qopsXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // A folder database, so that a result table written beside the stored tables would show.
    db_.SetDatabaseName(dir_);
    db_.Open();
    // a: two rows with id 1, one NULL id, one id 2; b: three rows with id 1, one NULL, one 3.
    Exec("create table a (id integer, name char(10))");
    Exec("create table b (id integer, v char(10))");
    Exec("create table empty (name char(10), n integer)");
    for (const char* row : {"1, 'a1'", "1, 'a2'", "NULL, 'an'", "2, 'a3'"}) Exec(std::string("insert into a values (") + row + ")");
    for (const char* row : {"1, 'b1'", "1, 'b2'", "1, 'b3'", "NULL, 'bn'", "3, 'b4'"})
      Exec(std::string("insert into b values (") + row + ")");
  }
  void TearDown() override {
    db_.Close();
    fs::remove_all(dir_);
  }

  void Exec(const std::string& sql) {
    TEasyQuery q;
    q.SetDatabaseName(dir_);
    q.SetSQLText(sql);
    q.ExecSQL();
  }
  void OpenQuery(TEasyQuery& q, const std::string& sql) {
    q.SetDatabaseName(dir_);
    q.SetSQLText(sql);
    q.Open();
  }
  // Every row of the result as its fields joined by "|" (NULL as "-").
  static Rows RowsOf(TEasyQuery& q) {
    Rows out;
    for (q.First(); !q.Eof(); q.Next()) {
      std::string row;
      for (int i = 0; i < q.FieldCount(); ++i) {
        TField* f = q.Fields()[i];
        row += (i ? "|" : "") + (f->IsNull() ? std::string("-") : f->AsString());
      }
      out.push_back(row);
    }
    return out;
  }
  Rows Query(const std::string& sql) {
    TEasyQuery q;
    OpenQuery(q, sql);
    return RowsOf(q);
  }
  std::vector<std::string> FileNames() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
  TEasyDatabase db_;
};

TEST_F(QueryOpsTest, ComputedResultsHaveTheRowsOfTheirOperators) {
  struct Case {
    const char* sql;
    Rows rows;
  } cases[] = {
      // Two left and three right rows with the same key give six; NULL keys meet nothing.
      {"select a.name, b.v from a, b where a.id = b.id order by name, v",
       {"a1|b1", "a1|b2", "a1|b3", "a2|b1", "a2|b2", "a2|b3"}},
      // A self-join: the bare table name and the alias each name their own side.
      {"select a.name, u.name from a, a u where a.id = u.id and a.name < u.name", {"a1|a2"}},
      {"select a.*, u.name from a, a u where a.id = u.id and a.name < u.name", {"1|a1|a2"}},
      // A WHERE conjunct and an ON conjunct on the same table both filter it.
      {"select name, v from a join b on a.id = b.id and b.v <> 'b1' where a.name = 'a2' order by v", {"a2|b2", "a2|b3"}},
      {"select name, v from a left join b on a.id = b.id where b.v is null order by name", {"a3|-", "an|-"}},
      {"select name, v from a right join b on a.id = b.id where a.name is null order by v", {"-|b4", "-|bn"}},
      {"select count(*) as n from a full outer join b on a.id = b.id", {"10"}},
      {"select count(*) as n from a, b", {"20"}},
      // TOP n, m over a join: from the third row, at most two.
      {"select top 2, 3 name, v from a join b on a.id = b.id order by name, v", {"a1|b3", "a2|b1"}},
      {"select id, count(*) as c, min(name) as lo from a group by id", {"-|1|an", "1|2|a1", "2|1|a3"}},
      {"select count(*) as c, max(n) as m from empty", {"0|-"}},
      {"select name, count(*) as c from empty group by name", {}},
      {"select distinct id from b", {"-", "1", "3"}},
      {"select id from a union select id from b", {"-", "1", "2", "3"}},
      {"select id from a union all select id from b", {"1", "1", "-", "2", "1", "1", "1", "-", "3"}},
      // An ORDER BY after the last SELECT orders the whole result.
      {"select id from a union all select id from b order by id desc", {"3", "2", "1", "1", "1", "1", "1", "-", "-"}},
      {"select id from a intersect select id from b", {"-", "1"}},
      {"select id from a except select id from b", {"2"}},
      {"select id from a intersect all select id from b", {"-", "1", "1"}},
      // CORRESPONDING pairs columns by name; a column without a partner is left out.
      {"select name, id from a union corresponding select v, id from b", {"-", "1", "2", "3"}},
      // Sub-queries in the WHERE of a single-table SELECT.
      {"select name from a where id in (select id from b where v = 'b2') order by name", {"a1", "a2"}},
      {"select name from a where exists (select v from b where id = 3) and id = 2", {"a3"}},
      {"select v from b where id = (select max(id) from a) - 1 order by v", {"b1", "b2", "b3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(c.rows, Query(c.sql));
  }
}

TEST_F(QueryOpsTest, AResultTableIsReadOnlyAndGoesWithTheQuery) {
  const std::vector<std::string> before = FileNames();
  TEasyQuery q;
  OpenQuery(q, "select * from a, b where a.id = b.id");
  ASSERT_EQ(4, q.FieldCount());
  EXPECT_EQ("id", q.Fields()[0]->FieldName());
  EXPECT_EQ("id_1", q.Fields()[2]->FieldName());
  EXPECT_EQ(6, q.RecordCount());
  EXPECT_FALSE(q.CanModify());
  EXPECT_ANY_THROW(q.Edit());
  // Nothing is written beside the stored tables, and closing leaves the query as it was.
  EXPECT_EQ(before, FileNames());
  q.Close();
  EXPECT_FALSE(q.InMemory());
  // An unaliased computed column is named "Expr" and digits.
  OpenQuery(q, "select upper(name) from a where id = 2");
  ASSERT_EQ(1, q.FieldCount());
  const std::string name = q.Fields()[0]->FieldName();
  EXPECT_EQ(0u, name.rfind("Expr", 0)) << name;
  EXPECT_GT(name.size(), 4u);
  EXPECT_EQ(name.find_first_not_of("0123456789", 4), std::string::npos) << name;
  EXPECT_EQ(Rows{"A3"}, RowsOf(q));
  q.Close();
  // Reopening computes the result afresh.
  Exec("insert into a values (2, 'a4')");
  OpenQuery(q, "select upper(name) as u from a where id = 2 order by u");
  EXPECT_EQ((Rows{"A3", "A4"}), RowsOf(q));
}

TEST_F(QueryOpsTest, PlanningErrorsCarryTheirCodes) {
  struct Case {
    const char* sql;
    int code;
  } cases[] = {
      {"select * from a join b on a.id > b.id", 22},
      {"select name, count(*) from a", 49},
      {"select upper(name) as u from a order by nothere", 1051},
      {"select * from a X, b x", 1093},
      {"select nothere, count(*) from a group by name", 33},
      {"select count(*) from a group by nothere", 46},
      {"select count(*) from nothere, a", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    TEasyQuery q;
    try {
      OpenQuery(q, c.sql);
      ADD_FAILURE() << "opened";
    } catch (const ETblException& e) {
      EXPECT_EQ(c.code, e.NativeError()) << e.what();
    }
    EXPECT_FALSE(q.Active());
  }
  EXPECT_EQ(Rows{"4"}, Query("select count(*) as n from a"));
}

TEST_F(QueryOpsTest, DataStatementsUseComputedRows) {
  Exec("create table pairs (name char(10), v char(10))");
  Exec("insert into pairs select a.name, b.v from a join b on a.id = b.id where b.v = 'b1'");
  EXPECT_EQ((Rows{"a1|b1", "a2|b1"}), Query("select * from pairs order by name"));
  Exec("update b set v = 'matched' where id in (select id from a)");
  EXPECT_EQ((Rows{"b4", "matched", "matched", "matched"}), Query("select v from b where v is not null and id is not null order by v"));
  Exec("delete from a where id = (select max(id) from b)");  // no a row has id 3
  EXPECT_EQ(Rows{"4"}, Query("select count(*) as n from a"));
  // SELECT ... INTO makes a new stored table and never overwrites one.
  Exec("select name, upper(name) as u into names from a where id = 1");
  EXPECT_EQ((Rows{"a1|A1", "a2|A2"}), Query("select * from names order by name"));
  EXPECT_ANY_THROW(Exec("select name into names from a"));
  EXPECT_EQ(Rows{"2"}, Query("select count(*) as n from names"));
  // DELETE over a join changes no stored table: an error, not a count of rows it did not delete.
  TEasyQuery q;
  q.SetDatabaseName(dir_);
  q.SetSQLText("delete from a, b where a.id = b.id");
  EXPECT_ANY_THROW(q.ExecSQL());
  EXPECT_EQ(Rows{"4"}, Query("select count(*) as n from a"));
}

}  // namespace
