/*
 * Moves map layers between the open project and files: one layer or the whole map out, vector
 * files or a layer of another project in. Each run checks its input on the UI thread, then hands
 * the long part to w_tle, which works on a worker with its own project connection behind a
 * progress window. Exports work on clones of the layers, so the worker does not touch the ones the
 * map draws. Results come back as a value with an error code, which msg_warstw or msg_importu
 * turns into text. After an import the map layer is refreshed and its style loaded.
 */
#include "exchange/ui/warstwy_dlg.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>

#include "common/filtry_plikow.h"
#include "common/katalogi.h"
#include "common/session.h"
#include "common/ui/dialog_zapisu.h"
#include "common/ui/tgis_war_dlg.h"
#include "exchange/opcje_wpisy.h"
#include "exchange/ui/eksport_menu.h"
#include "exchange/warstwy_import.h"
#include "kit/gis/sources.h"
#include "kit/io/ini.h"
#include "map_service/usluga_mapy.h"
#include "map_service/warstwy_pomoc.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "model/project_model.h"
#include "model/wiersze_redakcji.h"

namespace dira {

namespace gis = kit::gis;
namespace fs = std::filesystem;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Gives nullptr both when the callback is not set and when it has no map to give, so callers need
// one test only.
usluga_mapy* ramka(const kontekst_warstw& k) { return k.mapa ? k.mapa() : nullptr; }

void pokaz(const kontekst_warstw& k, QWidget* okno, const QString& tekst, bool blad) {
  if (k.komunikat) return k.komunikat(tekst, blad);
  if (blad)
    QMessageBox::warning(okno, k.tytul, tekst);
  else
    QMessageBox::information(okno, k.tytul, tekst);
}

void powiadom(const kontekst_warstw& k, const std::string& tekst) {
  if (k.powiadomienie) return k.powiadomienie(q(tekst));
  toast(tekst);
}

// An empty optional means that nothing was chosen: the dialog was cancelled, closed without its ok
// flag, or left with an empty name. A set wybor_warstwy callback replaces the dialog altogether.
std::optional<QString> wybierz(const kontekst_warstw& k, const QString& tytul, const QStringList& warstwy, bool dodaj) {
  if (k.wybor_warstwy) return k.wybor_warstwy(tytul, warstwy, dodaj);
  Tgis_war_dlg d(k.okno);
  d.setWindowTitle(tytul);
  d.ustaw_warstwy(warstwy, false);
  d.btn_dod->setVisible(dodaj);
  // Room for the long layer names of the schemas.
  d.resize(std::max(d.width(), 460), std::max(d.height(), 480));
  if (d.exec() != QDialog::Accepted || !d.ok) return std::nullopt;
  const auto w = d.wybrane();
  if (w.isEmpty() || w.front().isEmpty()) return std::nullopt;
  // Callers work on a single layer, so only the first of the chosen names counts.
  return w.front();
}

/// The work on a worker with its own connection to the project file, behind a progress window
/// whose "Anuluj" stops it; returns once the worker has ended.
template <class Wynik>
Wynik w_tle(QWidget* okno, const QString& tytul, kit::db::store& projekt, const kontekst_warstw& k,
            std::function<Wynik(kit::db::store&, const std::atomic<bool>&, std::function<void(int64_t, int64_t)>)> praca,
            std::function<Wynik(std::string)> blad_polaczenia) {
  // Declared first and so released last, when the worker has ended and its connection is closed.
  const auto wspolny = k.udostepnij ? k.udostepnij(projekt) : nullptr;
  const fs::path plik = projekt.db().file();
  std::atomic<bool> stop{false};
  Wynik wynik{};
  QProgressDialog pd(tytul, "Anuluj", 0, 100, okno);
  pd.setWindowTitle(k.tytul);
  pd.setWindowModality(Qt::WindowModal);
  pd.setMinimumDuration(0);
  // With the default settings the window would reset and hide itself as soon as the value reached
  // the maximum, while the worker may still be finishing.
  pd.setAutoClose(false);
  pd.setAutoReset(false);
  // Cancelling only raises the flag that the work is given; the function still waits for the
  // worker and returns whatever result it reports.
  QObject::connect(&pd, &QProgressDialog::canceled, &pd, [&stop, &pd] {
    stop = true;
    pd.setLabelText("Przerywam ...");
  });
  // The worker uses this function's locals by reference. That holds only because the function does
  // not return before the thread has ended.
  QThread* watek = QThread::create([&] {
    auto db = kit::db::store::open(plik, model_projektu(), {.create = false});
    if (!db) {
      // The caller supplies this conversion, as each result type has its own error code for a
      // project that would not open.
      wynik = blad_polaczenia(db.error().text);
      return;
    }
    wynik = praca(**db, stop, [&pd](int64_t zrobione, int64_t razem) {
      // Progress is reported on the worker, while the window may be touched only on the UI thread,
      // so the numbers travel in a queued call.
      QMetaObject::invokeMethod(&pd, [&pd, zrobione, razem] {
        // A maximum of 0 would turn the bar into a busy indicator, so 0 of 0 is shown as 0 of 1. A
        // count beyond the total is cut to it: 120 of 100 sets 100.
        pd.setMaximum(static_cast<int>(std::max<int64_t>(1, razem)));
        pd.setValue(static_cast<int>(std::min(zrobione, razem)));
      }, Qt::QueuedConnection);
    });
  });
  // The local event loop keeps the window painted and "Anuluj" working while the caller waits
  // here. Its quit is connected before the start, so an early end is not missed.
  QEventLoop petla;
  QObject::connect(watek, &QThread::finished, &petla, &QEventLoop::quit);
  pd.show();
  watek->start();
  petla.exec();
  // finished is emitted shortly before the thread is really over; the object may be deleted only
  // after the wait.
  watek->wait();
  delete watek;
  // Delivers the progress calls still in the queue while the window exists.
  QCoreApplication::sendPostedEvents(&pd);
  return wynik;
}

constexpr const char* msg_brak_projektu_warstw =
    "Brak projektu - załóż projekt (Plik->Nowy) lub otwórz projekt istniejący.";

std::string msg_warstw(const wynik_warstw& w) {
  const std::string plik = "\"" + w.plik.string() + "\"";
  switch (w.blad) {
    case blad_warstw::brak: return "Eksport zakończony (" + std::to_string(w.obiekty) + " obiektów).";
    case blad_warstw::przerwany: return "Eksport przerwano; pliki pozostały bez zmian.";
    case blad_warstw::brak_warstwy: return "Eksport jest możliwy tylko dla warstw wektorowych!";
    case blad_warstw::rozszerzenie: return "Nieobsługiwane rozszerzenie pliku (" + w.szczegoly + ")";
    case blad_warstw::brak_katalogu: return "Katalog " + plik + " nie istnieje.";
    case blad_warstw::zapis:
      // The detail in brackets appears only when there is one; the file name is shown either way.
      return "Nie mogę zapisać pliku " + plik + (w.szczegoly.empty() ? "" : " (" + w.szczegoly + ")") + ".";
    case blad_warstw::odczyt: return "Nie mogę odczytać danych projektu.";
    case blad_warstw::pusta: return "Warstwa nie ma obiektów do zapisania; nie utworzono pliku.";
  }
  return {};
}

std::string msg_importu(const wynik_importu_warstwy& w) {
  switch (w.blad) {
    case blad_importu_warstwy::brak:
      // The second part is left out when no parcel geometry was filled in. With 12 added and 3
      // filled in the text reads "Dodano obiektów: 12, uzupełniono geometrię działek: 3."
      return "Dodano obiektów: " + std::to_string(w.dodane.size()) +
             (w.uzupelnione.empty() ? "" : ", uzupełniono geometrię działek: " + std::to_string(w.uzupelnione.size())) + ".";
    case blad_importu_warstwy::przerwany: return "Import przerwano; projekt pozostał bez zmian.";
    case blad_importu_warstwy::zapis: return "Nie mogę zapisać obiektów w projekcie (" + w.szczegoly + ").";
    case blad_importu_warstwy::odczyt: return "Nie mogę odczytać projektu (" + w.szczegoly + ").";
    case blad_importu_warstwy::wspolrzedna: return w.szczegoly + " Projekt pozostał bez zmian.";
  }
  return {};
}

/// The layers of the map the export works on, copied on this thread: the chosen ones, the label
/// layer and the redaction layers.
mapa_eksportu kopie_warstw(usluga_mapy& f, const std::vector<QString>& nazwy) {
  mapa_eksportu m;
  // Drawing is stopped before the first clone, so that no layer is being drawn while it is copied.
  f.zatrzymaj_rysowanie();
  for (const auto& n : f.nazwy_warstw({.wektorowe = true})) {
    auto* l = f.wektorowa(QStringView(n));
    if (!l) continue;
    // The label and redaction layers come along even when the caller did not name them, so the
    // result can hold more layers than nazwy.
    const bool potrzebna = std::find(nazwy.begin(), nazwy.end(), l->name) != nazwy.end() ||
                           l->name == QLatin1String("Etykieta") || wiersz_redakcji(l->name.toStdString());
    if (!potrzebna) continue;
    auto c = l->clone(l->name);
    c->paint_shape = nullptr;  // the map's hook belongs to the UI thread
    // wektorowa returned this layer as a vector one, so its clone can be cast back from the base
    // type. release hands the clone's ownership over to the list.
    m.warstwy.emplace_back(static_cast<gis::vector_layer*>(c.release()));
  }
  return m;
}

/// The vector layer of a chooser entry ("layer" or "layer|sub-layer").
gis::vector_layer* warstwa_wpisu(usluga_mapy& f, const QString& wpis) { return f.wektorowa(QStringView(wpis)); }

// The layer's own system wins; the session's option steps in only when the layer has no positive
// code. A layer with 2180 gives 2180, one with 0 gives the option.
int epsg_warstwy(const gis::layer& l) { return l.cs.epsg() > 0 ? l.cs.epsg() : opcje_sesji().czytaj_liczbe(opc::epsg); }

}  // namespace

