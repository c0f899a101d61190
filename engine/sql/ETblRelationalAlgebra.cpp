// The relational operators over materialised row sets; see ETblRelationalAlgebra.h.
#include "engine/sql/ETblSQLTypes.h"
#include "engine/sql/ETblRelationalAlgebra.h"

#include <algorithm>
#include <numeric>

#include "engine/platform/ETblExcept.h"
#include "engine/platform/PlatformRandom.h"

namespace {

// These four types are the ones CompareValues orders by their stored bytes instead of passing to
// TETblValue::Compare. Adding a type here changes how sorting, joining, grouping and duplicate
// removal treat it.
bool IsRawType(TSQLFieldType t) {
  return t == TSQLFieldType::Bytes || t == TSQLFieldType::BCD || t == TSQLFieldType::Blob ||
         t == TSQLFieldType::Graphic;
}

// Sign of a - b for ordering: NULL before every value, two NULLs equal. Byte values, which have
// no order of their own, compare by their bytes (DISTINCT and UNION over such columns).
int CompareValues(const TETblValue& a, const TETblValue& b) {
  // The byte path is taken when both sides are raw types; a raw value against any other type goes
  // to Compare below. NULL is settled first, because Text() would otherwise be read for a value
  // that has none.
  if (IsRawType(a.Type()) && IsRawType(b.Type())) {
    if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull() ? 0 : (a.IsNull() ? -1 : 1);
    const int c = a.Text().compare(b.Text());
    return c == 0 ? 0 : (c < 0 ? -1 : 1);
  }
  // RightNull means b alone is NULL, so a sorts after it. Since BothNull gives 0, this is equality
  // for sorting and grouping, not the "=" of SQL: code that must not match NULL with NULL has to
  // drop NULLs first, as PairRows does.
  switch (a.Compare(b)) {
    case TETblCompareResult::Equal:
    case TETblCompareResult::BothNull: return 0;
    case TETblCompareResult::Greater:
    case TETblCompareResult::RightNull: return 1;
    default: return -1;
  }
}

// The first column that differs decides: (1, 5) against (1, 3) on columns 0 and 1 gives 1. With an
// empty column list all rows compare equal, so a sort by it leaves the order alone.
int CompareRows(const TETblResultRow& a, const TETblResultRow& b, const std::vector<size_t>& columns) {
  for (size_t c : columns)
    if (int r = CompareValues(a[c], b[c])) return r;
  return 0;
}

// The list 0 to n-1, for comparing whole rows. RunSelect passes the count of shown columns, which
// keeps hidden ORDER BY values at the end of a row out of the comparison.
std::vector<size_t> AllColumns(size_t n) {
  std::vector<size_t> v(n);
  std::iota(v.begin(), v.end(), size_t{0});
  return v;
}

// Sorts the rows by the columns and keeps the first of each run of equal rows.
void SortDistinct(TETblResultSet& set, const std::vector<size_t>& columns) {
  // std::unique drops only neighbours, so equal rows must be brought together first. The sort is
  // stable, so the row kept from each run is the one that came first in the input. The set is left
  // ordered by these columns.
  std::stable_sort(set.rows.begin(), set.rows.end(),
                   [&](const TETblResultRow& a, const TETblResultRow& b) { return CompareRows(a, b, columns) < 0; });
  set.rows.erase(std::unique(set.rows.begin(), set.rows.end(),
                             [&](const TETblResultRow& a, const TETblResultRow& b) {
                               return CompareRows(a, b, columns) == 0;
                             }),
                 set.rows.end());
}

// A name equal to an earlier column's gets "_" and the smallest free number.
void MakeNamesUnique(std::vector<TETblResultColumn>& columns) {
  // Only earlier columns count as taken, and those already have their final names. For a, a, a_1
  // the second column becomes a_1; the third then clashes with that new name and becomes a_1_1.
  for (size_t i = 0; i < columns.size(); ++i) {
    auto taken = [&](const std::string& n) {
      for (size_t k = 0; k < i; ++k)
        if (SameTextAscii(columns[k].name, n)) return true;
      return false;
    };
    if (!taken(columns[i].name)) continue;
    const std::string base = columns[i].name;
    for (int n = 1;; ++n) {
      const std::string candidate = base + "_" + std::to_string(n);
      if (!taken(candidate)) {
        columns[i].name = candidate;
        break;
      }
    }
  }
}

// The name of a computed column without an alias. Should two draws be the same, MakeNamesUnique
// separates them at the end of RunSelect.
std::string RandomExprName() { return "Expr" + std::to_string(platform::RandomBelow(2147483647u)); }

// The columns of one row set, read from its current row, for expressions.
class TSetRowSource : public TETblRowSource {
 public:
  // Keeps a reference to the column list, not a copy. The list must outlive this object, and
  // column numbers handed out by FindColumns are positions in it, so it must not be reordered
  // while they are in use.
  explicit TSetRowSource(const std::vector<TETblResultColumn>& columns) : columns_(columns) {}
  // Keeps the pointer only. The row must stay in place until the next SetRow, which is why callers
  // working on a local row set nullptr afterwards.
  void SetRow(const TETblResultRow* row) { row_ = row; }

