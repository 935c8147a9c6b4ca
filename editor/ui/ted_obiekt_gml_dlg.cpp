/*
 * Edits one object in a window with five tabs, all working on the single state m_s. otworz_obiekt
 * fills it, pokaz_stan shows it, and zapisz_obiekt checks and stores it. Grid row i stands for
 * m_s.wiersze[i], so rows are added and removed in both at the same index. Two parts lag behind
 * the screen: a value still being typed needs post_editor, and the geometry stays in fwsp until
 * geometria_do_stanu copies it. Label updates wait too, marked by do_zmien_etykiety, until the
 * labels tab is opened or the object is saved.
 */
#include "editor/ui/ted_obiekt_gml_dlg.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/mapa_warstwy.h"
#include "common/session.h"
#include "editor/ui/etykiety_strona.h"
#include "editor/ui/twsp_edit_frame.h"
#include "editor/ui/uslugi_edytora.h"
#include "editor/wersje_obiektu.h"
#include "kit/json/doc.h"
#include "kit/ui/page_control.h"
#include "kit/ui/property_grid.h"
#include "kit/ui/tool_bar.h"
#include "model/archiwum.h"
#include "model/kontrola_gml.h"
#include "model/rekordy.h"

namespace dira {

namespace {

// Tab indexes, in the order the constructor adds the pages. A page moved there must move here too,
// or badges and enabling go to the wrong tab.
enum karta { tab_atr, tab_geo, tab_ety, tab_val, tab_wer };

const QColor czerwony(228, 12, 33), szary(128, 128, 128);

// Passes the length explicitly, since a string_view need not end in a zero byte.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }


/// The editor a member's rows get in the grid.
kit::ui::editor_kind edytor_wiersza(const kontekst_edycji& k, const stan_edytora& s, const czlonek_klasy& c) {
  using kit::ui::editor_kind;
  switch (edytor_dla(c)) {
    case edytor_czlonka::tak_nie: return editor_kind::yes_no();
    // The number of decimals depends on the object's accuracy at this moment; ustaw_dok_area works
    // it out again when the accuracy changes.
    case edytor_czlonka::liczba: return editor_kind::number(miejsca_liczby(c.name, s.dokladnosc()));
    case edytor_czlonka::lista_kodow: {
      std::vector<kit::ui::combo_item> items;
      const auto kody = combo_z_xsd(k.txsd, c.type);
      // The row keeps the code and the user sees its description.
      for (const auto& p : kody) items.push_back({q(p.wartosc), q(p.opis)});
      return editor_kind::image_combo(std::move(items), wiersze_listy_kodow(kody.size()).value_or(0));
    }
    case edytor_czlonka::wladajacy: {
      QStringList lista;
      for (const auto& w : wartosci_wladajacego(k.db, s.klasa.klasa)) lista << q(w);
      return editor_kind::editable_combo(lista);
    }
    case edytor_czlonka::link:
    // These values are mostly edited through the row's button, which przycisk_wiersza handles by
    // member.
    case edytor_czlonka::specjalny: return editor_kind::button_edit(true);
    case edytor_czlonka::data_czas: return editor_kind::date_time();
    case edytor_czlonka::data: return editor_kind::date();
    case edytor_czlonka::calkowita: return editor_kind::spin();
    case edytor_czlonka::tekst: break;
  }
  return editor_kind::text();
}

}  // namespace

// Builds all pages first and loads the object last, because showing it needs every page in place.
// A null uslugi selects the program's own services; a given one is kept as a pointer and must
// outlive the window.
Ted_obiekt_GML_dlg::Ted_obiekt_GML_dlg(const kontekst_edycji& k, bool edit, int64_t id, QWidget* parent,
                                       const uslugi_edytora* uslugi)
    : QDialog(parent), m_k(k), m_id(id), m_uslugi(uslugi ? uslugi : &uslugi_edytora_programu()) {
  setWindowTitle(QStringLiteral("Edycja obiektu GML"));
  ostrzezenie = [this](const QString& t) { QMessageBox::warning(this, QStringLiteral("Uwaga"), t); };
  informacja = [this](const QString& t) { QMessageBox::information(this, QStringLiteral("Informacja"), t); };
  pytanie = [this](const QString& t) {
    return QMessageBox::question(this, QStringLiteral("Pytanie"), t) == QMessageBox::Yes;
  };
  setSizeGripEnabled(true);

  auto* gora = new QHBoxLayout;
  m_nowy_obiekt = new QPushButton(QStringLiteral("&Dodaj nowy obiekt"), this);
  m_zmien_typ = new QPushButton(QStringLiteral("Zmień &typ obiektu"), this);
  gora->addWidget(m_nowy_obiekt);
  gora->addWidget(m_zmien_typ);
  gora->addStretch(1);
  // A button without a service behind it is not shown.
  m_nowy_obiekt->setVisible(static_cast<bool>(m_uslugi->nowy_obiekt));
  m_zmien_typ->setVisible(static_cast<bool>(m_uslugi->zmien_typ));
  connect(m_nowy_obiekt, &QPushButton::clicked, this, [this] {
    if (!m_uslugi->nowy_obiekt) return;
    // No class chosen leaves the current object as it is.
    if (const auto klasa = m_uslugi->nowy_obiekt(this, m_k)) nowy_obiekt(*klasa);
  });
  connect(m_zmien_typ, &QPushButton::clicked, this, [this] {
    if (!m_uslugi->zmien_typ) return;
    if (const auto klasa = m_uslugi->zmien_typ(this, m_k, m_s)) zmien_typ(*klasa);
  });

  pg_1 = new kit::ui::page_control(this);
  auto* atr = new QWidget(pg_1);
  zbuduj_strone_atrybutow(atr);
  pg_1->addTab(atr, QStringLiteral("Atrybuty obiektu"));

  fwsp = new Twsp_edit_frame(pg_1);
  fwsp->db = &m_k.db;
  fwsp->epsg = m_k.epsg;
  fwsp->uslugi = m_uslugi;
  fwsp->zapisano_punkty = [] {
    // There may be no map; the points are then saved without anything to redraw.
    if (auto* m = mapa()) {
      m->refresh_layer("Punkty", 0);
      m->styl_warstwy("Punkty");
    }
  };
  pg_1->addTab(fwsp, QStringLiteral("Geometria"));

  // The state is still empty here; the labels appear when pokaz_stan calls wczytaj.
  fety = new Tetykiety_frame(m_k, m_s, pg_1);
  fety->zmieniono = [this] { licz_karty(); };
  pg_1->addTab(fety, QStringLiteral("Etykiety"));

  auto* val = new QWidget(pg_1);
  auto* vl = new QVBoxLayout(val);
  auto* vpasek = new QToolBar(val);
  vpasek->addAction(QStringLiteral("Odśwież"), this, [this] { waliduj(); });
  lista_walidacji = new QListWidget(val);
  vl->addWidget(vpasek);
  vl->addWidget(lista_walidacji, 1);
  pg_1->addTab(val, QStringLiteral("Walidacja"));

  auto* wer = new QWidget(pg_1);
  zbuduj_strone_wersji(wer);
  pg_1->addTab(wer, QStringLiteral("Wersja"));

  // Entering the labels page: the value being typed counts, and the labels follow it.
  connect(pg_1, &QTabWidget::currentChanged, this, [this](int tab) {
    if (tab != tab_ety) return;
    vdane->post_editor();
    if (m_s.do_zmien_etykiety) zmien_etykiety_teraz();
  });

  auto* dol = new QHBoxLayout;
  auto* pomoc = new QPushButton(QStringLiteral("?"), this);
  pomoc->setToolTip(QStringLiteral("Pomoc"));
  pomoc->setVisible(!m_uslugi->adres_pomocy.empty());
  connect(pomoc, &QPushButton::clicked, this,
          [this] { QDesktopServices::openUrl(QUrl(q(m_uslugi->adres_pomocy))); });
  auto* nowa = new QPushButton(QStringLiteral("Zapisz - utwórz &nową wersję obiektu"), this);
  auto* bez = m_bez_wersji = new QPushButton(QStringLiteral("&Zapisz - bez tworzenia nowej wersji"), this);
  auto* anuluj = new QPushButton(QStringLiteral("&Anuluj"), this);
  connect(nowa, &QPushButton::clicked, this, [this] { zapisz_obiekt(true); });
  connect(bez, &QPushButton::clicked, this, [this] { zapisz_obiekt(false); });
  connect(anuluj, &QPushButton::clicked, this, &QDialog::reject);
  dol->addWidget(pomoc);
  dol->addStretch(1);
  dol->addWidget(nowa);
  dol->addWidget(bez);
  dol->addWidget(anuluj);

  auto* l = new QVBoxLayout(this);
  l->addLayout(gora);
  l->addWidget(pg_1, 1);
  l->addLayout(dol);
  resize(900, 700);

  // Opening: the object as stored and the state around it.
  m_s = otworz_obiekt(m_k, id, edit);
  // The record goes in by value, so the free init_obiekt works on its own copy while it fills the
  // same m_s that the record came from.
  init_obiekt(m_s.o);
  // Remembers whether the class had geometry at opening, as a later change of type replaces
  // m_s.klasa.
  m_s.jest_geo_start = m_s.klasa.jest_geo;
  // Not part of pokaz_stan, so a change of class does not read the versions again.
  pokaz_wersje();
  pg_1->setCurrentIndex(tab_atr);
}

Ted_obiekt_GML_dlg::~Ted_obiekt_GML_dlg() = default;

void Ted_obiekt_GML_dlg::zbuduj_strone_atrybutow(QWidget* strona) {
  auto* pasek = new QToolBar(strona);
  auto* menu = new QMenu(pasek);
  // Rebuilt at each opening, because the members that can be added depend on the current class.
  // Each action copies its name, as the loop variable is gone by the time it is clicked.
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    menu->clear();
    for (const auto& n : czlonki_do_dodania(m_s.klasa))
      menu->addAction(q(n), this, [this, n] { dodaj_wiersz(n); });
  });
  m_dodaj = kit::ui::add_menu_button(pasek, QStringLiteral("Dodaj"), menu);
  m_dodaj->setToolTip(QStringLiteral("Dodaj atrybut/powiązanie"));
  auto* usun = pasek->addAction(QStringLiteral("Usuń"), this, [this] { usun_wiersz(true); });
  usun->setToolTip(QStringLiteral("Usuń atrybut/powiązanie"));
  auto* link = pasek->addAction(QStringLiteral("Otwórz link"), this, [this] { otworz_link_wiersza(); });
  link->setToolTip(QStringLiteral("Otwórz obiekt wskazywany przez powiązanie (link)"));
  auto* menu_auto = new QMenu(pasek);
  for (const auto& a : akcje_autouzupelniania()) {
    auto* akcja = menu_auto->addAction(q(a.nazwa), this, [this, a] { autouzupelnij(a.akcja); });
    // The stored number lets the handler below pair a menu item with its entry in
    // akcje_autouzupelniania.
    akcja->setData(static_cast<int>(a.akcja));
  }
  // Each item is offered for the classes it serves.
  connect(menu_auto, &QMenu::aboutToShow, this, [this, menu_auto] {
    const auto& akcje = akcje_autouzupelniania();
    for (auto* akcja : menu_auto->actions())
      for (const auto& a : akcje)
        if (static_cast<int>(a.akcja) == akcja->data().toInt()) akcja->setVisible(akcja_oferowana(a, m_s.klasa.klasa));
  });
  m_auto = kit::ui::add_menu_button(pasek, QStringLiteral("Autouzupełnianie"), menu_auto);
  m_rozlicz = pasek->addAction(QStringLiteral("Rozlicz"), this, [this] { autouzupelnij(akcja_auto::rozlicz_kl); });
  m_rozlicz->setToolTip(QStringLiteral("Oblicz powierzchnię ewidencyjną i rozlicz klasoużytki"));
  // pokaz_stan shows it again for the one class it serves.
  m_rozlicz->setVisible(false);

  vdane = new kit::ui::property_grid(strona);
  vdane->set_caption_width(218);
  connect(vdane, &kit::ui::property_grid::value_changed, this, [this](int row) { wartosc_zmieniona(row); });
  connect(vdane, &kit::ui::property_grid::button_clicked, this, [this](int row, int) { przycisk_wiersza(row); });
  connect(vdane, &kit::ui::property_grid::row_double_clicked, this, [this](int) { otworz_link_wiersza(); });

  auto* l = new QVBoxLayout(strona);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(pasek);
  l->addWidget(vdane, 1);
}

