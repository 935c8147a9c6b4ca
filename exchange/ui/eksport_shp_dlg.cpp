/*
 * Holds the dialogs for the owners' shapefiles and for the map raster, and adds their items to the
 * export menu. The shapefile dialog collects the task and a copy of the map layer on the UI
 * thread, then hands them to a worker thread with its own database connection; progress and
 * completion come back to the UI thread through Qt's event queue. While m_watek is set an export
 * is running: a second start is refused, and attempts to close the dialog only raise stoprunning.
 * The raster export instead draws on the UI thread, with the viewer locked and events processed
 * between blocks.
 */
#include "exchange/ui/eksport_shp_dlg.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

#include "common/json_attr.h"
#include "common/katalogi.h"
#include "common/konwersje.h"
#include "common/session.h"
#include "exchange/opcje_wpisy.h"
#include "kit/json/doc.h"
#include "exchange/ui/eksport_komunikaty.h"
#include "exchange/ui/eksport_menu.h"
#include "exchange/ui/lista_wybranych_dlg.h"
#include "kit/gis/ui/viewer.h"
#include "map_service/usluga_mapy.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "model/project_model.h"
#include "model/rekordy.h"
#include "common/ui/dialog_zapisu.h"

namespace dira {

namespace fs = std::filesystem;
namespace gis = kit::gis;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Null both when the context has no map callback and when the callback has no map to give; callers
// have to check.
usluga_mapy* ramka(const kontekst_warstw& k) { return k.mapa ? k.mapa() : nullptr; }

// A callback in the context replaces the message boxes entirely. The blad flag otherwise picks
// between a warning and an information box.
void pokaz(const kontekst_warstw& k, QWidget* okno, const QString& t, bool blad) {
  if (k.komunikat) return k.komunikat(t, blad);
  if (blad)
    QMessageBox::warning(okno, k.tytul, t);
  else
    QMessageBox::information(okno, k.tytul, t);
}

void powiadom(const kontekst_warstw& k, const std::string& t) {
  if (k.powiadomienie) return k.powiadomienie(q(t));
  toast(t);
}

// The map's layer copied on this thread for the worker.
std::shared_ptr<gis::vector_layer> kopia_warstwy(const kontekst_warstw& k, const char* nazwa) {
  auto* f = ramka(k);
  if (!f) return nullptr;
  // Drawing is stopped before the layer is looked up and cloned, so that the copy is not taken in
  // the middle of a render.
  f->zatrzymaj_rysowanie();
  auto* l = f->wektorowa(nazwa);
  if (!l) return nullptr;
  // clone() hands over ownership through a pointer to the base type; it is released, cast and
  // taken over by the shared pointer. The cast relies on the clone of a vector layer being a
  // vector layer too.
  std::shared_ptr<gis::vector_layer> c(static_cast<gis::vector_layer*>(l->clone(l->name).release()));
  c->paint_shape = nullptr;  // the map's hook belongs to the UI thread
  return c;
}

}  // namespace

// ---------------------------------------------------------------- owners' shapefiles

