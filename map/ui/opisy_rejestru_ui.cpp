/*
 * Runs the dialogs that write parcel numbers, boundary point numbers and strokes through parcel
 * numbers into layers of the map's project. The two label dialogs share a base that creates the
 * common widgets, while their own constructors place them. The base's OK handler checks the input,
 * asks before replacing a layer of the same name, calls the derived run and look steps under the
 * viewer's lock, and stores the choices only after success. The stroke dialog takes a similar path
 * of its own and stores no choices. The menu builder at the end opens all three for the frame
 * found at the moment of the click.
 */
#include "map/ui/opisy_rejestru_ui.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/konwersje.h"
#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "common/ui/rejestr_ramek.h"
#include "common/uslugi_programu.h"
#include "kit/gis/layer.h"
#include "map/opcje_wpisy.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "map_service/warstwy_pomoc.h"
#include "model/geometria_obj.h"
#include "model/opcje.h"
#include "model/wiersze_redakcji.h"
#include "model/zaznaczenia.h"

namespace dira {

namespace gis = kit::gis;

namespace {

const char* const tytul = "DIRA.k5";

QString q(const std::string& s) { return QString::fromStdString(s); }

/// A Windows colour 0x00BBGGRR as a Qt colour.
QColor kolor_qt(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

QRadioButton* radio(const QString& t, QWidget* p, const char* nazwa) {
  auto* r = new QRadioButton(t, p);
  // The object name lets the button be found with findChild().
  r->setObjectName(nazwa);
  return r;
}
// Also puts the box into the layout, unlike radio(), whose buttons the caller places.
QCheckBox* pole(const QString& t, QWidget* p, const char* nazwa, QLayout* l) {
  auto* c = new QCheckBox(t, p);
  c->setObjectName(nazwa);
  l->addWidget(c);
  return c;
}

QDialogButtonBox* przyciski_opisu(QDialog* d, const std::function<void()>& ok) {
  auto* b = new QDialogButtonBox(d);
  // OK calls only the handler and not accept(), so the dialog stays open until the handler itself
  // accepts; Anuluj rejects at once.
  QObject::connect(b->addButton("OK", QDialogButtonBox::AcceptRole), &QPushButton::clicked, d, ok);
  b->addButton("Anuluj", QDialogButtonBox::RejectRole);
  QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return b;
}

/// The layer's look for labels: standard labels keep their height on the map and turn with
/// the label, dynamic ones keep a screen size and are placed without overlaps.
void wyglad_etykiet(gis::vector_layer& l, bool dynamiczne, const std::string& rozmiar_dyn, double wsp_etykiet) {
  // Works on the last parameter section. Tetykiety_pkt_dlg::wyglad() adds its outline to the same
  // one after this call, so both must keep addressing last().
  auto& s = l.params().last();
  s.labels.field = "etykieta";
  s.labels.visible = true;
  s.labels.allocator = dynamiczne;
  s.marker.show_legend = false;
  s.marker.outline_width.set_size_code(0);
  // Dynamic labels take `rozmiar_dyn` as given, standard ones scale with the ground: at a label
  // scale of 1, a `rozmiar` of 18 (1.8 mm on paper) makes 18 * 50 = 900 mm, the 0.9 m that 1.8 mm
  // covers at 1:500.
  if (dynamiczne) {
    s.labels.width.set_size_code(-10000);
    s.labels.height.set_size_code(-10000);
    s.labels.font_size.set_text(rozmiar_dyn);
    s.marker.size.set_size_code(0);
  } else {
    // Size is tenths of a millimetre on paper at 1:500, so one unit is 50 mm on the ground,
    // times the user's label scale.
    s.labels.font_size.set_text("FIELD:rozmiar:" + liczba_txt(50 * wsp_etykiet, 2) + " mm");
    s.labels.font_size.set_size_code(-1000000750);
    s.marker.style.set_text("STOCK:DIAGCROSS");
    s.marker.size.set_size_code(-1000000300);
    s.labels.width.set_text("SIZE:500000 twips");
    s.labels.height.set_text("SIZE:500000 twips");
    s.labels.rotate.set_text("FIELD:obrot:1 rad");
  }
  // Position and font colour are read from each shape's own fields, so labels of one layer may
  // differ in both.
  s.labels.position.set_text("FIELD:just");
  s.labels.color.set_text("ARGB:FFFFFFFF");
  s.labels.font_color.set_text("FIELD:kolor");
  s.labels.pattern.set_text("STOCK:TRANSPARENT");
}

bool pytaj(QWidget* w, const std::function<bool(const QString&)>& pytanie, const QString& tekst) {
  // A callback that is set answers in place of the message box. In the box, anything other than
  // Yes counts as a refusal.
  if (pytanie) return pytanie(tekst);
  return QMessageBox::question(w, tytul, tekst, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QString pytanie_o_warstwe(const QString& nazwa) {
  return "Warstwa \"" + nazwa + "\" jest już w projekcie - chcesz ją usunąć?";
}

const char* const msg_nieudane = "Nie udało się utworzyć warstwy - projekt pozostał bez zmian.";

/// The context of the main map's project.
kontekst kontekst_opisu(Tgis_frame& f) {
  // A copy of the session's context, so pointing it at the map's database does not redirect the
  // session itself.
  kontekst k = session();
  k.Database = f.mapa().db_map;
  return k;
}

gis::vector_layer* warstwa_wektorowa(Tgis_frame& f, const QString& nazwa) {
  // The static cast below rests on is_vector(). A missing layer and one that is not vector both
  // give nullptr.
  auto* l = f.widgety().GIS->scene().get(nazwa);
  return l && l->is_vector() ? static_cast<gis::vector_layer*>(l) : nullptr;
}

}  // namespace

// Keeps the vector layers that are neither system layers nor redaction rows, in the scene's order.
// The layer boxes of the parcel and the stroke dialogs are filled from it.
QStringList warstwy_opisow(Tgis_frame& f) {
  QStringList r;
  for (auto* l : f.widgety().GIS->scene().layers()) {
    if (!l->is_vector() || war_systemowa(l->name.toStdString()) ||
        wiersz_redakcji(l->name.toStdString()))
      continue;
    r << l->name;
  }
  return r;
}

// ---------------------------------------------------------------- shared

opis_rejestru_dlg::opis_rejestru_dlg(Tgis_frame& f, const uslugi_opisow& u, QWidget* parent)
    : QDialog(parent), m_f(f), m_u(u) {
  // Only the range group gets its layout here. The other widgets are created without a place, and
  // each derived constructor has to put them into its own group boxes.
  auto* gb = new QGroupBox("Zakres", this);
  m_gb_zakres = gb;
  auto* l = new QGridLayout(gb);
  rb_1 = radio("wszystkie działki", gb, "rb_1");
  rb_2 = radio("obręb:", gb, "rb_2");
  rb_3 = radio("zaznaczone", gb, "rb_3");
  rb_4 = radio("działki z listy adresowej (zakładka \"Poczta\")", gb, "rb_4");
  rb_1->setChecked(true);
  cx_obr1 = new QComboBox(gb);
  cx_obr1->setObjectName("cx_obr1");
  if (m_u.obreby)
    for (const auto& [id, nazwa] : m_u.obreby()) cx_obr1->addItem(q(nazwa) + "  (" + q(id) + ")", q(id));
  // The first addItem() makes its entry current; -1 undoes that, so no obręb counts as chosen
  // until the user picks one.
  cx_obr1->setCurrentIndex(-1);
  l->addWidget(rb_1, 0, 0, 1, 2);
  l->addWidget(rb_2, 1, 0);
  l->addWidget(cx_obr1, 1, 1);
  l->addWidget(rb_3, 2, 0, 1, 2);
  l->addWidget(rb_4, 3, 0, 1, 2);

  // Radio buttons exclude each other within one parent. These three and the two format buttons
  // start under the dialog itself and become two independent groups once the derived layouts move
  // them into separate group boxes, which must happen before their states are set.
  rb_nr1 = radio("pełny identyfikator", this, "rb_nr1");
  rb_nr2 = radio("obręb.numer", this, "rb_nr2");
  rb_nr3 = radio("tylko numer", this, "rb_nr3");
  cx_size = new QComboBox(this);
  cx_size->setObjectName("cx_size");
  cx_size->setEditable(true);
  cx_kolor = new wybor_koloru_opisu(this);
  cx_kolor->setObjectName("cx_kolor");
  ed_w = new QLineEdit(this);
  ed_w->setObjectName("ed_w");
  rb_f1 = radio("etykiety standardowe (do eksportu do DXF)", this, "rb_f1");
  rb_f2 = radio("etykiety dynamiczne (do podglądu) - rozmiar etykiety [px]:", this, "rb_f2");
  cx_f_roz = new QSpinBox(this);
  cx_f_roz->setObjectName("cx_f_roz");
  cx_f_roz->setRange(1, 200);
  pb1 = new QProgressBar(this);
  pb1->setObjectName("pb1");
  pb1->setTextVisible(false);
}

void opis_rejestru_dlg::wspolne(opis_wspolny& o) const {
  o.warstwa = ed_w->text().trimmed().toStdString();
  // The three special ranges are tested in turn; if none of their buttons is checked, the range is
  // all parcels.
  o.zakres = rb_2->isChecked()   ? zakres_opisu::obreb
             : rb_3->isChecked() ? zakres_opisu::zaznaczone
             : rb_4->isChecked() ? zakres_opisu::lista_adresowa
                                 : zakres_opisu::wszystkie;
  // Copied whichever range is chosen; with nothing picked in the box the field keeps its default.
  if (cx_obr1->currentIndex() >= 0) o.obreb = cx_obr1->currentData().toString().toStdString();
  // The selection is fetched only for its own range and only when the session offers it. Entries
  // that var_int() turns into 0 or less are dropped, so the list may end up empty.
  if (const auto& dzialki = uslugi_sesji().zaznaczenia.dzialki; o.zakres == zakres_opisu::zaznaczone && dzialki)
    for (const auto& v : dzialki())
      if (const int id = var_int(v); id > 0) o.zaznaczone.push_back(id);
  if (o.zakres == zakres_opisu::lista_adresowa && m_u.lista_adresowa) o.lista_adresowa = m_u.lista_adresowa();
  o.postac = postac();
  o.wysokosc = cx_size->currentText().toStdString();
  o.kolor = cx_kolor->kolor();
}

// The number form as the options keep it: 1 full identifier, 2 obręb.numer, 3 number only. With
// none of the buttons checked the answer is 1.
int opis_rejestru_dlg::postac() const { return rb_nr2->isChecked() ? 2 : rb_nr3->isChecked() ? 3 : 1; }

void opis_rejestru_dlg::ustaw_postac(int p) {
  // A value outside 1 to 3, such as 0, checks nothing; in a fresh dialog postac() then still
  // answers 1, and that is what a successful OK stores.
  if (p == 1) rb_nr1->setChecked(true);
  if (p == 2) rb_nr2->setChecked(true);
  if (p == 3) rb_nr3->setChecked(true);
}

void opis_rejestru_dlg::wczytaj_wysokosc(const std::string& zapisana) {
  QString t = q(zapisana).trimmed();
  // A comma is accepted as the decimal sign: "2,5" becomes "2.5". Only the first one is replaced,
  // so "1,2,3" fails to convert and falls back to 1.8, as do empty text, zero and negative
  // numbers.
  if (const auto p = t.indexOf(','); p >= 0) t[p] = '.';
  bool liczba = false;
  const double h = t.toDouble(&liczba);
  cx_size->setCurrentText(liczba && h > 0 ? t : QStringLiteral("1.8"));
}

kit::progress opis_rejestru_dlg::postep() {
  // The callback holds `this`, so it must not be called after the dialog is gone.
  return [this](int64_t n, int64_t razem) {
    // Both counts are narrowed to int, the type of the bar's range. A total of 0 makes the range 0
    // to 0, which Qt shows as a busy bar.
    pb1->setMaximum(static_cast<int>(razem));
    pb1->setValue(static_cast<int>(n));
    // Draws at once, without waiting for the event loop, since the run is a synchronous call from
    // the OK handler.
    pb1->repaint();
    return true;
  };
}

// Project, the derived dialog's own check, name and consent to replace come in this order, and no
// layer is touched before the last of them has passed. Each early return leaves the dialog open
// with its entries.
void opis_rejestru_dlg::BitBtn1Click() {
  if (!m_f.mapa().db_map) {
    if (m_u.brak_projektu) m_u.brak_projektu();
    return;
  }
  if (!sprawdz()) return;
  const QString nazwa = ed_w->text().trimmed();
  if (nazwa.isEmpty()) {
    // A callback that is set receives the text instead of a modal box.
    if (informacja) informacja("Podaj nazwę warstwy.");
    else QMessageBox::information(this, tytul, "Podaj nazwę warstwy.");
    return;
  }
  // The text height as read goes back into the box.
  std::string h = cx_size->currentText().toStdString();
  rozmiar_tekstu(h);
  // Has to happen before uruchom(), because wspolne() takes the height from this box, and
  // zapisz_ustawienia() later stores it from there too.
  cx_size->setCurrentText(q(h));
  const bool zastap = warstwa_wektorowa(m_f, nazwa) != nullptr;
  if (zastap && !pytaj(this, pytanie, pytanie_o_warstwe(nazwa))) return;
  wynik_opisu w;
  {
    // Its scope closes before the redraw and any message, so it is destroyed by the time the user
    // has to answer a box.
    klepsydra k;
    // No render may read the layers while they change.
    m_f.widgety().GIS->lock();
    if (zastap) m_f.mapa().usun_warstwe(nazwa);
    // The virtual step of the derived dialog: it gathers the options from its widgets and creates
    // the labels.
    w = uruchom(zastap);
    m_f.refresh_layer(nazwa.toStdString(), 0);
    // Looked up only after the refresh. If the scene then holds no vector layer of this name, for
    // instance after a failed run, the order, the look and the style mark are skipped together.
    if (auto* l = warstwa_wektorowa(m_f, nazwa)) {
      l->z_order = 1;
      wyglad(*l);
      // The look is the user's: the project keeps it.
      m_f.mapa().styl_wybrany(nazwa);
    }
    m_f.widgety().GIS->unlock();
  }
  // Follows the unlock, and happens after a failed run as well, since the layers may have changed.
  m_f.przerysuj();
  if (!w.ok) {
    if (informacja) informacja(msg_nieudane);
    else QMessageBox::warning(this, tytul, msg_nieudane);
    return;
  }
  // Reached only after a successful run: a failure keeps the stored choices as they were and
  // leaves the dialog open for another try.
  zapisz_ustawienia();
  ok = true;
  accept();
}

// ---------------------------------------------------------------- parcels

Tetykiety_dz_dlg::Tetykiety_dz_dlg(Tgis_frame& f, const uslugi_opisow& u, QWidget* parent)
    : opis_rejestru_dlg(f, u, parent) {
  setWindowTitle("Opis działek");
  setObjectName("Tetykiety_dz_dlg");
  auto* g = new QGridLayout(this);

  auto* gb_tekst = new QGroupBox("Tekst:", this);
  auto* lt = new QVBoxLayout(gb_tekst);
  cx_id = pole("identyfikator/numer", gb_tekst, "cx_id", lt);
  cx_pow_ew = pole("pow. ewidencyjna", gb_tekst, "cx_pow_ew", lt);
  cx_pow_wyr = pole("pow. wyrównana", gb_tekst, "cx_pow_wyr", lt);
  cx_kw = pole("numer KW", gb_tekst, "cx_kw", lt);
  lt->addStretch();

  auto* gb_nr = new QGroupBox("Numer w postaci:", this);
  auto* ln = new QVBoxLayout(gb_nr);
  for (auto* r : {rb_nr1, rb_nr2, rb_nr3}) ln->addWidget(r);

  auto* gb_atr = new QGroupBox("Atrybuty:", this);
  auto* la = new QFormLayout(gb_atr);
  la->addRow("Kolor:", cx_kolor);
  la->addRow("Wysokość [mm]:", cx_size);
  // Suggestions only: the box is editable, and wczytaj_wysokosc() below decides what it shows at
  // the start.
  cx_size->addItems({"1.5", "1.8", "2.0", "2.5", "3.5", "5.0", "7.0", "10.0", "15.0", "20.0"});

  auto* gb_w = new QGroupBox("Nazwa warstwy z opisem:", this);
  (new QVBoxLayout(gb_w))->addWidget(ed_w);
  ed_w->setText("Etykieta_nr_dz");
  auto* gb_f = new QGroupBox("Warstwa działek:", this);
  cx_f = new QComboBox(gb_f);
  cx_f->setObjectName("cx_f");
  (new QVBoxLayout(gb_f))->addWidget(cx_f);
  cx_f->addItems(warstwy_opisow(f));
  // findText() gives -1 when the list has no such layer; the box then shows nothing, and uruchom()
  // passes an empty layer name unless the user picks one.
  cx_f->setCurrentIndex(cx_f->findText(q(std::string(warstwa_dzialek_opisu))));

  auto* gb_fmt = new QGroupBox("Format:", this);
  auto* lf = new QGridLayout(gb_fmt);
  lf->addWidget(rb_f1, 0, 0, 1, 2);
  lf->addWidget(rb_f2, 1, 0);
  lf->addWidget(cx_f_roz, 1, 1);
  cx_poz_ob = new QCheckBox("etykiety wstaw w zakresie wybranego na mapie obiektu", gb_fmt);
  cx_poz_ob->setObjectName("cx_poz_ob");
  lf->addWidget(cx_poz_ob, 2, 0, 1, 2);

  g->addWidget(gb_tekst, 0, 0);
  g->addWidget(m_gb_zakres, 0, 1);
  g->addWidget(gb_nr, 1, 0);
  g->addWidget(gb_atr, 1, 1);
  g->addWidget(gb_w, 2, 0);
  g->addWidget(gb_f, 2, 1);
  g->addWidget(gb_fmt, 3, 0, 1, 2);
  auto* dol = new QHBoxLayout;
  dol->addWidget(pb1, 1);
  dol->addWidget(przyciski_opisu(this, [this] { BitBtn1Click(); }));
  g->addLayout(dol, 4, 0, 1, 2);

  // The user's choices of the last time.
  cx_id->setChecked(opcje_sesji().czytaj(opc::dz_dodi_id));
  cx_pow_ew->setChecked(opcje_sesji().czytaj(opc::dz_dodi_pow_ew));
  cx_kw->setChecked(opcje_sesji().czytaj(opc::dz_dodi_kw));
  cx_kolor->ustaw(0);
  cx_kolor->ustaw(opcje_sesji().czytaj(opc::dz_dodi_kolor));
  wczytaj_wysokosc(opcje_sesji().czytaj(opc::dz_dodi_txt_h));
  ustaw_postac(opcje_sesji().czytaj(opc::dz_dodi_NrCut));
  // One stored flag drives both buttons: true means standard labels, false dynamic ones.
  const bool standardowe = opcje_sesji().czytaj(opc::dz_dodi_et);
  rb_f1->setChecked(standardowe);
  rb_f2->setChecked(!standardowe);
  cx_f_roz->setValue(opcje_sesji().czytaj(opc::dz_dodi_f_h));
}

bool Tetykiety_dz_dlg::sprawdz() {
  // A shape is required only for standard labels with the placing box checked. It must be the one
  // klikniety() reports, still present in its layer, still selected and a polygon; if any of this
  // fails, the user is told and the run does not start.
  if (!rb_f1->isChecked() || !cx_poz_ob->isChecked()) return true;
  const auto k = m_f.klikniety();
  const gis::shape* s = nullptr;
  if (k)
    if (auto* l = warstwa_wektorowa(m_f, k->warstwa)) s = l->get_shape(k->uid);
  if (s && s->selected() && s->type() == gis::shape_type::polygon) return true;
  const QString t = "Wybranie opcji \"" + cx_poz_ob->text() +
                    "\" wymaga aby na mapie zaznaczony był wcześniej obiekt zamknięty!";
  if (informacja) informacja(t);
  else QMessageBox::information(this, tytul, t);
  return false;
}

wynik_opisu Tetykiety_dz_dlg::uruchom(bool zastap) {
  opis_dzialek o;
  wspolne(o);
  o.zastap = zastap;
  o.warstwa_dzialek = cx_f->currentText().toStdString();
  o.numer = cx_id->isChecked();
  o.pow_ew = cx_pow_ew->isChecked();
  o.pow_wyr = cx_pow_wyr->isChecked();
  o.kw = cx_kw->isChecked();
  // Standard labels only: a dynamic label has no place on the sheet to keep inside a shape.
  if (const auto k = m_f.klikniety(); rb_f1->isChecked() && cx_poz_ob->isChecked() && k)
    if (auto* l = warstwa_wektorowa(m_f, k->warstwa))
      if (const auto* s = l->get_shape(k->uid)) {
        // The outline is copied point by point, so the options hold no pointer into the layer
        // during the run. A shape with parts of 5 and 4 points becomes two lists in `czesci`, of 5
        // and 4 points.
        ksztalt_mapy km;
        for (int p = 0; p < s->part_count(); ++p) {
          auto& c = km.czesci.emplace_back();
          for (int i = 0; i < s->part_size(p); ++i) c.push_back({s->get_point(p, i).x, s->get_point(p, i).y});
        }
        o.obszar = std::move(km);
      }
  return opisz_dzialki(kontekst_opisu(m_f), m_f, o, postep());
}

void Tetykiety_dz_dlg::wyglad(gis::vector_layer& l) {
  // With 12 in the box dynamic labels get "SIZE:12 px". For standard labels wyglad_etykiet()
  // ignores this text and uses the label scale instead.
  wyglad_etykiet(l, rb_f2->isChecked(), "SIZE:" + std::to_string(cx_f_roz->value()) + " px",
                 session().opcje_usera.wsp_etykiet);
}

void Tetykiety_dz_dlg::zapisz_ustawienia() {
  // These writes mirror the reads at the end of the constructor; a further remembered choice needs
  // a line in both places.
  opcje_sesji().razem(miejsce_opcji::serwer, [&] {
    opcje_sesji().ustaw(opc::dz_dodi_id, cx_id->isChecked());
    opcje_sesji().ustaw(opc::dz_dodi_pow_ew, cx_pow_ew->isChecked());
    opcje_sesji().ustaw(opc::dz_dodi_kw, cx_kw->isChecked());
    opcje_sesji().ustaw(opc::dz_dodi_kolor, cx_kolor->kolor());
    opcje_sesji().ustaw(opc::dz_dodi_txt_h, cx_size->currentText().toStdString());
    opcje_sesji().ustaw(opc::dz_dodi_NrCut, postac());
    opcje_sesji().ustaw(opc::dz_dodi_et, rb_f1->isChecked());
    opcje_sesji().ustaw(opc::dz_dodi_f_h, cx_f_roz->value());
  });
}

// ---------------------------------------------------------------- boundary points

Tetykiety_pkt_dlg::Tetykiety_pkt_dlg(Tgis_frame& f, const uslugi_opisow& u, QWidget* parent)
    : opis_rejestru_dlg(f, u, parent) {
  setWindowTitle("Opis punktów granicznych");
  setObjectName("Tetykiety_pkt_dlg");
  // The base's caption says px; this dialog sizes dynamic labels in points, the unit its wyglad()
  // writes.
  rb_f2->setText("etykiety dynamiczne (do podglądu) - rozmiar etykiety [pt]:");
  auto* g = new QGridLayout(this);

  auto* gb_tekst = new QGroupBox("Tekst:", this);
  auto* lt = new QVBoxLayout(gb_tekst);
  cx_id = pole("identyfikator", gb_tekst, "cx_id", lt);
  cx_spd = pole("SPD", gb_tekst, "cx_spd", lt);
  cx_isd = pole("ISD", gb_tekst, "cx_isd", lt);
  cx_stb = pole("STB", gb_tekst, "cx_stb", lt);
  cx_ozr = pole("OZR", gb_tekst, "cx_ozr", lt);
  cx_kerg = pole("operat techniczny", gb_tekst, "cx_kerg", lt);
  cx_dod = pole("dodatkowe informacje", gb_tekst, "cx_dod", lt);

  // The filters stand under the range.
  auto* lz = static_cast<QGridLayout*>(m_gb_zakres->layout());
  m_gb_zakres->setTitle("Zakres:");
  cx_zakres_isd = new QCheckBox("tylko punkty o ISD = ", m_gb_zakres);
  cx_zakres_isd->setObjectName("cx_zakres_isd");
  cx_isd_v = new QComboBox(m_gb_zakres);
  cx_isd_v->setObjectName("cx_isd_v");
  cx_isd_v->addItems({"1 - spełnia", "2 - nie spełnia"});
  cx_zakres_spd = new QCheckBox("tylko punkty o SPD =", m_gb_zakres);
  cx_zakres_spd->setObjectName("cx_zakres_spd");
  cx_spd_v = new QComboBox(m_gb_zakres);
  cx_spd_v->setObjectName("cx_spd_v");
  cx_spd_v->addItems({"1 - ustalony", "2 - nieustalony"});
  // Rows 4 and 5 continue the base's grid, whose range buttons fill rows 0 to 3; a row added there
  // would collide with these.
  lz->addWidget(cx_zakres_isd, 4, 0);
  lz->addWidget(cx_isd_v, 4, 1);
  lz->addWidget(cx_zakres_spd, 5, 0);
  lz->addWidget(cx_spd_v, 5, 1);

  auto* gb_nr = new QGroupBox("Numer w postaci:", this);
  auto* ln = new QVBoxLayout(gb_nr);
  for (auto* r : {rb_nr1, rb_nr2, rb_nr3}) ln->addWidget(r);

  auto* gb_atr = new QGroupBox("Atrybuty:", this);
  auto* la = new QFormLayout(gb_atr);
  la->addRow("Kolor:", cx_kolor);
  la->addRow("Wysokość [mm]:", cx_size);
  cx_size->addItems({"1.5", "1.8", "2.5", "3.5", "5.0", "7.0", "10.0", "15.0", "20.0"});

  auto* gb_w = new QGroupBox("Nazwa warstwy:", this);
  (new QVBoxLayout(gb_w))->addWidget(ed_w);
  ed_w->setText("Etykieta_nr_pkt");

  // Upper row UPLEFT, UPCENTER, UPRIGHT (codes 3, 2, 1), then the middle and the lower rows.
  auto* gb_pol = new QGroupBox("Położenie:", this);
  auto* lp = new QGridLayout(gb_pol);
  const char* nazwy[9] = {"upri", "upce", "uple", "miri", "mice", "mile", "dori", "doce", "dole"};
  for (int i = 0; i < 9; ++i) {
    // The index and the position code differ by one, so button i stands for code i + 1, here in
    // the hint and again in uruchom().
    polozenie[i] = radio("", gb_pol, nazwy[i]);
    polozenie[i]->setToolTip(q(just_nazwa(i + 1)));
    // The row is i / 3, and the columns run from right to left: code 1 (i = 0) lands in row 0,
    // column 2, the upper right, and code 6 (i = 5) in row 1, column 0, the middle left.
    lp->addWidget(polozenie[i], i / 3, 2 - i % 3, Qt::AlignCenter);
  }
  // One button is checked from the start and the group is exclusive, so uruchom() finds exactly
  // one position.
  polozenie[0]->setChecked(true);
  cx_ods = new QSpinBox(gb_pol);
  cx_ods->setObjectName("cx_ods");
  cx_ods->setRange(0, 100);
  lp->addWidget(new QLabel("Odsunięcie od punktu:", gb_pol), 3, 0, 1, 2);
  lp->addWidget(cx_ods, 3, 2);

  auto* gb_fmt = new QGroupBox("Format:", this);
  auto* lf = new QGridLayout(gb_fmt);
  lf->addWidget(rb_f1, 0, 0, 1, 2);
  lf->addWidget(rb_f2, 1, 0);
  lf->addWidget(cx_f_roz, 1, 1);

  g->addWidget(gb_tekst, 0, 0, 2, 1);
  g->addWidget(m_gb_zakres, 0, 1);
  g->addWidget(gb_pol, 1, 1);
  g->addWidget(gb_nr, 2, 0);
  g->addWidget(gb_atr, 2, 1);
  g->addWidget(gb_w, 3, 0);
  g->addWidget(gb_fmt, 3, 1);
  auto* dol = new QHBoxLayout;
  dol->addWidget(pb1, 1);
  dol->addWidget(przyciski_opisu(this, [this] { BitBtn1Click(); }));
  g->addLayout(dol, 4, 0, 1, 2);

  cx_id->setChecked(opcje_sesji().czytaj(opc::pkt_dodi_id));
  cx_ozr->setChecked(opcje_sesji().czytaj(opc::pkt_dodi_ozr));
  cx_spd->setChecked(opcje_sesji().czytaj(opc::pkt_dodi_spd));
  cx_isd->setChecked(opcje_sesji().czytaj(opc::pkt_dodi_isd));
  cx_stb->setChecked(opcje_sesji().czytaj(opc::pkt_dodi_stb));
  cx_kerg->setChecked(opcje_sesji().czytaj(opc::pkt_dodi_kerg));
  cx_dod->setChecked(opcje_sesji().czytaj(opc::pkt_dodi_dod));
  cx_kolor->ustaw(0);
  cx_kolor->ustaw(opcje_sesji().czytaj(opc::pkt_dodi_kolor));
  wczytaj_wysokosc(opcje_sesji().czytaj(opc::pkt_dodi_txt_h));
  ustaw_postac(opcje_sesji().czytaj(opc::pkt_dodi_NrCut));
  // The options keep the list position, 0 or 1, not the code 1 or 2 that uruchom() derives from
  // it.
  cx_isd_v->setCurrentIndex(opcje_sesji().czytaj(opc::pkt_dodi_isdv));
  cx_spd_v->setCurrentIndex(opcje_sesji().czytaj(opc::pkt_dodi_spdv));
  const bool standardowe = opcje_sesji().czytaj(opc::pkt_dodi_et);
  rb_f1->setChecked(standardowe);
  rb_f2->setChecked(!standardowe);
  cx_f_roz->setValue(opcje_sesji().czytaj(opc::pkt_dodi_f_h));
  cx_ods->setValue(opcje_sesji().czytaj(opc::pkt_dodi_ods));
}

wynik_opisu Tetykiety_pkt_dlg::uruchom(bool zastap) {
  opis_punktow o;
  wspolne(o);
  o.zastap = zastap;
  o.numer = cx_id->isChecked();
  o.spd = cx_spd->isChecked();
  o.isd = cx_isd->isChecked();
  o.stb = cx_stb->isChecked();
  o.ozr = cx_ozr->isChecked();
  o.operat = cx_kerg->isChecked();
  o.dodatkowe = cx_dod->isChecked();
  // The position plus one is the code: the first entry, "1 - spełnia", has index 0 and gives 1.
  // The order of the entries therefore has to match their codes. With the filter unchecked the
  // field keeps its default.
  if (cx_zakres_isd->isChecked()) o.tylko_isd = cx_isd_v->currentIndex() + 1;
  if (cx_zakres_spd->isChecked()) o.tylko_spd = cx_spd_v->currentIndex() + 1;
  // The middle button, polozenie[4], gives align 5.
  for (int i = 0; i < 9; ++i)
    if (polozenie[i]->isChecked()) o.align = i + 1;
  return opisz_punkty(kontekst_opisu(m_f), m_f, o, postep());
}

void Tetykiety_pkt_dlg::wyglad(gis::vector_layer& l) {
  wyglad_etykiet(l, rb_f2->isChecked(), "SIZE:" + std::to_string(cx_f_roz->value()) + " pt",
                 session().opcje_usera.wsp_etykiet);
  // The offset from the point: a clear outline around the text.
  auto& s = l.params().last();
  s.labels.outline_style.set_text("STOCK:CLEAR");
  // The box counts in tens of twips: 3 makes 30 twips, which is 1.5 points, and the upper limit of
  // 100 makes 1000 twips. The offset is set for standard and dynamic labels alike.
  s.labels.outline_width.set_text("SIZE:" + std::to_string(10 * cx_ods->value()) + " twips");
}

void Tetykiety_pkt_dlg::zapisz_ustawienia() {
  // The positions of the two filter lists are stored, but not whether the filters are on; both
  // start unchecked in a new dialog.
  opcje_sesji().razem(miejsce_opcji::serwer, [&] {
    opcje_sesji().ustaw(opc::pkt_dodi_id, cx_id->isChecked());
    opcje_sesji().ustaw(opc::pkt_dodi_ozr, cx_ozr->isChecked());
    opcje_sesji().ustaw(opc::pkt_dodi_spd, cx_spd->isChecked());
    opcje_sesji().ustaw(opc::pkt_dodi_isd, cx_isd->isChecked());
    opcje_sesji().ustaw(opc::pkt_dodi_stb, cx_stb->isChecked());
    opcje_sesji().ustaw(opc::pkt_dodi_kerg, cx_kerg->isChecked());
    opcje_sesji().ustaw(opc::pkt_dodi_dod, cx_dod->isChecked());
    opcje_sesji().ustaw(opc::pkt_dodi_kolor, cx_kolor->kolor());
    opcje_sesji().ustaw(opc::pkt_dodi_txt_h, cx_size->currentText().toStdString());
    opcje_sesji().ustaw(opc::pkt_dodi_NrCut, postac());
    opcje_sesji().ustaw(opc::pkt_dodi_isdv, cx_isd_v->currentIndex());
    opcje_sesji().ustaw(opc::pkt_dodi_spdv, cx_spd_v->currentIndex());
    opcje_sesji().ustaw(opc::pkt_dodi_et, rb_f1->isChecked());
    opcje_sesji().ustaw(opc::pkt_dodi_f_h, cx_f_roz->value());
    opcje_sesji().ustaw(opc::pkt_dodi_ods, cx_ods->value());
  });
}

// ---------------------------------------------------------------- strokes

Tetykiety_dz_przekresl_dlg::Tetykiety_dz_przekresl_dlg(Tgis_frame& f, QWidget* parent) : QDialog(parent), m_f(f) {
  // Built directly on QDialog, because the strokes need none of the base's range, number form or
  // format widgets, only a source layer, a colour and a target name.
  setWindowTitle("Przekreślenie numerów działek");
  setObjectName("Tetykiety_dz_przekresl_dlg");
  auto* l = new QVBoxLayout(this);
  auto* gb_f = new QGroupBox("Warstwa z granicami NOWYCH działek:", this);
  cx_f = new QComboBox(gb_f);
  cx_f->setObjectName("cx_f");
  // No index is set afterwards, so the first listed layer is current when the dialog opens.
  cx_f->addItems(warstwy_opisow(f));
  (new QVBoxLayout(gb_f))->addWidget(cx_f);
  auto* gb_k = new QGroupBox("Kolor przekreślenia:", this);
  cx_kolor = new wybor_koloru_opisu(gb_k);
  cx_kolor->setObjectName("cx_kolor");
  // Only the lowest byte is set, which kolor_qt() reads as pure red.
  cx_kolor->ustaw(255);
  (new QVBoxLayout(gb_k))->addWidget(cx_kolor);
  auto* gb_w = new QGroupBox("Nazwa warstwy z przekreśleniami:", this);
  ed_w = new QLineEdit(q(std::string(warstwa_przekreslen)), gb_w);
  ed_w->setObjectName("ed_w");
  (new QVBoxLayout(gb_w))->addWidget(ed_w);
  l->addWidget(gb_f);
  l->addWidget(gb_k);
  l->addWidget(gb_w);
  l->addWidget(przyciski_opisu(this, [this] { BitBtn1Click(); }));
  // The layout raises the zero height to its minimum, so only the width is really chosen here.
  resize(420, 0);
}

// Similar to the base's OK handler, with differences: the notice of a missing project comes from
// the frame, an empty name ends the call without a message, and nothing is written to the options.
void Tetykiety_dz_przekresl_dlg::BitBtn1Click() {
  if (!m_f.mapa().db_map) {
    if (m_f.powloka().brak_projektu) m_f.powloka().brak_projektu();
    return;
  }
  const QString nazwa = ed_w->text().trimmed();
  if (nazwa.isEmpty()) return;
  const bool zastap = warstwa_wektorowa(m_f, nazwa) != nullptr;
  if (zastap && !pytaj(this, pytanie, pytanie_o_warstwe(nazwa))) return;
  wynik_opisu w;
  {
    klepsydra k;
    // Held over the removal, the run and the styling, so that no render meets a state in between.
    m_f.widgety().GIS->lock();
    if (zastap) m_f.mapa().usun_warstwe(nazwa);
    w = przekresl_numery(kontekst_opisu(m_f), m_f, cx_f->currentText().toStdString(), nazwa.toStdString(), zastap);
    m_f.refresh_layer(nazwa.toStdString(), 0);
    if (auto* l = warstwa_wektorowa(m_f, nazwa)) {
      l->z_order = 1;
      l->cached_paint = false;
      auto& s = l->params().last();
      s.line.width.set_text("SIZE:20 twips");
      // The box holds its colour in Windows order, so it has to be turned first: 0x00FF0000, blue
      // there, becomes 0xFF0000FF in Qt's ARGB.
      s.line.color.set_color(kolor_qt(cx_kolor->kolor()).rgb());
      m_f.mapa().styl_wybrany(nazwa);
    }
    m_f.widgety().GIS->unlock();
  }
  m_f.przerysuj();
  if (!w.ok) {
    QMessageBox::warning(this, tytul, msg_nieudane);
    return;
  }
  ok = true;
  accept();
}

// ---------------------------------------------------------------- menu

std::function<Tgis_frame*()> mapa_z_ramek(rejestr_ramek& ramki) {
  // The frame is looked up at each call, so a frame opened later is found too. The registry is
  // held by reference and must outlive the returned function.
  return [&ramki] { return ramki.znajdz<Tgis_frame>("fgis"); };
}

void dodaj_opisy_rejestru(QMenu* narzedzia, const uslugi_opisow& u) {
  // The submenu may come from another item's own call: it is found by its caption.
  const QString podmenu = QStringLiteral("Wstawianie opisów/etykiet do obiektów mapy");
  QMenu* etyk = nullptr;
  for (auto* m : narzedzia->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
    if (m->title() == podmenu) etyk = m;
  if (!etyk) {
    etyk = narzedzia->addMenu(podmenu);
    etyk->setObjectName("mnu_tools_etyk");
  }
  // The frame and its project are checked at the click, as neither has to exist when the menu is
  // built. The dialog's class comes in through the factory `utworz`, which lets one routine open
  // all three.
  const auto otworz = [u](QWidget* okno, auto utworz) {
    Tgis_frame* f = u.mapa ? u.mapa() : nullptr;
    if (!f || !f->mapa().db_map) {
      if (u.brak_projektu) u.brak_projektu();
      return;
    }
    // The unique_ptr destroys the dialog after exec() returns, so closed dialogs do not pile up
    // under their parent window.
    auto d = utworz(*f, okno);
    d->exec();
  };
  QWidget* okno = narzedzia->parentWidget() ? narzedzia->parentWidget()->window() : nullptr;
  // The capture by value copies `otworz` and also the services behind the reference `u`, since the
  // action fires long after this function has returned. The inner lambda may capture by reference
  // because otworz() calls it before returning.
  etyk->addAction("Utwórz warstwę z numerami działek", narzedzia, [=] {
        otworz(okno, [&](Tgis_frame& f, QWidget* w) { return std::make_unique<Tetykiety_dz_dlg>(f, u, w); });
      })->setObjectName("mnu_make_layer_nr_dz");
  etyk->addAction("Utwórz warstwę z numerami punktów granicznych", narzedzia, [=] {
        otworz(okno, [&](Tgis_frame& f, QWidget* w) { return std::make_unique<Tetykiety_pkt_dlg>(f, u, w); });
      })->setObjectName("mnu_make_layer_pkt");
  auto* przekr = narzedzia->addAction("Utwórz warstwę z przekreśleniami numerów działek", narzedzia, [=] {
    otworz(okno, [](Tgis_frame& f, QWidget* w) { return std::make_unique<Tetykiety_dz_przekresl_dlg>(f, w); });
  });
  przekr->setObjectName("mnu_make_war_przekr");
  przekr->setVisible(false);
  // Shown to the service accounts only, as the account server names them.
  QObject::connect(narzedzia, &QMenu::aboutToShow, przekr, [u, przekr] {
    // Decided anew at each opening of the menu, since the frame and its rights may differ by then;
    // without a frame the entry stays hidden.
    Tgis_frame* f = u.mapa ? u.mapa() : nullptr;
    przekr->setVisible(f && f->prawa().serwis);
  });
}

}  // namespace dira