void Ted_obiekt_GML_dlg::zbuduj_strone_wersji(QWidget* strona) {
  auto* f = new QFormLayout;
  m_ident = new QLabel(strona);
  m_start = new QLabel(strona);
  m_wersja = new QLabel(strona);
  for (auto* w : {m_ident, m_start, m_wersja}) w->setTextInteractionFlags(Qt::TextSelectableByMouse);
  f->addRow(QStringLiteral("Ident. obiektu:"), m_ident);
  f->addRow(QStringLiteral("Start życia obiektu:"), m_start);
  f->addRow(QStringLiteral("Wersja obiektu:"), m_wersja);
  m_wersje = new QTableWidget(0, 4, strona);
  m_wersje->setHorizontalHeaderLabels({QStringLiteral("Id"), QStringLiteral("Wersja obiektu"),
                                       QStringLiteral("Koniec wersji"), QStringLiteral("zGML")});
  m_wersje->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  m_wersje->verticalHeader()->setVisible(false);
  m_wersje->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The layout is kept so that pokaz_wersje can later add the program's own list to this page.
  auto* l = m_strona_wersji = new QVBoxLayout(strona);
  l->addLayout(f);
  l->addWidget(new QLabel(QStringLiteral("Wersje archiwalne:"), strona));
  l->addWidget(m_wersje, 1);
}

