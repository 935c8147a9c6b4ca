#pragma once
// "Podział działki": one parcel clicked on the main map cut by a straight line so that one part
// has the area given in hectares, the line parallel or perpendicular to the line of two chosen
// points or turned about one point. The window's own map shows the parcel, its boundary points
// and both parts, recomputed at every change; "Zapisz podział" writes the shown division.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "kit/memtable/table.h"
#include "topology/podzial_pow.h"
#include "topology/ui/analizy_dlg.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace kit::gis {
class shape;
class viewer;
}  // namespace kit::gis

namespace dira {

class rejestr_ramek;

class Tpodzial_dz_dlg : public QDialog {
 public:
  explicit Tpodzial_dz_dlg(kontekst_analiz k, QWidget* parent = nullptr);
  ~Tpodzial_dz_dlg() override;

  /// The divided object's row id; set before the window is shown.
  int64_t ido = 0;

  QDoubleSpinBox* cx_pow = nullptr;
  QCheckBox *cx_odwr = nullptr, *cx_del = nullptr, *cx_zaok = nullptr, *cx_pkt_uz = nullptr, *cx_roz_kl_33 = nullptr;
  QComboBox *cx_linia = nullptr, *cx_kl_odjecie = nullptr;
  /// The point pickers over `tpkt`: the item's data is the row id.
  QComboBox *ed_p1 = nullptr, *ed_p2 = nullptr;
  QLabel *lb_dz = nullptr, *lb_1 = nullptr, *lb_dz1 = nullptr, *lb_dz2 = nullptr;
  QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *btn_help = nullptr, *btn_zoomin = nullptr,
              *btn_zoomout = nullptr;
  kit::gis::viewer* gis1 = nullptr;
  /// The points the pickers offer: id, punkty (0 a boundary point of the object, 1 a survey
  /// point), nr, x (northing), y (easting).
  kit::mem::table tpkt;

  /// The object `ido` from the project into the window (also on the first showing).
  void zaladuj();
  /// The division for the inputs as they are now. A computation that finds none leaves
  /// nothing to save: the parts and their areas are taken off.
  void oblicz();
  /// The division shown, or nothing.
  const wynik_podzialu_pow* wynik() const { return m_wynik ? &*m_wynik : nullptr; }
  /// The divided object's shape as loaded (nullptr before).
  const kit::gis::shape* dzialka() const { return m_dz.get(); }
  /// "Zapisz podział".
  void BitBtn1Click();
  void btn_helpClick();

  /// Writes the shown division into the project, then rebuilds the main map's layers it
  /// changed and moves the parcel list to the second new parcel; true when it went through.
  bool zapisz_wynik();
  /// What "Zapisz podział" writes with (zapisz_wynik unless a test replaces it); true closes
  /// the window.
  std::function<bool(Tpodzial_dz_dlg&)> zapisz;
  /// How the window tells the user; replaceable by a test.
  std::function<void(const QString& tekst)> komunikat;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  std::optional<kit::gis::point> punkt(QComboBox* c) const;
  void pokaz_wynik();
  void usun_wynik();
  kontekst m_projekt() const;
  kontekst_analiz m_k;
  std::unique_ptr<kit::gis::shape> m_dz;
  std::optional<wynik_podzialu_pow> m_wynik;
  bool m_zaladowany = false;
};

inline constexpr const char* msg_zaznacz_obiekt_podzialu = "Zaznacz na mapie obiekt do podziału!";
inline constexpr const char* msg_brak_dzialki_podzialu =
    "W miejscu kliknięcia nie ma działki - wskaż na mapie działkę do podziału!";

class usluga_mapy;
/// The parcel a click chose for division: the shape clicked when it is a parcel, else the
/// parcel of the map's parcel layer under the click point (a pick over a parcel may take its
/// contour, its precinct or its locality), or, where the click point is not known, the parcel
/// holding the whole shape clicked. nullptr when no parcel is there.
kit::gis::shape* dzialka_kliknieta(usluga_mapy& mapa);

/// "Podział na zadaną powierzchnię" into "Narzędzia" > "Podziały/łączenie działek".
void dodaj_podzial_na_powierzchnie(rejestr_ramek& ramki, kontekst_analiz k);

}  // namespace dira
