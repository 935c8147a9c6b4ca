/*
 * A list of works sits above the documents of the focused work, with actions to add, edit, delete,
 * report and open. Both lists are panels over in-memory tables: a server read fills a temporary
 * table and przepisz copies its rows into the panel's own. A change of focus among the works
 * starts Timer1, whose timeout runs zaladuj_dok, and last_dok tells that read which document to
 * focus. Questions, messages and file choices go through callbacks in m_u; a missing question
 * callback counts as a refusal.
 */
#include "documents/ui/prace_frame.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "common/magazyn_opcji.h"
#include "common/mem_json.h"
#include "common/ui/panel_rejestru.h"
#include "documents/dokumenty.h"
#include "documents/ui/org_dok_dlg.h"
#include "kit/civil.h"
#include "kit/io/ini.h"
#include "kit/report/dataset.h"
#include "kit/report/template.h"
#include "kit/report/ui/preview.h"
#include "kit/ui/grid_view.h"
#include "common/opcje_wpisy.h"
#include "common/katalogi.h"

namespace dira {

namespace fs = std::filesystem;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

constexpr const char* sekcja_wygladu = "Wyglad";

// The empty JSON array gives the table its columns and no rows, so the grid is complete before the
// first load. The id column is hidden but has to stay: it is the key by which rows are focused,
// selected and found.
uklad_panelu uklad_prac() {
  return {.nazwa = "view_rob_panel",
          .nazwa_siatki = "view_rob",
          .nazwa_paska = "bar_rob",
          .definicja = [](kit::mem::table& t) { json_tab_do_mem(t, "[]", kolumny_prac); },
          .klucz = "id",
          .kolumny = {{.pole = "kolor", .tytul = "Kolor", .szerokosc = 30},
                      {.pole = "numerroboty", .tytul = "Numer", .szerokosc = 70},
                      {.pole = "NrZgloszenia", .tytul = "Identyfikator", .szerokosc = 95},
                      {.pole = "rodzaj", .tytul = "Cel", .szerokosc = 120},
                      {.pole = "opisroboty", .tytul = "Opis", .szerokosc = 150},
                      {.pole = "status", .tytul = "Status", .szerokosc = 90},
                      {.pole = "datarozpoczecia", .tytul = "Data rozpoczęcia", .szerokosc = 70},
                      {.pole = "dataplanzakonczenia", .tytul = "Planowana data zak.", .widoczna = false, .szerokosc = 70},
                      {.pole = "datazakonczenia", .tytul = "Data zakończenia", .szerokosc = 70},
                      {.pole = "id", .tytul = "ID", .widoczna = false, .do_wyboru = false, .szerokosc = 30},
                      {.pole = "kierownik", .tytul = "Kierownik", .szerokosc = 80},
                      {.pole = "wykonawca", .tytul = "Wykonawca", .szerokosc = 80},
                      {.pole = "zleceniodawca", .tytul = "Zleceniodawca", .szerokosc = 100},
                      {.pole = "powiat", .tytul = "Powiat", .szerokosc = 80},
                      {.pole = "gmina", .tytul = "Gmina", .widoczna = false, .szerokosc = 80},
                      {.pole = "obreb", .tytul = "Obręb", .szerokosc = 80},
                      {.pole = "ulica", .tytul = "Ulica", .szerokosc = 80},
                      {.pole = "dzialki", .tytul = "Działki", .szerokosc = 70}},
          .znaczniki = true,
          .szukanie = szukanie_panelu{.zwloka_ms = 300},
          .nawigator = "[RecordIndex] z [RecordCount]"};
}

// The columns katalog and nazwa together lead to the file: plik_pracy builds the path from them
// when a document is opened, copied or deleted, and dodaj_dok compares the same pair to find one
// already listed.
uklad_panelu uklad_dokumentow_pracy() {
  return {.nazwa = "view_dok_panel",
          .nazwa_siatki = "view_dok",
          .nazwa_paska = "bar_dok",
          .definicja = [](kit::mem::table& t) { json_tab_do_mem(t, "[]", kolumny_plikow_pracy); },
          .klucz = "id",
          .kolumny = {{.pole = "nazwa", .tytul = "Nazwa", .szerokosc = 100},
                      {.pole = "katalog", .tytul = "Katalog", .szerokosc = 150},
                      {.pole = "grupa", .tytul = "Grupa", .szerokosc = 100},
                      {.pole = "opis", .tytul = "Opis pliku", .szerokosc = 200},
                      {.pole = "data_dok", .tytul = "Data dok.", .szerokosc = 70},
                      {.pole = "data", .tytul = "Data dodania", .widoczna = false, .szerokosc = 70},
                      {.pole = "id", .widoczna = false, .do_wyboru = false}},
          .znaczniki = false,
          .szukanie = szukanie_panelu{.zwloka_ms = 300},
          .nawigator = "[RecordIndex] z [RecordCount]"};
}

/// The rows of `z` into `cel`, whose columns stay (the grid over it keeps its layout).
void przepisz(kit::mem::table& z, kit::mem::table& cel) {
  // The guard lasts until the function returns, so the controls bound to cel are off while the
  // rows are replaced.
  const kit::mem::controls_off wylaczone(cel);
  cel.empty();
  for (z.first(); !z.eof(); z.next()) {
    cel.append();
    // Fields are matched by name, not by position: a column that only z has is skipped, and one
    // that only cel has stays unset in the new row.
    for (int i = 0; i < z.field_count(); ++i)
      if (cel.find_field(z.field(i).name) >= 0) cel.set(z.field(i).name, z.get(i));
    cel.post();
  }
  cel.first();
}

// Gives a date as day, month and year, "15.03.2023" for day 45000, for the report. A value that is
// not a date, or one of day 100 or less, gives an empty text, so an unset date prints as nothing.
std::string dzien(const kit::value& v) {
  const auto* d = std::get_if<kit::date_time>(&v);
  if (!d || d->days <= 100) return {};
  const auto c = kit::to_civil(*d);
  // Ten characters and the terminator fit with room to spare; snprintf would cut anything longer.
  char b[16];
  std::snprintf(b, sizeof b, "%02d.%02d.%04d", c.day, c.month, c.year);
  return b;
}

// The local time now as a stored date-time.
kit::date_time teraz() {
  const QDateTime t = QDateTime::currentDateTime();
  // The whole part counts days from 30 December 1899 and the fraction is the time of day: 18:00 is
  // 64,800,000 ms, thus 0.75. Both come from the one reading t, so midnight cannot fall between
  // them.
  return kit::date_time{static_cast<double>(QDate(1899, 12, 30).daysTo(t.date())) +
                        static_cast<double>(t.time().msecsSinceStartOfDay()) / 86'400'000.0};
}

// Red is in the lowest byte and blue in the highest: 0xff8000 gives red 0, green 128, blue 255.
// Zero, a negative number or one above 0xffffff gives an invalid colour, which means no
// background, so pure black cannot be shown.
QColor kolor_pracy(int64_t k) {
  if (k <= 0 || k > 0xffffff) return {};
  return QColor(static_cast<int>(k & 0xff), static_cast<int>((k >> 8) & 0xff), static_cast<int>((k >> 16) & 0xff));
}

}  // namespace

