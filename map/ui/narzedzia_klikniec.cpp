/*
 * Runs the map tools that act at the place of a press: texts, labels, pictures, points, parcels
 * from a web service and offsets from a base line. The constructor builds the buttons, the
 * services menu and the offsets bar; a button mostly just chooses a tool, and the work is done
 * when the map is pressed. Presses arrive through nacisniecie_dowolne for points and parcels and
 * through nacisniecie for the rest. Stored objects are then reported to the frame with
 * zapisano_nowe. Between calls the state lives in napis (the look and words of the next text),
 * m_punkt (the last press) and the four boxes of the offsets bar, which are the base line itself.
 */
#include "map/ui/narzedzia_klikniec.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "common/konwersje.h"
#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "common/ui/ttxt_dlg.h"
#include "kit/gis/ui/viewer.h"
#include "map/edycja_etykiet.h"
#include "map/narzedzia_klik.h"
#include "map/punkty_narzedzi.h"
#include "map/ui/narzedzia_rysowania.h"
#include "map/ui/atlas_szkice_dlg.h"
#include "map/ui/img_add_dlg.h"
#include "map/ui/obraz_z_pliku.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "map/wybor.h"
#include "map_service/geoportal.h"
#include "map_service/sekcje.h"
#include "map_service/warstwy_pomoc.h"
#include "model/etykiety.h"
#include "model/geometria_obj.h"
#include "model/odczyty_obiektow.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"

