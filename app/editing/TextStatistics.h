// The text statistics of an entry: character classes, length and words of its text, counted
// over the Windows-1252 bytes the catalogue stores. Each byte falls into the first class it
// belongs to: capital letters A-Z, lower case a-z, digits 0-9, the blank, the special characters
// " # $ ' ( ) * + , - . / : ; < = > @ [ ] ^ { }, and everything else (line breaks, tabs, ! ? % & _
// and every byte above 127). A word is a maximal run of bytes that are not separators; the
// separators are the bytes 0 to 32 and ( ) , . / : ; ? and backslash.
#pragma once

#include <string_view>

namespace quill {

struct TTextStatistics {
  int capitals = 0;
  int lowerCase = 0;
  int digits = 0;
  int blanks = 0;
  int special = 0;
  int other = 0;
  int total = 0;  // bytes, line breaks included
  int words = 0;
  bool operator==(const TTextStatistics&) const = default;
};

TTextStatistics CountTextStatistics(std::string_view windows1252Text);

// The figures as the statistics window shows them, with the row count the text box reports.
struct TStatisticsFigures {
  TTextStatistics counts;
  int rows = 0;
};

}  // namespace quill