Tprace_frame::Tprace_frame(uslugi u, fs::path dir_user, QWidget* parent)
    : QWidget(parent), m_u(std::move(u)), m_dir_user(std::move(dir_user)) {
  setObjectName("fprace");
  splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName("Splitter1");
  rob = new panel_rejestru(uklad_prac(), splitter);
  pc_dok = new QTabWidget(splitter);
  pc_dok->setObjectName("pc_dok");
  dok = new panel_rejestru(uklad_dokumentow_pracy(), pc_dok);
  pc_dok->addTab(dok, "Dokumenty");
  // The works come first and the documents second; init passes its two sizes to the splitter in
  // this order.
  splitter->addWidget(rob);
  splitter->addWidget(pc_dok);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(splitter);

  // The works' bar.
  rob->pasek()->setContextMenuPolicy(Qt::PreventContextMenu);
  rob->pasek()->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto* add = rob->dodaj({.tytul = "Dodaj", .nazwa = "mnu_add", .wykonaj = [this] { mnu_addClick(); }});
  add->setToolTip("Dodaj pracę");
  // The classes of the schema the Part offers here do nothing yet: the menu stays without them.
  rob->dodaj({.tytul = "Edytuj", .nazwa = "mnu_edit_praca", .wykonaj = [this] { mnu_edit_pracaClick(); }})
      ->setToolTip("Edytuj pracę");
  rob->dodaj({.tytul = "Usuń", .nazwa = "mnu_usun", .wykonaj = [this] { mnu_usunClick(); }})->setToolTip("Usuń pracę");
  rob->separator();
  // The report items below name this menu by its title, so the title has to be the same text in
  // all of them.
  QMenu* rap = rob->menu("Zestawienie", "mnu_rap");
  if (auto* a = rob->akcja_menu(rap)) a->setToolTip("Zestawienie");
  rob->dodaj({.menu = "Zestawienie", .tytul = "Wszystkie prace", .nazwa = "mnu_rap_all", .wykonaj = [this] {
                zestawienie(false);
              }});
  rob->dodaj({.menu = "Zestawienie", .tytul = "Zaznaczone prace", .nazwa = "mnu_rap_za", .wykonaj = [this] {
                zestawienie(true);
              }});
  rob->separator();
  rob->dodaj({.tytul = "Odśwież", .nazwa = "mnu_edit", .wykonaj = [this] { zaladuj(); }});
  rob->separator();
  rob->dodaj({.tytul = "Pomoc", .nazwa = "mnu_pomoc", .wykonaj = [this] {
                if (!m_u.otworz_strone || !m_u.prace.opcje) return;
                QString adres = q(std::string(m_u.prace.opcje->czytaj(opc::adres_pomocy)));
                if (adres.isEmpty()) return;
                // The page name is appended to the stored address, so a missing slash is added
                // first: "pomoc" becomes "pomoc/prace".
                if (!adres.endsWith('/')) adres += '/';
                m_u.otworz_strone(adres + "prace");
              }})
      ->setToolTip("Pomoc - opis funkcjonalności");
  auto* s = rob->siatka();
  for (const char* d : {"datarozpoczecia", "dataplanzakonczenia", "datazakonczenia"}) s->set_display_format(d, "dd.MM.yyyy");
  // Only the kolor column gets a background. A cell that holds no integer, such as an empty one,
  // gives an invalid colour and keeps the grid's own look.
  s->cell_background = [this](int wiersz, const QString& pole) -> QColor {
    if (pole != "kolor") return {};
    const auto v = trob().cell(wiersz, trob().find_field("kolor"));
    const auto* k = std::get_if<int64_t>(&v);
    return k ? kolor_pracy(*k) : QColor();
  };
  connect(s, &kit::ui::grid_view::row_double_clicked, this, [this] { mnu_edit_pracaClick(); });

  // The documents' bar.
  dok->pasek()->setContextMenuPolicy(Qt::PreventContextMenu);
  dok->pasek()->setToolButtonStyle(Qt::ToolButtonTextOnly);
  dok->dodaj({.tytul = "Dodaj", .nazwa = "mnu_dok_dod", .wykonaj = [this] { mnu_dok_dodClick(); }});
  dok->dodaj({.tytul = "Edytuj", .nazwa = "mnu_dok_edit", .wykonaj = [this] { mnu_dok_editClick(); }});
  dok->dodaj({.tytul = "Usuń", .nazwa = "mnu_dok_del", .wykonaj = [this] { mnu_dok_delClick(); }});
  dok->separator();
  dok->dodaj({.tytul = "Otwórz", .nazwa = "mnu_dok_view", .wykonaj = [this] { mnu_dok_viewClick(); }});
  dok->dodaj({.tytul = "Pobierz", .nazwa = "mnu_dok_pobierz", .wykonaj = [this] { mnu_dok_pobierzClick(); }})
      ->setToolTip("Pobierz (kopiuj w inne miejsce)");
  dok->separator();
  dok->dodaj({.tytul = "Ustawienia", .nazwa = "mnu_dok_opc", .wykonaj = [this] { mnu_dok_opcClick(); }});
  for (const char* d : {"data", "data_dok"}) dok->siatka()->set_display_format(d, "dd.MM.yyyy");
  connect(dok->siatka(), &kit::ui::grid_view::row_double_clicked, this, [this] { mnu_dok_viewClick(); });

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setSingleShot(true);
  // Starting a running timer begins the wait anew, so moving quickly through ten works reads the
  // documents once, 300 ms after the last step. Actions that need a fresh read start the same
  // timer, and their request merges with that of a focus change.
  Timer1->setInterval(300);
  connect(Timer1, &QTimer::timeout, this, [this] { zaladuj_dok(); });
  connect(s, &kit::ui::grid_view::focused_row_changed, this, [this] { Timer1->start(); });
}

