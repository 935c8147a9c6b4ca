/*
 * Edits the project's data on one tab and the values of the user-defined fields on the other.
 * Project data travels as one informacje_projektu: pokaz puts it into the grid and dane reads it
 * back, and the helpers that fill in a location or a job do dane, change, pokaz. User values pass
 * through the one-row table tusr, loaded by zaladuj_user_data and written by zapisz_usr, whose
 * columns follow the order of m_pola. Project data is stored on "OK", but changing the field
 * definitions stores the user values at once.
 */
#include "app/ui/informacje_dlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/ui/def_user_dlg.h"
#include "app/ui/info_stan_dlg.h"
#include "app/ui/slow_dlg.h"
#include "app/ui/teryt_dlg.h"
#include "common/konwersje.h"
#include "common/session.h"
#include "kit/json/iso8601.h"
#include "kit/ui/property_grid.h"
#include "model/slowniki_uzytkownika.h"

namespace dira {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

// A missing date becomes an empty row, not the text of day zero.
QString data_wiersza(kit::date_time d) { return q(kit::json::no_date(d) ? std::string() : data_txt(d, 2)); }
// Keeps the first ten characters, the date part: "2024-05-17 10:30:00" is read as "2024-05-17". A
// shorter or empty text passes through substr unchanged.
kit::date_time data_z_wiersza(const QString& t) { return txt_data_iso(s(t).substr(0, 10)); }

/// The text rows of the project's data: (row name, caption, member).
struct wiersz_tekstu {
  const char* nazwa;
  const char* tytul;
  // The pointer to member lets pokaz and dane walk the same table in both directions, so a row
  // cannot be shown from one member and saved into another.
  std::string informacje_projektu::*pole;
};
// The order here is the order of the rows in the grid. A new text member needs just an entry here,
// and a case in edytor_wiersza if plain text is not enough.
constexpr wiersz_tekstu wiersze_tekstu[] = {
    {"v_id_pracy", "Identyfikator pracy", &informacje_projektu::id_pracy},
    {"v_nr_pracy", "Numer pracy (u wykonawcy)", &informacje_projektu::nr_pracy},
    {"v_epsg", "Układ współrzędnych", &informacje_projektu::epsg},
    {"v_celpracy", "Cel pracy", &informacje_projektu::celpracy},
    {"v_teryt", "TERYT", &informacje_projektu::teryt},
    {"v_woj", "Województwo", &informacje_projektu::woj},
    {"v_pow", "Powiat", &informacje_projektu::pow},
    {"v_gmi", "Gmina", &informacje_projektu::gmi},
    {"v_obr", "Obręb", &informacje_projektu::obr},
    {"v_dzialki", "Działka(i)", &informacje_projektu::dzialka},
    {"v_kierownik", "Kierownik", &informacje_projektu::kierownik},
    {"v_wykonawca", "Wykonawca", &informacje_projektu::wykonawca},
    {"v_sporzadzajacy", "Sporządzający", &informacje_projektu::sporzadzajacy},
    {"v_zleceniodawca", "Zleceniodawca", &informacje_projektu::zleceniodawca},
    {"v_opis_prac", "Opis prac", &informacje_projektu::opis_prac},
};

// Picks the editor by row name; a name not listed gets plain text. The three rows with a button
// are the ones the button_clicked handler in the constructor knows, so a new one has to be added
// in both places.
kit::ui::editor_kind edytor_wiersza(std::string_view nazwa) {
  using kit::ui::editor_kind;
  if (nazwa == "v_epsg") {
    std::vector<kit::ui::combo_item> uklady;
    // uklady_projektu holds the text first and the code second, while the combo item takes them
    // the other way round.
    for (const auto& [tekst, kod] : uklady_projektu) uklady.push_back({kod, tekst});
    return editor_kind::image_combo(std::move(uklady));
  }
  if (nazwa == "v_celpracy") {
    QStringList cele;
    for (const auto& c : cele_pracy()) cele << q(c);
    return editor_kind::editable_combo(cele);
  }
  if (nazwa == "v_kierownik" || nazwa == "v_wykonawca" || nazwa == "v_sporzadzajacy")
    return editor_kind::button_edit(false);
  if (nazwa == "v_opis_prac") return editor_kind::memo();
  return editor_kind::text();
}

/// The editor of a user field's value by its type.
kit::ui::editor_kind edytor_pola(const pole_uzytkownika& p) {
  using kit::ui::editor_kind;
  if (p.typ == "Data") return editor_kind::date();
  if (p.typ == "Opis" || p.typ == "Uwagi") return editor_kind::memo();
  if (p.typ == "Liczba całkowita") return editor_kind::spin();
  if (p.typ == "Liczba rzeczywista") return editor_kind::number(4);
  if (p.typ == "Kwota w zł") return editor_kind::number(2);
  // Types that allow editing get a combo that also accepts text outside the list; the other list
  // types offer the items alone. There the item's text is both value and caption, so what is
  // stored is the text itself and not a position. A type not handled here falls through to plain
  // text.
  if (typ_listy(p.typ)) {
    const auto l = czytaj_liste(p.lista);
    if (typ_edytowalny(p.typ)) {
      QStringList pozycje;
      for (const auto& x : l.pozycje) pozycje << q(x);
      return editor_kind::editable_combo(pozycje);
    }
    std::vector<kit::ui::combo_item> pozycje;
    for (const auto& x : l.pozycje) pozycje.push_back({q(x), q(x)});
    return editor_kind::image_combo(std::move(pozycje));
  }
  return editor_kind::text();
}
}  // namespace

