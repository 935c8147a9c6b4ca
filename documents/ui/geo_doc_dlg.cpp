/*
 * Shows a searchable list of legal acts fetched through a client, lets the user tick favourites,
 * and turns the focused act into a reference text or an opened link. The constructor builds the
 * list and menus, then connects and calls zaladuj, which joins the fetched acts with the
 * favourites kept in geo_doc.ini. tekst_odnosnika is the common step of copying, opening and
 * inserting: besides giving the text, it moves the table to the focused row, whose fields the link
 * methods then read. Ticks change the table alone until the dialog ends, when done has zamknij
 * write them to the file.
 */
#include "documents/ui/geo_doc_dlg.h"

#include <QAbstractItemView>
#include <QAction>
#include <QTableView>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/ui/panel_rejestru.h"
#include "documents/akty_prawne.h"
#include "kit/db/rest.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/table_model.h"

namespace dira {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The table is defined here in full, including three link fields that never reach the grid but are
// read by otworz and otworz_link. "ok" is the one column set as editable, and "id" is the key by
// which rows are focused and found.
uklad_panelu uklad_aktow() {
  return {.nazwa = "geo_doc",
          .nazwa_siatki = "view2",
          .nazwa_paska = "bar_akty",
          .definicja =
              [](kit::mem::table& t) {
                using kit::mem::ftype;
                t.define({{"id", ftype::int64, 0},     {"ok", ftype::boolean, 0},   {"nazwa", ftype::memo, 0},
                          {"kat", ftype::text, 250},   {"skrot", ftype::text, 250}, {"dz_u", ftype::memo, 0},
                          {"dz_o", ftype::text, 250},  {"dz_j", ftype::text, 250},  {"klucz", ftype::memo, 0},
                          {"uwagi", ftype::memo, 0},   {"opis", ftype::memo, 0},    {"link_g", ftype::text, 250},
                          {"link_o", ftype::text, 250}, {"link_j", ftype::text, 250}});
              },
          .klucz = "id",
          .kolumny = {{.pole = "id", .tytul = "ID", .widoczna = false, .do_wyboru = false},
                      {.pole = "ok", .tytul = "Ulubione", .szerokosc = 60, .tylko_odczyt = false},
                      {.pole = "nazwa", .tytul = "Nazwa", .szerokosc = 360},
                      {.pole = "kat", .tytul = "Kategoria", .szerokosc = 120},
                      {.pole = "skrot", .tytul = "Skrót", .widoczna = false},
                      {.pole = "dz_u", .tytul = "Dz.U.", .szerokosc = 170},
                      {.pole = "dz_o", .widoczna = false, .do_wyboru = false},
                      {.pole = "dz_j", .widoczna = false, .do_wyboru = false},
                      {.pole = "klucz", .tytul = "Słowa kluczowe", .szerokosc = 160},
                      {.pole = "uwagi", .tytul = "Informacje dodatkowe", .widoczna = false},
                      {.pole = "opis", .tytul = "Opis (AI)", .szerokosc = 260},
                      {.pole = "link_g", .w_siatce = false},
                      {.pole = "link_o", .w_siatce = false},
                      {.pole = "link_j", .w_siatce = false}},
          .znaczniki = false,
          .szukanie = szukanie_panelu{.zwloka_ms = 200, .podpowiedz = "Szukaj ..."},
          .nawigator = "[RecordIndex] z [RecordCount]"};
}

}  // namespace

Tgeo_doc_dlg::Tgeo_doc_dlg(uslugi u, std::filesystem::path folder, QWidget* parent)
    : QDialog(parent), m_u(std::move(u)), m_folder(std::move(folder)) {
  setObjectName("geo_doc_dlg");
  setWindowTitle("Baza aktów prawnych i innych dokumentów");
  lista = new panel_rejestru(uklad_aktow(), this);
  auto* pasek = lista->pasek();
  pasek->setToolButtonStyle(Qt::ToolButtonTextOnly);
  lista->dodaj({.tytul = "Kopiuj", .nazwa = "btn_kopiuj", .wykonaj = [this] { kopiuj(); }});
  lista->dodaj({.tytul = "Otwórz", .nazwa = "btn_otworz", .wykonaj = [this] { otworz(); }});
  lista->separator();
  // Shown by an editor that takes the reference.
  btn_ins = lista->dodaj({.tytul = "Wstaw do szablonu", .nazwa = "btn_ins", .wykonaj = [this] { wstaw(); }});
  btn_ins->setVisible(false);
  lista->dodaj({.tytul = "Zamknij", .nazwa = "btn_zamknij", .wykonaj = [this] { reject(); }});

  menu = new QMenu(this);
  auto* k = menu->addAction("Kopiuj do schowka", this, [this] { kopiuj(); });
  k->setObjectName("mnu_kopiuj");
  menu->addSeparator();
  auto* g = menu->addAction("Otwórz w przeglądarce", this, [this] { otworz_link("link_g"); });
  g->setObjectName("mnu_link_g");
  menu->addSeparator();
  auto* o = menu->addAction("Otwórz PDF z tekstem ogłoszonym", this, [this] { otworz_link("link_o"); });
  o->setObjectName("mnu_link_o");
  auto* j = menu->addAction("Otwórz PDF z tekstem jednolitym", this, [this] { otworz_link("link_j"); });
  j->setObjectName("mnu_link_j");
  // Worked out anew before each opening, because the row may have changed. An action is enabled
  // when its field has any text; whether that text is a web address is decided later, in
  // otworz_link. With no rows all three are disabled.
  connect(menu, &QMenu::aboutToShow, this, [this, g, o, j] {
    auto& t = lista->tabela();
    const bool jest = t.active() && t.record_count() > 0;
    g->setEnabled(jest && !t.as_text("link_g").empty());
    o->setEnabled(jest && !t.as_text("link_o").empty());
    j->setEnabled(jest && !t.as_text("link_j").empty());
  });
  lista->siatka()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lista->siatka(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { menu->popup(lista->siatka()->mapToGlobal(p)); });
  connect(lista->siatka(), &kit::ui::grid_view::row_double_clicked, this, [this] { otworz(); });
  // A click in "Ulubione" ticks or unticks the act at once (a check box that waits for an edit
  // would not).
  connect(lista->siatka()->view(), &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
    auto& t = lista->tabela();
    // The clicked column is a position in the view, so it is turned into a table field and
    // recognised by name; columns may be hidden or moved. A negative index means the column has no
    // field.
    const int pole = lista->model()->field_of(i.column());
    if (pole < 0 || t.field(pole).name != "ok") return;
    przelacz_ulubione(lista->siatka()->focused_key());
  });

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(lista);
  resize(1200, 700);

  // Connecting comes last because zaladuj needs the finished list. Without a client the dialog
  // still opens, empty, after showing the reason given in `blad` or, if that is empty, a general
  // message.
  std::string blad;
  m_klient = m_u.polacz ? m_u.polacz(blad) : nullptr;
  if (!m_klient && m_u.ostrzezenie) m_u.ostrzezenie(q(blad.empty() ? std::string(msg_brak_serwera_aktow) : blad));
  if (m_klient) zaladuj();
}

