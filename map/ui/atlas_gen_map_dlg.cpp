/*
 * Lets the user choose an atlas, a range of frames and drawing options, then runs the map
 * generator over the main map. The constructor fills the controls from the project's options and
 * the user's opcje.ini. OK turns the controls into an order and an option set and calls
 * generuj_mapy_atlasu on the interface thread, whose progress callback keeps the window alive and
 * carries the stop request back. A short timer then ends the run: it refreshes the atlas panel and
 * either leaves the dialog open for another try or stores the choices and closes. The flags
 * m_w_toku and przerwij decide whether the second button closes the dialog or stops the run.
 */
#include "map/ui/atlas_gen_map_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/katalogi.h"
#include "common/session.h"
#include "kit/gis/layer.h"
#include "kit/io/ini.h"
#include "model/atlas.h"
#include "kit/gis/ui/viewer.h"
#include "map/opcje_wpisy.h"
#include "map/ui/atlas_frame.h"
#include "map/ui/tgis_frame.h"
#include "map_service/usluga_sceny.h"
#include "map/ui/widgety_mapy.h"
#include "map_service/warstwy_pomoc.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "model/wiersze_redakcji.h"

namespace dira {

namespace {

/// The check boxes stored as project options.
struct opcja_pola {
  // A pointer to member rather than to a widget, so the constant table can exist before any dialog
  // and be applied to whichever one is open.
  QCheckBox* Tatlas_gen_map_dlg::*pole;
  const wpis_opcji<bool>* wpis;
  const char* tekst;
};

// One row ties a check box to its option and caption. The constructor creates and reads the boxes
// from this table and zapisz_opcje writes them back through it, so a new row is loaded and stored
// at once; it must still be placed in a layout and copied in opcje() by hand.
const opcja_pola pola[] = {
    {&Tatlas_gen_map_dlg::cx_siatka, &opc::atlas_siatka, "siatka krzyży"},
    {&Tatlas_gen_map_dlg::cx_opis_krzyza, &opc::atlas_opis_krzyza, "opis jednego krzyża siatki"},
    {&Tatlas_gen_map_dlg::cx_ramka, &opc::atlas_gen_ramka, "ramka mapy"},
    {&Tatlas_gen_map_dlg::cx_pkt_adr, &opc::atlas_pkt_adr, "numery adr. w skali 1:1000"},
    {&Tatlas_gen_map_dlg::cx_polnoc, &opc::atlas_polnoc, "strzałka północy"},
    {&Tatlas_gen_map_dlg::cx_obwodka, &opc::atlas_obwodka, "obwódka wokół działki:"},
    {&Tatlas_gen_map_dlg::cx_wypelnienie, &opc::atlas_wypelnienie, "czerwone wypełnienie działki"},
    {&Tatlas_gen_map_dlg::cx_linia_podz, &opc::atlas_linia_podz, "linia podziału - z warstwy:"},
    {&Tatlas_gen_map_dlg::cx_nr_nowe_dz, &opc::atlas_nr_nowe_dz, "numery nowych działek"},
    {&Tatlas_gen_map_dlg::cx_pow_nowe_dz, &opc::atlas_pow_nowe_dz,
     "pow. wyrównane nowych działek (należy wcześniej wykonać WZDE)"},
    {&Tatlas_gen_map_dlg::cx_pkt_gra, &opc::atlas_pkt_gra, "nowe punkty graniczne"},
    {&Tatlas_gen_map_dlg::cx_nr_przekr, &opc::atlas_nr_przekr, "przekreślony numer dotychczasowej działki"},
    {&Tatlas_gen_map_dlg::cx_pow_dot_dz, &opc::atlas_pow_dot_dz, "powierzchnia ewidencyjna dotychczasowej działki"},
    {&Tatlas_gen_map_dlg::cx_bud_ciecie, &opc::atlas_bud_ciecie, "budynki pozostaw w całości"},
};

// The integer holds red in its lowest byte, then green, then blue. 65535 is 0x00FFFF, so red 255,
// green 255, blue 0: yellow.
QColor z_windows(int v) { return QColor(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff); }

// The parent matters: Qt makes radio buttons with the same parent exclude one another, so each
// group box forms its own choice.
QRadioButton* radio(QWidget* rodzic, QLayout* l, const char* nazwa, const char* tekst) {
  auto* r = new QRadioButton(QString::fromUtf8(tekst), rodzic);
  r->setObjectName(nazwa);
  l->addWidget(r);
  return r;
}

}  // namespace

// Keeps references to the panel, the main map and the store, so all three must outlive the dialog.
// The check boxes are made first, because the layouts below place them by member name.
Tatlas_gen_map_dlg::Tatlas_gen_map_dlg(Tatlas_frame& atlas, kit::gis::map& glowna, kit::db::store& db, bool lokalnie,
                                       QWidget* parent)
    : QDialog(parent), m_atlas(atlas), m_glowna(glowna), m_db(db), m_lokalnie(lokalnie) {
  setObjectName("Tatlas_gen_map_dlg");
  setWindowTitle("Generowanie map do atlasu");
  for (const auto& p : pola) {
    auto* c = new QCheckBox(QString::fromUtf8(p.tekst), this);
    // The longer prefix has to be replaced first: "atlas_gen_x" becomes "cx_x", while the other
    // order would leave "cx_gen_x".
    c->setObjectName(QString::fromLatin1(p.wpis->nazwa.data(), static_cast<qsizetype>(p.wpis->nazwa.size()))
                        .replace("atlas_gen_", "cx_")
                        .replace("atlas_", "cx_"));
    c->setChecked(opcje_sesji().czytaj(*p.wpis));
    this->*(p.pole) = c;
  }
  auto* l = new QVBoxLayout(this);
  auto* g_naz = new QGroupBox("Nazwa atlasu:", this);
  cx_naz = new QComboBox(g_naz);
  cx_naz->setObjectName("cx_naz");
  (new QVBoxLayout(g_naz))->addWidget(cx_naz);
  usluga_sceny mapa_glowna(&glowna);
  for (const auto& a : atlasy_lista(mapa_glowna)) cx_naz->addItem(a);
  // Starts on the panel's current atlas, else on the first one. With no atlases the box stays
  // empty and BitBtn1Click refuses to run.
  if (const int i = cx_naz->findText(atlas.get_naz_atlas()); i >= 0) cx_naz->setCurrentIndex(i);
  else if (cx_naz->count() > 0) cx_naz->setCurrentIndex(0);
  l->addWidget(g_naz);

  auto* g_zakres = new QGroupBox("Zakres:", this);
  auto* lz = new QVBoxLayout(g_zakres);
  rb_3 = radio(g_zakres, lz, "rb_3", "ramki bez mapy i ramki ze zmodyfik. położeniem lub skalą");
  rb_1 = radio(g_zakres, lz, "rb_1", "wszystkie ramki");
  rb_2 = radio(g_zakres, lz, "rb_2", "ramki zaznaczone na mapie");
  rb_4 = radio(g_zakres, lz, "rb_4", "ramki zaznaczone na liście");
  rb_5 = radio(g_zakres, lz, "rb_5", "bieżąca ramka");
  // This default is also the range that zakres() falls back to when no other button is checked.
  rb_3->setChecked(true);
  l->addWidget(g_zakres);

  auto* g_opcje = new QGroupBox("Opcje/ustawienia:", this);
  auto* lo = new QGridLayout(g_opcje);
  int w = 0;
  for (auto* c : {cx_siatka, cx_opis_krzyza, cx_ramka, cx_pkt_adr, cx_polnoc}) lo->addWidget(c, w++, 0, 1, 2);
  // The row counter is not advanced here, because the colour button added below shares the row.
  lo->addWidget(cx_obwodka, w, 0);
  cx_color_obw = new QPushButton(g_opcje);
  cx_color_obw->setObjectName("cx_color_obw");
  // The colour belongs to the user's ini file, unlike the check boxes, which are project options;
  // without an entry it is yellow.
  kolor_obw = kit::io::ini_file::load(std::filesystem::path(dir_user) / "opcje.ini").read_int("Atlas", "color_obw", 65535);
  const auto pokaz_kolor = [this] {
    QPixmap p(40, 12);
    p.fill(z_windows(kolor_obw));
    cx_color_obw->setIcon(QIcon(p));
  };
  pokaz_kolor();
  connect(cx_color_obw, &QPushButton::clicked, this, [this, pokaz_kolor] {
    const QColor c = QColorDialog::getColor(z_windows(kolor_obw), this);
    // A cancelled colour dialog returns an invalid colour, and the former one is kept.
    if (!c.isValid()) return;
    // The reverse of z_windows: red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023.
    kolor_obw = c.red() | (c.green() << 8) | (c.blue() << 16);
    pokaz_kolor();
  });
  lo->addWidget(cx_color_obw, w++, 1);
  lo->addWidget(cx_wypelnienie, w++, 0, 1, 2);
  auto* lb_3 = new QLabel(QString::fromUtf8("Ustawienia dla map z projektem podziału:"), g_opcje);
  lb_3->setObjectName("lb_3");
  lo->addWidget(lb_3, w++, 0, 1, 2);
  cx_war = new QComboBox(g_opcje);
  cx_war->setObjectName("cx_war");
  cx_war_nowe_dz = new QComboBox(g_opcje);
  cx_war_nowe_dz->setObjectName("cx_war_nowe_dz");
  for (auto* lay : glowna.layers()) {
    if (!lay->is_vector()) continue;
    const std::string n = lay->name.toStdString();
    // Lower case makes the two fixed names match in any spelling. "moje notatki" is exempt only
    // from the system layer test; the other tests still apply to it.
    const QString m = lay->name.toLower();
    // Nor the editor's drawing layer, which the map makes for itself.
    if ((war_systemowa(n) && m != QLatin1String("moje notatki")) || wiersz_redakcji(n) ||
        m == QLatin1String("edtlayer"))
      continue;
    cx_war->addItem(lay->name);
    cx_war_nowe_dz->addItem(lay->name);
  }
  // No division layer chosen before: none, so no layer is left out of the copy unasked.
  cx_war->setCurrentIndex(cx_war->findText(QString::fromStdString(opcje_sesji().czytaj(opc::podzial_war))));
  // Unlike the division layer, an unknown name here leaves the combo as it was filled, on its
  // first layer.
  if (const int i = cx_war_nowe_dz->findText(
          QString::fromStdString(opcje_sesji().czytaj(opc::war_nowe_dz)));
      i >= 0)
    cx_war_nowe_dz->setCurrentIndex(i);
  lo->addWidget(cx_linia_podz, w, 0);
  lo->addWidget(cx_war, w++, 1);
  lo->addWidget(new QLabel(QString::fromUtf8("warstwa zawierająca nowe dz.:"), g_opcje), w, 0);
  lo->addWidget(cx_war_nowe_dz, w++, 1);
  for (auto* c : {cx_nr_nowe_dz, cx_pow_nowe_dz, cx_pkt_gra, cx_nr_przekr, cx_pow_dot_dz}) lo->addWidget(c, w++, 0, 1, 2);
  l->addWidget(g_opcje);

  auto* g_ciecie = new QGroupBox(QString::fromUtf8("Przycięcie mapy:"), this);
  auto* lc = new QGridLayout(g_ciecie);
  rb_c1 = new QRadioButton("do ramki mapy", g_ciecie);
  rb_c1->setObjectName("rb_c1");
  rb_c2 = new QRadioButton(QString::fromUtf8("do działki + bufor [m]:"), g_ciecie);
  rb_c2->setObjectName("rb_c2");
  rb_c3 = new QRadioButton(QString::fromUtf8("do działek sąsiednich + bufor [m]:"), g_ciecie);
  rb_c3->setObjectName("rb_c3");
  rb_c1->setChecked(true);
  // Goes over the addresses of the members, since the loop creates the boxes and must store them
  // there.
  for (auto** b : {&cx_buf2, &cx_buf3}) {
    *b = new QDoubleSpinBox(g_ciecie);
    (*b)->setRange(0, 100000);
    (*b)->setDecimals(2);
  }
  cx_buf2->setObjectName("cx_buf2");
  cx_buf3->setObjectName("cx_buf3");
  lc->addWidget(rb_c1, 0, 0);
  lc->addWidget(rb_c2, 1, 0);
  lc->addWidget(cx_buf2, 1, 1);
  lc->addWidget(rb_c3, 2, 0);
  lc->addWidget(cx_buf3, 2, 1);
  lc->addWidget(cx_bud_ciecie, 3, 0, 1, 2);
  l->addWidget(g_ciecie);

  auto* lb_1 = new QLabel(QString::fromUtf8("UWAGA! Jeśli generujesz mapy ponownie, to dane poprzednich map zostaną "
                                            "nadpisane (ew. zmiany edycyjne zostaną utracone)"),
                          this);
  lb_1->setObjectName("lb_1");
  lb_1->setWordWrap(true);
  l->addWidget(lb_1);
  pb1 = new QProgressBar(this);
  pb1->setObjectName("pb1");
  pb1->setValue(0);
  l->addWidget(pb1);
  auto* lb = new QHBoxLayout;
  lb->addStretch();
  BitBtn1 = new QPushButton("OK", this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn2 = new QPushButton("Anuluj", this);
  BitBtn2->setObjectName("BitBtn2");
  lb->addWidget(BitBtn1);
  lb->addWidget(BitBtn2);
  l->addLayout(lb);
  connect(BitBtn1, &QPushButton::clicked, this, &Tatlas_gen_map_dlg::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &Tatlas_gen_map_dlg::BitBtn2Click);
  // The single 50 ms shot lets BitBtn1Click return to the event loop before the run is wound up.
  timer_end.setSingleShot(true);
  timer_end.setInterval(50);
  connect(&timer_end, &QTimer::timeout, this, &Tatlas_gen_map_dlg::timer_endTimer);
}

zakres_map_atlasu Tatlas_gen_map_dlg::zakres() const {
  if (rb_5->isChecked()) return zakres_map_atlasu::biezaca;
  if (rb_4->isChecked()) return zakres_map_atlasu::zaznaczone_na_liscie;
  if (rb_2->isChecked()) return zakres_map_atlasu::zaznaczone_na_mapie;
  if (rb_1->isChecked()) return zakres_map_atlasu::wszystkie;
  return zakres_map_atlasu::nieaktualne;
}

// Takes a snapshot of the controls for one run. A layer combo with nothing selected gives an empty
// name.
opcje_map_atlasu Tatlas_gen_map_dlg::opcje() const {
  opcje_map_atlasu o;
  o.siatka = cx_siatka->isChecked();
  o.opis_krzyza = cx_opis_krzyza->isChecked();
  o.ramka = cx_ramka->isChecked();
  o.nr_przekr = cx_nr_przekr->isChecked();
  o.nr_nowe_dz = cx_nr_nowe_dz->isChecked();
  o.pow_nowe_dz = cx_pow_nowe_dz->isChecked();
  o.pow_dot_dz = cx_pow_dot_dz->isChecked();
  o.pkt_gra = cx_pkt_gra->isChecked();
  // Only the address is passed on, so the object kodek returns must live until the generator has
  // finished.
  o.schemat = &kodek(session());
  o.pkt_adr = cx_pkt_adr->isChecked();
  o.polnoc = cx_polnoc->isChecked();
  o.obwodka = cx_obwodka->isChecked();
  o.wypelnienie = cx_wypelnienie->isChecked();
  o.bud_ciecie = cx_bud_ciecie->isChecked();
  o.linia_podz = cx_linia_podz->isChecked();
  o.redakcja_linii = redakcja_linii;
  o.podzial_war = cx_war->currentText().toStdString();
  o.war_nowe_dz = cx_war_nowe_dz->currentText().toStdString();
  // The buffer comes only from the spin box beside the checked button. With rb_c1 both fields keep
  // the defaults of opcje_map_atlasu.
  if (rb_c2->isChecked()) {
    o.przyciecie = przyciecie_mapy::do_dzialki;
    o.bufor = cx_buf2->value();
  } else if (rb_c3->isChecked()) {
    o.przyciecie = przyciecie_mapy::do_sasiednich;
    o.bufor = cx_buf3->value();
  }
  return o;
}

// A set callback replaces the message box, so the dialog can be driven without a modal window.
void Tatlas_gen_map_dlg::powiedz(const QString& s) {
  if (informacja) return informacja(s);
  QMessageBox::information(this, windowTitle(), s);
}

void Tatlas_gen_map_dlg::BitBtn1Click() {
  if (cx_naz->currentText().isEmpty())
    return powiedz(QString::fromUtf8("Wprowadź nazwę atlasu dla którego mają się wygenerować mapy!"));
  zlecenie_map_atlasu z;
  z.atlas = cx_naz->currentText().toStdString();
  z.zakres = zakres();
  z.lokalnie = m_lokalnie;
  z.teraz = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString();
  // An id of 0 means no focused frame, and the selection then stays empty.
  if (z.zakres == zakres_map_atlasu::biezaca && m_atlas.id_focused > 0) z.wybrane.insert(m_atlas.id_focused);
  // Walks the frames of the atlas named in this dialog and asks the panel about each, so a ticked
  // row of another atlas cannot enter the order.
  if (z.zakres == zakres_map_atlasu::zaznaczone_na_liscie)
    for (const auto& r : ramki_atlasu(m_db, z.atlas))
      if (m_atlas.dodi_jest_zaznaczona(r.id)) z.wybrane.insert(r.id);
  // The generator holds the interface thread, so a click on "Przerwij" arrives only through
  // processEvents here; the returned flag then hands the stop request over. The maximum is set
  // first because a progress bar ignores a value above it.
  z.postep = [this](int k, int n) {
    pb1->setMaximum(n);
    pb1->setValue(k);
    QApplication::processEvents();
    return przerwij;
  };
  // With events processed during the run, an enabled OK could start a second run inside the first.
  BitBtn1->setEnabled(false);
  BitBtn2->setText("Przerwij");
  // Clears a stop request left by an earlier run, which would otherwise end this one at its first
  // progress call.
  przerwij = false;
  m_w_toku = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The tab's map shows a frame map the run is rewriting: it draws nothing until the end.
  kit::gis::viewer* widok = m_atlas.fgis ? m_atlas.fgis->widgety().GIS : nullptr;
  if (widok) widok->lock();
  wynik = generuj_mapy_atlasu(m_db, m_glowna, z, opcje());
  if (widok) widok->unlock();
  QApplication::restoreOverrideCursor();
  // m_w_toku stays set until the timer fires, so a late cancel only raises the flag and cannot
  // close the dialog before the panel is refreshed.
  timer_end.start();
}

void Tatlas_gen_map_dlg::BitBtn2Click() {
  if (m_w_toku) {
    przerwij = true;
    return;
  }
  // Names the base class on purpose: the override below calls this method, and a plain reject()
  // would recurse without end.
  QDialog::reject();
}

// Escape and the window's close button also end up here, so during a run they ask for a stop
// instead of closing the dialog.
void Tatlas_gen_map_dlg::reject() { BitBtn2Click(); }

void Tatlas_gen_map_dlg::timer_endTimer() {
  m_w_toku = false;
  // Put back to its initial value before the frames are reloaded; this happens after a stopped or
  // failed run too.
  m_atlas.last_dodi = -1;
  m_atlas.zaladuj_tr();
  // Both outcomes keep the dialog open with OK usable again, and neither sets ok nor stores the
  // options. Only a failure is announced, since a stop was the user's own request.
  if (wynik.przerwano || wynik.blad) {
    BitBtn1->setEnabled(true);
    BitBtn2->setText("Anuluj");
    if (wynik.blad)
      powiedz(QString::fromUtf8("Nie udało się zapisać mapy ramki - ramka zachowała dotychczasową mapę, "
                                "generowanie przerwano."));
    return;
  }
  ok = true;
  zapisz_opcje();
  accept();
}

void Tatlas_gen_map_dlg::zapisz_opcje() {
  const auto plik = std::filesystem::path(dir_user) / "opcje.ini";
  // The file is loaded whole and one key changed, so saving carries its other entries along.
  auto ini = kit::io::ini_file::load(plik);
  ini.write("Atlas", "color_obw", std::to_string(kolor_obw));
  ini.save(plik);
  opcje_sesji().razem(miejsce_opcji::projekt, [&] {
    for (const auto& p : pola) opcje_sesji().ustaw(*p.wpis, (this->*(p.pole))->isChecked());
    // Layers are stored by name, not by position, and the constructor looks them up by text, so
    // reordering the map's layers does not change the choice.
    opcje_sesji().ustaw(opc::podzial_war, cx_war->currentText().toStdString());
    opcje_sesji().ustaw(opc::war_nowe_dz, cx_war_nowe_dz->currentText().toStdString());
  });
}

}  // namespace dira
