#include "app/wsad.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <iostream>

#include "app/opcje_wpisy.h"
#include "app/projekt.h"
#include "app/start.h"
#include "common/konwersje.h"
#include "common/session.h"
#include "common/sql_mem.h"
#include "exchange/eksport_rejestru.h"
#include "exchange/eksport_shp_wlascicieli.h"
#include "exchange/opcje_wpisy.h"
#include "exchange/warstwy_eksport.h"
#include "gml/import_linki.h"
#include "kit/db/connection.h"
#include "kit/db/rest.h"
#include "kit/gis/sources.h"
#include "kit/io/files.h"
#include "kit/io/ini.h"
#include "map/grupy_rej.h"
#include "map/opcje_wpisy.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "model/rekordy.h"

namespace dira {

std::string komunikat_wsadu(const wynik_wsadu& w) {
  const std::string plik = w.plik.string();
  switch (w.stan) {
    case stan_wsadu::ok: return {};
    case stan_wsadu::brak_zrodla: return "Brak pliku źródłowego \"" + plik + "\" (parametr -s)";
    case stan_wsadu::brak_katalogu: return "Brak katalogu docelowego \"" + plik + "\" (parametr -d)";
    case stan_wsadu::nieznany_eksport:
      return "Nieznany rodzaj eksportu \"" + plik + "\" (parametr -exp); dostępne: " + eksporty_wsadu + ".";
    case stan_wsadu::eksport_poza_wsadem:
      return "Eksport " + plik + " nie jest dostępny w trybie wsadowym (parametr -exp); dostępne: " + eksporty_wsadu +
             ". Eksport " + plik + " wykonaj w programie.";
    case stan_wsadu::haslo_domyslne: return "Hasło konta wymaga zmiany: uruchom program i zmień hasło.";
    case stan_wsadu::projekt_istnieje: return "Plik projektu \"" + plik + "\" już istnieje (parametr -p)";
    case stan_wsadu::brak_dostepu:
      return w.szczegoly.empty() ? komunikat_otwarcia(wynik_otwarcia::brak_dostepu, w.plik) : w.szczegoly;
    case stan_wsadu::blad_importu: return "Nie udało się wczytać pliku GML \"" + plik + "\": " + w.szczegoly;
    case stan_wsadu::blad_eksportu: return "Eksport nie powiódł się: " + w.szczegoly;
  }
  return {};
}

wynik_wsadu sprawdz_argumenty_wsadu(const przelaczniki& p) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(p.s, ec)) return {stan_wsadu::brak_zrodla, p.s};
  if (!std::filesystem::is_directory(p.d, ec)) return {stan_wsadu::brak_katalogu, p.d};
  const std::string exp = p.batch_exp(false);
  if (exp.empty() || exp == "DBF" || exp == "XLS" || exp == "SHP" || exp == "SHP2") return {};
  // Exports of the program's menus that a batch run does not do: said so, not taken for a typo.
  for (const char* menu : {"GML", "DXF", "TXT", "MIF", "KML"})
    if (exp == menu) return {stan_wsadu::eksport_poza_wsadem, exp};
  return {stan_wsadu::nieznany_eksport, p.exp};
}

bool projekt_z_wsadu(const std::filesystem::path& plik) {
  auto c = kit::db::connection::open(plik, {.create = false, .read_only = true});
  if (!c) return false;
  auto st = (*c)->prepare("select jsonget(Opc,?) from Opcje where Nazwa='opc'");
  if (!st.valid() || !st.bind(1, kit::value(std::string(opc::projekt_wsadu.nazwa))) || st.step() != kit::db::step_result::row)
    return false;
  const std::string v = kit::to_text(st.column(0));
  return v == "1" || v == "true";
}

bool wlasny_plik_tymczasowy(const std::filesystem::path& plik, const std::filesystem::path& dir_user) {
  std::error_code ec;
  if (!std::filesystem::equivalent(plik.parent_path().empty() ? "." : plik.parent_path(), dir_user, ec)) return false;
  const std::string n = plik.filename().string();
  for (const std::string prefix : {"exp_tmp", "beznazwy"}) {
    if (!n.starts_with(prefix) || !n.ends_with(".kk5")) continue;
    const std::string numer = n.substr(prefix.size(), n.size() - prefix.size() - 4);
    if (!numer.empty() && numer.find_first_not_of("0123456789") == std::string::npos) return true;
  }
  return false;
}

std::filesystem::path projekt_tymczasowy_wsadu(const std::filesystem::path& dir_user) {
  std::error_code ec;
  for (int n = 1; n < 10000; ++n) {
    // A file another run still works in is passed over: removing it would pull it from under that run.
    const auto p = dir_user / ("exp_tmp" + std::to_string(n) + ".kk5");
    if (!std::filesystem::exists(p, ec) || (!kit::io::file_in_use(p) && std::filesystem::remove(p, ec))) return p;
  }
  return {};
}

