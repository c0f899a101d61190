// The numbered messages of the SQL lexer, parser and date formats, and the one way to raise them.
// A native error code selects its fixed message format; the arguments fill the "%s" and "%d"
// places of that format in order.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

struct TToken;

// The message format of a native error code ("" for a code this layer does not raise).
const char* SQLErrorFormat(int code);

// A message format with its "%s" and "%d" places filled in order by args (places beyond the
// arguments stay empty).
std::string FillMessageFormat(std::string_view format, std::initializer_list<std::string_view> args);

// The message of a code with its places filled in order by args.
std::string SQLErrorText(int code, std::initializer_list<std::string_view> args);

// Raises ETblException(code, message). The component is left empty: the query that runs the
// statement knows its own name and adds it when it reports the failure.
[[noreturn]] void RaiseSQLError(int code, std::initializer_list<std::string_view> args = {});

// Raises a code whose message names the token (and its line and column). For the
// "Token '%s' expected" and "... for function '%s'" formats, first is the expected word or the
// function name.
[[noreturn]] void RaiseAtToken(int code, const TToken& token, std::string_view first = {});