namespace dira {

namespace gis = kit::gis;

namespace {

// A decimal comma is accepted: " 12,5 " gives 12.5. An empty box or one with other characters
// gives nullopt, which callers read as a coordinate not yet given, so it never turns into 0.
std::optional<double> liczba(const QLineEdit* e) {
  const QString t = e->text().trimmed().replace(',', '.');
  bool ok = false;
  const double v = t.toDouble(&ok);
  return ok && !t.isEmpty() ? std::optional<double>(v) : std::nullopt;
}

/// The project's grid (the option "EPSG").
std::string epsg_projektu() { return opcje_sesji().czytaj(opc::epsg); }

}  // namespace

narzedzia_klikniec::narzedzia_klikniec(Tgis_frame& f) : narzedzie_mapy(f) {
  adres_nmt = adres_nmt_domyslny;
  adres_uldk = adres_uldk_domyslny;
  auto& w = f.widgety_do_budowy();
  auto* bar = w.bar_narz;
  const auto narz = [&f, bar](const char* tekst, const char* podpowiedz, bool przelacznik, std::function<void()> klik) {
    return przycisk_narzedzia(bar, &f, tekst, podpowiedz, przelacznik, std::move(klik));
  };
  // After the drawing tools, before the active layer.
  w.btn_text = narz("Tekst", "Wstaw tekst w miejscu kliknięcia (N)", false, [this] { tekst(); });
  w.btn_tool_etyk =
      narz("Etykieta", "Etykieta (w miejscu kliknięcia) obiektów wskazanych warstw (E)", true, [this] { etykiety(); });
  w.btn_image = narz("Obraz", "Wstaw obiekt graficzny/zdjęcie (I)", false, [&f] {
    if (!f.db()) {
      if (f.powloka().brak_projektu) f.powloka().brak_projektu();
      return;
    }
    // The picture is prepared in its dialog (a raster, a PDF page; cropped, turned) first.
    Timg_add_dlg d(&f);
    // The callback holds the dialog by reference, which is sound because both live in this handler
    // and it is meant to be called while d.exec() runs.
    d.szkic = [&f, &d]() -> std::optional<QString> {
      const auto* s = f.ksztalt_klikniety();
      // No clicked shape, or one without an object number, ends as 0 and is turned down with the
      // message below.
      const int64_t id = s ? int_or0(s->get_field("id_obj")) : 0;
      if (id <= 0) {
        QMessageBox::information(&d, QStringLiteral("DIRA.k5"),
                                 QString::fromUtf8("Nie wskazano obiektu na mapie - kliknij na mapie obiekt, dla "
                                                   "którego ma powstać szkic orientacyjny."));
        return std::nullopt;
      }
      Tatlas_szkice_dlg szk(f, *f.db(), nullptr, QString(), id, &d);
      szk.exec();
      const auto plik = Tatlas_szkice_dlg::plik_szkicu();
      std::error_code ec;
      // The error_code form of exists reports a failed check as false and does not throw through
      // the dialog.
      if (!szk.ok || !std::filesystem::exists(plik, ec)) return std::nullopt;
      return QString::fromStdString(plik.string());
    };
    d.exec();
    // Nothing is placed after a cancel, with an empty picture or without a file name.
    if (d.ok && d.obraz().width() > 0 && !d.plik.isEmpty()) wstaw_obraz(f, d.obraz(), d.plik);
  });
  w.btn_orto = narz("Domiary", "Domiary prostokątne: dwa kliknięcia - linia bazowa, kolejne - mierzone punkty (D)",
                    true, [this] { domiary(); });
  w.btn_point = narz("Punkt", "Dodaj punkt w miejscu kliknięcia (K)", true,
                     [&f] { f.wybierz_narzedzie({Tgis_tool::gtAddPkt}); });
  auto* menu = new QMenu(&f);
  // The web-service tools end an edit of the viewer's editor first.
  const auto usluga = [&f](Tgis_tool t) {
    // The tool is copied into the returned handler, as the parameter t does not outlive this call;
    // the frame is held by reference.
    return [&f, t] {
      if (f.widgety().GIS->edit().active()) f.widgety().GIS->edit().end_edit(false);
      f.wybierz_narzedzie({t});
    };
  };
  w.mnu_us_pkt_wys = menu->addAction(
      QString::fromUtf8("Dodaj punkt w miejscu kliknięcia na mapie i pobierz jego wysokość z usługi Geoportalu"));
  QObject::connect(w.mnu_us_pkt_wys, &QAction::triggered, &f, usluga(Tgis_tool::gtAddPktzH));
  w.mnu_us_uldk = menu->addAction(QString::fromUtf8("Pobierz granice działki (w miejscu kliknięcia na mapie)"));
  QObject::connect(w.mnu_us_uldk, &QAction::triggered, &f, usluga(Tgis_tool::gtULDK));
  w.mnu_usl_sieciowe = new QAction(QString::fromUtf8("Usługi"), bar);
  w.mnu_usl_sieciowe->setToolTip(QString::fromUtf8("Narzędzia korzystające z usług sieciowych Geoportalu"));
  w.mnu_usl_sieciowe->setMenu(menu);
  bar->addAction(w.mnu_usl_sieciowe);
  if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(w.mnu_usl_sieciowe)))
    b->setPopupMode(QToolButton::InstantPopup);
  // The services start hidden and disabled until uslugi_sieciowe is called with true. All three
  // actions must exist by now, since that method uses them unchecked.
  uslugi_sieciowe(false);

  // The offsets bar, shown with its tool.
  auto* orto = w.bar_orto = new QToolBar(&f);
  orto->setToolButtonStyle(Qt::ToolButtonTextOnly);
  const auto pole = [orto](const char* podpowiedz) {
    auto* e = new QLineEdit(orto);
    e->setToolTip(QString::fromUtf8(podpowiedz));
    e->setMaximumWidth(110);
    orto->addWidget(e);
    return e;
  };
  orto->addWidget(new QLabel(QString::fromUtf8("Od X: "), orto));
  w.cx_orto_odx = pole("Początek linii bazowej: X (północ)");
  orto->addWidget(new QLabel(QString::fromUtf8(" Y: "), orto));
  w.cx_orto_ody = pole("Początek linii bazowej: Y (wschód)");
  orto->addWidget(new QLabel(QString::fromUtf8("  Do X: "), orto));
  w.cx_orto_dox = pole("Koniec linii bazowej: X (północ)");
  orto->addWidget(new QLabel(QString::fromUtf8(" Y: "), orto));
  w.cx_orto_doy = pole("Koniec linii bazowej: Y (wschód)");
  // The order is from X, from Y, to X, to Y; the swap below relies on these indexes.
  const std::array<QLineEdit*, 4> pola{w.cx_orto_odx, w.cx_orto_ody, w.cx_orto_dox, w.cx_orto_doy};
  // editingFinished comes from the user's typing only. Code that changes the boxes with setText or
  // clear has to call pokaz_baze_domiarow itself, as the two actions below do.
  for (auto* e : pola) QObject::connect(e, &QLineEdit::editingFinished, &f, [this] { pokaz_baze_domiarow(); });
  orto->addSeparator();
  QObject::connect(orto->addAction(QString::fromUtf8("Nowe dane")), &QAction::triggered, &f, [this, &f, pola] {
    // What was drawn and not stored goes with the base line ("draw" holds nothing stored).
    auto* GIS = f.widgety().GIS;
    if (auto* d = dynamic_cast<gis::vector_layer*>(GIS->scene().get(u"draw"))) {
      if (GIS->edit().active()) GIS->edit().end_edit(false);
      // The numbers are gathered first and the shapes deleted afterwards, so the layer is not
      // changed while for_each walks it.
      std::vector<int64_t> uids;
      d->for_each([&uids](const gis::shape& s) { uids.push_back(s.uid()); });
      for (const int64_t u : uids) d->delete_shape(u);
      GIS->invalidate_whole_map();
    }
    for (auto* e : pola) e->clear();
    pokaz_baze_domiarow();
  });
  // Turns the base line round: from (100, 200) to (300, 400) becomes from (300, 400) to (100,
  // 200). The texts are exchanged as they stand, so an empty end moves too. The first pair is kept
  // aside because it is overwritten before it is needed.
  QObject::connect(orto->addAction(QString::fromUtf8("Zmień kolejność")), &QAction::triggered, &f, [this, pola] {
    const QString x = pola[0]->text(), y = pola[1]->text();
    pola[0]->setText(pola[2]->text());
    pola[1]->setText(pola[3]->text());
    pola[2]->setText(x);
    pola[3]->setText(y);
    pokaz_baze_domiarow();
  });
  orto->hide();
  // The bar takes the third place in the frame's column, so the position depends on what the frame
  // has put there before. With another kind of layout the bar is not inserted.
  if (auto* l = qobject_cast<QVBoxLayout*>(f.layout())) l->insertWidget(2, orto);
}

