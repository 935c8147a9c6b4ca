#pragma once
// Leaks inside system libraries that we cannot free. Compiled into every test binary's main, so
// the list holds however a test is started (ctest, by hand, under a debugger).
#define DIRA_LSAN_SUPPRESSIONS                 \
  extern "C" const char* __lsan_default_suppressions() { \
    return "leak:libfontconfig\n"                \
           "leak:libQt6Gui\n"                    \
           "leak:libdbus\n"                      \
           "leak:libQt6Pdf\n"                    \
           "leak:QScroller::grabGesture\n";      \
  }
