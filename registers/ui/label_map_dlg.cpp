/*
 * Fills a dialog from the saved settings and the map, then puts labels on one layer or takes them
 * away. The constructor builds the controls and loads opcje.ini, the session's options and, when a
 * layer is named, that layer's own label parameters. The radio button rb_f1 steers the rest: which
 * groups show, and whether OK and delete work on label rows in the database or on the layer's
 * drawing parameters. Both handlers look the map and layer up again at the click, and do nothing
 * without a project, a map or a chosen layer. Their map changes run between zablokuj and odblokuj
 * where rows are written, and the redraw comes last.
 */
#include "registers/ui/label_map_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "common/ui/wybor_koloru.h"
#include "kit/gis/layer.h"
#include "kit/io/ini.h"
#include "map_service/etykiety_warstw.h"
#include "map_service/usluga_mapy.h"
#include "map_service/warstwy_pomoc.h"
#include "model/opcje.h"
#include "model/wiersze_redakcji.h"
#include "registers/etykiety_obiektow.h"
#include "registers/opcje_wpisy.h"
#include "registers/ui/dzialki_kontekst.h"

namespace dira {

namespace gis = kit::gis;

namespace {

const char* const tytul = "DIRA.k5";
// The two map layers refreshed and styled again whenever standard labels are written or deleted.
// Dynamic labels leave them alone, being drawn by the labelled layer itself.
const QString etykieta = QStringLiteral("Etykieta");
const QString odnosnik = QStringLiteral("Odnosnik");

QString q(const std::string& s) { return QString::fromStdString(s); }

/// The layer's own colour as a Windows colour: the outline of its areas, the colour of its lines
/// or of its markers by its first shape.
int kolor_warstwy(const gis::vector_layer& l) {
  // Only the first shape sets the type, though the loop visits the rest too. A layer with no
  // shapes leaves it empty; an empty optional equals none of the types compared below, so the area
  // outline colour stands.
  std::optional<gis::shape_type> t;
  l.for_each([&](const gis::shape& s) {
    if (!t) t = s.type();
  });
  const auto& s = l.params().at(0);
  const gis::prop* p = &s.area.outline_color;
  if (t == gis::shape_type::line) p = &s.line.color;
  else if (t == gis::shape_type::point || t == gis::shape_type::multipoint) p = &s.marker.color;
  return gis::color_to_bgr(p->color());
}

/// The label positions of the layer's default section as set in its parameters.
int pozycje_warstwy(const gis::vector_layer& l) {
  return gis::label_positions_from_text(l.params().at(0).labels.position.text());
}

// In the order of the pozycja boxes, row by row from the left: index 5 is row 1, column 2, so
// middle right, the box captioned 6. The constructor and BitBtn1Click both pair boxes with bits by
// this index, so a reordering here must be made in the box names too.
constexpr int bity_pozycji[9] = {gis::up_left,     gis::up_center,     gis::up_right,
                                 gis::middle_left, gis::middle_center, gis::middle_right,
                                 gis::down_left,   gis::down_center,   gis::down_right};

}  // namespace

// With an empty or unlisted naz_war no layer is chosen and both field lists stay empty until the
// user picks one. naz only preselects field 1.
Tlabel_map_dlg::Tlabel_map_dlg(std::shared_ptr<kontekst_rejestrow> k, std::string naz, std::string naz_war,
                               QWidget* parent)
    : QDialog(parent), m_k(std::move(k)), m_naz(std::move(naz)) {
  setWindowTitle("Wstaw etykietę");
  setObjectName("Tlabel_map_dlg");
  auto* l = new QGridLayout(this);

  auto* gb_war = new QGroupBox("Warstwa:", this);
  cx_war = new QComboBox(gb_war);
  cx_war->setObjectName("cx_war");
  (new QVBoxLayout(gb_war))->addWidget(cx_war);
  l->addWidget(gb_war, 0, 0, 1, 2);

  auto* gb_pola = new QGroupBox("Pola:", this);
  auto* fp = new QFormLayout(gb_pola);
  cx_f = new QComboBox(gb_pola);
  cx_f->setObjectName("cx_f");
  cx_f2 = new QComboBox(gb_pola);
  cx_f2->setObjectName("cx_f2");
  ed_sep = new QLineEdit("-", gb_pola);
  ed_sep->setObjectName("ed_sep");
  fp->addRow("Pole 1:", cx_f);
  fp->addRow("Pole 2:", cx_f2);
  fp->addRow("Separator:", ed_sep);
  l->addWidget(gb_pola, 1, 0, 1, 2);

  auto* gb_fmt = new QGroupBox("Format:", this);
  auto* lf = new QGridLayout(gb_fmt);
  rb_f1 = new QRadioButton("etykiety standardowe - wysokość [mm]:", gb_fmt);
  rb_f1->setObjectName("rb_f1");
  rb_f2 = new QRadioButton("etykiety dynamiczne (do podglądu) - rozmiar [px]:", gb_fmt);
  rb_f2->setObjectName("rb_f2");
  cx_size = new QComboBox(gb_fmt);
  cx_size->setObjectName("cx_size");
  // Editable so that a height outside the list can be typed, and so that a saved one can be shown
  // again by setCurrentText below.
  cx_size->setEditable(true);
  cx_size->addItems({"1.5", "1.8", "2.0", "2.5", "3.5", "5.0", "7.0", "10.0", "15.0", "20.0"});
  cx_f_roz = new QSpinBox(gb_fmt);
  cx_f_roz->setObjectName("cx_f_roz");
  cx_f_roz->setRange(1, 200);
  lf->addWidget(rb_f1, 0, 0);
  lf->addWidget(cx_size, 0, 1);
  lf->addWidget(rb_f2, 1, 0);
  lf->addWidget(cx_f_roz, 1, 1);
  l->addWidget(gb_fmt, 2, 0, 1, 2);

  // The two position groups share one place: one is shown for each format.
  gb_polozenie = new QGroupBox("Położenie:", this);
  auto* lp = new QGridLayout(gb_polozenie);
  // The index is the justification code less one. Index 5, "mile", is code 6 and lands in row 1,
  // column 0, the left edge.
  const char* nazwy[9] = {"upri", "upce", "uple", "miri", "mice", "mile", "dori", "doce", "dole"};
  for (int i = 0; i < 9; ++i) {
    polozenie[i] = new QRadioButton(gb_polozenie);
    polozenie[i]->setObjectName(nazwy[i]);
    // Code 1 is up right: the grid's columns run right to left.
    lp->addWidget(polozenie[i], i / 3, 2 - i % 3);
  }
  // Code 5, the centre, is the start. Radio buttons of one parent exclude each other and a click
  // cannot clear the checked one, so BitBtn1Click always finds a code.
  polozenie[4]->setChecked(true);
  gb_pozycja = new QGroupBox("Pozycja etykiety:", this);
  auto* lz = new QGridLayout(gb_pozycja);
  const char* poz[9] = {"UPLEFT",   "UPCENTER",   "UPRIGHT",   "MIDDLELEFT", "MIDDLECENTER",
                        "MIDDLERIGHT", "DOWNLEFT", "DOWNCENTER", "DOWNRIGHT"};
  // Unlike the radio buttons above, these run left to right and several may be checked at once,
  // since each stands for one bit of a mask.
  for (int i = 0; i < 9; ++i) {
    pozycja[i] = new QCheckBox("&" + QString::number(i + 1), gb_pozycja);
    pozycja[i]->setObjectName(QString("chkLabelPosition") + poz[i]);
    lz->addWidget(pozycja[i], i / 3, i % 3);
  }
  auto* miejsce = new QWidget(this);
  auto* lm = new QVBoxLayout(miejsce);
  lm->setContentsMargins(0, 0, 0, 0);
  lm->addWidget(gb_polozenie);
  lm->addWidget(gb_pozycja);
  l->addWidget(miejsce, 3, 0);

  gb_opcje = new QGroupBox("Opcje (dla etykiet dynamicznych):", this);
  auto* lo = new QVBoxLayout(gb_opcje);
  chkLabelPositionFLOW = new QCheckBox("zezwalaj na zmianę pozycji", gb_opcje);
  chkLabelPositionFLOW->setObjectName("chkLabelPositionFLOW");
  cb_alloc = new QCheckBox("nakładanie etykiet", gb_opcje);
  cb_alloc->setObjectName("cb_alloc");
  lo->addWidget(chkLabelPositionFLOW);
  lo->addWidget(cb_alloc);
  lm->addWidget(gb_opcje);

  auto* gb_kol = new QGroupBox("Kolor etykiety:", this);
  auto* fk = new QFormLayout(gb_kol);
  cx_color = new wybor_koloru_opisu(gb_kol);
  cx_color->setObjectName("cx_color");
  cx_colorf = new wybor_koloru_opisu(gb_kol);
  cx_colorf->setObjectName("cx_colorf");
  fk->addRow("Ramka:", cx_color);
  fk->addRow("Czcionka:", cx_colorf);
  l->addWidget(gb_kol, 3, 1, Qt::AlignTop);

  auto* b = new QDialogButtonBox(this);
  btn_del = b->addButton("Usuń etykiety", QDialogButtonBox::ResetRole);
  btn_del->setObjectName("btn_del");
  connect(btn_del, &QPushButton::clicked, this, [this] { btn_delClick(); });
  // The box's accepted signal is not connected, so only BitBtn1Click closes the dialog on OK. Its
  // early returns therefore leave the dialog open for the user to complete the choice.
  connect(b->addButton("OK", QDialogButtonBox::AcceptRole), &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  b->addButton("Anuluj", QDialogButtonBox::RejectRole);
  connect(b, &QDialogButtonBox::rejected, this, &QDialog::reject);
  l->addWidget(b, 4, 0, 1, 2);

  // The settings.
  const auto ini = kit::io::ini_file::load(m_k->dir_user / "opcje.ini");
  // Without a saved entry the dialog starts with standard labels, 1.8 mm high, and 8 px for the
  // dynamic ones.
  const bool standardowe = ini.read_bool("Label", "et", true);
  rb_f1->setChecked(standardowe);
  rb_f2->setChecked(!standardowe);
  cx_f_roz->setValue(ini.read_int("Label", "f_h", 8));
  cx_size->setCurrentText(q(ini.read("Label", "txt_h", "1.8")));
  // One connection serves both formats, because choosing rb_f2 unchecks rb_f1. The direct call
  // after it is needed: the state was set before connecting, so no signal has arranged the groups
  // yet.
  connect(rb_f1, &QRadioButton::toggled, this, [this] { rb_f1Click(); });
  rb_f1Click();
  cx_color->ustaw(opcje_sesji().czytaj(opc::label_r_kolor));

  // The layers: the map's vector layers without its working and redaction layers.
  if (auto* m = mapa()) {
    // Section 0 of the layer's parameters stands for the whole layer here, while BitBtn1Click
    // writes to every section.
    if (auto* w = m->wektorowa(naz_war); w && !naz_war.empty()) {
      kolor_czcionki(*w);
      cb_alloc->setChecked(w->params().at(0).labels.allocator);
      const int bity = pozycje_warstwy(*w);
      for (int i = 0; i < 9; ++i) pozycja[i]->setChecked(bity & bity_pozycji[i]);
      chkLabelPositionFLOW->setChecked(bity & gis::flow);
    }
    for (const auto& n : m->nazwy_warstw({.wektorowe = true}))
      if (!war_systemowa(n.toStdString()) && !wiersz_redakcji(n.toStdString())) cx_war->addItem(n);
  }
  cx_war->setCurrentIndex(naz_war.empty() ? -1 : cx_war->findText(q(naz_war)));
  // The activated signal comes only from the user's picks, not from setCurrentIndex, so the
  // attributes of a preselected layer have to be loaded here.
  if (cx_war->currentIndex() >= 0) zaladuj_atr(cx_war->currentText());
  connect(cx_war, qOverload<int>(&QComboBox::activated), this, [this] { cx_warPropertiesCloseUp(); });
  // Must follow zaladuj_atr, which clears the list and leaves nothing selected. A name that is not
  // among the attributes gives -1, no field.
  cx_f->setCurrentIndex(cx_f->findText(q(m_naz)));
  resize(560, 0);
}

usluga_mapy* Tlabel_map_dlg::mapa() const { return m_k->mapa.frame(); }

// Gives nullptr when there is no map, no chosen layer or no vector layer of that name, so callers
// test it. The layer is found by name on each call and no pointer to it is kept.
gis::vector_layer* Tlabel_map_dlg::warstwa() const {
  auto* m = mapa();
  return m && cx_war->currentIndex() >= 0 ? m->wektorowa(cx_war->currentText().toStdString()) : nullptr;
}

// The option is keyed by the layer's name, as in BitBtn1Click, so each layer remembers its own
// font colour.
void Tlabel_map_dlg::kolor_czcionki(const gis::vector_layer& l) {
  cx_colorf->ustaw(opcje_sesji().czytaj(opc::label_kolor, l.name.toStdString(), kolor_warstwy(l)));
}

void Tlabel_map_dlg::zaladuj_atr(const QString& war) {
  cx_f->clear();
  cx_f2->clear();
  if (!m_k->db) return;
  for (const auto& n : atrybuty_warstwy(*m_k->db, war.toStdString())) {
    cx_f->addItem(q(n));
    cx_f2->addItem(q(n));
  }
  // Adding the first item to an empty combo box selects it. Without this reset OK would take a
  // field the user never picked.
  cx_f->setCurrentIndex(-1);
  cx_f2->setCurrentIndex(-1);
}

// Only the fields and the font colour follow the new layer; positions, overlapping and frame
// colour stay as the dialog shows them.
void Tlabel_map_dlg::cx_warPropertiesCloseUp() {
  if (cx_war->currentIndex() < 0) return;
  zaladuj_atr(cx_war->currentText());
  if (auto* l = warstwa()) kolor_czcionki(*l);
}

void Tlabel_map_dlg::rb_f1Click() {
  gb_polozenie->setVisible(rb_f1->isChecked());
  gb_pozycja->setVisible(!rb_f1->isChecked());
  gb_opcje->setVisible(!rb_f1->isChecked());
}

// The settings are saved before any label is written, so they are kept even when the database
// write fails.
void Tlabel_map_dlg::BitBtn1Click() {
  auto* m = mapa();
  if (cx_war->currentIndex() < 0 || !m || !m_k->db) return;
  // Either field is enough. With only field 2 picked, pole1 stays empty and pole2 carries the
  // name.
  const bool p1 = cx_f->currentIndex() >= 0, p2 = cx_f2->currentIndex() >= 0;
  if (!p1 && !p2) {
    // The dialog's own handler comes first, then the context's, and the message box only when
    // neither is set.
    if (const auto& i = informacja ? informacja : m_k->informacja) i(msg_wybierz_pola);
    else QMessageBox::information(this, tytul, msg_wybierz_pola);
    return;
  }
  const QString war = cx_war->currentText();
  // Loaded afresh and saved whole, so the other entries of the file are written back along with
  // these three.
  auto ini = kit::io::ini_file::load(m_k->dir_user / "opcje.ini");
  ini.write("Label", "et", rb_f1->isChecked() ? "1" : "0");
  ini.write("Label", "f_h", std::to_string(cx_f_roz->value()));
  ini.write("Label", "txt_h", cx_size->currentText().toStdString());
  ini.save(m_k->dir_user / "opcje.ini");
  opcje_sesji().razem(miejsce_opcji::projekt, [&] {
    opcje_sesji().ustaw(opc::label_r_kolor, cx_color->kolor());
    opcje_sesji().ustaw(opc::label_kolor, cx_colorf->kolor(), war.toStdString());
  });
  // Tells that the user confirmed with a layer and a field, not that the labels were written.
  // Deleting does not set it.
  ok = true;

  etykiety_warstwy u;
  u.warstwa = war.toStdString();
  if (p1) u.pole1 = cx_f->currentText().toStdString();
  if (p2) u.pole2 = cx_f2->currentText().toStdString();
  u.separator = ed_sep->text().toStdString();
  u.wysokosc = cx_size->currentText().toStdString();
  u.kolor = cx_colorf->kolor();
  for (int i = 0; i < 9; ++i)
    if (polozenie[i]->isChecked()) u.polozenie = i + 1;
  // A copy of the session's context pointed at the dialog's project, so the session itself is not
  // changed.
  kontekst k = session();
  k.Database = m_k->db;
  wynik_etykiet_warstwy w;
  {
    klepsydra kl;
    // Paired with odblokuj below. A return added between the two would skip the second call.
    m->zablokuj();
    if (rb_f1->isChecked()) {
      w = wstaw_etykiety_standardowe(k, u);
      // The old labels' leader lines went with them.
      for (const auto& n : {etykieta, odnosnik}) {
        m->refresh_layer(n.toStdString(), 0);
        m->wczytaj_styl("Dira", n);
      }
    } else {
      w = wstaw_etykiety_dynamiczne(k, u);
      m->refresh_layer(u.warstwa, 0);
      m->wczytaj_styl("Dira", war);
      // Looked up after the refresh and the style load, so that the dialog's settings go on the
      // layer as those leave it and are not replaced by the stored style.
      if (auto* l = m->wektorowa(u.warstwa)) {
        // Boxes 1 and 3 with moving allowed give flow, up_left and up_right joined in one mask,
        // which the constructor takes apart again.
        int bity = chkLabelPositionFLOW->isChecked() ? gis::flow : 0;
        for (int i = 0; i < 9; ++i)
          if (pozycja[i]->isChecked()) bity |= bity_pozycji[i];
        ustaw_parametry_etykiet(*l, {.kolor = gis::color_from_bgr(cx_color->kolor()) | 0xFF000000u,
                                     .kolor_czcionki = gis::color_from_bgr(cx_colorf->kolor()) | 0xFF000000u,
                                     .rozmiar_pt = cx_f_roz->value(),
                                     .pozycje = bity,
                                     .nakladanie = cb_alloc->isChecked()});
        // Every section is set, so objects drawn by a section other than the default one are
        // labelled too.
        for (size_t i = 0; i < l->params().count(); ++i) {
          auto& e = l->params().at(i).labels;
          // Either field makes a text: field 2 alone labels too.
          e.visible = p1 || p2;
          e.width.set_size_code(-10000);
          e.height.set_size_code(-10000);
        }
        l->cached_paint = false;
      }
    }
    m->odblokuj();
  }
  m->przerysuj();
  // A failed write is only announced; the dialog closes either way.
  if (!w.ok && m_k->toast) m_k->toast("Wystąpił błąd połączenia z bazą danych!");
  accept();
}

// Standard labels are rows, so deleting them asks first. Dynamic ones are merely hidden, with
// their other parameters left in place, so no question is put.
void Tlabel_map_dlg::btn_delClick() {
  auto* m = mapa();
  if (cx_war->currentIndex() < 0 || !m || !m_k->db) return;
  const QString war = cx_war->currentText();
  if (rb_f1->isChecked()) {
    const QString t = q(pytanie_usun_etykiety(war.toStdString()));
    const auto& p = pytanie ? pytanie : m_k->pytanie;
    // Closing the message box without an answer counts as No, because only Yes is compared.
    const bool tak =
        p ? p(t) : QMessageBox::question(this, tytul, t, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    if (tak) {
      kontekst k = session();
      k.Database = m_k->db;
      klepsydra kl;
      m->zablokuj();
      const auto w = usun_etykiety_warstwy(k, war.toStdString());
      // The leader lines go from the map with their labels.
      for (const auto& n : {etykieta, odnosnik}) {
        m->refresh_layer(n.toStdString(), 0);
        m->wczytaj_styl("Dira", n);
      }
      m->odblokuj();
      m->przerysuj();
      if (!w.ok && m_k->toast) m_k->toast("Wystąpił błąd połączenia z bazą danych!");
    }
  } else if (auto* l = warstwa()) {
    for (size_t i = 0; i < l->params().count(); ++i) l->params().at(i).labels.visible = false;
    l->cached_paint = false;
    m->przerysuj();
  }
  // Reached after a No as well: the dialog then closes with the labels kept.
  accept();
}

void dodaj_etykiety_warstwy_menu(QMenu* narzedzia, std::shared_ptr<kontekst_rejestrow> k,
                                 std::function<void()> brak_projektu) {
  const QString podmenu = QStringLiteral("Wstawianie opisów/etykiet do obiektów mapy");
  QMenu* etyk = nullptr;
  // Submenus made by addMenu are direct children of the menu, so a search by caption finds one
  // added earlier and the entry joins it. The caption must match to the letter, or a second
  // submenu appears.
  for (auto* m : narzedzia->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
    if (m->title() == podmenu) etyk = m;
  if (!etyk) {
    etyk = narzedzia->addMenu(podmenu);
    etyk->setObjectName("mnu_tools_etyk");
  }
  QWidget* okno = narzedzia->parentWidget() ? narzedzia->parentWidget()->window() : nullptr;
  // The tools menu is the connection's context, so the handler goes with it, while the captured k
  // keeps the shared context alive. The project is tested at each click, since it may be opened or
  // closed after the menu is built.
  etyk->addAction("Wstaw etykiety dla obiektów z wybranej warstwy", narzedzia, [k, brak_projektu, okno] {
        if (!k->db) {
          if (brak_projektu) brak_projektu();
          return;
        }
        // The dialog lives on the stack, so wykonaj has to be done with it before returning. The
        // empty names open it with no layer or field chosen.
        Tlabel_map_dlg d(k, {}, {}, okno);
        if (k->wykonaj) k->wykonaj(d);
      })->setObjectName("mnu_tools_wstaw_etykiety");
}

}  // namespace dira