namespace {

bool jest_projektem(const std::filesystem::path& zrodlo) {
  std::string rozszerzenie = zrodlo.extension().string();
  for (char& c : rozszerzenie) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return rozszerzenie == ".KK5";
}

wynik_wsadu importuj_zrodlo(const przelaczniki& p, const srodowisko_wsadu& s) {
  const std::filesystem::path zrodlo = p.s;
  std::filesystem::path projekt = projekt_tymczasowy_wsadu(s.dir_user);
  if (!p.t.empty()) projekt = p.t;
  if (!p.p.empty()) {
    // -p names the project to build. The program deletes only files it made itself (its
    // temporary projects); another existing file is left alone and the run ends.
    projekt = p.p;
    std::error_code ec;
    if (std::filesystem::exists(projekt, ec)) {
      const bool wlasny = wlasny_plik_tymczasowy(projekt, s.dir_user) || projekt_z_wsadu(projekt);
      if (!wlasny || kit::io::file_in_use(projekt)) return {stan_wsadu::projekt_istnieje, projekt};
      std::filesystem::remove(projekt, ec);
    }
  }
  std::error_code ec;
  const bool nowy = !std::filesystem::exists(projekt, ec);
  const auto usun_nowy = [&] {
    if (!nowy) return;
    if (s.zamknij) s.zamknij();
    for (const char* dopisek : {"", "-journal", "-wal", "-shm"})
      std::filesystem::remove(std::filesystem::path(projekt.string() + dopisek), ec);
  };
  if (const auto o = s.otworz(projekt); o != wynik_otwarcia::otwarty) {
    usun_nowy();
    return {stan_wsadu::brak_dostepu, projekt, komunikat_otwarcia(o, projekt)};
  }
  // A failed import leaves the project as it was and ends the run with an error; a project
  // this run made goes again.
  const bool rcn = p.rcn == "1";
  const auto w = s.importuj({.plik = zrodlo, .rcw = rcn, .zamien_xy = p.xy == "1", .wlacz_rcn = rcn});
  if (!w.ok) {
    usun_nowy();
    return {stan_wsadu::blad_importu, zrodlo, w.komunikat};
  }
  // The next run with this -p may build it again.
  if (!p.p.empty()) s.opcje->ustaw(opc::projekt_wsadu, true);
  // The references that found no object are told, as the import window lists them.
  wynik_wsadu ok;
  ok.uwagi = opis_linkow(w.linki_nierozwiazane);
  return ok;
}

std::string opis_bledu(const wynik_eksportu_rejestru& e) {
  const std::string plik = "\"" + e.plik.string() + "\"";
  switch (e.blad) {
    case blad_eksportu::brak: break;
    case blad_eksportu::przerwany: return "przerwano";
    case blad_eksportu::brak_katalogu: return "brak katalogu " + plik;
    case blad_eksportu::tworzenie: return "nie mogę utworzyć pliku " + plik;
    case blad_eksportu::zapis: return "błąd zapisu pliku " + plik + (e.szczegoly.empty() ? "" : " (" + e.szczegoly + ")");
    case blad_eksportu::zapytanie: return "nie mogę odczytać danych projektu" + (e.szczegoly.empty() ? "" : " (" + e.szczegoly + ")");
  }
  if (!e.zajete.empty()) return "plik \"" + e.zajete.front().string() + "\" jest otwarty w innym programie";
  return {};
}

// -exp SHP2: each layer of -war (names separated by ";") as an SHP file named after it in the
// -d folder, with the attributes, x/y and code page the user last chose for it. A name that is
// no layer of the map is passed over; a run that writes nothing at all fails.
wynik_wsadu eksportuj_warstwy(const przelaczniki& p, const srodowisko_wsadu& s) {
  auto* db = s.projekt ? s.projekt() : nullptr;
  if (!db) return {stan_wsadu::brak_dostepu};
  const opcje_z_ini ini(s.dir_user / "opcje.ini");
  const int epsg = s.opcje->czytaj_liczbe(opc::epsg);
  std::string lista = p.war;
  int zapisane = 0;
  while (!lista.empty()) {
    std::string nazwa = wytnij_token(lista, ';');
    while (!nazwa.empty() && nazwa.back() == ' ') nazwa.pop_back();
    while (!nazwa.empty() && nazwa.front() == ' ') nazwa.erase(0, 1);
    if (nazwa.empty()) continue;
    auto warstwa = warstwa_z_projektu(*db, nazwa, epsg);
    if (warstwa->count() == 0) continue;
    auto atrybuty = atrybuty_warstwy(*db, nazwa);
    przywroc_wybor(atrybuty, nazwa, *s.opcje);
    std::atomic<bool> stop{false};
    const auto w = eksportuj_shp(*db, *warstwa,
                                 {.plik = plik_wsadowy(p.d, nazwa),
                                  .atrybuty = wybrane(atrybuty),
                                  .xy = ini.czytaj(opc::exp_shp_xy),
                                  .utf8 = ini.czytaj(opc::exp_shp_utf8),
                                  .grupa_rej = p.grupyrej == "1",
                                  .epsg = epsg},
                                 stop);
    if (w.blad == blad_warstw::pusta) continue;
    if (!w.ok())
      return {stan_wsadu::blad_eksportu, w.plik,
              "błąd zapisu pliku \"" + w.plik.string() + "\"" + (w.szczegoly.empty() ? "" : " (" + w.szczegoly + ")")};
    ++zapisane;
  }
  if (zapisane == 0)
    return {stan_wsadu::blad_eksportu, p.d, "żadna z warstw \"" + p.war + "\" (parametr -war) nie ma obiektów na mapie"};
  return {};
}

// -exp SHP: the parcels with their owners, holders and lessees as dzialki_shp.shp in the -d
// folder, in the variant and with the separator the user last chose; with -grupyrej 1 the
// parcels' register groups are worked out first and kept in the file. A project without
// parcels on its map writes nothing and fails.
wynik_wsadu eksportuj_dzialki(const przelaczniki& p, const srodowisko_wsadu& s) {
  auto* db = s.projekt ? s.projekt() : nullptr;
  if (!db) return {stan_wsadu::brak_dostepu};
  const int epsg = s.opcje->czytaj_liczbe(opc::epsg);
  const bool grupy = p.grupyrej == "1";
  if (grupy) {
    const auto g = wstaw_grupy_rej(*db, kodek(session()), s.opcje->czytaj(opc::grupy_rej), nullptr);
    if (!g.ok) return {stan_wsadu::blad_eksportu, p.s, "nie mogę zapisać grup rejestrowych działek (" + g.blad + ")"};
    s.opcje->ustaw(opc::grupy_rej, g.grupy);
  }
  const auto warstwa = warstwa_z_projektu(*db, "EGB_DzialkaEwidencyjna", epsg);
  if (warstwa->count() == 0) return {stan_wsadu::blad_eksportu, p.s, "projekt nie ma działek na mapie"};
  zadanie_shp_wlascicieli z;
  z.plik = plik_shp_wsadu(p.d);
  z.wariant = std::clamp(s.opcje->czytaj(opc::exp_shp_war), 0, 5);
  z.przecinek = s.opcje->czytaj(opc::exp_shp_sep) == 1;
  z.grupa_rej = grupy;
  z.epsg = epsg;
  z.ustawienia = kontekst_watku(session());
  std::atomic<bool> stop{false};
  const auto w = eksportuj_dzialki_shp(*db, warstwa.get(), z, stop);
  if (!w.ok())
    return {stan_wsadu::blad_eksportu, w.plik,
            "błąd zapisu pliku \"" + z.plik.string() + "\"" + (w.szczegoly.empty() ? "" : " (" + w.szczegoly + ")")};
  return {};
}

// The parcel layer beside the register tables of a -rudivi run, for the map server's side.
wynik_wsadu zapisz_warstwe_dzialek(const przelaczniki& p, kit::db::store& db, int epsg) {
  auto warstwa = warstwa_z_projektu(db, "EGB_DzialkaEwidencyjna", epsg);
  if (warstwa->count() == 0) return {};
  warstwa->code_page = "CP1250";
  const auto plik = p.d / std::filesystem::path("egb_dzialki.shp");
  QString blad;
  if (!kit::gis::save_layer(*warstwa, plik, {}, &blad))
    return {stan_wsadu::blad_eksportu, plik,
            "błąd zapisu pliku \"" + plik.string() + "\"" + (blad.isEmpty() ? "" : " (" + blad.toStdString() + ")")};
  return {};
}

}  // namespace