// ---------------------------------------------------------------- whole runs

bool eksport_dxf(const kontekst_warstw& k, const fs::path& plik, std::vector<QString> nazwy) {
  // True is returned only when the file was written; the export dialog closes on that answer.
  // Without a project or a map the run ends silently.
  auto* db = k.projekt ? k.projekt() : nullptr;
  auto* f = ramka(k);
  if (!db || !f) return false;
  if (!plik_dostepny(plik)) {
    pokaz(k, k.okno, q(msg_brak_dostepu_do_pliku(plik)), false);
    return false;
  }
  // An empty list stands for the whole map: the vector layers that are in the legend and active.
  if (nazwy.empty()) nazwy = f->nazwy_warstw({.wektorowe = true, .w_legendzie = true, .aktywne = true});
  // The work is kept in a std::function, which must be copyable; the shared pointer lets its
  // copies use one set of layers.
  auto mapa = std::make_shared<mapa_eksportu>(kopie_warstw(*f, nazwy));
  // The session's option is read here, before the worker starts, and travels in the task as a
  // plain value.
  const zadanie_dxf z{plik, nazwy, opcje_sesji().czytaj(opc::dxf_red, std::to_string(session().akt_user_id))};
  const auto w = w_tle<wynik_warstw>(
      k.okno, "Eksport do DXF ...", *db, k,
      [mapa, z](kit::db::store& s, const std::atomic<bool>& stop, auto postep) { return eksportuj_dxf(s, *mapa, z, stop, postep); },
      [](std::string t) { return wynik_warstw{blad_warstw::odczyt, {}, std::move(t)}; });
  // The user stopped the run and knows it, so no message follows.
  if (w.blad == blad_warstw::przerwany) return false;
  if (!w.ok()) {
    pokaz(k, k.okno, q(msg_warstw(w)), true);
    return false;
  }
  powiadom(k, msg_warstw(w));
  return true;
}