  // A qualifier names a table by its alias or its name. The first of these that finds columns
  // decides: tables with that alias, tables of that name without an alias, tables of that name
  // (so that in "t, t u" the qualifier t names the first table only).
  std::vector<int> FindColumns(std::string_view table, std::string_view field) const override {
    std::vector<int> tiers[3];
    for (size_t i = 0; i < columns_.size(); ++i) {
      const TETblResultColumn& c = columns_[i];
      // A column answers to its present name and also to fieldName. RunSelect renames a column by
      // its alias but leaves fieldName as it was, so both names can find it. An empty fieldName
      // never matches.
      if (!SameTextAscii(field, c.name) && (c.fieldName.empty() || !SameTextAscii(field, c.fieldName))) continue;
      const int n = static_cast<int>(i);
      // An empty qualifier puts every column with the right field name in the first tier, so an
      // unqualified name found in two tables returns two entries. Callers decide what that means:
      // GROUP BY, USING and join keys require exactly one, while select items and ORDER BY take
      // the first.
      if (table.empty() || SameTextAscii(table, c.alias))
        tiers[0].push_back(n);
      else if (SameTextAscii(table, c.tableName))
        tiers[c.alias.empty() ? 1 : 2].push_back(n);
    }
    for (const std::vector<int>& tier : tiers)
      if (!tier.empty()) return tier;
    return {};
  }
  TSQLFieldType ColumnType(int column) const override { return columns_[static_cast<size_t>(column)].type; }
  int ColumnSize(int column) const override { return columns_[static_cast<size_t>(column)].size; }
  void ReadColumn(int column, TETblValue& value) const override {
    // Without a current row a column reads as a NULL of its own type, so an expression can still
    // be evaluated when an aggregate query has no input rows.
    if (!row_) {
      value = TETblValue::Null(ColumnType(column));
      return;
    }
    value = (*row_)[static_cast<size_t>(column)];
  }

 private:
  const std::vector<TETblResultColumn>& columns_;
  const TETblResultRow* row_ = nullptr;
};

// Sub-queries and LASTAUTOINC need the query's context, which the live path does not carry.
bool ContainsSubQuery(const TETblExprNode* n) {
  // Walks the whole tree, since a sub-query may sit at any depth. A null node, such as a missing
  // WHERE, counts as having none.
  if (!n) return false;
  if (n->subQuery || n->kind == TExprNodeKind::System) return true;
  for (const auto& kid : n->children)
    if (ContainsSubQuery(kid.get())) return true;
  return false;
}

// Runs one query tree and returns its rows in memory. Run works from the leaves up: each SELECT
// goes through RunSelect, which gets filtered rows from From, builds the result directly or
// through Group, then removes duplicates, sorts and cuts. SetOperation merges two finished
// results. Expressions that need more than the current row get it from context_.
class TQueryRunner {
 public:
  TQueryRunner(TETblTableSource& tables, TETblQueryContext* outer) : tables_(tables), context_(tables, outer) {}

  TETblResultSet Select(const TEasySQLSelect& s) { return RunSelect(s); }

  // Both operands are complete before they are combined, the left one first. Their rows are then
  // moved into SetOperation, which takes values out of them.
  TETblResultSet Run(const TETblQueryExprNode& node) {
    if (node.kind == TETblQueryExprNode::Kind::Select) return RunSelect(*node.select);
    TETblResultSet left = Run(*node.left);
    TETblResultSet right = Run(*node.right);
    return SetOperation(node, std::move(left), std::move(right));
  }

 private:
  TETblTableSource& tables_;
  TETblExecutionContext context_;

  // ---- FROM ----

  void CollectAliases(const TETblTableReference& ref, std::vector<std::string>& aliases) {
    // A join has no entry of its own here; the tables inside it are visited. One list serves the
    // whole FROM clause, so an alias used in a join also clashes with one after a comma. Tables
    // without an alias are not compared.
    if (ref.kind == TETblTableReference::Kind::Join) {
      CollectAliases(*ref.left, aliases);
      CollectAliases(*ref.right, aliases);
      return;
    }
    if (ref.alias.empty()) return;
    for (const std::string& a : aliases)
      if (SameTextAscii(a, ref.alias))
        throw ETblException(algebra_errors::kDuplicateAlias, "Duplicate table pseudonym '" + ref.alias + "'");
    aliases.push_back(ref.alias);
  }

  // Set by From before it loads a table, and replaced for each SELECT of a set operation. A
  // sub-query gets a runner of its own through ExecuteQuery, so it cannot disturb these needs
  // while the outer SELECT runs.
  TETblTableNeeds needs_;  // of the SELECT being run

  TETblResultSet Reference(const TETblTableReference& ref) {
    if (ref.kind == TETblTableReference::Kind::Table) {
      TETblResultSet set = tables_.LoadTable(ref, needs_);
      // Stamps each column with the table name and alias used in this FROM clause. FindColumns
      // resolves qualifiers from these two, so a table listed twice under different aliases stays
      // distinguishable.
      for (TETblResultColumn& c : set.columns) {
        c.tableName = ref.tableName;
        c.alias = ref.alias;
      }
      return set;
    }
    return Join(ref);
  }

  // Joins the column lists only; the result has no rows yet. Left columns come first, and Joined
  // builds its rows in that same order, so a right column k is found at left count + k.
  static TETblResultSet Combine(const TETblResultSet& left, const TETblResultSet& right) {
    TETblResultSet out;
    out.columns = left.columns;
    out.columns.insert(out.columns.end(), right.columns.begin(), right.columns.end());
    return out;
  }

  // A null l or r stands for the side without a partner and is filled with NULLs of that side's
  // column types. lw must be the number of left columns. Note that right comes before left in the
  // parameter list.
  static TETblResultRow Joined(const TETblResultRow* l, size_t lw, const TETblResultRow* r, const TETblResultSet& right,
                               const TETblResultSet& left) {
    TETblResultRow row;
    row.reserve(lw + right.columns.size());
    for (size_t i = 0; i < lw; ++i) row.push_back(l ? (*l)[i] : TETblValue::Null(left.columns[i].type));
    for (size_t i = 0; i < right.columns.size(); ++i) row.push_back(r ? (*r)[i] : TETblValue::Null(right.columns[i].type));
    return row;
  }