Tprace_frame::~Tprace_frame() = default;

// The server client and the open project are asked for at each call, because both can change while
// the frame lives. Take the result for one action and do not keep it.
uslugi_prac Tprace_frame::up() const {
  uslugi_prac u = m_u.prace;
  if (m_u.klient) u.srv = m_u.klient();
  if (m_u.projekt_otwarty) u.projekt_otwarty = m_u.projekt_otwarty();
  return u;
}

kit::mem::table& Tprace_frame::trob() { return rob->tabela(); }
kit::mem::table& Tprace_frame::tdok() { return dok->tabela(); }

void Tprace_frame::init() {
  last_dok = 0;
  const auto ini = kit::io::ini_file::load(opcje_ini());
  const int okno = window() ? window()->height() : height();
  // Zero stands for no stored height and becomes a quarter of the window. In a window 1000 high
  // that is 250, and heights from 97 to 871 are accepted below.
  int wys = ini.read_int(sekcja_wygladu, "prace_dok", 0);
  if (wys == 0) wys = okno / 4;
  // The pane keeps its own height unless the stored one leaves the list room.
  if (wys > 96 && wys < okno - 128) splitter->setSizes({std::max(1, splitter->height() - wys), wys});
}

void Tprace_frame::close_frame() {
  // A pane never shown (a batch run, a session without the tab) has no height of the surveyor's.
  if (!m_pokazana) return;
  auto ini = kit::io::ini_file::load(opcje_ini());
  const std::string wys = std::to_string(pc_dok->height());
  // An unchanged height leaves the file unwritten.
  if (ini.read(sekcja_wygladu, "prace_dok") == wys) return;
  ini.write(sekcja_wygladu, "prace_dok", wys);
  ini.save(opcje_ini());
}