Tinformacje_dlg::Tinformacje_dlg(kontekst_informacji k, QWidget* parent) : QDialog(parent), m_k(std::move(k)) {
  setWindowTitle("Informacje");
  setObjectName("Tinformacje_dlg");
  resize(720, 640);
  auto* v = new QVBoxLayout(this);
  pg = new QTabWidget(this);
  pg->setObjectName("pg");
  v->addWidget(pg);

  auto* t1 = new QWidget(pg);
  t1->setObjectName("tab_dane");
  auto* v1 = new QVBoxLayout(t1);
  vdane = new kit::ui::property_grid(t1);
  vdane->setObjectName("vdane");
  vdane->set_caption_width(230);
  v1->addWidget(vdane);
  pg->addTab(t1, "Dane projektu");
  // wiersze maps a row's name to the index returned by add_row. Rows are looked up through it
  // everywhere, so they can be reordered without touching the code that reads them.
  wiersze["v_skala"] = vdane->add_row("Skala 1:", kit::ui::editor_kind::spin(10));
  for (const auto& w : wiersze_tekstu) wiersze[w.nazwa] = vdane->add_row(w.tytul, edytor_wiersza(w.nazwa));
  wiersze["v_data_roz"] = vdane->add_row("Data rozpoczęcia prac", kit::ui::editor_kind::date());
  wiersze["v_data_zak"] = vdane->add_row("Data zakończenia prac", kit::ui::editor_kind::date());
  // The source file's name and import date are shown but not edited; dane still reads them back,
  // so that saving does not blank them.
  auto tylko_odczyt = kit::ui::editor_kind::text();
  tylko_odczyt.read_only = true;
  wiersze["v_gml"] = vdane->add_row("Nazwa pliku źródłowego", tylko_odczyt);
  wiersze["v_data_imp"] = vdane->add_row("Data importu pliku", tylko_odczyt);
  connect(vdane, &kit::ui::property_grid::button_clicked, this, [this](int row, int) {
    if (row == wiersze["v_kierownik"]) slownik("v_kierownik", "Kierownik", "s_kierownik");
    else if (row == wiersze["v_wykonawca"]) slownik("v_wykonawca", "Wykonawca", "s_wykonawca");
    else if (row == wiersze["v_sporzadzajacy"]) slownik("v_sporzadzajacy", "Sporządzający", "s_sporzadzajacy");
  });

  auto* t2 = new QWidget(pg);
  t2->setObjectName("tab_user");
  auto* v2 = new QVBoxLayout(t2);
  cxv = new kit::ui::property_grid(t2);
  cxv->setObjectName("cxv");
  cxv->set_caption_width(230);
  v2->addWidget(cxv);
  auto* h2 = new QHBoxLayout;
  auto* b_def = new QPushButton("Definicja pól użytkownika", t2);
  b_def->setObjectName("btn_def_user");
  // The definitions live on the server, so without a connection there is nothing to edit;
  // btn_def_userClick repeats the check.
  b_def->setEnabled(m_k.srv != nullptr);
  connect(b_def, &QPushButton::clicked, this, &Tinformacje_dlg::btn_def_userClick);
  h2->addWidget(b_def);
  auto* opis = new QLabel(
      "Dane dodatkowe można użyć w szablonach pism na zakładce Poczta oraz w raportach w postaci: [inf_u_x], gdzie x "
      "to nazwa pola.",
      t2);
  opis->setWordWrap(true);
  h2->addWidget(opis, 1);
  v2->addLayout(h2);
  pg->addTab(t2, "Dane dodatkowe (definiowane przez użytkownika)");

  auto* dol = new QHBoxLayout;
  auto* b_stan = new QPushButton("Stan ważności danych", this);
  b_stan->setObjectName("btn_stan");
  // This dialog stores its own option on its own "OK", whatever is chosen here afterwards.
  connect(b_stan, &QPushButton::clicked, this, [this] {
    Tinfo_stan_dlg d(this);
    d.exec();
  });
  auto* b_teryt = new QPushButton("TERYT", this);
  b_teryt->setObjectName("btn_teryt");
  b_teryt->setToolTip("Wybierz położenie z bazy teryt");
  connect(b_teryt, &QPushButton::clicked, this, &Tinformacje_dlg::btn_terytClick);
  auto* b_praca = new QPushButton("Wstaw z pracy", this);
  b_praca->setObjectName("btn_zpracy");
  b_praca->setToolTip("Wstaw dane z aktualnie wybranej pracy");
  connect(b_praca, &QPushButton::clicked, this, &Tinformacje_dlg::wstaw_z_pracy);
  dol->addWidget(b_stan);
  dol->addWidget(b_teryt);
  dol->addWidget(b_praca);
  dol->addStretch(1);
  auto* b_ok = new QPushButton("OK", this);
  b_ok->setDefault(true);
  connect(b_ok, &QPushButton::clicked, this, &Tinformacje_dlg::zatwierdz);
  auto* b_anuluj = new QPushButton("Anuluj", this);
  connect(b_anuluj, &QPushButton::clicked, this, &QDialog::reject);
  dol->addWidget(b_ok);
  dol->addWidget(b_anuluj);
  v->addLayout(dol);

  informacje_projektu info = czytaj_informacje_projektu();
  // The precinct under the map only fills the row: the project keeps nothing unless "OK".
  if (info.teryt.empty() && m_k.obreb_mapy) info.teryt = m_k.obreb_mapy();
  // Needs the rows added above: pokaz finds them through wiersze, and a name not yet there would
  // get a default index instead of an error.
  pokaz(info);
  pg->setCurrentIndex(0);
  zaladuj_user_data();
}