  // The equalities between a column of each side among the conjuncts of a condition, as
  // (left column, right column) pairs.
  static void KeyPairs(const TETblExprNode* n, const TSetRowSource& left, const TSetRowSource& right,
                       std::vector<std::pair<size_t, size_t>>& pairs) {
    if (!n) return;
    // Only AND is descended, because each of its parts must hold for a row to pass. From "a.x =
    // b.y AND a.z > 3" the pair (x, y) is taken and the rest is left to the full test of the
    // condition. An equality under OR gives no pair, as rows may pass without it.
    if (n->kind == TExprNodeKind::Boolean && n->op == TExprOperator::And) {
      for (const auto& kid : n->children) KeyPairs(kid.get(), left, right, pairs);
      return;
    }
    if (n->kind != TExprNodeKind::Comparison || n->op != TExprOperator::Equal || n->children.size() != 2) return;
    const TETblExprNode* a = n->children[0].get();
    const TETblExprNode* b = n->children[1].get();
    if (a->kind != TExprNodeKind::Field || b->kind != TExprNodeKind::Field) return;
    // Accepts a field only when it names exactly one column of that side. An ambiguous or absent
    // name yields no key.
    auto one = [](const TSetRowSource& s, const TETblExprNode* f, size_t& at) {
      const auto found = s.FindColumns(f->tableName, f->fieldName);
      if (found.size() != 1) return false;
      at = static_cast<size_t>(found[0]);
      return true;
    };
    size_t l = 0, r = 0;
    // Tries the fields as written, then swapped, so "b.y = a.x" gives the same (left, right) pair
    // as "a.x = b.y". Two fields of the same side give none unless they also resolve on the other.
    if ((one(left, a, l) && one(right, b, r)) || (one(left, b, l) && one(right, a, r))) pairs.push_back({l, r});
  }

  // Calls pair(left row, right row) for every pair of rows whose keys are equal (no key NULL),
  // in left-row order; every pair of rows when there are no keys. The right rows are sorted by
  // their keys once, and each left row finds its partners by binary search.
  template <typename Pair>
  static void PairRows(const TETblResultSet& left, const TETblResultSet& right,
                       const std::vector<std::pair<size_t, size_t>>& keys, Pair pair) {
    // No keys means a full product: 100 rows against 200 make 20000 calls of pair. This is what
    // CROSS, a NATURAL join without common names and comma tables without a linking equality come
    // to.
    if (keys.empty()) {
      for (size_t i = 0; i < left.rows.size(); ++i)
        for (size_t k = 0; k < right.rows.size(); ++k) pair(i, k);
      return;
    }
    // Sorts row numbers rather than rows, so the numbers passed to pair still index right.rows.
    // Rows with a NULL in any key are left out here, because CompareValues would take two NULLs as
    // equal.
    std::vector<size_t> order;
    for (size_t k = 0; k < right.rows.size(); ++k) {
      bool null = false;
      for (const auto& kp : keys) null = null || right.rows[k][kp.second].IsNull();
      if (!null) order.push_back(k);
    }
    auto compare = [&](const TETblResultRow& l, const TETblResultRow& r) {
      for (const auto& [lc, rc] : keys)
        if (int c = CompareValues(l[lc], r[rc])) return c;
      return 0;
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
      for (const auto& kp : keys)
        if (int c = CompareValues(right.rows[x][kp.second], right.rows[y][kp.second])) return c < 0;
      return false;
    });
    for (size_t i = 0; i < left.rows.size(); ++i) {
      const TETblResultRow& l = left.rows[i];
      bool null = false;
      for (const auto& kp : keys) null = null || l[kp.first].IsNull();
      // A left row with a NULL key gets no partner. For a LEFT or FULL join it still appears,
      // since Join adds unmatched rows afterwards.
      if (null) continue;
      // Finds the first right row whose key is not below the left one, relying on the sort above.
      // With right keys 1, 2, 2, 5 a left 2 lands on the second entry and the loop below collects
      // both 2s; a left 3 lands on 5 and collects nothing.
      auto lo = std::partition_point(order.begin(), order.end(), [&](size_t k) { return compare(l, right.rows[k]) > 0; });
      std::vector<size_t> partners;
      for (auto it = lo; it != order.end() && compare(l, right.rows[*it]) == 0; ++it) partners.push_back(*it);
      std::sort(partners.begin(), partners.end());  // right rows in their own order
      for (size_t k : partners) pair(i, k);
    }
  }

  // Either side may itself be a join, so this recurses through Reference until it reaches tables.
  // Keys narrow the candidate pairs, the ON condition decides on each, and the matched flags then
  // show which rows an outer join must pad.
  TETblResultSet Join(const TETblTableReference& ref) {
    TETblResultSet left = Reference(*ref.left);
    TETblResultSet right = Reference(*ref.right);
    TETblResultSet out = Combine(left, right);
    const size_t lw = left.columns.size();
    TSetRowSource ls(left.columns), rs(right.columns);
    // Key pairs: those of NATURAL or USING, else the equalities of ON between the two sides.
    std::vector<std::pair<size_t, size_t>> keys;
    if (ref.natural) {
      // Each left column pairs with the first right column of the same name, ignoring case. If no
      // name is shared, keys stays empty and PairRows yields every pair.
      for (size_t i = 0; i < lw; ++i)
        for (size_t k = 0; k < right.columns.size(); ++k)
          if (SameTextAscii(left.columns[i].name, right.columns[k].name)) {
            keys.push_back({i, k});
            break;
          }
    } else {
      for (const std::string& name : ref.usingFields) {
        // The name must be unambiguous on both sides. On a left side that is already a join, a
        // name held by two of its tables gives two matches and raises the error.
        const auto l = ls.FindColumns({}, name), r = rs.FindColumns({}, name);
        if (l.size() != 1 || r.size() != 1)
          throw ETblException(20, "Invalid field. Table name = '" + ref.left->tableName + "', FieldName = '" + name +
                                      "', i = 0, FieldExists = " + std::to_string(l.size()));
        keys.push_back({static_cast<size_t>(l[0]), static_cast<size_t>(r[0])});
      }
    }
    const bool cross = ref.joinKind == TJoinKind::Cross;
    if (!cross && !ref.natural && ref.usingFields.empty()) {
      // An ON condition needs at least one equality between the two sides at its top level or
      // under AND. "ON a.x > b.y" alone, or an equality under OR, leaves keys empty and raises the
      // error.
      KeyPairs(ref.onCondition.get(), ls, rs, keys);
      if (keys.empty()) throw ETblException(algebra_errors::kJoinKeysMissing, "Array is empty. ItemCount = 0");
    }
    if (cross) keys.clear();
    TSetRowSource combined(out.columns);
    // The whole ON condition is tested again on each pair, because the keys cover only its plain
    // equalities. For CROSS the expression is given no tree.
    TETblBoundExpression on(cross ? nullptr : ref.onCondition.get());
    on.Bind(&combined, &context_);
    std::vector<bool> leftMatched(left.rows.size(), false), rightMatched(right.rows.size(), false);
    PairRows(left, right, keys, [&](size_t i, size_t k) {
      TETblResultRow row = Joined(&left.rows[i], lw, &right.rows[k], right, left);
      if (!on.IsEmpty()) {
        combined.SetRow(&row);
        const bool ok = on.IsTrue();
        // row is local and is moved into the result below, so the source must not go on pointing
        // at it.
        combined.SetRow(nullptr);
        if (!ok) return;
      }
      // Flags are set only after ON has passed. A left row whose keys match but whose other
      // conditions fail for every partner therefore counts as unmatched and is padded in an outer
      // join.
      leftMatched[i] = rightMatched[k] = true;
      out.rows.push_back(std::move(row));
    });
    // The rows without a partner, padded with NULLs, after the joined rows.
    if (ref.joinKind == TJoinKind::Left || ref.joinKind == TJoinKind::Full)
      for (size_t i = 0; i < left.rows.size(); ++i)
        if (!leftMatched[i]) out.rows.push_back(Joined(&left.rows[i], lw, nullptr, right, left));
    // FULL runs both loops, so its result holds the matched pairs, then the left rows without
    // partner, then the right ones.
    if (ref.joinKind == TJoinKind::Right || ref.joinKind == TJoinKind::Full)
      for (size_t k = 0; k < right.rows.size(); ++k)
        if (!rightMatched[k]) out.rows.push_back(Joined(nullptr, lw, &right.rows[k], right, left));
    return out;
  }