zadanie_eksportu_rejestru zadanie_rejestru_wsadu(const przelaczniki& p, const std::filesystem::path& dir_user,
                                                 magazyn_opcji& opcje) {
  const auto dbf = czytaj_opcje_dbf(dir_user / "opcje.ini");
  const auto format = p.batch_exp(false) == "XLS" ? format_eksportu::xlsx : format_eksportu::dbf;
  kontekst k = session();
  k.opcje = &opcje;
  return zadanie_rejestru(k, p.d, format, strona_z_indeksu(dbf.pol_dbf));
}

namespace {

// The register export of a batch run: as the dialog with no question, on this thread.
wynik_wsadu eksportuj(const przelaczniki& p, const srodowisko_wsadu& s) {
  const std::string exp = p.batch_exp(false);
  if (exp == "SHP2") return eksportuj_warstwy(p, s);
  if (exp == "SHP") return eksportuj_dzialki(p, s);
  if (exp != "DBF" && exp != "XLS") return {};
  auto* db = s.projekt ? s.projekt() : nullptr;
  if (!db) return {stan_wsadu::brak_dostepu};
  const auto ini = s.dir_user / "opcje.ini";
  auto opcje = czytaj_opcje_dbf(ini);
  opcje.path = p.d;
  const auto format = exp == "XLS" ? format_eksportu::xlsx : format_eksportu::dbf;
  wynik_wsadu w;
  if (usun_pliki_rejestru(p.d, format) != usuwanie_plikow::usuniete) {
    w = {stan_wsadu::blad_eksportu, p.d,
         "nie mogę zastąpić istniejących plików - prawdopodobnie są one otwarte w innym programie"};
  } else {
    std::atomic<bool> stop{false};
    const auto e = eksportuj_rejestr(*db, zadanie_rejestru_wsadu(p, s.dir_user, *s.opcje), stop);
    if (!e.ok() || !e.zajete.empty()) w = {stan_wsadu::blad_eksportu, e.plik, opis_bledu(e)};
    else w.uwagi = opis_przycietych(e.przyciete);
  }
  zapisz_opcje_dbf(ini, opcje);
  if (w.stan == stan_wsadu::ok && exp == "DBF" && p.rudivi == "1") w = zapisz_warstwe_dzialek(p, *db, s.opcje->czytaj_liczbe(opc::epsg));
  return w;
}

}  // namespace

