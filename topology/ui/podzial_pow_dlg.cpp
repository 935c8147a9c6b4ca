/*
 * Divides one parcel into two by a required area, previews the cut on a map and saves it. The menu
 * action finds the clicked parcel, sets ido on the dialog and runs it; the first show loads the
 * parcel's shape into m_dz and the selectable points into tpkt. From then on a change of the
 * inputs runs oblicz, which reads the widgets afresh and puts a new result in m_wynik or drops the
 * old one. Saving works from m_dz, m_wynik and the boundary rows of tpkt, then refreshes the main
 * map and the panels. An empty m_dz turns the calculation off, and an empty m_wynik blocks the
 * save.
 */
#include "topology/ui/podzial_pow_dlg.h"

#include "model/czlony_wlasne.h"
#include "model/opcje_wpisy.h"
#include "topology/opcje_wpisy.h"
#include "topology/podzial_pow_zapis.h"
#include "topology/ui/laczenie_dlg.h"
#include "topology/ui/mapa_podgladu.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "common/geometria_plaska.h"
#include "common/json_attr.h"
#include "common/kontekst.h"
#include "common/konwersje.h"
#include "common/ui/rejestr_ramek.h"
#include "kit/gis/topology.h"
#include "kit/gis/ui/viewer.h"
#include "map_service/droga_klikniecia.h"
#include "map_service/usluga_mapy.h"
#include "model/geometria_obj.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/zaznaczenia.h"

namespace dira {

namespace gis = kit::gis;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Areas are kept in square metres and shown in hectares: 12345 m2 is passed on as 1.2345, with 4
// as the precision.
QString ha(double m2) { return q(liczba_txt(m2 / 10000, 4)); }

/// A layer of the window's map holding one shape, with an area colour and a transparency.
std::unique_ptr<gis::vector_layer> warstwa(const char* nazwa, const gis::shape& s, const char* kolor, int przezroczystosc) {
  auto l = std::make_unique<gis::vector_layer>();
  l->name = nazwa;
  l->add_shape(s, false);
  l->params().at(0).area.color.set_text(kolor);
  // The callers give transparency but the layer takes opacity, so 70 becomes 30 and 0 leaves the
  // layer solid.
  l->opacity = 100 - przezroczystosc;
  return l;
}

/// The point `x`, `y` (northing, easting) of a row's geometry, when it has one.
std::optional<std::pair<double, double>> punkt_obj(const kit::db::record& r) {
  // The element at index 2 of each array is read, so both need at least three entries; a shorter
  // one means the row has no usable point.
  const auto x = tablica_obj(r, "X"), y = tablica_obj(r, "Y");
  if (x.size() < 3 || y.size() < 3) return std::nullopt;
  return std::pair{x[2], y[2]};
}

}  // namespace

