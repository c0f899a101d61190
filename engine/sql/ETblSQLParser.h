// The SQL parser: reads the commands of a TEasyLexer into statement trees (ETblSQLTree.h).
//
// The grammar is recursive descent over the token array of one command. Where the dialect offers
// alternatives, the parser decides by looking ahead over tokens (for a "(" it finds the matching
// ")" and looks at what follows) instead of re-parsing, so every token is parsed a bounded number
// of times whatever the input. Nesting (parentheses, sub-queries, joins) is limited to
// kMaxNesting levels; deeper input raises ETblException 1099.
//
// Errors are ETblException with the native codes of the dialect; each message names the
// offending token with its line and column, or the line of the last token when the command ends
// too early. A failed parse leaves no statement.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/sql/ETblLexer.h"
#include "engine/sql/ETblSQLTree.h"

using TSQLStatements = std::vector<std::unique_ptr<TEasySQLCommand>>;

// Holds the lexer and reads its current command; the base of the statement and expression
// parsers.
class TEasyParser {
 public:
  static constexpr int kMaxNesting = 100;

  explicit TEasyParser(TEasyLexer& lexer) : lexer_(lexer) {}

 protected:
  bool AtEnd() const { return !lexer_.HasToken(); }
  const TToken& Tok() const { return lexer_.CurrentToken(); }
  const TToken* Peek(size_t ahead = 1) const { return lexer_.PeekToken(ahead); }
  const TToken& LastTok() const { return lexer_.Tokens().back(); }
  void Advance() { lexer_.NextToken(); }
  size_t Pos() const { return lexer_.Position(); }
  void Restore(size_t position) { lexer_.SetPosition(position); }

  // Raises code at the current token; at the end of the command raises endCode (an
  // "Unexpected end" code) with the line of the last token.
  [[noreturn]] void Fail(int code, std::string_view first = {}, int endCode = 1008) const;

  TEasyLexer& lexer_;
  int depth_ = 0;
};

class TEasySQLParser : public TEasyParser {
 public:
  explicit TEasySQLParser(TEasyLexer& lexer) : TEasyParser(lexer) {}

  // Lexes and parses every command of text. A text without a command raises 1001.
  static TSQLStatements ParseScript(std::string_view text, const TSQLParams* params = nullptr);

  // Parses the lexer's current command into one statement.
  std::unique_ptr<TEasySQLCommand> ParseCommand();

  // A search condition (WHERE, ON, HAVING) or a value expression from the current position.
  TETblExprPtr ParseCondition();
  TETblExprPtr ParseValueExpression();

 private:
  struct Nesting;

  // Token tests.
  bool IsKw(uint8_t keyword) const;
  bool IsKwAt(const TToken* t, uint8_t keyword) const;
  bool IsSym(std::string_view symbol) const;
  bool IsKind(TTokenKind kind) const;
  static bool IsOperatorWord(const TToken& t);
  static bool IsNameToken(const TToken* t);  // word, string literal, bracketed name or keyword
  static bool IsPlainName(const TToken* t);  // word or bracketed name (no keyword, no literal)
  bool ValueContinuesAfter(size_t openParen) const;
  size_t MatchingParen(size_t openParen) const;

  // Statements.
  std::unique_ptr<TEasySQLCommand> ParseQueryStatement();
  std::unique_ptr<TETblQueryExprNode> ParseQueryExpression();
  std::unique_ptr<TETblQueryExprNode> ParseQueryTerm();
  std::unique_ptr<TETblQueryExprNode> ParseQueryPrimary();
  void ParseCorresponding(TETblQueryExprNode& node);
  std::unique_ptr<TEasySQLSelect> ParseSelect();
  void ParseSelectBody(TEasySQLSelect& select);
  void ParseSelectList(TEasySQLSelect& select);
  std::unique_ptr<TETblTableReference> ParseTableReference();
  std::unique_ptr<TETblTableReference> ParseTablePrimary();
  bool AtJoinWord() const;
  std::unique_ptr<TETblTableReference> ParseJoin(std::unique_ptr<TETblTableReference> left);
  std::unique_ptr<TEasySQLCommand> ParseInsert();
  std::unique_ptr<TEasySQLCommand> ParseUpdate();
  std::unique_ptr<TEasySQLCommand> ParseDelete();
  std::unique_ptr<TEasySQLCommand> ParseCreateTable();
  std::unique_ptr<TEasySQLCommand> ParseAlterTable();
  std::unique_ptr<TEasySQLCommand> ParseDropTable();
  std::unique_ptr<TEasySQLCommand> ParseCreateIndex();
  std::unique_ptr<TEasySQLCommand> ParseDropIndex();
  void ParseTableElements(TEasyDDLTableManipulation& table, int operation);
  TEasyFieldDef ParseFieldDef(int operation);
  TSQLFieldType ParseTypeName(int32_t& size, bool sized, int unknownCode);
  std::string TakePassword(int code);

  // Expressions; each returns null, with the position unchanged, when its first token does not
  // start it, and raises once it has committed.
  TETblExprPtr ParseSearchCondition();
  TETblExprPtr ParseBooleanTerm();
  TETblExprPtr ParseBooleanFactor();
  TETblExprPtr ParseBooleanTest();
  TETblExprPtr ParseBooleanPrimary();
  TETblExprPtr ParsePredicate();
  TETblExprPtr ParseExists(bool negated);
  TETblExprPtr ParseValue();
  TETblExprPtr ParsePrimary();
  TETblExprPtr ParseFieldReference();
  TETblExprPtr ParseFunction();
  TETblExprPtr ParseAggregate();
  TETblExprPtr ParseStringFunction();
  TETblExprPtr ParseDateFunction();
};
