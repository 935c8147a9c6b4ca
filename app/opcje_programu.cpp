#include "app/opcje_programu.h"

#include "common/konwersje.h"
#include "common/session.h"
#include "kit/io/ini.h"
#include "model/rekordy.h"

namespace dira {

double wsp_etykiet_dozwolony(double x) { return x < 0.1 || x > 1.9 ? 1.15 : x; }

namespace {

/// A Boolean option of the user's store and of the options, with its key form.
struct flaga {
  const char* klucz;
  bool z_id;  ///< the key is followed by the account's id
  bool opcje_programu::*pole;
  bool domyslna;
};

constexpr flaga flagi_usera[] = {
    {"nazwa_wlasna", false, &opcje_programu::nazwa_wlasna, true},
    {"imiona_r", false, &opcje_programu::imiona_r, false},
    {"dr_drugie_imie", false, &opcje_programu::dr_drugie_imie, false},
    {"dr_nip", false, &opcje_programu::dr_nip, false},
    {"dr_pesel", false, &opcje_programu::dr_pesel, false},
    {"dr_do", false, &opcje_programu::dr_do, false},
    {"naz_skr", false, &opcje_programu::naz_skr, false},
    {"naz_imi", true, &opcje_programu::naz_imi, true},
    {"rap_prot_ust_ios", true, &opcje_programu::rap_prot_ust_ios, true},
    // The program reads the sheet flag as set when the user never chose (czytaj_opcje_usera).
    {"ar_map", true, &opcje_programu::ar_map, true},
    {"sort_os", true, &opcje_programu::sort_os, false},
    {"imp_gml_kontrola", false, &opcje_programu::imp_gml_kontrola, false},
    {"imp_gml_arch", true, &opcje_programu::imp_gml_arch, false},
    {"imp_gml_zaok_xy", false, &opcje_programu::imp_gml_zaok_xy, false},
    {"imp_gml_xml", true, &opcje_programu::imp_gml_xml, false},
    {"imp_gml_redakcja", true, &opcje_programu::imp_gml_redakcja, false},
    {"gml_etyk", true, &opcje_programu::gml_etyk, true},
    {"dodi_obr_pob", true, &opcje_programu::dodi_obr_pob, false},
    {"dodi_jew_pob", true, &opcje_programu::dodi_jew_pob, false},
    {"zap_zaz_dz", false, &opcje_programu::zap_zaz_dz, false},
    {"hint_wer_gml", true, &opcje_programu::hint_wer_gml, false},
    {"dxf_red", true, &opcje_programu::dxf_red, false},
    {"open_last", true, &opcje_programu::open_last, true},
};

std::string klucz(const flaga& f, const std::string& id) { return f.z_id ? f.klucz + id : std::string(f.klucz); }

}  // namespace

opcje_programu czytaj_opcje_programu(const std::filesystem::path& dir_user, int user_id) {
  const std::string id = std::to_string(user_id);
  opcje_programu o;
  for (const auto& f : flagi_usera) o.*f.pole = opc_get_bool(opc_serwer, klucz(f, id), f.domyslna);
  o.jednostki = opc_get_int(opc_serwer, "pow", 1);
  o.wsp_etykiet = txt_float(opc_get_str(opc_serwer, "wsp_etykiet" + id, "1.15"));
  o.zakladki = zakladki_z_opcji(opc_get_int(opc_serwer, "zakladki", 1));
  o.schemat = &schemat_z_opcji(opcje_sesji());
  o.imp_gml_zamien_xy = opc_get_bool(opc_projekt, "imp_gml_zamien_xy", false);

  const auto ini = kit::io::ini_file::load(dir_user / "opcje.ini");
  o.xsd = ini.read("Opc", "xsd", "egib111");
  o.prace_start = ini.read_int("Opc", "prace_start", 0) != 0;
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
  ini.write("Opc", "xsd", o.xsd);
  ini.write("Opc", "prace_start", o.prace_start ? "1" : "0");
  ini.save(dir_user / "opcje.ini");

  // One reload and one save per store around the whole batch.
  opc_wczytaj(opc_serwer);
  opc_wczytaj(opc_projekt);
  opc_wsad = true;
  opc_set_str(opc_projekt, "wsp_etykiet", liczba_txt(x, 2));
  opc_set_str(opc_serwer, "wsp_etykiet" + id, liczba_txt(x, 2));
  for (const auto& f : flagi_usera) opc_set_bool(opc_serwer, klucz(f, id), o.*f.pole);
  opc_set_int(opc_serwer, "pow", o.jednostki);
  zapisz_schemat(opcje_sesji(), *o.schemat);
  opc_set_bool(opc_projekt, "imp_gml_zamien_xy", o.imp_gml_zamien_xy);
  if (o.zakladki) opc_set_int(opc_serwer, "zakladki", static_cast<int>(*o.zakladki));
  wynik_zapisu_opcji w;
  w.uzytkownik = opc_zapisz(opc_serwer);
  w.projekt = opc_zapisz(opc_projekt);
  opc_wsad = false;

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