// Only builds the widgets, defines tpkt and reads the options. The parcel cannot be loaded here
// because ido is set after construction; showEvent does that.
Tpodzial_dz_dlg::Tpodzial_dz_dlg(kontekst_analiz k, QWidget* parent) : QDialog(parent), m_k(std::move(k)) {
  setObjectName("podzial_dz_dlg");
  setWindowTitle(QString::fromUtf8("Podział działki"));
  resize(1280, 760);
  auto* glowny = new QHBoxLayout(this);
  auto* lewa = new QVBoxLayout;
  glowny->addLayout(lewa);

  auto* g_pow = new QGroupBox(QString::fromUtf8("Pow. projektowana [ha]:"));
  auto* l_pow = new QVBoxLayout(g_pow);
  cx_pow = new QDoubleSpinBox;
  cx_pow->setObjectName("cx_pow");
  cx_pow->setDecimals(4);
  cx_pow->setRange(0, 1e7);
  cx_pow->setSingleStep(0.01);
  // With tracking on, valueChanged comes at each keystroke, so the cut is recalculated while the
  // area is still being typed.
  cx_pow->setKeyboardTracking(true);
  cx_odwr = new QCheckBox("odwrotnie");
  cx_odwr->setObjectName("cx_odwr");
  lb_dz = new QLabel;
  lb_dz->setObjectName("lb_dz");
  l_pow->addWidget(cx_pow);
  l_pow->addWidget(cx_odwr);
  l_pow->addWidget(lb_dz);
  lewa->addWidget(g_pow);

  auto* g_linia = new QGroupBox(QString::fromUtf8("Linia podziału:"));
  auto* l_linia = new QVBoxLayout(g_linia);
  cx_linia = new QComboBox;
  cx_linia->setObjectName("cx_linia");
  cx_linia->addItems({QString::fromUtf8("równoległa"), QString::fromUtf8("prostopadła"),
                      QString::fromUtf8("przechodząca przez punkt")});
  lb_1 = new QLabel(QString::fromUtf8("do linii wyznaczonej przez punkty:"));
  lb_1->setObjectName("lb_1");
  l_linia->addWidget(cx_linia);
  l_linia->addWidget(lb_1);
  // setEditable has to come before completer(), since a combo box that is not editable has no
  // completer. NoInsert keeps typed text out of the list, where each item carries a point's id.
  // MatchContains lets "12" find "3127".
  for (QComboBox** c : {&ed_p1, &ed_p2}) {
    *c = new QComboBox;
    (*c)->setObjectName(c == &ed_p1 ? "ed_p1" : "ed_p2");
    (*c)->setEditable(true);
    (*c)->setInsertPolicy(QComboBox::NoInsert);
    (*c)->setMaxVisibleItems(16);
    (*c)->completer()->setFilterMode(Qt::MatchContains);
    (*c)->completer()->setCompletionMode(QCompleter::PopupCompletion);
    l_linia->addWidget(*c);
  }
  lewa->addWidget(g_linia);

  auto* g_wynik = new QGroupBox(QString::fromUtf8("Wynik:"));
  auto* l_wynik = new QVBoxLayout(g_wynik);
  lb_dz1 = new QLabel(QString::fromUtf8("Działka 1:"));
  lb_dz1->setObjectName("lb_dz1");
  lb_dz1->setStyleSheet("background-color: #ffc0c0; color: black; padding: 3px;");
  lb_dz2 = new QLabel(QString::fromUtf8("Działka 2:"));
  lb_dz2->setObjectName("lb_dz2");
  lb_dz2->setStyleSheet("background-color: #c0c0ff; color: black; padding: 3px;");
  l_wynik->addWidget(lb_dz1);
  l_wynik->addWidget(lb_dz2);
  lewa->addWidget(g_wynik);

  cx_del = new QCheckBox(QString::fromUtf8("przy zapisie usuń dzieloną działkę "));
  cx_del->setObjectName("cx_del");
  cx_del->setChecked(true);
  cx_zaok = new QCheckBox(QString::fromUtf8("zaokrąglij współrzędne nowych punktów do 1 cm"));
  cx_zaok->setObjectName("cx_zaok");
  cx_zaok->setChecked(true);
  // The long caption in two lines, so that the window keeps its map wide.
  cx_pkt_uz = new QCheckBox(QString::fromUtf8("dodaj nowe punkty załamań do konturów użytków i klasyfikacji\n(jeśli ich "
                                              "granice pokrywały się z granicami dzielonych działek)"));
  cx_pkt_uz->setObjectName("cx_pkt_uz");
  cx_pkt_uz->setChecked(true);
  for (QCheckBox* c : {cx_del, cx_zaok, cx_pkt_uz}) lewa->addWidget(c);
  auto* g_roz = new QGroupBox(QString::fromUtf8("Rozliczanie przez odjęcie:"));
  auto* l_roz = new QVBoxLayout(g_roz);
  cx_roz_kl_33 = new QCheckBox(QString::fromUtf8("rozliczaj przez odjęcię"));
  cx_roz_kl_33->setObjectName("cx_roz_kl_33");
  l_roz->addWidget(cx_roz_kl_33);
  l_roz->addWidget(new QLabel(QString::fromUtf8("Rozliczenie klasoużytków:")));
  cx_kl_odjecie = new QComboBox;
  cx_kl_odjecie->setObjectName("cx_kl_odjecie");
  cx_kl_odjecie->addItems({"rozlicz matematycznie", QString::fromUtf8("wykonaj odjęcie")});
  l_roz->addWidget(cx_kl_odjecie);
  lewa->addWidget(g_roz);
  lewa->addStretch(1);

  auto* przyciski = new QHBoxLayout;
  BitBtn1 = new QPushButton(QString::fromUtf8("Zapisz podział"));
  BitBtn1->setObjectName("BitBtn1");
  BitBtn2 = new QPushButton("Anuluj");
  BitBtn2->setObjectName("BitBtn2");
  btn_help = new QPushButton("Pomoc");
  btn_help->setObjectName("btn_help");
  przyciski->addWidget(BitBtn1);
  przyciski->addWidget(BitBtn2);
  przyciski->addWidget(btn_help);
  lewa->addLayout(przyciski);

  auto* prawa = new QVBoxLayout;
  glowny->addLayout(prawa, 1);
  {
    const auto m = nowa_mapa_z_powiekszeniem(this, *prawa, 480);
    gis1 = m.mapa, btn_zoomin = m.zoomin, btn_zoomout = m.zoomout;
  }

  using kit::mem::ftype;
  // punkty tells the two sources of rows apart: 0 is a boundary point of the parcel, 1 a point of
  // the layer "Punkty". x is the northing and y the easting, and both stay null for a row without
  // geometry.
  tpkt.define({{"id", ftype::int64}, {"punkty", ftype::int32}, {"nr", ftype::text, 50}, {"x", ftype::float64},
               {"y", ftype::float64}});
  tpkt.create();

  // The save goes through a replaceable function; its result decides whether BitBtn1Click closes
  // the dialog.
  zapisz = [](Tpodzial_dz_dlg& d) { return d.zapisz_wynik(); };
  komunikat = [this](const QString& t) {
    if (m_k.komunikat) m_k.komunikat(t, true);
  };

  // Options shared with the other divisions and the change lists.
  const kontekst pk = m_projekt();
  const magazyn_opcji& o = opcje_albo_brak(pk.opcje);
  cx_roz_kl_33->setChecked(o.czytaj(opc::podzial_roz_kl33));
  // The choice is stored per user. The clamp keeps a stored number within the two items of the
  // list, so 5 would select item 1.
  cx_kl_odjecie->setCurrentIndex(std::clamp(o.czytaj(opc::rap_wzde_kl_odjecie, std::to_string(pk.akt_user_id)), 0, 1));

  // Connected after the initial values are set, so that filling in the widgets does not start a
  // calculation.
  connect(cx_pow, &QDoubleSpinBox::valueChanged, this, [this] { oblicz(); });
  connect(cx_odwr, &QCheckBox::toggled, this, [this] { oblicz(); });
  connect(cx_del, &QCheckBox::toggled, this, [this] { oblicz(); });
  // Index 2 is the line through a point, which needs one point: the second box is disabled and
  // oblicz leaves it out as well.
  connect(cx_linia, &QComboBox::currentIndexChanged, this, [this](int i) {
    lb_1->setText(i == 2 ? QString::fromUtf8("punkt:") : QString::fromUtf8("do linii wyznaczonej przez punkty:"));
    ed_p2->setEnabled(i != 2);
    oblicz();
  });
  for (QComboBox* c : {ed_p1, ed_p2}) connect(c, &QComboBox::currentIndexChanged, this, [this] { oblicz(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  connect(btn_help, &QPushButton::clicked, this, [this] { btn_helpClick(); });
}

Tpodzial_dz_dlg::~Tpodzial_dz_dlg() = default;

kontekst Tpodzial_dz_dlg::m_projekt() const { return m_k.projekt ? m_k.projekt() : kontekst{}; }

// A window can be shown more than once, and a second load would clear the points chosen and the
// result, hence the flag.
void Tpodzial_dz_dlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!m_zaladowany) zaladuj();
}

// Resets the state, reads the parcel, fills tpkt with boundary points and then survey points, and
// offers both in the two boxes. The flag is set first, so a load that ends early is not tried
// again at the next show; m_dz is then empty and oblicz does nothing.
void Tpodzial_dz_dlg::zaladuj() {
  m_zaladowany = true;
  gis1->lock();
  gis1->scene().close();
  gis1->unlock();
  m_dz.reset();
  m_wynik.reset();
  tpkt.empty();
  for (QComboBox* c : {ed_p1, ed_p2}) {
    // Clearing the box would emit currentIndexChanged and start oblicz in the middle of the load.
    const QSignalBlocker b(c);
    c->clear();
  }
  const kontekst pk = m_projekt();
  if (!pk.Database || ido <= 0) return;
  auto* db = pk.Database;
  const auto row = db->retrieve("Obj", ido);
  if (!row) return;
  m_dz = obj_to_shp(*row);
  // Only a polygon can be divided; for another shape m_dz is emptied so that the rest of the
  // dialog sees no parcel.
  if (!m_dz || m_dz->type() != gis::shape_type::polygon) {
    m_dz.reset();
    return;
  }
  gis::topology topo;
  // The shape is replaced only when the repair returns one; otherwise the one read from the
  // database stays.
  if (topo.check(*m_dz) != gis::check_result::ok)
    if (auto f = topo.fix(*m_dz)) m_dz = std::move(f);
  // Held until the layers, tpkt and both boxes are filled. No return stands between here and the
  // unlock, and one added there would have to unlock first.
  gis1->lock();
  gis1->scene().add(warstwa("dz", *m_dz, "ARGB:FFD3D3D3", 0));

  // The object's boundary points, found without marking anything: the marks of the other
  // objects are the surveyor's.
  const kodek_obj& kod = kodek(pk);
  // Adds one row to tpkt. Without a point in the geometry x and y are not set, and the readers of
  // the table test x for null before using the coordinates.
  const auto dopisz = [&](const kit::db::record& r, int punkty, const std::string& nr) {
    tpkt.append();
    tpkt.set("id", kit::value{r.id});
    tpkt.set("punkty", kit::value{int64_t{punkty}});
    tpkt.set("nr", kit::value{nr});
    if (const auto p = punkt_obj(r)) {
      tpkt.set("x", kit::value{p->first});
      tpkt.set("y", kit::value{p->second});
    }
    tpkt.post();
  };
  for (int64_t id : pkt_gran_obj(*db, pk.mapa, ido))
    if (const auto r = db->retrieve("Obj", id, "id,attr,x,y")) {
      const auto a = kol_json(*r, "Attr");
      dopisz(*r, 0, kod.txt(a ? &*a : nullptr, czlon_rej::id_punktu));
    }
  // A marker for each vertex of the parcel, labelled with the number of the boundary point that
  // lies there.
  auto pkt = std::make_unique<gis::vector_layer>();
  pkt->name = "pkt";
  pkt->add_field("n", gis::field_type::text, 50);
  for (int c = 0; c < m_dz->part_count(); ++c)
    for (int i = 0; i < m_dz->part_size(c); ++i) {
      // Map points hold the easting in x and the northing in y, the reverse of tpkt, so v.y is
      // compared with the column x and v.x with y. The first boundary row that matches gives the
      // number; a vertex without a match gets an empty label.
      const gis::point v = m_dz->get_point(c, i);
      std::string n;
      for (bool ok = tpkt.first(); ok; ok = tpkt.next())
        if (int_or0(tpkt.get("punkty")) == 0 && !kit::is_null(tpkt.get("x")) &&
            pkt_rowne(var_float(tpkt.get("x")), var_float(tpkt.get("y")), v.y, v.x)) {
          n = var_txt(tpkt.get("nr"));
          break;
        }
      auto* s = pkt->create_shape(gis::shape_type::point);
      s->add_part();
      s->add_point(v);
      s->set_field("n", kit::value{n});
    }
  for (size_t i = 0; i < pkt->params().count(); ++i) {
    auto& sp = pkt->params().at(i);
    sp.marker.color.set_text("ARGB:FF808080");
    sp.marker.outline_color.set_text("ARGB:FF808080");
    sp.marker.size.set_text("SIZE:60 twips");
    sp.labels.field = "n";
    sp.labels.value = "{n}";
    sp.labels.visible = true;
    sp.labels.font_color.set_text("ARGB:FF696969");
    sp.labels.font_size.set_text("SIZE:10 px");
    sp.labels.pattern.set_text("STOCK:CLEAR");
    sp.labels.position.set_text(gis::label_positions_text(gis::up_right));
  }
  gis1->scene().add(std::move(pkt));

  // The survey points of the layer "Punkty".
  {
    // These rows come after the boundary points in tpkt, and the vertex labels above are already
    // made, so they do not affect the labels.
    auto kursor = db->fill_prepare("Obj", "typ=?", {std::string("Punkty")}, "id,attr,x,y");
    kit::db::record r;
    while (kursor.fill_one(r)) {
      const auto a = kol_json(r, "Attr");
      dopisz(r, 1, json_txt(czl::numer, a ? &*a : nullptr));
    }
  }
  for (bool ok = tpkt.first(); ok; ok = tpkt.next()) {
    const QString nr = q(var_txt(tpkt.get("nr")));
    // The id goes into the item as its data, because numbers may repeat or be empty and cannot
    // identify a point.
    const auto id = static_cast<qlonglong>(int_or0(tpkt.get("id")));
    for (QComboBox* c : {ed_p1, ed_p2}) {
      const QSignalBlocker b(c);
      c->addItem(nr, id);
    }
  }
  // Qt makes the first item added to an empty box the current one. Resetting to -1 leaves no point
  // chosen until the user picks one.
  for (QComboBox* c : {ed_p1, ed_p2}) {
    const QSignalBlocker b(c);
    c->setCurrentIndex(-1);
  }
  gis1->unlock();
  gis1->zoom_to_full();
  lb_dz->setText(QString::fromUtf8("Pow. działki: ") + ha(pole_podzialu(*m_dz, std::to_string(
                                                                       opcje_albo_brak(pk.opcje).czytaj_liczbe(opc::epsg)))) +
                 " ha");
}

// The point chosen in the box, or nothing. In an editable box the index can stay on the old item
// while the user types: with "12" chosen and "125" typed the texts differ, so the old point is not
// used by mistake.
std::optional<gis::point> Tpodzial_dz_dlg::punkt(QComboBox* c) const {
  if (c->currentIndex() < 0 || c->currentText() != c->itemText(c->currentIndex())) return std::nullopt;
  const auto id = c->currentData().toLongLong();
  // Searching moves the table's current row, which is why the const is cast away. Do not call this
  // from inside a loop over tpkt.
  auto& t = const_cast<kit::mem::table&>(tpkt);
  for (bool ok = t.first(); ok; ok = t.next())
    if (int_or0(t.get("id")) == id) {
      if (kit::is_null(t.get("x"))) return std::nullopt;
      // Back to map order: the easting from column y becomes the point's x, the northing its y.
      return gis::point{var_float(t.get("y")), var_float(t.get("x"))};
    }
  return std::nullopt;
}

// Gathers the inputs into a task, has the cut calculated and brings the map and m_wynik into line
// with the answer. Missing points are passed on as empty and left to the calculation to judge.
void Tpodzial_dz_dlg::oblicz() {
  if (!m_dz) return;
  zadanie_podzialu_pow z;
  z.pow_ha = cx_pow->value();
  z.odwrotnie = cx_odwr->isChecked();
  // The order of the items in cx_linia must match the values of the enum, because the index is
  // cast directly. An index of -1 becomes 0.
  z.linia = static_cast<linia_podzialu_pow>(std::clamp(cx_linia->currentIndex(), 0, 2));
  z.p1 = punkt(ed_p1);
  if (z.linia != linia_podzialu_pow::przez_punkt) z.p2 = punkt(ed_p2);
  const int epsg = opcje_albo_brak(m_projekt().opcje).czytaj_liczbe(opc::epsg);
  if (epsg > 0) z.epsg = std::to_string(epsg);
  gis::topology topo;
  auto w = podziel_na_powierzchnie(*m_dz, z, topo);
  gis1->lock();
  // The old "k" is removed before the new one is added, so they do not pile up with each change of
  // input. If there is also a result, pokaz_wynik takes the layer off again, so the outline stays
  // visible only while there is no cut to show.
  if (w.kwadrat) {
    gis1->scene().remove(u"k");
    auto k = warstwa("k", *w.kwadrat, "ARGB:FFFF0000", 70);
    k->params().at(0).area.pattern.set_text("STOCK:CLEAR");
    k->params().at(0).area.outline_color.set_text("ARGB:FFFF0000");
    gis1->scene().add(std::move(k));
  }
  if (w.wynik) {
    m_wynik = std::move(w.wynik);
    pokaz_wynik();
  } else if (w.stan == stan_podzialu_pow::nieosiagalna || m_wynik) {
    // The earlier result no longer answers the inputs: it must not stay to be saved.
    usun_wynik();
  }
  gis1->unlock();
  gis1->invalidate_whole_map();
}

// Drops the result together with its layers and captions, so that the screen and the save agree.
// Changes the scene without locking the map itself; oblicz holds the lock.
void Tpodzial_dz_dlg::usun_wynik() {
  m_wynik.reset();
  for (const char16_t* l : {u"p1", u"p2"}) gis1->scene().remove(l);
  lb_dz1->setText(QString::fromUtf8("Działka 1:"));
  lb_dz2->setText(QString::fromUtf8("Działka 2:"));
}

// Needs m_wynik to be set. The layers of the previous result go first, then the two parts are
// added half transparent in the colours that match the captions beside the map, red for the first
// and blue for the second.
void Tpodzial_dz_dlg::pokaz_wynik() {
  for (const char16_t* l : {u"k", u"p1", u"p2"}) gis1->scene().remove(l);
  gis1->scene().add(warstwa("p1", *m_wynik->czesc1, "ARGB:FFFF0000", 50));
  gis1->scene().add(warstwa("p2", *m_wynik->czesc2, "ARGB:FF0000FF", 50));
  gis1->zoom_to_full();
  lb_dz1->setText(QString::fromUtf8("Działka 1: ") + ha(m_wynik->pow1) + " ha");
  lb_dz2->setText(QString::fromUtf8("Działka 2: ") + ha(m_wynik->pow2) + " ha");
}

void Tpodzial_dz_dlg::BitBtn1Click() {
  if (!m_wynik) {
    komunikat(QString::fromUtf8("Brak działek do zapisu!"));
    return;
  }
  // The dialog closes only after a successful save; after a failure it stays open with the result
  // still there for another try.
  if (zapisz && zapisz(*this)) accept();
}

// Collects the boundary points and the options, saves the two parts, and on success remembers the
// chosen method and refreshes the main window. Returns false, with nothing refreshed, when there
// is no result or the save did not go through.
bool Tpodzial_dz_dlg::zapisz_wynik() {
  if (!m_wynik || !m_dz) return false;
  const kontekst pk = m_projekt();
  std::vector<punkt_dzielonej> punkty;
  // Survey points of the layer "Punkty" served only to define the line, so just the boundary rows
  // that have coordinates are handed to the save.
  for (bool ok = tpkt.first(); ok; ok = tpkt.next())
    if (int_or0(tpkt.get("punkty")) == 0 && !kit::is_null(tpkt.get("x")))
      punkty.push_back({int_or0(tpkt.get("id")), var_txt(tpkt.get("nr")), var_float(tpkt.get("x")), var_float(tpkt.get("y"))});
  opcje_zapisu_podzialu_pow o;
  o.usun = cx_del->isChecked();
  o.zaok = cx_zaok->isChecked();
  o.pkt_uz = cx_pkt_uz->isChecked();
  o.roz_kl_33 = cx_roz_kl_33->isChecked();
  // Index 1 is the item "wykonaj odjęcie"; the mathematical settlement at index 0 gives false.
  o.odjecie = cx_kl_odjecie->currentIndex() == 1;
  if (const int epsg = opcje_albo_brak(pk.opcje).czytaj_liczbe(opc::epsg); epsg > 0) o.epsg = std::to_string(epsg);
  wynik_zapisu_podzialu_pow w;
  {
    // Qt keeps override cursors on a stack, so each set needs its restore, or the wait cursor
    // would stay on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    w = zapisz_podzial_pow(pk, ido, *m_dz, *m_wynik->czesc1, *m_wynik->czesc2, punkty, o);
    QApplication::restoreOverrideCursor();
  }
  if (!w.zapisano) {
    komunikat(QString::fromUtf8(msg_zapis_podzialu_nieudany));
    return false;
  }
  if (pk.opcje) {
    const std::string uid = std::to_string(pk.akt_user_id);
    // Written only when it differs from the stored value, under the same user id as it is read in
    // the constructor.
    if (pk.opcje->czytaj(opc::rap_wzde_kl_odjecie, uid) != cx_kl_odjecie->currentIndex())
      pk.opcje->ustaw(opc::rap_wzde_kl_odjecie, cx_kl_odjecie->currentIndex(), uid);
  }
  if (usluga_mapy* f = m_k.mapa ? m_k.mapa() : nullptr) {
    // The names of the changed layers are joined with "|". For "A||B" the loop refreshes A, skips
    // the empty piece, then refreshes B and stops when no separator is left.
    std::string_view reszta = w.warstwy;
    while (!reszta.empty()) {
      const auto p = reszta.find('|');
      if (const auto c = reszta.substr(0, p); !c.empty()) f->refresh_layer(c, 0);
      if (p == std::string_view::npos) break;
      reszta.remove_prefix(p + 1);
    }
    if (o.pkt_uz)
      for (std::string_view c : {"EGB_KonturUzytkuGruntowego", "EGB_KonturKlasyfikacyjny"}) f->refresh_layer(c, 0);
    f->wczytaj_styl("Dira");
    f->przerysuj();
    // The parcel list is reloaded before the jump, since the new parcel is not in it until then. A
    // closed list is left alone.
    if (auto* lista = f->panele().dzialki; lista && lista->otwarta()) {
      lista->zaladuj();
      if (!w.nowe_dzialki.empty()) lista->przejdz_do(w.nowe_dzialki.back());
    }
  }
  // The new corners are survey points too: the points tab lists them.
  if (m_k.zaladuj_liste && !w.nowe_punkty.empty()) m_k.zaladuj_liste("fpkt");
  // The data panels show the second new parcel in place of the divided one, which may be gone.
  if (m_k.pokaz_dane && !w.nowe_dzialki.empty()) m_k.pokaz_dane(w.nowe_dzialki.back());
  return true;
}

void Tpodzial_dz_dlg::btn_helpClick() {
  QString adres = m_k.adres_pomocy;
  if (adres.isEmpty()) return;
  // The path added below starts with a slash, so one at the end of the base address is cut off to
  // avoid a double one.
  if (adres.endsWith('/')) adres.chop(1);
  QDesktopServices::openUrl(QUrl(adres + "/opis-programu/narzedzia/podzial-dzialki-na-zadana-powierzchnie"));
}

// The parcel meant by the last click on the main map. A shape clicked on the parcel layer is
// returned as it is; for another layer the parcel under the click is looked up. Gives nullptr when
// nothing was clicked, there is no parcel layer or no parcel contains the place.
gis::shape* dzialka_kliknieta(usluga_mapy& mapa) {
  const auto k = mapa.klikniety();
  gis::shape* s = mapa.ksztalt_klikniety();
  if (!k || !s) return nullptr;
  static constexpr std::string_view klasa = "EGB_DzialkaEwidencyjna";
  if (k->warstwa.compare(QLatin1String(klasa.data(), static_cast<qsizetype>(klasa.size())), Qt::CaseInsensitive) == 0)
    return s;
  auto* dzialki = mapa.wektorowa(klasa);
  if (!dzialki) return nullptr;
  gis::shape wskazanie(gis::shape_type::point);
  if (k->punkt) {
    wskazanie.add_part();
    wskazanie.add_point(*k->punkt);
  }
  // The exact place of the click is preferred, because a clicked shape such as a long line may
  // reach beyond one parcel. Without it the whole shape has to lie inside the parcel.
  const gis::shape& szukany = k->punkt ? wskazanie : *s;
  // The query narrows the search by bounding box, and contains decides, as the boxes of
  // neighbouring parcels can overlap. The first parcel that passes is taken.
  for (gis::shape* d : dzialki->query({.box = szukany.bounds()}))
    if (d->type() == gis::shape_type::polygon && d->contains(szukany)) return d;
  return nullptr;
}

void dodaj_podzial_na_powierzchnie(rejestr_ramek& ramki, kontekst_analiz k) {
  QMenu* podzialy = menu_podzialow(ramki);
  if (!podzialy) return;
  // The window the menu bar sits in, not the popup menu, is the dialog's parent.
  QWidget* nad = podzialy->parentWidget() ? podzialy->parentWidget()->parentWidget() : nullptr;
  QWidget* okno = nad ? nad->window() : nullptr;
  auto* a = podzialy->addAction(QString::fromUtf8("Podział na zadaną powierzchnię"));
  a->setObjectName("mnu_podziale_dz_na_pow");
  // The context is captured by value because the action outlives this function. Two cases are told
  // apart for the user: nothing clicked, and a click with no parcel under it.
  QObject::connect(a, &QAction::triggered, podzialy, [k, okno] {
    usluga_mapy* f = k.mapa ? k.mapa() : nullptr;
    if (!f || !f->ksztalt_klikniety()) {
      if (k.komunikat) k.komunikat(QString::fromUtf8(msg_zaznacz_obiekt_podzialu), true);
      return;
    }
    gis::shape* s = dzialka_kliknieta(*f);
    if (!s) {
      if (k.komunikat) k.komunikat(QString::fromUtf8(msg_brak_dzialki_podzialu), true);
      return;
    }
    Tpodzial_dz_dlg d(k, okno);
    // Must be set before exec, since the first show loads the parcel by this id. A shape without
    // an id gives 0, which zaladuj treats as no parcel.
    d.ido = int_or0(s->get_field("id_obj"));
    d.exec();
  });
  const auto dostepne = [k] { return k.projekt && k.projekt().Database != nullptr; };
  a->setEnabled(dostepne());
  // The project can be opened or closed after the menu is built, so availability is checked again
  // each time the menu opens.
  QObject::connect(podzialy, &QMenu::aboutToShow, a, [a, dostepne] { a->setEnabled(dostepne()); });
}

}  // namespace dira