void import_plikow(const kontekst_warstw& k, const QStringList& pliki) {
  auto* db = k.projekt ? k.projekt() : nullptr;
  auto* f = ramka(k);
  if (!db || !f) {
    pokaz(k, k.okno, msg_brak_projektu_warstw, false);
    return;
  }
  // A file that fails is reported and the loop goes on, while a cancelled run ends the whole list.
  // Of three files with an unreadable second one, the first and third are still imported; "Anuluj"
  // during the second leaves the third untouched.
  for (const QString& p : pliki) {
    QString blad;
    auto l = gis::open_layer(p.toStdString(), nullptr, &blad);
    if (!l || !l->is_vector()) {
      // The reader's own explanation is preferred; the path is shown when it gave none.
      pokaz(k, k.okno, "Nie mogę otworzyć pliku! " + (blad.isEmpty() ? p : blad), true);
      continue;
    }
    std::shared_ptr<gis::layer> warstwa(std::move(l));
    const zadanie_importu_warstwy z{.lokalnie = session().lokalnie};
    const auto w = w_tle<wynik_importu_warstwy>(
        k.okno, "Import pliku " + warstwa->name + " ...", *db, k,
        [warstwa, z](kit::db::store& s, const std::atomic<bool>& stop, auto postep) {
          // The cast relies on the is_vector test above, which turned other layers away.
          return importuj_warstwe(s, static_cast<const gis::vector_layer&>(*warstwa), z, stop, postep);
        },
        [](std::string t) { return wynik_importu_warstwy{blad_importu_warstwy::zapis, std::move(t)}; });
    if (w.blad == blad_importu_warstwy::przerwany) {
      pokaz(k, k.okno, q(msg_importu(w)), false);
      return;
    }
    if (!w.ok()) {
      pokaz(k, k.okno, q(msg_importu(w)), true);
      continue;
    }
    // The objects were written through the worker's connection, so the map's layer has to be
    // refreshed here before the style is loaded.
    f->refresh_layer(warstwa->name.toStdString(), 0);
    f->wczytaj_styl(opcje_sesji().czytaj(opc::rcw) ? "Rejestr cen" : "Dira");
    powiadom(k, msg_importu(w));
  }
}

