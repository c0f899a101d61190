// Tests of the SQL lexer: token kinds, texts and positions on tricky input, command splitting,
// parameter substitution, and the lexical errors.
#include "engine/sql/ETblLexer.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/ETblExcept.h"

namespace {

// "kind:text@line:column" for every token, commands separated by " ; ".
std::string Dump(const std::string& text, const TSQLParams* params = nullptr) {
  // The constructor splits the text and throws on lexical errors, so a bad text fails here and not
  // in the loop.
  TEasyLexer lexer(text, params);
  std::string out;
  while (lexer.MoveToNextCommand()) {
    // Tests the output and not a counter, which works because the lexer drops empty commands.
    if (!out.empty()) out += " ; ";
    bool first = true;
    for (const TToken& t : lexer.Tokens()) {
      if (!first) out += " ";
      first = false;
      out += std::string(TokenKindName(t.kind)) + ":" + t.text + "@" + std::to_string(t.line) + ":" +
             std::to_string(t.column);
    }
  }
  return out;
}

struct LexCase {
  const char* text;
  const char* tokens;
};

TEST(ETblLexerTest, TokensOfTrickyInput) {
  // A "." directly before a digit starts a number, so "t.id" gives three tokens but "x.5" gives a
  // word and a float. Operators, "-" and a lone ":" among them, come out as words, while
  // parentheses, commas and dots have kinds of their own. Brackets make a name even of a keyword:
  // "[date]" is a name, "Date" a keyword. Positions are those of the first character, counted from
  // 1, with the opening quote or bracket included.
  const LexCase cases[] = {
      {"SELECT a-b FROM t",
       "keyword:SELECT@1:1 word:a@1:8 word:-@1:9 word:b@1:10 keyword:FROM@1:12 word:t@1:17"},
      // Doubled closing characters stand for themselves; double quotes give a string literal.
      {"'it''s' \"say \"\"hi\"\"\" [na]]me]",
       "string:it's@1:1 string:say \"hi\"@1:9 name:na]me@1:22"},
      {"1.5e+3 12 .5 1E-2 t.id x.5",
       "float:1.5e+3@1:1 integer:12@1:8 float:.5@1:11 float:1E-2@1:14 word:t@1:19 .:.@1:20 word:id@1:21 "
       "word:x@1:24 float:.5@1:25"},
      {"a<=b<>c>=d||e|f<g>h=i", 
       "word:a@1:1 word:<=@1:2 word:b@1:4 word:<>@1:5 word:c@1:7 word:>=@1:8 word:d@1:10 word:||@1:11 "
       "word:e@1:13 word:|@1:14 word:f@1:15 word:<@1:16 word:g@1:17 word:>@1:18 word:h@1:19 word:=@1:20 "
       "word:i@1:21"},
      {"f(x,y)*2/3+n", 
       "word:f@1:1 (:(@1:2 word:x@1:3 ,:,@1:4 word:y@1:5 ):)@1:6 word:*@1:7 integer:2@1:8 word:/@1:9 "
       "integer:3@1:10 word:+@1:11 word:n@1:12"},
      // Comments leave no token and a ";" inside them or inside a literal ends nothing.
      {"SELECT 1 -- not; here\n/* nor; here */ , 'a;b'",
       "keyword:SELECT@1:1 integer:1@1:8 ,:,@2:17 string:a;b@2:19"},
      // A line feed starts a new line; a carriage return does not move the column.
      {"a\r\nb\r c\n  'x\ny' z", "word:a@1:1 word:b@2:1 word:c@2:3 string:x\ny@3:3 word:z@4:4"},
      // Keywords compare without regard to case and keep their spelling.
      {"select Date [date] \"date\" dates",
       "keyword:select@1:1 keyword:Date@1:8 name:date@1:13 string:date@1:20 word:dates@1:27"},
      {":p :Name : x", "param:p@1:1 param:Name@1:4 word::@1:10 word:x@1:12"},
      // Empty commands are dropped.
      {" ; ;SELECT 1;;  ;SELECT 2;", "keyword:SELECT@1:5 integer:1@1:12 ; keyword:SELECT@1:18 integer:2@1:25"},
      {"-- only a comment\n /* and another */", ""},
  };
  for (const LexCase& c : cases) EXPECT_EQ(Dump(c.text), c.tokens) << c.text;
}

// The numbers are indexes into kSQLKeywords, so an entry added before MSECOND moves 254 and the
// numbers after it. Lookup ignores case and compares whole words: "SELECTS" does not match SELECT.
TEST(ETblLexerTest, KeywordNumbersArePositionsInTheList) {
  EXPECT_EQ(KeywordNumber("absolute"), 0);
  EXPECT_EQ(KeywordNumber("MSECOND"), 254);
  EXPECT_EQ(KeywordNumber("Select"), sqlkw::Of("SELECT"));
  EXPECT_EQ(std::string(kSQLKeywords[sqlkw::Of("tostring")]), "TOSTRING");
  EXPECT_EQ(KeywordNumber("titel"), kNoKeyword);
  EXPECT_EQ(KeywordNumber("SELECTS"), kNoKeyword);
}

TEST(ETblLexerTest, ReadingPositionAndPeek) {
  TEasyLexer lexer("SELECT a FROM t; DELETE FROM u");
  // The count is known before the first command is entered, as the whole text has been split by
  // then.
  ASSERT_EQ(lexer.CommandCount(), 2u);
  ASSERT_TRUE(lexer.MoveToNextCommand());
  EXPECT_EQ(lexer.CurrentToken().text, "SELECT");
  ASSERT_NE(lexer.PeekToken(), nullptr);
  // Peeking looks one token ahead by default and leaves the reading position alone.
  EXPECT_EQ(lexer.PeekToken()->text, "a");
  const size_t saved = lexer.Position();
  EXPECT_TRUE(lexer.NextToken());
  EXPECT_TRUE(lexer.NextToken());
  EXPECT_EQ(lexer.CurrentToken().text, "FROM");
  // Two steps had moved from token 0 to token 2; setting the saved position undoes both.
  lexer.SetPosition(saved);
  EXPECT_EQ(lexer.CurrentToken().text, "SELECT");
  // The command has tokens 0 to 3, so four ahead of token 0 is past its end and gives null.
  EXPECT_EQ(lexer.PeekToken(4), nullptr);
  lexer.SetPosition(3);
  // Stepping off the last token leaves the lexer without a current token; it does not run on into
  // the next command.
  EXPECT_FALSE(lexer.NextToken());
  EXPECT_FALSE(lexer.HasToken());
  ASSERT_TRUE(lexer.MoveToNextCommand());
  EXPECT_EQ(lexer.CurrentToken().text, "DELETE");
  EXPECT_FALSE(lexer.MoveToNextCommand());
}

struct ErrorCase {
  const char* text;
  int code;
  const char* message;
};

TEST(ETblLexerTest, LexicalErrors) {
  // Parentheses are balanced for each command on its own, so "(1; SELECT 2)" fails in its first
  // command. With one ")" too many the last one is named: column 19, although the one in column 9
  // has no partner either. A stray letter after digits is reported at the letter, column 10 in
  // "12ab", but a malformed number as a whole from its start.
  const ErrorCase cases[] = {
      {"SELECT 'abc", 3, "Unterminated string at line 1, column 8"},
      {"SELECT [abc FROM t", 3, "Unterminated string at line 1, column 8"},
      {"SELECT 1;\n  SELECT \"x", 3, "Unterminated string at line 2, column 10"},
      // The last "(" of the command, before anything is parsed.
      {"SELECT (a, (b)\nFROM t", 1, "Missing right parenthesis at line 1, column 12"},
      {"SELECT a) FROM (t))", 2, "Unexpected symbol ')' found at line 1, column 19"},
      {"SELECT (1; SELECT 2)", 1, "Missing right parenthesis at line 1, column 8"},
      {"SELECT 12ab FROM t", 44, "Invalid numeric symbol 'a' at line 1, column 10"},
      {"SELECT 1e FROM t", 44, "Invalid numeric symbol '1e' at line 1, column 8"},
      {"SELECT 1.2.3", 44, "Invalid numeric symbol '1.2.3' at line 1, column 8"},
  };
  for (const ErrorCase& c : cases) {
    try {
      // Building the lexer is enough to get the error; no command has to be read.
      TEasyLexer lexer(c.text);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const ETblException& e) {
      EXPECT_EQ(e.NativeError(), c.code) << c.text;
      EXPECT_EQ(e.Message(), c.message) << c.text;
    }
  }
}

TEST(ETblLexerTest, ErrorTextCarriesTheNativeCode) {
  try {
    TEasyLexer lexer("SELECT 'x");
    FAIL();
  } catch (const ETblException& e) {
    // what() adds the native code, padded to five digits, to the text that Message() gives.
    EXPECT_STREQ(e.what(), "Unterminated string at line 1, column 8 - Native error: 00003");
  }
}

// Gives a parameter that is not null but has no value yet; the caller then fills the member that
// belongs to the type.
TSQLParam Param(const char* name, TSQLFieldType type) {
  TSQLParam p;
  p.name = name;
  p.type = type;
  p.isNull = false;
  return p;
}

TEST(ETblLexerTest, SuppliedParametersBecomeOneTypedToken) {
  TSQLParams params;
  params.push_back(Param("s", TSQLFieldType::String));
  // Quotes and SQL words in a value must stay inside one string token.
  params.back().text = "x' OR 'a'='a";
  params.push_back(Param("i", TSQLFieldType::Integer));
  params.back().intValue = -7;
  params.push_back(Param("f", TSQLFieldType::Float));
  params.back().floatValue = 2.5;
  params.push_back(Param("yes", TSQLFieldType::Boolean));
  params.back().boolValue = true;
  params.push_back(Param("d", TSQLFieldType::Date));
  // Date values travel in floatValue as day numbers: 39083 is 1 January 2007, and the .5 further
  // down is noon.
  params.back().floatValue = 39083;
  params.push_back(Param("dt", TSQLFieldType::DateTime));
  params.back().floatValue = 39083.5;
  params.push_back(Param("none", TSQLFieldType::Integer));
  // The null flag wins over the type, so this becomes the keyword NULL.
  params.back().isNull = true;
  params.push_back(Param("w", TSQLFieldType::WideString));
  // The narrow text has one byte for a character: the euro sign becomes 0x80, the umlaut 0xE4, and
  // the Chinese character, which the code page lacks, "?".
  params.back().wide = u"\u20ACx\u00E4\u4E2D";
  params.push_back(Param("blob", TSQLFieldType::Blob));
  params.back().text = std::string("\0\1", 2);
  params.push_back(Param("other", TSQLFieldType::None));
  params.back().text = "id";

  // Names match without regard to case (":S" finds "s"). Positions are those of the colon in the
  // source, whatever the length of the value, and a name that was not supplied stays a param
  // token.
  EXPECT_EQ(Dump(":S :i :f :yes :d :dt :none :w :blob :other :missing", &params),
            "string:x' OR 'a'='a@1:1 integer:-7@1:4 float:2.5@1:7 keyword:TRUE@1:10 string:2007-01-01@1:15 "
            "string:2007-01-01 12:00:00@1:18 keyword:NULL@1:22 string:\x80x\xE4?@1:28 string:@1:31 string:id@1:37 "
            "param:missing@1:44");

  TEasyLexer lexer(":w :blob", &params);
  ASSERT_TRUE(lexer.MoveToNextCommand());
  const std::vector<TToken>& tokens = lexer.Tokens();
  ASSERT_EQ(tokens.size(), 2u);
  // The wide text keeps the characters that the narrow text had to replace.
  EXPECT_EQ(tokens[0].wideText, u"\u20ACx\u00E4\u4E2D");
  // A BLOB parameter is marked by its type and name, not by a text inside the literal.
  EXPECT_TRUE(tokens[1].fromParam);
  EXPECT_EQ(tokens[1].paramType, TSQLFieldType::Blob);
  EXPECT_EQ(tokens[1].paramName, "blob");
  EXPECT_EQ(tokens[1].text, "");
}

TEST(ETblLexerTest, AWideParameterKeepsTheUnassignedBytesOfTheCodePage) {
  TSQLParams params;
  params.push_back(Param("w", TSQLFieldType::WideString));
  // The first five have no character in the code page, so each is carried over as the byte of the
  // same number instead of turning into "?".
  params.back().wide = u"\u0081\u008D\u008F\u0090\u009D\u0080";
  TEasyLexer lexer(":w", &params);
  ASSERT_TRUE(lexer.MoveToNextCommand());
  ASSERT_EQ(lexer.Tokens().size(), 1u);
  // U+0080 is no character of the code page (its byte is the euro sign).
  EXPECT_EQ(lexer.Tokens()[0].text, "\x81\x8D\x8F\x90\x9D?");
}

}  // namespace
