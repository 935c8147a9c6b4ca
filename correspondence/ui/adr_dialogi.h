#pragma once
// The dialogs of the address list: "Dodawanie osób" (parties from the register), the parcel
// chooser, the empty party record, the values for chosen rows, the change of the parcel kind,
// and the named boundary-point list. Each keeps the user's answer in its controls and `ok`.

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "correspondence/dodawanie_osob.h"
#include "correspondence/lista_adresowa.h"
#include "correspondence/wymiana_adr.h"
#include "kit/memtable/table.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

namespace kit::db {
class store;
}
namespace kit::ui {
class grid_view;
class table_model;
}  // namespace kit::ui

namespace dira {

class magazyn_opcji;

struct kontekst_panelu;

/// "Wskaż działkę": one of several parcels of the typed number.
class Tadr_wyb_dz_dlg : public QDialog {
 public:
  Tadr_wyb_dz_dlg(const std::vector<dzialka_adr>& dzialki, QWidget* parent = nullptr);
  QListWidget* cx_dz = nullptr;
  bool ok = false;
  /// The chosen parcel's position; -1 when none.
  int wybrana() const;
};

/// "Dodawanie osób": parties of parcels typed by number, of all parcels ("*" for the
/// neighbours of a main parcel) or of the parcels marked in the parcel list.
class Tadr_osoby_dod_dlg : public QDialog {
 public:
  struct uslugi {
    /// The list behind the dialog reloads after each step.
    std::function<void()> zaladuj_liste;
    /// Row ids of the parcels marked in the parcel list.
    std::function<std::vector<int64_t>()> zaznaczone_dzialki;
  };
  Tadr_osoby_dod_dlg(std::shared_ptr<kontekst_panelu> k, int uklad, bool glowna, QString iddg, uslugi u,
                     QWidget* parent = nullptr);
  ~Tadr_osoby_dod_dlg() override;

  /// Adds the parties of parcel `id`, or of the number typed when 0.
  void wstaw_z_dz(int64_t id);
  void btn_dod_zazClick();
  opcje_dodawania_osob opcje() const;

  QLineEdit* edit1 = nullptr;
  QComboBox* cx_obreb = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  QPushButton* btn_dod_zaz = nullptr;
  QCheckBox *cx_dod_wl = nullptr, *cx_dod_wd = nullptr, *cx_dod_dz = nullptr, *cx_lacz = nullptr,
            *cx_adr_kor = nullptr, *cx_nr_obr = nullptr, *cx_dopisz_dz = nullptr, *cx_brak_ulicy = nullptr,
            *cx_do_wysylki = nullptr, *cx_KW = nullptr;
  QRadioButton *rb_typ_g = nullptr, *rb_typ_s = nullptr;
  QComboBox* cx_sas = nullptr;
  QLabel* lbl_gwiazdka = nullptr;
  QRadioButton *rb_dz_sas_none = nullptr, *rb_dz_sas_dod = nullptr, *rb_dz_sas_pkt = nullptr;
  QCheckBox* cx_only_zaz = nullptr;
  QPushButton* btn_pkt = nullptr;

 protected:
  void done(int r) override;

 private:
  void ustaw_help();
  void dodaj(const dzialka_adr& d, bool glowna);
  void dodaj_sasiednie(const dzialka_adr& glowna);
  std::shared_ptr<kontekst_panelu> m_k;
  int m_uklad;
  uslugi m_u;
  std::vector<std::pair<std::string, std::string>> m_obreby;  // id, name
  bool m_zapisane = false;
};

/// "Dodaj rekord osoby (do ręcznego uzupełnienia)".
class Tadr_osoby_dod_free_dlg : public QDialog {
 public:
  Tadr_osoby_dod_free_dlg(kit::db::store& db, QWidget* parent = nullptr);
  QRadioButton *rb_typ_g = nullptr, *rb_typ_s = nullptr;
  QComboBox *cx_g = nullptr, *cx_sas = nullptr;
  bool ok = false;
  /// Said when a box is empty; a test replaces it.
  std::function<void(const QString&)> informacja;
};

/// "Wstaw wartość do zaznaczonych rekordów"; its values are kept in the project's options, and
/// named sets of them in the project (with a project to keep them in).
class Tadr_osoby_zaz_dlg : public QDialog {
 public:
  explicit Tadr_osoby_zaz_dlg(kit::db::store* db = nullptr, QWidget* parent = nullptr);
  wartosci_adr wartosci() const;
  void wyczysc();
  /// The date, the time and the six texts as a named set holds them, and back.
  ustawienia_adr ustawienia() const;
  void ustaw(const ustawienia_adr& u);
  /// "Zapisz ustawienia": the inputs under a name the user gives.
  void btn_saveClick();
  /// "Wczytaj ustawienia": a named set chosen in "Wczytaj" replaces every input.
  void btn_openClick();
  QDateEdit* cx_data = nullptr;
  QTimeEdit* cx_godz = nullptr;
  QLineEdit *ed_miejsce = nullptr, *ed_uwagi = nullptr, *ed_opis = nullptr, *ed_kraj = nullptr, *ed_kod = nullptr,
            *ed_zpo = nullptr, *cx_zpop = nullptr, *cx_uwagi_lp_sep = nullptr;
  QCheckBox *cx_zpo_tak = nullptr, *cx_uwagi_lp = nullptr;
  QSpinBox* cx_zpo1 = nullptr;
  QComboBox* cx_uwagi_lp_poz = nullptr;
  QPushButton *btn_1 = nullptr, *btn_save = nullptr, *btn_open = nullptr;
  bool ok = false;

