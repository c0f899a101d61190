/*
 * Hands the command line to RunQuillrun and returns its exit code.
 */
#include "app/main/ProgramEntry.h"

int main(int argc, char** argv) { return quill::RunQuillrun(argc, argv); }
