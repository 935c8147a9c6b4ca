#include "app/import_gml.h"

#include <algorithm>
#include <fstream>
#include <regex>

#include "app/opcje_wpisy.h"
#include "app/projekt.h"
#include "app/rysunki_planu.h"
#include "app/ustawienia.h"
#include "common/katalogi.h"
#include "common/session.h"
#include "gml/opcje_wpisy.h"
#include "kit/db/store.h"
#include "kit/io/files.h"
#include "kit/utf8.h"
#include "model/transformacja.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "model/project_model.h"

namespace dira {
namespace {

importer_gml& importer() {
  static importer_gml i;
  return i;
}

mapa_dla_importu& mapa_importu_powloki() {
  static mapa_dla_importu m;
  return m;
}

wynik_importu porazka(blad_importu b, std::string komunikat) {
  wynik_importu w;
  w.blad = b;
  w.komunikat = std::move(komunikat);
  w.tekst_konca = w.komunikat;
  return w;
}

std::string pragma(kit::db::store& db, const char* sql) {
  auto s = db.db().prepare(sql);
  return s.valid() && s.step() == kit::db::step_result::row ? kit::to_text(s.column(0)) : std::string();
}

bool na_liscie(const std::string& lista, const std::string& nazwa) {
  size_t start = 0;
  while (start <= lista.size()) {
    const size_t sep = lista.find(';', start);
    if (lista.substr(start, sep == std::string::npos ? std::string::npos : sep - start) == nazwa) return true;
    if (sep == std::string::npos) break;
    start = sep + 1;
  }
  return false;
}

/// What follows a successful import into the open project `p`.
wynik_importu po_imporcie(projekt& p, const zadanie_importu& zadanie, wynik_importu wynik,
                          const interfejs_importu& ui) {
  auto& s = session();
  s.schemat = wynik.naglowek.schemat;
  if (wynik.wsp_etykiet) s.opcje_usera.wsp_etykiet = *wynik.wsp_etykiet;
  if (zadanie.wlacz_rcn) s.wersja_rcn = true;
  if (s.wersja_rcn) {
    // The price register is kept in PL-1992 whatever system the project's other data use.
    const std::string epsg = opcje_sesji().czytaj(opc::epsg);
    if (!epsg.empty() && epsg != "2180") {
      const auto r = rcn_na_1992(*p.Database(), epsg);
      if (!r.wyslane || r.poza_ukladem > 0) {
        wynik.ok = false;
        wynik.blad = blad_importu::zapis;
        wynik.komunikat = msg_rcn_nie_przeliczone(epsg, r.poza_ukladem);
        wynik.tekst_konca = wynik.komunikat;
        if (s.toast) s.toast(wynik.komunikat);
      }
    }
    return wynik;
  }
  opcje_sesji().ustaw(opc::rcw, zadanie.rcw);
  if (ui.po_imporcie) ui.po_imporcie();
  if (ui.po_imporcie_planu && wynik.id_last >= wynik.id_first && wynik.id_last > 0 &&
      plan_w_zakresie(*p.Database(), wynik.id_first, wynik.id_last))
    ui.po_imporcie_planu(wynik.id_first, wynik.id_last);
  return wynik;
}

/// A project file and the journal files SQLite keeps beside it.
void usun_plik_projektu(const std::filesystem::path& plik) {
  std::error_code ec;
  for (const char* dopisek : {"", "-journal", "-wal", "-shm"})
    std::filesystem::remove(std::filesystem::path(plik.string() + dopisek), ec);
}

}  // namespace

void ustaw_importer_gml(importer_gml i) { importer() = std::move(i); }
bool jest_importer_gml() { return static_cast<bool>(importer()); }
void ustaw_mape_importu(mapa_dla_importu mapa) { mapa_importu_powloki() = std::move(mapa); }

std::string msg_rcn_nie_przeliczone(const std::string& epsg, int poza_ukladem) {
  if (poza_ukladem > 0)
    return "Nie przeliczono do układu 1992 " + std::to_string(poza_ukladem) +
           " obiektów rejestru cen: leżą poza układem EPSG:" + epsg + " projektu.";
  return "Nie udało się przeliczyć obiektów rejestru cen z układu EPSG:" + epsg + " do układu 1992.";
}

std::string pytanie_duplikat(const std::string& nazwa) {
  return "Plik o nazwie \"" + nazwa + "\" jest już na liście wczytanych plików. Czy chcesz kontynuować import?";
}

std::string msg_plik_juz_wczytany(const std::string& nazwa, const std::filesystem::path& projekt) {
  return "plik o nazwie \"" + nazwa + "\" jest już wczytany do projektu \"" + projekt.string() +
         "\"; nie wczytano go ponownie (wskaż inny projekt parametrem -t lub nowy parametrem -p)";
}

gml_w_projekcie czytaj_gml_rcn(const std::filesystem::path& gml, const std::filesystem::path& folder,
                               const std::string& nazwa) {
  ustawienia_importu u;
  u.rcw = true;
  u.katalog_tmp = folder;
  const auto w = import_gml_do_projektu(gml, folder, nazwa, u);
  return {.ok = w.ok, .komunikat = w.komunikat, .epsg = w.epsg, .schemat = w.naglowek.schemat};
}

ustawienia_importu ustawienia_z_opcji(const zadanie_importu& zadanie) {
  const auto& s = session();
  const std::string id = std::to_string(s.akt_user_id);
  ustawienia_importu u;
  u.rcw = zadanie.rcw;
  u.roznicowy = zadanie.roznicowy;
  u.zamien_xy = zadanie.zamien_xy || opcje_sesji().czytaj(opc::imp_gml_zamien_xy);
  u.zaok_xy = opcje_sesji().czytaj(opc::imp_gml_zaok_xy);
  u.imp_xml = opcje_sesji().czytaj(opc::imp_gml_xml, id);
  u.imp_gml_arch = opcje_sesji().czytaj(opc::imp_gml_arch, id);
  u.bez_redakcji = opcje_sesji().czytaj(opc::imp_gml_redakcja, id);
  u.lokalnie = s.lokalnie;
  u.ar_map = s.ar_map;
  u.wsp_etykiet = opcje_sesji().czytaj(opc::wsp_etykiet, id);
  u.k_etykiet = s.opcje_usera.wsp_etykiet;
  u.katalog_tmp = dir_user;
  u.katalog_tabel = dir_dane;
  u.max_tekst = max_tekst_importu(plik_ustawien_programu(dir_prog));
  return u;
}

udostepniony_projekt::udostepniony_projekt(kit::db::store& db) : m_db(db) {
  m_wylaczny = pragma(m_db, "PRAGMA locking_mode") == "exclusive";
  if (!m_wylaczny) return;
  m_db.db().exec("PRAGMA locking_mode=NORMAL");
  // The lock goes at the next access of the file.
  pragma(m_db, "select count(*) from sqlite_master");
}

udostepniony_projekt::~udostepniony_projekt() {
  if (!m_wylaczny) return;
  m_db.db().exec("PRAGMA locking_mode=EXCLUSIVE");
  pragma(m_db, "select count(*) from sqlite_master");
}

wynik_importu wczytaj_gml(projekt& p, zadanie_importu zadanie, const interfejs_importu& ui) {
  if (!p.otwarty()) return porazka(blad_importu::plik, "Brak otwartego projektu.");
  const std::string nazwa = zadanie.plik.filename().string();
  if (na_liscie(opcje_sesji().czytaj(opc::plik_gml), nazwa)) {
    // Without anyone to ask (a batch run) the file is not imported twice, and the outcome says why.
    if (!ui.potwierdz) return porazka(blad_importu::odmowa, msg_plik_juz_wczytany(nazwa, p.plik()));
    if (!ui.potwierdz(pytanie_duplikat(nazwa))) return porazka(blad_importu::odmowa, {});
  }
  auto u = ustawienia_z_opcji(zadanie);
  // Lives until the import has returned: the settings point to it.
  const std::unique_ptr<mapa_importu> mapa = mapa_importu_powloki() ? mapa_importu_powloki()(u) : nullptr;
  auto wynik = importer() ? importer()(*p.Database(), zadanie.plik, u) : czytaj_gml(*p.Database(), zadanie.plik, u);
  // The import wrote the project's options on its own; the shell's copy is read again.
  opcje_sesji().wczytaj(miejsce_opcji::projekt);
  if (!wynik.ok) return wynik;
  return po_imporcie(p, zadanie, std::move(wynik), ui);
}

wynik_importu wczytaj_gml_bezposrednio(projekt& p, const std::filesystem::path& dir_user, zadanie_importu zadanie,
                                       const interfejs_importu& ui) {
  if (!plik_dostepny(zadanie.plik)) {
    toast(msg_brak_dostepu_do_pliku(zadanie.plik));
    return porazka(blad_importu::plik, "Brak dostępu do pliku " + zadanie.plik.string());
  }
  // The file goes into a new temporary project of its own first: the open project and the
  // earlier temporary ones are closed and deleted only once the import has succeeded.
  std::error_code ec;
  std::filesystem::path nowy;
  for (int n = 1; n < 10000 && nowy.empty(); ++n) {
    const auto plik = dir_user / ("beznazwy" + std::to_string(n) + ".kk5");
    if (!std::filesystem::exists(plik, ec)) nowy = plik;
  }
  const auto brak_projektu = porazka(blad_importu::zapis, "Nie można założyć projektu tymczasowego w " + dir_user.string());
  if (nowy.empty()) return brak_projektu;
  wynik_importu wynik;
  {
    auto db = kit::db::store::open(nowy, model_projektu());
    if (!db) {
      usun_plik_projektu(nowy);
      return brak_projektu;
    }
    auto u = ustawienia_z_opcji(zadanie);
    u.zamien_xy = zadanie.zamien_xy;  // the switch of the open project is not the new one's
    const std::unique_ptr<mapa_importu> mapa = mapa_importu_powloki() ? mapa_importu_powloki()(u) : nullptr;
    wynik = importer() ? importer()(**db, zadanie.plik, u) : czytaj_gml(**db, zadanie.plik, u);
  }
  if (!wynik.ok) {
    usun_plik_projektu(nowy);
    return wynik;
  }
  static const std::regex tymczasowy(R"(beznazwy\d+\.kk5)");
  for (const auto& e : std::filesystem::directory_iterator(dir_user, ec)) {
    const auto n = e.path().filename().string();
    if (e.path() == nowy || !std::regex_match(n, tymczasowy) || kit::io::file_in_use(e.path())) continue;
    if (p.otwarty() && p.plik() == e.path()) p.new_ui();
    usun_plik_projektu(e.path());
  }
  if (p.db_open(nowy) != wynik_otwarcia::otwarty)
    return porazka(blad_importu::zapis, "Nie można otworzyć projektu " + nowy.string());
  opcje_sesji().wczytaj(miejsce_opcji::projekt);
  return po_imporcie(p, zadanie, std::move(wynik), ui);
}

int wersja_gml_pliku(const std::filesystem::path& plik) {
  if (!kit::same_name(plik.extension().string(), ".gml")) return 0;
  std::ifstream in(plik);
  if (!in) return 0;
  bool stary = false, rcn2021 = false;
  std::string linia;
  while (std::getline(in, linia)) {
    linia = kit::ascii_lower(std::string(std::move(linia)));
    if (linia.find("egb_ogolnyobiekt") != std::string::npos ||
        linia.find("rejestrceniwartoscinieruchomosci") != std::string::npos)
      stary = true;
    if (linia.find("rejestrcennieruchomosci") != std::string::npos) rcn2021 = true;
    if (linia.find("featuremember") != std::string::npos) break;  // the first feature, any prefix
  }
  return rcn2021 || !stary ? 2021 : 2015;
}

bool plik_rejestru_cen(const std::filesystem::path& plik) {
  std::ifstream in(plik, std::ios::binary);
  if (!in) return false;
  // The head and the first feature's opening tag lie well inside the first 64 kB; a file
  // written on one line is read in that piece only.
  std::string glowa(size_t{64} << 10, '\0');
  in.read(glowa.data(), static_cast<std::streamsize>(glowa.size()));
  glowa.resize(static_cast<size_t>(in.gcount()));
  const std::string male = kit::ascii_lower(std::string(glowa));
  const size_t czlonek = glowa.find('>', std::min(male.find("featuremember"), glowa.size()));
  if (czlonek == std::string::npos) return false;
  // The first element after the member's tag, comments skipped.
  size_t i = czlonek;
  while ((i = glowa.find('<', i)) != std::string::npos && glowa.compare(i, 4, "<!--") == 0) i = glowa.find("-->", i);
  if (i == std::string::npos) return false;
  size_t koniec = i + 1;
  while (koniec < glowa.size() && glowa[koniec] != ' ' && glowa[koniec] != '>' && glowa[koniec] != '/' &&
         glowa[koniec] != '\n' && glowa[koniec] != '\r' && glowa[koniec] != '\t')
    ++koniec;
  std::string_view nazwa(glowa.data() + i + 1, koniec - i - 1);
  if (const size_t dwukropek = nazwa.find(':'); dwukropek != std::string_view::npos) nazwa.remove_prefix(dwukropek + 1);
  return nazwa.starts_with("RCN_") || nazwa.starts_with("RCW_");
}

}  // namespace dira
