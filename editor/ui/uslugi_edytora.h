#pragma once
// What the object editor asks of dialogs that are not part of it: the link-target dialog, the
// land-use class editor, the direction-polyline and embankment editors, new objects and the
// change of an object's class, the auto-fill actions, the land-use settlement of a parcel and the
// table importer of the coordinate editor. Each is filled by the issue that builds the dialog;
// while one is empty the editor offers the plain form said beside it (or leaves the command out).
// UI thread only.

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/edycja_obiektu.h"

namespace dira {

struct uslugi_edytora {
  /// The target of a link row: the link's schema type and the current target's GML id in, the
  /// chosen target's GML id out; nothing when cancelled. Empty: the GML id is typed in a box.
  std::function<std::optional<std::string>(QWidget* rodzic, const std::string& typ, const std::string& obecny)>
      wybierz_cel_linku;
  /// A land-use class row ("OFU;OZU;OZK;area"); nothing when cancelled. Empty: typed in a box.
  std::function<std::optional<std::string>(QWidget* rodzic, const std::string& wartosc)> edytuj_klasouzytek;
  /// The direction polyline (its coordinate list); nothing when cancelled. Empty: typed in a box.
  std::function<std::optional<std::string>(QWidget* rodzic, const std::string& wartosc)> polilinia_kierunkowa;
  /// The embankment's top edge: "xs ys xe ye" in and out; nothing when cancelled. Empty: typed.
  std::function<std::optional<std::string>(QWidget* rodzic, const std::string& wartosc)> skarpa;

  /// "Dodaj nowy obiekt": starts a new object in the editor's state; false when cancelled.
  /// Empty: the button is hidden.
  std::function<bool(QWidget* rodzic, const kontekst_edycji& k, stan_edytora& s)> nowy_obiekt;
  /// "Zmień typ obiektu": the new class; nothing when cancelled. Empty: the button is hidden.
  std::function<std::optional<std::string>(QWidget* rodzic, const stan_edytora& s)> zmien_typ;

  /// One auto-fill action of the "Autouzupełnianie" menu: its caption and what it does to the
  /// state (true when it changed the object, which the editor then reloads).
  struct akcja {
    std::string nazwa;
    std::function<bool(QWidget* rodzic, const kontekst_edycji& k, stan_edytora& s)> wykonaj;
  };
  std::vector<akcja> autouzupelnianie;
  /// "Rozlicz" of a parcel (area and land-use classes). Empty: the command is hidden.
  std::function<bool(QWidget* rodzic, const kontekst_edycji& k, stan_edytora& s)> rozlicz;

  /// The table importer of the coordinate editor: a file (empty: the clipboard) read into rows
  /// of x and y; nothing when cancelled. Empty: plain text, one vertex a line ("x y" or
  /// "number x y", blanks, tabs or ";" between, "," or "." before the decimals).
  std::function<std::optional<std::vector<std::pair<std::optional<double>, std::optional<double>>>>(
      QWidget* rodzic, const std::string& plik)>
      importer_tabeli;

  /// The web page of the help on editing GML attributes.
  std::string adres_pomocy = "https://dira.k5.pl/pomoc/edycja-obiektu-gml";
};

/// The program's one set of services, filled by the subsystems that provide them.
uslugi_edytora& uslugi_edytora_programu();

}  // namespace dira