Texp_shp_wl_dlg::Texp_shp_wl_dlg(kontekst_warstw k, bool budynki, QWidget* parent)
    : QDialog(parent), m_k(std::move(k)), m_budynki(budynki) {
  setWindowTitle("Eksport do SHP");
  setObjectName(budynki ? "Texp_shp_bud_dlg" : "Texp_shp_dlg");
  setModal(true);
  auto* l = new QVBoxLayout(this);
  auto* g_war = new QGroupBox(budynki ? "Wariant (budynek eksportowany jest tyle razy ilu jest właścicieli/władających)"
                                      : "Wariant (działka eksportowana jest tyle razy ilu jest właścicieli/władających)",
                              this);
  auto* v_war = new QVBoxLayout(g_war);
  cx_war = new QComboBox(g_war);
  // The position in this list is the variant number: it goes into the task and into the stored
  // option. Reordering the entries would change the meaning of options already saved.
  for (const auto& w : budynki ? warianty_shp_budynkow : warianty_shp_dzialek) cx_war->addItem(q(w));
  v_war->addWidget(cx_war);
  l->addWidget(g_war);

  auto* srodek = new QHBoxLayout;
  auto* g_zak = new QGroupBox("Zakres", this);
  auto* v_zak = new QVBoxLayout(g_zak);
  rb_1 = new QRadioButton(budynki ? "wszystkie budynki" : "wszystkie działki", g_zak);
  rb_2 = new QRadioButton("obręb:", g_zak);
  cx_obr1 = new QComboBox(g_zak);
  rb_3 = new QRadioButton(budynki ? "z zaznaczonych działek" : "zaznaczone działki", g_zak);
  rb_1->setChecked(true);
  auto* h_obr = new QHBoxLayout;
  // The button sits in a nested layout, but its parent is still g_zak, so it stays exclusive with
  // the other two.
  h_obr->addWidget(rb_2);
  h_obr->addWidget(cx_obr1, 1);
  v_zak->addWidget(rb_1);
  v_zak->addLayout(h_obr);
  v_zak->addWidget(rb_3);
  srodek->addWidget(g_zak, 1);
  auto* g_os = new QGroupBox(this);
  auto* v_os = new QVBoxLayout(g_os);
  cx_wl = new QCheckBox("właściciele", g_os);
  cx_wd = new QCheckBox("władający", g_os);
  cx_dz = new QCheckBox("dzierżawcy", g_os);
  for (auto* c : {cx_wl, cx_wd, cx_dz}) {
    // The lessee box is checked here even for buildings, where it is hidden below; zadanie()
    // therefore masks it with m_budynki.
    c->setChecked(true);
    v_os->addWidget(c);
  }
  // Buildings have no lessees.
  cx_dz->setVisible(!budynki);
  srodek->addWidget(g_os);
  l->addLayout(srodek);

  auto* g_sep = new QGroupBox("Separator używany przy eksporcie małżeństw i podmiotów grupowych", this);
  auto* h_sep = new QHBoxLayout(g_sep);
  rb_cr = new QRadioButton("CR/LF (znak nowej linii)", g_sep);
  rb_przec = new QRadioButton("przecinek", g_sep);
  h_sep->addWidget(rb_cr);
  h_sep->addWidget(rb_przec);
  l->addWidget(g_sep);

  lb_1 = new QLabel(this);
  l->addWidget(lb_1);
  auto* dol = new QHBoxLayout;
  pb1 = new QProgressBar(this);
  pb1->setTextVisible(false);
  pb1->setValue(0);
  dol->addWidget(pb1, 1);
  BitBtn1 = new QPushButton("OK", this);
  BitBtn2 = new QPushButton("Anuluj", this);
  BitBtn1->setDefault(true);
  dol->addWidget(BitBtn1);
  dol->addWidget(BitBtn2);
  l->addLayout(dol);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });

  // The precincts of the project, by name.
  if (auto* db = m_k.projekt ? m_k.projekt() : nullptr) {
    // The precinct's name is what the list shows, its identifier is kept as the item's data and is
    // what zadanie() reads. Without a project the list stays empty.
    auto r = db->execute_list(
        "select jsonget(attr,'idObrebu') k, jsonget(attr,'nazwaWlasna') n from obj where typ=? order by jsonget(attr,'nazwaWlasna') collate POLISH",
        {std::string("EGB_ObrebEwidencyjny")});
    if (r)
      for (const auto& row : r->rows) cx_obr1->addItem(q(var_txt(row[1])), q(var_txt(row[0])));
  }
  // A combo box selects its first item by itself when filled. Resetting it to -1 makes the user
  // pick a precinct deliberately.
  cx_obr1->setCurrentIndex(-1);
  const int w = opcje_sesji().czytaj(opcja_wariantu());
  // A stored variant outside the list falls back to the first one: with 3 entries, 2 is accepted,
  // while 3 and -1 give 0.
  cx_war->setCurrentIndex(w >= 0 && w < cx_war->count() ? w : 0);
  const int sep = opcje_sesji().czytaj(opcja_separatora());
  // 1 means comma, 0 a new line. Another stored number checks neither button, and the task then
  // gets przecinek = false.
  rb_przec->setChecked(sep == 1);
  rb_cr->setChecked(sep == 0);
  resize(620, sizeHint().height());
}

