/*
 * Creates map layers from criteria picked in two dialogs, one for boundary points and one for
 * marking parcel boundaries. Each dialog turns its controls into criteria, derives the layer name
 * from them and gives pokaz_warstwe two steps: one that writes the layer to the project and one
 * that styles it. The outcome arrives through a captured variable while pokaz_warstwe runs, so it
 * is checked only afterwards, and ok is set just before accept. dodaj_warstwy_kryteriow puts both
 * dialogs behind menu actions that need an open project database.
 */
#include "map/ui/warstwy_kryteriow_ui.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "kit/gis/layer.h"
#include "map/opcje_wpisy.h"
#include "map/oznaczenie_granic.h"
#include "map/punkty_kryteriow.h"
#include "common/ui/wybor_koloru.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "model/zaznaczenia.h"

namespace dira {

namespace gis = kit::gis;

namespace {

const char* const tytul = "DIRA.k5";
const char* const msg_nieudane = "Nie udało się utworzyć warstwy - projekt pozostał bez zmian.";

QString q(const std::string& s) { return QString::fromStdString(s); }

QComboBox* lista(QWidget* p, const char* nazwa, const QStringList& pozycje) {
  auto* c = new QComboBox(p);
  c->setObjectName(nazwa);
  c->addItems(pozycje);
  c->setCurrentIndex(0);
  return c;
}

// Works on a copy of the session's context, so pointing Database at the map's own project leaves
// the session itself unchanged.
kontekst kontekst_mapy(Tgis_frame& f) {
  kontekst k = session();
  k.Database = f.mapa().db_map;
  return k;
}

// Gives nullptr for a missing layer and for one that is not a vector layer; the is_vector test is
// what makes the static_cast valid.
gis::vector_layer* wektorowa(Tgis_frame& f, const QString& nazwa) {
  auto* l = f.widgety().GIS->scene().get(nazwa);
  return l && l->is_vector() ? static_cast<gis::vector_layer*>(l) : nullptr;
}

/// The layer `nazwa` of the map reloaded from the project and put just above the bottom; `wyglad`
/// styles its last section. The old layer leaves the viewer first.
void pokaz_warstwe(Tgis_frame& f, const QString& nazwa, const std::function<void(gis::vector_layer&)>& wyglad,
                   const std::function<void()>& uruchom) {
  // The lock spans removal, creation, reloading and styling, and the repaint is asked for only
  // after the unlock.
  f.widgety().GIS->lock();
  if (wektorowa(f, nazwa)) f.mapa().usun_warstwe(nazwa);
  uruchom();
  // Reads back what uruchom wrote, so it has to follow it. It runs whatever uruchom achieved,
  // since the result is not known here; if no such vector layer turns up, styling is skipped.
  f.refresh_layer(nazwa.toStdString(), 0);
  if (auto* l = wektorowa(f, nazwa)) {
    l->z_order = 1;
    l->cached_paint = false;
    wyglad(*l);
    f.mapa().styl_wybrany(nazwa);
  }
  f.widgety().GIS->unlock();
  f.przerysuj();
}

// OK only runs the callback and does not close the dialog; the callback calls accept itself once
// the work succeeded. That is why a missing criterion or a failure leaves the dialog open.
QDialogButtonBox* przyciski(QDialog* d, const std::function<void()>& ok) {
  auto* b = new QDialogButtonBox(d);
  QObject::connect(b->addButton("OK", QDialogButtonBox::AcceptRole), &QPushButton::clicked, d, ok);
  b->addButton("Anuluj", QDialogButtonBox::RejectRole);
  QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return b;
}

}  // namespace

// ---------------------------------------------------------------- boundary-point criteria

Tpkt_gra_war_dlg::Tpkt_gra_war_dlg(Tgis_frame& f, QWidget* parent) : QDialog(parent), m_f(f) {
  setWindowTitle("Punkty graniczne");
  setObjectName("Tpkt_gra_war_dlg");
  auto* l = new QVBoxLayout(this);
  auto* gb = new QGroupBox("Kryterium filtrowania punktów granicznych:", this);
  auto* fl = new QFormLayout(gb);
  // The position in each list is the criterion's value, with 0 standing for "wszystkie", so the
  // entries must not be reordered or inserted in between.
  cx_isd1 = lista(gb, "cx_isd1", {"wszystkie", "1- spełnia", "2- nie spełnia"});
  cx_spd1 = lista(gb, "cx_spd1", {"wszystkie", "1-ustalony", "2- nieustalony"});
  cx_stb1 = lista(gb, "cx_stb1",
                  {"wszystkie", "1-brak informacji", "2-niestabilizowany", "3-znak naziemny", "4-naziemny i podziemny",
                   "5-znak podziemny", "6-szczegół terenowy I gr. dokł."});
  fl->addRow("Spełnienie warunków dok. (ISD):", cx_isd1);
  fl->addRow("Sposób pozyskania (SPD):", cx_spd1);
  fl->addRow("Rodzaj stabilizacji (STB):", cx_stb1);
  l->addWidget(gb);
  auto* gk = new QGroupBox("Kolor punktów na nowej warstwie:", this);
  cx_kolor = new wybor_koloru_opisu(gk);
  cx_kolor->setObjectName("cx_kolor");
  // The picker's value is later read as blue-green-red, so 0x0000FF is red, not blue.
  cx_kolor->ustaw(0x0000FF);
  (new QVBoxLayout(gk))->addWidget(cx_kolor);
  l->addWidget(gk);
  l->addWidget(przyciski(this, [this] { BitBtn1Click(); }));
  // Height 0 is below what the layout needs, so Qt raises it to the smallest height that fits.
  resize(420, 0);
}

void Tpkt_gra_war_dlg::BitBtn1Click() {
  // Indices 1, 0 and 2, for example, mean ISD fulfilled, any SPD, and STB "2-niestabilizowany".
  const kryteria_punktow kr{cx_isd1->currentIndex(), cx_spd1->currentIndex(), cx_stb1->currentIndex()};
  nazwa_war = q(nazwa_warstwy_punktow(kr));
  // An empty name is taken to mean that no criterion was chosen; the dialog stays open for another
  // try.
  if (nazwa_war.isEmpty()) {
    if (informacja) informacja(msg_brak_kryteriow);
    else toast(msg_brak_kryteriow);
    return;
  }
  if (!m_f.mapa().db_map) return;
  wynik_punktow_kryteriow w;
  {
    klepsydra kl;
    // The option is stored in units of ten twips: a value of 8 gives "SIZE:80 twips", which is 4
    // points.
    const int rozmiar = 10 * opcje_sesji().czytaj(opc::punkty_size);
    // Setting the top byte to FF makes the colour fully opaque.
    const uint32_t kolor = gis::color_from_bgr(cx_kolor->kolor()) | 0xFF000000u;
    pokaz_warstwe(
        m_f, nazwa_war,
        [&](gis::vector_layer& l) {
          auto& s = l.params().last();
          s.marker.style.set_text("STOCK:CIRCLE");
          s.marker.color.set_color(kolor);
          s.marker.size.set_text("SIZE:" + std::to_string(rozmiar) + " twips");
        },
        [&] { w = utworz_warstwe_punktow(kontekst_mapy(m_f), kr); });
  }
  if (!w.ok) {
    QMessageBox::warning(this, tytul, msg_nieudane);
    return;
  }
  ok = true;
  accept();
}

// ---------------------------------------------------------------- boundary marking

Tgranice_dlg::Tgranice_dlg(Tgis_frame& f, QString pomoc, QWidget* parent)
    : QDialog(parent), m_f(f), m_pomoc(std::move(pomoc)) {
  setWindowTitle("Oznaczenie granic działek");
  setObjectName("Tgranice_dlg");
  auto* l = new QVBoxLayout(this);
  auto* gk = new QGroupBox("Kryterium", this);
  auto* lk = new QVBoxLayout(gk);
  lk->addWidget(new QLabel("ISD - spełnienie warunków dokładnościowych", gk));
  lk->addWidget(new QLabel("SPD sposób pozyskania ", gk));
  cx_1 = new QComboBox(gk);
  cx_1->setObjectName("cx_1");
  // The index in this list becomes u.kryterium and is also saved in the options, so a changed
  // order would give saved choices another meaning.
  for (const auto& k : kryteria_granic()) cx_1->addItem(q(k));
  lk->addWidget(cx_1);
  l->addWidget(gk);
  auto* gz = new QGroupBox("Zakres", this);
  auto* lz = new QVBoxLayout(gz);
  // Sharing the parent gz makes the buttons exclusive, so checking one unchecks the others.
  const auto radio = [&](const char* t, const char* n) {
    auto* r = new QRadioButton(QString::fromUtf8(t), gz);
    r->setObjectName(n);
    lz->addWidget(r);
    return r;
  };
  rb_all = radio("wszystkie działki", "rb_all");
  rb_zaz = radio("zaznaczone działki", "rb_zaz");
  rb_przec = radio("działki przecinające się z zaznaczonym na mapie obiektem", "rb_przec");
  rb_gra = radio("odcinki granic przecinające się z zaznaczonym na mapie obiektem", "rb_gra");
  rb_all->setChecked(true);
  l->addWidget(gz);
  auto* gc = new QGroupBox("Kolor:", this);
  cx_kolor = new wybor_koloru_opisu(gc);
  cx_kolor->setObjectName("cx_kolor");
  cx_kolor->ustaw(0x0000FF);
  (new QVBoxLayout(gc))->addWidget(cx_kolor);
  l->addWidget(gc);
  auto* b = przyciski(this, [this] { BitBtn1Click(); });
  auto* help = b->addButton("Pomoc", QDialogButtonBox::HelpRole);
  help->setObjectName("btn_help");
  help->setEnabled(!adres_pomocy().isEmpty());
  connect(help, &QPushButton::clicked, this, [this] { QDesktopServices::openUrl(QUrl(adres_pomocy())); });
  l->addWidget(b);

  const auto& o = opcje_sesji();
  const int kat = o.czytaj(opc::granice_kat);
  // A saved index outside the list is ignored and the first criterion stays selected.
  if (kat >= 0 && kat < cx_1->count()) cx_1->setCurrentIndex(kat);
  // The numbers are those BitBtn1Click saves; another value leaves "wszystkie działki", checked
  // above.
  switch (o.czytaj(opc::granice_all_int)) {
    case 1: rb_all->setChecked(true); break;
    case 2: rb_zaz->setChecked(true); break;
    case 3: rb_przec->setChecked(true); break;
    case 4: rb_gra->setChecked(true); break;
    default: break;
  }
  resize(460, 0);
}

// Adds a slash only where the base lacks one, so a base with or without it gives the same address.
// An empty base gives an empty address, which disables the help button.
QString Tgranice_dlg::adres_pomocy() const {
  if (m_pomoc.isEmpty()) return {};
  return m_pomoc + (m_pomoc.endsWith('/') ? "" : "/") + "oznaczenie-granic-dzialek";
}

void Tgranice_dlg::BitBtn1Click() {
  if (!m_f.mapa().db_map) return;
  oznaczenie_granic u;
  u.kryterium = cx_1->currentIndex();
  u.kolor = cx_kolor->kolor();
  // These numbers serve both as values of zakres_granic and as the saved option, so they must
  // agree with the enum and with the switch in the constructor.
  const int zakres = rb_zaz->isChecked() ? 2 : rb_przec->isChecked() ? 3 : rb_gra->isChecked() ? 4 : 1;
  u.zakres = static_cast<zakres_granic>(zakres);
  if (u.zakres == zakres_granic::zaznaczone) u.zaznaczone = zaznaczone_dz(session());
  if (u.zakres == zakres_granic::przecinajace || u.zakres == zakres_granic::odcinki) {
    // A clicked shape counts only while it is still selected; otherwise the user is told and
    // nothing is created or saved.
    if (const auto* s = m_f.ksztalt_klikniety(); s && s->selected()) {
      ksztalt_mapy km;
      km.linia = s->type() == gis::shape_type::line;
      // The points are copied part by part, so the marking does not depend on the shape itself,
      // whose layer could be the one pokaz_warstwe removes.
      for (int p = 0; p < s->part_count(); ++p) {
        auto& c = km.czesci.emplace_back();
        for (int i = 0; i < s->part_size(p); ++i) c.push_back({s->get_point(p, i).x, s->get_point(p, i).y});
      }
      u.obiekt = std::move(km);
    } else {
      if (informacja) informacja(msg_brak_obiektu_granic);
      else QMessageBox::information(this, tytul, msg_brak_obiektu_granic);
      return;
    }
  }
  wynik_granic w;
  // The name depends on the criterion alone, so marking again with another scope or colour
  // replaces the layer shown for that criterion.
  const QString nazwa = q(nazwa_warstwy_granic(u.kryterium));
  {
    klepsydra kl;
    const uint32_t kolor = gis::color_from_bgr(u.kolor) | 0xFF000000u;
    pokaz_warstwe(
        m_f, nazwa,
        [&](gis::vector_layer& l) {
          auto& s = l.params().last();
          s.line.style.set_text("CODE:&MOVE(10% 60T)LINE(80%)GOTO(0%)MOVE(10% -60T)LINE(80%)");
          s.line.color.set_color(kolor);
          s.line.width.set_text("SIZE:10 twips");
        },
        [&] { w = oznacz_granice(kontekst_mapy(m_f), m_f, u); });
  }
  // The choices are saved before the result is checked, so the next dialog opens with them even
  // after a failure. The colour is not saved.
  opcje_sesji().razem(miejsce_opcji::serwer, [&] {
    opcje_sesji().ustaw(opc::granice_kat, u.kryterium);
    opcje_sesji().ustaw(opc::granice_all_int, zakres);
  });
  if (w.warstwy && !w.ok) {
    QMessageBox::warning(this, tytul, msg_nieudane);
    return;
  }
  ok = true;
  accept();
}

// ---------------------------------------------------------------- menu

void dodaj_warstwy_kryteriow(QMenu* narzedzia, std::function<Tgis_frame*()> mapa, std::function<void()> brak_projektu,
                             QString pomoc) {
  // The dialogs get the top-level window as parent, or none if the menu has no parent widget.
  QWidget* okno = narzedzia->parentWidget() ? narzedzia->parentWidget()->window() : nullptr;
  // The map is asked for at each click, so a project opened after the menu was built is found.
  // Capturing by value matters because the actions run long after this function has returned.
  const auto otworz = [=](auto utworz) {
    Tgis_frame* f = mapa ? mapa() : nullptr;
    if (!f || !f->mapa().db_map) {
      if (brak_projektu) brak_projektu();
      return;
    }
    // The unique_ptr destroys the dialog when the action ends, and a deleted Qt child leaves its
    // parent's list, so it is not deleted twice.
    auto d = utworz(*f);
    d->exec();
  };
  narzedzia
      ->addAction("Utwórz warstwę z oznaczeniem granic działek (ISD, SPD)", narzedzia,
                  [=] { otworz([&](Tgis_frame& f) { return std::make_unique<Tgranice_dlg>(f, pomoc, okno); }); })
      ->setObjectName("mnu_tools_zaznacz_granice");
  // The inner lambda may capture by reference because otworz calls it before returning; the outer
  // one is kept by the action and holds copies.
  narzedzia
      ->addAction("Utwórz warstwę z punktami granicznymi spełniającymi kryteria (ISD, SPD, STB)", narzedzia,
                  [=] { otworz([&](Tgis_frame& f) { return std::make_unique<Tpkt_gra_war_dlg>(f, okno); }); })
      ->setObjectName("mnu_tools_add_war_pkt_gra");
}

}  // namespace dira