void Tprace_frame::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  m_pokazana = true;
  // The list is loaded the first time the tab is shown; a refused load tries again next time.
  if (!m_zaladowana) QTimer::singleShot(0, this, [this] {
      // This runs from the event loop once the show event is done. By then the list may have been
      // loaded or the tab hidden again, so both are checked anew; a hidden tab loads at its next
      // showing.
      if (!m_zaladowana && isVisible()) zaladuj();
    });
}

void Tprace_frame::zaladuj() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The read goes into a separate table, so when it fails the list on screen stays as it was and
  // m_zaladowana keeps its value.
  kit::mem::table nowe;
  const auto w = zaladuj_prace(up().srv, nowe);
  QApplication::restoreOverrideCursor();
  if (!w) {
    if (m_u.prace.toast) m_u.prace.toast(q(komunikat(w.error())));
    return;
  }
  przepisz(nowe, trob());
  ukryj_kolory();
  m_zaladowana = true;
  if (trob().record_count() > 0) rob->siatka()->focus_display_row(0);
  // Started for an empty list too: no focus change can be counted on there, and zaladuj_dok then
  // clears the documents of the work shown before.
  Timer1->start();
}

// Maps the text of each distinct colour in the list to an empty text: colours 255, 255 and 128
// give two pairs. It has to run again after a row changes, or a colour not met before would appear
// as a number.
void Tprace_frame::ukryj_kolory() {
  // The colour column shows its swatch alone.
  std::vector<std::pair<QString, QString>> puste;
  auto& t = trob();
  const int k = t.find_field("kolor");
  for (int i = 0; i < t.record_count(); ++i) {
    const QString v = q(kit::to_text(t.cell(i, k)));
    if (std::none_of(puste.begin(), puste.end(), [&](const auto& p) { return p.first == v; })) puste.emplace_back(v, "");
  }
  rob->siatka()->set_value_texts("kolor", std::move(puste));
}

// This is the key focused in the grid, not the current row of the table. The two can differ, so
// methods that read or change the row call locate with this id first.
int64_t Tprace_frame::biezaca() const {
  const int64_t k = rob->siatka()->focused_key();
  return k;
}

