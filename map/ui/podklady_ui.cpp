/*
 * Puts backgrounds on the map, such as network services, orthophotos, tile maps, downloaded sheets
 * and local files, and holds the dialogs and the menu that lead to them. The functions that add a
 * background do so under the viewer's lock, then unlock, refresh the legend and redraw. The
 * scene's layer names are the record of what is on: the menu's switches are set from them, and a
 * layer already present is found by its name. The services, the sheets and the offline map are
 * also written to the session's options.
 */
#include "map/ui/podklady_ui.h"

#include <QApplication>
#include <cstdio>
#include <QComboBox>
#include <QDesktopServices>
#include <QUrl>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/json_attr.h"
#include "common/katalogi.h"
#include "common/konwersje.h"
#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "kit/gis/sources.h"
#include "kit/io/ini.h"
#include "kit/net/http.h"
#include "kit/ui/tool_bar.h"
#include "map/mapa_projektu.h"
#include "map/opcje_wpisy.h"
#include "map/rekordy_uslug.h"
#include "map/ui/osnowa_menu.h"
#include "map/ui/pliki_legendy.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "map/wyglad_arkusza.h"
#include "model/czlony_wlasne.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"

namespace dira {

// This default holds until ustaw_adresy_podkladow() finds a usable address in the settings file.
std::string strona_pomocy_podkladow = "https://dirak5.pl/pomoc/";

// Trailing slashes are cut first, so a base address with none, one or several of them gives the
// same result, with a single slash before "porady".
std::string adres_pomocy_sekcji(const std::string& strona) {
  std::string s = strona;
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s + "/porady/jak-wczytac-arkusz-ortofotomapy-z-mozliwoscia-wyboru-arkusza-archiwalnego";
}

void ustaw_adresy_podkladow(const std::filesystem::path& dirak5_ini) {
  const auto ini = kit::io::ini_file::load(dirak5_ini);
  auto http = [](const std::string& a) { return a.starts_with("https://") || a.starts_with("http://"); };
  if (const auto g = ini.read("Podklady", "geoportal"); http(g)) {
    geoportal_adres = g;
    while (!geoportal_adres.empty() && geoportal_adres.back() == '/') geoportal_adres.pop_back();
  }
  // The key "osm" holds a list separated by commas. Each entry is trimmed and tested by itself,
  // and the default list gives way only when at least one entry passes: of three entries with one
  // bad, two remain; with all three bad, the defaults stay.
  std::vector<std::string> osm;
  for (const QString& a : QString::fromStdString(ini.read("Podklady", "osm")).split(',', Qt::SkipEmptyParts))
    if (http(a.trimmed().toStdString())) osm.push_back(a.trimmed().toStdString());
  if (!osm.empty()) osm_adresy = osm;
  if (const auto p = ini.read("Program", "pomoc"); http(p)) strona_pomocy_podkladow = p;
}


// Loads the map with its styling and adjusts its sheet layers under one lock, so the viewer is
// released only when the load and the new look are both done. The same nr picks the map and the
// "Obj" record that holds its scale. The result tells only whether a project is open.
bool wczytaj_mape_nr(Tgis_frame& f, int nr) {
  auto* db = f.mapa().db_map;
  if (!db) return false;
  f.widgety().GIS->lock();
  f.wczytaj_mape(db, nr);
  f.wczytaj_stylizacje("Dira", 0, false, {});
  // The sheet's own drawing layers at the sheet's scale (S, 500 when the frame gives none).
  double skala = 500;
  // The scale is taken only when the whole chain holds: a record, attributes that parse, a scale
  // among them, and a value above zero. A stored 1000 gives 1000, while 0 or a missing value
  // leaves 500.
  if (const auto r = db->retrieve("Obj", nr, "id,attr"))
    if (const auto a = kit::json::doc::parse(var_txt((*r)["Attr"])))
      if (const auto v = json_float(czl::skala, &*a); v && *v > 0) skala = *v;
  const int kolor = kit::io::ini_file::load(std::filesystem::path(dir_user) / "opcje.ini").read_int("Atlas", "color_obw", 65535);
  const bool zmiana = wyglad_arkusza(f.mapa().scena(), skala, kolor);
  f.widgety().GIS->unlock();
  f.odswiez_legende();
  // The extra redraw depends on whether wyglad_arkusza() changed anything; the viewer's whole map
  // is invalidated in either case.
  if (zmiana) f.przerysuj();
  f.widgety().GIS->invalidate_whole_map();
  return true;
}

namespace {


QString q(const std::string& s) { return QString::fromStdString(s); }

// Compares the fields that describe the service itself. The switch wlaczona is not among them, so
// a caller that cares about it must test it separately, as zastosuj_uslugi() does.
bool ta_sama(const usluga_sieciowa& a, const usluga_sieciowa& b) {
  return a.id == b.id && a.nazwa == b.nazwa && a.rodzaj == b.rodzaj && a.adres == b.adres && a.epsg == b.epsg &&
         a.warstwy == b.warstwy && a.zestaw_macierzy == b.zestaw_macierzy;
}

}  // namespace

// ---------------------------------------------------------------- Twms_edit_dlg

Twms_edit_dlg::Twms_edit_dlg(const usluga_sieciowa& u, QWidget* parent) : QDialog(parent), m_u(u) {
  setObjectName("Twms_edit_dlg");
  setWindowTitle("Usługa sieciowa");
  auto* l = new QVBoxLayout(this);
  auto* f = new QFormLayout;
  ed_nazwa = new QLineEdit(q(u.nazwa), this);
  ed_link = new QLineEdit(q(u.adres), this);
  ed_link->setMinimumWidth(480);
  cx_rodzaj = new QComboBox(this);
  cx_rodzaj->addItems({"WMS", "WMTS", "WFS", "WCS"});
  // A kind outside the list, including an empty one, is shown as WMS, and usluga() then returns it
  // as WMS.
  cx_rodzaj->setCurrentText(u.rodzaj == "WMTS" || u.rodzaj == "WFS" || u.rodzaj == "WCS" ? q(u.rodzaj) : "WMS");
  cx_u = new QComboBox(this);
  cx_u->setEditable(true);
  cx_u->addItems({"", "2176 (2000/15)", "2177 (2000/18)", "2178 (2000/21)", "2179 (2000/24)", "2180 (1992)",
                  "4326 (WGS84)", "3120 (65/1)", "2172 (65/2)", "2173 (65/3)", "2174 (65/4)", "2175 (65/5)"});
  // The number is matched against the start of the entries, so 2180 selects "2180 (1992)". A
  // number that is not listed goes into the editable box as it stands. With 0 the empty first
  // entry stays, which epsg_z_tekstu() reads back as 0.
  if (u.epsg > 0) {
    const int i = cx_u->findText(QString::number(u.epsg), Qt::MatchStartsWith);
    if (i >= 0) cx_u->setCurrentIndex(i);
    else cx_u->setCurrentText(QString::number(u.epsg));
  }
  f->addRow("Nazwa:", ed_nazwa);
  f->addRow("Adres usługi:", ed_link);
  f->addRow("Rodzaj:", cx_rodzaj);
  f->addRow("Wymuś użycie układu odwzorowania (po stronie serwera):", cx_u);
  l->addLayout(f);
  auto* wiersz = new QHBoxLayout;
  wiersz->addWidget(new QLabel("Warstwy usługi:", this), 1);
  btn_pobierz = new QPushButton("Pobierz warstwy", this);
  wiersz->addWidget(btn_pobierz);
  l->addLayout(wiersz);
  lb_warstwy = new QListWidget(this);
  lb_warstwy->setMinimumHeight(200);
  l->addWidget(lb_warstwy, 1);
  auto* przyciski = new QDialogButtonBox(this);
  btn_ok = przyciski->addButton("OK", QDialogButtonBox::AcceptRole);
  przyciski->addButton("Anuluj", QDialogButtonBox::RejectRole);
  l->addWidget(przyciski);
  // The buttons and the list must exist before these connections are of use: filling the list
  // below changes flags and check states, which already emits itemChanged and runs stan_ok().
  connect(btn_pobierz, &QPushButton::clicked, this, [this] { pobierz_warstwy(); });
  connect(przyciski, &QDialogButtonBox::accepted, this, [this] { zatwierdz(); });
  connect(przyciski, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(lb_warstwy, &QListWidget::itemChanged, this, [this] { stan_ok(); });
  connect(ed_nazwa, &QLineEdit::textChanged, this, [this] { stan_ok(); });
  connect(cx_rodzaj, &QComboBox::currentTextChanged, this, [this] { stan_ok(); });
  // A service already chosen shows its layers without asking the server again.
  for (const auto& w : u.warstwy) {
    kit::gis::service_layer_info i;
    i.name = q(w);
    i.title = q(w);
    i.matrix_set = q(u.zestaw_macierzy);
    // m_warstwy and the list widget run in parallel: row i of the list describes m_warstwy[i].
    // pobierz_warstwy() and usluga() index one by the other, so the two must be filled in the same
    // order.
    m_warstwy.push_back(i);
    auto* it = new QListWidgetItem(u.zestaw_macierzy.empty() ? q(w) : q(w) + " (" + q(u.zestaw_macierzy) + ")", lb_warstwy);
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    it->setCheckState(Qt::Checked);
  }
  informacja = [this](const QString& t) { QMessageBox::information(this, "Usługa sieciowa", t); };
  // Sets the button once for the fields as loaded, also when there were no layers and so no
  // itemChanged: a service without a name starts with OK disabled.
  stan_ok();
}

// Takes the text before the first space, so "2178 (2000/21)" gives 2178 and a typed "2178" gives
// the same. Empty text, a word that is no number, zero and negative numbers all give 0, which
// stands for no forced system.
int Twms_edit_dlg::epsg_z_tekstu(const QString& t) {
  bool ok = false;
  const int v = t.trimmed().section(' ', 0, 0).toInt(&ok);
  return ok && v > 0 ? v : 0;
}

// Asks the server for its layers and rebuilds the list from the answer. An error or an empty
// answer returns before the list or the stored address is touched, so the earlier choice remains
// usable. Only a successful read records the address in m_u, and zatwierdz() compares the box with
// that record.
bool Twms_edit_dlg::pobierz_warstwy() {
  const QString adres = ed_link->text().trimmed();
  const QString rodzaj = cx_rodzaj->currentText();
  // The request runs inside a lambda so that k is gone before any message is shown; the messages
  // below belong outside it.
  const auto w = [&]() -> kit::result<std::vector<kit::gis::service_layer_info>> {
    klepsydra k;
    if (rodzaj != "WFS") return kit::gis::service_layers(rodzaj == "WMTS" ? rodzaj : "WMS", adres);
    // A WFS offers feature types: each is a layer of its own.
    auto typy = kit::gis::wfs_feature_types(adres);
    if (!typy) return std::unexpected(typy.error());
    std::vector<kit::gis::service_layer_info> out;
    // The type's name is used as the title too. Since the row text adds a title only when it
    // differs from the name, the name appears once.
    for (const auto& t : *typy) out.push_back({t, t, {}, {}});
    return out;
  }();
  if (!w) {
    if (informacja)
      informacja(komunikat_podkladu(ed_nazwa->text().trimmed(), q(w.error().text),
                                    w.error().code == kit::gis::service_unreachable));
    return false;
  }
  if (w->empty()) {
    if (informacja) informacja("Usługa nie podała żadnej warstwy.");
    return false;
  }
  // What was chosen stays chosen when it is still offered.
  std::vector<std::pair<QString, QString>> wybrane;
  // The checked rows are noted before m_warstwy is replaced, because the row numbers are indexes
  // into the old vector.
  for (int i = 0; i < lb_warstwy->count(); ++i)
    if (lb_warstwy->item(i)->checkState() == Qt::Checked)
      wybrane.emplace_back(m_warstwy[static_cast<size_t>(i)].name, m_warstwy[static_cast<size_t>(i)].matrix_set);
  // With the signals blocked, clearing and refilling the list does not run stan_ok() for each
  // half-built row; it is called once at the end instead.
  const QSignalBlocker b(lb_warstwy);
  lb_warstwy->clear();
  m_warstwy = *w;
  for (const auto& i : m_warstwy) {
    QString tekst = i.name;
    if (!i.matrix_set.isEmpty()) tekst += " (" + i.matrix_set + ")";
    if (!i.title.isEmpty() && i.title != i.name) tekst += " - " + i.title;
    auto* it = new QListWidgetItem(tekst, lb_warstwy);
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // The name and the matrix set are compared together. A WMTS may offer one layer in several
    // sets, and by name alone a single earlier choice would check all of its rows.
    const bool byla = std::find(wybrane.begin(), wybrane.end(), std::pair{i.name, i.matrix_set}) != wybrane.end();
    it->setCheckState(byla ? Qt::Checked : Qt::Unchecked);
  }
  m_u.adres = adres.toStdString();
  stan_ok();
  return true;
}

// Builds the record from the widgets over a copy of m_u, so fields without a widget, such as id,
// keep the values the dialog was opened with. The switch wlaczona has no widget either; the
// callers in Twms_dlg set it afterwards.
usluga_sieciowa Twms_edit_dlg::usluga() const {
  usluga_sieciowa u = m_u;
  u.nazwa = ed_nazwa->text().trimmed().toStdString();
  u.adres = ed_link->text().trimmed().toStdString();
  u.rodzaj = cx_rodzaj->currentText().toStdString();
  u.epsg = epsg_z_tekstu(cx_u->currentText());
  u.warstwy.clear();
  u.zestaw_macierzy.clear();
  // The layers and the matrix set are already cleared here, so rows left in the list from another
  // kind do not get into a WCS record.
  if (u.rodzaj == "WCS") return u;
  for (int i = 0; i < lb_warstwy->count(); ++i) {
    if (lb_warstwy->item(i)->checkState() != Qt::Checked) continue;
    const auto& w = m_warstwy[static_cast<size_t>(i)];
    // A WMTS layer is drawn in one tile matrix set: the first chosen entry.
    if (u.rodzaj == "WMTS" && !u.warstwy.empty()) break;
    u.warstwy.push_back(w.name.toStdString());
    // Only a WMTS keeps a matrix set. With rows A (set 1) and A (set 2) checked, a WMTS gives
    // layer A in set 1, whereas a WMS with A and B checked gives both layers and an empty set.
    if (u.rodzaj == "WMTS") u.zestaw_macierzy = w.matrix_set.toStdString();
  }
  return u;
}

void Twms_edit_dlg::stan_ok() {
  // A WCS names its coverage in the address: there is nothing to choose.
  const bool wcs = cx_rodzaj->currentText() == "WCS";
  btn_pobierz->setEnabled(!wcs);
  lb_warstwy->setEnabled(!wcs);
  // OK needs a name that is not blank and at least one checked layer. A WCS starts as already
  // chosen, so for it the name is enough.
  bool wybrana = wcs;
  for (int i = 0; i < lb_warstwy->count(); ++i) wybrana = wybrana || lb_warstwy->item(i)->checkState() == Qt::Checked;
  btn_ok->setEnabled(wybrana && !ed_nazwa->text().trimmed().isEmpty());
}

void Twms_edit_dlg::zatwierdz() {
  // The finished record is tested again before the dialog closes. Each early return leaves the
  // dialog open with ok still false; ok is set only on the last path, and that is how the caller
  // tells a confirmed edit from a cancelled one.
  const auto u = usluga();
  const bool wcs = u.rodzaj == "WCS";
  if (u.nazwa.empty() || (u.warstwy.empty() && !wcs)) return;
  // The layers were read from this address: a changed address must be read again.
  if (!wcs && u.adres != m_u.adres) {
    if (informacja) informacja("Adres usługi zmieniono - pobierz jej warstwy ponownie.");
    return;
  }
  ok = true;
  accept();
}

// ---------------------------------------------------------------- Twms_dlg

Twms_dlg::Twms_dlg(std::vector<usluga_sieciowa> lista, QWidget* parent) : QDialog(parent), uslugi(std::move(lista)) {
  setObjectName("Twms_dlg");
  setWindowTitle("Adresy serwerów");
  auto* l = new QVBoxLayout(this);
  // Hidden until the caller gives it a text: it tells why the list comes from the project and not
  // from the server.
  lb_zrodlo = new QLabel(this);
  lb_zrodlo->setWordWrap(true);
  lb_zrodlo->hide();
  l->addWidget(lb_zrodlo);
  view = new QTableWidget(0, 4, this);
  view->setHorizontalHeaderLabels({"Nazwa", "Typ", "Adres usługi", "Włącz"});
  view->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setMinimumSize(720, 260);
  l->addWidget(view, 1);
  auto* pasek = new QHBoxLayout;
  auto* dod = new QPushButton("Dodaj", this);
  auto* edt = new QPushButton("Edytuj", this);
  auto* del = new QPushButton("Usuń", this);
  pasek->addWidget(dod);
  pasek->addWidget(edt);
  pasek->addWidget(del);
  pasek->addStretch(1);
  auto* okb = new QPushButton("OK", this);
  auto* anuluj = new QPushButton("Anuluj", this);
  pasek->addWidget(okb);
  pasek->addWidget(anuluj);
  l->addLayout(pasek);
  connect(dod, &QPushButton::clicked, this, [this] { btn_dodClick(); });
  connect(edt, &QPushButton::clicked, this, [this] { btn_editClick(); });
  connect(del, &QPushButton::clicked, this, [this] { btn_delClick(); });
  connect(view, &QTableWidget::cellDoubleClicked, this, [this] { btn_editClick(); });
  // Only the check box column matters, and only when the box differs from the stored switch. A box
  // that already agrees with uslugi needs no store, so it must not toggle the service.
  connect(view, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
    if (it->column() == 3 && it->row() < static_cast<int>(uslugi.size()) &&
        uslugi[static_cast<size_t>(it->row())].wlaczona != (it->checkState() == Qt::Checked))
      przelacz(it->row());
  });
  connect(okb, &QPushButton::clicked, this, [this] {
    ok = true;
    accept();
  });
  connect(anuluj, &QPushButton::clicked, this, &QDialog::reject);
  // These hooks have working defaults and may be replaced after construction. zapisz and usun are
  // not set here; while they are unset, changes stay in the dialog's own list until the caller
  // takes uslugi over.
  wykonaj = [](Twms_edit_dlg& d) { d.exec(); };
  pytanie = [this](const QString& t) {
    return QMessageBox::question(this, "Adresy serwerów", t, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  informacja = [this](const QString& t) { QMessageBox::information(this, "Adresy serwerów", t); };
  pokaz();
}

// Flips the switch on a copy and stores that copy first. The list takes it over only after a
// successful store, so on a failure uslugi still holds the old value and pokaz() sets the box back
// to it.
void Twms_dlg::przelacz(int r) {
  if (r < 0 || r >= static_cast<int>(uslugi.size())) return;
  auto u = uslugi[static_cast<size_t>(r)];
  u.wlaczona = !u.wlaczona;
  if (zapisz) {
    klepsydra k;
    if (auto w = zapisz(u); !w) {
      if (informacja) informacja(q(komunikat(w.error())));
      pokaz();  // the box shows what the server keeps
      return;
    }
  }
  uslugi[static_cast<size_t>(r)] = std::move(u);
  pokaz();
}

// Rebuilds all rows from uslugi, which keeps row r equal to uslugi[r]; the handlers index the
// vector by the table's row and rely on this. The signals are blocked because setting the check
// boxes would otherwise reach the itemChanged handler.
void Twms_dlg::pokaz() {
  const QSignalBlocker b(view);
  view->setRowCount(static_cast<int>(uslugi.size()));
  for (size_t i = 0; i < uslugi.size(); ++i) {
    const auto& u = uslugi[i];
    const int r = static_cast<int>(i);
    view->setItem(r, 0, new QTableWidgetItem(q(u.nazwa)));
    view->setItem(r, 1, new QTableWidgetItem(q(u.rodzaj)));
    view->setItem(r, 2, new QTableWidgetItem(q(u.adres)));
    auto* w = new QTableWidgetItem;
    w->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    w->setCheckState(u.wlaczona ? Qt::Checked : Qt::Unchecked);
    view->setItem(r, 3, w);
  }
  view->resizeColumnToContents(0);
}

void Twms_dlg::btn_dodClick() {
  Twms_edit_dlg d(usluga_sieciowa{}, this);
  if (wykonaj) wykonaj(d);
  if (!d.ok) return;
  auto u = d.usluga();
  // A new service goes to the server with id 0 and takes the id that zapisz returns. Without a
  // server nowe_id_uslugi() picks one from the list, so this must happen before the record is
  // appended.
  u.id = 0;
  u.wlaczona = true;
  if (zapisz) {
    // Only what the server stored is listed: a failed store is not retried as a new record.
    klepsydra k;
    auto id = zapisz(u);
    if (!id) {
      if (informacja) informacja(q(komunikat(id.error())));
      return;
    }
    u.id = *id;
  } else {
    u.id = nowe_id_uslugi(uslugi);
  }
  uslugi.push_back(std::move(u));
  pokaz();
  // The record was appended at the end, so its row is the size less one: the fourth service is in
  // row 3.
  view->selectRow(static_cast<int>(uslugi.size()) - 1);
}

// Edits the selected service; with no row selected currentRow() is -1 and nothing happens. The
// dialog works on its own copy, so neither a cancelled edit nor a failed store changes the list.
void Twms_dlg::btn_editClick() {
  const int r = view->currentRow();
  if (r < 0 || r >= static_cast<int>(uslugi.size())) return;
  Twms_edit_dlg d(uslugi[static_cast<size_t>(r)], this);
  if (wykonaj) wykonaj(d);
  if (!d.ok) return;
  auto u = d.usluga();
  // The edit dialog does not show the switch, so its state is carried over from the list.
  u.wlaczona = uslugi[static_cast<size_t>(r)].wlaczona;
  if (zapisz) {
    klepsydra k;
    if (auto w = zapisz(u); !w) {
      if (informacja) informacja(q(komunikat(w.error())));
      return;
    }
  }
  uslugi[static_cast<size_t>(r)] = std::move(u);
  pokaz();
  view->selectRow(r);
}

// Deletes the selected service after a question; with the hook pytanie unset nothing is deleted.
// The server's record goes first, and when the server refuses, the row stays, so the list does not
// lose a service that is still stored.
void Twms_dlg::btn_delClick() {
  const int r = view->currentRow();
  if (r < 0 || r >= static_cast<int>(uslugi.size())) return;
  if (!pytanie || !pytanie("Usunąć usługę \"" + q(uslugi[static_cast<size_t>(r)].nazwa) + "\"?")) return;
  if (usun) {
    klepsydra k;
    if (auto w = usun(uslugi[static_cast<size_t>(r)].id); !w) {
      if (informacja) informacja(q(komunikat(w.error())));
      return;
    }
  }
  uslugi.erase(uslugi.begin() + r);
  pokaz();
}

// ---------------------------------------------------------------- the frame

void zastosuj_uslugi(Tgis_frame& f, const std::vector<usluga_sieciowa>& stare, const std::vector<usluga_sieciowa>& nowe) {
  // The options receive the whole new list, switched-off services included, so that they can be
  // switched on again later. The map is then brought into line in three passes: layers of services
  // that are gone, changed or off are removed, then those of all services now off, and last the
  // missing ones are added.
  opcje_sesji().ustaw(opc::uslugi_sieciowe, zapisz_uslugi(nowe));
  auto& m = f.mapa();
  f.widgety().GIS->lock();
  for (const auto& s : stare) {
    // A layer stays only when an enabled service with the same description is in the new list.
    // After a changed address the old layer goes, and the last pass builds a new one.
    const bool zostaje = std::any_of(nowe.begin(), nowe.end(), [&](const usluga_sieciowa& n) {
      return n.wlaczona && ta_sama(n, s);
    });
    if (!zostaje) m.usun_warstwe(nazwa_warstwy_uslugi(s));
  }
  // The server's list may differ from the project's copy the map was loaded from.
  for (const auto& n : nowe)
    if (!n.wlaczona) m.usun_warstwe(nazwa_warstwy_uslugi(n));
  {
    klepsydra k;
    for (const auto& n : nowe) {
      if (!n.wlaczona) continue;
      // A layer that survived the removals is found here by its name and is not built a second
      // time, which spares a request to its server.
      if (m.scena().get(nazwa_warstwy_uslugi(n))) continue;
      m.dodaj_warstwe_grupy(warstwa_uslugi(n), grupa_net, z_podkladu);
    }
  }
  f.widgety().GIS->unlock();
  f.odswiez_legende();
  f.przerysuj();
}

// An empty plik takes the offline map off and clears the option. Otherwise the layer is opened
// before anything is changed, so a file that cannot be opened leaves the map and the option as
// they were; the reason is then in blad and the result is false.
bool ustaw_mape_offline(Tgis_frame& f, const std::string& plik, QString* blad) {
  auto& m = f.mapa();
  if (plik.empty()) {
    m.usun_warstwe(nazwa_mapy_offline);
    opcje_sesji().ustaw(opc::mapa_offline, "");
  } else {
    auto l = warstwa_offline(plik, blad);
    if (!l) return false;
    f.widgety().GIS->lock();
    m.dodaj_warstwe_grupy(std::move(l), grupa_net, z_podkladu + 1);
    f.widgety().GIS->unlock();
    opcje_sesji().ustaw(opc::mapa_offline, plik);
  }
  f.odswiez_legende();
  f.przerysuj();
  return true;
}

// ---------------------------------------------------------------- sheets

Tortofoto_dlg::Tortofoto_dlg(const std::vector<sekcja>& sekcje, const QString& folder, QWidget* parent)
    : QDialog(parent) {
  setObjectName("Tortofoto_dlg");
  setWindowTitle("Wybierz ortofotomapę");
  auto* l = new QVBoxLayout(this);
  lb_1 = new QListWidget(this);
  // The rows keep the order of sekcje; the caller uses the current row as an index into that
  // vector, so the list must not be sorted.
  for (const auto& s : sekcje) lb_1->addItem(q(s.opis));
  // The first sheet is chosen in advance, so OK works at once. With no sheets the current row
  // stays -1 and OK does not close the dialog.
  if (lb_1->count() > 0) lb_1->setCurrentRow(0);
  lb_1->setMinimumSize(560, 200);
  l->addWidget(lb_1, 1);
  l->addWidget(new QLabel("Katalog, w którym zapisywane są pobierane arkusze:", this));
  auto* w = new QHBoxLayout;
  dir = new QLineEdit(folder, this);
  auto* wybierz = new QPushButton("...", this);
  w->addWidget(dir, 1);
  w->addWidget(wybierz);
  l->addLayout(w);
  auto* w2 = new QHBoxLayout;
  lb_3 = new QLabel("Liczba plików w katalogu:", this);
  auto* czysc = new QPushButton("Wyczyść zawartość katalogu", this);
  w2->addWidget(lb_3, 1);
  w2->addWidget(czysc);
  l->addLayout(w2);
  auto* przyciski = new QDialogButtonBox(this);
  przyciski->addButton("OK", QDialogButtonBox::AcceptRole);
  przyciski->addButton("Anuluj", QDialogButtonBox::RejectRole);
  btn_help = przyciski->addButton("Pomoc", QDialogButtonBox::HelpRole);
  l->addWidget(przyciski);
  connect(btn_help, &QPushButton::clicked, this, [] {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(adres_pomocy_sekcji(strona_pomocy_podkladow))));
  });
  connect(wybierz, &QPushButton::clicked, this, [this] {
    const QString d = QFileDialog::getExistingDirectory(this, "Wybierz katalog", dir->text());
    if (d.isEmpty()) return;
    dir->setText(d);
    policz_tif();
  });
  connect(czysc, &QPushButton::clicked, this, [this] { btn_cls_allClick(); });
  connect(przyciski, &QDialogButtonBox::accepted, this, [this] {
    ok = lb_1->currentRow() >= 0;
    if (ok) accept();
  });
  connect(przyciski, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(lb_1, &QListWidget::itemDoubleClicked, this, [this] {
    ok = true;
    accept();
  });
  policz_tif();
}

// Counts the files by the same two patterns that btn_cls_allClick() deletes by, so the label
// speaks of the files that clearing concerns; change the patterns in both places. A folder that
// does not exist counts as 0.
void Tortofoto_dlg::policz_tif() {
  const QDir d(dir->text());
  const int n = d.exists() ? static_cast<int>(d.entryList({"*.tif", "*.asc"}, QDir::Files).size()) : 0;
  lb_3->setText("Liczba plików w katalogu: " + QString::number(n));
}

// Removes only files of the two patterns that lie directly in the folder; subfolders and other
// files stay. The single removals are not checked, but the new count shows what is left.
void Tortofoto_dlg::btn_cls_allClick() {
  QDir d(dir->text());
  if (d.exists())
    for (const QString& p : d.entryList({"*.tif", "*.asc"}, QDir::Files)) d.remove(p);
  policz_tif();
}

// Puts a sheet file on the map as a raster layer and notes its path in the project's options. The
// layer is named by the file name without its folder, so two files of the same name in different
// folders count as one layer and the second is refused.
bool dodaj_sekcje(Tgis_frame& f, const std::filesystem::path& plik, rodzaj_sekcji r, QString* blad) {
  const QString nazwa = QString::fromStdString(plik.filename().string());
  if (f.mapa().scena().get(nazwa)) {
    if (blad) *blad = "Warstwa o nazwie \"" + QString::fromStdString(plik.string()) + "\" jest już na mapie!";
    return false;
  }
  QString why;
  // cs points into c2180, so the optional has to live until open_layer() returns. Terrain sheets
  // are opened with EPSG 2180 given from here; for an orthophoto cs stays null.
  const kit::gis::coord_system* cs = nullptr;
  std::optional<kit::gis::coord_system> c2180;
  if (r == rodzaj_sekcji::nmt) {
    c2180 = kit::gis::coord_system::by_epsg(2180);
    if (c2180) cs = &*c2180;
  }
  auto l = kit::gis::open_layer(plik, cs, &why);
  if (!l) {
    if (blad) *blad = "Nie mogę otworzyć pliku! " + why;
    return false;
  }
  l->name = nazwa;
  f.widgety().GIS->lock();
  f.mapa().dodaj_warstwe_grupy(std::move(l), grupa_rastry, r == rodzaj_sekcji::nmt ? 9999999 : 99998);
  f.widgety().GIS->unlock();
  std::string rastry = opcje_sesji().czytaj(opc::rastry);
  // The option holds full paths, each closed by "|". The path is appended only when the option
  // does not contain it yet, so opening a sheet again does not lengthen the list.
  if (rastry.find(plik.string()) == std::string::npos) opcje_sesji().ustaw(opc::rastry, rastry + plik.string() + "|");
  f.odswiez_legende();
  f.przerysuj();
  return true;
}

// Leads from the middle of the view to a sheet on the map: the middle is converted to EPSG 2180,
// the sheet index is asked for that point, the user picks a sheet, and the file is downloaded and
// added. A step that cannot go on returns before the next, so nothing is changed on the map until
// the file is there.
void pobierz_sekcje_mapy(Tgis_frame& f, rodzaj_sekcji r) {
  auto info = [&f](const QString& t) { QMessageBox::information(&f, "Podkład", t); };
  if (!f.mapa().db_map) return;
  // The project's system is needed to convert the view's middle. Without it the user may enter it
  // now, but the function ends either way and the entry has to be chosen again.
  const int epsg = opcje_sesji().czytaj_liczbe(opc::epsg);
  if (epsg <= 0) {
    const bool tak = QMessageBox::question(&f, "Podkład",
                                           "W bieżącym projekcie brak ustawionego układu odniesienia współrzędnych.\n"
                                           "Czy chcesz teraz określić układ odniesienia?",
                                           QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    if (tak && otworz_informacje_projektu) otworz_informacje_projektu(f.window());
    return;
  }
  const auto e = f.widgety().GIS->scene().visible_extent();
  // The query is made for one point only, the centre of the visible extent: x from 200 to 600
  // gives 400. Moving the view is how the user chooses another place.
  const auto srodek = do_2180(epsg, {(e.xmin + e.xmax) / 2, (e.ymin + e.ymax) / 2});
  if (!srodek) {
    info("Nie mogę przeliczyć środka widoku mapy do układu 1992.");
    return;
  }
  const auto odp = [&] {
    klepsydra k;
    return kit::net::get(adres_skorowidza(r, geoportal_adres, srodek->x, srodek->y), std::chrono::seconds(50),
                         kit::net::k_max_dokument);
  }();
  if (!odp.ok()) {
    info("Nie udało się nawiązać połączenia z geoportalem!\n" + q(odp.error));
    return;
  }
  const auto sekcje = czytaj_skorowidz(odp.body, r, *srodek);
  // An index that cannot be read and one without sheets end with the same message, so the dialog
  // below has at least one row.
  if (!sekcje || sekcje->empty()) {
    info(r == rodzaj_sekcji::ortofoto ? "Brak ortofotomapy dla tej lokalizacji!" : "Brak NMT dla tej lokalizacji!");
    return;
  }
  const std::string domyslny = dir_docs + "ortofoto";
  std::error_code ec;
  // With the error code given, a failure here raises no exception, and a folder that already
  // exists is no error.
  std::filesystem::create_directories(domyslny, ec);
  const std::string zapisany = opcje_sesji().czytaj(opc::orto_dir);
  const QString folder = q(zapisany.empty() ? domyslny : zapisany);
  Tortofoto_dlg d(*sekcje, folder, &f);
  if (r == rodzaj_sekcji::nmt) d.setWindowTitle("Wybierz model");
  d.exec();
  if (!d.ok) return;
  std::string cel = folder.toStdString();
  // The folder in the box is used and remembered only when it exists; otherwise the file goes to
  // the folder the dialog was opened with, and the option keeps its value.
  if (QDir(d.dir->text()).exists()) {
    cel = d.dir->text().toStdString();
    opcje_sesji().ustaw(opc::orto_dir, cel);
  }
  // ok is set only when a row is chosen, so the current row is a valid index here.
  const auto& s = (*sekcje)[static_cast<size_t>(d.lb_1->currentRow())];
  QProgressDialog postep("Pobieranie pliku ...", "Przerwij", 0, 100, &f);
  postep.setWindowModality(Qt::WindowModal);
  postep.setMinimumDuration(0);
  const auto w = pobierz_sekcje(s, r, cel, [&postep](int64_t n, int64_t razem) {
    // With a known total the bar shows whole percent: 30 of 120 bytes gives 25. The product is
    // formed in 64 bits, so it does not overflow for large files. Without a total the maximum of 0
    // turns the bar into a busy indicator.
    if (razem > 0) {
      postep.setMaximum(100);
      postep.setValue(static_cast<int>(n * 100 / razem));
    } else {
      postep.setMaximum(0);
    }
    // The download runs in this thread; without handling events here the cancel button would not
    // respond. The return value turns false once it has been pressed.
    QApplication::processEvents();
    return !postep.wasCanceled();
  });
  postep.close();
  if (!w.ok) {
    if (!postep.wasCanceled()) info("Nie udało się nawiązać połączenia z geoportalem!\n" + q(w.blad));
    return;
  }
  QString blad;
  if (!dodaj_sekcje(f, w.plik, r, &blad)) info(blad);
}

// Prefers the account's list on the server and falls back on the copy in the project's options
// when there is no connection or the read fails; uwaga then receives the reason. z_serwera tells
// the caller which it was, because only a list from the server may be edited with the server's
// store and delete hooks.
std::vector<usluga_sieciowa> lista_uslug(bool& z_serwera, QString* uwaga) {
  z_serwera = false;
  const auto& s = session();
  if (s.db_srv) {
    klepsydra k;
    auto w = wczytaj_uslugi_konta(s.db_srv, s.akt_user_id, s.main_user_id);
    if (w) {
      z_serwera = true;
      return std::move(*w);
    }
    if (uwaga) *uwaga = q(komunikat(w.error())) + " - lista usług zapisana w projekcie.";
  } else if (uwaga) {
    *uwaga = "Brak połączenia z serwerem - lista usług zapisana w projekcie.";
  }
  return czytaj_uslugi(opcje_sesji().czytaj(opc::uslugi_sieciowe));
}

// The two orthophotos exclude each other: switching one on removes the other first. A layer
// already on the map is kept and counts as success, so the server is not asked again.
bool przelacz_ortofotomape(Tgis_frame& f, bool hires, bool wlacz, const std::string& adres, QString* blad) {
  auto& m = f.mapa();
  const QString ta = hires ? nazwa_ortofotomapy_hires : nazwa_ortofotomapy;
  const QString druga = hires ? nazwa_ortofotomapy : nazwa_ortofotomapy_hires;
  bool ok = true;
  f.widgety().GIS->lock();
  if (wlacz) {
    m.usun_warstwe(druga);
    if (!m.scena().get(ta)) {
      klepsydra k;
      auto l = warstwa_ortofotomapy(adres, ta, blad);
      if (l) m.dodaj_warstwe_grupy(std::move(l), grupa_net, z_ortofotomapy);
      // The layer has been moved from l by now, so l may be null after a success too. Finding the
      // layer in the scene is what then proves that it was added.
      ok = l != nullptr || m.scena().get(ta) != nullptr;
    }
  } else {
    m.usun_warstwe(ta);
  }
  f.widgety().GIS->unlock();
  f.odswiez_legende();
  f.przerysuj();
  return ok;
}

// The new layer is built before the viewer is locked, so the request to the servers does not hold
// the lock. The old layer is removed in every case: switching off needs no more, and a failed
// switching on ends without the background and returns false.
bool przelacz_osm(Tgis_frame& f, bool wlacz, const std::vector<std::string>& adresy, QString* blad) {
  auto& m = f.mapa();
  // Adding or removing a background must not move the view.
  const auto widok = f.widgety().GIS->scene().visible_extent();
  std::unique_ptr<kit::gis::layer> l;
  if (wlacz) {
    klepsydra k;
    l = warstwa_osm(adresy, std::filesystem::path(dir_user) / "tile_cache", blad);
  }
  f.widgety().GIS->lock();
  m.usun_warstwe(nazwa_osm_web);
  // Must be worked out before the next line, which moves the layer away and may leave l null.
  const bool ok = !wlacz || l;
  if (l) m.dodaj_warstwe_grupy(std::move(l), grupa_net, z_podkladu);
  f.widgety().GIS->unlock();
  f.widgety().GIS->scene().set_visible_extent(widok);
  f.odswiez_legende();
  f.przerysuj();
  return ok;
}

bool dodaj_wcs_nmt(Tgis_frame& f, const std::string& adres, QString* blad) {
  auto& m = f.mapa();
  if (m.scena().get(nazwa_wcs_nmt)) {
    if (blad) *blad = "Warstwa o nazwie \"" + nazwa_wcs_nmt + "\" jest już na mapie!";
    return false;
  }
  auto l = [&] {
    klepsydra k;
    return kit::gis::wcs_layer(QString::fromStdString(adres));
  }();
  // A service that fails still yields a layer object, which carries the error text. It is asked
  // before the layer joins the scene, so a failed one is dropped here and the map stays unchanged.
  if (const QString b = blad_warstwy(*l); !b.isEmpty()) {
    if (blad) *blad = QString(msg_usluga_nie_dziala) + "\n" + b;
    return false;
  }
  // The name has to be the constant that the test at the top looks for; otherwise a second call
  // would add the layer again.
  l->name = nazwa_wcs_nmt;
  l->caption = nazwa_wcs_nmt;
  f.widgety().GIS->lock();
  m.dodaj_warstwe_grupy(std::move(l), grupa_net, z_podkladu);
  f.widgety().GIS->unlock();
  f.odswiez_legende();
  f.przerysuj();
  return true;
}

// Handles the files one by one: a file whose name is already on the map or that cannot be opened
// is reported and skipped, and the rest go on. Of three files with one refused the result is 2.
// The legend and the map are refreshed once, after the last file.
int dodaj_warstwy_z_plikow(Tgis_frame& f, const QStringList& pliki, const std::function<void(const QString&)>& informacja) {
  auto& m = f.mapa();
  int n = 0;
  f.widgety().GIS->lock();
  for (const QString& p : pliki) {
    const std::filesystem::path plik = p.toStdString();
    if (m.scena().get(QString::fromStdString(plik.filename().string()))) {
      if (informacja)
        informacja("Warstwa o nazwie \"" + QString::fromStdString(plik.filename().string()) + "\" jest już na mapie!");
      continue;
    }
    QString blad;
    auto l = [&] {
      klepsydra k;
      return kit::gis::open_layer(plik, nullptr, &blad);
    }();
    if (!l) {
      if (informacja) informacja("Nie mogę otworzyć pliku! " + blad);
      continue;
    }
    m.dodaj_warstwe_grupy(std::move(l), grupa_inne, z_warstwy_z_pliku);
    ++n;
  }
  f.widgety().GIS->unlock();
  f.odswiez_legende();
  f.przerysuj();
  return n;
}

// Builds the menu once for the frame and connects its entries. The menu is a child of the frame,
// and the frame is also the context of the connections, so the captured reference is not used
// after the frame is gone. Entries that need current state, such as addresses and layers, read it
// when they are chosen.
void dodaj_podklady(Tgis_frame& f) {
  auto* menu = new QMenu(&f);
  menu->setObjectName("pop_podklad");
  auto* orto = new QAction("Ortofotomapa", menu);
  orto->setObjectName("mnu_dodi_ortofoto");
  orto->setCheckable(true);
  auto* orto_hr = new QAction("Ortofotomapa HiRes (nie ma pełnego pokrycia)", menu);
  orto_hr->setObjectName("mnu_dodi_orto_hi_res");
  orto_hr->setCheckable(true);
  auto* osm = new QAction("OpenStreetMap", menu);
  osm->setObjectName("mnu_osm_online");
  osm->setCheckable(true);
  menu->addAction(orto);
  menu->addAction(orto_hr);
  menu->addAction(osm);
  menu->addSeparator();
  auto* uslugi = menu->addAction("Usługi sieciowe WMS, WMTS, WFS, WCS ...");
  uslugi->setObjectName("mnu_lay_wms");
  auto* wcs = menu->addAction("Dodaj warstwę WCS (numeryczny model terenu)");
  wcs->setObjectName("mnu_layer_wcs");
  menu->addSeparator();
  auto* sek_orto = menu->addAction("Pobierz sekcję ortofotomapy");
  sek_orto->setObjectName("mnu_layer_ortofoto");
  auto* nmt = menu->addAction("Pobierz sekcję numerycznego modelu terenu");
  nmt->setObjectName("mnu_layer_nmt");
  menu->addSeparator();
  auto* mapa_nr = menu->addAction("Wczytaj mapę nr ...");
  mapa_nr->setObjectName("mnu_open_map_nr");
  QObject::connect(mapa_nr, &QAction::triggered, &f, [&f] {
    bool ok = false;
    // Cancelling leaves ok false; it has to be tested because 0, returned then, is also a number
    // the user may enter.
    const int nr = QInputDialog::getInt(&f, "Numer mapy", "Nr", 0, 0, std::numeric_limits<int>::max(), 1, &ok);
    if (ok) wczytaj_mape_nr(f, nr);
  });
  // For the service accounts: whether something left the map's repainting locked.
  auto* spr_locked = menu->addAction("Sprawdz czy mapa jest locked");
  spr_locked->setObjectName("mnu_spr_locked");
  QObject::connect(spr_locked, &QAction::triggered, &f, [&f] {
    QMessageBox::information(&f, "Mapa", f.widgety().GIS->locked() ? "Dira jest locked" : "Dira NIE jest locked");
  });
  auto* pliki = menu->addAction("Dodaj warstwy z plików (DXF, SHP, GeoJSON) ...");
  pliki->setObjectName("mnu_warstwy_z_plikow");
  QObject::connect(pliki, &QAction::triggered, &f, [&f] { otworz_warstwy_z_plikow(f); });
  pliki_dwuklikiem_legendy(f);
  dodaj_menu_osnowy(f, menu);
  auto* offline = menu->addAction("Lokalna mapa offline (MBTiles, GeoPackage)");
  offline->setObjectName("mnu_dodi_offline");
  offline->setCheckable(true);
  QObject::connect(sek_orto, &QAction::triggered, &f, [&f] { pobierz_sekcje_mapy(f, rodzaj_sekcji::ortofoto); });
  QObject::connect(nmt, &QAction::triggered, &f, [&f] { pobierz_sekcje_mapy(f, rodzaj_sekcji::nmt); });
  // Runs at each opening, so the entries follow the project, the rights and the scene as they are
  // now. The order matters: all entries are first set by whether a project is open, and the lock
  // check is enabled again afterwards, as it needs no project.
  QObject::connect(menu, &QMenu::aboutToShow, &f, [&f, menu, mapa_nr, spr_locked] {
    const bool projekt = f.mapa().db_map != nullptr;
    for (QAction* a : menu->actions()) a->setEnabled(projekt);
    // The service accounts are named by the account server's rights, read with the map.
    mapa_nr->setVisible(f.prawa().serwis);
    spr_locked->setVisible(f.prawa().serwis);
    spr_locked->setEnabled(true);
    // The switches show what the map holds.
    const std::pair<const char*, QString> stany[] = {{"mnu_dodi_offline", nazwa_mapy_offline},
                                                     {"mnu_dodi_ortofoto", nazwa_ortofotomapy},
                                                     {"mnu_dodi_orto_hi_res", nazwa_ortofotomapy_hires},
                                                     {"mnu_osm_online", nazwa_osm_web}};
    for (const auto& [nazwa, warstwa] : stany)
      for (QAction* a : menu->actions())
        if (a->objectName() == nazwa) {
          const QSignalBlocker b(a);
          a->setChecked(projekt && f.mapa().scena().get(warstwa) != nullptr);
        }
  });
  // Qt has already flipped the clicked entry when triggered arrives. Both entries are therefore
  // set again from the scene: after a failure the clicked one goes back to unchecked, and the
  // other loses its check when its layer was removed.
  auto przelacz_orto = [&f, orto, orto_hr](bool hires, bool wlacz) {
    if (!f.mapa().db_map) return;
    QString blad;
    const bool ok = przelacz_ortofotomape(f, hires, wlacz, adres_ortofotomapy(geoportal_adres, hires), &blad);
    const QSignalBlocker b1(orto), b2(orto_hr);
    orto->setChecked(f.mapa().scena().get(nazwa_ortofotomapy) != nullptr);
    orto_hr->setChecked(f.mapa().scena().get(nazwa_ortofotomapy_hires) != nullptr);
    if (!ok) QMessageBox::information(&f, "Podkład", blad);
  };
  QObject::connect(orto, &QAction::triggered, &f, [przelacz_orto](bool w) { przelacz_orto(false, w); });
  QObject::connect(orto_hr, &QAction::triggered, &f, [przelacz_orto](bool w) { przelacz_orto(true, w); });
  QObject::connect(osm, &QAction::triggered, &f, [&f, osm](bool w) {
    if (!f.mapa().db_map) return;
    QString blad;
    const bool ok = przelacz_osm(f, w, osm_adresy, &blad);
    const QSignalBlocker b(osm);
    // As with the orthophotos, the check follows the scene and not the click, so a failed start
    // leaves the entry unchecked.
    osm->setChecked(f.mapa().scena().get(nazwa_osm_web) != nullptr);
    if (!ok) QMessageBox::information(&f, "Podkład", blad);
  });
  QObject::connect(wcs, &QAction::triggered, &f, [&f] {
    if (!f.mapa().db_map) return;
    QString blad;
    if (!dodaj_wcs_nmt(f, adres_wcs_nmt(geoportal_adres), &blad)) QMessageBox::information(&f, "Podkład", blad);
  });
  QObject::connect(uslugi, &QAction::triggered, &f, [&f] {
    if (!f.mapa().db_map) return;
    // The project's copy is the list the map was loaded from. It is read before the dialog,
    // because zastosuj_uslugi() needs it to find the layers to remove and overwrites the option
    // itself.
    const auto stare = czytaj_uslugi(opcje_sesji().czytaj(opc::uslugi_sieciowe));
    bool z_serwera = false;
    QString uwaga;
    auto lista = lista_uslug(z_serwera, &uwaga);
    Twms_dlg d(std::move(lista), &f);
    if (z_serwera) {
      const auto& s = session();
      // The hooks hold copies of the connection and the user id, since they are called from the
      // dialog after s has gone out of scope. With them set, each change is stored on the server
      // as it is made.
      d.zapisz = [srv = s.db_srv, main = s.main_user_id](const usluga_sieciowa& u) {
        return zapisz_usluge_konta(srv, u, main);
      };
      d.usun = [srv = s.db_srv](int64_t id) { return usun_usluge_konta(srv, id); };
    } else {
      d.lb_zrodlo->setText(uwaga);
      d.lb_zrodlo->show();
    }
    d.exec();
    // Only OK carries the list over to the project's options and the map.
    if (d.ok) zastosuj_uslugi(f, stare, d.uslugi);
  });
  QObject::connect(offline, &QAction::triggered, &f, [&f](bool wlacz) {
    if (!f.mapa().db_map) return;
    if (!wlacz) {
      ustaw_mape_offline(f, "");
      return;
    }
    const QString plik = QFileDialog::getOpenFileName(&f, "Lokalna mapa offline", {},
                                                      "Pliki kafli (*.mbtiles *.gpkg);;Wszystkie pliki (*)");
    // After a cancelled choice the entry keeps the check Qt gave it until the menu opens again,
    // when aboutToShow sets it from the scene.
    if (plik.isEmpty()) return;
    QString blad;
    if (!ustaw_mape_offline(f, plik.toStdString(), &blad))
      QMessageBox::information(&f, "Lokalna mapa offline", "Nie mogę otworzyć pliku! " + blad);
  });
  // Beside the view's buttons, so that a narrow map panel still shows it.
  const auto akcje = f.widgety().bar_dodi->actions();
  // Looks up the action that follows the zoom button's. With that button at index 2 of 5 actions,
  // action 3 is passed; when it is last or not found, nullptr is passed and the list is not read
  // beyond its end.
  const auto i = akcje.indexOf(f.widgety().btn_dodi_zoom_all);
  auto* btn = kit::ui::add_menu_button(f.widgety().bar_dodi, "Podkład", menu, i >= 0 && i + 1 < akcje.size() ? akcje[i + 1] : nullptr);
  btn->setObjectName("btn_podklad");
  btn->setToolTip("Podkłady mapy: usługi sieciowe i mapa offline");
}

}  // namespace dira