void Tinformacje_dlg::pokaz(const informacje_projektu& info) {
  vdane->set_value(wiersze["v_skala"], QString::number(info.skala));
  for (const auto& w : wiersze_tekstu) vdane->set_value(wiersze[w.nazwa], q(info.*w.pole));
  vdane->set_value(wiersze["v_data_roz"], data_wiersza(info.data_roz));
  vdane->set_value(wiersze["v_data_zak"], data_wiersza(info.data_zak));
  vdane->set_value(wiersze["v_gml"], q(info.plik_gml));
  vdane->set_value(wiersze["v_data_imp"], q(info.data_imp));
}

// Reads the grid back into a fresh structure, the reverse of pokaz. A member added to one has to
// be added to the other, or it is lost on the next save or fill-in.
informacje_projektu Tinformacje_dlg::dane() const {
  // Text still being typed in an open cell has to be put into the grid first, or the values read
  // below would miss it.
  vdane->post_editor();
  // The method is const, so the lookup uses at(), which throws for an unknown name where
  // operator[] would insert one.
  auto w = [this](const char* nazwa) { return vdane->value(wiersze.at(nazwa)); };
  informacje_projektu info;
  const QString skala = w("v_skala").trimmed();
  // An empty scale is kept as -1, so that it differs from a typed number.
  info.skala = skala.isEmpty() ? -1 : txt_int(s(skala));
  for (const auto& r : wiersze_tekstu) info.*r.pole = s(w(r.nazwa));
  info.data_roz = data_z_wiersza(w("v_data_roz"));
  info.data_zak = data_z_wiersza(w("v_data_zak"));
  info.plik_gml = s(w("v_gml"));
  info.data_imp = s(w("v_data_imp"));
  return info;
}