void import_z_projektu(const kontekst_warstw& k, const fs::path& p) {
  auto* db = k.projekt ? k.projekt() : nullptr;
  auto* f = ramka(k);
  if (!db || !f) {
    pokaz(k, k.okno, msg_brak_projektu_warstw, false);
    return;
  }
  std::error_code ec;
  // A path that does not exist ends the run without a word; the checks below do tell the user.
  if (!fs::exists(p, ec)) return;
  // Compares the files themselves and not the text of the paths, so the open project is also
  // recognised under another spelling or through a link. On an error the call returns false and
  // the run goes on.
  if (fs::equivalent(p, db->db().file(), ec)) {
    pokaz(k, k.okno, "Wskazany plik jest otwartym projektem.", false);
    return;
  }
  if (!plik_dostepny(p)) {
    pokaz(k, k.okno, q(msg_brak_dostepu_do_pliku(p)), false);
    return;
  }
  // This first connection serves only to list the types for the chooser and to find out early
  // whether the file opens at all.
  auto inny = otworz_inny_projekt(p);
  if (!inny) {
    pokaz(k, k.okno, q("Nie mogę otworzyć projektu (" + inny.error().text + ")."), true);
    return;
  }
  QStringList typy;
  for (const auto& t : typy_projektu(**inny)) typy << q(t);
  const auto zrodlo = wybierz(k, "Wskaż warstwę do importu", typy, false);
  // Giving up at either of the two choosers ends the import with nothing written.
  if (!zrodlo) return;
  QStringList cele;
  for (const auto& n : warstwy_do_wyboru(*f)) cele << n;
  const auto cel = wybierz(k, "Wskaż warstwę docelową (lub dodaj nową)", cele, true);
  if (!cel) return;
  // The worker reads the other file through a read-only connection of its own and writes ours.
  inny->reset();
  const QString zr = *zrodlo, ce = *cel;
  const auto w = w_tle<wynik_importu_warstwy>(
      k.okno, "Import warstwy " + zr + " ...", *db, k,
      [p, zr, ce](kit::db::store& s, const std::atomic<bool>& stop, auto postep) {
        // The connection is opened on the thread that uses it. A failure here is reported as a
        // reading error, unlike a failure to open our own project, which comes back as a writing
        // error.
        auto drugi = otworz_inny_projekt(p);
        if (!drugi) return wynik_importu_warstwy{blad_importu_warstwy::odczyt, drugi.error().text};
        return importuj_z_projektu(s, **drugi, zr.toStdString(), ce.toStdString(), stop, postep, true);
      },
      [](std::string t) { return wynik_importu_warstwy{blad_importu_warstwy::zapis, std::move(t)}; });
  if (!w.ok()) {
    // Cancelling is told as plain information, anything else as a warning.
    pokaz(k, k.okno, q(msg_importu(w)), w.blad != blad_importu_warstwy::przerwany);
    return;
  }
  f->refresh_layer(ce.toStdString(), 0);
  // Only the target layer gets its style, unlike after a file import, where the style is loaded
  // without naming a layer.
  f->wczytaj_styl("Dira", ce);
  powiadom(k, msg_importu(w));
}

// ---------------------------------------------------------------- the export dialog