void Ted_obiekt_GML_dlg::pokaz_wersje() {
  const std::string gml_id = var_txt(m_s.o["GML_Id"]);
  // a points into attr, so attr has to live until the texts below are read. When Attr does not
  // parse, a is null and json_txt is called with that.
  auto attr = kit::json::doc::parse(var_txt(m_s.o["Attr"]));
  const kit::json::doc* a = attr ? &*attr : nullptr;
  m_ident->setText(q(gml_id));
  m_start->setText(q(json_txt(kodek_obj::wspolna(czlon_rej::start_obiekt), a)));
  m_wersja->setText(q(json_txt(kodek_obj::wspolna(czlon_rej::wersja_id), a)));
  // The program's list of the versions takes the plain table's place once the object is known.
  if (m_uslugi->wersje && !m_lista_wersji && m_s.o.id > 0)
    if ((m_lista_wersji = m_uslugi->wersje(m_wersje->parentWidget(), m_k.db, m_s.o.id,
                                             [this] { pokaz_wersje(); }))) {
      // Runs once: from here on m_lista_wersji is set and no second list is built. An object
      // without an id yet, or a service that returns nothing, leaves the plain table in place and
      // the next call tries again. The hidden table is still filled below, in step with the
      // version count.
      m_wersje->hide();
      m_strona_wersji->addWidget(m_lista_wersji, 1);
    }
  const auto wersje = wersje_archiwalne(m_k.db, gml_id);
  m_wersje->setRowCount(static_cast<int>(wersje.size()));
  for (size_t i = 0; i < wersje.size(); ++i) {
    const int r = static_cast<int>(i);
    m_wersje->setItem(r, 0, new QTableWidgetItem(QString::number(wersje[i].id)));
    m_wersje->setItem(r, 1, new QTableWidgetItem(q(wersje[i].wersja_id)));
    m_wersje->setItem(r, 2, new QTableWidgetItem(q(wersje[i].koniec_wersji)));
    m_wersje->setItem(r, 3, new QTableWidgetItem(QString::number(wersje[i].zgml)));
  }
  // Counts archived versions only; licz_karty adds the current one.
  m_liczba_wersji = static_cast<int>(wersje.size());
  licz_karty();
}

