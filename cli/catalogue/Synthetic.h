// Synthetic: catalogues of realistic shape made from a seed, for tests and benchmarks.
//
// The same scale and seed give the same rows in the same order, whatever the machine: the
// generator uses its own pseudo-random sequence (SplitMix64) and integer arithmetic only. Each
// collection draws from a sequence of its own, so the shape of one does not move another.
//
// Shape: titles from word lists with sequels, subtitles and the characters the filters care
// about (apostrophes, colons, "%", "_", umlauts, "Age of Empires" beside a title containing
// "Barrage"); texts of lines of words and button codes; console entries skewed over the systems;
// dates over fifteen years (1992 to 2007) that agree with the origin (shipped entries before the
// 2007 release, later ones after it); pictures on about 5 %, stored files on about 1 %, notes,
// favourites, ratings, view counts and game links, all consistent as the reader requires.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "cli/catalogue/CatalogueBuilder.h"

namespace quill::catalogue {

// X10 is ten times Full: every collection and the links ten times as many, the same text lengths.
enum class SyntheticScale { Small, Full, X10 };
std::optional<SyntheticScale> parseScale(std::string_view text);  // "small" / "full" / "x10"

struct SyntheticShape {
  int cheat = 0, walk = 0, konsole = 0, own = 0, links = 0;
  int cheatText[2] = {0, 0};    // text length range in bytes
  int walkText[2] = {0, 0};
  int konsoleText[2] = {0, 0};
  int ownText[2] = {0, 0};
};
SyntheticShape shapeOf(SyntheticScale scale);

// Generates the catalogue entry by entry into the writer (which must be fresh) and answers the
// number of entries written.
int writeSynthetic(SyntheticScale scale, std::uint64_t seed, CatalogueWriter& w);

}  // namespace quill::catalogue
