#include "app/opcje_programu.h"

#include "app/opcje_wpisy.h"
#include "common/konwersje.h"
#include "common/session.h"
#include "exchange/opcje_wpisy.h"
#include "gml/opcje_wpisy.h"
#include "kit/io/ini.h"
#include "map/opcje_wpisy.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "model/rekordy.h"
#include "registers/opcje_wpisy.h"
#include "reports/opcje_wpisy.h"

namespace dira {

double wsp_etykiet_dozwolony(double x) { return x < 0.1 || x > 1.9 ? 1.15 : x; }

namespace {

/// The Boolean options of the user's store with their members (an entry whose key has "{}" is
/// the account's own: the id goes there).
constexpr std::pair<const wpis_opcji<bool>*, bool opcje_programu::*> flagi_usera[] = {
    {&opc::nazwa_wlasna, &opcje_programu::nazwa_wlasna},
    {&opc::imiona_r, &opcje_programu::imiona_r},
    {&opc::dr_drugie_imie, &opcje_programu::dr_drugie_imie},
    {&opc::dr_nip, &opcje_programu::dr_nip},
    {&opc::dr_pesel, &opcje_programu::dr_pesel},
    {&opc::dr_do, &opcje_programu::dr_do},
    {&opc::naz_skr, &opcje_programu::naz_skr},
    {&opc::naz_imi, &opcje_programu::naz_imi},
    {&opc::rap_prot_ust_ios, &opcje_programu::rap_prot_ust_ios},
    {&opc::ar_map, &opcje_programu::ar_map},
    {&opc::sort_os, &opcje_programu::sort_os},
    {&opc::imp_gml_kontrola, &opcje_programu::imp_gml_kontrola},
    {&opc::imp_gml_arch, &opcje_programu::imp_gml_arch},
    {&opc::imp_gml_zaok_xy, &opcje_programu::imp_gml_zaok_xy},
    {&opc::imp_gml_xml, &opcje_programu::imp_gml_xml},
    {&opc::imp_gml_redakcja, &opcje_programu::imp_gml_redakcja},
    {&opc::gml_etyk, &opcje_programu::gml_etyk},
    {&opc::dodi_obr_pob, &opcje_programu::dodi_obr_pob},
    {&opc::dodi_jew_pob, &opcje_programu::dodi_jew_pob},
    {&opc::zap_zaz_dz, &opcje_programu::zap_zaz_dz},
    {&opc::hint_wer_gml, &opcje_programu::hint_wer_gml},
    {&opc::dxf_red, &opcje_programu::dxf_red},
    {&opc::open_last, &opcje_programu::open_last},
};

}  // namespace

opcje_programu czytaj_opcje_programu(const std::filesystem::path& dir_user, int user_id) {
  const std::string id = std::to_string(user_id);
  opcje_programu o;
  for (const auto& [wpis, pole] : flagi_usera) o.*pole = opcje_sesji().czytaj(*wpis, id);
  o.jednostki = opcje_sesji().czytaj(opc::jednostki_pola);
  o.wsp_etykiet = txt_float(opcje_sesji().czytaj(opc::wsp_etykiet, id));
  o.zakladki = zakladki_z_opcji(opcje_sesji().czytaj(opc::zakladki));
  o.schemat = &schemat_z_opcji(opcje_sesji());
  o.imp_gml_zamien_xy = opcje_sesji().czytaj(opc::imp_gml_zamien_xy);

  const opcje_z_ini opcje(dir_user / "opcje.ini");
  o.xsd = opcje.czytaj(opc::xsd);
  o.prace_start = opcje.czytaj(opc::prace_start);
  const auto ini = kit::io::ini_file::load(dir_user / "opcje.ini");
  o.skin = ini.read("Wyglad", "skin", "TheBezier");
  o.paleta = ini.read("Skin", "color", "Gloom Gloom");
  return o;
}

wynik_zapisu_opcji zapisz_opcje_programu(const opcje_programu& o, const std::filesystem::path& dir_user, int user_id) {
  const std::string id = std::to_string(user_id);
  // The session works with the factor as it is stored, to two decimals.
  const double x = txt_float(liczba_txt(wsp_etykiet_dozwolony(o.wsp_etykiet), 2));

  auto ini = kit::io::ini_file::load(dir_user / "opcje.ini");
  ini.write("Skin", "color", o.paleta);
  ini.write("Wyglad", "skin", o.skin);
  ini.write(sekcja_opcji_ini, opc::xsd.nazwa, o.xsd);
  ini.write(sekcja_opcji_ini, opc::prace_start.nazwa, o.prace_start ? "1" : "0");
  ini.save(dir_user / "opcje.ini");

  // One reload and one save per store around the whole batch.
  auto& m = opcje_sesji();
  wynik_zapisu_opcji w;
  w.uzytkownik = m.razem(miejsce_opcji::serwer, [&] {
    m.ustaw(opc::wsp_etykiet, liczba_txt(x, 2), id);
    for (const auto& [wpis, pole] : flagi_usera) m.ustaw(*wpis, o.*pole, id);
    m.ustaw(opc::jednostki_pola, o.jednostki);
    if (o.zakladki) m.ustaw(opc::zakladki, static_cast<int>(*o.zakladki));
  });
  w.projekt = m.razem(miejsce_opcji::projekt, [&] {
    m.ustaw(opc::wsp_etykiet_projektu, liczba_txt(x, 2));
    zapisz_schemat(m, *o.schemat);
    m.ustaw(opc::imp_gml_zamien_xy, o.imp_gml_zamien_xy);
  });

  auto& s = session();
  s.opcje_usera.wsp_etykiet = x;
  s.opcje_usera.naz_imi = o.naz_imi;
  s.opcje_usera.nazwa_wlasna = o.nazwa_wlasna;
  s.opcje_usera.metry = o.jednostki != 1;
  s.rap_prot_ust_ios = o.rap_prot_ust_ios;
  s.ar_map = o.ar_map;
  s.gml_etyk = o.gml_etyk;
  s.sort_os = o.sort_os;
  s.schemat = o.schemat;
  s.imiona_r = o.imiona_r;
  s.dr_drugie_imie = o.dr_drugie_imie;
  s.naz_skr = o.naz_skr;
  s.dr_pesel = o.dr_pesel;
  s.dr_do = o.dr_do;
  s.dr_nip = o.dr_nip;
  return w;
}

}  // namespace dira
