#include "map_service/droga_klikniecia.h"

namespace dira {

void droga_klikniecia(const panele_klikniecia& p, const klikniecie& k, bool baza_zewnetrzna) {
  if (baza_zewnetrzna) {
    if (p.wlasciciel) p.wlasciciel->gis_click(k.id);
    return;
  }
  if (p.dokumenty && p.dokumenty->widoczny()) p.dokumenty->zaladuj(k.id);
  // An atlas sheet's objects are no register objects to show.
  if (p.dane && k.dodi == 0) p.dane->ustaw_dane(k.id, true);
  if (p.dzialki && k.warstwa == QLatin1String("EGB_DzialkaEwidencyjna") && p.dzialki->otwarta())
    p.dzialki->przejdz_do(k.id);
  if (p.wypis) p.wypis->ustaw_dzialke(k.id);
  if (p.budynek) p.budynek->ustaw_bud(k.id);
  if (p.styl) p.styl->czytaj_styl(k.id);
  if (p.www) p.www->ustaw(k.ksztalt, k.punkt);
  if (p.budynki && k.warstwa == QLatin1String("EGB_Budynek")) {
    if (p.budynki->otwarta() && p.budynki->przejdz_do(k.id)) return;
    p.budynki->zaladuj(k.id);
    if (p.budynki->otwarta()) p.budynki->przejdz_do(k.id);
  }
}

}  // namespace dira