// Stores the project data first, then the user values. The callback runs only when there is a
// value row, so without loaded definitions nobody is told of a change. A failed write of the
// project data shows a toast; the remaining steps still run and the dialog closes.
void Tinformacje_dlg::zatwierdz() {
  const auto w = zapisz_informacje_projektu(dane());
  if (w.blad) toast(komunikat(*w.blad));
  zapisz_usr();
  if (tusr.active() && tusr.record_count() > 0 && m_k.po_zapisie_wartosci) m_k.po_zapisie_wartosci();
  ok = true;
  accept();
}

void Tinformacje_dlg::wstaw_teryt(const std::string& kod, const std::string& woj, const std::string& pow,
                                  const std::string& gmi, const std::string& obr) {
  // Starts from what the grid holds now, not from the stored project, so edits not yet saved
  // survive the refill.
  auto info = dane();
  // The dira:: prefix is needed: inside the class the plain name finds this method and hides the
  // free function.
  dira::wstaw_teryt(info, kod, woj, pow, gmi, obr);
  pokaz(info);
}

void Tinformacje_dlg::btn_terytClick() {
  std::error_code ec;
  // With the error_code a failed check counts as "not there" instead of throwing; without the file
  // the button does nothing.
  if (!std::filesystem::exists(m_k.teryt_dat, ec)) return;
  Tteryt_dlg d(m_k.teryt_dat, m_k.dir_user, this);
  d.exec();
  if (d.ok) wstaw_teryt(d.kod(), d.woj(), d.pow(), d.gmi(), d.obr());
}

void Tinformacje_dlg::wstaw_z_pracy() {
  // A callback that was not given and one that returns no job end in the same message.
  const auto praca = m_k.biezaca_praca ? m_k.biezaca_praca() : std::nullopt;
  if (!praca) {
    QMessageBox::information(this, windowTitle(), "Praca nie jest wybrana lub brak prac!");
    return;
  }
  if (QMessageBox::question(this, windowTitle(),
                            q("Wstawić brakujące dane z pracy numer: " + praca->numerroboty +
                              " identyfikator: " + praca->nrzgloszenia + "?")) != QMessageBox::Yes)
    return;
  auto info = dane();
  dira::wstaw_z_pracy(info, *praca);
  pokaz(info);
}

void Tinformacje_dlg::slownik(const char* wiersz, const char* tytul, const char* nazwa) {
  Tslow_dlg d(tytul, nazwa, this);
  d.exec();
  // Leaving the dictionary without a choice gives an empty result, and the row keeps its value.
  if (!d.wynik.empty()) vdane->set_value(wiersze[wiersz], q(d.wynik));
}

