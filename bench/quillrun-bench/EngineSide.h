// EngineSide: the benchmark's work on this engine, through the dataset objects the catalogue
// program uses (a database, one table object per catalogue table, the five browse queries).
#pragma once

#include <string>
#include <vector>

#include "BenchCommon.h"

namespace quill::bench {

// Reads every catalogue table of the container back into dump tables (field order as stored,
// the catalogue's index field per table). Raises on failure.
std::vector<DumpTable> readContainer(const std::string& file, const std::string& password);

// Runs every operation on the container and prints one result line per operation (n/a with the
// reason where the engine cannot run it yet), then the peak memory. Answers the exit code.
int runEngineSide(const BenchParams& p, const std::string& file, const std::string& password);

}  // namespace quill::bench
