#pragma once
// The letter templates on the account server: "Szablony pism" (the user's own list of a kind,
// its preview, new, renamed, deleted, edited and copied from the shared list), "Pobieranie
// szablonów pism" (the shared list, kept by those the server lets keep it), "Edytor szablonu"
// (the template's text with the letters' merge fields) and the user table's "Edytor tabelki"
// with its list of saved tables "Wczytaj".

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "correspondence/pisma.h"
#include "correspondence/ui/edit_pismo_dlg.h"
#include "kit/text/rich_document.h"

class QAction;
class QMenu;
class QTableWidget;
class QToolButton;
class QTreeWidget;

namespace kit::db {
class rest_client;
}
namespace kit::text {
class rich_editor;
class spell_checker;
}  // namespace kit::text

namespace dira {

struct kontekst_panelu;

/// What the dialogs ask: a name (nothing when cancelled). The program's is an input box.
using pytanie_o_nazwe = std::function<std::optional<QString>(const QString& tytul, const QString& etykieta,
                                                             const QString& poczatek)>;
pytanie_o_nazwe pytanie_o_nazwe_programu(QWidget* okno);

/// The list of one kind's templates; `wspolne` the shared list ("Pobieranie szablonów pism").
class Twzory_dlg : public QDialog {
 public:
  Twzory_dlg(kontekst_panelu& k, kit::db::rest_client* srv, std::string typ_sz, int64_t user,
             QWidget* parent = nullptr, bool wspolne = false);

  void zaladuj_szablony();
  void podglad();
  void dodaj_szablon_();
  void zmien_nazwe();
  void usun();
  void edytuj_tresc();
  void pobierz();

  /// The current row (0 and "" without one).
  int64_t id_biezacego() const;
  QString nazwa_biezacego() const;
  std::vector<QString> nazwy() const;
  /// Whether the bar shows the button (the dialog need not be shown).
  static bool widoczny(const QToolButton* b);

  pytanie_o_nazwe nazwa;
  /// Opens the shared list of the kind + "_pob"; the program's runs it modally.
  std::function<std::optional<std::pair<int64_t, QString>>(const std::string& typ)> lista_wspolnych;
  /// Opens the editor on a template; the program's runs Tedit_wzor_dlg modally.
  std::function<void(int64_t id)> edytor;

  std::string typ_sz;
  bool ok = false;
  QTreeWidget* lista = nullptr;
  kit::text::rich_editor* wp_1 = nullptr;
  QToolButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *btn_dod = nullptr, *btn_edit = nullptr, *btn_del = nullptr,
              *btn_edit_txt = nullptr, *btn_pobierz = nullptr;

 private:
  void dopisz(int64_t id, const QString& nazwa);
  kontekst_panelu& m_k;
  kit::db::rest_client* m_srv;
  int64_t m_user;
  bool m_wspolne, m_zarzadza;
  kit::text::rich_document m_podglad;
};

/// "Edytor szablonu": the template's text from the server, saved back by "Zapisz".
class Tedit_wzor_dlg : public Tedytor_dokumentu_dlg {
 public:
  Tedit_wzor_dlg(kontekst_panelu& k, kit::db::rest_client* srv, int64_t id, int typ, QWidget* parent = nullptr);

  bool zaladuj();
  bool zapisz();
  /// "tabelka własna ...": the table editor, then its field at the cursor.
  void wstaw_tabelke(bool osoby);
  /// Inserts a merge field at the cursor.
  void wstaw_pole(const QString& nazwa, const QString& podpis);
  /// The menus of a survey documentation's letter template ("operat_pismo"): no party's own
  /// parcels, the list's main and neighbouring parcels named as the tab "Poczta"'s, the date.
  void dla_operatu();

  /// Runs the table editor; the definition confirmed, nothing when cancelled.
  std::function<std::optional<std::string>(bool osoby)> edytor_tabelki;

  QMenu* wstaw = nullptr;
  QAction* mnu_akt_data2 = nullptr;  ///< "Aktualna data", shown on a caller's request

 private:
  kit::db::rest_client* m_srv;
  int64_t m_id;
};

/// "Edytor tabelki": the columns of a user table over the party's parcels ("dzialki") or the
/// letter's parties ("otrzymuja").
class Tadr_pisma_tabelki_dlg : public QDialog {
 public:
  Tadr_pisma_tabelki_dlg(kontekst_panelu& k, kit::db::rest_client* srv, std::string rodzaj,
                         QWidget* parent = nullptr);

  /// The columns in the order of their positions ("Pozycja").
  std::vector<kolumna_tabelki> kolumny() const;
  /// The grid's positions, row by row as shown.
  std::vector<int> pozycje() const;
  void ustaw_kolumny(const std::vector<kolumna_tabelki>& k);
  /// Shows the rows in the order of their positions (after a position was typed).
  void uporzadkuj();
  void dodaj_kolumne();
  void usun_kolumne();
  /// Saves the definition under a name asked for (an existing one overwritten after "Tak").
  void zapisz_nazwana();
  /// Loads a saved definition chosen in "Wczytaj"; a choice of nothing leaves the columns.
  void wczytaj_nazwana();
  void przerysuj();

  pytanie_o_nazwe nazwa;
  /// Chooses a saved table among the names; nothing when cancelled, "" for OK on no name.
  std::function<std::optional<QString>(const std::vector<QString>& nazwy)> wybor;

  std::string rodzaj;
  bool ok = false;
  std::string pole;
  QTableWidget* tabela = nullptr;
  kit::text::rich_editor* podglad = nullptr;

 private:
  kontekst_panelu& m_k;
  kit::db::rest_client* m_srv;
  void dopisz_wiersz(const kolumna_tabelki& c, int id, int poz);
  int pozycja(int wiersz) const;
  kolumna_tabelki kolumna_wiersza(int wiersz) const;
  std::vector<int> wiersze_wg_pozycji() const;
  kit::text::rich_document m_podglad;
  bool m_wypelnianie = false;
  int m_nastepny_id = 1;  ///< the rows' keys, as the columns table numbers them
};

/// "Wczytaj": the saved tables' names, the first one chosen.
class Tadr_pisma_tabelki_open_dlg : public QDialog {
 public:
  Tadr_pisma_tabelki_open_dlg(const std::vector<QString>& nazwy, QWidget* parent = nullptr);
  bool ok = false;
  QString nazwa_;
  QTreeWidget* lista = nullptr;
};

}  // namespace dira