  // Every FROM reference combined; comma-separated ones as a product filtered by WHERE.
  TETblResultSet From(const TEasySQLSelect& s) {
    // Aliases are checked before any table is loaded, so a duplicate raises its error without
    // reading data.
    std::vector<std::string> aliases;
    for (const auto& ref : s.from) CollectAliases(*ref, aliases);
    needs_ = StatementNeeds(s);
    // WHERE is handed to the loader only when a single plain table is read; with more tables it
    // may name columns the loaded one lacks. The condition is still tested in full below, so the
    // result does not depend on the loader using it.
    if (s.from.size() == 1 && s.from[0]->kind == TETblTableReference::Kind::Table && !ContainsSubQuery(s.where.get()))
      needs_.where = s.where.get();
    TETblResultSet set = Reference(*s.from[0]);
    // Tables are added left to right, each step linking the rows built so far with the next table.
    // For "a, b, c WHERE a.x = b.x AND b.y = c.y" the first step uses x as key and the second uses
    // y, which avoids building the full product.
    for (size_t i = 1; i < s.from.size(); ++i) {
      // Pairs of rows that the equalities of WHERE between the two sides allow; WHERE as a whole
      // is tested below.
      TETblResultSet right = Reference(*s.from[i]);
      TETblResultSet out = Combine(set, right);
      std::vector<std::pair<size_t, size_t>> keys;
      KeyPairs(s.where.get(), TSetRowSource(set.columns), TSetRowSource(right.columns), keys);
      PairRows(set, right, keys, [&](size_t l, size_t r) {
        out.rows.push_back(Joined(&set.rows[l], set.columns.size(), &right.rows[r], right, set));
      });
      set = std::move(out);
    }
    if (s.where) {
      TSetRowSource rows(set.columns);
      TETblBoundExpression where(s.where.get());
      where.Bind(&rows, &context_);
      // Passing rows are moved, not copied. The source then points at an emptied row, but it is
      // set to the next row before anything reads it again.
      std::vector<TETblResultRow> kept;
      for (TETblResultRow& row : set.rows) {
        rows.SetRow(&row);
        if (where.IsTrue()) kept.push_back(std::move(row));
      }
      set.rows = std::move(kept);
    }
    return set;
  }

  // ---- SELECT ----

  struct Item {
    // An item of kind Columns comes from a star and fills several result columns, while the other
    // two kinds fill one. An item's index is therefore not the index of its result column.
    enum class Kind { Columns, Column, Computed } kind;
    std::vector<size_t> columns;  // Columns: the source columns; Column: one
    std::unique_ptr<TETblBoundExpression> expr;
  };