void Ted_obiekt_GML_dlg::init_obiekt(kit::db::record o) {
  // The dira:: prefix is needed, since the plain name would find this method instead of the free
  // function.
  dira::init_obiekt(m_k, m_s, std::move(o));
  setWindowTitle(QStringLiteral("Edycja obiektu GML - ") + q(var_txt(m_s.o["Typ"])));
  pokaz_stan();
}

// Redraws everything that depends on the object or its class, and is called whenever either is
// replaced. waliduj must stay behind zaladuj_ob: it copies the geometry from fwsp into m_s, and
// run earlier it would put the previous object's geometry into the new state.
void Ted_obiekt_GML_dlg::pokaz_stan() {
  m_rozlicz->setVisible(m_s.klasa.klasa == "EGB_DzialkaEwidencyjna");
  ustaw_grid();
  fety->wczytaj();
  ustaw_dok_area();
  pg_1->setTabEnabled(tab_geo, m_s.klasa.jest_geo);
  pg_1->setTabEnabled(tab_ety, m_s.klasa.jest_geo);
  fwsp->zaladuj_ob(m_s.o);
  // An object without any geometry elements gets the frame's view for a new object.
  fwsp->pokaz_nowy_obiekt(fwsp->geometria().elementy.empty());
  waliduj();
}

void Ted_obiekt_GML_dlg::ustaw_grid() {
  vdane->begin_update();
  vdane->clear();
  for (const auto& w : m_s.wiersze) {
    const auto* c = m_s.klasa.czlonek(w.nazwa);
    // A row whose name the class does not know still appears, as plain text, so its stored value
    // is not lost from sight.
    const auto kind = c ? edytor_wiersza(m_k, m_s, *c) : kit::ui::editor_kind::text();
    // The last argument is the row's tag: 1 marks a link, which otworz_link_wiersza tests.
    vdane->add_row(q(w.nazwa), kind, q(w.wartosc), w.wymagany, w.link ? 1 : 0);
  }
  vdane->end_update();
}

// Gives number rows the decimals that fit the current accuracy. Other rows are skipped, and only
// the editor kind is set, not the value.
void Ted_obiekt_GML_dlg::ustaw_dok_area() {
  const std::string d = m_s.dokladnosc();
  for (int r = 0; r < vdane->row_count(); ++r) {
    auto kind = vdane->kind(r);
    if (kind.type != kit::ui::editor_type::number) continue;
    kind.decimals = miejsca_liczby(vdane->caption(r).toStdString(), d);
    vdane->set_kind(r, kind);
  }
}