// The picture button has no entry here because it opens its dialog at once and chooses no tool.
bool narzedzia_klikniec::obsluguje(Tgis_tool t) const {
  for (auto n : {Tgis_tool::gtText, Tgis_tool::gtEtyk, Tgis_tool::gtOrto, Tgis_tool::gtAddPkt, Tgis_tool::gtAddPktzH,
                 Tgis_tool::gtULDK})
    if (t == n) return true;
  return false;
}

// The menu button is hidden and its two items are disabled together, so the items cannot be
// triggered by another route while the right is missing.
void narzedzia_klikniec::uslugi_sieciowe(bool prawo) {
  const auto w = f.widgety();
  w.mnu_usl_sieciowe->setVisible(prawo);
  w.mnu_us_pkt_wys->setEnabled(prawo);
  w.mnu_us_uldk->setEnabled(prawo);
}

bool narzedzia_klikniec::klawisz(QKeyEvent* e) {
  // Esc ends the text and label tools.
  const auto t = f.narzedzie();
  // Only the text and label tools take Esc; for other tools or keys false leaves the key to
  // whoever handles it next.
  if (e->key() != Qt::Key_Escape || !(t.has(Tgis_tool::gtText) || t.has(Tgis_tool::gtEtyk))) return false;
  f.wybierz_narzedzie({Tgis_tool::gtSelect});
  return true;
}