Texport_warstwy_dlg::Texport_warstwy_dlg(kontekst_warstw k, QWidget* parent) : QDialog(parent), m_k(std::move(k)) {
  setWindowTitle("Eksport pojedynczej warstwy do pliku (SHP, DXF, KML)");
  auto* l = new QVBoxLayout(this);
  auto* g1 = new QHBoxLayout;
  g1->addWidget(new QLabel("Warstwa:", this));
  cx_warstwa = new QComboBox(this);
  // Without a map the list stays empty, and okClick then does nothing.
  if (auto* f = ramka(m_k))
    for (const auto& n : warstwy_do_wyboru(*f)) cx_warstwa->addItem(n);
  g1->addWidget(cx_warstwa, 1);
  l->addLayout(g1);
  auto* g2 = new QHBoxLayout;
  g2->addWidget(new QLabel("Plik:", this));
  ed_plik = new QLineEdit(this);
  auto* wybierz = new QPushButton("...", this);
  g2->addWidget(ed_plik, 1);
  g2->addWidget(wybierz);
  l->addLayout(g2);
  l->addWidget(new QLabel("Wskaż dane do eksportu (SHP):", this));
  grd = new QTableWidget(0, 3, this);
  grd->setHorizontalHeaderLabels({"Nazwa", "Nazwa w SHP (max 10 znaków bez polskich liter)", "Rozmiar pola (liczba znaków)"});
  grd->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  grd->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  grd->verticalHeader()->hide();
  l->addWidget(grd, 1);
  cx_dz_zaz = new QCheckBox("tylko działki zaznaczone na liście działek", this);
  cx_xy = new QCheckBox("eksportuj x, y jako atrybuty (dla punktów)", this);
  cx_utf8 = new QCheckBox("UTF8", this);
  for (auto* c : {cx_dz_zaz, cx_xy, cx_utf8}) l->addWidget(c);
  // Both ticks start from the user's opcje.ini, where zapisz_wybor puts them back at an SHP
  // export.
  const opcje_z_ini ini(m_k.dir_user / "opcje.ini");
  cx_xy->setChecked(ini.czytaj(opc::exp_shp_xy));
  cx_utf8->setChecked(ini.czytaj(opc::exp_shp_utf8));
  lb_1 = new QLabel(this);
  l->addWidget(lb_1);
  auto* dol = new QHBoxLayout;
  pb1 = new QProgressBar(this);
  pb1->setTextVisible(false);
  dol->addWidget(pb1, 1);
  btn_ok = new QPushButton("OK", this);
  btn_anuluj = new QPushButton("Anuluj", this);
  btn_ok->setDefault(true);
  dol->addWidget(btn_ok);
  dol->addWidget(btn_anuluj);
  l->addLayout(dol);
  connect(wybierz, &QPushButton::clicked, this, [this] { zapytaj_o_plik(); });
  grd->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* menu = new QMenu(grd);
  menu->addAction("Zapisz ustawienia do txt", this, [this] {
    const QString p = plik_do_zapisu(this, "Zapisz ustawienia do txt", {}, "TXT (*.txt)");
    if (p.isEmpty()) return;
    if (!zapisz_ustawienia(p.toStdString())) pokaz(m_k, this, "Nie mogę zapisać pliku \"" + p + "\".", true);
  });
  menu->addAction("Wczytaj ustawienia z txt", this, [this] {
    const QString p = QFileDialog::getOpenFileName(this, "Wczytaj ustawienia z txt", {}, "TXT (*.txt)");
    if (p.isEmpty()) return;
    if (!wczytaj_ustawienia(p.toStdString()))
      pokaz(m_k, this, "Plik \"" + p + "\" nie zawiera ustawień eksportu.", true);
  });
  // For a scrolling widget the signal gives the point in viewport coordinates, so the viewport has
  // to translate it.
  connect(grd, &QWidget::customContextMenuRequested, this,
          [this, menu](const QPoint& p) { menu->popup(grd->viewport()->mapToGlobal(p)); });
  // Connected only after the list has been filled, so filling does not load attributes. The call
  // at the end of the constructor loads them once for the first layer.
  connect(cx_warstwa, &QComboBox::currentTextChanged, this, [this](const QString&) { zaladuj_atrybuty(); });
  connect(btn_ok, &QPushButton::clicked, this, [this] { okClick(); });
  connect(btn_anuluj, &QPushButton::clicked, this, &QDialog::reject);
  zaladuj_atrybuty();
  resize(720, 560);
}

// The list is not editable, so a name it does not hold leaves the current choice as it was.
void Texport_warstwy_dlg::wybierz_warstwe(const QString& nazwa) { cx_warstwa->setCurrentText(nazwa); }

void Texport_warstwy_dlg::wybierz_plik(const QString& plik) {
  QString p = plik;
  // A name without an extension becomes a shapefile: "dzialki" turns into "dzialki.shp", while
  // "dzialki.kml" stays as it is.
  if (fs::path(p.toStdString()).extension().empty()) p += ".shp";
  ed_plik->setText(p);
  const bool shp = format_pliku(p.toStdString()) == "shp";
  grd->setEnabled(shp);
  // The attribute table and these two ticks matter to the SHP export only, so another format greys
  // them out. The ticks themselves are kept.
  for (auto* c : {cx_xy, cx_utf8}) c->setEnabled(shp);
  // Needs three things at once: an SHP file, the parcel layer and a callback that supplies the
  // marked parcels.
  cx_dz_zaz->setEnabled(shp && cx_warstwa->currentText() == "EGB_DzialkaEwidencyjna" && m_k.zaznaczone_dzialki);
}

