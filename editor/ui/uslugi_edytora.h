#pragma once
// The dialogs the object editor opens for a row or a command: the link-target dialog, the
// land-use class editor, the direction-polyline and embankment editors, the class choice of a
// new object and of a class change, and the table importer of the coordinate editor. The
// program fills them with its own (uslugi_programu.cpp); a test may hand the editor others.
// While one is empty the editor offers the plain form said beside it (or leaves the command out).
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
  std::function<std::optional<std::string>(QWidget* rodzic, const kontekst_edycji& k, const std::string& typ,
                                           const std::string& obecny)>
      wybierz_cel_linku;
  /// A land-use class row ("OFU;OZU;OZK;area"); nothing when cancelled. Empty: typed in a box.
  std::function<std::optional<std::string>(QWidget* rodzic, const kontekst_edycji& k, const std::string& wartosc)>
      edytuj_klasouzytek;
  /// The direction polyline ("x1 y1 x2 y2") over the object as edited; nothing when cancelled.
  /// Empty: typed in a box.
  std::function<std::optional<std::string>(QWidget* rodzic, const kit::db::record& obiekt, const std::string& wartosc)>
      polilinia_kierunkowa;
  /// The embankment's top edge: "xs ys xe ye" in and out; nothing when cancelled. Empty: typed.
  std::function<std::optional<std::string>(QWidget* rodzic, const kit::db::record& obiekt, const std::string& wartosc)>
      skarpa;

  /// "Dodaj nowy obiekt": the class of a new object without geometry; nothing when cancelled.
  /// Empty: the button is hidden.
  std::function<std::optional<std::string>(QWidget* rodzic, const kontekst_edycji& k)> nowy_obiekt;
  /// "Zmień typ obiektu": the new class; nothing when cancelled. Empty: the button is hidden.
  std::function<std::optional<std::string>(QWidget* rodzic, const kontekst_edycji& k, const stan_edytora& s)> zmien_typ;

  /// The table importer of the coordinate editor: a file (empty: the clipboard) read into rows
  /// of x and y; nothing when cancelled. Empty: plain text, one vertex a line ("x y" or
  /// "number x y", blanks, tabs or ";" between, "," or "." before the decimals).
  std::function<std::optional<std::vector<std::pair<std::optional<double>, std::optional<double>>>>(
      QWidget* rodzic, const std::string& plik)>
      importer_tabeli;

  /// The page "Wersja"'s list of the archived versions of stored object `id`, from which they are
  /// compared with the object and deleted; `zmieniono` after each load of it (a version deleted).
  /// Empty: a plain table of the versions.
  std::function<QWidget*(QWidget* rodzic, kit::db::store& db, int64_t id, std::function<void()> zmieniono)> wersje;

  /// The web page of the help on editing GML attributes.
  std::string adres_pomocy = "https://dira.k5.pl/pomoc/edycja-obiektu-gml";
};

/// The program's one set of services, filled by the subsystems that provide them.
uslugi_edytora& uslugi_edytora_programu();

}  // namespace dira