  TETblResultSet RunSelect(const TEasySQLSelect& s) {
    // From reads the first reference without a check, so an empty list must be refused here.
    if (s.from.empty()) throw EEngineError("TEasySQLSelect.Execute - the statement names no table.");
    // The expressions and row sources made below refer to this object's columns, so it must stay
    // in place and keep its column order until the result is built.
    TETblResultSet from = From(s);
    TSetRowSource rows(from.columns);

    bool star = false, aggregate = false;
    TETblResultSet out;
    std::vector<Item> items;
    for (const TETblSelectListItem& it : s.items) {
      Item item;
      if (it.isStar) {
        star = true;
        item.kind = Item::Kind::Columns;
        // "t.*": the columns of the table with that alias, else of that name (as FindColumns).
        std::vector<size_t> tiers[3];
        for (size_t c = 0; c < from.columns.size(); ++c) {
          const TETblResultColumn& col = from.columns[c];
          if (it.tableName.empty() || SameTextAscii(it.tableName, col.alias))
            tiers[0].push_back(c);
          else if (SameTextAscii(it.tableName, col.tableName))
            tiers[col.alias.empty() ? 1 : 2].push_back(c);
        }
        // The first tier with columns wins and later ones are ignored. In "FROM t, t u" the item
        // "t.*" therefore gives the columns of the first t, and "u.*" those of the second.
        for (const std::vector<size_t>& tier : tiers)
          if (item.columns.empty()) item.columns = tier;
        if (item.columns.empty())
          throw ETblException(algebra_errors::kFieldNotFound, "Field '" + it.tableName + ".*' not found");
        for (size_t c : item.columns) out.columns.push_back(from.columns[c]);
      } else if (!it.isExpression) {
        const auto found = rows.FindColumns(it.tableName, it.fieldName);
        if (found.empty()) throw ETblException(algebra_errors::kFieldNotFound, "Field '" + it.fieldName + "' not found");
        item.kind = Item::Kind::Column;
        item.columns.push_back(static_cast<size_t>(found[0]));
        TETblResultColumn c = from.columns[static_cast<size_t>(found[0])];
        // Only the name changes; fieldName, tableName and alias stay as copied. "SELECT a AS b
        // FROM t ORDER BY t.a" can thus still find its key among the result columns when fieldName
        // holds a.
        c.name = it.alias.empty() ? it.fieldName : it.alias;
        out.columns.push_back(c);
      } else {
        item.kind = Item::Kind::Computed;
        item.expr = std::make_unique<TETblBoundExpression>(it.expression.get());
        item.expr->Bind(&rows, &context_);
        aggregate = aggregate || item.expr->HasAggregate();
        TETblResultColumn c;
        c.name = it.alias.empty() ? RandomExprName() : it.alias;
        c.type = item.expr->ResultType();
        c.size = item.expr->ResultSize();
        out.columns.push_back(c);
      }
      items.push_back(std::move(item));
    }
    // An aggregate without GROUP BY also goes through Group, where the whole input forms one
    // group.
    const bool grouping = !s.groupBy.empty() || (!star && aggregate);

    // ORDER BY keys that are not result columns travel with each row as hidden values.
    std::vector<size_t> hiddenSources;  // source columns of the hidden keys
    std::vector<std::pair<size_t, bool>> order;  // result column (hidden after the shown), descending
    TSetRowSource shown(out.columns);
    for (const TETblSortSpecification& o : s.orderBy) {
      auto found = shown.FindColumns(o.tableName, o.fieldName);
      // A hidden key is possible only without grouping, where each result row comes from one
      // source row. A grouped row stands for many, so its ORDER BY must name a result column.
      if (found.empty() && !grouping) {
        const auto src = rows.FindColumns(o.tableName, o.fieldName);
        if (!src.empty()) {
          hiddenSources.push_back(static_cast<size_t>(src[0]));
          // Hidden values follow the shown ones. With 3 result columns the first hidden key is
          // position 3 and the second position 4, which matches the order in which emit appends
          // them.
          found.push_back(static_cast<int>(out.columns.size() + hiddenSources.size() - 1));
        }
      }
      if (found.empty())
        throw ETblException(algebra_errors::kOrderNotFound,
                            "Column '" + (o.tableName.empty() ? "" : o.tableName + ".") + o.fieldName +
                                "' from ORDER BY clause not found");
      order.push_back({static_cast<size_t>(found[0]), o.descending});
    }

    // Builds one result row: the items in select order, then the hidden keys. Plain columns come
    // from source, but computed items read the current row of rows, so SetRow must be called with
    // the same row first.
    auto emit = [&](const TETblResultRow* source) {
      TETblResultRow row;
      for (Item& item : items) {
        if (item.kind == Item::Kind::Computed) {
          row.push_back(item.expr->Evaluate());
          continue;
        }
        for (size_t c : item.columns)
          row.push_back(source ? (*source)[c] : TETblValue::Null(from.columns[c].type));
      }
      for (size_t c : hiddenSources) row.push_back(source ? (*source)[c] : TETblValue::Null(from.columns[c].type));
      return row;
    };

    if (!grouping) {
      for (const TETblResultRow& r : from.rows) {
        rows.SetRow(&r);
        out.rows.push_back(emit(&r));
      }
    } else {
      Group(s, from, rows, items, out, emit);
    }
    rows.SetRow(nullptr);

    // Must come before ORDER BY, because SortDistinct reorders the rows. Only shown columns are
    // compared; of rows that differ just in a hidden key, the first one stays and its key decides
    // the order.
    if (s.distinct) SortDistinct(out, AllColumns(out.columns.size()));
    if (!order.empty()) {
      // The sort is stable, so rows with equal keys keep the order they had. For a descending key
      // the test is reversed, which also puts its NULLs last instead of first.
      std::stable_sort(out.rows.begin(), out.rows.end(), [&](const TETblResultRow& a, const TETblResultRow& b) {
        for (const auto& [c, desc] : order)
          if (int r = CompareValues(a[c], b[c])) return desc ? r > 0 : r < 0;
        return false;
      });
    }
    // The sort was the last step to need the hidden values. Cutting them here makes row width and
    // column count agree again.
    if (!hiddenSources.empty())
      for (TETblResultRow& r : out.rows) r.resize(out.columns.size());
    // TOP n, m: from the m-th row, at most n rows.
    if (s.topStart > 1) {
      // "TOP 10, 3" has topStart 3: two rows are skipped and the resize below keeps up to ten. The
      // minimum keeps a start beyond the end from erasing past the last row; the result is then
      // empty.
      const size_t skip = std::min(out.rows.size(), static_cast<size_t>(s.topStart - 1));
      out.rows.erase(out.rows.begin(), out.rows.begin() + static_cast<std::ptrdiff_t>(skip));
    }
    // A negative topCount means no limit, while 0 gives an empty result. The skip above must come
    // first, or the count would include skipped rows.
    if (s.topCount >= 0 && out.rows.size() > static_cast<size_t>(s.topCount)) out.rows.resize(static_cast<size_t>(s.topCount));
    // Renaming waits until ORDER BY has been resolved, so the keys were looked up by the names as
    // the statement gives them.
    MakeNamesUnique(out.columns);
    for (TETblResultColumn& c : out.columns) {
      if (c.type == TSQLFieldType::None) c.type = TSQLFieldType::Integer;
      if (c.type == TSQLFieldType::AutoInc) c.type = TSQLFieldType::Integer;
    }
    return out;
  }