// Sets the first row of that name; later rows of a repeated member stay as they are, and an
// unknown name does nothing.
void Ted_obiekt_GML_dlg::wstaw_war(const std::string& nazwa, const std::string& wartosc) {
  for (size_t i = 0; i < m_s.wiersze.size(); ++i)
    if (m_s.wiersze[i].nazwa == nazwa) {
      vdane->set_value(static_cast<int>(i), q(wartosc));
      // Called directly, so the state and the label flag follow without relying on set_value to
      // send its signal.
      wartosc_zmieniona(static_cast<int>(i));
      return;
    }
}

void Ted_obiekt_GML_dlg::dodaj_wiersz(const std::string& nazwa) {
  if (!m_s.klasa.czlonek(nazwa)) return;
  const size_t at = miejsce_nowego_wiersza(m_s.wiersze, nazwa);
  auto w = nowy_wiersz(m_s.klasa, nazwa);
  w.wymagany = false;  // only a member's first row carries the marking
  // The same index serves the state here and the grid below; a difference would make later edits
  // land in a neighbouring row.
  m_s.wiersze.insert(m_s.wiersze.begin() + static_cast<std::ptrdiff_t>(at), w);
  const auto* c = m_s.klasa.czlonek(nazwa);
  vdane->insert_row(static_cast<int>(at), q(nazwa), edytor_wiersza(m_k, m_s, *c), QString(), false, w.link ? 1 : 0);
  vdane->set_focused_row(static_cast<int>(at));
}

// Returns true only when a row was removed. With pytaj false neither the question nor the warning
// appears, but a required member is still refused.
bool Ted_obiekt_GML_dlg::usun_wiersz(bool pytaj) {
  const int r = vdane->focused_row();
  if (r < 0 || r >= static_cast<int>(m_s.wiersze.size())) return false;
  const QString nazwa = vdane->caption(r);
  if (pytaj && !pytanie(QStringLiteral("Usunąć \"%1\"?").arg(nazwa))) return false;
  const auto* c = m_s.klasa.czlonek(nazwa.toStdString());
  // An empty min marks the member as required. A row the class has no member for passes this test
  // and can be removed.
  if (c && c->min.empty()) {
    if (pytaj) ostrzezenie(QStringLiteral("Atrybut \"%1\" jest atrybutem wymaganym!").arg(nazwa));
    return false;
  }
  m_s.wiersze.erase(m_s.wiersze.begin() + r);
  vdane->remove_row(r);
  m_s.do_zmien_etykiety = true;
  return true;
}

void Ted_obiekt_GML_dlg::wartosc_zmieniona(int row) {
  if (row < 0 || row >= static_cast<int>(m_s.wiersze.size())) return;
  // Carries the edit from the grid into the state, which is what validation and saving read.
  m_s.wiersze[static_cast<size_t>(row)].wartosc = vdane->value(row).toStdString();
  // Changing the accuracy changes how many decimals the number rows take, so those editors are set
  // anew.
  if (vdane->caption(row) == QString::fromStdString(kodek_obj::schemat_2021().nazwa(czlon_rej::dokladnosc_pola))) ustaw_dok_area();
  m_s.do_zmien_etykiety = true;
}