// The worker writes to m_wynik and reads stoprunning, both members of this dialog. The thread is
// therefore told to stop and waited for while they still exist.
Texp_shp_wl_dlg::~Texp_shp_wl_dlg() {
  if (!m_watek) return;
  stoprunning = true;
  m_watek->wait();
}

// Must run on the UI thread, as it reads widgets, the session and the window's database
// connection. The worker gets the finished task by value and needs none of them.
zadanie_shp_wlascicieli Texp_shp_wl_dlg::zadanie(const fs::path& plik) const {
  zadanie_shp_wlascicieli z;
  z.plik = plik;
  z.wariant = cx_war->currentIndex();
  if (rb_2->isChecked() && cx_obr1->currentIndex() >= 0) z.obreb = cx_obr1->currentData().toString().toStdString();
  if (rb_3->isChecked()) {
    const auto ids = m_k.zaznaczone_dzialki ? m_k.zaznaczone_dzialki() : std::vector<int64_t>{};
    if (m_budynki) {
      // Buildings are filtered by the database ids of the selected parcels, parcels by their
      // identifiers read from the records. Either way a set drops duplicates.
      z.zaznaczone_id_dzialek = std::set<int64_t>(ids.begin(), ids.end());
    } else {
      // The empty set is assigned before the loop, so that choosing "zaznaczone działki" with
      // nothing selected gives a set without entries and not an unset value.
      z.zaznaczone_dzialki = std::set<std::string>{};
      if (auto* db = m_k.projekt ? m_k.projekt() : nullptr)
        for (const int64_t id : ids)
          if (auto o = db->retrieve("Obj", id, "id,attr")) {
            auto a = kit::json::doc::parse(var_txt((*o)["Attr"]));
            z.zaznaczone_dzialki->insert(json_txt(kodek_obj::schemat_2021().nazwa(czlon_rej::id_dzialki), a ? &*a : nullptr));
          }
    }
  }
  z.wlasciciele = cx_wl->isChecked();
  z.wladajacy = cx_wd->isChecked();
  z.dzierzawcy = !m_budynki && cx_dz->isChecked();
  z.przecinek = rb_przec->isChecked();
  z.epsg = opcje_sesji().czytaj_liczbe(opc::epsg);
  // The worker gets a context made from the current session here, on the UI thread, instead of
  // asking for the session itself.
  z.ustawienia = kontekst_watku(session());
  return z;
}

void Texp_shp_wl_dlg::BitBtn1Click() {
  if (m_watek) return;
  const QString p = plik_do_zapisu(this, windowTitle(), {}, "Pliki SHP (*.shp)");
  if (p.isEmpty()) return;
  fs::path plik = p.toStdString();
  // "mapa" becomes "mapa.shp"; a name that already has an extension is left alone.
  if (plik.extension().empty()) plik += ".shp";
  eksportuj(plik);
}

