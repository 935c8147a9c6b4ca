#pragma once
// The register panels in the main window: the parcel list "Działki", the object-data panel
// "Dane" and the links panel "Powiązania" registered with the window's frames, and their places
// on the click road of the main map: a picked object fills "Dane" and "Powiązania", a parcel
// moves the list to its row, and the register-extract panel is offered the object.

#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace dira {

class rejestr_ramek;
class Tbud_frame;
class Tarch_obj_frame;
class Tbudlok_frame;
class Tdzialki_frame;
class Tgrop_frame;
class Tlinki_frame;
class Tosoby_frame;
struct kontekst_rejestrow;

struct uslugi_ramek_rejestrow {
  std::filesystem::path dir_user;
  QWidget* okno = nullptr;  ///< parent of the message boxes
  /// The window's object history: one step back / forward (the id now current), nothing when
  /// the step is not possible.
  std::function<std::optional<int32_t>()> historia_wstecz, historia_naprzod;
  /// False in a batch run: closing saves nothing.
  std::function<bool()> zapisuj;
  /// The GML object editor on object `id`: true when it saved the object; empty while the
  /// program has none (the panels' editor commands are then disabled).
  std::function<bool(QWidget* parent, int64_t id)> edytor_gml;
  /// The editor on a new object of a class started from object `id` (premises of a building):
  /// true when it saved one; empty while the program has none.
  std::function<bool(QWidget* parent, const std::string& klasa, int64_t id)> nowy_obiekt_gml;
};

struct ramki_rejestrow {
  Tdzialki_frame* dzialki = nullptr;
  Tgrop_frame* dane = nullptr;
  Tlinki_frame* linki = nullptr;
  Tbudlok_frame* budlok = nullptr;
  Tbud_frame* bud = nullptr;
  /// After the object editor saved an object of that class: the lists that show the class
  /// reload (the buildings panel for a building or premises).
  std::function<void(const std::string& klasa)> po_zapisie_obiektu;
  /// An object of the project was replaced by another row (its copy from a compared project,
  /// "Zastąp" of "Porównanie danych"): the parcel list's row of a parcel takes the new id.
  std::function<void(const std::string& klasa, int64_t stary, int64_t nowy)> po_zastapieniu_obiektu;
  Tosoby_frame* osoby = nullptr;
  Tarch_obj_frame* arch = nullptr;
  std::shared_ptr<kontekst_rejestrow> kontekst;
};

/// Declares the registers' panels (the main tab's "Działki", "Dane", "Powiązania", "Archiwum",
/// "Wypis", "Osoby", "Budynki i lokale"; the tabs "Budynki, lokale" and "Baza obiektów"), then,
/// outside the price-register configuration, registers "fdzialki" (pnl_dz), "fdane" (pnl_data),
/// "flinki" (pnl_linki) and "fbudlok" (pnl_budlok: the buildings and premises lists), "fbud"
/// (pnl_bud: the buildings panel), "fosoby" (pnl_osoby: the parties) and "farch" (pnl_arch: the
/// archived versions), and puts the data
/// panels, the parcel list and the register extract on the click road of the main map "fgis"
/// (registered before), and last the extract panel "finfo_dz" (dodaj_panel_wypisu). A frame the
/// window has no place for is left out (nullptr).
ramki_rejestrow dodaj_ramki_rejestrow(rejestr_ramek& ramki, uslugi_ramek_rejestrow u);


}  // namespace dira
