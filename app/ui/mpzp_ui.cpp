#include "app/ui/mpzp_ui.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/opcje_wpisy.h"
#include "app/rysunki_planu.h"
#include "app/ui/tmainfrm.h"
#include "common/katalogi.h"
#include "common/mem_json.h"
#include "common/pobieranie.h"
#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "common/ui/pasek_postepu.h"
#include "common/ui/rejestr_ramek.h"
#include "kit/ui/table_model.h"
#include "kit/utf8.h"
#include "map/ui/rastry_planu.h"
#include "map_service/usluga_mapy.h"
#include "model/opcje.h"
#include "model/plan_rekordy.h"

namespace dira {

namespace fs = std::filesystem;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

constexpr const char* msg_brak_rysunku =
    "Nie udało się nawiązać połączenia z serwerem udostępniającym rysunek planu\r\n"
    "lub brak dostępu do katalogu przeznaczonego do zapisu rysunków (spróbuj zmienić ścieżkę w menu \"PZP->Ustawienia\")";

void otworz_link(const std::string& l) { QDesktopServices::openUrl(QUrl(q(l))); }

/// The attributes of every object of a class, in id order.
std::vector<kit::json::doc> atrybuty_klasy(kit::db::store& db, std::string_view klasa) {
  std::vector<kit::json::doc> w;
  auto r = db.execute_list("select attr from obj where (typ=?) order by id", {std::string(klasa)});
  if (!r) return w;
  for (const auto& row : r->rows)
    if (auto d = kit::json::doc::parse(kit::to_text(row[0]))) w.push_back(std::move(*d));
    else w.push_back(kit::json::doc::object());
  return w;
}

QTableView* siatka(QWidget* rodzic, kit::ui::table_model* m) {
  auto* v = new QTableView(rodzic);
  v->setModel(m);
  v->setSelectionBehavior(QAbstractItemView::SelectRows);
  v->setSelectionMode(QAbstractItemView::SingleSelection);
  v->horizontalHeader()->setStretchLastSection(true);
  v->verticalHeader()->hide();
  return v;
}

/// The table's cursor follows the grid's current row.
void kursor_za_siatka(QTableView* v, kit::mem::table& tt) {
  QObject::connect(v->selectionModel(), &QItemSelectionModel::currentRowChanged, v,
                   [&tt](const QModelIndex& i) { if (i.isValid()) tt.set_rec_no(i.row() + 1); });
}

}  // namespace

int pokaz_rysunki(QWidget* mapa, kit::db::store& db, int64_t id_first, int64_t id_last, const fs::path& folder,
                  const std::function<void(const QString&)>& informacja) {
  const auto rysunki = rysunki_planu(db, id_first, id_last);
  pobrane_rysunki pobrane(folder);
  std::vector<fs::path> pliki;
  {
    // The main bar shows the drawings as they come; "Przerwij" stops before the next one.
    const bieg_paska pasek;
    for (size_t k = 0; k < rysunki.size(); ++k) {
      if (!pasek(static_cast<int64_t>(k), static_cast<int64_t>(rysunki.size()))) break;
      std::optional<fs::path> plik;
      {
        klepsydra kl;
        plik = pobrane.pobierz(rysunki[k].lacze);
      }
      if (plik) {
        pliki.push_back(*plik);
      } else if (informacja) {
        informacja(QString::fromUtf8(msg_brak_rysunku));
      } else {
        QMessageBox::information(mapa ? mapa->window() : nullptr, "Dira", QString::fromUtf8(msg_brak_rysunku));
      }
    }
  }
  const int dodane = dodaj_rastry_planu(mapa, pliki);
  if (auto* m = usluga_mapy_z(mapa)) m->przerysuj();
  return dodane;
}

int pobierz_mpzp(Tmainfrm& okno, bool, int64_t id_first, int64_t id_last,
                 const std::function<void(const QString&)>& informacja) {
  auto* db = okno.proj().Database();
  if (!db) return 0;
  opcje_sesji().ustaw(opc::mpzp, 1);
  if (auto* m = okno.menuBar()->findChild<QMenu*>("mnu_mpzp")) m->menuAction()->setVisible(true);
  return pokaz_rysunki(okno.fgis(), *db, id_first, id_last,
                       katalog_rysunkow(opcje_sesji().czytaj(opc::mpzp_dir), dir_docs), informacja);
}