// Chooses the editor by the member's kind or name. Where the program offers no service for it, a
// plain text prompt takes its place.
void Ted_obiekt_GML_dlg::przycisk_wiersza(int row) {
  if (row < 0 || row >= static_cast<int>(m_s.wiersze.size())) return;
  const auto& w = m_s.wiersze[static_cast<size_t>(row)];
  const auto* c = m_s.klasa.czlonek(w.nazwa);
  if (!c) return;
  std::optional<std::string> nowa;
  // Cancel gives no value and leaves the row alone, while OK with an empty text gives an empty
  // string and clears it.
  const auto wpisz = [&](const QString& tytul, const QString& etykieta, const std::string& v) {
    bool ok = false;
    const QString t = QInputDialog::getText(this, tytul, etykieta, QLineEdit::Normal, q(v), &ok);
    return ok ? std::optional<std::string>(t.trimmed().toStdString()) : std::nullopt;
  };
  if (c->link) {
    // Without a target type there is no class to choose candidates from.
    if (c->type.empty()) return;
    nowa = m_uslugi->wybierz_cel_linku
               ? m_uslugi->wybierz_cel_linku(this, m_k, c->type, w.wartosc)
               : wpisz(QStringLiteral("Wybierz obiekt do powiązania"), QStringLiteral("Id GML"), w.wartosc);
  } else if (w.nazwa == "klasouzytek") {
    nowa = m_uslugi->edytuj_klasouzytek ? m_uslugi->edytuj_klasouzytek(this, m_k, w.wartosc)
                                        : wpisz(q(w.nazwa), QStringLiteral("OFU;OZU;OZK;powierzchnia"), w.wartosc);
  } else if (w.nazwa == "poliliniaKierunkowa") {
    // zloz_obiekt builds the object from m_s, so the geometry drawn in the frame has to be copied
    // there first.
    geometria_do_stanu();
    nowa = m_uslugi->polilinia_kierunkowa ? m_uslugi->polilinia_kierunkowa(this, zloz_obiekt(m_k, m_s), w.wartosc)
                                          : wpisz(QStringLiteral("Polilinia kierunkowa"), q(w.nazwa), w.wartosc);
  } else if (w.nazwa == "poczatekGorySkarpy" || w.nazwa == "koniecGorySkarpy") {
    // The two ends of the slope are edited together as one text. With "10 20" in the first row and
    // "30 40" in the second, the editor gets "10 20 30 40", and the answer is split on spaces into
    // four pieces that go back two to a row.
    const std::string obie =
        wartosc_wiersza(m_s.wiersze, "poczatekGorySkarpy") + " " + wartosc_wiersza(m_s.wiersze, "koniecGorySkarpy");
    geometria_do_stanu();
    const auto wynik = m_uslugi->skarpa ? m_uslugi->skarpa(this, zloz_obiekt(m_k, m_s), obie)
                                        : wpisz(QStringLiteral("Skarpa"), QStringLiteral("x y x y"), obie);
    if (!wynik) return;
    std::string t = *wynik;
    std::vector<std::string> czesci;
    while (!t.empty()) czesci.push_back(wytnij_token(t, ' '));
    // Makes the four indexes below valid for any answer: missing pieces become empty strings and
    // extra ones are dropped.
    czesci.resize(4);
    for (size_t i = 0; i < m_s.wiersze.size(); ++i) {
      auto& r = m_s.wiersze[i];
      if (r.nazwa == "poczatekGorySkarpy") r.wartosc = czesci[0] + " " + czesci[1];
      else if (r.nazwa == "koniecGorySkarpy") r.wartosc = czesci[2] + " " + czesci[3];
      else continue;
      vdane->set_value(static_cast<int>(i), q(r.wartosc));
    }
    m_s.do_zmien_etykiety = true;
    // Both rows are already written, so the single-row ending below must not run.
    return;
  }
  // No value means the editor was cancelled: the row and the label flag stay untouched.
  if (!nowa) return;
  m_s.wiersze[static_cast<size_t>(row)].wartosc = *nowa;
  vdane->set_value(row, q(*nowa));
  m_s.do_zmien_etykiety = true;
}

void Ted_obiekt_GML_dlg::otworz_link_wiersza() {
  const int r = vdane->focused_row();
  // The tag separates link rows from ordinary ones, so a double click on any other row does
  // nothing.
  if (r < 0 || vdane->tag(r) != 1) return;
  const std::string cel = vdane->value(r).toStdString();
  if (cel.empty()) return;
  // The link holds a GML id while the editor opens by row id. A target that is not in the project
  // is passed over silently.
  const auto id = m_k.db.one_field_value("Obj", "ID", "gml_id=?", {cel});
  if (!id || !otworz_link) return;
  // The second window is offset by 24 pixels each way, so it does not cover this one exactly.
  otworz_link(static_cast<int64_t>(var_float(*id)), this, x() + 24, y() + 24);
}

// Copies one way, from the frame to the state. Whatever reads m_s.geometria or builds the object
// from m_s calls this first, otherwise it sees the geometry of the last copy.
void Ted_obiekt_GML_dlg::geometria_do_stanu() {
  m_s.geometria = fwsp->geometria();
  m_s.kat_stopnie = fwsp->kat();
}

void Ted_obiekt_GML_dlg::waliduj() {
  // Validation therefore also brings the state's geometry up to date.
  geometria_do_stanu();
  lista_walidacji->clear();
  for (const auto& m : waliduj_ob(m_k, m_s)) lista_walidacji->addItem(q(m));
  licz_karty();
}

void Ted_obiekt_GML_dlg::licz_karty() {
  const int bledy = lista_walidacji->count();
  pg_1->set_badge(tab_val, bledy, bledy > 0 ? czerwony : szary);
  pg_1->set_badge(tab_ety, static_cast<int>(m_s.etykiety.size()), szary);
  // The current version counts as one. Two archived versions show 3 in red, none shows 1 in grey.
  pg_1->set_badge(tab_wer, m_liczba_wersji + 1, m_liczba_wersji > 0 ? czerwony : szary);
}

