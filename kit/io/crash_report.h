#pragma once
// Crash reports: on a fatal signal a text file with the program name, the signal, the extra
// "key=value" lines and a backtrace is written into a folder, then the process dies by the same
// signal (exit status and core dumps stay what they would be without us).

#include <filesystem>
#include <string_view>

namespace kit::io {

/// Installs the handlers of SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT (on an alternate signal
/// stack for the calling thread, so a stack overflow is reported too). A report is named
/// "awaria-YYYYMMDD-HHMMSS-<pid>.txt" (UTC) and holds "Program=<program_name>",
/// "Signal=<name>", the extra lines in the order first set, "Backtrace:" and the frames.
/// The folder is created when missing; when it cannot be, the handlers are still installed and a
/// crash then writes nothing. false when the handlers are not installed (a folder path longer
/// than 4000 bytes, or sigaction failed). A later call replaces the folder and the name.
bool install_crash_reporter(const std::filesystem::path& folder, std::string_view program_name);

/// Keeps the line "key=value" for every later report; setting a key again replaces its value
/// in place. Line breaks in key or value become blanks, so one call gives one line. Lines that
/// no longer fit the report's fixed 8 KiB buffer are left out. Safe from any thread; may be
/// called before install_crash_reporter.
void set_crash_report_line(std::string_view key, std::string_view value);

}  // namespace kit::io