// ---------------------------------------------------------------- settings

Tmpzp_rastry_dlg::Tmpzp_rastry_dlg(const std::string& mpzp_dir, fs::path dir_docs, QWidget* parent)
    : QDialog(parent), m_dir_docs(std::move(dir_docs)) {
  setObjectName("Tmpzp_rastry_dlg");
  setWindowTitle(QString::fromUtf8("Ustawienia pobierania planów MPZP"));
  pytanie = [this](const QString& t) {
    return QMessageBox::question(this, "Dira", t, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  std::error_code ec;
  fs::create_directories(m_dir_docs / "mpzp", ec);
  auto* l = new QVBoxLayout(this);
  auto* g = new QGroupBox(QString::fromUtf8("Lokalizacja rysunków:"), this);
  auto* gl = new QVBoxLayout(g);
  gl->addWidget(new QLabel(QString::fromUtf8("Katalog, w którym zapisywane są pobierane arkusze rysunków:"), g));
  auto* wiersz = new QHBoxLayout;
  dir = new QLineEdit(g);
  dir->setObjectName("dir");
  dir->setMinimumWidth(420);
  auto* wybierz = new QToolButton(g);
  wybierz->setText("...");
  wybierz->setObjectName("dir_btn");
  wiersz->addWidget(dir, 1);
  wiersz->addWidget(wybierz);
  gl->addLayout(wiersz);
  lb_3 = new QLabel(QString::fromUtf8("Liczba plików w katalogu:"), g);
  lb_3->setObjectName("lb_3");
  gl->addWidget(lb_3);
  auto* czysc = new QPushButton(QString::fromUtf8("Wyczyść zawartość katalogu"), g);
  czysc->setObjectName("btn_cls_all");
  gl->addWidget(czysc, 0, Qt::AlignLeft);
  l->addWidget(g);
  auto* b = new QDialogButtonBox(this);
  auto* ok_b = b->addButton("OK", QDialogButtonBox::AcceptRole);
  ok_b->setObjectName("BitBtn1");
  auto* an = b->addButton("Anuluj", QDialogButtonBox::RejectRole);
  an->setObjectName("BitBtn2");
  l->addWidget(b);
  connect(wybierz, &QToolButton::clicked, this, &Tmpzp_rastry_dlg::dirPropertiesButtonClick);
  connect(czysc, &QPushButton::clicked, this, &Tmpzp_rastry_dlg::btn_cls_allClick);
  connect(ok_b, &QPushButton::clicked, this, &Tmpzp_rastry_dlg::BitBtn1Click);
  connect(an, &QPushButton::clicked, this, &QDialog::reject);
  connect(dir, &QLineEdit::editingFinished, this, &Tmpzp_rastry_dlg::policz_tif);
  dir->setText(q(katalog_rysunkow(mpzp_dir, m_dir_docs).string()));
  policz_tif();
}

void Tmpzp_rastry_dlg::policz_tif() {
  const QString t = lb_3->text();
  lb_3->setText(t.left(t.indexOf(':')) + ": " + QString::number(dira::policz_tif(fs::path(dir->text().toStdString()))));
}

void Tmpzp_rastry_dlg::dirPropertiesButtonClick() {
  const QString d = QFileDialog::getExistingDirectory(this, "Wybierz katalog", dir->text());
  if (d.isEmpty()) return;
  dir->setText(d.endsWith('/') ? d : d + '/');
  policz_tif();
}

void Tmpzp_rastry_dlg::btn_cls_allClick() {
  // Only what this program downloaded into the folder: a folder of the user's own rasters
  // chosen here loses nothing.
  if (!pytanie(QString::fromUtf8("Usunąć wszystkie pobrane pliki tif z katalogu?"))) return;
  pobrane_rysunki(fs::path(dir->text().toStdString())).usun_pobrane();
  policz_tif();
}

void Tmpzp_rastry_dlg::BitBtn1Click() {
  std::error_code ec;
  std::string d = dir->text().toStdString();
  if (fs::is_directory(d, ec)) {
    if (!d.ends_with('/')) d += '/';
    wybrany = d;
  }
  ok = true;
  accept();
}

// ---------------------------------------------------------------- legend

Tmpzp_legenda_dlg::Tmpzp_legenda_dlg(kit::db::store& db, fs::path dir_docs, QWidget* parent)
    : QDialog(parent), m_dir_docs(std::move(dir_docs)) {
  setObjectName("Tmpzp_legenda_dlg");
  setWindowTitle("PZP legenda");
  otworz = otworz_link;
  powiadom = [](const std::string& t) { toast(t); };
  json_tab_do_mem(tt, "[]", "lacze#m,naz");
  for (const auto& a : atrybuty_klasy(db, klasa_rysunku_planu)) {
    const std::string lacze = czytaj_rysunek_planu(&a).legenda;
    if (lacze.empty()) continue;
    const size_t p = lacze.rfind('/');
    const std::string naz = p == std::string::npos ? lacze : lacze.substr(p + 1);
    if (tt.locate("naz", {kit::value(naz)})) continue;
    tt.append();
    tt.set("lacze", kit::value(lacze));
    tt.set("naz", kit::value(naz));
    tt.post();
  }
  tt.first();
  m_model = std::make_unique<kit::ui::table_model>(tt);
  m_model->add_column({"naz", "Pliki z legendą", true, true});
  auto* l = new QVBoxLayout(this);
  view = siatka(this, m_model.get());
  view->setObjectName("view");
  l->addWidget(view);
  kursor_za_siatka(view, tt);
  auto* b = new QDialogButtonBox(this);
  auto* wstaw = b->addButton(QString::fromUtf8("Wstaw na mapę"), QDialogButtonBox::AcceptRole);
  wstaw->setObjectName("BitBtn1");
  auto* otw = b->addButton(QString::fromUtf8("Otwórz"), QDialogButtonBox::ActionRole);
  otw->setObjectName("cxButton1");
  auto* an = b->addButton("Anuluj", QDialogButtonBox::RejectRole);
  an->setObjectName("BitBtn2");
  l->addWidget(b);
  connect(wstaw, &QPushButton::clicked, this, &Tmpzp_legenda_dlg::BitBtn1Click);
  connect(otw, &QPushButton::clicked, this, &Tmpzp_legenda_dlg::cxButton1Click);
  connect(an, &QPushButton::clicked, this, &QDialog::reject);
  resize(420, 300);
}

Tmpzp_legenda_dlg::~Tmpzp_legenda_dlg() = default;

void Tmpzp_legenda_dlg::BitBtn1Click() {
  if (!tt.active() || tt.record_count() == 0) return;
  ok = true;
  const fs::path folder = m_dir_docs / "mpzp_leg";
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), koniec; !ec && it != koniec; it.increment(ec))
    if (it->is_regular_file(ec) && plik_dostepny(it->path())) fs::remove(it->path(), ec);
  fs::create_directories(folder, ec);
  const std::string lacze = tt.as_text("lacze");
  const std::string male = kit::ascii_lower(std::string(lacze));
  const bool obraz = male.find(".jpg") != std::string::npos || male.find(".jpeg") != std::string::npos ||
                     male.find(".png") != std::string::npos || male.find(".tif") != std::string::npos ||
                     male.find(".pdf") != std::string::npos;
  if (obraz) {
    // The name from the link's tail, a plain name in the folder whatever the link holds.
    const std::string naz = nazwa_z_lacza(lacze);
    fs::path cel = folder / (naz.empty() ? "legenda" : naz);
    bool pobrano = false;
    {
      klepsydra k;
      pobrano = pobierz_http(lacze, cel, false);
    }
    if (pobrano && fs::exists(cel, ec)) {
      plik = cel.string();
    } else {
      powiadom("Nie udało się nawiązać połączenia z serwerem udostępniającym rysunek legendy!");
      ok = false;
    }
  } else if (lacze.starts_with("http")) {
    otworz(lacze);
  }
  accept();
}