void Ted_obiekt_GML_dlg::zmien_etykiety_teraz() {
  // The labels page is read again only when zmien_etykiety reports a change.
  if (dira::zmien_etykiety(m_k, m_s)) fety->wczytaj();
}

// Returns false at the first refusal, with the window left open and the edits kept. The pending
// value, labels and geometry are brought into m_s before any check, so that what is checked is
// also what gets stored.
bool Ted_obiekt_GML_dlg::zapisz_obiekt(bool nowa_wersja) {
  vdane->post_editor();
  if (m_s.do_zmien_etykiety) zmien_etykiety_teraz();
  geometria_do_stanu();
  // Comes after the geometry copy; an object with geometry is not stored without a try at giving
  // it a label.
  if (m_s.etykiety.empty() && m_s.klasa.jest_geo) dodaj_domyslna_etykiete(m_k, m_s);

  if (pytaj_o_zmiane_klasy(m_s) &&
      !pytanie(QStringLiteral("Czy na pewno chcesz zmienić typ tego obiektu z \"%1\" na \"%2\" "
                                "(dotychczasowe dane opisowe zostaną utracone)?")
                     .arg(q(m_s.typ_ob_start), q(var_txt(m_s.o["Typ"])))))
    return false;

  // An object the schema cannot check, or one it refuses, is not stored; a link to an object
  // not in the project is only told.
  if (const auto brak = brak_schematu(m_k, m_s); !brak.empty()) {
    ostrzezenie(q(brak));
    return false;
  }
  std::string komunikaty;
  const bool zgodny = sprawdz_obj_xsd(m_k.txsd, zloz_obiekt(m_k, m_s), komunikaty, nullptr);
  // The check can leave a message and still pass. The message is then shown and saving goes on;
  // only a false zgodny stops it. Of several messages joined with "|" the first is shown.
  if (!komunikaty.empty()) ostrzezenie(q(wytnij_token_txt(komunikaty, "|") + "!"));
  if (!zgodny) return false;

  opcje_zapisu opcje;
  opcje.nowa_wersja = nowa_wersja;
  if (m_s.klasa.jest_geo && m_s.edit)
    if (auto ruch = przesuniecie_punktu_granicznego(m_s.o, zbuduj_tablice(m_s.geometria)); ruch && warstwy_mapy()) {
      // Reached when an existing object's boundary point has moved and there are map layers. The
      // classes present in the project narrow down which layers may share that point.
      std::vector<std::string> klasy;
      if (auto t = m_k.db.execute_list("select typ from Obj where ifnull(Dira,0)=0 group by typ order by typ"))
        for (const auto& r : t->rows) klasy.push_back(var_txt(r[0]));
      const auto oferowane = warstwy_wspolnego_punktu(*warstwy_mapy(), klasy, *ruch);
      if (!oferowane.empty()) {
        // "Anuluj" moves nothing on the other layers.
        if (const auto wybrane = okno_wskaz_warstwy(this, oferowane)) {
          // Both fields are set together, or neither when no layers are chosen. The object itself
          // is saved in either case.
          opcje.przesuniecie = ruch;
          opcje.obiekty_wspolne = obiekty_wspolnego_punktu(*warstwy_mapy(), *wybrane, *ruch);
        }
      }
    }

  const auto w = zapisz_ob(m_k, m_s, opcje);
  // Nothing has been closed yet, so after a failed save the user can try again.
  if (!w.ok) {
    ostrzezenie(w.blad == blad_zapisu::zmieniony  ? q(msg_obiekt_zmieniony)
                : w.blad == blad_zapisu::archiwum ? QStringLiteral("Nie udało się zapisać archiwalnej wersji obiektu")
                                                  : QStringLiteral("Nie udało się zapisać obiektu"));
    return false;
  }
  // A new identity the project could not name properly is said, not hidden.
  if (w.brak_teryt) toast(msg_brak_teryt);
  if (w.brak_przestrzeni) ostrzezenie(q(msg_brak_przestrzeni));
  ok = true;
  // ok and the id are set before po_zapisie and accept, so the handler and the caller find them
  // ready.
  id_nowy_ob = w.id;
  if (po_zapisie) po_zapisie(w);
  accept();
  return true;
}

// Turns the window into an editor for an object being started in the given class. The class
// buttons go away and saving without a new version is disabled, which leaves one way to save.
start_obiektu Ted_obiekt_GML_dlg::start_obiekt(const std::string& klasa) {
  m_nowy_obiekt->setVisible(false);
  m_zmien_typ->setVisible(false);
  m_bez_wersji->setEnabled(false);
  const auto w = dira::start_obiekt(m_k, m_s, klasa, m_id);
  setWindowTitle(QStringLiteral("Edycja obiektu GML - ") + q(klasa));
  pokaz_stan();
  return w;
}

