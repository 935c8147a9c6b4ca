#include "exchange/ui/polecenia_wymiany.h"

#include "common/ui/rejestr_ramek.h"
#include "exchange/ui/eksport_menu.h"
#include "exchange/ui/eksport_shp_dlg.h"
#include "exchange/ui/gml_zapis_dlg.h"
#include "exchange/ui/swde_dlg.h"
#include "exchange/ui/warstwy_dlg.h"

namespace dira {

void dodaj_polecenia_wymiany(rejestr_ramek& ramki, const uslugi_wymiany& u) {
  QMenu* plik = ramki.menu("Plik");
  auto* pasek = ramki.pasek_menu();
  if (!plik || !pasek) return;
  auto* eksport = menu_eksportu(pasek, [projekt = u.projekt] { return projekt() != nullptr; }, u.mini);
  const kontekst_eksportu kontekst{u.okno, u.projekt, u.udostepnij, u.dir_user, u.tytul};
  dodaj_eksporty_rejestru(eksport, kontekst);
  const kontekst_warstw kontekst_mapy{u.okno,
                                      u.projekt,
                                      u.udostepnij,
                                      [&ramki] { return ramki.widget("fgis"); },
                                      u.zaznaczone_dzialki,
                                      u.dir_user,
                                      u.tytul};
  dodaj_eksporty_warstw(eksport, plik, kontekst_mapy);
  dodaj_eksporty_shp_tiff(eksport, kontekst_mapy);
  // The GML export closes the menu.
  dodaj_eksport_gml(eksport, kontekst);
  dodaj_import_swd(plik, {u.okno, u.projekt, u.udostepnij, u.ustawienia_importu_swd, u.mapa_swd, u.po_imporcie_swd, u.tytul});
}

}  // namespace dira
