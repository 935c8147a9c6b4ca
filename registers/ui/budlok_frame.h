#pragma once
// Tbudlok_frame, the tab "Budynki, lokale": the project's buildings and independent premises
// with their identifiers, KW numbers, units and addresses, loaded on demand ("Wczytaj") for all
// of them or for one subject's (the filter dialog "Filtr budynków/lokali", its subjects read
// from the register), a building or premises shown on the map by "Pokaż na mapie" or a double
// click. The information sheet and the list reports are not offered yet: their items stay
// disabled.

#include <QDialog>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "common/ui/panel_rejestru.h"
#include "kit/memtable/table.h"
#include "registers/budynki_lista.h"

class QRadioButton;
class QSplitter;

namespace kit::ui {
class lookup_combo;
}

namespace dira {

struct kontekst_rejestrow;

/// "Filtr budynków/lokali": all buildings and premises, or those of one subject.
class Tbudlok_filtr_dlg : public QDialog {
 public:
  Tbudlok_filtr_dlg(const kontekst& k, QWidget* parent = nullptr);
  ~Tbudlok_filtr_dlg() override;
  bool ok = false;
  QRadioButton* rb_all = nullptr;
  QRadioButton* rb_wl = nullptr;
  kit::ui::lookup_combo* cx_wl = nullptr;
  kit::mem::table tos;  ///< the subjects: id, nazwa, ojma, adres
  /// The filter the dialog's choice makes.
  filtr_budynkow filtr() const;
};

class Tbudlok_frame : public QWidget {
 public:
  explicit Tbudlok_frame(std::shared_ptr<kontekst_rejestrow> k, QWidget* parent = nullptr);
  ~Tbudlok_frame() override;

  /// After each project opening: the lists stay as they are (loaded on demand).
  void init();
  /// The project is closing: the lists go.
  void zamknij();
  /// Loads the lists: idbud 0 asks the filter dialog (a cancel keeps the lists as they were);
  /// idbud >= 1 loads that building only and keeps a premises list already loaded.
  void zaladuj(int64_t idbud);
  /// As zaladuj but with the filter given (what the dialog would answer).
  void zaladuj_z_filtrem(const filtr_budynkow& f, int64_t idbud = 0);
  void mnu_zaladujClick() { zaladuj(0); }
  /// Shows the focused building (for a premises: its building) on the map, or in "Dane" with a
  /// toast when the map lacks it.
  void mnu_pokazClick();

  panel_rejestru* lista_budynkow() const { return m_bud; }
  panel_rejestru* lista_lokali() const { return m_lok; }
  kit::mem::table& tbud() { return m_bud->tabela(); }
  kit::mem::table& tlok() { return m_lok->tabela(); }

 private:
  void zbuduj_polecenia();
  kontekst kont() const;
  /// The building row of the focused premises (by its building link), when the list holds it.
  int64_t budynek_lokalu() const;

  std::shared_ptr<kontekst_rejestrow> m_k;
  panel_rejestru* m_bud = nullptr;
  panel_rejestru* m_lok = nullptr;
  QSplitter* m_podzial = nullptr;
  bool m_lokale_wczytane = false;
  bool m_lok_fokus = false;  ///< the premises list had the focus last
};

}  // namespace dira