// Writes the work into the table's current row, so the caller has to append or locate that row
// first. The text fields are overwritten even when empty, so a text removed in the editor
// disappears from the list.
void Tprace_frame::refresh_row(const praca& p, int64_t id) {
  auto& t = trob();
  t.edit();
  t.set("id", kit::value(id));
  t.set("kolor", kit::value(int64_t{p.kolor}));
  for (const auto& [pole, v] : {std::pair{"numerroboty", &p.numer}, {"NrZgloszenia", &p.nr_zgloszenia},
                                {"rodzaj", &p.rodzaj}, {"opisroboty", &p.opis}, {"status", &p.status},
                                {"kierownik", &p.kierownik}, {"wykonawca", &p.wykonawca},
                                {"zleceniodawca", &p.zleceniodawca}, {"powiat", &p.powiat}, {"gmina", &p.gmina},
                                {"obreb", &p.obreb}, {"ulica", &p.ulica}, {"teryt", &p.teryt},
                                {"dzialki", &p.dzialki}, {"wojewodztwo", &p.wojewodztwo}})
    t.set(pole, kit::value(*v));
  // A date removed in the editor stays in the row until the list is read again.
  for (const auto& [pole, d] : {std::pair{"datarozpoczecia", p.data_rozpoczecia}, {"dataplanzakonczenia", p.data_plan},
                                {"datazakonczenia", p.data_zakonczenia}})
    if (d.days > 100) t.set(pole, kit::value(d));
  t.post();
  ukryj_kolory();
}

void Tprace_frame::mnu_addClick() {
  Trobota_dlg d(up(), false, 0, this);
  if (m_u.prace.wykonaj) m_u.prace.wykonaj(d);
  else d.exec();
  // The row is built from the record in the dialog, so "OK" without a record changes nothing.
  if (!d.ok || !d.r) return;
  auto& t = trob();
  // The new row is posted with its id alone, so that refresh_row, which opens an edit of its own,
  // finds it as the current row.
  t.append();
  t.set("id", kit::value(d.id));
  t.post();
  refresh_row(praca_z_rekordu(d.r->root()), d.id);
  // The row is focused by key, since a sorted grid may show it elsewhere than at the end.
  rob->siatka()->locate_key(d.id);
}

void Tprace_frame::mnu_edit_pracaClick() {
  if (!trob().active() || trob().record_count() == 0) return;
  const int64_t id = biezaca();
  if (id <= 0 || !trob().locate("id", {kit::value(id)})) return;
  Trobota_dlg d(up(), true, id, this);
  if (m_u.prace.wykonaj) m_u.prace.wykonaj(d);
  else d.exec();
  if (!d.ok || !d.r) return;
  // The row is located again because events ran while the dialog was open and could have moved the
  // table or reloaded the list. If the work is no longer there, nothing is written.
  if (trob().locate("id", {kit::value(id)})) refresh_row(praca_z_rekordu(d.r->root()), id);
}

void Tprace_frame::mnu_usunClick() {
  if (!trob().active() || trob().record_count() == 0) return;
  const int64_t id = biezaca();
  if (id <= 0 || !trob().locate("id", {kit::value(id)})) return;
  // The number is read from the row located just above, so the question names the work that will
  // be deleted.
  const QString pytanie = "Na pewno usunąć pracę numer: " + q(trob().as_text("numerroboty")) + "?";
  if (!m_u.pytanie || !m_u.pytanie(pytanie)) return;
  // The row leaves the list only after the server has deleted the work.
  if (!usun_prace(up().srv, id)) return;
  if (trob().locate("id", {kit::value(id)})) trob().remove();
  // The documents shown still belong to the deleted work, so they are read for the one now
  // focused, or cleared when none is left.
  Timer1->start();
}