void Tmpzp_legenda_dlg::cxButton1Click() {
  if (!tt.active() || tt.record_count() == 0) return;
  for (const auto& l : linki_www(tt.as_text("lacze"))) otworz(l);
}

// ---------------------------------------------------------------- documents

Tmpzp_dok_dlg::Tmpzp_dok_dlg(kit::db::store& db, QWidget* parent) : QDialog(parent) {
  setObjectName("Tmpzp_dok_dlg");
  setWindowTitle("PZP dokumenty");
  otworz = otworz_link;
  json_tab_do_mem(tt, "[]", "tytul#m,data,organ,lacze#m");
  for (const auto& a : atrybuty_klasy(db, klasa_dokumentu_planu)) {
    const dokument_planu_rek d = czytaj_dokument_planu(&a);
    std::string lacze;
    for (const auto& l : d.lacza) lacze += l + "|";
    tt.append();
    tt.set("tytul", kit::value(d.tytul));
    tt.set("data", kit::value(d.data_wejscia));
    tt.set("organ", kit::value(d.organ));
    tt.set("lacze", kit::value(lacze));
    tt.post();
  }
  tt.first();
  m_model = std::make_unique<kit::ui::table_model>(tt);
  m_model->add_column({"tytul", QString::fromUtf8("Tytuł"), true, true});
  m_model->add_column({"data", QString::fromUtf8("Data wejścia w życie"), true, true});
  m_model->add_column({"organ", "Organ", true, true});
  auto* l = new QVBoxLayout(this);
  view = siatka(this, m_model.get());
  view->setObjectName("view");
  view->setWordWrap(true);
  view->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  l->addWidget(view);
  kursor_za_siatka(view, tt);
  auto* b = new QDialogButtonBox(this);
  auto* otw = b->addButton(QString::fromUtf8("Otwórz"), QDialogButtonBox::ActionRole);
  otw->setObjectName("BitBtn1");
  auto* zamknij = b->addButton("Zamknij", QDialogButtonBox::RejectRole);
  zamknij->setObjectName("BitBtn2");
  l->addWidget(b);
  connect(otw, &QPushButton::clicked, this, &Tmpzp_dok_dlg::BitBtn1Click);
  connect(zamknij, &QPushButton::clicked, this, &QDialog::reject);
  resize(640, 360);
}