// Reads the definitions, lays out tusr to match them, loads the project's values and builds one
// row per field. The flag is cleared first and set only once the definitions are there, so any
// early return leaves an empty grid that zapisz_usr refuses to store over the project's values.
void Tinformacje_dlg::zaladuj_user_data() {
  cxv->clear();
  m_pola_wczytane = false;
  if (!m_k.srv || !m_k.db) return;
  std::optional<blad_serwera> blad;
  const auto pola = pobierz_definicje(*m_k.srv, &blad);
  if (blad) toast(komunikat(*blad));
  if (!pola) return;
  m_pola = *pola;
  m_pola_wczytane = true;
  uloz_tabele_wartosci(tusr, m_pola);
  wczytaj_wartosci(tusr, m_pola, *m_k.db, true);
  tusr.first();
  for (size_t i = 0; i < m_pola.size(); ++i) {
    // Columns are numbered from 1 by position: the field at index 0 is "v1", the third is "v3".
    // zapisz_usr has to use the same numbering.
    const std::string n = std::to_string(i + 1);
    const kit::value v = tusr.get("v" + n);
    QString tekst;
    // Dates need their own formatting, and an empty value leaves the row blank; the other kinds go
    // through var_txt.
    if (const auto* d = std::get_if<kit::date_time>(&v)) tekst = data_wiersza(*d);
    else if (!std::holds_alternative<std::monostate>(v)) tekst = q(var_txt(v));
    cxv->add_row(q(m_pola[i].nazwa), edytor_pola(m_pola[i]), tekst);
  }
}

// Moves the grid's texts into the value row, converted by field type, and writes the row to the
// project. nowe_nazwy maps old field names to new ones for the write, and is not needed for a
// plain save. Returns nothing when there was no row to store.
std::optional<kit::json::doc> Tinformacje_dlg::zapisz_usr(const std::map<std::string, std::string>& nowe_nazwy) {
  // Without definitions there is no value row: what the project stores stays as it is.
  if (!m_pola_wczytane || !m_k.db || !tusr.active() || tusr.record_count() == 0) return std::nullopt;
  cxv->post_editor();
  tusr.first();
  tusr.edit();
  for (size_t i = 0; i < m_pola.size() && static_cast<int>(i) < cxv->row_count(); ++i) {
    const std::string pole = "v" + std::to_string(i + 1);
    const std::string tekst = s(cxv->value(static_cast<int>(i)).trimmed());
    const auto& typ = m_pola[i].typ;
    // Tested before the types, so a cleared number or date is stored as no value rather than as 0
    // or a made-up date.
    if (tekst.empty()) tusr.set(pole, kit::value{});
    else if (typ == "Data") tusr.set(pole, data_z_wiersza(q(tekst)));
    else if (typ == "Liczba całkowita") tusr.set(pole, int64_t{txt_int(tekst)});
    else if (typ == "Liczba rzeczywista" || typ == "Kwota w zł") tusr.set(pole, txt_float(tekst));
    else tusr.set(pole, tekst);
  }
  tusr.post();
  return zapisz_wartosci(tusr, *m_k.db, nowe_nazwy);
}

// The order matters: values on screen are stored first, still laid out by the old m_pola but with
// the renames passed along, and only then is the grid rebuilt from the new definitions. Reloading
// first would throw away unsaved typing. Renaming "Uwagi" to "Opis" passes the pair "Uwagi" to
// "Opis", so that the value follows its field.
void Tinformacje_dlg::po_zmianie_definicji(const std::map<std::string, std::string>& nowe_nazwy) {
  zapisz_usr(nowe_nazwy);
  zaladuj_user_data();
}

void Tinformacje_dlg::btn_def_userClick() {
  if (!m_k.srv) return;
  cxv->post_editor();
  Tdef_user_dlg d(*m_k.srv, m_k.main_user_id, this);
  d.exec();
  // Only definitions that were really stored lead to a save and reload; after a cancel the typed
  // values simply stay in the grid.
  if (d.ok) po_zmianie_definicji(d.nowe_nazwy());
}

}  // namespace dira