void Texport_warstwy_dlg::zaladuj_atrybuty() {
  grd->setRowCount(0);
  // Emptied before the project is asked for, so that without one the table does not keep the
  // previous layer's rows.
  m_atrybuty.clear();
  cx_dz_zaz->setEnabled(cx_warstwa->currentText() == "EGB_DzialkaEwidencyjna" && m_k.zaznaczone_dzialki);
  auto* db = m_k.projekt ? m_k.projekt() : nullptr;
  if (!db) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const std::string war = cx_warstwa->currentText().toStdString();
  m_atrybuty = atrybuty_warstwy(*db, war);
  // The user's earlier choice for this layer is laid over the fresh list before it is shown; in
  // the other order the table would miss it.
  przywroc_wybor(m_atrybuty, war, opcje_sesji());
  pokaz_wiersze();
  QApplication::restoreOverrideCursor();
}

void Texport_warstwy_dlg::pokaz_wiersze() {
  // Row i shows m_atrybuty[i]. wiersze reads the table back by that index, so the rows must not be
  // sorted or removed separately.
  grd->setRowCount(static_cast<int>(m_atrybuty.size()));
  for (int i = 0; i < static_cast<int>(m_atrybuty.size()); ++i) {
    const auto& a = m_atrybuty[static_cast<size_t>(i)];
    auto* n = new QTableWidgetItem(q(a.nazwa));
    // The name can be ticked but not edited; the other two columns keep the default flags and can
    // be typed into.
    n->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    n->setCheckState(a.wybrany ? Qt::Checked : Qt::Unchecked);
    grd->setItem(i, 0, n);
    grd->setItem(i, 1, new QTableWidgetItem(q(a.nazwashp)));
    // A size of 0 or less is shown as an empty cell, which wiersze reads back as 0.
    grd->setItem(i, 2, new QTableWidgetItem(a.roz > 0 ? QString::number(a.roz) : QString()));
  }
}

QString Texport_warstwy_dlg::komunikat() const { return lb_1->text(); }

bool Texport_warstwy_dlg::zapisz_ustawienia(const fs::path& plik) const {
  // Takes the rows as they stand in the table, with edits that m_atrybuty does not hold yet.
  return zapisz_ustawienia_atrybutow(plik, wiersze());
}

bool Texport_warstwy_dlg::wczytaj_ustawienia(const fs::path& plik) {
  const auto z_pliku = wczytaj_ustawienia_atrybutow(plik);
  // An unreadable file leaves the table untouched, and the menu action reports it.
  if (!z_pliku) return false;
  // Starting from the table and not from m_atrybuty keeps the edits to attributes that the file
  // does not mention.
  auto w = wiersze();
  for (const auto& a : *z_pliku) {
    // Attributes are matched by nazwa. A match takes over the two names and the size but keeps its
    // tick; an attribute the table lacks is appended whole, tick included. With A and B in the
    // table and B and C in the file, the result is A, B with the new values, and C.
    auto it = std::find_if(w.begin(), w.end(), [&a](const atrybut_eksportu& b) { return b.nazwa == a.nazwa; });
    if (it == w.end()) {
      w.push_back(a);
      continue;
    }
    it->naz = a.naz;
    it->nazwashp = a.nazwashp;
    it->roz = a.roz;
  }
  m_atrybuty = std::move(w);
  pokaz_wiersze();
  return true;
}

void Texport_warstwy_dlg::zapytaj_o_plik() {
  // An empty field proposes the layer's name as an SHP file; otherwise the dialog starts from the
  // path typed before.
  const QString p = plik_do_zapisu(
      this, "Zapisz warstwę", ed_plik->text().isEmpty() ? cx_warstwa->currentText() + ".shp" : ed_plik->text(),
      "Pliki SHP (*.shp);;Pliki DXF (*.dxf);;Pliki GML (*.gml);;Pliki MID/MIF (MapInfo) (*.mif);;Pliki KML (*.kml);;"
      "Wszystkie pliki (*)");
  if (!p.isEmpty()) wybierz_plik(p);
}

std::vector<atrybut_eksportu> Texport_warstwy_dlg::wiersze() const {
  // Works on a copy, so reading the table does not change m_atrybuty. The loop stops at the
  // shorter of the two, so no index runs past either.
  auto r = m_atrybuty;
  for (int i = 0; i < grd->rowCount() && i < static_cast<int>(r.size()); ++i) {
    auto& a = r[static_cast<size_t>(i)];
    a.wybrany = grd->item(i, 0)->checkState() == Qt::Checked;
    // The typed name is cleaned here, so the check for repeated names and the export both see the
    // cleaned form.
    a.nazwashp = oczysc_nazwe_pola(grd->item(i, 1)->text().toStdString());
    // Text that is not a number gives 0, just as an empty cell does.
    a.roz = grd->item(i, 2)->text().toInt();
  }
  return r;
}