Tgeo_doc_dlg::~Tgeo_doc_dlg() = default;

void Tgeo_doc_dlg::zaladuj() {
  auto& t = lista->tabela();
  // Taken before the refill, so that a reload can return to the same act; 0 on the first load,
  // which then focuses the first row.
  const int64_t biezacy = t.active() && t.record_count() > 0 ? lista->siatka()->focused_key() : 0;
  // The client is lent as a plain pointer and stays owned by the dialog. A failed read shows a
  // toast and leaves m_zaladowana as it was.
  if (!zaladuj_akty(m_klient.get(), t, czytaj_ulubione(m_folder / "geo_doc.ini"))) {
    if (m_u.toast) m_u.toast(msg_blad_bazy_aktow);
    return;
  }
  // From here on zamknij may write the favourites.
  m_zaladowana = true;
  if (biezacy > 0) lista->siatka()->locate_key(biezacy);
  else if (t.record_count() > 0) lista->siatka()->focus_display_row(0);
}

std::string Tgeo_doc_dlg::tekst_odnosnika() {
  auto& t = lista->tabela();
  if (!t.active() || t.record_count() == 0) return {};
  const int64_t id = lista->siatka()->focused_key();
  // locate does more than check that the row exists: it makes it the table's current record, and
  // as_text reads from that record. Callers rely on the position left behind.
  if (id <= 0 || !t.locate("id", {kit::value(id)})) return {};
  return odnosnik_aktu(t.as_text("nazwa"), t.as_text("dz_o"), t.as_text("dz_j"));
}

void Tgeo_doc_dlg::kopiuj() {
  const std::string s = tekst_odnosnika();
  if (!s.empty() && m_u.schowek) m_u.schowek(q(s));
}

void Tgeo_doc_dlg::otworz() {
  auto& t = lista->tabela();
  // This must come before the links are read, because it places the table on the focused act. An
  // empty result also covers a closed or empty list, where there is nothing to open.
  if (tekst_odnosnika().empty()) return;
  // najlepszy_link picks among the three fields, and link_do_przegladarki may still refuse the
  // pick; in that case nothing is opened.
  const auto link = link_do_przegladarki(najlepszy_link(t.as_text("link_j"), t.as_text("link_o"), t.as_text("link_g")));
  if (link && m_u.otworz_strone) m_u.otworz_strone(q(*link));
}

void Tgeo_doc_dlg::otworz_link(const char* pole) {
  auto& t = lista->tabela();
  if (tekst_odnosnika().empty()) return;
  // Only a web address goes to the browser: a "file:" link or a path from the base opens nothing.
  const auto link = link_do_przegladarki(t.as_text(pole));
  if (link && m_u.otworz_strone) m_u.otworz_strone(q(*link));
}

void Tgeo_doc_dlg::wstaw() {
  const std::string s = tekst_odnosnika();
  if (s.empty()) return;
  // The result is stored before accept() closes the dialog, so the caller finds `ok` and `Txt`
  // ready when it returns. Without a reference the dialog stays open and `ok` stays false.
  ok = true;
  Txt = s;
  accept();
}

void Tgeo_doc_dlg::przelacz_ulubione(int64_t id) {
  auto& t = lista->tabela();
  if (id <= 0 || !t.active() || !t.locate("id", {kit::value(id)})) return;
  const auto v = t.get("ok");
  // A null or non-boolean value counts as unticked, so the first click on such an act ticks it;
  // after that each click turns true into false and back.
  const auto* b = std::get_if<bool>(&v);
  t.edit();
  t.set("ok", kit::value(!(b && *b)));
  t.post();
}

void Tgeo_doc_dlg::zamknij() {
  // If no load succeeded the table holds no ticks, and writing it would wipe the favourites
  // already in the file.
  if (m_zaladowana) zapisz_ulubione(m_folder / "geo_doc.ini", lista->tabela());
}

// QDialog sends accept(), reject() and the window's close button through done, so this one
// override saves the favourites however the dialog ends. It runs before the base call, while the
// dialog is still open.
void Tgeo_doc_dlg::done(int r) {
  zamknij();
  QDialog::done(r);
}

}  // namespace dira
