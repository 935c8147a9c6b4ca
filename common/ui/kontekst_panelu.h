#pragma once
// What a register panel of any subsystem is handed: the main window's frames, the per-user
// folder, the open project, and the way it talks to the user (common/ui/rozmowa.h), which tests
// replace to answer questions and read messages. A subsystem whose panels need more (the
// parcel list's map) extends it. UI thread only.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "common/ui/rozmowa.h"

class QWidget;

namespace kit::db {
class store;
}

namespace dira {

class rejestr_ramek;

struct kontekst_panelu : rozmowa {
  rejestr_ramek* ramki = nullptr;  ///< the main window's frames; nullptr without a window
  std::filesystem::path dir_user;  ///< the per-user folder (opcje.ini, the selection files)
  kit::db::store* db = nullptr;    ///< the open project; nullptr while none is open

  /// The window's history-recording ustaw_dane (Tmainfrm.ustaw_dane); nothing without a window.
  void pokaz_obiekt(int32_t id, bool historia) const;
  /// A list's "Pokaż na mapie" after the map was asked to show the object: the map panel when
  /// it did, else "Dane" and a toast; either way the object becomes the shown one.
  void pokazany_na_mapie(int64_t id, bool na_mapie) const;
};

/// A context whose messages are the program's message boxes, toasts and file dialogs over `okno`.
std::shared_ptr<kontekst_panelu> nowy_kontekst_panelu(QWidget* okno, std::filesystem::path dir_user);

}  // namespace dira
