#include "map/ui/podklady_ui.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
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

#include "common/katalogi.h"
#include "kit/gis/sources.h"
#include "kit/net/http.h"
#include "map/mapa_projektu.h"
#include "map/ui/tgis_frame.h"
#include "model/opcje.h"

namespace dira {

namespace {

const char* const msg_usluga_nie_dziala = "Usługa nie działa - serwer dostarczający podkład zgłasza błąd.";

QString q(const std::string& s) { return QString::fromStdString(s); }

class klepsydra {
 public:
  klepsydra() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~klepsydra() { QApplication::restoreOverrideCursor(); }
};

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
  cx_rodzaj->addItems({"WMS", "WMTS"});
  cx_rodzaj->setCurrentText(u.rodzaj == "WMTS" ? "WMTS" : "WMS");
  cx_u = new QComboBox(this);
  cx_u->setEditable(true);
  cx_u->addItems({"", "2176 (2000/15)", "2177 (2000/18)", "2178 (2000/21)", "2179 (2000/24)", "2180 (1992)",
                  "4326 (WGS84)", "3120 (65/1)", "2172 (65/2)", "2173 (65/3)", "2174 (65/4)", "2175 (65/5)"});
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
  connect(btn_pobierz, &QPushButton::clicked, this, [this] { pobierz_warstwy(); });
  connect(przyciski, &QDialogButtonBox::accepted, this, [this] { zatwierdz(); });
  connect(przyciski, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(lb_warstwy, &QListWidget::itemChanged, this, [this] { stan_ok(); });
  connect(ed_nazwa, &QLineEdit::textChanged, this, [this] { stan_ok(); });
  // A service already chosen shows its layers without asking the server again.
  for (const auto& w : u.warstwy) {
    kit::gis::service_layer_info i;
    i.name = q(w);
    i.title = q(w);
    i.matrix_set = q(u.zestaw_macierzy);
    m_warstwy.push_back(i);
    auto* it = new QListWidgetItem(u.zestaw_macierzy.empty() ? q(w) : q(w) + " (" + q(u.zestaw_macierzy) + ")", lb_warstwy);
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    it->setCheckState(Qt::Checked);
  }
  informacja = [this](const QString& t) { QMessageBox::information(this, "Usługa sieciowa", t); };
  stan_ok();
}

int Twms_edit_dlg::epsg_z_tekstu(const QString& t) {
  bool ok = false;
  const int v = t.trimmed().section(' ', 0, 0).toInt(&ok);
  return ok && v > 0 ? v : 0;
}

bool Twms_edit_dlg::pobierz_warstwy() {
  const QString adres = ed_link->text().trimmed();
  const auto w = [&] {
    klepsydra k;
    return kit::gis::service_layers(cx_rodzaj->currentText(), adres);
  }();
  if (!w) {
    if (informacja) informacja(QString(msg_usluga_nie_dziala) + "\n" + q(w.error().text));
    return false;
  }
  if (w->empty()) {
    if (informacja) informacja("Usługa nie podała żadnej warstwy.");
    return false;
  }
  // What was chosen stays chosen when it is still offered.
  std::vector<std::pair<QString, QString>> wybrane;
  for (int i = 0; i < lb_warstwy->count(); ++i)
    if (lb_warstwy->item(i)->checkState() == Qt::Checked)
      wybrane.emplace_back(m_warstwy[static_cast<size_t>(i)].name, m_warstwy[static_cast<size_t>(i)].matrix_set);
  const QSignalBlocker b(lb_warstwy);
  lb_warstwy->clear();
  m_warstwy = *w;
  for (const auto& i : m_warstwy) {
    QString tekst = i.name;
    if (!i.matrix_set.isEmpty()) tekst += " (" + i.matrix_set + ")";
    if (!i.title.isEmpty() && i.title != i.name) tekst += " - " + i.title;
    auto* it = new QListWidgetItem(tekst, lb_warstwy);
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    const bool byla = std::find(wybrane.begin(), wybrane.end(), std::pair{i.name, i.matrix_set}) != wybrane.end();
    it->setCheckState(byla ? Qt::Checked : Qt::Unchecked);
  }
  m_u.adres = adres.toStdString();
  stan_ok();
  return true;
}

usluga_sieciowa Twms_edit_dlg::usluga() const {
  usluga_sieciowa u = m_u;
  u.nazwa = ed_nazwa->text().trimmed().toStdString();
  u.adres = ed_link->text().trimmed().toStdString();
  u.rodzaj = cx_rodzaj->currentText().toStdString();
  u.epsg = epsg_z_tekstu(cx_u->currentText());
  u.warstwy.clear();
  u.zestaw_macierzy.clear();
  for (int i = 0; i < lb_warstwy->count(); ++i) {
    if (lb_warstwy->item(i)->checkState() != Qt::Checked) continue;
    const auto& w = m_warstwy[static_cast<size_t>(i)];
    // A WMTS layer is drawn in one tile matrix set: the first chosen entry.
    if (u.rodzaj == "WMTS" && !u.warstwy.empty()) break;
    u.warstwy.push_back(w.name.toStdString());
    if (u.rodzaj == "WMTS") u.zestaw_macierzy = w.matrix_set.toStdString();
  }
  return u;
}

void Twms_edit_dlg::stan_ok() {
  bool wybrana = false;
  for (int i = 0; i < lb_warstwy->count(); ++i) wybrana = wybrana || lb_warstwy->item(i)->checkState() == Qt::Checked;
  btn_ok->setEnabled(wybrana && !ed_nazwa->text().trimmed().isEmpty());
}

void Twms_edit_dlg::zatwierdz() {
  const auto u = usluga();
  if (u.nazwa.empty() || u.warstwy.empty()) return;
  // The layers were read from this address: a changed address must be read again.
  if (u.adres != m_u.adres) {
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
  connect(view, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
    if (it->column() == 3 && it->row() < static_cast<int>(uslugi.size()))
      uslugi[static_cast<size_t>(it->row())].wlaczona = it->checkState() == Qt::Checked;
  });
  connect(okb, &QPushButton::clicked, this, [this] {
    ok = true;
    accept();
  });
  connect(anuluj, &QPushButton::clicked, this, &QDialog::reject);
  wykonaj = [](Twms_edit_dlg& d) { d.exec(); };
  pytanie = [this](const QString& t) {
    return QMessageBox::question(this, "Adresy serwerów", t, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  pokaz();
}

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
  u.id = nowe_id_uslugi(uslugi);
  u.wlaczona = true;
  uslugi.push_back(std::move(u));
  pokaz();
  view->selectRow(static_cast<int>(uslugi.size()) - 1);
}

void Twms_dlg::btn_editClick() {
  const int r = view->currentRow();
  if (r < 0 || r >= static_cast<int>(uslugi.size())) return;
  Twms_edit_dlg d(uslugi[static_cast<size_t>(r)], this);
  if (wykonaj) wykonaj(d);
  if (!d.ok) return;
  auto u = d.usluga();
  u.wlaczona = uslugi[static_cast<size_t>(r)].wlaczona;
  uslugi[static_cast<size_t>(r)] = std::move(u);
  pokaz();
  view->selectRow(r);
}

void Twms_dlg::btn_delClick() {
  const int r = view->currentRow();
  if (r < 0 || r >= static_cast<int>(uslugi.size())) return;
  if (!pytanie || !pytanie("Usunąć usługę \"" + q(uslugi[static_cast<size_t>(r)].nazwa) + "\"?")) return;
  uslugi.erase(uslugi.begin() + r);
  pokaz();
}

// ---------------------------------------------------------------- the frame

void zastosuj_uslugi(Tgis_frame& f, const std::vector<usluga_sieciowa>& stare, const std::vector<usluga_sieciowa>& nowe) {
  opc_set_str(opc_projekt, "uslugi_sieciowe", zapisz_uslugi(nowe));
  auto& m = f.mapa();
  f.GIS->lock();
  for (const auto& s : stare) {
    const bool zostaje = std::any_of(nowe.begin(), nowe.end(), [&](const usluga_sieciowa& n) {
      return n.wlaczona && ta_sama(n, s);
    });
    if (!zostaje) m.usun_warstwe(nazwa_warstwy_uslugi(s));
  }
  {
    klepsydra k;
    for (const auto& n : nowe) {
      if (!n.wlaczona) continue;
      if (m.scena().get(nazwa_warstwy_uslugi(n))) continue;
      m.dodaj_warstwe_grupy(warstwa_uslugi(n), grupa_net, z_podkladu);
    }
  }
  f.GIS->unlock();
  f.odswiez_legende();
  f.przerysuj();
}

bool ustaw_mape_offline(Tgis_frame& f, const std::string& plik, QString* blad) {
  auto& m = f.mapa();
  if (plik.empty()) {
    m.usun_warstwe(nazwa_mapy_offline);
    opc_set_str(opc_projekt, "mapa_offline", "");
  } else {
    auto l = warstwa_offline(plik, blad);
    if (!l) return false;
    f.GIS->lock();
    m.dodaj_warstwe_grupy(std::move(l), grupa_net, z_podkladu + 1);
    f.GIS->unlock();
    opc_set_str(opc_projekt, "mapa_offline", plik);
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
  for (const auto& s : sekcje) lb_1->addItem(q(s.opis));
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
  l->addWidget(przyciski);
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

void Tortofoto_dlg::policz_tif() {
  const QDir d(dir->text());
  const int n = d.exists() ? static_cast<int>(d.entryList({"*.tif", "*.asc"}, QDir::Files).size()) : 0;
  lb_3->setText("Liczba plików w katalogu: " + QString::number(n));
}

void Tortofoto_dlg::btn_cls_allClick() {
  QDir d(dir->text());
  if (d.exists())
    for (const QString& p : d.entryList({"*.tif", "*.asc"}, QDir::Files)) d.remove(p);
  policz_tif();
}

bool dodaj_sekcje(Tgis_frame& f, const std::filesystem::path& plik, rodzaj_sekcji r, QString* blad) {
  const QString nazwa = QString::fromStdString(plik.filename().string());
  if (f.mapa().scena().get(nazwa)) {
    if (blad) *blad = "Warstwa o nazwie \"" + QString::fromStdString(plik.string()) + "\" jest już na mapie!";
    return false;
  }
  QString why;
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
  f.GIS->lock();
  f.mapa().dodaj_warstwe_grupy(std::move(l), grupa_rastry, r == rodzaj_sekcji::nmt ? 9999999 : 99998);
  f.GIS->unlock();
  std::string rastry = opc_get_str(opc_projekt, "rastry", "");
  if (rastry.find(plik.string()) == std::string::npos) opc_set_str(opc_projekt, "rastry", rastry + plik.string() + "|");
  f.odswiez_legende();
  f.przerysuj();
  return true;
}

void pobierz_sekcje_mapy(Tgis_frame& f, rodzaj_sekcji r) {
  auto info = [&f](const QString& t) { QMessageBox::information(&f, "Podkład", t); };
  if (!f.mapa().db_map) return;
  const int epsg = std::atoi(opc_get_str(opc_projekt, "EPSG", "0").c_str());
  if (epsg <= 0) {
    info("W bieżącym projekcie brak ustawionego układu odniesienia współrzędnych.\n"
         "Określ go w oknie \"Informacje\" projektu.");
    return;
  }
  const auto e = f.GIS->scene().visible_extent();
  const auto srodek = do_2180(epsg, {(e.xmin + e.xmax) / 2, (e.ymin + e.ymax) / 2});
  if (!srodek) {
    info("Nie mogę przeliczyć środka widoku mapy do układu 1992.");
    return;
  }
  const auto odp = [&] {
    klepsydra k;
    return kit::net::get(adres_skorowidza(r, geoportal_adres, srodek->x, srodek->y), std::chrono::seconds(50));
  }();
  if (!odp.ok()) {
    info("Nie udało się nawiązać połączenia z geoportalem!\n" + q(odp.error));
    return;
  }
  const auto sekcje = czytaj_skorowidz(odp.body, r, *srodek);
  if (!sekcje || sekcje->empty()) {
    info(r == rodzaj_sekcji::ortofoto ? "Brak ortofotomapy dla tej lokalizacji!" : "Brak NMT dla tej lokalizacji!");
    return;
  }
  const std::string domyslny = dir_docs + "ortofoto";
  std::error_code ec;
  std::filesystem::create_directories(domyslny, ec);
  const QString folder = q(opc_get_str(opc_serwer, "orto_dir", domyslny));
  Tortofoto_dlg d(*sekcje, folder, &f);
  if (r == rodzaj_sekcji::nmt) d.setWindowTitle("Wybierz model");
  d.exec();
  if (!d.ok) return;
  std::string cel = folder.toStdString();
  if (QDir(d.dir->text()).exists()) {
    cel = d.dir->text().toStdString();
    opc_set_str(opc_serwer, "orto_dir", cel);
  }
  const auto& s = (*sekcje)[static_cast<size_t>(d.lb_1->currentRow())];
  QProgressDialog postep("Pobieranie pliku ...", "Przerwij", 0, 100, &f);
  postep.setWindowModality(Qt::WindowModal);
  postep.setMinimumDuration(0);
  const auto w = pobierz_sekcje(s, r, cel, [&postep](int64_t n, int64_t razem) {
    if (razem > 0) {
      postep.setMaximum(100);
      postep.setValue(static_cast<int>(n * 100 / razem));
    } else {
      postep.setMaximum(0);
    }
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

void dodaj_podklady(Tgis_frame& f) {
  auto* menu = new QMenu(&f);
  menu->setObjectName("pop_podklad");
  auto* uslugi = menu->addAction("Usługi sieciowe WMS, WMTS ...");
  uslugi->setObjectName("mnu_lay_wms");
  auto* orto = menu->addAction("Pobierz sekcję ortofotomapy");
  orto->setObjectName("mnu_layer_ortofoto");
  auto* nmt = menu->addAction("Pobierz sekcję numerycznego modelu terenu");
  nmt->setObjectName("mnu_layer_nmt");
  menu->addSeparator();
  auto* offline = menu->addAction("Lokalna mapa offline (MBTiles, GeoPackage)");
  offline->setObjectName("mnu_dodi_offline");
  offline->setCheckable(true);
  QObject::connect(orto, &QAction::triggered, &f, [&f] { pobierz_sekcje_mapy(f, rodzaj_sekcji::ortofoto); });
  QObject::connect(nmt, &QAction::triggered, &f, [&f] { pobierz_sekcje_mapy(f, rodzaj_sekcji::nmt); });
  QObject::connect(menu, &QMenu::aboutToShow, &f, [&f, uslugi, offline, orto, nmt] {
    const bool projekt = f.mapa().db_map != nullptr;
    uslugi->setEnabled(projekt);
    orto->setEnabled(projekt);
    nmt->setEnabled(projekt);
    offline->setEnabled(projekt);
    const QSignalBlocker b(offline);
    offline->setChecked(projekt && f.mapa().scena().get(nazwa_mapy_offline) != nullptr);
  });
  QObject::connect(uslugi, &QAction::triggered, &f, [&f] {
    if (!f.mapa().db_map) return;
    const auto stare = czytaj_uslugi(opc_get_str(opc_projekt, "uslugi_sieciowe", ""));
    Twms_dlg d(stare, &f);
    d.exec();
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
    if (plik.isEmpty()) return;
    QString blad;
    if (!ustaw_mape_offline(f, plik.toStdString(), &blad))
      QMessageBox::information(&f, "Lokalna mapa offline", "Nie mogę otworzyć pliku! " + blad);
  });
  auto* btn = new QToolButton(f.bar_dodi);
  btn->setObjectName("btn_podklad");
  btn->setText("Podkład");
  btn->setToolTip("Podkłady mapy: usługi sieciowe i mapa offline");
  btn->setMenu(menu);
  btn->setPopupMode(QToolButton::InstantPopup);
  // Beside the view's buttons, so that a narrow map panel still shows it.
  const auto akcje = f.bar_dodi->actions();
  const auto i = akcje.indexOf(f.btn_dodi_zoom_all);
  if (i >= 0 && i + 1 < akcje.size()) f.bar_dodi->insertWidget(akcje[i + 1], btn);
  else f.bar_dodi->addWidget(btn);
}

}  // namespace dira
