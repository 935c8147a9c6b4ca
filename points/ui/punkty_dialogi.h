#pragma once
// The small dialogs of the points tab: the edit form of one point, the values to set in the
// chosen points, their colour, the layers whose vertices follow a moved boundary point, the OZR
// numbering and the precincts of the parcel choice. Each only collects; the tab acts.

#include <QDialog>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "kit/db/store.h"
#include "kit/memtable/table.h"
#include "points/punkty_import.h"
#include "points/punkty_tabela.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace dira {

/// A button showing a colour (Windows form 0x00BBGGRR) that opens the colour chooser.
class przycisk_koloru : public QPushButton {
 public:
  explicit przycisk_koloru(QWidget* parent = nullptr);
  void ustaw(std::optional<int64_t> bgr);
  std::optional<int64_t> kolor() const { return m_bgr; }

 private:
  std::optional<int64_t> m_bgr;
};

/// The category editor: the dictionary's entries, free text allowed, and a button that opens
/// the dictionary (the callback returns true when the dictionary changed).
struct slownik_kategorii {
  std::function<QStringList()> wpisy;
  std::function<bool(QWidget* parent)> edytuj;
};

/// The form a row of the grid is edited in: the columns of the grid in their order. A number
/// whose text is left as shown keeps its stored value to the last digit.
class Tpunkt_edycja_dlg : public QDialog {
 public:
  Tpunkt_edycja_dlg(const punkt_wiersz& w, slownik_kategorii kategorie, QWidget* parent = nullptr);
  bool ok = false;
  /// The row as edited.
  punkt_wiersz wynik() const;

  QLineEdit *ed_nr, *ed_kod, *ed_x, *ed_y, *ed_z, *ed_operat, *ed_ozr;
  QComboBox *cx_spd, *cx_isd, *cx_stb, *cx_kat;
  QPlainTextEdit *ed_uwagi, *ed_dod;
  przycisk_koloru* cx_kolor;

 private:
  punkt_wiersz m_w;
  QString m_x, m_y, m_z;  ///< the numbers as shown
};

/// The text of a coordinate as the grid shows it; "" for none.
QString liczba_tekst(std::optional<double> v, int miejsca);
/// A number typed with "," or "."; nothing for an empty text, `blad` set for one that is no number.
std::optional<double> liczba_z_tekstu(const QString& t, bool* blad = nullptr);

/// "Wstaw wartość do zaznaczonych rekordów": codes and texts for the chosen points, the last
/// ones kept in the project's options "pkt_o_*".
class Tpunkty_zaz_dlg : public QDialog {
 public:
  Tpunkty_zaz_dlg(slownik_kategorii kategorie, QWidget* parent = nullptr);
  bool ok = false;
  QComboBox *cx_spd, *cx_isd, *cx_stb, *ed_kat;
  QLineEdit *ed_operat, *ed_uwagi;
  void wyczysc();
  void zatwierdz();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  slownik_kategorii m_kategorie;
};

/// "Kolor punktu(ów)".
class Tpunkty_kolor_dlg : public QDialog {
 public:
  explicit Tpunkty_kolor_dlg(QWidget* parent = nullptr);
  bool ok = false;
  przycisk_koloru* cxcolor;
  std::optional<int64_t> kolor() const;  ///< Windows form
};

/// "Zanumeruj OZR".
class Tpunkt_num_ozr_dlg : public QDialog {
 public:
  explicit Tpunkt_num_ozr_dlg(QWidget* parent = nullptr);
  bool ok = false;
  QRadioButton *rb_1, *rb_2, *rb_o1, *rb_o2;
  QSpinBox* cx_nr;
  QCheckBox *cx_1, *cx_brak;
};

/// "Numeracja punktów": how the vertices of the objects chosen on the map are numbered.
class Tpyt_nr_przed_przyr_dlg : public QDialog {
 public:
  explicit Tpyt_nr_przed_przyr_dlg(QWidget* parent = nullptr);
  bool ok = false;
  QLineEdit *ed_przed, *ed_przyr, *ed_pole;
  QSpinBox* cx_od;
  QCheckBox *cx_uwagi, *cx_dod;
  /// The scheme as chosen; the remarks only when ticked with a field name.
  schemat_numeracji schemat() const;
};

/// "Wybierz": all precincts or those checked on the list (the project's precincts by name).
class Tpytaj_o_obreb_dlg : public QDialog {
 public:
  Tpytaj_o_obreb_dlg(kit::db::store& db, QWidget* parent = nullptr);
  bool ok = false;
  QString ido, obr;  ///< the checked precincts' identifiers / names, each followed by ";"
  QRadioButton *rb_wszystkie, *rb_lista;
  QTableWidget* lista;
  void zatwierdz();
};

}  // namespace dira
