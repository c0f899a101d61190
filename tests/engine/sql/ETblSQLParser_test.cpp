// Tests of the SQL parser: every statement kind into its tree (compared through the compact
// printed form), the details of the tree the planner relies on, parameters that cannot change a
// statement, every parse error with its code, text and position, and the nesting limit.
#include "engine/sql/ETblSQLParser.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/ETblExcept.h"

namespace {

// Sends SQL texts through ParseScript and compares the resulting trees as text, which makes
// grouping, defaults and synonyms visible. Parse prints the statements of a script and joins them
// with " ; ". Tests that look at single nodes go through OnlySelect and read fields such as
// positions and literal types, which the printed form does not show. Error tests hand a table to
// ExpectErrors, which checks the code and message of the exception. Parentheses in the error texts
// are kept balanced with few exceptions, because the lexer refuses unbalanced ones with its own
// code before the grammar sees them.
std::string Parse(const std::string& text, const TSQLParams* params = nullptr) {
  std::string out;
  for (const auto& statement : TEasySQLParser::ParseScript(text, params)) {
    if (!out.empty()) out += " ; ";
    out += PrintStatement(*statement);
  }
  return out;
}

// The first statement must be a query made of a single SELECT. The reference points into the list,
// so the caller has to keep the list in a variable for as long as it uses the result.
const TEasySQLSelect& OnlySelect(const TSQLStatements& statements) {
  const auto& query = static_cast<const TEasySQLUnion&>(*statements.at(0));
  // Even a lone SELECT is wrapped in a TEasySQLUnion, whose root is then one Select node instead
  // of a set operation.
  EXPECT_EQ(query.kind, TSQLStatementKind::Query);
  EXPECT_EQ(query.root->kind, TETblQueryExprNode::Kind::Select);
  return *query.root->select;
}

// The printed form puts operators in parentheses to show how they were grouped, puts brackets
// around names that could not stand bare, and shows "*" in place of a password.
struct TreeCase {
  const char* sql;
  const char* tree;
};

TEST(ETblSQLParserTest, TheApplicationsStatements) {
  // Doubled quotes survive the round trip: the lexer turns '' into one quote and the printer
  // doubles it again. Names keep the case they were written in, while keywords and function names
  // come out in capitals.
  const TreeCase cases[] = {
      {"Select * from cheat order by titel", "SELECT * FROM cheat ORDER BY titel"},
      {"Select * from cheat where upper(titel) like upper('%it''s%')  order by titel",
       "SELECT * FROM cheat WHERE (UPPER(titel) LIKE UPPER('%it''s%')) ORDER BY titel"},
      {"Select * from cheat where AponDate >= 39083", "SELECT * FROM cheat WHERE (AponDate >= 39083)"},
      {"Select * from konsole where system = 'Sega'", "SELECT * FROM konsole WHERE (system = 'Sega')"},
      {"Select * from cheat where Flag = 0 order by titel", "SELECT * FROM cheat WHERE (Flag = 0) ORDER BY titel"},
  };
  for (const TreeCase& c : cases) EXPECT_EQ(Parse(c.sql), c.tree) << c.sql;
}

TEST(ETblSQLParserTest, SelectClauses) {
  // Defaults leave no trace in the tree: ALL and ASC are not printed, and an alias reads the same
  // with or without AS. Quoted strings are taken as names where a name is due, so "t" can be a
  // table, 'the a' an alias and 'q' a sort field. A keyword used as a name needs brackets in an
  // expression and gets them back when printed: [date], but plain d for [d]. Parentheses around
  // the whole query disappear.
  const TreeCase cases[] = {
      {"SELECT DISTINCT TOP 5, 3 a, b AS x, c y, t.*, 1+2*3 FROM t1 AS q, MEMORY db.t2 PASSWORD 'pw'",
       "SELECT DISTINCT TOP 5,3 a, b AS x, c AS y, t.*, (1 + (2 * 3)) FROM t1 AS q, MEMORY db.t2 PASSWORD *"},
      {"SELECT ALL TOP 10 a AS 'the a', [b c] [d] FROM \"t\" x", "SELECT TOP 10 a AS [the a], [b c] AS d FROM t AS x"},
      {"SELECT * INTO MEMORY db.res FROM t", "SELECT * INTO MEMORY db.res FROM t"},
      {"SELECT [date], t.[from] FROM t", "SELECT [date], t.[from] FROM t"},
      {"SELECT name, COUNT(*), SUM(DISTINCT x), AVG(y), count(DISTINCT z) FROM t GROUP BY name, t.k "
       "HAVING COUNT(*) > 1 ORDER BY name DESC, t.k ASC, 'q'",
       "SELECT name, COUNT(*), SUM(DISTINCT x), AVG(y), COUNT(DISTINCT z) FROM t GROUP BY name, t.k "
       "HAVING (COUNT(*) > 1) ORDER BY name DESC, t.k, q"},
      {"(SELECT a FROM t)", "SELECT a FROM t"},
  };
  for (const TreeCase& c : cases) EXPECT_EQ(Parse(c.sql), c.tree) << c.sql;
}

TEST(ETblSQLParserTest, JoinsOfEveryKind) {
  // Joins group from the left: in the second case a and b are joined first, then c, d and e, each
  // new table taking the whole join so far as its left side. Parentheses on the right side
  // override that. A comma binds more loosely than JOIN, so "..., d NATURAL JOIN e" gives a second
  // entry in FROM and not a longer chain. OUTER adds nothing, and JOIN without a kind is INNER.
  const TreeCase cases[] = {
      {"SELECT * FROM a JOIN b ON a.id = b.id", "SELECT * FROM (a INNER JOIN b ON (a.id = b.id))"},
      {"SELECT * FROM a LEFT OUTER JOIN b ON a.id = b.id NATURAL FULL JOIN c CROSS JOIN d "
       "INNER JOIN e USING (k, 'l')",
       "SELECT * FROM ((((a LEFT JOIN b ON (a.id = b.id)) NATURAL FULL JOIN c) CROSS JOIN d) INNER JOIN e USING (k, l))"},
      {"SELECT * FROM a RIGHT JOIN (b FULL OUTER JOIN c ON b.x = c.x) ON a.y = c.y, d NATURAL JOIN e",
       "SELECT * FROM (a RIGHT JOIN (b FULL JOIN c ON (b.x = c.x)) ON (a.y = c.y)), (d NATURAL INNER JOIN e)"},
      {"SELECT * FROM a x LEFT JOIN b y USING (id) WHERE x.v > 1",
       "SELECT * FROM (a AS x LEFT JOIN b AS y USING (id)) WHERE (x.v > 1)"},
  };
  for (const TreeCase& c : cases) EXPECT_EQ(Parse(c.sql), c.tree) << c.sql;
}

TEST(ETblSQLParserTest, SetOperationsBindIntersectTighter) {
  // UNION and EXCEPT share one level and group from the left, with MINUS as another spelling of
  // EXCEPT. The first case therefore reads y INTERSECT z first, joins x to it with UNION, takes w
  // away from the result and then v. ALL and CORRESPONDING belong to the operator they follow, so
  // they have to be kept for each operator. In the second case the parentheses force the UNION to
  // come first.
  const TreeCase cases[] = {
      {"SELECT a FROM x UNION SELECT a FROM y INTERSECT ALL SELECT a FROM z EXCEPT CORRESPONDING BY (a, b) "
       "SELECT a FROM w MINUS ALL CORRESPONDING SELECT a FROM v",
       "(((SELECT a FROM x UNION (SELECT a FROM y INTERSECT ALL SELECT a FROM z)) EXCEPT CORRESPONDING BY (a, b) "
       "SELECT a FROM w) EXCEPT ALL CORRESPONDING SELECT a FROM v)"},
      {"(SELECT a FROM x UNION ALL SELECT a FROM y) INTERSECT SELECT a FROM z",
       "((SELECT a FROM x UNION ALL SELECT a FROM y) INTERSECT SELECT a FROM z)"},
  };
  for (const TreeCase& c : cases) EXPECT_EQ(Parse(c.sql), c.tree) << c.sql;
}

// NOT binds tighter than AND, and AND tighter than OR. Joining nested ANDs gives the planner one
// flat list of conditions; an AND below an OR stays where it is, since moving it up would change
// the meaning.
TEST(ETblSQLParserTest, ConditionPrecedence) {
  // Tests on a condition are rewritten while parsing: IS TRUE leaves the condition as it is, IS
  // FALSE wraps it in NOT, and IS UNKNOWN becomes IS NULL. ISNULL has two roles, told apart by the
  // number of arguments: with one it is a condition by itself, with two it is a value that still
  // needs a comparison, as in ISNULL(d, 0) > 1.
  const TreeCase cases[] = {
      {"SELECT * FROM t WHERE NOT a = 1 OR b = 2", "SELECT * FROM t WHERE ((NOT (a = 1)) OR (b = 2))"},
      {"SELECT * FROM t WHERE a = 1 AND b = 2 OR c = 3", "SELECT * FROM t WHERE (((a = 1) AND (b = 2)) OR (c = 3))"},
      // The AND after BETWEEN belongs to it.
      {"SELECT * FROM t WHERE x BETWEEN 1 AND 5 AND y NOT BETWEEN a AND b",
       "SELECT * FROM t WHERE ((x BETWEEN 1 AND 5) AND (y NOT BETWEEN a AND b))"},
      // Nested ANDs at the root become one AND.
      {"SELECT * FROM t WHERE (a = 1 AND b = 2) AND (c = 3 AND (d = 4 OR e = 5))",
       "SELECT * FROM t WHERE ((a = 1) AND (b = 2) AND (c = 3) AND ((d = 4) OR (e = 5)))"},
      // A parenthesis followed by an operator holds a value, else a condition.
      {"SELECT * FROM t WHERE (a + 1) * 2 > 3 AND ((b = 1)) AND (c) IS NULL AND (d) NOT LIKE 'x%'",
       "SELECT * FROM t WHERE ((((a + 1) * 2) > 3) AND (b = 1) AND (c IS NULL) AND (d NOT LIKE 'x%'))"},
      {"SELECT * FROM t WHERE a IS NOT NULL AND (b = 1) IS FALSE AND (c = 2) IS NOT TRUE AND (d = 3) IS UNKNOWN "
       "AND (e = 4) IS NOT UNKNOWN AND (f = 5) IS TRUE AND TRUE",
       "SELECT * FROM t WHERE ((a IS NOT NULL) AND (NOT (b = 1)) AND (NOT (c = 2)) AND ((d = 3) IS NULL) "
       "AND ((e = 4) IS NOT NULL) AND (f = 5) AND TRUE)"},
      {"SELECT * FROM t WHERE a IN (1, 'x', NULL) AND b NOT IN (SELECT b FROM u) AND EXISTS (SELECT * FROM v) "
       "AND NOT EXISTS (SELECT * FROM w WHERE w.k = 1) AND ISNULL(c) AND ISNULL(d, 0) > 1",
       "SELECT * FROM t WHERE ((a IN (1, 'x', NULL)) AND (b NOT IN (SELECT b FROM u)) AND EXISTS (SELECT * FROM v) "
       "AND NOT EXISTS (SELECT * FROM w WHERE (w.k = 1)) AND ISNULL(c) AND (ISNULL(d, 0) > 1))"},
      {"SELECT * FROM t WHERE a <> b AND a < b AND a > b AND a <= b AND a >= b",
       "SELECT * FROM t WHERE ((a <> b) AND (a < b) AND (a > b) AND (a <= b) AND (a >= b))"},
      {"SELECT * FROM t WHERE (SELECT MAX(x) FROM u) > 5", "SELECT * FROM t WHERE ((SELECT MAX(x) FROM u) > 5)"},
  };
  for (const TreeCase& c : cases) EXPECT_EQ(Parse(c.sql), c.tree) << c.sql;
}

// A run of + and - is one node with several terms, printed as (a - b + c), while * and / nest in
// pairs from the left: ((a * b) / c). A minus sign binds tighter than * and stays in the tree; a
// plus sign is dropped. One string among the terms changes the whole run: in "a + 1 || 'x'" the +
// becomes "||" too.
TEST(ETblSQLParserTest, ValueExpressions) {
  // Integers grow with their size: 3000000000 does not fit 32 bits and becomes a LargeInt, printed
  // with L, and twenty nines do not fit 64 bits and become the float 1e+20. Several spellings lead
  // to one tree: CAST and SUBSTRING take commas or words, POSITION is POS, SYSDATE and
  // CURRENT_TIMESTAMP are NOW, and EXTRACT(DAY FROM d) is DAY(d). The ")" inside 'a)b' must not
  // end the sub-query.
  const TreeCase cases[] = {
      {"SELECT 10 - price, a - b + c, -x * 2, +y / z, a * b / c FROM t",
       "SELECT (10 - price), (a - b + c), ((-x) * 2), (y / z), ((a * b) / c) FROM t"},
      // "||", or a string constant among the primaries, makes a string expression.
      {"SELECT 'a' || b || 1, 'x' + y, a + 'x', a + 1 || 'x' FROM t",
       "SELECT ('a' || b || 1), ('x' || y), (a || 'x'), (a || 1 || 'x') FROM t"},
      {"SELECT 1.5e+3, .5, 12, 3000000000, 99999999999999999999, '', NULL, TRUE, FALSE FROM t",
       "SELECT 1500.0, 0.5, 12, 3000000000L, 1e+20, '', NULL, TRUE, FALSE FROM t"},
      {"SELECT CAST(a AS INTEGER), CAST(NULL, varchar), POS('a' IN b), POSITION(c, d), LENGTH(c), "
       "LASTAUTOINC(MEMORY t PASSWORD 'p'), ISNULL(a, 0) FROM t",
       "SELECT CAST(a AS Integer), CAST(NULL AS String), POS('a', b), POS(c, d), LENGTH(c), "
       "LASTAUTOINC(MEMORY t PASSWORD *), ISNULL(a, 0) FROM t"},
      {"SELECT UPPER(a), LOWER(b), TRIM(c), LTRIM(d), RTRIM(e), SUBSTRING(s FROM 2 FOR 3), SUBSTRING(s, 2), "
       "TOSTRING(d FROM 'YYYY') FROM t",
       "SELECT UPPER(a), LOWER(b), TRIM(c), LTRIM(d), RTRIM(e), SUBSTRING(s, 2, 3), SUBSTRING(s, 2), "
       "TOSTRING(d, 'YYYY') FROM t"},
      {"SELECT NOW, SYSDATE, CURRENT_TIMESTAMP, CURRENT_DATE, CURRENT_TIME, TODATE('05.03.07','DD.MM.YY'), "
       "YEAR(d), QUARTER(d), MONTH(d), DAY(d), WEEKDAY(d), DAYOFWEEK(d), DAYNAME(d), MONTHNAME(d), HOUR(d), "
       "MINUTE(d), SECOND(d), MSECOND(d), EXTRACT(DAY FROM d), EXTRACT(YEAR, d) + 1 FROM t",
       "SELECT NOW, NOW, NOW, CURRENT_DATE, CURRENT_TIME, TODATE('05.03.07', 'DD.MM.YY'), YEAR(d), QUARTER(d), "
       "MONTH(d), DAY(d), WEEKDAY(d), DAYOFWEEK(d), DAYNAME(d), MONTHNAME(d), HOUR(d), MINUTE(d), SECOND(d), "
       "MSECOND(d), DAY(d), (YEAR(d) + 1) FROM t"},
      {"SELECT (SELECT COUNT(*) FROM u WHERE u.k = 'a)b'), (a) FROM t",
       "SELECT (SELECT COUNT(*) FROM u WHERE (u.k = 'a)b')), a FROM t"},
  };
  for (const TreeCase& c : cases) EXPECT_EQ(Parse(c.sql), c.tree) << c.sql;
}

// UPDATE and DELETE carry a SELECT, printed in braces, that finds the rows to work on. For UPDATE
// it lists the assigned fields, for DELETE it is a "*". The table's password and the WHERE clause
// go into that inner query, which is why the second UPDATE shows its password only there.
TEST(ETblSQLParserTest, DataAndStructureStatements) {
  // Type names have synonyms: LOGICAL is Boolean, and CHAR, VARCHAR and VARCHAR2 are String. A
  // column has three null states, NOT NULL, NULL and not stated, and the last prints nothing.
  // Where options contradict each other the later one wins: NOAUTOINDEXES then AUTOINDEXES gives
  // AUTOINDEXES, and DESC ASC gives an ascending field. MEMORY directly before "(" is the table's
  // name, otherwise it marks an in-memory table. MODIFY may leave out the type, as in "x NOT NULL"
  // or a bare "z".
  const TreeCase cases[] = {
      {"INSERT INTO t (a, [b], 'c', date) VALUES (1, 'x', NULL, -2.5)",
       "INSERT INTO t (a, b, c, [date]) VALUES (1, 'x', NULL, (-2.5))"},
      {"INSERT INTO MEMORY t PASSWORD 'p' SELECT * FROM u WHERE a > 1",
       "INSERT INTO MEMORY t PASSWORD * SELECT * FROM u WHERE (a > 1)"},
      {"UPDATE t SET a = a + 1, b = 'y' WHERE c = 1", "UPDATE t SET a = (a + 1), b = 'y' {SELECT a, b FROM t WHERE (c = 1)}"},
      {"UPDATE MEMORY t PASSWORD 'p' SET a = 0", "UPDATE MEMORY t SET a = 0 {SELECT a FROM MEMORY t PASSWORD *}"},
      {"DELETE FROM t WHERE a = 1", "DELETE {SELECT * FROM t WHERE (a = 1)}"},
      {"DELETE FROM a, b WHERE a.id = b.id ORDER BY a.id", "DELETE {SELECT * FROM a, b WHERE (a.id = b.id) ORDER BY a.id}"},
      {"CREATE TABLE t (id AUTOINC, name STRING(40) NOT NULL, d DATE NULL, w WIDESTRING(5), by BYTES(16), "
       "l LOGICAL, b BOOLEAN, c CHAR(3), v VARCHAR2(4), m MEMO, f FMTMEMO, g GRAPHIC, bl BLOB, s SMALLINT, "
       "wo WORD, fl FLOAT, bc BCD, li LARGEINT, cu CURRENCY, tm TIME, dt DATETIME, "
       "PRIMARY KEY (id, date), BLOBCOMPRESSIONLEVEL fastest, BLOBBLOCKSIZE 512, LASTAUTOINC 7, "
       "NOAUTOINDEXES, AUTOINDEXES, PASSWORD 'x')",
       "CREATE TABLE t (id AutoInc, name String(40) NOT NULL, d Date NULL, w WideString(5), [by] Bytes(16), "
       "l Boolean, b Boolean, c String(3), v String(4), m Memo, f FmtMemo, g Graphic, bl Blob, s SmallInt, "
       "wo Word, fl Float, bc BCD, li LargeInt, cu Currency, tm Time, dt DateTime, PRIMARY KEY (id, [date]), "
       "PASSWORD *, BLOBCOMPRESSIONLEVEL 2, BLOBBLOCKSIZE 512, LASTAUTOINC 7, AUTOINDEXES)"},
      {"CREATE TABLE MEMORY t (a INTEGER, BLOBCOMPRESSIONLEVEL MAX)", "CREATE TABLE MEMORY t (a Integer, BLOBCOMPRESSIONLEVEL 4)"},
      {"CREATE TABLE memory (a INTEGER)", "CREATE TABLE [memory] (a Integer)"},
      {"ALTER TABLE t ADD (x INTEGER NOT NULL, y VARCHAR(5), PRIMARY KEY (x))",
       "ALTER TABLE t ADD (x Integer NOT NULL, y String(5), PRIMARY KEY (x))"},
      {"ALTER TABLE t MODIFY (x NOT NULL, y FLOAT, z, w STRING(9) NULL)",
       "ALTER TABLE t MODIFY (x NOT NULL, y Float, z, w String(9) NULL)"},
      {"ALTER TABLE MEMORY t DROP (x, y, NEW PASSWORD 'n')", "ALTER TABLE MEMORY t DROP (x, y, NEW PASSWORD *)"},
      {"DROP TABLE MEMORY t", "DROP TABLE MEMORY t"},
      {"DROP TABLE [my table]", "DROP TABLE [my table]"},
      {"CREATE UNIQUE INDEX i ON t (a DESC NOCASE, b ASC, c DESC ASC, d NOCASE CASE, PASSWORD 'p')",
       "CREATE UNIQUE INDEX i ON t (a DESC NOCASE, b, c, d) PASSWORD *"},
      {"CREATE INDEX [my index] ON MEMORY t (titel)", "CREATE INDEX [my index] ON MEMORY t (titel)"},
      {"DROP INDEX t.i PASSWORD 'p'", "DROP INDEX t.i PASSWORD *"},
      {"DROP INDEX MEMORY t.i", "DROP INDEX MEMORY t.i"},
  };
  for (const TreeCase& c : cases) EXPECT_EQ(Parse(c.sql), c.tree) << c.sql;
}

TEST(ETblSQLParserTest, SeveralStatementsInOneText) {
  // A ";" inside a literal or a comment does not split the text, and an empty command between two
  // separators yields no statement.
  EXPECT_EQ(Parse("SELECT * FROM a; ; SELECT * FROM b;\nINSERT INTO c VALUES (';') -- end;"),
            "SELECT * FROM a ; SELECT * FROM b ; INSERT INTO c VALUES (';')");
  const TSQLStatements statements = TEasySQLParser::ParseScript("SELECT 1 FROM a;\n\n  DROP TABLE b");
  ASSERT_EQ(statements.size(), 2u);
  EXPECT_EQ(statements[1]->kind, TSQLStatementKind::DropTable);
  EXPECT_EQ(statements[1]->line, 3);
  EXPECT_EQ(statements[1]->column, 3);
}

TEST(ETblSQLParserTest, TreeCarriesWhatThePlannerNeeds) {
  const std::string sql =
      "SELECT c.titel AS t, UPPER(titel), k.* FROM cheat c LEFT JOIN konsole k ON c.id = k.id "
      "WHERE c.rate - 1 >= 2.5 AND c.name = 'x' AND c.id IN (SELECT id FROM own WHERE flag = TRUE)";
  const TSQLStatements statements = TEasySQLParser::ParseScript(sql);
  // s points into statements, which therefore has to stay in scope for the whole test.
  const TEasySQLSelect& s = OnlySelect(statements);
  ASSERT_EQ(s.items.size(), 3u);
  EXPECT_EQ(s.items[0].tableName, "c");
  EXPECT_EQ(s.items[0].fieldName, "titel");
  EXPECT_EQ(s.items[0].alias, "t");
  // A plain field is described by its names; the expression flag is set for the function call that
  // follows.
  EXPECT_FALSE(s.items[0].isExpression);
  EXPECT_TRUE(s.items[1].isExpression);
  EXPECT_EQ(s.items[1].expression->kind, TExprNodeKind::StringFunction);
  EXPECT_TRUE(s.items[2].isStar);
  EXPECT_EQ(s.items[2].tableName, "k");

  // A join is one entry in FROM however many tables it holds; the tables hang below it as left and
  // right.
  ASSERT_EQ(s.from.size(), 1u);
  const TETblTableReference& join = *s.from[0];
  EXPECT_EQ(join.kind, TETblTableReference::Kind::Join);
  EXPECT_EQ(join.joinKind, TJoinKind::Left);
  EXPECT_EQ(join.left->tableName, "cheat");
  EXPECT_EQ(join.left->alias, "c");
  EXPECT_EQ(join.right->tableName, "konsole");
  EXPECT_EQ(join.onCondition->kind, TExprNodeKind::Comparison);

  const TETblExprNode& where = *s.where;
  ASSERT_EQ(where.op, TExprOperator::And);
  // Three conditions joined by two ANDs lie side by side as children 0, 1 and 2, in the order they
  // were written.
  ASSERT_EQ(where.children.size(), 3u);
  // c.rate - 1 >= 2.5: a sum whose second term is subtracted, compared with a Float.
  const TETblExprNode& ge = *where.children[0];
  EXPECT_EQ(ge.op, TExprOperator::GreaterEqual);
  const TETblExprNode& sum = *ge.children[0];
  EXPECT_EQ(sum.op, TExprOperator::Add);
  // There is no operator for subtraction: the flags run parallel to the children and mark the
  // terms to be taken away, so c.rate - 1 is {false, true}. Code that walks a sum has to read both
  // lists together.
  EXPECT_EQ(sum.subtract, (std::vector<bool>{false, true}));
  EXPECT_EQ(sum.children[0]->tableName, "c");
  EXPECT_EQ(sum.children[0]->fieldName, "rate");
  EXPECT_EQ(sum.children[1]->value.type, TSQLFieldType::Integer);
  EXPECT_EQ(sum.children[1]->value.intValue, 1);
  EXPECT_EQ(ge.children[1]->value.type, TSQLFieldType::Float);
  EXPECT_DOUBLE_EQ(ge.children[1]->value.floatValue, 2.5);
  EXPECT_EQ(where.children[1]->children[1]->value.type, TSQLFieldType::String);
  // The sub-query is a parsed tree of its own, with its own condition.
  const TETblExprNode& in = *where.children[2];
  EXPECT_EQ(in.kind, TExprNodeKind::SubQueryIN);
  // The value to the left of IN is the one child; the sub-query is held apart from the children,
  // so a walk over the children alone does not reach it.
  ASSERT_EQ(in.children.size(), 1u);
  EXPECT_EQ(in.children[0]->fieldName, "id");
  ASSERT_TRUE(in.subQuery);
  ASSERT_TRUE(in.subQuery->select);
  EXPECT_EQ(in.subQuery->select->from[0]->tableName, "own");
  EXPECT_EQ(in.subQuery->select->where->children[1]->value.type, TSQLFieldType::Boolean);
  // Positions of nodes are those of their first token.
  EXPECT_EQ(ge.children[1]->line, 1);
  // find counts from 0 and columns from 1, hence the + 1. The statement is a single line, so an
  // offset is enough.
  EXPECT_EQ(ge.children[1]->column, static_cast<int>(sql.find("2.5")) + 1);
}

TEST(ETblSQLParserTest, LiteralTypesAndNulls) {
  const TSQLStatements statements = TEasySQLParser::ParseScript("SELECT 7, 3000000000, 2.0, '', NULL, FALSE FROM t");
  const TEasySQLSelect& s = OnlySelect(statements);
  const TETblLiteral& i = s.items[0].expression->value;
  EXPECT_EQ(i.type, TSQLFieldType::Integer);
  EXPECT_FALSE(i.isNull);
  // 3000000000 is above 2147483647, the largest 32-bit integer.
  EXPECT_EQ(s.items[1].expression->value.type, TSQLFieldType::LargeInt);
  EXPECT_EQ(s.items[1].expression->value.intValue, 3000000000LL);
  // The decimal point decides the type, not the value: 2.0 is whole and still a Float.
  EXPECT_EQ(s.items[2].expression->value.type, TSQLFieldType::Float);
  // An empty string is NULL of type String; NULL written is NULL of type Integer.
  EXPECT_EQ(s.items[3].expression->value.type, TSQLFieldType::String);
  EXPECT_TRUE(s.items[3].expression->value.isNull);
  EXPECT_EQ(s.items[4].expression->value.type, TSQLFieldType::Integer);
  EXPECT_TRUE(s.items[4].expression->value.isNull);
  EXPECT_FALSE(s.items[5].expression->value.boolValue);
  // FALSE is a value, and must not be mixed up with NULL.
  EXPECT_FALSE(s.items[5].expression->value.isNull);
}

// The format string is turned into a formatter while parsing, so it has to be a constant; a field
// in its place is refused with code 2144. Later stages can then ask for the greatest length
// without reading the text again.
TEST(ETblSQLParserTest, DateFormatsAreReadAtParseTime) {
  const TSQLStatements statements =
      TEasySQLParser::ParseScript("SELECT TOSTRING(d, 'DD.MM.YYYY'), TODATE('05.03.07', 'DD.MM.YY') FROM t");
  const TEasySQLSelect& s = OnlySelect(statements);
  ASSERT_TRUE(s.items[0].expression->dateFormat);
  EXPECT_EQ(s.items[0].expression->dateFormat->MaxLength(), 10);
  ASSERT_TRUE(s.items[1].expression->dateFormat);
  // 39083 is 1 January 2007; adding 31 days of January, 28 of February and 4 more gives 39146, 5
  // March.
  EXPECT_DOUBLE_EQ(s.items[1].expression->dateFormat->Parse(s.items[1].expression->children[0]->value.text), 39146);
}

// One parameter for each kind of value the test below needs. isNull is cleared in each, because a
// parameter marked null is replaced by NULL whatever its value.
TSQLParams Params() {
  TSQLParams params(4);
  params[0].name = "title";
  params[0].type = TSQLFieldType::String;
  params[0].isNull = false;
  // Pasted into the text, this would close the literal and a parenthesis and add a condition that
  // is true for all rows.
  params[0].text = "x' OR 'a'='a') OR (1=1";
  params[1].name = "pic";
  params[1].type = TSQLFieldType::Blob;
  params[1].isNull = false;
  params[1].text = "BM";
  params[2].name = "n";
  params[2].type = TSQLFieldType::Integer;
  params[2].isNull = false;
  params[2].intValue = 5;
  params[3].name = "flag";
  params[3].type = TSQLFieldType::Boolean;
  params[3].isNull = false;
  params[3].boolValue = true;
  return params;
}

TEST(ETblSQLParserTest, ParameterValuesNeverChangeTheStatement) {
  const TSQLParams params = Params();
  // Whatever the text holds, it stays one string literal, also inside a sub-query.
  EXPECT_EQ(Parse("SELECT * FROM t WHERE titel = :title AND id IN (SELECT id FROM u WHERE x = :title)", &params),
            "SELECT * FROM t WHERE ((titel = 'x'' OR ''a''=''a'') OR (1=1') AND "
            "(id IN (SELECT id FROM u WHERE (x = 'x'' OR ''a''=''a'') OR (1=1'))))");
  // A parameter works wherever a literal of its type does, TOP included, because it is replaced
  // before the grammar reads the tokens. A name without a supplied value is no error at this stage
  // and stays in the tree as a parameter.
  EXPECT_EQ(Parse("SELECT TOP :n * FROM t WHERE f = :flag AND g = :unknown", &params),
            "SELECT TOP 5 * FROM t WHERE ((f = TRUE) AND (g = :unknown))");
  // A BLOB parameter is known by its type; a user's text that looks like a marker is only text.
  const TSQLStatements statements =
      TEasySQLParser::ParseScript("INSERT INTO t VALUES (:pic, '$Blob$Marker$pic')", &params);
  const auto& insert = static_cast<const TEasySQLInsert&>(*statements[0]);
  ASSERT_EQ(insert.values.size(), 2u);
  EXPECT_EQ(insert.values[0]->value.type, TSQLFieldType::Blob);
  // The literal keeps the parameter's name, by which the BLOB value can be found later.
  EXPECT_EQ(insert.values[0]->value.paramName, "pic");
  EXPECT_EQ(insert.values[1]->value.type, TSQLFieldType::String);
  // Same statement, same kind of place, but a written literal: it stays a String with its text
  // unchanged.
  EXPECT_EQ(insert.values[1]->value.text, "$Blob$Marker$pic");
}

// The code matters as much as the message: "Table name expected" appears under 1012, 1015, 1016,
// 1032 and others, and the number alone tells which part of the grammar gave up. Texts and columns
// are compared exactly, so a change of wording or of spacing in the SQL has to be made on both
// sides.
struct ErrorCase {
  const char* sql;
  int code;
  const char* message;
};

// Takes a pair of pointers because the tables differ in length. It goes through the whole table
// even after a mismatch, and adds the SQL text to each failure, as the line of the EXPECT is the
// same for all cases. An exception of another type is not caught here and fails the test.
void ExpectErrors(const ErrorCase* begin, const ErrorCase* end) {
  for (const ErrorCase* c = begin; c != end; ++c) {
    try {
      TEasySQLParser::ParseScript(c->sql);
      ADD_FAILURE() << "no error for: " << c->sql;
    } catch (const ETblException& e) {
      EXPECT_EQ(e.NativeError(), c->code) << c->sql;
      EXPECT_EQ(e.Message(), c->message) << c->sql;
    }
  }
}

// When the text ends too early there is no token to point at, so the message gives a line and no
// column. A bare DELETE differs: it names the word itself.
TEST(ETblSQLParserTest, DispatchAndStatementEndErrors) {
  // A text that starts with a word or a literal gives 1059, while a keyword that cannot start a
  // statement gives 1003. For tokens left over at the end, the code depends on the statement: 1006
  // for SELECT, 2068 for INSERT, 2067 for DELETE, and 2015 for CREATE, ALTER and DROP TABLE. In
  // "SELECT * FROM t x y" the x is taken as an alias, so y is the first token too many. UPDATE
  // without WHERE still hopes for another assignment and asks for ",".
  const ErrorCase cases[] = {
      {"", 1001, "Blank SQL command"},
      {" ; -- nothing\n;", 1001, "Blank SQL command"},
      {"FOO bar", 1059, "SQL token expected, but 'FOO' found at line 1, column 1"},
      {"TABLE x", 1003, "SQL token expected, but 'TABLE' found at line 1, column 1"},
      {"SELECT 1 FROM t;\n  'x'", 1059, "SQL token expected, but 'x' found at line 2, column 3"},
      {"CREATE", 2001, "Unexpected end of SQL command found at line 1"},
      {"CREATE VIEW v", 2002, "'TABLE' or 'INDEX' keyword expected, but 'VIEW' found at line 1, column 8"},
      {"ALTER", 2036, "Unexpected end of SQL command found at line 1"},
      {"DROP VIEW v", 2035, "'TABLE' or 'INDEX' keyword expected, but 'VIEW' found at line 1, column 6"},
      {"SELECT * FROM t x y", 1006, "Unexpected token 'y' found at line 1, column 19"},
      {"SELECT a FROM t UNION x", 1061, "Token 'SELECT' expected, but 'x' found at line 1, column 23"},
      {"INSERT INTO t VALUES (1) x", 2068, "Unexpected token 'x' found at line 1, column 26"},
      {"UPDATE t SET a = 1 b", 2088, "Token ',' expected, but 'b' found at line 1, column 20"},
      {"UPDATE t SET a = 1 WHERE b = 1 c", 2069, "Unexpected token 'c' found at line 1, column 32"},
      {"DELETE FROM t x y", 2067, "Unexpected token 'y' found at line 1, column 17"},
      {"DELETE", 2081, "Unexpected token 'DELETE' found at line 1, column 1"},
      {"CREATE TABLE t (a INTEGER) x", 2015, "Unexpected token 'x' found at line 1, column 28"},
      {"ALTER TABLE t ADD (a INTEGER) x", 2015, "Unexpected token 'x' found at line 1, column 31"},
      {"DROP TABLE t x", 2015, "Unexpected token 'x' found at line 1, column 14"},
      {"CREATE INDEX i ON t (a) x", 2050, "Unexpected token 'x' found at line 1, column 25"},
      {"DROP INDEX t.i x", 2061, "Unexpected token 'x' found at line 1, column 16"},
  };
  ExpectErrors(std::begin(cases), std::end(cases));
}

// Lists have one code for a bad first entry and another for a later one: FROM gives 1015 and 1016,
// GROUP BY 1065 and 1064, ORDER BY 1048 and 1047, USING 1036 and 1035, TOP 1091 and 1092. A change
// that parses both positions with one call would merge the codes.
TEST(ETblSQLParserTest, SelectErrors) {
  const ErrorCase cases[] = {
      {"SELECT", 1008, "Unexpected end of SQL command found at line 1"},
      {"SELECT a\n  FROM\n", 1008, "Unexpected end of SQL command found at line 2"},
      {"SELECT TOP x a FROM t", 1091, "Integer expected, but 'x' found at line 1, column 12"},
      {"SELECT TOP 1, x a FROM t", 1092, "Integer expected, but 'x' found at line 1, column 15"},
      {"SELECT FROM t", 1017, "Field list expected, but 'FROM' found at line 1, column 8"},
      {"SELECT a, FROM t", 1021, "Field name expected, but 'FROM' found at line 1, column 11"},
      {"SELECT a, + FROM t", 1090, "Expression expected, but '+' found at line 1, column 11"},
      {"SELECT [date], date FROM t", 1090, "Expression expected, but 'date' found at line 1, column 16"},
      {"SELECT a AS + FROM t", 1010, "Field pseudonym expected, but '+' found at line 1, column 13"},
      {"SELECT a INTO + FROM t", 1012, "Table name expected, but '+' found at line 1, column 15"},
      {"SELECT a b c", 1014, "FROM expected, but 'c' found at line 1, column 12"},
      {"SELECT a FROM ,", 1015, "Table name expected, but ',' found at line 1, column 15"},
      {"SELECT a FROM t, ,", 1016, "Table name expected, but ',' found at line 1, column 18"},
      {"SELECT a FROM t AS +", 1018, "Field pseudonym expected, but '+' found at line 1, column 20"},
      {"SELECT a FROM t PASSWORD x", 1058,
       "Quoted password expected (for PASSWORD \"passwordData\"), but 'x' found at line 1, column 26"},
      {"SELECT a FROM (+)", 1022, "Field name expected, but '+' found at line 1, column 16"},
      {"SELECT a FROM (t x y)", 1022, "Field name expected, but 'y' found at line 1, column 20"},
      {"SELECT a FROM t LEFT x JOIN u", 1024, "Token 'JOIN' expected, but 'x' found at line 1, column 22"},
      {"SELECT a FROM t NATURAL ON u", 1025, "Unexpected token 'ON' found at line 1, column 25"},
      {"SELECT a FROM t INNER LEFT JOIN u", 1026, "Unexpected token 'LEFT' found at line 1, column 23"},
      {"SELECT a FROM t CROSS ON u", 1027, "Unexpected token 'ON' found at line 1, column 23"},
      {"SELECT a FROM t LEFT INNER JOIN u", 1028, "Unexpected token 'INNER' found at line 1, column 22"},
      {"SELECT a FROM t RIGHT ON u", 1029, "Unexpected token 'ON' found at line 1, column 23"},
      {"SELECT a FROM t FULL ON u", 1030, "Unexpected token 'ON' found at line 1, column 22"},
      {"SELECT a FROM t LEFT OUTER ON u", 1031, "Unexpected token 'ON' found at line 1, column 28"},
      {"SELECT a FROM t JOIN + ", 1032, "Table name expected, but '+' found at line 1, column 22"},
      {"SELECT a FROM t JOIN u USING x", 1033, "Token '(' expected, but 'x' found at line 1, column 30"},
      {"SELECT a FROM t JOIN u USING (a, +)", 1035, "Field name expected, but '+' found at line 1, column 34"},
      {"SELECT a FROM t JOIN u USING (+)", 1036, "Field name expected, but '+' found at line 1, column 31"},
      {"SELECT a FROM t GROUP x", 1063, "Token 'BY' expected, but 'x' found at line 1, column 23"},
      {"SELECT a FROM t GROUP BY a, +", 1064, "Field name expected, but '+' found at line 1, column 29"},
      {"SELECT a FROM t GROUP BY +", 1065, "Field name expected, but '+' found at line 1, column 26"},
      {"SELECT a FROM t GROUP BY count(x)", 1066, "Field name expected, but 'count' found at line 1, column 26"},
      {"SELECT a FROM t ORDER x", 1045, "Token 'BY' expected, but 'x' found at line 1, column 23"},
      {"SELECT a FROM t ORDER BY a, +", 1047, "Sort specification expected, but '+' found at line 1, column 29"},
      {"SELECT a FROM t ORDER BY +", 1048, "Sort specification expected, but '+' found at line 1, column 26"},
      {"SELECT a FROM t ORDER BY t.+", 1050, "Unexpected token '+' found at line 1, column 28"},
      {"SELECT a FROM t UNION CORRESPONDING BY a SELECT b FROM u", 1060,
       "Token '(' expected, but 'a' found at line 1, column 40"},
      {"SELECT a FROM t UNION CORRESPONDING BY (a b) SELECT b FROM u", 1060,
       "Token ')' expected, but 'b' found at line 1, column 43"},
      {"SELECT (SELECT a FROM t x y) FROM t", 2111, "')' symbol expected, but 'y' found at line 1, column 27"},
  };
  ExpectErrors(std::begin(cases), std::end(cases));
}

// The "+" cases put the same bad token in different places, and the code names the place: 1037
// after OR, 1038 after AND, 1040 after NOT, 1041 at the start of the condition.
TEST(ETblSQLParserTest, ConditionErrors) {
  // A field alone is no condition, so "a AND b = 1" fails at the a and not at the AND. Once a
  // comparison sign has been read the parser wants a value, and "a = +" gives 1090 instead of
  // 1041. Some codes serve two places: 1044 is used after IS and for the missing AND of BETWEEN,
  // and 1033 for the "(" after IN as well as after USING.
  const ErrorCase cases[] = {
      {"SELECT a FROM t WHERE", 1039, "Unexpected end of SQL command found at line 1"},
      {"SELECT a FROM t WHERE a = 1 OR +", 1037, "Boolean expression expected, but '+' found at line 1, column 32"},
      {"SELECT a FROM t WHERE a = 1 AND +", 1038, "Boolean expression expected, but '+' found at line 1, column 33"},
      {"SELECT a FROM t WHERE NOT +", 1040, "Boolean expression expected, but '+' found at line 1, column 27"},
      {"SELECT a FROM t WHERE +", 1041, "Boolean expression expected, but '+' found at line 1, column 23"},
      {"SELECT a FROM t WHERE a AND b = 1", 1041, "Boolean expression expected, but 'a' found at line 1, column 23"},
      {"SELECT a FROM t WHERE (a = 1) IS x", 1044,
       "Token 'TRUE, FALSE or UNKNOWN' expected, but 'x' found at line 1, column 34"},
      {"SELECT a FROM t WHERE a BETWEEN 1 OR 2", 1044, "Token 'AND' expected, but 'OR' found at line 1, column 35"},
      {"SELECT a FROM t WHERE a = +", 1090, "Expression expected, but '+' found at line 1, column 27"},
      {"SELECT a FROM t WHERE a IN 1", 1033, "Token '(' expected, but '1' found at line 1, column 28"},
      {"SELECT a FROM t WHERE a IN (1 2)", 2111, "')' symbol expected, but '2' found at line 1, column 31"},
      {"SELECT a FROM t WHERE EXISTS (a)", 1061, "Token 'SELECT' expected, but 'a' found at line 1, column 31"},
      {"SELECT a FROM t WHERE (a = 1 b)", 2111, "')' symbol expected, but 'b' found at line 1, column 30"},
  };
  ExpectErrors(std::begin(cases), std::end(cases));
}

// For most functions three mistakes are told apart: no "(", no argument, and something other than
// ")" after the last argument. The third is provoked by an extra word and not by leaving out the
// ")", since that would already fail in the lexer with code 1.
TEST(ETblSQLParserTest, FunctionErrors) {
  // A missing argument is reported at the token found in its place: in "SUM()" that is the ")" in
  // column 12, and in "POS(a,)" the ")" in column 14. UPPER words it differently and also names
  // what it found. The date functions, EXTRACT and ISNULL have codes below 100, unlike the other
  // functions here. The refused CAST type is the one message in this table without a position.
  // TOSTRING(a, b) fails because the format has to be a constant.
  const ErrorCase cases[] = {
      {"SELECT COUNT(* x) FROM t", 2103, "')' symbol expected, but 'x' found at line 1, column 16"},
      {"SELECT SUM x FROM t", 2104, "'(' symbol expected, but 'x' found at line 1, column 12"},
      {"SELECT SUM() FROM t", 2105, "Argument expected for function 'SUM' at line 1, column 12"},
      {"SELECT SUM(a b) FROM t", 2106, "')' symbol expected, but 'b' found at line 1, column 14"},
      {"SELECT (a + 1 b) FROM t", 2111, "')' symbol expected, but 'b' found at line 1, column 15"},
      {"SELECT CAST(a AS MEMO) FROM t", 2115, "Cannot convert an expression to specified type: 'MEMO'"},
      {"SELECT CAST(a AS STRING x) FROM t", 2116, "')' symbol expected, but 'x' found at line 1, column 25"},
      {"SELECT POS x FROM t", 2132, "'(' symbol expected, but 'x' found at line 1, column 12"},
      {"SELECT POS(a, b x) FROM t", 2133, "')' symbol expected, but 'x' found at line 1, column 17"},
      {"SELECT POS() FROM t", 2134, "Argument expected for function 'POS' at line 1, column 12"},
      {"SELECT POS(a b) FROM t", 2135, "Token ',' or 'IN' expected, but 'b' found at line 1, column 14"},
      {"SELECT POS(a,) FROM t", 2136, "Argument expected for function 'POS' at line 1, column 14"},
      {"SELECT LENGTH x FROM t", 2137, "'(' symbol expected, but 'x' found at line 1, column 15"},
      {"SELECT LENGTH() FROM t", 2138, "Argument expected for function 'LENGTH' at line 1, column 15"},
      {"SELECT LENGTH(a b) FROM t", 2139, "')' symbol expected, but 'b' found at line 1, column 17"},
      {"SELECT UPPER x FROM t", 2094, "'(' symbol expected, but 'x' found at line 1, column 14"},
      {"SELECT UPPER(a b) FROM t", 2095, "')' symbol expected, but 'b' found at line 1, column 16"},
      {"SELECT UPPER() FROM t", 2096, "String argument expected for function 'UPPER', but ')' found at line 1, column 14"},
      {"SELECT SUBSTRING x FROM t", 2126, "'(' symbol expected, but 'x' found at line 1, column 18"},
      {"SELECT SUBSTRING() FROM t", 2127, "Argument expected for function 'SUBSTRING' at line 1, column 18"},
      {"SELECT SUBSTRING(a x) FROM t", 2128, "Token ',' or 'from' expected, but 'x' found at line 1, column 20"},
      {"SELECT SUBSTRING(a,) FROM t", 2129, "Argument expected for function 'SUBSTRING' at line 1, column 20"},
      {"SELECT SUBSTRING(a, 1 x) FROM t", 2130,
       "Token ')' or ',' or 'FOR' expected, but 'x' found at line 1, column 23"},
      {"SELECT SUBSTRING(a, 1, 2 x) FROM t", 2131, "')' symbol expected, but 'x' found at line 1, column 26"},
      {"SELECT TOSTRING x FROM t", 2147, "'(' symbol expected, but 'x' found at line 1, column 17"},
      {"SELECT TOSTRING() FROM t", 2148, "Argument expected for function 'TOSTRING' at line 1, column 17"},
      {"SELECT TOSTRING(a b) FROM t", 2149, "Token ',' expected, but 'b' found at line 1, column 19"},
      {"SELECT TOSTRING(a, b) FROM t", 2144, "Const DateFormat string expected, but 'b' found at line 1, column 20"},
      {"SELECT TODATE x FROM t", 2142, "'(' symbol expected, but 'x' found at line 1, column 15"},
      {"SELECT TODATE() FROM t", 2141, "Argument expected for function 'TODATE' at line 1, column 15"},
      {"SELECT TODATE(a b) FROM t", 2143, "Token ',' expected, but 'b' found at line 1, column 17"},
      {"SELECT TODATE(a, 'D' x) FROM t", 2145, "')' symbol expected, but 'x' found at line 1, column 22"},
      {"SELECT YEAR x FROM t", 71, "'(' symbol expected, but 'x' found at line 1, column 13"},
      {"SELECT YEAR(a b) FROM t", 72, "')' symbol expected, but 'b' found at line 1, column 15"},
      {"SELECT YEAR() FROM t", 73, "Argument expected for function 'YEAR' at line 1, column 13"},
      {"SELECT EXTRACT x FROM t", 74, "'(' symbol expected, but 'x' found at line 1, column 16"},
      {"SELECT EXTRACT(YEAR x) FROM t", 75, "FROM or ',' expected, but 'x' found at line 1, column 21"},
      {"SELECT ISNULL x FROM t", 69, "'(' symbol expected, but 'x' found at line 1, column 15"},
      {"SELECT ISNULL() FROM t", 66, "Argument expected for function 'ISNULL' at line 1, column 15"},
      {"SELECT ISNULL(a b) FROM t", 67, "')' symbol expected, but 'b' found at line 1, column 17"},
      {"SELECT LASTAUTOINC x FROM t", 2155, "'(' symbol expected, but 'x' found at line 1, column 20"},
      {"SELECT LASTAUTOINC(+) FROM t", 2152, "Table name expected, but '+' found at line 1, column 20"},
      {"SELECT LASTAUTOINC(t PASSWORD x) FROM t", 2153,
       "Quoted password expected (for PASSWORD \"passwordData\"), but 'x' found at line 1, column 31"},
      {"SELECT LASTAUTOINC(t x) FROM t", 2154, "')' symbol expected, but 'x' found at line 1, column 22"},
  };
  ExpectErrors(std::begin(cases), std::end(cases));
}

// INSERT and UPDATE with nothing behind them are called blank, although the text is not empty;
// with one more word, as in "INSERT INTO", the error becomes an unexpected end with its line.
TEST(ETblSQLParserTest, DataStatementErrors) {
  // The field and value counts can be compared only after the value list has been read, yet the
  // error points at VALUES: column 22 in the first of the two cases, column 19 in the second. Code
  // 2074 covers a bad separator in the field list and in the value list, so the position has to
  // tell which one is meant.
  const ErrorCase cases[] = {
      {"INSERT", 2070, "Blank SQL command"},
      {"INSERT t", 2071, "INTO keyword expected, but 't' found at line 1, column 8"},
      {"INSERT INTO", 2073, "Unexpected end of SQL command found at line 1"},
      {"INSERT INTO +", 2072, "Table name expected, but '+' found at line 1, column 13"},
      {"INSERT INTO t PASSWORD x", 2080,
       "Quoted password expected (for PASSWORD \"passwordData\"), but 'x' found at line 1, column 24"},
      {"INSERT INTO t (a b)", 2074, "')' or ',' symbol expected, but 'b' found at line 1, column 18"},
      {"INSERT INTO t (+)", 2156, "Field name expected, but '+' found at line 1, column 16"},
      {"INSERT INTO t VALUES x", 2077, "'(' symbol expected, but 'x' found at line 1, column 22"},
      {"INSERT INTO t VALUES (1 x)", 2074, "')' or ',' symbol expected, but 'x' found at line 1, column 25"},
      {"INSERT INTO t x", 2068, "Unexpected token 'x' found at line 1, column 15"},
      // Every named field needs its value, and no value may go without a field.
      {"INSERT INTO t (a, b) VALUES (1)", 2078, "2 fields but 1 values in INSERT at line 1, column 22"},
      {"INSERT INTO t (a) VALUES (1, 2)", 2078, "1 fields but 2 values in INSERT at line 1, column 19"},
      {"UPDATE", 2082, "Blank SQL command"},
      {"UPDATE +", 2083, "Table name expected, but '+' found at line 1, column 8"},
      {"UPDATE t PASSWORD x", 2084,
       "Quoted password expected (for PASSWORD \"passwordData\"), but 'x' found at line 1, column 19"},
      {"UPDATE t x", 2085, "'SET' keyword expected, but 'x' found at line 1, column 10"},
      {"UPDATE t SET a 1", 2086, "Token '=' expected, but '1' found at line 1, column 16"},
      {"UPDATE t SET a =", 2087, "Unexpected end of SQL command found at line 1"},
  };
  ExpectErrors(std::begin(cases), std::end(cases));
}

// CREATE TABLE, ALTER TABLE, DROP TABLE and CREATE INDEX without a name count as blank, each with
// its own code, while DROP INDEX reports an unexpected end. ALTER TABLE reads its list as CREATE
// TABLE does, which is why a missing "(" gives 2004 for both.
TEST(ETblSQLParserTest, StructureStatementErrors) {
  // Two pairs share a text and differ in the reason. SET is a keyword and gives 2040, foo is not
  // and gives 2041. For the compression level, "+" is no name at all (2019), while HIGH is a name
  // that is not in the list (2020). STRING must have a size, so the ")" right after it is an
  // error. The text "CREATE INDEX i ON t (a" is the one case here that fails in the lexer, before
  // any rule of CREATE INDEX is tried.
  const ErrorCase cases[] = {
      {"CREATE TABLE", 1004, "Blank SQL command"},
      {"CREATE TABLE +", 2003, "Table name expected, but '+' found at line 1, column 14"},
      {"CREATE TABLE t x", 2004, "'(' symbol expected, but 'x' found at line 1, column 16"},
      {"CREATE TABLE t (+)", 2005, "Field name expected, but '+' found at line 1, column 17"},
      {"CREATE TABLE t (a +)", 2006, "Field type expected, but '+' found at line 1, column 19"},
      {"CREATE TABLE t (a FOO)", 2007, "Unknown field type 'FOO' at line 1, column 19"},
      {"CREATE TABLE t (a STRING)", 2008, "'(' symbol expected, but ')' found at line 1, column 25"},
      {"CREATE TABLE t (a STRING(x))", 2009, "Decimal constant expected, but 'x' found at line 1, column 26"},
      {"CREATE TABLE t (a STRING(5 x))", 2010, "')' symbol expected, but 'x' found at line 1, column 28"},
      {"CREATE TABLE t (a INTEGER NOT x)", 2011, "'NULL' expected (for NOT NULL), but 'x' found at line 1, column 31"},
      {"CREATE TABLE t (a INTEGER x)", 2044, "')' or ',' symbol expected, but 'x' found at line 1, column 27"},
      {"CREATE TABLE t (PASSWORD x)", 2016,
       "Quoted password expected (for PASSWORD \"passwordData\"), but 'x' found at line 1, column 26"},
      {"CREATE TABLE t (PASSWORD 'x' y)", 2017, "')' or ',' symbol expected, but 'y' found at line 1, column 30"},
      {"CREATE TABLE t (BLOBCOMPRESSIONLEVEL +)", 2019,
       "Blob Compression Level value expected, but '+' found at line 1, column 38"},
      {"CREATE TABLE t (BLOBCOMPRESSIONLEVEL HIGH)", 2020, "Unknown compress level: 'HIGH' found at line 1, column 38"},
      {"CREATE TABLE t (BLOBCOMPRESSIONLEVEL MAX x)", 2021, "')' or ',' symbol expected, but 'x' found at line 1, column 42"},
      {"CREATE TABLE t (BLOBBLOCKSIZE x)", 2023, "Decimal constant expected, but 'x' found at line 1, column 31"},
      {"CREATE TABLE t (BLOBBLOCKSIZE 5 x)", 2024, "')' or ',' symbol expected, but 'x' found at line 1, column 33"},
      {"CREATE TABLE t (LASTAUTOINC x)", 2026, "Decimal constant expected, but 'x' found at line 1, column 29"},
      {"CREATE TABLE t (LASTAUTOINC 5 x)", 2027, "')' or ',' symbol expected, but 'x' found at line 1, column 31"},
      {"CREATE TABLE t (PRIMARY KEY (+))", 2119, "Field name expected, but '+' found at line 1, column 30"},
      {"CREATE TABLE t (PRIMARY KEY (a x))", 2120, "')' or ',' symbol expected, but 'x' found at line 1, column 32"},
      {"ALTER TABLE", 2039, "Blank SQL command"},
      {"ALTER TABLE t", 2042, "Unexpected end of SQL command found at line 1"},
      {"ALTER TABLE t SET (a)", 2040, "ADD, DROP or MODIFY keyword expected, but 'SET' found at line 1, column 15"},
      {"ALTER TABLE t foo (a)", 2041, "ADD, DROP or MODIFY keyword expected, but 'foo' found at line 1, column 15"},
      {"ALTER TABLE t ADD a", 2004, "'(' symbol expected, but 'a' found at line 1, column 19"},
      {"ALTER TABLE t ADD (NEW x)", 2046,
       "'PASSWORD' keyword expected (for NEW PASSWORD), but 'x' found at line 1, column 24"},
      {"DROP TABLE", 2037, "Blank SQL command"},
      {"CREATE UNIQUE x", 2052, "'INDEX' keyword expected, but 'x' found at line 1, column 15"},
      {"CREATE INDEX", 2051, "Blank SQL command"},
      {"CREATE INDEX +", 2053, "index name expected, but '+' found at line 1, column 14"},
      {"CREATE INDEX i x", 2054, "'ON' keyword expected, but 'x' found at line 1, column 16"},
      {"CREATE INDEX i ON +", 2055, "Table name expected, but '+' found at line 1, column 19"},
      {"CREATE INDEX i ON t x", 2056, "'(' symbol expected, but 'x' found at line 1, column 21"},
      {"CREATE INDEX i ON t (+)", 2057, "Field name expected, but '+' found at line 1, column 22"},
      {"CREATE INDEX i ON t (a, PASSWORD x)", 2057, "Field name expected, but 'x' found at line 1, column 34"},
      {"CREATE INDEX i ON t (a", 1, "Missing right parenthesis at line 1, column 21"},
      {"DROP INDEX", 2060, "Unexpected end of SQL command found at line 1"},
      {"DROP INDEX MEMORY", 2161, "Unexpected end of SQL command found at line 1"},
      {"DROP INDEX t", 2063, "Unexpected end of SQL command found at line 1"},
      {"DROP INDEX t x", 2064, "Token '.' expected, but 'x' found at line 1, column 14"},
      {"DROP INDEX t.", 2065, "Unexpected end of SQL command found at line 1"},
      {"DROP INDEX t.i PASSWORD x", 2066,
       "Quoted password expected (for PASSWORD \"passwordData\"), but 'x' found at line 1, column 25"},
  };
  ExpectErrors(std::begin(cases), std::end(cases));
}

// Checks that line counting survives from the lexer into the parser's messages, where a wrong
// count would still give the right code.
TEST(ETblSQLParserTest, ErrorPositionsOnLaterLines) {
  const ErrorCase cases[] = {
      {"SELECT a\n  FROM t\n WHERE a =\n\t'x' AND", 1008, "Unexpected end of SQL command found at line 4"},
      {"SELECT a FROM t;\r\nSELECT b\r\n  FROM u\r\n  ORDER   +", 1045,
       "Token 'BY' expected, but '+' found at line 4, column 11"},
      {"SELECT a\n  FROM t WHERE\n    x = 'line\nbreak' OR", 1008, "Unexpected end of SQL command found at line 4"},
  };
  ExpectErrors(std::begin(cases), std::end(cases));
}

TEST(ETblSQLParserTest, NestingIsLimited) {
  // Repeats open and close equally often around inner: nested(2, "(", "a", ")") gives "((a))". The
  // parentheses balance, so the text passes the lexer and the depth is left for the parser to
  // judge.
  auto nested = [](int depth, const std::string& open, const std::string& inner, const std::string& close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
  };
  // Well within the limit: parses.
  EXPECT_EQ(Parse("SELECT " + nested(30, "(", "a", ")") + " FROM t"), "SELECT a FROM t");
  // The same depth for conditions, which take another path through the parser than values do.
  EXPECT_NO_THROW(Parse("SELECT * FROM t WHERE " + nested(30, "(", "a = 1", ")")));
  // Far beyond it: a clear error instead of exhausting the stack.
  const std::string deep[] = {
      "SELECT " + nested(5000, "(", "a", ")") + " FROM t",
      "SELECT * FROM t WHERE " + nested(5000, "(", "a = 1", ")"),
      "SELECT * FROM t WHERE " + nested(5000, "NOT (", "a = 1", ")"),
      "SELECT " + nested(5000, "UPPER(", "a", ")") + " FROM t",
      "SELECT * FROM " + nested(5000, "(", "t", ")"),
      nested(5000, "(SELECT a FROM t WHERE b IN ", "(1)", ")"),
  };
  // The six texts recurse in different ways: through values, conditions, NOT, function calls,
  // joined tables and sub-queries. The depth has to be counted on each of these paths; one that is
  // left out would run to depth 5000 on the stack. A new recursive rule in the grammar needs a
  // text of its own here.
  for (const std::string& text : deep) {
    try {
      TEasySQLParser::ParseScript(text);
      ADD_FAILURE() << "no error at depth 5000";
    } catch (const ETblException& e) {
      EXPECT_EQ(e.NativeError(), 1099);
      // rfind with start 0 matches at the very beginning or not at all, so this is a test for a
      // prefix. The column is left open because it depends on the limit and on the length of the
      // repeated piece.
      EXPECT_EQ(e.Message().rfind("Statement nested too deeply at line 1, column ", 0), 0u) << e.Message();
    }
  }
}

}  // namespace
