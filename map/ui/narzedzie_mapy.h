#pragma once
// The map's tools as controllers of the map frame, as a map canvas holds its map tools: each
// family of tools (selection, navigation, moving and turning objects, drawing, the click tools,
// the vertex edit) is one controller that builds its buttons, answers for the tools of its
// family and keeps the state of its gesture. The frame hands the viewer's presses, moves,
// releases, double clicks and keys to the controller of the active tool set, found in the
// registry, and what that controller leaves to the selection, the default of every tool (the
// click that picks, the double click that edits); the temporary pan of the right and middle
// buttons and the loading guard are the frame's own. UI thread only.

#include <functional>
#include <memory>
#include <vector>

#include "map/narzedzia.h"

class QAction;
class QKeyEvent;
class QMouseEvent;
class QObject;
class QToolBar;

namespace dira {

class Tgis_frame;

class narzedzie_mapy {
 public:
  explicit narzedzie_mapy(Tgis_frame& f) : f(f) {}
  virtual ~narzedzie_mapy() = default;
  narzedzie_mapy(const narzedzie_mapy&) = delete;
  narzedzie_mapy& operator=(const narzedzie_mapy&) = delete;

  /// Whether this controller serves tool `t`, a member of the active set.
  virtual bool obsluguje(Tgis_tool t) const = 0;
  /// A press of any button, before the temporary pan (the point tools take every button).
  virtual bool nacisniecie_dowolne(QMouseEvent*) { return false; }
  /// The left button's press on a map with layers; true when taken.
  virtual bool nacisniecie(QMouseEvent*) { return false; }
  /// A move while the left button is down; true when taken.
  virtual bool ruch(QMouseEvent*) { return false; }
  /// The left button's release; true when taken (the selection's click does not follow).
  virtual bool zwolnienie(QMouseEvent*) { return false; }
  /// The left button's double click; true when taken.
  virtual bool dwuklik(QMouseEvent*) { return false; }
  /// Esc or Enter over the map; true when taken.
  virtual bool klawisz(QKeyEvent*) { return false; }
  /// The tool set was chosen, the viewer's mode and the buttons set.
  virtual void wybrane() {}
  /// Another tool set is about to be chosen (also the same one again): a gesture under way goes.
  virtual void porzucone() {}

 protected:
  Tgis_frame& f;
};

/// A button of a tools' bar: its caption, its hint (the caption short, so that a narrow map panel
/// keeps the bar whole), whether it stays pressed and what it does (for as long as `kontekst`).
QAction* przycisk_narzedzia(QToolBar* bar, QObject* kontekst, const char* tekst, const char* podpowiedz,
                            bool przelacznik, std::function<void()> klik);

/// The controllers of one frame in the order they are asked (the first that serves a member of
/// the active set is its controller; the selection, registered last, serves the rest).
class rejestr_narzedzi {
 public:
  /// Takes a controller; the reference stays valid as long as the registry.
  template <class T>
  T& dodaj(std::unique_ptr<T> n) {
    auto& r = *n;
    m_narzedzia.push_back(std::move(n));
    return r;
  }
  /// The controller of the tool set; the last registered (the selection) when none serves it.
  narzedzie_mapy* dla(Tgis_tool_set t) const;
  /// Every controller, in the order asked.
  const std::vector<std::unique_ptr<narzedzie_mapy>>& wszystkie() const { return m_narzedzia; }
  /// The controller of type T; nullptr when none is registered.
  template <class T>
  T* znajdz() const {
    for (const auto& n : m_narzedzia)
      if (auto* t = dynamic_cast<T*>(n.get())) return t;
    return nullptr;
  }

 private:
  std::vector<std::unique_ptr<narzedzie_mapy>> m_narzedzia;
};

}  // namespace dira