  template <typename Emit>
  void Group(const TEasySQLSelect& s, TETblResultSet& from, TSetRowSource& rows, std::vector<Item>& items,
             TETblResultSet& out, Emit emit) {
    std::vector<size_t> groupColumns;
    for (size_t i = 0; i < s.groupBy.size(); ++i) {
      const TETblSelectListItem& g = s.groupBy[i];
      const auto found = rows.FindColumns(g.tableName, g.fieldName);
      // The name must match exactly one input column. With "id" in two joined tables and no
      // qualifier the search finds 2, and that number appears in the message as FieldExists; an
      // unknown name shows 0.
      if (found.size() != 1)
        throw ETblException(algebra_errors::kGroupFieldInvalid,
                            "Invalid field. Table name = '" + g.tableName + "', FieldName = '" + g.fieldName +
                                "', i = " + std::to_string(i) + ", FieldExists = " + std::to_string(found.size()));
      groupColumns.push_back(static_cast<size_t>(found[0]));
    }
    for (size_t i = 0; i < items.size(); ++i) {
      // Each plain column, including every one that a star stands for, must be among the grouping
      // columns, otherwise its value could differ within a group. Computed items are not checked
      // here.
      if (items[i].kind == Item::Kind::Computed) continue;
      for (size_t c : items[i].columns)
        if (std::find(groupColumns.begin(), groupColumns.end(), c) == groupColumns.end()) {
          const TETblSelectListItem& it = s.items[i];
          throw ETblException(algebra_errors::kNotGrouped,
                              "Field is not included in GROUP BY list. Table name = '" + from.columns[c].tableName +
                                  "', Field name = '" + (it.isStar ? from.columns[c].name : it.fieldName) +
                                  "', FieldNo = " + std::to_string(c) + ", Found field name = '" +
                                  from.columns[c].name + "'");
        }
    }
    // HAVING reads the input's columns and, by their aliases, the computed select items.
    std::vector<TETblResultColumn> havingColumns = from.columns;
    std::vector<size_t> computed;  // result columns of computed items
    // c follows the result column while i follows the item. For "a, SUM(x), b, COUNT(y)" the
    // computed columns are 1 and 3; a star item moves c on by all its columns.
    for (size_t c = 0, i = 0; i < items.size(); ++i) {
      if (items[i].kind == Item::Kind::Computed) {
        computed.push_back(c);
        TETblResultColumn col = out.columns[c];
        // With these names cleared, a computed item is found in HAVING by its result name alone
        // and never through a table qualifier.
        col.fieldName.clear();
        col.tableName.clear();
        col.alias.clear();
        havingColumns.push_back(col);
        ++c;
      } else {
        c += items[i].columns.size();
      }
    }
    TSetRowSource havingRows(havingColumns);
    TETblResultRow havingRow;
    // Lays out the row as havingColumns does: the input columns, then the computed results. The
    // two must stay in step, since HAVING reads by position. The row buffer is reused from call to
    // call.
    auto setHavingRow = [&](const TETblResultRow* input, const TETblResultRow* result) {
      havingRow.clear();
      for (size_t c = 0; c < from.columns.size(); ++c)
        havingRow.push_back(input ? (*input)[c] : TETblValue::Null(from.columns[c].type));
      for (size_t c : computed) havingRow.push_back(result ? (*result)[c] : TETblValue::Null(out.columns[c].type));
      havingRows.SetRow(&havingRow);
    };
    TETblBoundExpression having(s.having.get());
    having.Bind(&havingRows, &context_);
    // Brings the rows of each group together, which the loop at the end depends on; groups come
    // out in key order. Rows with NULL in a grouping column compare equal and form one group.
    std::stable_sort(from.rows.begin(), from.rows.end(),
                     [&](const TETblResultRow& a, const TETblResultRow& b) { return CompareRows(a, b, groupColumns) < 0; });
    // Clears what the aggregates gathered for the previous group. HAVING may hold aggregates of
    // its own, so it is reset with the items.
    auto reset = [&] {
      for (Item& item : items)
        if (item.expr) item.expr->Reset();
      if (!having.IsEmpty()) having.Reset();
    };
    auto accumulate = [&](const TETblResultRow& r) {
      rows.SetRow(&r);
      for (Item& item : items)
        if (item.expr) item.expr->Accumulate();
      if (!having.IsEmpty()) {
        // While rows are being gathered no result row exists yet, so the computed columns are NULL
        // for HAVING. They get their values in finish.
        setHavingRow(&r, nullptr);
        having.Accumulate();
      }
    };
    auto finish = [&](const TETblResultRow* last) {
      rows.SetRow(last);
      // The result row is built before HAVING is tested, because HAVING can refer to computed
      // items by alias. A group that fails is dropped after its values were worked out.
      TETblResultRow row = emit(last);
      if (!having.IsEmpty()) {
        setHavingRow(last, &row);
        if (!having.IsTrue()) return;
      }
      out.rows.push_back(std::move(row));
    };
    if (groupColumns.empty()) {
      // One row over every row, also when there are none.
      reset();
      for (const TETblResultRow& r : from.rows) accumulate(r);
      // With no input rows finish gets a null pointer and plain columns read as NULL, but a row is
      // still produced, so COUNT over an empty table gives a row unless HAVING rejects it.
      finish(from.rows.empty() ? nullptr : &from.rows.back());
      return;
    }
    // For sorted keys 1, 1, 2 the first pass moves end from 0 to 2 and finishes with row 1; the
    // second covers row 2 alone. A row equals itself, so end moves at least one step and end - 1
    // is valid.
    for (size_t begin = 0; begin < from.rows.size();) {
      reset();
      size_t end = begin;
      while (end < from.rows.size() && CompareRows(from.rows[begin], from.rows[end], groupColumns) == 0)
        accumulate(from.rows[end++]);
      finish(&from.rows[end - 1]);
      begin = end;
    }
  }

  // ---- UNION, INTERSECT, EXCEPT ----

