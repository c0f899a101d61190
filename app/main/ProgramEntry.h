// The program's entry: working directory, one copy per program folder, the splash with its
// one-second wait, the main window, the message loop.
#pragma once

namespace quill {

// Runs the program; answers the exit code. A second copy answers 0 once it has asked the first
// copy to show its window (and 1 when it could not reach it); it never opens the catalogue.
int RunQuillrun(int argc, char** argv);

}  // namespace quill