// ---------------------------------------------------------------- the tools' buttons

void narzedzia_klikniec::tekst() {
  auto* GIS = f.widgety().GIS;
  if (GIS->edit().active()) GIS->edit().end_edit(false);
  Ttxt_dlg d(&f);
  etykieta_edycji e;
  e.size = napis.h > 0 ? napis.h : 25;
  e.kolor = napis.kolor;
  // Alignments 1 to 9 are kept and anything else becomes 5: 7 stays 7, while 0 or 12 gives 5.
  e.align = napis.just >= 1 && napis.just <= 9 ? napis.just : 5;
  d.ustaw(e);
  d.cx_odn->setEnabled(false);  // a new text has nothing to lead to
  // Either sign of consent is enough: the dialog's result or its ok flag.
  if (d.exec() != QDialog::Accepted && !d.ok) return;
  e = d.odczytaj(e);
  // An empty text changes neither napis nor the current tool.
  if (e.etykieta.empty()) return;
  napis.txt = e.etykieta;
  napis.h = e.size;
  napis.kolor = e.kolor;
  napis.just = e.align;
  napis.angle = e.angle;
  f.wybierz_narzedzie({Tgis_tool::gtText});
  // The choice is checked afterwards, as the frame decides which tool is in force; the cross
  // cursor and the hint would mislead if this one were not.
  if (f.narzedzie().has(Tgis_tool::gtText)) {
    GIS->set_mode_cursor(gis::viewer::mode::select, QCursor(Qt::CrossCursor));
    toast("Kliknij w miejscu wstawienia tekstu");
  }
}