void Texport_warstwy_dlg::zapisz_wybor(const std::vector<atrybut_eksportu>& w) {
  // The x, y tick is stored twice, in the user's ini and in the session's options; the UTF8 tick
  // goes to the ini only.
  opcje_z_ini ini(m_k.dir_user / "opcje.ini");
  ini.razem(miejsce_opcji::ini, [&] {
    ini.ustaw(opc::exp_shp_xy, cx_xy->isChecked());
    ini.ustaw(opc::exp_shp_utf8, cx_utf8->isChecked());
  });
  const std::string war = cx_warstwa->currentText().toStdString();
  opcje_sesji().razem(miejsce_opcji::serwer, [&] {
    // The prefix is needed because this method hides the free function of the same name.
    dira::zapisz_wybor(w, war, opcje_sesji());
    opcje_sesji().ustaw(opc::exp_shp_xy_usera, cx_xy->isChecked());
  });
}

// The checks run from cheap to costly, and each one that fails leaves the dialog open so the user
// can correct the input. The extension then decides the path: DXF goes to eksport_dxf, while SHP
// and the other formats share the run below.
void Texport_warstwy_dlg::okClick() {
  auto* db = m_k.projekt ? m_k.projekt() : nullptr;
  auto* f = ramka(m_k);
  if (!db || !f) return;
  const QString wpis = cx_warstwa->currentText();
  auto* warstwa = warstwa_wpisu(*f, wpis);
  if (!warstwa) {
    pokaz(m_k, this, "Eksport jest możliwy tylko dla warstw wektorowych!", false);
    return;
  }
  if (ed_plik->text().isEmpty()) zapytaj_o_plik();
  const fs::path plik = ed_plik->text().toStdString();
  // Still empty after the question means that the user cancelled it.
  if (plik.empty()) return;
  const std::string format = format_pliku(plik);
  if (format.empty()) {
    pokaz(m_k, this, q("Nieobsługiwane rozszerzenie pliku (" + plik.extension().string() + ")"), false);
    return;
  }
  if (!plik_dostepny(plik)) {
    pokaz(m_k, this, q(msg_brak_dostepu_do_pliku(plik)), false);
    return;
  }
  if (format == "dxf") {
    // eksport_dxf makes its own copies and shows its own messages. It gets the layer's own name,
    // since the chooser's entry may also carry a sub-layer.
    if (eksport_dxf(m_k, plik, {warstwa->name})) accept();
    return;
  }
  const auto w = wiersze();
  if (format == "shp") {
    // Two chosen fields that are both called NUMER, for example, stop the export here, and the
    // message lists the repeated names.
    if (const auto powt = powtorzone_nazwy(w); !powt.empty()) {
      std::string t;
      for (const auto& n : powt) t += (t.empty() ? "" : ", ") + n;
      pokaz(m_k, this, q("Nazwy pól w pliku SHP powtarzają się (" + t + ")!"), true);
      return;
    }
    // Stored before the run, so the choice is kept even when the export is cancelled or fails.
    zapisz_wybor(w);
  }
  f->zatrzymaj_rysowanie();
  // The worker gets a clone, as in kopie_warstw: drawing is stopped first, and the map's drawing
  // hook is taken off the copy.
  std::shared_ptr<gis::vector_layer> kopia(static_cast<gis::vector_layer*>(warstwa->clone(warstwa->name).release()));
  kopia->paint_shape = nullptr;
  zadanie_shp z{.plik = plik, .atrybuty = wybrane(w), .xy = cx_xy->isChecked(), .utf8 = cx_utf8->isChecked(),
                .epsg = epsg_warstwy(*warstwa)};
  // The tick can remain from a time when the box was enabled, so it counts only while the box is
  // enabled now.
  if (cx_dz_zaz->isEnabled() && cx_dz_zaz->isChecked() && m_k.zaznaczone_dzialki) {
    z.tylko_zaznaczone = true;
    // The marked parcels are collected here on the UI thread, and the worker gets only their ids.
    for (auto id : m_k.zaznaczone_dzialki()) z.zaznaczone.insert(id);
  }
  // w_tle runs an event loop, so clicks are still handled during the export; the disabled button
  // keeps a second run from starting.
  btn_ok->setEnabled(false);
  const auto wynik = w_tle<wynik_warstw>(
      this, "Eksport warstwy " + warstwa->name + " ...", *db, m_k,
      [kopia, z, format](kit::db::store& s, const std::atomic<bool>& stop, auto postep) {
        // Only the SHP export uses the project's connection and the chosen attributes. The other
        // formats get the copied layer, the path and the coordinate system.
        if (format == "shp") return eksportuj_shp(s, *kopia, z, stop, postep);
        return eksportuj_plik_warstwy(*kopia, z.plik, z.epsg, stop);
      },
      [](std::string t) { return wynik_warstw{blad_warstw::odczyt, {}, std::move(t)}; });
  btn_ok->setEnabled(true);
  // The label is set for every outcome, so komunikat also tells of a cancelled run, for which no
  // message is shown.
  lb_1->setText(q(msg_warstw(wynik)));
  // After a cancelled or failed run the dialog stays open for another try; only success closes it.
  if (wynik.blad == blad_warstw::przerwany) return;
  if (!wynik.ok()) {
    pokaz(m_k, this, q(msg_warstw(wynik)), true);
    return;
  }
  powiadom(m_k, msg_warstw(wynik));
  accept();
}

