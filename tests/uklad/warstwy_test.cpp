// The layer rules the code keeps, checked on the sources themselves: what each library may
// include, where the shell's session may be read and messages shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/klasouzytki.h"
#include "model/rekordy.h"
#include "model/rekordy_rcn.h"

namespace {

namespace fs = std::filesystem;

const fs::path zrodla = DIRA_SOURCE_DIR;

/// The library folders of one layer: the folder and its subfolders, its ui/ folders left out
/// unless asked for.
std::vector<fs::path> pliki(const std::string& folder, bool z_ui = false) {
  std::vector<fs::path> out;
  const fs::path korzen = zrodla / folder;
  if (!fs::exists(korzen)) return out;
  for (const auto& e : fs::recursive_directory_iterator(korzen)) {
    if (!e.is_regular_file()) continue;
    const auto rel = fs::relative(e.path(), zrodla).generic_string();
    if (!z_ui && rel.find("/ui/") != std::string::npos) continue;
    const auto ext = e.path().extension();
    if (ext == ".h" || ext == ".cpp") out.push_back(e.path());
  }
  return out;
}

struct naruszenie {
  std::string plik;
  int linia;
  std::string tekst;
};

std::vector<naruszenie> szukaj(const std::vector<std::string>& foldery, const std::regex& wzor,
                               const std::vector<std::string>& wyjatki = {}, bool z_ui = false) {
  std::vector<naruszenie> out;
  for (const auto& folder : foldery)
    for (const auto& p : pliki(folder, z_ui)) {
      const auto rel = fs::relative(p, zrodla).generic_string();
      bool pominiety = false;
      for (const auto& w : wyjatki) pominiety = pominiety || rel == w;
      if (pominiety) continue;
      std::ifstream in(p);
      std::string l;
      for (int n = 1; std::getline(in, l); ++n) {
        const auto komentarz = l.find("//");
        const std::string kod = komentarz == std::string::npos ? l : l.substr(0, komentarz);
        if (std::regex_search(kod, wzor)) out.push_back({rel, n, l});
      }
    }
  return out;
}

std::string opis(const std::vector<naruszenie>& n) {
  std::string s;
  for (const auto& x : n) s += x.plik + ":" + std::to_string(x.linia) + ": " + x.tekst + "\n";
  return s;
}

const std::vector<std::string> logika = {"common", "model", "map_service", "map", "gml", "registers", "price_register",
                                         "reports", "correspondence", "exchange", "editor", "points", "documents"};

TEST(Warstwy, LogicReadsNoSessionAndShowsNoMessage) {
  const std::vector<std::string> sesja = {"common/session.h", "common/session.cpp"};
  EXPECT_EQ(opis(szukaj(logika, std::regex(R"(\bsession\s*\(\s*\))"), sesja)), "");
  EXPECT_EQ(opis(szukaj(logika, std::regex(R"(#include\s+"common/session\.h")"), sesja)), "");
  EXPECT_EQ(opis(szukaj(logika, std::regex(R"((^|[^_\w.>])toast\s*\()"), sesja)), "");
  EXPECT_EQ(opis(szukaj(logika, std::regex(R"(QMessageBox)"))), "");
}

// What the running program has reaches logic in its context or as parameters: the option
// stores (common/magazyn_opcji.h, the entries of each folder's opcje_wpisy.h), the main map
// (kontekst::mapa) and the per-user folder. Logic calls none of the shell's own.
TEST(Warstwy, LogicIsHandedTheProgramsState) {
  std::vector<std::string> foldery = logika;
  foldery.push_back("topology");
  const std::vector<std::string> magazyn = {"model/opcje.h", "model/opcje.cpp"};
  EXPECT_EQ(opis(szukaj(foldery,
                        std::regex(R"(\b(opc_(get|set)_\w+|opc_wczytaj|opc_zapisz|opc_wsad|opc_ustaw_\w+|opc_wyczysc|)"
                                   R"(opcje_sesji|ini_opc_bool|magazyn_sesji|migawka_opcji)\b)"),
                        magazyn)),
            "");
  const std::vector<std::string> mapa = {"common/mapa_uslugi.h", "common/mapa_warstwy.h", "common/session.cpp"};
  EXPECT_EQ(opis(szukaj(foldery, std::regex(R"((^|[^\w.>:])(mapa|warstwy_mapy)\s*\(\s*\))"), mapa)), "");
  // The program's services reach logic as kontekst::uslugi, never from the session's own.
  EXPECT_EQ(opis(szukaj(foldery, std::regex(R"(\buslugi_sesji\b)"), {"common/session.h", "common/session.cpp"})), "");
  const std::vector<std::string> katalogi = {"common/katalogi.h", "common/katalogi.cpp", "model/opcje.cpp"};
  EXPECT_EQ(opis(szukaj(foldery, std::regex(R"((^|[^\w.>])dir_user\b)"), katalogi)), "");
}

TEST(Warstwy, IncludesPointDown) {
  const struct {
    const char* warstwa;
    const char* zakazane;  ///< folders the layer must not include from
  } reguly[] = {
      {"kit", R"(#include\s+"(common|model|map_service|map|gml|registers|price_register|reports|correspondence|documents|exchange|editor|points|app|server)/)"},
      {"common", R"(#include\s+"(model|map_service|map|gml|registers|price_register|reports|correspondence|documents|exchange|editor|points|app)/)"},
      {"model", R"(#include\s+"(map_service|map|gml|registers|price_register|reports|correspondence|documents|exchange|editor|points|app)/)"},
      // The map service and what the subsystems share of the map: below every subsystem.
      {"map_service", R"(#include\s+"(map|gml|registers|price_register|reports|correspondence|documents|exchange|editor|points|topology|app)/)"},
      {"map", R"(#include\s+"(gml|app)/)"},
      {"gml", R"(#include\s+"(map|app)/)"},
  };
  for (const auto& r : reguly) {
    SCOPED_TRACE(r.warstwa);
    EXPECT_EQ(opis(szukaj({r.warstwa}, std::regex(r.zakazane))), "");
  }
  // A logic library includes no widgets of a ui/ folder.
  EXPECT_EQ(opis(szukaj(logika, std::regex(R"(#include\s+"[a-z_/]*/ui/)"))), "");
}

// A subsystem's widgets reach another subsystem's only through common/ui (the shared dialogs, the
// window's registry) and the map service (map/usluga_mapy.h, beside the map's logic); the map
// frame and the rest of map/ui stay the map's own. app/ui, which builds the window, is the one
// place that names every subsystem's ui/. The map links nothing above it: the layer import
// registers its copy of a service's layer from exchange/ui, the label dialog lies in common/ui.
TEST(Warstwy, UiLibrariesMeetThroughCommonUiAndTheMapService) {
  const std::vector<std::string> podsystemy = {"map",     "gml",     "registers",      "price_register",
                                               "reports", "editor",  "correspondence", "exchange",
                                               "points",  "topology", "documents"};
  // The register panels used beside their own subsystem moved onto the panel scaffold of
  // common/ui (common/ui/panel_rejestru.h, kontekst_panelu.h) edge by edge; none is left, and an
  // edge named here would have to be an include that still exists.
  const std::set<std::string> panele_rejestrow = {};
  std::set<std::string> krawedzie;
  std::string obce;
  const std::regex wlaczenie(R"re(#include\s+"(([a-z_]+)/ui/[^"]+)")re");
  for (const auto& p : podsystemy) {
    const auto ui = p + "/ui";
    for (const auto& n : szukaj({ui}, wlaczenie, {}, true)) {
      if (!n.plik.starts_with(ui + "/")) continue;
      std::smatch m;
      std::regex_search(n.tekst, m, wlaczenie);
      if (m[2] == p || m[2] == "common" || m[2] == "kit") continue;
      const std::string krawedz = n.plik + " -> " + m[1].str();
      if (panele_rejestrow.contains(krawedz)) krawedzie.insert(krawedz);
      else obce += n.plik + ":" + std::to_string(n.linia) + ": " + n.tekst + "\n";
    }
  }
  EXPECT_EQ(obce, "");
  for (const auto& k : panele_rejestrow) EXPECT_TRUE(krawedzie.contains(k)) << k << ": gone, take it off the list";

  EXPECT_EQ(opis(szukaj({"map"}, std::regex(R"(#include\s+"(exchange|editor)/)"), {}, true)), "");
}

// The subsystems stand on one floor: none includes another's headers (logic or ui/) and none
// links another's libraries. What two of them share lies below them (model/, common/); a call
// the other way goes through an interface the shell registers or a service of kontekst. A new
// top folder with a CMakeLists.txt is a subsystem too.
TEST(Warstwy, NoSubsystemIncludesOrLinksAnother) {
  // Below the subsystems (map_service: the map service and what they share of the map) or above them.
  const std::set<std::string> pod_podsystemami = {"kit", "common", "model", "map_service", "app", "server",
                                                  "tests", "bench", "fuzz"};
  std::set<std::string> podsystemy;
  for (const auto& e : fs::directory_iterator(zrodla))
    if (const auto n = e.path().filename().string();
        e.is_directory() && fs::exists(e.path() / "CMakeLists.txt") && !pod_podsystemami.contains(n) && !n.starts_with("build"))
      podsystemy.insert(n);
  for (const char* p : {"map", "gml", "registers", "points", "exchange", "editor", "price_register", "reports",
                        "correspondence", "topology"})
    ASSERT_TRUE(podsystemy.contains(p)) << p;
  // The one link that stays: the points read a service's layers through the layer import and
  // write their text files through the register text export (exchange's logic, not its ui/).
  const std::set<std::pair<std::string, std::string>> dozwolone = {{"points", "exchange"}};

  const std::regex wlaczenie(R"re(#include\s+"([a-z_]+)/([^"]+)")re");
  std::string obce;
  for (const auto& p : podsystemy)
    for (const auto& n : szukaj({p}, wlaczenie, {}, true)) {
      std::smatch m;
      std::regex_search(n.tekst, m, wlaczenie);
      const std::string cel = m[1];
      if (cel == p || !podsystemy.contains(cel)) continue;
      if (dozwolone.contains({p, cel}) && !m[2].str().starts_with("ui/")) continue;
      obce += n.plik + ":" + std::to_string(n.linia) + ": " + n.tekst + "\n";
    }
  EXPECT_EQ(obce, "");

  // The link lines follow: a subsystem's library names no other subsystem's.
  const std::regex biblioteka(R"((dira_library|target_link_libraries)\s*\(([^)]*)\))");
  const std::regex slowo(R"([A-Za-z0-9_:]+)");
  std::string linki;
  for (const auto& p : podsystemy)
    for (const std::string& folder : {p, p + "/ui"}) {
      std::ifstream in(zrodla / folder / "CMakeLists.txt");
      const std::string tekst((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (std::sregex_iterator l(tekst.begin(), tekst.end(), biblioteka), koniec; l != koniec; ++l) {
        const std::string lista = (*l)[2];
        for (std::sregex_iterator w(lista.begin(), lista.end(), slowo); w != koniec; ++w) {
          std::string cel = w->str();
          if (cel.ends_with("_ui")) cel.resize(cel.size() - 3);
          if (cel == p || !podsystemy.contains(cel)) continue;
          if (dozwolone.contains({p, cel}) && w->str() == cel) continue;
          linki += folder + "/CMakeLists.txt: " + w->str() + "\n";
        }
      }
    }
  EXPECT_EQ(linki, "");
}

// The map frame and its widgets are the map's own: beside map/ui only the shell's files that
// build it, set its hooks and lay it out include them; every other window takes the map service.
TEST(Warstwy, TheMapFrameIsIncludedByTheMapAndTheShellOnly) {
  const std::vector<std::string> powloka = {"app/ui/mapa_glowna.cpp", "app/ui/mapa_wyglad.cpp"};
  std::vector<std::string> foldery = logika;
  for (const char* f : {"topology", "price_register", "app", "server"}) foldery.push_back(f);
  std::string poza_mapa;
  for (const auto& n : szukaj(foldery, std::regex(R"re(#include\s+"map/ui/(tgis_frame|widgety_mapy)\.h")re"), powloka, true))
    if (!n.plik.starts_with("map/ui/")) poza_mapa += n.plik + ":" + std::to_string(n.linia) + ": " + n.tekst + "\n";
  EXPECT_EQ(poza_mapa, "");
}

// One rule for Qt's keywords (QT_NO_KEYWORDS everywhere, set in the top CMakeLists.txt): the
// code writes Q_SIGNALS, Q_SLOTS and Q_EMIT, and no file redefines the plain words.
TEST(Warstwy, QtKeywordsHaveOneRule) {
  std::vector<std::string> wszystkie = logika;
  for (const char* f : {"kit", "app", "server", "tests", "bench", "tools"}) wszystkie.push_back(f);
  const std::vector<std::string> ten_test = {"tests/uklad/warstwy_test.cpp"};
  EXPECT_EQ(opis(szukaj(wszystkie, std::regex(R"(#\s*(define|undef)\s+(signals|slots|emit)\b)"), ten_test, true)), "");
  EXPECT_EQ(opis(szukaj(wszystkie, std::regex(R"(^\s*(signals|(public|private|protected)\s+slots)\s*:)"), ten_test, true)),
            "");
}

// "Is this a redaction row or layer" is one rule (model/wiersze_redakcji.h): no file spells the
// prefix to test a name against it, in whichever case of its letters.
TEST(Warstwy, TheRedactionPrefixIsSpelledByItsRuleOnly) {
  std::vector<std::string> wszystkie = logika;
  for (const char* f : {"topology", "app", "server"}) wszystkie.push_back(f);
  const std::vector<std::string> regula = {"model/wiersze_redakcji.h"};
  EXPECT_EQ(opis(szukaj(wszystkie, std::regex(R"re("[Rr][Ee][Dd]_")re"), regula, true)), "");
}

// A test that changes the shell's session puts it back with test::sesja_testowa, not by hand.
TEST(Warstwy, TestsKeepTheSessionWithTheGuard) {
  const std::vector<std::string> straz = {"tests/support/sesja_testowa.h"};
  EXPECT_EQ(opis(szukaj({"tests"}, std::regex(R"(session\(\)\s*=[^=]|session_state\s+\w+\s*[;=({])"), straz, true)), "");
}

// The member names of the register records are spelled in model/ only: the folders below (their
// ui/ folders too) read and write them through the records and their codec (model/rekordy.h,
// model/klasouzytki.h).
TEST(Warstwy, RegisterMemberNamesOnlyInModel) {
  const std::vector<std::string> bez_nazw = {"gml",      "points",  "correspondence", "registers",
                                             "exchange", "reports", "topology",       "price_register",
                                             "map",      "editor",  "common",         "app",
                                             "server",   "map_service", "documents"};
  // Words that are also the program's own names of columns and template fields, or the base
  // model's words every GML file spells alike: "OFU", "OZU" and "OZK" name the land-use tables'
  // columns (def_tab_uzytki); the subjects' and addresses' plain words the owners tables', the
  // lists' and the letters' fields; the identity and version members are also columns of Obj
  // and elements the GML reader and writer meet in every class, as posList in every geometry.
  using dira::czlon_rej;
  const std::set<czlon_rej> slowa_wspolne = {
      czlon_rej::ofu,         czlon_rej::ozu,           czlon_rej::ozk,          czlon_rej::pesel,
      czlon_rej::nip,         czlon_rej::regon,         czlon_rej::gmina,        czlon_rej::miejscowosc,
      czlon_rej::ulica,       czlon_rej::status_obiektu, czlon_rej::lokalny_id,  czlon_rej::przestrzen_nazw,
      czlon_rej::wersja_id,   czlon_rej::identyfikator, czlon_rej::start_obiekt, czlon_rej::koniec_obiekt,
      czlon_rej::start_wersji, czlon_rej::koniec_wersji, czlon_rej::pos_list};
  std::vector<std::string> nazwy;
  for (const bool g : {false, true})
    for (const auto c : dira::wszystkie_czlony())
      if (!slowa_wspolne.contains(c)) nazwy.push_back(dira::nazwa_rej(c, g));
  // The land-use groups' prefixes: a name that starts with one is a land-use member.
  for (const char* p : {"EGB_Klasouzytek_", "OFU_", "OZU_", "OZK_", "powierzchnia#uom_", "powierzchnia_"}) {
    ASSERT_TRUE(dira::czlon_klasouzytku(p));
    nazwy.push_back(p);
  }
  std::string wzor;
  for (const auto& n : nazwy) wzor += (wzor.empty() ? "" : "|") + n;
  // Also inside SQL text: jsonget(attr,'idDzialki').
  EXPECT_EQ(opis(szukaj(bez_nazw, std::regex("[\"'](" + wzor + ")[\"']"), {}, true)), "");
  // No member of a stored object is spelled where a document is read or written: a register
  // member comes from the codec, a member of the program's own objects from
  // model/czlony_wlasne.h.
  EXPECT_EQ(opis(szukaj(bez_nazw, std::regex(R"(\bjson_\w+\(\s*"[A-Za-z_#0-9]+")"), {}, true)), "");
}

// The project's schema is one object (kontekst::schemat, model/rekordy.h): only model/ knows
// which schema a project is of and turns it into names and rules; every other folder asks the
// codec, and no codec is made from a bare flag (code that works on one schema names it:
// kodek_obj::schemat_2021()). kodek_obj is the one implementation of the context's interface.
TEST(Warstwy, TheSchemaIsDecidedInModelOnly) {
  const std::vector<std::string> poza_modelem = {"gml",      "points",  "correspondence", "registers",
                                                 "exchange", "reports", "topology",       "price_register",
                                                 "map",      "editor",  "common",         "app",
                                                 "server",   "map_service", "documents"};
  EXPECT_EQ(opis(szukaj(poza_modelem, std::regex(R"(\bgml2021\b)"), {}, true)), "");
  EXPECT_EQ(opis(szukaj(poza_modelem, std::regex(R"(\b(nazwa_rej|sql_attr)\s*\(|\bkodek_obj\s*(\w+\s*)?\(\s*(true|false)\b|kodek_obj::dla\b)"), {}, true)), "");
  const std::vector<std::string> wszystkie = {"kit", "model", "gml", "points", "correspondence", "registers",
                                              "exchange", "reports", "topology", "price_register", "map",
                                              "editor", "common", "app", "server", "map_service", "documents"};
  const auto implementacje = szukaj(wszystkie, std::regex(R"(:\s*(public\s+)?(dira::)?schemat_projektu\b)"), {}, true);
  ASSERT_EQ(implementacje.size(), 1u) << opis(implementacje);
  EXPECT_EQ(implementacje[0].plik, "model/rekordy.h");
}

// The price register reads the members of the RCN and RCiWN objects through their records and
// names (model/rekordy_rcn.h), never spelling one, also inside SQL text.
TEST(Warstwy, PriceRegisterMemberNamesOnlyInModel) {
  std::string wzor;
  for (const bool g : {false, true}) {
    for (const auto c : dira::wszystkie_czlony_rcn()) wzor += (wzor.empty() ? "" : "|") + dira::nazwa_rcn(c, dira::kodek_obj(g));
    for (const auto k : {dira::klasa_rcn::transakcja, dira::klasa_rcn::dokument, dira::klasa_rcn::nieruchomosc,
                         dira::klasa_rcn::dzialka, dira::klasa_rcn::budynek, dira::klasa_rcn::lokal})
      wzor += "|" + dira::klasa_rcn_nazwa(k, dira::kodek_obj(g));
  }
  EXPECT_EQ(opis(szukaj({"price_register"}, std::regex("[\"'](" + wzor + ")[\"']"), {}, true)), "");
}

// The main window keeps its own commands only: every caption of the window's menus (the stored
// list of the window's commands) that is not the shell's own is contributed by its subsystem,
// and app/ names none of them.
TEST(Warstwy, TheShellNamesNoOtherSubsystemsMenuCaption) {
  const std::set<std::string> wlasne = {
      "Plik", "Nowy", "Otwórz", "Ostatnio otwierane", "Otwórz plik GML (EGiB, BDOT, GESUT, PZP) bez zakładania projektu",
      "Importuj GML (EGiB, BDOT, GESUT, PZP)", "Zapisz jako ...", "Zakończ", "Narzędzia", "Widok", "Dira",
      "Przywróć domyślne ustawienie okien", "Zapamiętaj rozmiar i pozycję okna programu", "Informacje", "Opcje",
      "Pomoc", "Informacje o aktualizacjach", "O programie", "Moje konto", "Zmiana hasła", "Zamknij",
      // The shell's bulk repairs and the administrators' menus.
      "Anonimizacja danych (usuwa dane osób fizycznych i numery KW)", "Popraw kody projektowanych obiektów GES",
      "Uzupełnij TERYT jeśli go brak w identyfikatorze działki (dla zaznaczonych działek)", "Admin", "Popraw link urn",
      "Importuj szablon t-vex", "Zapisz params", "Zapisz params Dira", "Zapisz params - Dira z kolorowaniem",
      "Zapisz params - Dira auto. etykiety", "Zapisz params Rcw", "Wczytaj styl z pliku ZIP", "ustaw vis 1",
      "ustaw vis 0", "wczytaj styl egb_dzialka...",
      // The spatial plan's menu.
      "PZP", "Legenda", "Dokumenty", "Ustawienia"};
  std::ifstream in(zrodla / "tests/data/app/polecenia_okna.txt");
  std::set<std::string> cudze;
  for (std::string l; std::getline(in, l);) {
    if (!l.starts_with("menu > ")) continue;
    const std::string droga = l.substr(7, l.find(" | ") - 7);
    for (size_t od = 0, do_ = 0; od <= droga.size(); od = do_ + 3) {
      do_ = std::min(droga.find(" > ", od), droga.size());
      if (const auto c = droga.substr(od, do_ - od); !wlasne.contains(c)) cudze.insert(c);
    }
  }
  ASSERT_GT(cudze.size(), 40u) << "the stored list was read";
  std::string wzor;
  const std::regex znak_wzoru(R"([.^$|()\[\]{}*+?\\/])");
  for (const auto& c : cudze) wzor += (wzor.empty() ? "" : "|") + std::regex_replace(c, znak_wzoru, R"(\$&)");
  EXPECT_EQ(opis(szukaj({"app"}, std::regex("\"(" + wzor + ")\""), {}, true)), "");
}

// An option entry as its folder's opcje_wpisy.h declares it: the name, the key, the place.
struct wpis {
  std::string plik, folder, nazwa, klucz, miejsce;
};

const std::vector<std::string> program = {"kit",      "common",  "model",          "map_service", "map",      "gml",
                                          "registers", "price_register", "reports", "correspondence",
                                          "exchange", "editor",  "points",         "topology", "app", "server", "documents"};

std::vector<wpis> wpisy_opcji() {
  std::vector<wpis> out;
  const std::regex deklaracja(R"re(wpis_opcji<[^>]+>\s+(\w+)\s*\{\s*"([^"]*)",\s*(\w+))re");
  for (const auto& folder : program)
    for (const auto& p : pliki(folder, true)) {
      if (p.filename() != "opcje_wpisy.h") continue;
      std::ifstream in(p);
      const std::string tekst((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (std::sregex_iterator i(tekst.begin(), tekst.end(), deklaracja), e; i != e; ++i)
        out.push_back({fs::relative(p, zrodla).generic_string(), folder, (*i)[1], (*i)[2], (*i)[3]});
    }
  return out;
}

// An option's key and default are written once, in its entry; every other place reads and writes
// through the entry. The string store's own forms (the virtual members of magazyn_opcji, the
// shell's former functions, an ini file's [Opc] with a spelled key, a key in SQL over the
// options' JSON) stand only in the stores themselves, and an entry whose whole key is the
// variable part is never handed a spelled key.
TEST(Warstwy, OptionKeysOnlyInTheirEntries) {
  const std::vector<std::string> magazyny = {"common/magazyn_opcji.h", "common/magazyn_opcji.cpp", "model/opcje.h",
                                             "model/opcje.cpp"};
  EXPECT_EQ(opis(szukaj(program,
                        std::regex(R"(\b(czytaj_(int|str|bool|date)|ustaw_(int|str|date)|opc_(get|set)_\w+|)"
                                   R"(ini_opc_bool)\s*\()"),
                        magazyny, true)),
            "");
  // A style set's own description (opc.dat, section [opc]) is a file of the set, no option store.
  EXPECT_EQ(opis(szukaj(program, std::regex(R"(\(\s*"[Oo]pc"\s*,\s*")"), {"map/style_zestawy.cpp"}, true)), "");
  EXPECT_EQ(opis(szukaj(program, std::regex(R"(jsonget\(\s*(NEW\.)?"?Opc"?\s*,\s*'\w)"), {}, true)), "");

  // Entries are declared in the opcje_wpisy.h of their folder only.
  std::vector<naruszenie> poza;
  for (const auto& n : szukaj(program, std::regex(R"(wpis_opcji<[^>]+>\s*\w*\s*\{\s*")"), {}, true))
    if (!n.plik.ends_with("/opcje_wpisy.h")) poza.push_back(n);
  EXPECT_EQ(opis(poza), "");

  const auto wpisy = wpisy_opcji();
  ASSERT_GT(wpisy.size(), 300u) << "the declarations were read";
  std::string rodziny;
  for (const auto& w : wpisy)
    if (w.klucz == "{}") rodziny += (rodziny.empty() ? "" : "|") + w.nazwa;
  ASSERT_FALSE(rodziny.empty());
  EXPECT_EQ(opis(szukaj(program, std::regex(R"(\bopc::()" + rodziny + R"()\s*,\s*")"), {}, true)), "");
}

// Each key is declared once in its place, so that no two call sites can read one stored value
// with two types or two defaults.
TEST(Warstwy, EachOptionIsDeclaredOnce) {
  std::map<std::string, std::vector<std::string>> klucze, nazwy;
  for (const auto& w : wpisy_opcji()) {
    klucze[w.miejsce + " " + w.klucz].push_back(w.plik + " " + w.nazwa);
    nazwy[w.nazwa].push_back(w.plik);
  }
  std::string podwojne;
  for (const auto& mapa : {klucze, nazwy})
    for (const auto& [k, gdzie] : mapa)
      if (gdzie.size() > 1) {
        podwojne += k + ":";
        for (const auto& g : gdzie) podwojne += " " + g;
        podwojne += "\n";
      }
  EXPECT_EQ(podwojne, "");
}

// An option is declared by the folder whose code it configures. model/ declares only what its
// own code reads and what two folders above it or more share (the shell counting as one):
// the project's data the shell shows and subsystems print, what subsystems share; an entry of
// a subsystem is named by that subsystem and the shell alone.
TEST(Warstwy, OptionsAreDeclaredByTheirOwners) {
  const std::vector<std::string> podsystemy = {"map",      "gml",     "registers", "price_register", "reports",
                                               "editor",   "points",  "topology",  "correspondence", "exchange", "documents"};
  std::map<std::string, std::set<std::string>> nazwane;  // entry -> the folders that name it
  const std::regex uzycie(R"(\bopc::(\w+))");
  for (const auto& n : szukaj(program, uzycie, {}, true)) {
    if (n.plik.ends_with("/opcje_wpisy.h")) continue;
    const std::string kod = n.tekst.substr(0, n.tekst.find("//"));
    for (std::sregex_iterator i(kod.begin(), kod.end(), uzycie), e; i != e; ++i)
      nazwane[(*i)[1]].insert(n.plik.substr(0, n.plik.find('/')));
  }
  std::string zle;
  for (const auto& w : wpisy_opcji()) {
    const auto& f = nazwane[w.nazwa];
    const int ile = static_cast<int>(std::count_if(podsystemy.begin(), podsystemy.end(),
                                                   [&](const std::string& s) { return f.contains(s); })) +
                    (f.contains("app") ? 1 : 0);
    if (w.folder == "model" && !f.contains("model") && ile < 2)
      zle += w.nazwa + " (" + w.plik + "): model names it not, and fewer than two folders above it do\n";
    if (std::find(podsystemy.begin(), podsystemy.end(), w.folder) != podsystemy.end())
      for (const auto& s : f)
        if (s != w.folder && s != "app") zle += w.nazwa + " (" + w.plik + ") named by " + s + "\n";
  }
  EXPECT_EQ(zle, "");
}

// The program's files have one name in every file dialog: the filters come from common/filtry_plikow.h.
TEST(Nazwy, FileDialogsNameTheProjectFilesOneWay) {
  const std::vector<std::string> wszystko = {"kit", "common", "model", "map_service", "map", "gml", "registers", "price_register",
                                             "reports", "correspondence", "exchange", "editor", "points", "topology",
                                             "app", "server", "documents"};
  EXPECT_EQ(opis(szukaj(wszystko, std::regex(R"(Pliki\s+Dodi_k5|\(\*\.kk5)"), {"common/filtry_plikow.h"}, true)), "");
}

}  // namespace

// A class of one namespace is defined by one header only: two headers defining one name in one
// namespace give the program two layouts of one type, and the linker keeps one copy of each
// template made over it (a sort over the one runs the other's moves).
TEST(Warstwy, EachClassOfANamespaceIsDefinedByOneHeader) {
  const std::regex ns(R"(^namespace ([A-Za-z_][\w:]*) \{)"), klasa(R"(^(struct|class) ([A-Za-z_]\w*)\s*(final\s*)?(\{|:(?!:)))");
  std::map<std::string, std::vector<std::string>> gdzie;
  for (const char* folder : {"kit", "common", "model", "map_service", "gml", "map", "registers", "reports", "points", "correspondence",
                             "exchange", "editor", "topology", "price_register", "app", "server", "documents"})
    for (const auto& p : pliki(folder, true)) {
      if (p.extension() != ".h") continue;
      std::ifstream in(p);
      std::string l, biezacy;
      std::smatch m;
      for (int n = 1; std::getline(in, l); ++n) {
        if (std::regex_search(l, m, ns)) biezacy = m[1];
        if (std::regex_search(l, m, klasa))
          gdzie[biezacy + "::" + m[2].str()].push_back(fs::relative(p, zrodla).generic_string() + ":" + std::to_string(n));
      }
    }
  std::string podwojne;
  for (const auto& [nazwa, miejsca] : gdzie)
    if (miejsca.size() > 1) {
      podwojne += nazwa + ":";
      for (const auto& m : miejsca) podwojne += " " + m;
      podwojne += "\n";
    }
  EXPECT_EQ(podwojne, "");
}