void narzedzia_klikniec::etykiety() {
  auto* GIS = f.widgety().GIS;
  if (GIS->edit().active()) GIS->edit().end_edit(false);
  QDialog d(&f);
  d.setWindowTitle(QString::fromUtf8("Wskaż warstwę(y)"));
  auto* l = new QVBoxLayout(&d);
  l->addWidget(new QLabel(QString::fromUtf8("Warstwy, których obiekty otrzymają etykiety w miejscu kliknięcia:"), &d));
  auto* lista = new QListWidget(&d);
  l->addWidget(lista);
  std::vector<std::string> zaznaczone;
  {
    // The stored choice is a list parted by '|', and the loop eats a copy of it, so a cancelled
    // dialog leaves the frame's list as it was. Empty pieces are skipped: "A||B" ticks A and B.
    std::string t = f.warstwy_do_etykiet();
    while (!t.empty())
      if (auto n = wytnij_token(t, '|'); !n.empty()) zaznaczone.push_back(n);
  }
  for (const auto& n : f.nazwy_warstw({.wektorowe = true, .w_legendzie = true})) {
    if (war_systemowa(n.toStdString())) continue;
    auto* it = new QListWidgetItem(n, lista);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    const bool tak = std::find(zaznaczone.begin(), zaznaczone.end(), n.toStdString()) != zaznaczone.end();
    it->setCheckState(tak ? Qt::Checked : Qt::Unchecked);
  }
  auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
  b->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
  QObject::connect(b, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  QObject::connect(b, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  l->addWidget(b);
  d.resize(360, 420);
  if (d.exec() != QDialog::Accepted) {
    // The button is checkable, so the click has already flipped it. After a cancel it is set back
    // to match the tool really in force.
    f.widgety().btn_tool_etyk->setChecked(f.narzedzie().has(Tgis_tool::gtEtyk));
    return;
  }
  std::string nowa;
  // A '|' follows each name, so two ticked layers give "A|B|". With none ticked the list becomes
  // empty and the tool is chosen all the same.
  for (int i = 0; i < lista->count(); ++i)
    if (lista->item(i)->checkState() == Qt::Checked) nowa += lista->item(i)->text().toStdString() + "|";
  f.warstwy_do_etykiet() = nowa;
  f.wybierz_narzedzie({Tgis_tool::gtEtyk});
  if (f.narzedzie().has(Tgis_tool::gtEtyk)) toast("Klikaj w miejscu wstawienia etykiet");
}

void narzedzia_klikniec::domiary() {
  f.wybierz_narzedzie({Tgis_tool::gtOrto});
  // The boxes may still hold a base line from earlier use, which is shown again at once. If the
  // tool was not taken, the call does nothing.
  pokaz_baze_domiarow();
}

// ---------------------------------------------------------------- presses

bool narzedzia_klikniec::nacisniecie_dowolne(QMouseEvent* e) {
  const auto t = f.narzedzie();
  const bool pkt = t.has(Tgis_tool::gtAddPkt), pkt_h = t.has(Tgis_tool::gtAddPktzH);
  const bool uldk = t.has(Tgis_tool::gtULDK);
  auto* GIS = f.widgety().GIS;
  if (!(pkt || pkt_h || uldk) || !f.db() || GIS->scene().is_empty()) return false;
  const gis::point p = GIS->screen_to_map(e->position());
  const kontekst kk = f.kontekst_zapisu();
  klepsydra k;
  const int dodi = f.nr_mapy();
  if (pkt || pkt_h) {
    // The height stays empty for the plain point tool and when the service gives none. The point
    // is stored either way, and the user is told only if a height was asked for.
    std::optional<double> h;
    std::string blad;
    if (pkt_h) {
      const auto w = pobierz_wysokosc(adres_nmt, epsg_projektu(), p.x, p.y);
      h = w.h;
      blad = w.blad;
    }
    const int64_t id = jako_operacja(kk, "Dodanie punktu", [&] { return dodaj_punkt(kk, p, h, dodi); });
    if (id <= 0) {
      toast("Nie udało się zapisać punktu w projekcie.");
      return true;
    }
    f.zapisano_nowe({QStringLiteral("Punkty")}, {id});
    if (pkt_h && !h) toast("Punkt zapisano bez wysokości: " + (blad.empty() ? std::string("brak odpowiedzi usługi.") : blad));
    return true;
  }
  // The service is asked in PL-1992; the parcel comes back into the project's grid.
  const std::string epsg = epsg_projektu();
  // atoi gives 0 for an empty or non-numeric option, and the point is then taken as already being
  // in 2180; "2178" gives 2178.
  const int kod = std::atoi(epsg.c_str());
  const auto q = do_2180(kod > 0 ? kod : 2180, p);
  // A point that cannot be converted ends the press without a question to the service.
  if (!q) return true;
  // The y goes before the x here, unlike in the height request above.
  const auto d = pobierz_dzialke(adres_uldk, "", q->y, q->x);
  if (!d.ksztalt) {
    toast(d.blad.empty() ? std::string("Nie znaleziono działki w miejscu kliknięcia.") : d.blad);
    return true;
  }
  const int64_t id = jako_operacja(kk, "Działka z usługi ULDK", [&] { return zapisz_dzialke(kk, *d.ksztalt, d.teryt, epsg); });
  if (id > 0) f.zapisano_nowe({QStringLiteral("EGB_DzialkaEwidencyjna")}, {id});
  return true;
}

// Handles the offsets, text and label tools. The pressed point is put in m_punkt before the
// branching, because wstaw_tekst and wstaw_etykiety take no argument and read it from there. The
// offsets tool also gets the screen position, which it needs for pulling the press to an object.
bool narzedzia_klikniec::nacisniecie(QMouseEvent* e) {
  if (!f.db()) return false;
  const QPointF pos = e->position();
  m_punkt = f.widgety().GIS->screen_to_map(pos);
  const auto t = f.narzedzie();
  if (t.has(Tgis_tool::gtOrto)) return klik_domiaru(pos);
  if (t.has(Tgis_tool::gtText)) {
    wstaw_tekst();
    return true;
  }
  if (t.has(Tgis_tool::gtEtyk)) {
    wstaw_etykiety();
    return true;
  }
  return false;
}

// One press does one of three things, depending on what the boxes hold: it sets the start of the
// base line, sets its end, or measures a point against it. Typed coordinates count like pressed
// ones, so with all four boxes filled by hand the first press already measures.
bool narzedzia_klikniec::klik_domiaru(QPointF pos) {
  auto* GIS = f.widgety().GIS;
  const auto w = f.widgety();
  gis::point p = m_punkt;
  // The press is pulled to the nearest object, as the drawing tools' presses are.
  if (const auto z = przyciagnij_nacisk(GIS->scene(), GIS->screen_to_map(pos), GIS->pixels_to_units(5),
                                        GIS->scale_denominator()))
    p = z->p;
  // The grid's order in the boxes: X the northing, Y the easting.
  const auto wpisz = [](QLineEdit* x, QLineEdit* y, gis::point q) {
    // The map's y goes to the X box: a point with x = 6500000 and y = 5800000 shows X 5800000 and
    // Y 6500000. Later presses read the line back from these texts, not from the original point.
    x->setText(QString::fromStdString(liczba_txt(q.y, 2)));
    y->setText(QString::fromStdString(liczba_txt(q.x, 2)));
  };
  const auto a_x = liczba(w.cx_orto_odx), a_y = liczba(w.cx_orto_ody);
  const auto b_x = liczba(w.cx_orto_dox), b_y = liczba(w.cx_orto_doy);
  // A pair counts only when both its boxes hold numbers. With X filled and Y empty or unreadable,
  // the press overwrites both.
  if (!a_x || !a_y) {
    wpisz(w.cx_orto_odx, w.cx_orto_ody, p);
  } else if (!b_x || !b_y) {
    wpisz(w.cx_orto_dox, w.cx_orto_doy, p);
  } else if (const auto d = oblicz_domiar({*a_x, *a_y}, {*b_x, *b_y}, {p.y, p.x})) {
    const kontekst kk = f.kontekst_zapisu();
    klepsydra k;
    const int dodi = f.nr_mapy();
    const auto* rysowanie = f.narzedzia().znajdz<narzedzia_rysowania>();
    // Without the drawing tools in the frame a default style is used, so the measure can still be
    // stored.
    const styl_rysowania styl = rysowanie ? rysowanie->styl : styl_rysowania{};
    const std::string warstwa = styl.warstwa.trimmed().toStdString();
    const int64_t id = jako_operacja(kk, "Domiar", [&] { return zapisz_domiar(kk, *d, {p.y, p.x}, warstwa, dodi); });
    if (id > 0) {
      const QString linia = warstwa_rysunku(styl, dodi);
      const QString etykiety = dodi > 0 ? QStringLiteral("Etykieta_ATLAS") : QStringLiteral("Etykieta");
      std::vector<int64_t> nowe;
      // One measure may store several objects, and zapisz_domiar returns a single number.
      // Everything from that number up is taken as new: with id 120 and rows 120, 121 and 122 all
      // three are reported. This relies on numbers growing and on the query running straight after
      // the save.
      auto r = f.db()->execute_list("select ID from Obj where ID>=? order by ID", {id});
      if (r)
        for (const auto& wiersz : r->rows) nowe.push_back(std::get<int64_t>(wiersz[0]));
      f.zapisano_nowe({linia, etykiety}, nowe);
    }
  }
  // Needed after each press, since filling the boxes from code does not fire editingFinished.
  pokaz_baze_domiarow();
  return true;
}

void narzedzia_klikniec::wstaw_tekst() {
  // The words are empty until the text dialog is accepted, and again after a label has been
  // edited. They are not cleared here, so the same text can be placed by several presses.
  if (napis.txt.empty()) return;
  const kontekst kk = f.kontekst_zapisu();
  const int dodi = f.nr_mapy();
  // The dira:: prefix is needed: inside this method the bare name finds the method itself, which
  // hides the free function.
  const int64_t id = jako_operacja(kk, "Wstawienie tekstu", [&] { return dira::wstaw_tekst(kk, napis, m_punkt, dodi); });
  if (id <= 0) {
    toast("Nie udało się zapisać tekstu w projekcie.");
    return;
  }
  f.zapisano_nowe({dodi > 0 ? QStringLiteral("Etykieta_ATLAS") : QStringLiteral("Etykieta")}, {id});
}

void narzedzia_klikniec::wstaw_etykiety() {
  const kontekst kk = f.kontekst_zapisu();
  // The objects are those of the main map, whichever map is clicked.
  mapa_warstwy* mapa = warstwy_mapy();
  // Without a main map the objects are looked for on the pressed map itself.
  if (!mapa) mapa = &f;
  const int dodi = f.nr_mapy();
  klepsydra k;
  // The labels are made for the scale of the pressed map: its own when it has a number above 0,
  // otherwise 1:500.
  const auto w = wstaw_etykiety_obiektow(kk, *mapa, f.warstwy_do_etykiet(), m_punkt, dodi,
                                         dodi > 0 ? skala_obj(f.db(), dodi) : 500);
  if (w.ok) f.zapisano_nowe(w.warstwy, w.nowe);
}

// Draws the base line as a preview, straight from the boxes. The start alone gives a cross, and
// both ends add the line; an end without a start shows nothing.
void narzedzia_klikniec::pokaz_baze_domiarow() {
  if (!f.narzedzie().has(Tgis_tool::gtOrto)) return;
  const auto w = f.widgety();
  const auto a_x = liczba(w.cx_orto_odx), a_y = liczba(w.cx_orto_ody);
  const auto b_x = liczba(w.cx_orto_dox), b_y = liczba(w.cx_orto_doy);
  std::vector<std::unique_ptr<gis::shape>> v;
  if (a_x && a_y) {
    auto s = std::make_unique<gis::shape>(gis::shape_type::line);
    // The arm is set in pixels and turned into map units at the current zoom: at 0.5 units a pixel
    // d is 3, and the cross is 6 units wide. A later zoom does not recompute it until the next
    // call.
    const double d = w.GIS->pixels_to_units(6);
    // A cross at "from", and the base line to "to".
    s->add_point({*a_y - d, *a_x - d});
    s->add_point({*a_y + d, *a_x + d});
    // A new part lifts the pen; without it the strokes of the cross would be joined into one line.
    s->add_part();
    s->add_point({*a_y - d, *a_x + d});
    s->add_point({*a_y + d, *a_x - d});
    if (b_x && b_y) {
      s->add_part();
      s->add_point({*a_y, *a_x});
      s->add_point({*b_y, *b_x});
    }
    v.push_back(std::move(s));
  }
  // An empty list is passed on as well, so that clearing the boxes also takes away the old cross.
  w.GIS->set_preview(std::move(v), QColor(0xF4, 0x0F, 0x4E), 2);
}

// ---------------------------------------------------------------- labels edited by a double click

bool narzedzia_klikniec::etykieta_pod(QPointF ekran) {
  if (!f.db()) return false;
  auto* GIS = f.widgety().GIS;
  auto& mapa = f.mapa();
  // Drawing is stopped before the scene's shapes are read and refreshed below.
  GIS->stop_render();
  const auto pod = kandydaci(GIS->scene(), GIS->screen_to_map(ekran), GIS->pixels_to_units(5), GIS->scale_denominator());
  if (pod.empty()) return false;
  // Only the first candidate is tried: a label that comes after another object in the list is not
  // opened.
  const auto& c = pod.front();
  if (!etykieta_do_edycji(c.warstwa->name.toStdString(), c.ksztalt->type(), var_txt(c.ksztalt->get_field("etykieta"))))
    return false;
  // The number is copied out now and the shape is not used again, because the refreshes below may
  // replace it.
  const int64_t id = var_int(c.ksztalt->get_field("id_obj"));
  const kontekst kk = f.kontekst_zapisu();
  const int dodi = mapa.dodi_map;
  const double skala = dodi > 0 ? skala_obj(f.db(), dodi) : 500;
  // A label whose row is gone has nothing to edit; one someone else deleted leaves the map.
  auto e = czytaj_etykiete_mapy(kk, id, skala);
  if (!e) {
    // A reading time for this number means the map had loaded the row, so it has been deleted
    // since and the user is told. Without one the method ends quietly.
    if (!kit::is_null(mapa.odczyty().czas(id))) {
      toast(msg_obiekt_zmieniony_mapa);
      mapa.refresh_one_obj(id);
      GIS->invalidate_whole_map();
    }
    return true;
  }
  // The dialog shows the label as the project holds it now: so does the map, and only a change
  // someone else stores while the dialog is open refuses the save.
  bool odswiezone = mapa.odswiez_zmieniony(id);
  // The leader's refresh stands before the ||, so it runs even when the label has already been
  // refreshed; the other way round it would be skipped.
  if (const int64_t odn = red_obj_id(kk, id); odn > 0) odswiezone = mapa.odswiez_zmieniony(odn) || odswiezone;
  if (odswiezone) GIS->invalidate_whole_map();
  Ttxt_dlg d(&f);
  d.ustaw(*e);
  if (d.exec() != QDialog::Accepted && !d.ok) return true;
  *e = d.odczytaj(*e);
  // The map's reading times go along so that the save can notice a row changed by someone else
  // since it was read. That case is tested before the general failure because it also has to
  // refresh the map.
  const auto w = zapisz_etykiete_mapy(kk, *e, skala, dodi, &mapa.odczyty());
  if (w.zmieniony > 0) {
    // The edit is not stored: the map shows the label (or its leader) as the other left it.
    toast(msg_obiekt_zmieniony_mapa);
    GIS->stop_render();
    mapa.refresh_one_obj(w.zmieniony);
    // When the changed object was the leader, the label is read anew too, so the pair on the map
    // agrees.
    if (w.zmieniony != id) mapa.refresh_one_obj(id);
    GIS->invalidate_whole_map();
    return true;
  }
  if (!w) {
    toast("Nie udało się zapisać etykiety w projekcie.");
    return true;
  }
  // The next text starts from this one's look.
  napis.id_et = static_cast<int32_t>(id);
  // The words are not carried over, only the look: a press with the text tool places nothing until
  // new words are given in its dialog.
  napis.txt.clear();
  napis.just = e->align;
  napis.h = rozmiar_do_zapisu(e->size, skala);
  napis.kolor = e->kolor;
  napis.angle = e->angle;
  napis.odn = e->odn;
  GIS->stop_render();
  mapa.refresh_one_obj(id);
  // A removed leader has no number left to refresh by, so the layers named in the comma-separated
  // list are refreshed whole.
  if (w.odnosnik == zmiana_odnosnika::usuniety) {
    for (const auto& t : QString::fromStdString(w.warstwy).split(u',', Qt::SkipEmptyParts)) f.refresh_layer(t.toStdString(), 0);
  } else if (w.id_odnosnika > 0) {
    const QString typ = dodi > 0 ? QStringLiteral("Odnosnik_ATLAS") : QStringLiteral("Odnosnik");
    f.zapisano_nowe({typ}, {w.id_odnosnika});
    // Comes after zapisano_nowe, which was given the leader, so that the edited label is the one
    // set as last.
    f.ustaw_ostatni(id);
  }
  GIS->invalidate_whole_map();
  return true;
}

}  // namespace dira