// ---------------------------------------------------------------- menus

void dodaj_eksporty_warstw(QMenu* eksport, QMenu* plik, kontekst_warstw k) {
  auto* jedna = new QAction("Eksport pojedynczej warstwy do pliku (SHP, DXF, KML)", eksport);
  jedna->setObjectName("mnu_eks_1war");
  auto* dxf = new QAction("Eksport mapy do DXF", eksport);
  dxf->setObjectName("mnu_eks_all_dxf");
  zostaje_w_mini(dxf);
  // The layer exports open the menu, as the map's own exports come first.
  const auto akcje = eksport->actions();
  // The list of actions was taken before either insertion, so both items go in front of the same
  // former first one and end up in the order of these calls. In an empty menu the null position
  // appends them in that order too.
  eksport->insertAction(akcje.isEmpty() ? nullptr : akcje.front(), jedna);
  eksport->insertAction(akcje.isEmpty() ? nullptr : akcje.front(), dxf);
  // The context is captured by copy, because the action lives on after this function has returned.
  QObject::connect(jedna, &QAction::triggered, eksport, [k] {
    if (!k.projekt || !k.projekt()) return;
    Texport_warstwy_dlg dlg(k, k.okno);
    dlg.exec();
  });
  QObject::connect(dxf, &QAction::triggered, eksport, [k] {
    if (!k.projekt || !k.projekt()) return;
    QString p = plik_do_zapisu(k.okno, "Eksport mapy do DXF", {}, "Pliki DXF (*.dxf)");
    if (p.isEmpty()) return;
    // The extension is added and not exchanged: "mapa" becomes "mapa.dxf", and "mapa.DXF" is left
    // alone.
    if (!p.endsWith(".dxf", Qt::CaseInsensitive)) p += ".dxf";
    // The empty list makes eksport_dxf pick the active legend layers itself.
    eksport_dxf(k, p.toStdString(), {});
  });
  // The file menu is optional; without it only the two exports are added.
  if (!plik) return;
  auto* imp = new QAction("Importuj DXF, SHP", plik);
  imp->setObjectName("mnu_import_dxf");
  auto* kk5 = new QAction("Dodaj warstwę z innego projektu Dira.k5 (.kk5)", plik);
  kk5->setObjectName("mnu_dod_layer_kk5");
  // Before the separator that closes the file menu's opening items.
  QAction* przed = nullptr;
  // The first separator found is the place for both items, in the order of the calls below. With
  // no separator they go to the end.
  for (auto* a : plik->actions())
    if (a->isSeparator()) {
      przed = a;
      break;
    }
  plik->insertAction(przed, imp);
  plik->insertAction(przed, kk5);
  QObject::connect(imp, &QAction::triggered, plik, [k] {
    if (!k.projekt || !k.projekt()) {
      pokaz(k, k.okno, msg_brak_projektu_warstw, false);
      return;
    }
    // A cancelled dialog gives an empty list, for which import_plikow has nothing to do.
    import_plikow(k, QFileDialog::getOpenFileNames(
                         k.okno, "Dodaj warstwę wektorową z pliku (SHP, DXF, GeoJSON)", {},
                         "Pliki wektorowe (*.shp *.dxf *.geojson *.json *.mif *.tab *.kml *.gml *.gpkg);;Wszystkie pliki (*)"));
  });
  QObject::connect(kk5, &QAction::triggered, plik, [k] {
    // The project is checked before the file dialog opens, so the user does not pick a file in
    // vain.
    if (!k.projekt || !k.projekt()) {
      pokaz(k, k.okno, msg_brak_projektu_warstw, false);
      return;
    }
    const QString p = QFileDialog::getOpenFileName(k.okno, "Dodaj warstwę z innego projektu Dira.k5 (.kk5)", {},
                                                   filtr_projektu);
    if (!p.isEmpty()) import_z_projektu(k, p.toStdString());
  });
}

}  // namespace dira