// Collects the ids of the selected or of all displayed works in the order on screen, copies those
// works into trap and prints from that copy, so the report follows the sorting the surveyor sees.
void Tprace_frame::zestawienie(bool zaznaczone) {
  std::vector<int64_t> ids;
  auto* s = rob->siatka();
  const int64_t biezacy = s->focused_key();
  if (zaznaczone) {
    ids = s->selected_keys(kit::ui::selection_order::display);
  } else {
    for (const int w : s->display_order_rows()) ids.push_back(s->key_of(w));
  }
  wiersze_zestawienia(trob(), ids, trap);
  // The focus noted at the start is put back, so making a report leaves the surveyor on the same
  // work.
  if (biezacy > 0) s->locate_key(biezacy);

  const fs::path plik = m_u.szablon_zestawienia.empty() ? fs::path(dir_dane) / "raporty" / "zestawienie_prac.rpt.xml"
                                                       : m_u.szablon_zestawienia;
  auto szablon = kit::report::report_template::load(plik);
  if (!szablon) {
    if (m_u.ostrzezenie) m_u.ostrzezenie("Brak szablonu " + q(plik.string()));
    return;
  }
  kit::report::engine e;
  // The engine gets a bare pointer, so zrodlo has to live until prepare is done.
  auto zrodlo = kit::report::table_dataset(trap);
  e.set_dataset("prace", zrodlo.get());
  // The values come from the current row of trap, the table the dataset walks, so they change with
  // each printed work. Any other name gives nothing here and is left to the engine.
  e.set_values([this](QStringView v) -> std::optional<QString> {
    if (v == u"lp") return q(trap.as_text("tag"));
    if (v == u"data_rozp") return q(dzien(trap.get("datarozpoczecia")));
    if (v == u"data_zak") return q(dzien(trap.get("datazakonczenia")));
    return std::nullopt;
  });
  // The document is a member because the preview keeps a pointer to it; it must not be replaced
  // while the preview is open.
  dokument_zestawienia = kit::report::prepared_document{};
  zrodlo->first();
  if (!e.prepare(*szablon, dokument_zestawienia, false)) return;
  QDialog dlg(this);
  dlg.setObjectName("frx_rap_prace");
  dlg.setWindowTitle("Zestawienie prac");
  dlg.resize(1000, 800);
  auto* l = new QVBoxLayout(&dlg);
  l->setContentsMargins(0, 0, 0, 0);
  auto* p = new kit::report::preview(&dlg);
  p->setObjectName("frxPreview");
  p->set_export_name("Zestawienie prac");
  p->set_pdf_settings(true);
  l->addWidget(p);
  p->show_document(&dokument_zestawienia);
  // Deferred to the event loop, so the width is fitted once the dialog is shown and has its real
  // size.
  QTimer::singleShot(0, p, &kit::report::preview::fit_page_width);
  if (m_u.pokaz_podglad) m_u.pokaz_podglad(dlg);
  else dlg.exec();
}

// --- the documents of the focused work ---

void Tprace_frame::zaladuj_dok() {
  // With no works there is nothing to ask the server, and documents left from an earlier work are
  // removed.
  if (!trob().active() || trob().record_count() == 0) {
    tdok().empty();
    return;
  }
  const int64_t robota = biezaca();
  if (robota <= 0) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  kit::mem::table nowe;
  const auto w = zaladuj_pliki_pracy(up().srv, nowe, robota);
  QApplication::restoreOverrideCursor();
  if (!w) {
    if (m_u.prace.toast) m_u.prace.toast(q(komunikat(w.error())));
    return;
  }
  przepisz(nowe, tdok());
  // A document just added or edited gets the focus, otherwise the first one. last_dok is then
  // reset so that it serves one read; after a failed read it is kept for the next.
  if (last_dok > 0) dok->siatka()->locate_key(last_dok);
  else if (tdok().record_count() > 0) dok->siatka()->focus_display_row(0);
  last_dok = 0;
}