// Replaces the object in the open window by a new one without geometry; pokaz_stan then refreshes
// the pages.
void Ted_obiekt_GML_dlg::nowy_obiekt(const std::string& klasa) {
  nowy_obiekt_bez_geometrii(m_k, m_s, klasa);
  setWindowTitle(QStringLiteral("Edycja obiektu GML - ") + q(klasa));
  pokaz_stan();
}

// Nothing is asked here: the warning about losing the descriptive data comes in zapisz_obiekt. The
// title is made after zmien_klase because it is read from the changed state.
void Ted_obiekt_GML_dlg::zmien_typ(const std::string& klasa) {
  zmien_klase(m_k, m_s, klasa);
  pokaz_stan();
  setWindowTitle(q(tytul_po_zmianie(m_s)));
}

// Runs one fill-in action on m_s and returns whether it changed anything. The typed value and the
// geometry go into the state first, as the actions read them there.
bool Ted_obiekt_GML_dlg::autouzupelnij(akcja_auto a) {
  vdane->post_editor();
  geometria_do_stanu();
  bool zmiana = false;
  switch (a) {
    case akcja_auto::dz_pkt_gra: {
      const auto braki = auto_dz_pkt_gra(m_k, m_s);
      // Counts as a change even when points are missing, since links to the points that were found
      // may have been added.
      zmiana = true;
      QString log;
      const QString link = q(link_punktow_granicy(m_s.klasa.klasa));
      for (const auto& b : braki)
        log += QStringLiteral("Brak punktu granicznego (%1, %2); link %3 nie został dodany\r\n")
                   .arg(q(liczba_txt(b.x, 2)), q(liczba_txt(b.y, 2)), link);
      // The rows are redrawn before the message, so the grid behind the box already shows the
      // result.
      ustaw_grid();
      if (!log.isEmpty()) informacja(log);
      break;
    }
    case akcja_auto::dz_obr: zmiana = auto_dz_obr(m_k, m_s, warstwy_mapy()); break;
    case akcja_auto::find_ges_rzedna: zmiana = auto_find_ges_rzedna(m_k, m_s, warstwy_mapy()); break;
    case akcja_auto::rozlicz_kl: zmiana = auto_rozlicz_kl(m_k, m_s, mapa()); break;
    case akcja_auto::bud_id:
      // The action asks through this callback, with the old and new id in the question, and gets
      // the user's answer back.
      zmiana = auto_bud_id(m_k, m_s, warstwy_mapy(), [this](const std::string& stary, const std::string& nowy) {
        return pytanie(QStringLiteral("Na pewno zastąpić id: %1 nową wartością: %2?").arg(q(stary), q(nowy)));
      });
      break;
    case akcja_auto::bud_dz: zmiana = auto_bud_dz(m_k, m_s, warstwy_mapy()); break;
    case akcja_auto::bud_pow_zab: zmiana = auto_bud_pow_zab(m_k, m_s); break;
    case akcja_auto::bud_pow_lokali: zmiana = auto_bud_pow_lokali(m_k, m_s); break;
    case akcja_auto::bud_pow_pp: zmiana = auto_bud_pow_pp(m_k, m_s); break;
    case akcja_auto::pom_przy: zmiana = auto_pom_przy(m_k, m_s); break;
  }
  // The actions write to m_s only, so the grid is rebuilt from it and the validation list
  // refreshed.
  if (zmiana) {
    ustaw_grid();
    ustaw_dok_area();
    waliduj();
  }
  return zmiana;
}

void Ted_obiekt_GML_dlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Waits 50 ms so that the move and any warning come after the window is shown. With this as the
  // context object, the call is dropped if the dialog is destroyed sooner.
  QTimer::singleShot(50, this, [this] {
    if (_left != 0) {
      move(_left, _top);
      // Zero means no position is asked for, so clearing it keeps a later show from moving the
      // window again.
      _left = 0;
    }
    // An empty grid of a register object says why, once.
    if (!m_brak_schematu_powiedziany)
      if (const auto brak = brak_schematu(m_k, m_s); !brak.empty()) {
        m_brak_schematu_powiedziany = true;
        ostrzezenie(q(brak));
      }
  });
}

// Cancel, Esc and closing the window all come through here, while a successful save ends in accept
// and skips the clean-up.
void Ted_obiekt_GML_dlg::reject() {
  // The address made for new premises goes with them.
  anuluj_obiekt(m_k, m_s);
  QDialog::reject();
}

}  // namespace dira