// Starts the export and returns at once; the outcome arrives in fTaskCompleted(). Everything that
// needs the UI thread, namely the layer copy, the task and the path of the project file, is
// gathered before the thread is created.
void Texp_shp_wl_dlg::eksportuj(const fs::path& plik) {
  auto* db = m_k.projekt ? m_k.projekt() : nullptr;
  if (m_watek || !db) return;
  if (!plik_dostepny(plik)) {
    pokaz(m_k, this, q(msg_brak_dostepu(plik)), false);
    return;
  }
  // Null when there is no map or no such layer. That does not stop the start: the null pointer
  // goes on to the export function, which reports its outcome through m_wynik like the rest.
  const auto warstwa = kopia_warstwy(m_k, m_budynki ? "EGB_Budynek" : "EGB_DzialkaEwidencyjna");
  const auto z = zadanie(plik);
  // A cancelled run leaves the flag raised, so it has to be lowered before the next start or that
  // run would see the stop at once.
  stoprunning = false;
  BitBtn1->setEnabled(false);
  lb_1->clear();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The worker's lambda captures this guard, which keeps the project file shared while the worker
  // has it open, long after this function has returned.
  const auto wspolny = m_k.udostepnij ? m_k.udostepnij(*db) : nullptr;
  const auto plik_projektu = db->db().file();
  const bool budynki = m_budynki;
  // The captures are copies except for this, through which the worker reaches stoprunning and
  // m_wynik. The UI reads m_wynik only after the thread has finished, so it needs no lock.
  m_watek = QThread::create([this, z, warstwa, plik_projektu, budynki, wspolny] {
    // The worker's own connection: a connection stays on the thread that opened it.
    auto s = kit::db::store::open(plik_projektu, model_projektu(), {.create = false});
    if (!s) {
      // The result is cleared first, so that nothing of an earlier run mixes with the read error
      // reported here.
      m_wynik = {};
      m_wynik.blad = blad_shp_wlascicieli::odczyt;
      m_wynik.szczegoly = s.error().text;
      return;
    }
    const auto postep = [this](int krok, int maks) {
      // Called on the worker thread, where widgets must not be touched, so the update is queued to
      // the dialog's thread. The maximum is kept at 1 or more because a bar with the range 0 to 0
      // turns into a busy indicator; with krok 5 and maks 0 it gets the maximum 1 and the value 1.
      QMetaObject::invokeMethod(this, [this, krok, maks] {
        pb1->setMaximum(std::max(1, maks));
        pb1->setValue(std::min(krok, std::max(1, maks)));
      }, Qt::QueuedConnection);
    };
    m_wynik = budynki ? eksportuj_budynki_shp(**s, warstwa.get(), z, stoprunning, postep)
                      : eksportuj_dzialki_shp(**s, warstwa.get(), z, stoprunning, postep);
  });
  // Runs on the dialog's thread, since the dialog is the context object. m_watek must be null
  // before fTaskCompleted() is called: that function ends in accept(), which goes through done(),
  // and done() refuses to close while m_watek is set.
  connect(m_watek, &QThread::finished, this, [this] {
    m_watek->deleteLater();
    m_watek = nullptr;
    fTaskCompleted();
  });
  m_watek->start();
}

// Undoes the wait cursor and the disabled OK for any outcome, then splits: a cancelled run just
// resets the bar, an error also opens a message, and both leave the dialog open. Only success
// stores the options and closes it.
void Texp_shp_wl_dlg::fTaskCompleted() {
  QApplication::restoreOverrideCursor();
  BitBtn1->setEnabled(true);
  lb_1->setText(q(msg_eksportu_shp(m_wynik, m_budynki)));
  if (m_wynik.blad == blad_shp_wlascicieli::przerwany) {
    pb1->setValue(0);
    return;
  }
  if (!m_wynik.ok()) {
    pokaz(m_k, this, q(msg_eksportu_shp(m_wynik, m_budynki)), true);
    return;
  }
  // Unlike the raster dialog, the choices are stored after a successful export only; a cancelled
  // or failed one leaves the old options in place.
  opcje_sesji().razem(miejsce_opcji::serwer, [&] {
    opcje_sesji().ustaw(opcja_wariantu(), cx_war->currentIndex());
    opcje_sesji().ustaw(opcja_separatora(), rb_przec->isChecked() ? 1 : 0);
  });
  powiadom(m_k, msg_eksportu_shp(m_wynik, m_budynki));
  accept();
}

// The button has two roles: during an export it asks the worker to stop, otherwise it closes the
// dialog.
void Texp_shp_wl_dlg::BitBtn2Click() {
  if (m_watek) {
    stoprunning = true;
    return;  // the completion enables OK again and leaves the dialog open
  }
  reject();
}

