#pragma once
// "Łączenie działek": the parcels marked in the parcel list merged into one new parcel - the
// merged outline on a map of the window's own, the checks (every parcel beside another, all
// of them one area, more than one KW number warned of), the new number and the way its areas
// are obtained; OK stores it through topology/laczenie.h. Modal, main thread.

#include <QDialog>
#include <QString>
#include <functional>

#include "topology/laczenie.h"
#include "topology/ui/analizy_dlg.h"

class QLabel;
class QMenu;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace kit::gis {
class viewer;
}

namespace dira {

class panel_rejestru;
class rejestr_ramek;

class Tdz_laczenie_dlg : public QDialog {
 public:
  /// `lista`: the parcel list whose marked rows are merged (nullptr: none).
  Tdz_laczenie_dlg(kontekst_analiz k, panel_rejestru* lista, QWidget* parent = nullptr);
  ~Tdz_laczenie_dlg() override;

  QPlainTextEdit* cxm1 = nullptr;
  QToolButton* btn_paste = nullptr;
  QLabel* lb_nr = nullptr;
  /// What the parcels hold differently (hidden when they agree).
  QLabel* lb_rozne = nullptr;
  QLineEdit* ed_nr = nullptr;
  kit::gis::viewer* gis1 = nullptr;
  QRadioButton *rb_suma = nullptr, *rb_rozlicz = nullptr;
  QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;

  // --- what the window does ---
  /// Rebuilds the preview, the sums and the checks from the marked rows of the list.
  void grafika();
  /// Marks the parcels the text names, one identifier a line, and rebuilds the preview.
  void wklej(const QString& tekst);
  /// OK: stores the merge and closes the window.
  void BitBtn1Click();

  /// Message boxes: warning (true) or information; a test replaces them.
  std::function<void(const QString& tekst, bool ostrzezenie)> komunikat;
  /// What OK stored.
  wynik_polaczenia wynik;
  const podglad_laczenia& podglad() const { return m_podglad; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  kontekst projekt() const;
  std::vector<int64_t> zaznaczone() const;

  kontekst_analiz m_k;
  panel_rejestru* m_lista = nullptr;
  podglad_laczenia m_podglad;
  bool m_pokazany = false;
};

/// "Narzędzia" > "Podziały/łączenie działek", found or made.
QMenu* menu_podzialow(rejestr_ramek& ramki);
/// A merging command `podpis` (object name `nazwa`) of "Podziały/łączenie działek": with a project
/// open, runs `otworz` on the parcel list (the window's parent given) when at least two of its
/// parcels are marked; otherwise says msg_zaznacz_2_dzialki under `tytul`.
void dodaj_polecenie_laczenia(rejestr_ramek& ramki, const kontekst_analiz& k, const QString& podpis, const char* nazwa,
                              const QString& tytul,
                              std::function<void(const kontekst_analiz&, panel_rejestru*, QWidget*)> otworz);

/// "Narzędzia" > "Podziały/łączenie działek" > "Połącz działki": opens the window when at least
/// two parcels are marked in the list.
void dodaj_laczenie_dzialek(rejestr_ramek& ramki, kontekst_analiz k);

}  // namespace dira
