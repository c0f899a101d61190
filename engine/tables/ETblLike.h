// The LIKE matcher shared by the filter language and SQL LIKE.
//
// "%" stands for any run of characters, the empty run included; "_" for exactly one character;
// every other pattern character must equal the text character under the engine's collation,
// with or without regard to case. There is no escape character. A run of several "%" means the
// same as one, so 'a%%' matches "a" as 'a%' does.
//
// The matcher never undoes a choice, so it takes at most text length x pattern length steps
// whatever the pattern, and usually about text length.
#pragma once

#include <string_view>

// Windows-1252 text against a Windows-1252 pattern.
bool LikeMatch(std::string_view text, std::string_view pattern, bool caseInsensitive = false);

// The text read as its upper-case form (each byte through collation::ToUpper) against the
// pattern as it stands, case-sensitively: always the answer of
// LikeMatch(collation::Upper(text), pattern), without building the upper-case copy. This is
// "UPPER(column) LIKE pattern" as the SQL layer evaluates it.
bool LikeMatchUpper(std::string_view text, std::string_view pattern);

// UTF-16 text against a UTF-16 pattern. Characters of the Windows-1252 code page compare through
// the engine's collation; any other character equals only itself.
bool LikeMatchWide(std::u16string_view text, std::u16string_view pattern, bool caseInsensitive = false);
