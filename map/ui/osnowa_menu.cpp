/*
 * Builds the sub-menu for fetching control points and carries out the entry chosen. Each entry
 * passes its tag to one handler, which stops at the first missing condition, a project and then a
 * TERYT number, and otherwise hands the tag, the number and a map extent to the download function
 * registered on the frame. The tag alone encodes both the kind of points and the range, so the
 * tags in the menu and the arithmetic in the handler must change together.
 */
#include "map/ui/osnowa_menu.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>

#include "map/mapa_projektu.h"
#include "map/ui/podklady_ui.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"

namespace dira {

namespace {

constexpr const char* pytanie_teryt =
    "W bieżącym projekcie brak ustawionego numeru TERYT.\n"
    "Jest on konieczny do odszukania właściwego serwisu powiatowego do pobrania punktów osnowy\n"
    "Czy chcesz teraz wprowadzić numer TERYT?";

// A disabled action serves as a heading: it shows its text in the menu but cannot be triggered.
void naglowek(QMenu* m, const QString& tekst) {
  auto* a = m->addAction(tekst);
  a->setEnabled(false);
}

}  // namespace

krok_osnowy mnu_osn_poz_wyzClick(Tgis_frame& f, int tag, const std::function<bool(const QString&)>& pytanie) {
  if (!f.mapa().db_map) {
    if (f.powloka().brak_projektu) f.powloka().brak_projektu();
    else
      QMessageBox::information(&f, "Dira", "Brak projektu - załóż projekt (Plik->Nowy) lub otwórz projekt istniejący.");
    return krok_osnowy::brak_projektu;
  }
  const std::string teryt = opcje_sesji().czytaj(opc::teryt);
  if (teryt.empty()) {
    const QString t = QString::fromUtf8(pytanie_teryt);
    const bool tak = pytanie ? pytanie(t)
                             : QMessageBox::question(&f, "Pobierz punkty osnowy", t, QMessageBox::Yes | QMessageBox::No) ==
                                   QMessageBox::Yes;
    if (tak && otworz_informacje_projektu) otworz_informacje_projektu(f.window());
    // Also after a yes the step ends here: the number is not read again, so the user chooses the
    // entry once more.
    return krok_osnowy::brak_teryt;
  }
  // Tags below 11 take the whole map, the others the visible part. The latter are passed on less
  // 10, so 13 goes out as 3 with the visible extent.
  const kit::gis::extent zakres = tag < 11 ? f.widgety().GIS->full_extent() : f.widgety().GIS->visible_extent();
  if (f.pobieranie_osnowy()) f.pobieranie_osnowy()(f, tag < 11 ? tag : tag - 10, teryt, zakres);
  return krok_osnowy::pobrano;
}

QMenu* dodaj_menu_osnowy(Tgis_frame& f, QMenu* menu) {
  auto* m = menu->addMenu("Pobierz punkty osnowy");
  m->setObjectName("mnu_osn");
  auto wpis = [&f, m](int tag, const char* tekst) {
    auto* a = m->addAction(tekst);
    a->setObjectName(QStringLiteral("mnu_osn_%1").arg(tag));
    a->setData(tag);
    QObject::connect(a, &QAction::triggered, &f, [&f, tag] { mnu_osn_poz_wyzClick(f, tag); });
  };
  naglowek(m, "Pobierz w zakresie całej mapy:");
  wpis(3, "pobierz osnowę poziomą i wysokościową");
  wpis(1, "pobierz osnowę poziomą");
  wpis(2, "pobierz osnowę wysokościową");
  m->addSeparator();
  naglowek(m, "Pobierz w zakresie widocznego obszaru okna mapy:    ");
  wpis(13, "pobierz osnowę poziomą i wysokościową");
  wpis(11, "pobierz osnowę poziomą");
  wpis(12, "pobierz osnowę wysokościową");
  return m;
}

}  // namespace dira