void Texp_shp_wl_dlg::closeEvent(QCloseEvent* e) {
  if (m_watek) {
    stoprunning = true;
    // Ignoring the event keeps the window open until the worker has noticed the flag; a second
    // attempt after that closes it normally.
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

// accept() and reject() both end here, and so does the Esc key, which reaches neither the button
// nor closeEvent(). This check keeps such a close from ending the dialog under a running worker.
void Texp_shp_wl_dlg::done(int r) {
  if (m_watek) {
    stoprunning = true;
    return;
  }
  QDialog::done(r);
}

// ---------------------------------------------------------------- GeoTIFF

Texp_tif_dlg::Texp_tif_dlg(kontekst_warstw k, QWidget* parent) : QDialog(parent), m_k(std::move(k)) {
  setWindowTitle("Eksport widocznego zakresu mapy do TIFF");
  setObjectName("Texp_tif_dlg");
  setModal(true);
  auto* l = new QVBoxLayout(this);
  auto* g = new QGroupBox("Rozdzielczość:", this);
  auto* h = new QHBoxLayout(g);
  h->addWidget(new QLabel("DPI:", g));
  cx_dpi = new QSpinBox(g);
  cx_dpi->setRange(1, 2400);
  h->addWidget(cx_dpi);
  h->addStretch();
  l->addWidget(g);
  l->addWidget(new QLabel("Rozmiar rastra (w pikselach):", this));
  auto* h2 = new QHBoxLayout;
  h2->addWidget(new QLabel("- szerokość:", this));
  ed_sz = new QLineEdit(this);
  ed_sz->setReadOnly(true);
  h2->addWidget(ed_sz);
  h2->addWidget(new QLabel("- wysokość:", this));
  ed_wy = new QLineEdit(this);
  ed_wy->setReadOnly(true);
  h2->addWidget(ed_wy);
  l->addLayout(h2);
  lb_2 = new QLabel(
      "UWAGA! Operacja tworzenia rastra jest czasochłonna i np. dla rastrów o rozmiarze 10000x10000 pikseli może trwać "
      "około 70 sekund.",
      this);
  lb_2->setWordWrap(true);
  l->addWidget(lb_2);
  auto* dol = new QHBoxLayout;
  dol->addStretch();
  BitBtn1 = new QPushButton("OK", this);
  BitBtn2 = new QPushButton("Anuluj", this);
  BitBtn1->setDefault(true);
  dol->addWidget(BitBtn1);
  dol->addWidget(BitBtn2);
  l->addLayout(dol);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  connect(cx_dpi, &QSpinBox::valueChanged, this, [this] { cx_dpiPropertiesEditValueChanged(); });
  cx_dpi->setValue(opcje_sesji().czytaj(opc::tiff_dpi));
  // Called directly as well, because setValue() emits no signal when the stored DPI equals the
  // value the box already has, and the size fields would stay empty.
  cx_dpiPropertiesEditValueChanged();
}

// The extent is asked from the map each time, so the size preview and the export follow the
// current view. Without a map it is a default extent.
gis::extent Texp_tif_dlg::zakres() const {
  auto* f = ramka(m_k);
  return f ? f->widok() : gis::extent{};
}

void Texp_tif_dlg::cx_dpiPropertiesEditValueChanged() {
  const auto r = rozmiar_tiff(zakres(), cx_dpi->value());
  ed_sz->setText(QString::number(r.szerokosc));
  ed_wy->setText(QString::number(r.wysokosc));
}

void Texp_tif_dlg::BitBtn1Click() {
  const QString p = plik_do_zapisu(this, windowTitle(), {}, "Pliki tif (*.tif *.tiff)");
  if (p.isEmpty()) return;
  fs::path plik = p.toStdString();
  if (plik.extension().empty()) plik += ".tif";
  eksportuj(plik);
}

// Returns true only when the raster was written. The work is done on this thread, so the function
// returns after the drawing has ended or been cancelled.
bool Texp_tif_dlg::eksportuj(const fs::path& plik) {
  auto* f = ramka(m_k);
  if (!f) return false;
  if (!plik_dostepny(plik)) {
    pokaz(m_k, this, q(msg_brak_dostepu(plik)), false);
    return false;
  }
  // Stored before drawing starts, so the chosen DPI is remembered even if the export is cancelled
  // or fails.
  opcje_sesji().razem(miejsce_opcji::serwer, [&] {
    opcje_sesji().ustaw(opc::tiff_dpi, cx_dpi->value());
  });
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The progress callback processes events during the drawing, so the buttons are disabled to keep
  // a click from starting a second export or closing the dialog meanwhile.
  BitBtn1->setEnabled(false);
  BitBtn2->setEnabled(false);
  // No render of the viewer runs while the raster is drawn from the same layers. A big raster
  // takes long: its progress is shown and "Anuluj" stops it between two blocks.
  f->zablokuj();
  QProgressDialog pd("Eksport mapy do pliku " + QString::fromStdString(plik.filename().string()) + " ...", "Anuluj", 0,
                     1000, this);
  pd.setWindowTitle(m_k.tytul);
  pd.setWindowModality(Qt::WindowModal);
  pd.setMinimumDuration(500);
  // Without these two settings the progress window would reset and hide itself on reaching 1000;
  // here it stays until pd.close() after the export returns.
  pd.setAutoClose(false);
  pd.setAutoReset(false);
  m_wynik = eksportuj_tiff(*f, plik, zakres(), cx_dpi->value(), [&pd](int64_t zrobione, int64_t wszystkie) {
    // Progress is scaled to thousandths. Multiplying first, in 64 bits, keeps the fraction: 250 of
    // 2000 blocks give 250000 / 2000 = 125, while dividing first would give 0. A total of 0 is
    // shown as 0.
    pd.setValue(wszystkie > 0 ? static_cast<int>(zrobione * 1000 / wszystkie) : 0);
    QApplication::processEvents();
    return !pd.wasCanceled();
  });
  pd.close();
  // The unlocking, the buttons and the cursor come before the result is examined, so that the
  // early returns below cannot skip them.
  f->odblokuj();
  BitBtn1->setEnabled(true);
  BitBtn2->setEnabled(true);
  QApplication::restoreOverrideCursor();
  if (m_wynik.blad == blad_tiff::przerwany) {
    powiadom(m_k, msg_eksportu_tiff(m_wynik));
    return false;
  }
  if (!m_wynik.ok()) {
    pokaz(m_k, this, q(msg_eksportu_tiff(m_wynik)), true);
    return false;
  }
  powiadom(m_k, msg_eksportu_tiff(m_wynik));
  ok = true;
  accept();
  return true;
}

// ---------------------------------------------------------------- menu

void dodaj_eksporty_shp_tiff(QMenu* eksport, kontekst_warstw k) {
  auto* wl = new QAction("Eksport działek do SHP z danymi właścicieli", eksport);
  wl->setObjectName("mnu_eks_shp_wlas");
  auto* bud = new QAction("Eksport budynków do SHP z danymi właścicieli", eksport);
  bud->setObjectName("mnu_exp_shp_bud");
  // After the map's own exports.
  QAction* przed = nullptr;
  // Finds the action that follows mnu_eks_all_dxf. When that item is missing or is the last one,
  // przed stays null and the new actions go to the end. Both are inserted before the same action,
  // so wl ends up ahead of bud.
  const auto akcje = eksport->actions();
  for (int i = 0; i < akcje.size(); ++i)
    if (akcje[i]->objectName() == "mnu_eks_all_dxf") przed = i + 1 < akcje.size() ? akcje[i + 1] : nullptr;
  eksport->insertAction(przed, wl);
  eksport->insertAction(przed, bud);
  // Wraps a dialog opener in a check made at click time, not when the menu is built, as the
  // project may be opened or closed in between. The context and the opener are captured by value
  // because the handlers outlive this function.
  const auto z_projektem = [k](auto pokaz_dlg) {
    return [k, pokaz_dlg] {
      if (!k.projekt || !k.projekt()) {
        pokaz(k, k.okno, msg_brak_projektu, false);
        return;
      }
      pokaz_dlg();
    };
  };
  QObject::connect(wl, &QAction::triggered, eksport, z_projektem([k] {
                     Texp_shp_dlg d(k, k.okno);
                     d.exec();
                   }));
  QObject::connect(bud, &QAction::triggered, eksport, z_projektem([k] {
                     Texp_shp_bud_dlg d(k, k.okno);
                     d.exec();
                   }));
  auto* lista = eksport->addAction("Eksport wybranych działek i ich właścicieli do pliku csv, dbf, xls");
  lista->setObjectName("mnu_eks_wybranych");
  // The list lives in the project: without one there is nothing to open.
  QObject::connect(lista, &QAction::triggered, eksport, z_projektem([k] {
                     Trap_adr_dlg d(k, k.okno);
                     d.exec();
                   }));
  auto* tif = eksport->addAction("Eksport mapy do pliku TIF");
  tif->setObjectName("mnu_exp_tiff");
  QObject::connect(tif, &QAction::triggered, eksport, [k] {
    // This export depends on the map and not on the project, so it bypasses z_projektem; without a
    // map the click does nothing.
    if (!ramka(k)) return;
    Texp_tif_dlg d(k, k.okno);
    d.exec();
  });
}

}  // namespace dira
