/*
 * Makes orientation sketches, for the sheets of an atlas or, when id_ob is above 0, for one
 * object, and holds the helpers for scope and buttons that the PDF dialog uses too. For an atlas,
 * BitBtn1Click calls gen_szkice, which turns the widgets into an order for generuj_szkice and
 * hears "Przerwij" through the progress callback; a timer then stores the options and accepts. For
 * one object, jeden_szkic draws a single picture into plik_szkicu() and accepts at once. Both run
 * on the GUI thread, so the background layer and the map scene are used directly.
 */
#include "map/ui/atlas_szkice_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <set>
#include <QVBoxLayout>

#include "common/katalogi.h"
#include "common/session.h"
#include "kit/gis/layer.h"
#include "map/opcje_wpisy.h"
#include "map/ui/atlas_frame.h"
#include "map/ui/druk_mapy_ui.h"
#include "map/ui/tgis_frame.h"
#include "map_service/podklady.h"
#include "map_service/sekcje.h"
#include "model/geometria_obj.h"
#include "model/opcje.h"

namespace dira {

namespace {

const char* const skale[] = {"1:2500", "1:5000", "1:10000", "1:20000", "1:25000", "1:50000"};

std::string uid() { return std::to_string(session().akt_user_id); }

}  // namespace

// Gives the sheets of the atlas that fall in the scope. The atlas name passed on is the layer name
// without its first six characters. The layer is needed for every scope, even "wszystkie": if it
// is absent or not a vector layer, the result is empty and brak_warstwy is set, which tells this
// case from a scope that matches no sheet.
std::vector<wiersz_arkusza> arkusze_zakresu(Tgis_frame& glowna, kit::db::store& db, const Tatlas_frame* atlas,
                                            const QString& atlas_layer, zakres_arkuszy z, bool* brak_warstwy) {
  auto* warstwa = dynamic_cast<kit::gis::vector_layer*>(glowna.mapa().scena().get(atlas_layer));
  if (brak_warstwy) *brak_warstwy = !warstwa;
  if (!warstwa) return {};
  // The selection is gathered once into a set, so the predicate does a lookup for each sheet
  // instead of walking the layer again.
  std::set<int64_t> na_mapie;
  warstwa->for_each([&](const kit::gis::shape& s) {
    if (s.selected()) na_mapie.insert(int_or0(s.get_field("id_obj")));
  });
  // Without an atlas tab no frame is current and the list scope matches nothing.
  const int64_t biezacy = atlas ? atlas->id_focused_mapy : 0;
  return arkusze_w_zakresie(db, atlas_layer.mid(6).toStdString(), [&](int64_t id) {
    switch (z) {
      case zakres_arkuszy::na_mapie: return na_mapie.count(id) > 0;
      case zakres_arkuszy::biezaca: return id == biezacy;
      case zakres_arkuszy::na_liscie: return atlas && atlas->dodi_jest_zaznaczona(id);
      case zakres_arkuszy::wszystkie: break;
    }
    return true;
  });
}

// Creates the group and hands the four buttons back through the references. Sharing the group box
// as parent is what makes them exclude each other. The current frame's name is added to the first
// label: for a list item "12" it reads "bieżąca ramka (12)".
QGroupBox* grupa_zakresu(QWidget* d, const Tatlas_frame* atlas, QRadioButton*& rb_0, QRadioButton*& rb_1,
                         QRadioButton*& rb_2, QRadioButton*& rb_3) {
  auto* g = new QGroupBox("Zakres:", d);
  g->setObjectName("gb_4");
  auto* lz = new QVBoxLayout(g);
  const auto radio = [&](QRadioButton*& r, const char* n, const char* t) {
    r = new QRadioButton(QString::fromUtf8(t), g);
    r->setObjectName(n);
    lz->addWidget(r);
  };
  radio(rb_0, "rb_0", "bieżąca ramka");
  radio(rb_3, "rb_3", "ramki zaznaczone na liście");
  radio(rb_2, "rb_2", "ramki zaznaczone na mapie");
  radio(rb_1, "rb_1", "wszystkie");
  rb_0->setChecked(true);
  if (atlas && atlas->view)
    if (const auto* it = atlas->view->currentItem(); it && !it->text(0).isEmpty())
      rb_0->setText(rb_0->text() + " (" + it->text(0) + ")");
  return g;
}

// rb_0 is not passed because the current frame is what remains when none of the other three is
// checked.
zakres_arkuszy zakres_grupy(const QRadioButton* rb_1, const QRadioButton* rb_2, const QRadioButton* rb_3) {
  if (rb_1->isChecked()) return zakres_arkuszy::wszystkie;
  if (rb_2->isChecked()) return zakres_arkuszy::na_mapie;
  if (rb_3->isChecked()) return zakres_arkuszy::na_liscie;
  return zakres_arkuszy::biezaca;
}

// Only creates and places the buttons; the caller connects them afterwards, once the references
// are filled.
void przyciski_dialogu(QWidget* d, QBoxLayout* l, QPushButton*& ok, QPushButton*& anuluj) {
  auto* lb = new QHBoxLayout;
  lb->addStretch();
  ok = new QPushButton("OK", d);
  ok->setObjectName("BitBtn1");
  anuluj = new QPushButton("Anuluj", d);
  anuluj->setObjectName("BitBtn2");
  lb->addWidget(ok);
  lb->addWidget(anuluj);
  l->addLayout(lb);
}

// The second button stays enabled during a run because it is then the way to stop it. Callers must
// pair each true with a later false, unless the dialog closes.
void stan_przebiegu(QPushButton* ok, QPushButton* anuluj, bool w_toku) {
  ok->setEnabled(!w_toku);
  anuluj->setText(w_toku ? "Przerwij" : "Anuluj");
  anuluj->setProperty("Tag", w_toku ? 1 : 0);
}

zakres_arkuszy Tatlas_szkice_dlg::zakres() const { return zakres_grupy(rb_1, rb_2, rb_3); }

// One fixed path for the user: each new sketch overwrites the last one.
std::filesystem::path Tatlas_szkice_dlg::plik_szkicu() { return std::filesystem::path(dir_user) / "tmp" / "szkic_tmp.png"; }

Tatlas_szkice_dlg::Tatlas_szkice_dlg(Tgis_frame& glowna, kit::db::store& db, Tatlas_frame* atlas, QString warstwa,
                                     int64_t id, QWidget* parent)
    : QDialog(parent), atlas_layer(std::move(warstwa)), id_ob(id), m_glowna(glowna), m_db(db), m_atlas(atlas) {
  setObjectName("Tatlas_szkice_dlg");
  setWindowTitle("Szkice orientacyjne");
  hosty.osm = osm_adresy;
  hosty.geoportal = geoportal_adres;
  hosty.cache = std::filesystem::path(dir_user) / "tile_cache";
  auto* l = new QVBoxLayout(this);
  // For a single object the group is hidden further down, so it gets no atlas to take a frame name
  // from. The buttons are still created, which keeps zakres() usable.
  gb_4 = grupa_zakresu(this, id_ob > 0 ? nullptr : m_atlas, rb_0, rb_1, rb_2, rb_3);
  l->addWidget(gb_4);

  auto* g = new QGroupBox("Ustawienia:", this);
  auto* f = new QFormLayout(g);
  cx_skala = new QComboBox(g);
  cx_skala->setObjectName("cx_skala");
  for (const char* s : skale) cx_skala->addItem(s);
  f->addRow("Skala szkicu:", cx_skala);
  ed_tekst = new QLineEdit(g);
  ed_tekst->setObjectName("ed_tekst");
  f->addRow("Tekst:", ed_tekst);
  cx_druk_skala = new QCheckBox(QString::fromUtf8("drukuj skalę"), g);
  cx_druk_skala->setObjectName("cx_druk_skala");
  f->addRow("", cx_druk_skala);
  cx_serwer = new QComboBox(g);
  cx_serwer->setObjectName("cx_serwer");
  for (const char* s : podpisy_tla) cx_serwer->addItem(QString::fromUtf8(s));
  f->addRow(QString::fromUtf8("Źródło mapy:"), cx_serwer);
  cx_zarys = new QComboBox(g);
  cx_zarys->setObjectName("cx_zarys");
  cx_zarys->addItems({"obrys ramki mapy", QString::fromUtf8("obrys działki")});
  f->addRow("Wstaw:", cx_zarys);
  lb_1 = new QLabel(QString::fromUtf8("Rozmiar (średnica):"), g);
  lb_1->setObjectName("lb_1");
  cx_rozmiar = new QComboBox(g);
  cx_rozmiar->setObjectName("cx_rozmiar");
  cx_rozmiar->addItems({"5 cm", "7 cm", "10 cm"});
  f->addRow(lb_1, cx_rozmiar);
  l->addWidget(g);
  pb1 = new QProgressBar(this);
  pb1->setObjectName("pb1");
  pb1->setValue(0);
  l->addWidget(pb1);
  przyciski_dialogu(this, l, BitBtn1, BitBtn2);
  connect(BitBtn1, &QPushButton::clicked, this, &Tatlas_szkice_dlg::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &Tatlas_szkice_dlg::BitBtn2Click);
  // A finished atlas run is accepted from the event loop, 50 ms after BitBtn1Click has returned,
  // and not from inside the click handler.
  timer_end.setSingleShot(true);
  timer_end.setInterval(50);
  connect(&timer_end, &QTimer::timeout, this, [this] {
    ok = true;
    zapisz_opcje();
    accept();
  });

  auto& o = opcje_sesji();
  cx_druk_skala->setChecked(o.czytaj(opc::atlas_szkic_druk_skala, uid()));
  // Stored indexes are clamped, so a value outside the list still chooses an item: for the
  // outline, 5 becomes 1, "obrys działki".
  cx_serwer->setCurrentIndex(std::clamp(o.czytaj(opc::atlas_szkic_serwer, uid()), 0, cx_serwer->count() - 1));
  cx_zarys->setCurrentIndex(std::clamp(o.czytaj(opc::atlas_szkic_zarys, uid()), 0, 1));
  ed_tekst->setText(QString::fromStdString(o.czytaj(opc::atlas_szkic_tekst, uid())));
  // A stored scale not in the list leaves no item chosen: the run then takes 1:10000.
  cx_skala->setCurrentIndex(cx_skala->findText(QString::fromStdString(o.czytaj(opc::atlas_szkic_skala))));
  const bool jeden = id_ob > 0;
  gb_4->setVisible(!jeden);
  lb_1->setVisible(jeden);
  cx_rozmiar->setVisible(jeden);
  if (jeden) cx_rozmiar->setCurrentIndex(std::clamp(o.czytaj(opc::atlas_szkic_rozmiar), 0, 2));
  adjustSize();
}

// The caller owns the returned layer and must keep it alive while sketches are drawn from it. Null
// is a valid result; it is reported only when an error text came with it.
std::unique_ptr<kit::gis::layer> Tatlas_szkice_dlg::init_gis() {
  QString blad;
  // A combo box without a choice has index -1, which is raised to 0 before the cast to the enum.
  auto l = warstwa_tla_szkicu(static_cast<tlo_szkicu>(std::max(0, cx_serwer->currentIndex())), hosty, &blad);
  // Without its background the sketch is still made: the outline, the needle and the caption.
  if (!l && !blad.isEmpty()) {
    if (informacja) informacja(blad);
    else QMessageBox::warning(this, windowTitle(), blad);
  }
  return l;
}

void Tatlas_szkice_dlg::BitBtn1Click() {
  if (id_ob > 0) return jeden_szkic();
  stan_przebiegu(BitBtn1, BitBtn2, true);
  przerwij = false;
  // While this is set, BitBtn2Click only raises przerwij. It has to be on before gen_szkice starts
  // handling events, or a click could close the dialog in the middle of the run.
  m_w_toku = true;
  const bool zrobione = gen_szkice();
  m_w_toku = false;
  if (przerwij || !zrobione) return stan_przebiegu(BitBtn1, BitBtn2, false);
  timer_end.start();
}

// Returns false only when the atlas layer is absent, before any sketch is started. An interrupted
// run returns true, so the caller has to look at przerwij as well.
bool Tatlas_szkice_dlg::gen_szkice() {
  wynik = {};
  bool brak_warstwy = false;
  zlecenie_szkicow z;
  z.arkusze = arkusze_zakresu(m_glowna, m_db, m_atlas, atlas_layer, zakres(), &brak_warstwy);
  if (brak_warstwy) {
    const QString t = msg_brak_warstwy_atlasu(atlas_layer);
    if (informacja) informacja(t);
    else QMessageBox::warning(this, windowTitle(), t);
    return false;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  auto tlo = init_gis();
  z.skala = cx_skala->currentText().toStdString();
  z.tekst = ed_tekst->text();
  z.druk_skali = cx_druk_skala->isChecked();
  z.obrys_dzialki = cx_zarys->currentIndex() == 1;
  z.serwer = !session().lokalnie;
  z.szablon = szablon ? szablon : [this](int64_t id) { return szablon_druku(id, this); };
  // Returning przerwij is how the stop request reaches the generator: processEvents delivers the
  // click first, then the flag is read.
  z.postep = [this](int k, int n) {
    pb1->setMaximum(n);
    pb1->setValue(k);
    QApplication::processEvents();
    return przerwij;
  };
  // Each sketch is also written to the common temporary file. The error code overload keeps a
  // failure to create the directory from throwing.
  z.szkic = [](const QImage& s) {
    std::error_code ec;
    std::filesystem::create_directories(plik_szkicu().parent_path(), ec);
    s.save(QString::fromStdString(plik_szkicu().string()), "PNG");
  };
  wynik = generuj_szkice(m_db, kodek(session()), tlo.get(), m_glowna.mapa().scena().cs(), z);
  QApplication::restoreOverrideCursor();
  if (wynik.bledy_zapisu > 0) {
    const QString t = QString::fromUtf8(msg_blad_zapisu_dokumentu);
    if (informacja) informacja(t);
    else QMessageBox::warning(this, windowTitle(), t);
  }
  return true;
}

// Draws the sketch of one object around its centroid, with the selected map shapes passed along.
// There is no event handling between steps, so this run cannot be interrupted.
void Tatlas_szkice_dlg::jeden_szkic() {
  std::error_code ec;
  // The old picture goes first: if the object is not found or gives no shape, nothing is drawn,
  // yet the dialog is still accepted, and a leftover file would pass for the new sketch.
  std::filesystem::remove(plik_szkicu(), ec);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  auto tlo = init_gis();
  if (const auto r = m_db.retrieve("Obj", id_ob, "id,x,y"))
    if (const auto s = obj_to_shp(*r)) {
      // Holds pointers, not copies, so the layers must not change until szkic_obiektu has
      // returned.
      std::vector<const kit::gis::shape*> zaznaczone;
      for (auto* l : m_glowna.mapa().scena().layers()) {
        // is_vector() is checked before the static_cast below, which does no check itself.
        // Inactive layers and those hidden from the legend add nothing, even if they have selected
        // shapes.
        if (!l->is_vector() || !l->active || l->hide_from_legend) continue;
        static_cast<kit::gis::vector_layer*>(l)->for_each([&](const kit::gis::shape& k) {
          if (k.selected()) zaznaczone.push_back(&k);
        });
      }
      const QImage szkic =
          szkic_obiektu(tlo.get(), m_glowna.mapa().scena().cs(), zaznaczone, s->centroid(),
                        srednica_rozmiaru(cx_rozmiar->currentIndex()), cx_skala->currentText().toStdString(),
                        podpis_szkicu(ed_tekst->text(), cx_skala->currentText(), cx_druk_skala->isChecked()));
      std::filesystem::create_directories(plik_szkicu().parent_path(), ec);
      szkic.save(QString::fromStdString(plik_szkicu().string()), "PNG");
    }
  QApplication::restoreOverrideCursor();
  ok = true;
  zapisz_opcje();
  accept();
}

void Tatlas_szkice_dlg::BitBtn2Click() {
  if (m_w_toku) {
    przerwij = true;
    return;
  }
  // The qualified call is needed: the overridden reject() leads back here and would recurse
  // without end.
  QDialog::reject();
}

void Tatlas_szkice_dlg::reject() { BitBtn2Click(); }

// Called only on the paths that accept the dialog, so cancelling keeps the stored choices. The
// first four options are kept per user and written together, only if at least one differs from
// what is stored.
void Tatlas_szkice_dlg::zapisz_opcje() {
  auto& o = opcje_sesji();
  const std::string u = uid();
  if (o.czytaj(opc::atlas_szkic_druk_skala, u) != cx_druk_skala->isChecked() ||
      o.czytaj(opc::atlas_szkic_serwer, u) != cx_serwer->currentIndex() ||
      o.czytaj(opc::atlas_szkic_zarys, u) != cx_zarys->currentIndex() ||
      o.czytaj(opc::atlas_szkic_tekst, u) != ed_tekst->text().toStdString())
    o.razem(miejsce_opcji::serwer, [&] {
      o.ustaw(opc::atlas_szkic_druk_skala, cx_druk_skala->isChecked(), u);
      o.ustaw(opc::atlas_szkic_serwer, cx_serwer->currentIndex(), u);
      o.ustaw(opc::atlas_szkic_zarys, cx_zarys->currentIndex(), u);
      o.ustaw(opc::atlas_szkic_tekst, ed_tekst->text().toStdString(), u);
    });
  // Scale and size carry no user id, so they are common to the project. The size is written only
  // for a single object, because otherwise its box is hidden and was never loaded from the
  // options.
  o.razem(miejsce_opcji::projekt, [&] {
    o.ustaw(opc::atlas_szkic_skala, cx_skala->currentText().toStdString());
    if (id_ob > 0) o.ustaw(opc::atlas_szkic_rozmiar, cx_rozmiar->currentIndex());
  });
}

}  // namespace dira