  TETblResultSet SetOperation(const TETblQueryExprNode& node, TETblResultSet left, TETblResultSet right) {
    // Each entry names the left and the right column that form one result column. Everything below
    // works on these pairs, so columns in no pair vanish from the result.
    std::vector<std::pair<size_t, size_t>> pairs;
    if (node.corresponding) {
      if (!node.correspondingBy.empty()) {
        for (const std::string& name : node.correspondingBy) {
          size_t l = left.columns.size(), r = right.columns.size();
          // The column count serves as the mark for "not found" and also ends the search at the
          // first match. A name that is missing on either side adds no pair.
          for (size_t i = 0; i < left.columns.size() && l == left.columns.size(); ++i)
            if (SameTextAscii(left.columns[i].name, name)) l = i;
          for (size_t i = 0; i < right.columns.size() && r == right.columns.size(); ++i)
            if (SameTextAscii(right.columns[i].name, name)) r = i;
          if (l < left.columns.size() && r < right.columns.size()) pairs.push_back({l, r});
        }
      } else {
        for (size_t i = 0; i < left.columns.size(); ++i)
          for (size_t k = 0; k < right.columns.size(); ++k)
            if (SameTextAscii(left.columns[i].name, right.columns[k].name)) {
              pairs.push_back({i, k});
              break;
            }
      }
    } else {
      // Without CORRESPONDING, columns pair by position up to the shorter list: 3 columns against
      // 5 give 3 pairs.
      for (size_t i = 0; i < std::min(left.columns.size(), right.columns.size()); ++i) pairs.push_back({i, i});
    }
    // A pair needs a common type.
    std::erase_if(pairs, [&](const std::pair<size_t, size_t>& p) {
      // A pair whose types have no common type is removed and the others stay. The error below is
      // raised only when no pair is left.
      return CommonType(left.columns[p.first].type, right.columns[p.second].type) == TSQLFieldType::None;
    });
    if (pairs.empty()) throw ETblException(algebra_errors::kSetPairsMissing, "Array is empty. ItemCount = 0");
    TETblResultSet out;
    for (const auto& [l, r] : pairs) {
      // Name and type come from the left operand, while the size is the larger of the two: 10
      // against 30 gives 30.
      TETblResultColumn c = left.columns[l];
      c.size = std::max(c.size, right.columns[r].size);
      out.columns.push_back(c);
    }
    // Cuts the rows down to the paired columns in pair order, so that left and right rows can be
    // compared position by position. Values are moved out, which leaves the operand's rows
    // unusable afterwards.
    auto project = [&](TETblResultSet& set, bool leftSide) {
      std::vector<TETblResultRow> rows;
      rows.reserve(set.rows.size());
      for (TETblResultRow& row : set.rows) {
        TETblResultRow p;
        for (const auto& pr : pairs) p.push_back(std::move(row[leftSide ? pr.first : pr.second]));
        rows.push_back(std::move(p));
      }
      return rows;
    };
    std::vector<TETblResultRow> l = project(left, true), r = project(right, false);
    const std::vector<size_t> all = AllColumns(pairs.size());
    if (node.kind == TETblQueryExprNode::Kind::Union) {
      out.rows = std::move(l);
      // UNION ALL returns the left rows followed by the right ones in their own order. Without ALL
      // the result comes out sorted by all columns, as a result of removing duplicates.
      for (TETblResultRow& row : r) out.rows.push_back(std::move(row));
      if (!node.all) SortDistinct(out, all);
      return out;
    }
    auto less = [&](const TETblResultRow& a, const TETblResultRow& b) { return CompareRows(a, b, all) < 0; };
    // binary_search below needs r ordered by the very same comparison it is given. Two NULLs count
    // as equal here, so rows holding NULLs can match.
    std::stable_sort(r.begin(), r.end(), less);
    const bool intersect = node.kind == TETblQueryExprNode::Kind::Intersect;
    for (TETblResultRow& row : l) {
      const bool found = std::binary_search(r.begin(), r.end(), row, less);
      // One test serves both operations: INTERSECT keeps the rows found on the right, EXCEPT those
      // not found. With left 1, 2, 3 and right 2 the first gives 2 and the second 1, 3.
      if (found == intersect) out.rows.push_back(std::move(row));
    }
    if (node.all)
      std::stable_sort(out.rows.begin(), out.rows.end(), less);
    else
      SortDistinct(out, all);
    return out;
  }
};

// ---- the fields a statement needs ----

void NeedsOfQuery(const TETblQueryExprNode* q, TETblTableNeeds& needs);
// Declared ahead because expressions can contain queries, and queries contain expressions again.
void NeedsOfSelect(const TEasySQLSelect& s, TETblTableNeeds& needs);

void NeedsOfExpr(const TETblExprNode* n, TETblTableNeeds& needs) {
  if (!n) return;
  // Only the field name is noted, without its table. A name used for one table therefore counts as
  // needed in every table that has it, so a loader may read too much but misses none of the named
  // fields.
  if (n->kind == TExprNodeKind::Field) needs.fields.push_back(n->fieldName);
  for (const auto& kid : n->children) NeedsOfExpr(kid.get(), needs);
  NeedsOfQuery(n->subQuery.get(), needs);
}

void NeedsOfReference(const TETblTableReference* r, TETblTableNeeds& needs) {
  if (!r) return;
  // NATURAL matches on whatever names the tables share, and USING names are not added to the list,
  // so both ask for every field.
  if (r->natural || !r->usingFields.empty()) needs.allFields = true;
  NeedsOfExpr(r->onCondition.get(), needs);
  NeedsOfReference(r->left.get(), needs);
  NeedsOfReference(r->right.get(), needs);
}

// Gathers the names from every clause that can read a column, including sub-queries within
// expressions. A clause left out here would let a loader skip a field that the statement reads.
// Duplicates do no harm, as Needs only searches the list.
void NeedsOfSelect(const TEasySQLSelect& s, TETblTableNeeds& needs) {
  for (const TETblSelectListItem& it : s.items) {
    if (it.isStar) needs.allFields = true;
    if (!it.fieldName.empty()) needs.fields.push_back(it.fieldName);
    NeedsOfExpr(it.expression.get(), needs);
  }
  for (const TETblSelectListItem& g : s.groupBy) {
    if (!g.fieldName.empty()) needs.fields.push_back(g.fieldName);
    NeedsOfExpr(g.expression.get(), needs);
  }
  for (const TETblSortSpecification& o : s.orderBy) needs.fields.push_back(o.fieldName);
  NeedsOfExpr(s.where.get(), needs);
  NeedsOfExpr(s.having.get(), needs);
  for (const auto& r : s.from) NeedsOfReference(r.get(), needs);
}

