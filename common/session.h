#pragma once
// The shell's session: its context (the open project, the server client, the signed-in user,
// the settings in force) and what only the shell has (the configuration, the passing
// notification). The shell fills it; app/ and the ui/ libraries read it and hand its context
// to logic, which never reads it.

#include <functional>
#include <string_view>

#include "common/kontekst.h"

namespace kit::mem {
class table;
}

namespace dira {

struct session_state : kontekst {
  /// The price-register configuration: a build setting, also turned on by a GML import run
  /// with -rcn 1. It shows only the price register and keeps the user's files as they are.
  bool wersja_rcn = false;
  /// The schema table of the main window (nullptr until read); the object editor takes it.
  const kit::mem::table* txsd = nullptr;
  /// The schema table of the 2015 models (nullptr until read): a project read from 2015 files
  /// is edited and checked by it.
  const kit::mem::table* txsd2015 = nullptr;
  /// The shell's passing notification.
  std::function<void(std::string_view text)> toast;
  /// "Przerwij" beside the main progress bar was clicked: the run reporting there stops at
  /// its next report. Cleared when a run starts reporting.
  bool przerwij = false;
  /// The version the maker offers, as the account server reported it at sign-in (0: none).
  int wersja_dostepna = 0;
  /// The maker requires updating to it: declining ends the program.
  bool aktualizacja_wymagana = false;
};

/// The one session of the process (app/ and the ui/ libraries only).
session_state& session();

/// The shell's services, lent to logic as the session's kontekst::uslugi: the ui/ libraries
/// fill them as their frames are made. UI thread only.
uslugi_programu& uslugi_sesji();

/// Shows a passing notification when the shell has set one up (app/ and the ui/ libraries only).
void toast(std::string_view text);

}  // namespace dira