// Stores one file as a document of the focused work and gives its id, or 0 when no record was
// made. The work's row must be the current one, because dane_folderu reads the folder's data from
// it.
int64_t Tprace_frame::dodaj_dok(const fs::path& plik, const std::string& grupa, const std::string& opis,
                                kit::date_time data_dok) {
  if (!trob().active() || trob().record_count() == 0) return 0;
  const int64_t robota = biezaca();
  if (robota <= 0 || !trob().locate("id", {kit::value(robota)})) return 0;
  dodawanie_pliku d{.srv = up().srv,
                    .folder = ustawienia_folderu_pracy_z(opcje_ini()),
                    .praca = dane_folderu(trob()),
                    .robota = robota,
                    .grupa = grupa,
                    .opis = opis,
                    .data_dok = data_dok,
                    .teraz = teraz()};
  d.nadpisac = [this](const std::string& pytanie) { return m_u.pytanie && m_u.pytanie(q(pytanie)); };
  // Looks for the same folder and name among the documents listed. As each added file gets its row
  // at once, the second of two files with one name in the same batch finds the first.
  d.na_liscie = [this](const std::string& katalog, const std::string& nazwa) {
    auto& t = tdok();
    for (int i = 0; i < t.record_count(); ++i)
      if (kit::to_text(t.cell(i, t.find_field("katalog"))) == katalog &&
          kit::to_text(t.cell(i, t.find_field("nazwa"))) == nazwa)
        return true;
    return false;
  };
  const auto w = dodaj_plik_pracy(d, plik);
  // The result can carry several troubles at once and still an id, for instance a record made
  // although the copy failed. So each is told on its own, and only the id decides whether a row is
  // added.
  if (w.brak_bazy && m_u.prace.toast) m_u.prace.toast(msg_brak_bazy_folderu);
  if (w.brak_folderu && m_u.prace.toast) m_u.prace.toast(msg_brak_folderu_pracy);
  if (w.blad_kopii && m_u.ostrzezenie) m_u.ostrzezenie(q(msg_blad_kopii(w.nazwa, w.katalog)));
  if (w.blad && m_u.prace.toast) m_u.prace.toast(q(komunikat(*w.blad)));
  if (w.id <= 0) return 0;
  auto& t = tdok();
  t.append();
  t.set("id", kit::value(w.id));
  t.set("robota", kit::value(robota));
  t.set("nazwa", kit::value(w.nazwa));
  t.set("katalog", kit::value(w.katalog));
  t.set("opis", kit::value(opis));
  t.set("grupa", kit::value(grupa));
  // An unset date leaves the field empty instead of storing day zero.
  if (data_dok.days > 0) t.set("data_dok", kit::value(data_dok));
  t.set("data", kit::value(d.teraz));
  t.post();
  return w.id;
}

void Tprace_frame::mnu_dok_dodClick() {
  if (!trob().active() || trob().record_count() == 0 || !m_u.wybierz_pliki) return;
  const QStringList pliki = m_u.wybierz_pliki();
  if (pliki.isEmpty()) return;
  // One dialog serves the whole batch: the files chosen share its group, description and date.
  Torg_dok_dlg d(up(), false, 0, this);
  if (m_u.prace.wykonaj) m_u.prace.wykonaj(d);
  else d.exec();
  if (!d.ok) return;
  for (const QString& p : pliki) {
    // A file that could not be added gives 0 and the loop goes on with the next. last_dok ends as
    // the last one added, which the read started below will focus.
    const int64_t id = dodaj_dok(p.toStdString(), d.grupa(), d.opis(), d.data_dok());
    if (id > 0) last_dok = id;
  }
  Timer1->start();
}

void Tprace_frame::mnu_dok_editClick() {
  if (!tdok().active() || tdok().record_count() == 0) return;
  const int64_t id = dok->siatka()->focused_key();
  if (id <= 0) return;
  Torg_dok_dlg d(up(), true, id, this);
  if (m_u.prace.wykonaj) m_u.prace.wykonaj(d);
  else d.exec();
  if (!d.ok) return;
  // The row is not patched here: the documents are read again from the server, and this id brings
  // the focus back to the edited one.
  last_dok = id;
  Timer1->start();
}

void Tprace_frame::mnu_dok_delClick() {
  if (!tdok().active() || tdok().record_count() == 0) return;
  const int64_t id = dok->siatka()->focused_key();
  if (id <= 0 || !tdok().locate("id", {kit::value(id)})) return;
  // Copied now, because the file's path is still needed after the question and the call to the
  // server.
  const std::string nazwa = tdok().as_text("nazwa"), katalog = tdok().as_text("katalog");
  // The answer 0 stops, 2 deletes the record and the file, and any other deletes the record alone.
  // Without the callback the answer is 0.
  const int odp = m_u.pytanie_usun ? m_u.pytanie_usun("Na pewno usunąć dokument: " + q(nazwa) + "?") : 0;
  if (odp == 0) return;
  // The record goes first: when the server refuses, the file on disk is left alone.
  if (!usun_plik_pracy(up().srv, id)) return;
  if (odp == 2) {
    // Only a file the record names plainly: a record from the server cannot name another file.
    if (const auto plik = plik_pracy(katalog, nazwa)) {
      std::error_code ec;
      fs::remove(*plik, ec);
    } else if (m_u.prace.toast) {
      m_u.prace.toast(q(msg_zla_sciezka_pliku + katalog + "/" + nazwa));
    }
  }
  if (tdok().locate("id", {kit::value(id)})) tdok().remove();
}

