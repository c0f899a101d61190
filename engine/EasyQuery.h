// TEasyQuery: a dataset over the result of a SQL statement, and the link through which a query
// takes parameter values from a data source. The statements that return no rows run in
// EasyQueryStatements.cpp, one function per statement kind; results that cannot be shown live
// on one stored table are computed by EasyQueryResult.h.
#pragma once

#include <memory>
#include <string>

#include "engine/EasyDataset.h"
#include "engine/EasyQueryResult.h"
#include "engine/sql/ETblSQLProcessor.h"

// The link from a query to the data source that supplies its parameters.
class TEasyQueryDataLink : public TDetailDataLink {
 public:
  explicit TEasyQueryDataLink(TEasyDataset* query);
  TDataSet* DetailDataSet() const override;

 protected:
  void ActiveChanged() override;
  void RecordChanged(TField* field) override;
  void CheckBrowseMode() override;

 private:
  TEasyDataset* query_;
};

class TEasyQuery : public TEasyDataset, private TSQLStatementRunner {
 public:
  TEasyQuery();
  ~TEasyQuery() override;

  // Statement text; a change closes the query (and, with ParamCheck, re-reads the parameters).
  TStringList& SQL() { return sql_; }
  std::string SQLText() const { return sql_.Text(); }
  void SetSQLText(const std::string& text) { sql_.SetText(text); }

  bool RequestLive() const { return requestLive_; }
  void SetRequestLive(bool value) { requestLive_ = value; }
  bool ParamCheck() const { return paramCheck_; }
  void SetParamCheck(bool value) { paramCheck_ = value; }
  TParams& Params() { return params_; }
  TParam& ParamByName(const std::string& name) { return params_.ParamByName(name); }

  // Supplies values for unbound parameters from same-named fields; a circular link is refused
  // (native error 1056).
  TDataSource* DataSource() const { return dataLink_.DataSource(); }
  void SetDataSource(TDataSource* source);
  TDataSource* GetDataSource() const override { return DataSource(); }

  // Runs every statement of the text in order (statements that return no rows, and any other).
  // A query opened with Open runs the text too and must end in a SELECT (native error 1088
  // otherwise); its result is the stored table seen through the statement's condition, order,
  // TOP and column list, read-only unless RequestLive (a column list is always read-only).
  // Any other SELECT (joins, grouping, DISTINCT, computed columns, set operations, sub-queries)
  // is computed into a temporary in-memory table that the query shows read-only; while such a
  // result is open, InMemory reads true. UPDATE and DELETE change one stored table
  // (RowsAffected); SELECT ... INTO is refused with an EEngineError that says so.
  void ExecSQL();
  int RowsAffected() const { return rowsAffected_; }

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  void SelectIndexOnOpen() override;
  void DoAfterOpenFields() override;

 private:
  friend class TEasyQueryDataLink;
  void SQLChanged();
  void ParamSourceChanged();
  // The parameters as the SQL layer takes them (unbound ones from the DataSource's fields).
  TSQLParams StatementParams();
  // Runs the statements of the current text; keeps the processor when opening.
  void RunScript(bool opening);
  void DropResult();
  void RunSelect(const TEasySQLUnion& query, bool last) override;
  // Runs one statement that returns no rows: a short dispatch to the function of its kind.
  void RunStatement(const TEasySQLCommand& statement) override;
  void RunInsert(const TEasySQLInsert& statement);
  // UPDATE and DELETE: the rows of one stored table that meet the condition.
  void RunUpdateOrDelete(const TEasySQLCommand& statement, bool update);
  void RunCreateTable(const TEasyDDLTableManipulation& statement);
  void RunDropTable(const TEasyDDLTableManipulation& statement);
  void RunCreateIndex(const TEasyDDLCreateIndex& statement);
  void RunDropIndex(const TEasyDDLDropIndex& statement);
  void RunAlterTable(const TEasyDDLAlterTable& statement);
  // Where the query's statements find their tables, as the relational operators take it.
  TQueryConnection Connection();
  // A query statement that is not shown live: run by the relational operators and, when it is
  // the result being opened, copied into a temporary in-memory table that the query then shows
  // (EasyQueryResult.h). DropMaterialised deletes that table again.
  void RunMaterialised(const TEasySQLUnion& query, bool last);
  void DropMaterialised();

  std::unique_ptr<TSQLScriptProcessor> processor_;
  TSQLLiveSelect plan_;
  bool opening_ = false;
  std::unique_ptr<TETblLiveCondition> condition_;
  std::string temporaryIndex_;

  TStringList sql_;
  std::string lastText_;
  bool requestLive_ = false;
  bool paramCheck_ = true;
  TParams params_;
  TEasyQueryDataLink dataLink_;
  int rowsAffected_ = -1;
  std::string resultTable_;         // the temporary result table (empty: live result)
  bool resultMemoryFlag_ = false;   // InMemory as it was before the result table was shown
};