Tmpzp_dok_dlg::~Tmpzp_dok_dlg() = default;

void Tmpzp_dok_dlg::BitBtn1Click() {
  if (!tt.active() || tt.record_count() == 0) return;
  ok = true;
  for (const auto& l : linki_www(tt.as_text("lacze"))) otworz(l);
}

// ---------------------------------------------------------------- the menu

QMenu* dodaj_menu_mpzp(Tmainfrm& okno, QMenuBar* pasek) {
  auto* m = pasek->addMenu("PZP");
  m->setObjectName("mnu_mpzp");
  const auto z_planem = [&okno]() -> kit::db::store* {
    auto* db = okno.proj().Database();
    if (!db) {
      okno.msg_brak_proj();
      return nullptr;
    }
    if (opcje_sesji().czytaj(opc::mpzp) == 0) {
      QMessageBox::information(&okno, "Dira", QString::fromUtf8(msg_brak_planu));
      return nullptr;
    }
    return db;
  };
  m->addAction("Legenda", &okno, [&okno, z_planem] {
     auto* db = z_planem();
     if (!db) return;
     Tmpzp_legenda_dlg d(*db, dir_docs, &okno);
     d.exec();
     std::error_code ec;
     if (d.ok && !d.plik.empty() && fs::exists(d.plik, ec))
       if (auto* m = usluga_mapy_z(okno.fgis())) m->umiesc_obraz(q(d.plik));
   })->setObjectName("mnu_mpzp_legenda");
  m->addAction("Dokumenty", &okno, [&okno, z_planem] {
     auto* db = z_planem();
     if (!db) return;
     Tmpzp_dok_dlg d(*db, &okno);
     d.exec();
   })->setObjectName("mnu_mpzp_dokumenty");
  m->addAction("Ustawienia", &okno, [&okno] {
     Tmpzp_rastry_dlg d(std::string(opcje_sesji().czytaj(opc::mpzp_dir)), dir_docs, &okno);
     d.exec();
     if (d.ok && !d.wybrany.empty()) opcje_sesji().ustaw(opc::mpzp_dir, d.wybrany);
   })->setObjectName("mnu_mpzp_ust");
  // The help of the plan's menu is the help menu's own (another part of the shell).
  auto* pomoc = m->addAction("Pomoc");
  pomoc->setObjectName("mnu_mpzp_pomoc");
  pomoc->setEnabled(false);
  // Shown once the project holds a plan (pobierz_mpzp, or the project's option on opening).
  m->menuAction()->setVisible(false);
  return m;
}

}  // namespace dira