wynik_wsadu uruchom_wsad(const przelaczniki& p, const srodowisko_wsadu& s) {
  if (auto w = sprawdz_argumenty_wsadu(p); w.stan != stan_wsadu::ok) return w;
  s.opcje->wczytaj(miejsce_opcji::serwer);
  if (s.serwer) {
    // A batch run shows no dialog: a default password ends it and says why.
    const auto konto = wymus_zmiane_hasla(*s.serwer, {});
    if (konto.odmowa) return {stan_wsadu::haslo_domyslne};
    session().main_user_id = konto_glowne(konto.konto, session().akt_user_id);
  }
  std::string uwagi_importu;
  if (jest_projektem(p.s)) {
    if (const auto o = s.otworz(p.s); o != wynik_otwarcia::otwarty)
      return {stan_wsadu::brak_dostepu, p.s, komunikat_otwarcia(o, p.s)};
  } else if (auto w = importuj_zrodlo(p, s); w.stan != stan_wsadu::ok) {
    return w;
  } else {
    uwagi_importu = std::move(w.uwagi);
  }
  auto w = eksportuj(p, s);
  if (w.stan == stan_wsadu::ok && !uwagi_importu.empty())
    w.uwagi = uwagi_importu + (w.uwagi.empty() ? "" : "\n" + w.uwagi);
  return w;
}

int wykonaj_wsad(const przelaczniki& p, const std::filesystem::path& dir_user) {
  oproznij_tmp(dir_user);
  auto& sesja = session();
  if (sesja.db_srv) sesja.akt_user_id = static_cast<int>(sesja.db_srv->user().id);
  projekt projekt_wsadu;
  srodowisko_wsadu s;
  s.dir_user = dir_user;
  s.serwer = sesja.db_srv;
  // The run works in a project file of its own (-p, -t or a temporary one) whatever project the
  // window would open: a served project of -rudivi is not its source.
  s.otworz = [&](const std::filesystem::path& plik) {
    const auto w = projekt_wsadu.db_open(plik);
    if (w != wynik_otwarcia::otwarty && w != wynik_otwarcia::brak_dostepu)
      std::cerr << komunikat_otwarcia(w, plik) << std::endl;
    return w;
  };
  s.projekt = [&] { return projekt_wsadu.Database(); };
  s.importuj = [&](const zadanie_importu& zadanie) { return wczytaj_gml(projekt_wsadu, zadanie, interfejs_importu{}); };
  s.zamknij = [&] { projekt_wsadu.new_ui(); };
  const auto wynik = uruchom_wsad(p, s);
  if (const auto tekst = komunikat_wsadu(wynik); !tekst.empty()) std::cerr << tekst << std::endl;
  if (!wynik.uwagi.empty()) std::cerr << wynik.uwagi << std::endl;
  projekt_wsadu.new_ui();
  return wynik.kod_wyjscia();
}

}  // namespace dira