void NeedsOfQuery(const TETblQueryExprNode* q, TETblTableNeeds& needs) {
  if (!q) return;
  if (q->select) NeedsOfSelect(*q->select, needs);
  NeedsOfQuery(q->left.get(), needs);
  NeedsOfQuery(q->right.get(), needs);
}

// True for a SELECT whose rows map one to one to rows of a single plain table. Joins, DISTINCT,
// GROUP BY, HAVING, INTO and computed items rule it out; ORDER BY and TOP are not tested here.
bool SelectIsLive(const TEasySQLSelect& s) {
  if (s.from.size() != 1 || s.from[0]->kind != TETblTableReference::Kind::Table) return false;
  if (s.distinct || !s.groupBy.empty() || s.having || !s.intoTable.empty()) return false;
  if (ContainsSubQuery(s.where.get())) return false;
  bool star = false, fields = false;
  for (const TETblSelectListItem& item : s.items) {
    if (item.isExpression) return false;
    (item.isStar ? star : fields) = true;
  }
  // The list may be a star or named fields, but not both: "SELECT *, a" is refused.
  return !(star && fields);
}

}  // namespace

// Runs the sub-query through ExecuteQuery with the same tables and outer context, and hands the
// finished rows to the caller, who owns them.
std::unique_ptr<TETblRowSet> TETblExecutionContext::RunSubQuery(const TETblQueryExprNode& query) {
  return std::make_unique<TETblResultSet>(ExecuteQuery(query, tables_, outer_));
}

int32_t TETblExecutionContext::LastAutoInc(const std::string& table, const std::string& password, bool memory) {
  // There is no fallback value for this, so a missing outer context raises an error; BlobParameter
  // below reports false in the same case.
  if (!outer_) throw EEngineError("TETblExecutionContext.LastAutoInc - no query to ask.");
  return outer_->LastAutoInc(table, password, memory);
}

bool TETblExecutionContext::BlobParameter(const std::string& name, std::string& data) {
  return outer_ ? outer_->BlobParameter(name, data) : false;
}

// Without an outer context the base class supplies the time. The qualified name is needed: a plain
// Now() would call this method again without end.
double TETblExecutionContext::Now() { return outer_ ? outer_->Now() : TETblQueryContext::Now(); }

// Runs the tree and, for a set operation, sorts the merged rows once more, since merging does not
// keep the order of the operands. A plain SELECT has already been sorted in RunSelect and returns
// at once.
TETblResultSet ExecuteQuery(const TETblQueryExprNode& query, TETblTableSource& tables, TETblQueryContext* outer) {
  TQueryRunner runner(tables, outer);
  TETblResultSet out = runner.Run(query);
  if (query.kind == TETblQueryExprNode::Kind::Select) return out;
  // The ORDER BY written after the last SELECT of a set operation orders the whole result.
  const TETblQueryExprNode* last = &query;
  while (last->kind != TETblQueryExprNode::Kind::Select && last->right) last = last->right.get();
  if (!last->select || last->select->orderBy.empty()) return out;
  TSetRowSource columns(out.columns);
  std::vector<std::pair<size_t, bool>> order;
  for (const TETblSortSpecification& o : last->select->orderBy) {
    // The qualifier of the key is ignored, because the merged rows belong to no single table.
    // Result columns carry the left operand's names, so the key must be found among those.
    const auto found = columns.FindColumns({}, o.fieldName);
    if (found.empty())
      throw ETblException(algebra_errors::kOrderNotFound, "Column '" + o.fieldName + "' from ORDER BY clause not found");
    order.push_back({static_cast<size_t>(found[0]), o.descending});
  }
  // Uses the same comparison as RunSelect: stable, NULLs first when ascending and last when
  // descending.
  std::stable_sort(out.rows.begin(), out.rows.end(), [&](const TETblResultRow& a, const TETblResultRow& b) {
    for (const auto& [c, desc] : order)
      if (int r = CompareValues(a[c], b[c])) return desc ? r > 0 : r < 0;
    return false;
  });
  return out;
}

// Entry for a single SELECT without a query tree around it. The runner lives for this call only,
// so tables and outer need to last no longer than that.
TETblResultSet ExecuteSelect(const TEasySQLSelect& select, TETblTableSource& tables, TETblQueryContext* outer) {
  TQueryRunner runner(tables, outer);
  return runner.Select(select);
}

bool IsLiveSelect(const TEasySQLSelect& select) { return SelectIsLive(select); }

bool TETblTableNeeds::Needs(std::string_view field) const {
  // With allFields set, the name list is not consulted and may be incomplete.
  if (allFields) return true;
  for (const std::string& f : fields)
    if (SameTextAscii(f, field)) return true;
  return false;
}

TETblTableNeeds StatementNeeds(const TEasySQLSelect& select) {
  TETblTableNeeds needs;
  // Set to false explicitly, because the collecting functions only ever turn it on.
  needs.allFields = false;
  NeedsOfSelect(select, needs);
  return needs;
}

// Searches the whole tree, so an INTO in any operand of a set operation counts, not just one in
// the first SELECT.
bool HasIntoTarget(const TETblQueryExprNode& query) {
  if (query.kind == TETblQueryExprNode::Kind::Select) return query.select && !query.select->intoTable.empty();
  return (query.left && HasIntoTarget(*query.left)) || (query.right && HasIntoTarget(*query.right));
}

// A set operation is never live. A missing root or a root without its SELECT also answers false
// instead of being dereferenced.
bool IsLiveSelect(const TEasySQLUnion& query) {
  return query.root && query.root->kind == TETblQueryExprNode::Kind::Select && query.root->select &&
         SelectIsLive(*query.root->select);
}