void Tprace_frame::mnu_dok_viewClick() {
  if (!tdok().active() || tdok().record_count() == 0) return;
  const int64_t id = dok->siatka()->focused_key();
  if (id <= 0 || !tdok().locate("id", {kit::value(id)})) return;
  const std::string nazwa = tdok().as_text("nazwa"), katalog = tdok().as_text("katalog");
  const auto plik = plik_pracy(katalog, nazwa);
  if (!plik) {
    if (m_u.prace.toast) m_u.prace.toast(q(msg_zla_sciezka_pliku + katalog + "/" + nazwa));
    return;
  }
  std::error_code ec;
  // A folder of that name counts as missing too, since only a regular file can be opened.
  if (!fs::is_regular_file(*plik, ec)) {
    if (m_u.prace.toast) m_u.prace.toast("Brak pliku!");
    return;
  }
  const std::string ext = rozszerzenie(nazwa);
  const auto u = ustawienia_folderu_pracy_z(opcje_ini());
  // A .gml file goes to its own handler only when the folder settings say so; otherwise it is
  // opened like any other file further down.
  if (ext == ".gml" && u.dir_gml) {
    if (m_u.otworz_gml) m_u.otworz_gml(*plik);
    return;
  }
  // Projects open in the program itself, so this branch returns before the question asked about
  // other kinds of file.
  if (ext == ".kk5") {
    if (m_u.otworz_projekt) m_u.otworz_projekt(*plik);
    return;
  }
  // A program or a script from a record is run only when the surveyor says so.
  if (!dokument_do_otwarcia(nazwa) && !(m_u.pytanie && m_u.pytanie(q(pytanie_o_otwarcie(nazwa))))) return;
  // The message appears only when the opener ran and reported failure.
  if (m_u.otworz_plik && !m_u.otworz_plik(*plik) && m_u.prace.toast)
    m_u.prace.toast("Błąd: nie można otworzyć pliku " + q(plik->string()));
}

void Tprace_frame::mnu_dok_pobierzClick() {
  if (!tdok().active() || tdok().record_count() == 0 || !m_u.plik_zapisu) return;
  const int64_t id = dok->siatka()->focused_key();
  if (id <= 0 || !tdok().locate("id", {kit::value(id)})) return;
  const std::string nazwa = tdok().as_text("nazwa"), katalog = tdok().as_text("katalog");
  const auto plik = plik_pracy(katalog, nazwa);
  if (!plik) {
    if (m_u.prace.toast) m_u.prace.toast(q(msg_zla_sciezka_pliku + katalog + "/" + nazwa));
    return;
  }
  const QString cel = m_u.plik_zapisu(q(nazwa));
  if (cel.isEmpty()) return;
  std::error_code ec;
  // An existing target is replaced only after a yes; with no question callback it is left as it
  // is.
  if (fs::exists(cel.toStdString(), ec) && !(m_u.pytanie && m_u.pytanie(q(pytanie_o_nadpisanie(cel.toStdString())))))
    return;
  // A copy that failed is said: the surveyor would otherwise take the target for the document.
  if (!kopiuj_plik_pracy(*plik, cel.toStdString()) && m_u.ostrzezenie)
    m_u.ostrzezenie(q(msg_blad_kopii(nazwa, fs::path(cel.toStdString()).parent_path().string())));
}

void Tprace_frame::mnu_dok_opcClick() {
  // Nothing has to be refreshed afterwards: adding and opening a document read the folder settings
  // from opcje.ini each time.
  Torg_folder_dlg d(opcje_ini(), this);
  if (m_u.prace.wykonaj) m_u.prace.wykonaj(d);
  else d.exec();
}

}  // namespace dira
