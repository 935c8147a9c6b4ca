#pragma once
// The program body: the start-up in its fixed order, the message loop, the exit code.

namespace dira {

/// Runs the program; 0 after a normal end, non-zero when it could not start or a batch run
/// failed.
int uruchom_program(int argc, char* argv[]);

}  // namespace dira
