// Copying a whole container into a new one under another password.
//
// Every live folder and file of the source is recreated in the destination with the same path
// and bytes, so the tables inside read exactly as before; the destination keeps the source's
// page size and extent size. Used to give a per-user copy of a shipped catalogue a password of
// its own.
#pragma once

#include <string>

// Creates destination (replacing any container there) and copies source into it. Raises
// EEngineError naming the file that failed; on failure the destination may be incomplete and
// is for the caller to remove. The destination is flushed before this returns.
void ESFSCopyContainer(const std::string& source, const std::string& sourcePassword,
                       const std::string& destination, const std::string& destinationPassword);
