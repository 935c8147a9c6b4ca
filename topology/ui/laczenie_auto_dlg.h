#pragma once
// "Łączenie działek automatyczne": the parcels marked in the parcel list grouped by KW number
// (topology/laczenie_auto.h) - one row per group with its parcels, KW number, the new number
// (edited in the grid) and whether to merge it, beside a map of the parcels with the groups'
// outlines in red; "Połącz działki" stores every ticked group in one operation. Modal, main
// thread.

#include <QDialog>
#include <vector>

#include "topology/laczenie_auto.h"
#include "topology/ui/analizy_dlg.h"

class QPushButton;
class QTableWidget;

namespace kit::gis {
class viewer;
}

namespace dira {

class panel_rejestru;
class rejestr_ramek;

class Tdz_laczenie_auto_dlg : public QDialog {
 public:
  Tdz_laczenie_auto_dlg(kontekst_analiz k, panel_rejestru* lista, QWidget* parent = nullptr);
  ~Tdz_laczenie_auto_dlg() override;

  /// The groups: "Działki łączone", "KW", "Nr nowej dz." (edited) and "Połącz" (ticked).
  QTableWidget* view = nullptr;
  kit::gis::viewer* gis1 = nullptr;
  QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;

  /// Groups the marked parcels, fills the grid and the map.
  void zaladuj_dz();
  /// "Połącz działki": the grid's numbers and ticks into the groups, then the merge.
  void BitBtn1Click();

  std::function<void(const QString& tekst, bool ostrzezenie)> komunikat;
  const std::vector<grupa_laczenia>& grupy() const { return m_grupy; }
  wynik_laczenia_auto wynik;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void pokaz_grupe(int wiersz);

  kontekst_analiz m_k;
  panel_rejestru* m_lista = nullptr;
  std::vector<grupa_laczenia> m_grupy;
  bool m_pokazany = false;
};

/// "Narzędzia" > "Podziały/łączenie działek" > "Połącz działki - łączenie automatyczne
/// zaznaczonych działek o tym samym KW".
void dodaj_laczenie_auto(rejestr_ramek& ramki, kontekst_analiz k);

}  // namespace dira