  // How the dialog asks (input box, message boxes, toasts, modal runs unless a test replaces them).
  /// The name of a set to store; nothing when the user cancelled.
  std::function<std::optional<QString>()> podaj_nazwe;
  std::function<bool(const QString& pytanie)> pytanie;  ///< Tak / Nie
  std::function<void(const QString& tekst)> powiadomienie;
  std::function<void(QDialog& dialog)> wykonaj;

 private:
  kit::db::store* m_db = nullptr;
};

/// "Wczytaj": one of the project's named sets whose Opcje names begin with the prefix.
class Topc_open_dlg : public QDialog {
 public:
  Topc_open_dlg(kit::db::store& db, std::string przedrostek, QWidget* parent = nullptr);
  QListWidget* lb_1 = nullptr;
  bool ok = false;
  /// The chosen name (without the prefix); "" when none is.
  QString wybrana() const;

 private:
  void zatwierdz();
  std::string m_typ;
};

/// "Wprowadź datę": one day, today unless the caller presets another.
class Tpyt_data1_dlg : public QDialog {
 public:
  explicit Tpyt_data1_dlg(QWidget* parent = nullptr);
  QDateEdit* ed_data = nullptr;
  bool ok = false;
};

/// "Wprowadź godzinę": hours and minutes.
class Tpyt_godz1_dlg : public QDialog {
 public:
  explicit Tpyt_godz1_dlg(QWidget* parent = nullptr);
  QTimeEdit* cxtime = nullptr;
  bool ok = false;
};

/// "Import daty, godziny i miejsca spotkania": the options of the meeting-data import, read
/// from the user's options and written back by OK.
class Tadr_imp_data_godz_dlg : public QDialog {
 public:
  /// `opcje`: the user's store; `id_usera` names the user's own encoding choice.
  Tadr_imp_data_godz_dlg(magazyn_opcji& opcje, std::string id_usera, QWidget* parent = nullptr);
  /// The import's options as the dialog holds them (the template without one closing line break).
  opcje_importu_terminow opcje() const;
  QCheckBox *cx_uwagi = nullptr, *cx_cls = nullptr, *cx_utf8 = nullptr;
  QPlainTextEdit* mem_uwagi = nullptr;
  QPushButton* btn_pomoc = nullptr;
  bool ok = false;
  /// Opens the help page (the desktop's browser unless a test replaces it).
  std::function<void(const QString& adres)> otworz_strone;

 private:
  void zatwierdz();
  magazyn_opcji& m_opcje;
  std::string m_id;
};

/// The remark template the meeting-data import starts with.
inline constexpr const char* szablon_uwag_spotkania =
    "- dz. [nr_dz], obręb [obreb], KW [kw], dnia [data] o godz. [godz], miejsce spotkania [miejsce]";

/// "Zmiana typu działki".
class Tadr_zmien_typ_adr_dlg : public QDialog {
 public:
  explicit Tadr_zmien_typ_adr_dlg(QWidget* parent = nullptr);
  QComboBox* cx_typ_adr = nullptr;
  bool ok = false;
  /// 0 neighbouring, 1 main, 2 other; -1 when nothing is chosen.
  int typ() const;
};

/// A named list of boundary points of the project, saved whenever the window closes.
class Trap_prot_ust_pkt_dlg : public QDialog {
 public:
  struct uslugi {
    /// The point numbers chosen on the points tab, in its order.
    std::function<std::vector<std::string>()> punkty_zakladki;
  };
  Trap_prot_ust_pkt_dlg(std::shared_ptr<kontekst_panelu> k, std::string naz, uslugi u, QWidget* parent = nullptr);
  ~Trap_prot_ust_pkt_dlg() override;
  void zaladuj_dane();
  void mnu_newClick();
  void mnu_plikClick();
  void mnu_wklejClick();
  void mnu_zakladka_punktyClick();
  /// Hides the date column (the adding of parties shows only identifiers).
  void ukryj_date();

  kit::mem::table tt;
  kit::ui::grid_view* view = nullptr;

 protected:
  void done(int r) override;

 private:
  std::shared_ptr<kontekst_panelu> m_k;
  std::string m_naz;
  uslugi m_u;
  std::unique_ptr<kit::ui::table_model> m_model;
  bool m_zapisane = false;
};

}  // namespace dira
