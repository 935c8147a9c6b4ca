/*
 * Chooses parcels by register rules and keeps a parcel selection between sessions. Saving writes a
 * transfer file in the user's folder and copies its bytes into an option row of the project;
 * loading takes the row's text and writes the file again. The KW, land-use and status rules work
 * from the project's records: KW numbers come from a parcel's JSON attributes, land uses from the
 * table dz_klu fills, and status from the registration unit the parcel links to. The group rules
 * work on text alone: a code that kod_grupy cuts from a question line can be tested by
 * grupa_pasuje against a parcel's groups.
 */
#include "registers/zaznaczenia_dz.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/sql_mem.h"
#include "kit/io/files.h"
#include "kit/memtable/table.h"
#include "kit/utf8.h"
#include "model/kw.h"
#include "model/rekordy.h"
#include "model/udzialy.h"
#include "model/uzytki.h"
#include "registers/dzialki_lista.h"

namespace dira {

namespace {

namespace fs = std::filesystem;

std::string obciete(std::string_view s) { return std::string(kit::trim(s)); }

// The optional owns the parsed document, so a caller that passes on a pointer to it, as &*attr
// does, must keep the optional alive during that call.
std::optional<kit::json::doc> dokument(const kit::value& v) { return kit::json::doc::parse(var_txt(v)); }

/// Cuts a list at ";" (and "," when `przecinek`), trimming the pieces and dropping empty ones.
std::vector<std::string> pocietne(std::string_view tekst, bool przecinek) {
  std::vector<std::string> out;
  std::string cur;
  // Ends the current piece and starts the next. Trimming comes before the emptiness test, so "1;
  // ;4" gives just "1" and "4".
  auto dodaj = [&] {
    if (auto t = obciete(cur); !t.empty()) out.push_back(std::move(t));
    cur.clear();
  };
  for (const char c : tekst) {
    if (c == ';' || (przecinek && c == ',')) dodaj();
    else cur += c;
  }
  // The last piece has no separator behind it; without this call "A;B" would lose "B".
  dodaj();
  return out;
}

/// KW numbers compare without blanks and the case of letters.
std::string klucz_kw(std::string_view kw) {
  std::string out;
  // Just blanks and tabs go, so slashes and leading zeros still count: "wa1m / 00012345 / 6"
  // becomes "WA1M/00012345/6". The cast to unsigned char is needed because toupper is undefined
  // for negative char values.
  for (const char c : kw)
    if (c != ' ' && c != '\t') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// --- the selection kept in the project ---

bool zapisz_zaz_w_projekcie(kit::db::store& db, const fs::path& folder_uzytkownika, const std::vector<std::string>& identyfikatory) {
  const fs::path plik = folder_uzytkownika / plik_zaz;
  // The file comes first: when it cannot be written, the project's row stays as it was.
  if (!zapisz_zaz(plik, identyfikatory)) return false;
  // Reads back what zapisz_zaz has just written, so the row holds exactly the file's encoding. On
  // failure the old row is kept, although the file is already the new one.
  const auto bajty = kit::io::read_file_bytes(plik);
  if (!bajty) return false;
  // The file's bytes as they are: a CP1250 file stays CP1250 in the project.
  if (auto r = db.retrieve("Opcje", "(nazwa=?)", {std::string(opcja_zaz)}, "id"))
    return db.update_field("Opcje", r->id, "OpcStr", *bajty);
  // The project has no option row yet, so the first save adds it; later saves take the update
  // branch above.
  auto nowy = db.new_record("Opcje");
  nowy["Nazwa"] = std::string(opcja_zaz);
  nowy["OpcStr"] = *bajty;
  return db.add("Opcje", nowy) > 0;
}

std::optional<std::string> wczytaj_zaz_z_projektu(kit::db::store& db, const fs::path& folder_uzytkownika) {
  const fs::path plik = folder_uzytkownika / plik_zaz;
  std::error_code ec;
  // Deleted before the row is looked up, so that a project without a selection does not leave an
  // earlier selection's file behind. The overload with ec reports errors there instead of
  // throwing.
  fs::remove(plik, ec);
  const auto r = db.retrieve("Opcje", "(nazwa=?)", {std::string(opcja_zaz)}, "id,OpcStr");
  if (!r) return std::nullopt;
  std::string tekst = var_txt((*r)["OpcStr"]);
  kit::io::write_file_atomic(plik, tekst);
  return tekst;
}

// --- register rules ---

std::vector<std::string> numery_kw(const kit::json::doc* attr) { return kw_numery(attr).wszystkie(); }

// Works in two stages: SQL narrows the parcels to those whose attributes mention a KW field, then
// each candidate's document is parsed and its numbers are compared in the form klucz_kw gives.
// Both sides must go through klucz_kw, or differences in blanks and case would hide matches.
std::vector<int64_t> dzialki_z_kw(kit::db::store& db, std::string_view kw) {
  std::vector<int64_t> out;
  // The value may be a parcel's whole KW text ("A; B"): a parcel holding any of its numbers.
  std::set<std::string> szukane;
  // The set drops repeats: "WA1M/1/2, wa1m/1/2" leaves the single key "WA1M/1/2".
  for (const auto& n : pocietne(kw, true))
    if (auto k = klucz_kw(n); !k.empty()) szukane.insert(std::move(k));
  // A question made of nothing but separators and blanks matches no parcel and costs no query.
  if (szukane.empty()) return out;
  // The LIKE patterns look for field names, not for the number, because the stored text may differ
  // from the key in blanks and case. They are a coarse filter; the loop below decides.
  const auto rows = db.execute_list(
      "select id, attr from obj where (typ=?) and (attr is not null) and ((attr like ?) or (attr like ?))",
      {std::string(klasa_dzialki), std::string("%numerElektronicznejKW%"), std::string("%numerKW%")});
  // A failed query gives the same empty list as a query without matches.
  if (!rows) return out;
  for (const auto& r : rows->rows) {
    const auto attr = dokument(r[1]);
    for (const auto& n : numery_kw(attr ? &*attr : nullptr))
      if (szukane.contains(klucz_kw(n))) {
        out.push_back(var_int(r[0]));
        // One matching number is enough. Without the break a parcel holding two of the sought
        // numbers would be listed twice.
        break;
      }
  }
  return out;
}

std::string kw_dzialki(kit::db::store& db, int64_t id) {
  const auto r = db.retrieve("Obj", "(id=?)", {id}, "id,attr");
  if (!r) return {};
  const auto attr = dokument((*r)["Attr"]);
  return kw_txt(attr ? &*attr : nullptr);
}

// The list is built on the first call and lives until the program ends, so the returned reference
// can be kept. kod_grupy depends on the layout of the lines: the code must stay the second word,
// set off by blanks.
const std::vector<std::string>& linie_grup_rejestrowych() {
  static const std::vector<std::string> linie{
      "grupa 1 - Skarb Państwa, jeżeli nie występuje w zbiegu z użytkownikami wieczystymi;",
      "podgrupa 1.1 - Agencja Własności Rolnej Skarbu Państwa 2 ;",
      "podgrupa 1.2 - Agencja Mienia Wojskowego;",
      "podgrupa 1.3 - Wojskowa Agencja Mieszkaniowa;",
      "podgrupa 1.4 - Państwowe Gospodarstwo Leśne Lasy Państwowe;",
      "podgrupa 1.5 - Agencja Rezerw Materiałowych 3 ;",
      "podgrupa 1.6 - parki narodowe 4 ;",
      "podgrupa 1.7 - państwowe jednostki organizacyjne, którym grunty przekazano w trwały zarząd;",
      "podgrupa 1.8 - grunty Skarbu Państwa niewymienione w podgrupach 1.1-1.7;",
      "grupa 2 - Skarb Państwa, jeżeli występuje w zbiegu z użytkownikami wieczystymi;",
      "podgrupa 2.1 - grunty oddane w użytkowanie wieczyste państwowym osobom prawnym;",
      "podgrupa 2.2 - grunty oddane w użytkowanie wieczyste jednostkom samorządu terytorialnego i ich związkom;",
      "podgrupa 2.3 - grunty oddane w użytkowanie wieczyste osobom fizycznym;",
      "podgrupa 2.4 - grunty oddane w użytkowanie wieczyste innym podmiotom;",
      "grupa 3 - jednoosobowe spółki Skarbu Państwa, przedsiębiorstwa państwowe i inne państwowe osoby prawne;",
      "grupa 4 - gminy i związki międzygminne, jeżeli nie występują w zbiegu z użytkownikami wieczystymi;",
      "podgrupa 4.1 - grunty wchodzące w skład gminnego zasobu nieruchomości;",
      "podgrupa 4.2 - grunty przekazane w trwały zarząd gminnym jednostkom organizacyjnym;",
      "podgrupa 4.3 - pozostałe grunty gmin i związków międzygminnych;",
      "grupa 5 - gminy i związki międzygminne, jeżeli występują w zbiegu z użytkownikami wieczystymi;",
      "podgrupa 5.1 - grunty oddane w użytkowanie wieczyste samorządowym osobom prawnym;",
      "podgrupa 5.2 - grunty oddane w użytkowanie wieczyste osobom fizycznym;",
      "podgrupa 5.3 - grunty oddane w użytkowanie wieczyste spółdzielniom;",
      "podgrupa 5.4 - grunty oddane w użytkowanie wieczyste innym podmiotom;",
      "grupa 6 - jednoosobowe spółki jednostek samorządu terytorialnego i inne osoby prawne, których organami "
      "założycielskimi są organy samorządu terytorialnego;",
      "podgrupa 6.1 - osoby prawne, których organem założycielskim są organy gminy;",
      "podgrupa 6.2 - osoby prawne, których organem założycielskim są organy powiatu;",
      "podgrupa 6.3 - osoby prawne, których organem założycielskim są organy województwa;",
      "grupa 7 - osoby fizyczne;",
      "podgrupa 7.1 - osoby fizyczne prowadzące gospodarstwa rolne;",
      "podgrupa 7.2 - pozostałe osoby fizyczne;",
      "grupa 8 - spółdzielnie;",
      "podgrupa 8.1 - rolnicze spółdzielnie produkcyjne;",
      "podgrupa 8.2 - spółdzielnie mieszkaniowe;",
      "podgrupa 8.3 - pozostałe spółdzielnie;",
      "grupa 9 - kościoły i związki wyznaniowe;",
      "grupa 10 - wspólnoty gruntowe;",
      "grupa 11 - powiaty i związki powiatów, jeżeli nie występują w zbiegu z użytkownikami wieczystymi;",
      "podgrupa 11.1 - grunty wchodzące w skład powiatowego zasobu nieruchomości;",
      "podgrupa 11.2 - grunty przekazane w trwały zarząd powiatowym jednostkom organizacyjnym;",
      "podgrupa 11.3 - pozostałe grunty powiatów i związków powiatów;",
      "grupa 12 - powiaty i związki powiatów, jeżeli występują w zbiegu z użytkownikami wieczystymi;",
      "podgrupa 12.1 - grunty oddane w użytkowanie wieczyste samorządowym osobom prawnym;",
      "podgrupa 12.2 - grunty oddane w użytkowanie wieczyste osobom fizycznym;",
      "podgrupa 12.3 - grunty oddane w użytkowanie wieczyste spółdzielniom;",
      "podgrupa 12.4 - grunty oddane w użytkowanie wieczyste innym podmiotom;",
      "grupa 13 - województwa, jeżeli nie występują w zbiegu z użytkownikami wieczystymi;",
      "podgrupa 13.1 - grunty wchodzące w skład wojewódzkiego zasobu nieruchomości;",
      "podgrupa 13.2 - grunty przekazane w trwały zarząd wojewódzkim jednostkom organizacyjnym;",
      "podgrupa 13.3 - pozostałe grunty województw;",
      "grupa 14 - województwa, jeżeli występują w zbiegu z użytkownikami wieczystymi;",
      "podgrupa 14.1 - grunty oddane w użytkowanie wieczyste samorządowym osobom prawnym;",
      "podgrupa 14.2 - grunty oddane w użytkowanie wieczyste osobom fizycznym;",
      "podgrupa 14.3 - grunty oddane w użytkowanie wieczyste spółdzielniom;",
      "podgrupa 14.4 - grunty oddane w użytkowanie wieczyste innym podmiotom;",
      "grupa 15 - spółki prawa handlowego i inne podmioty ewidencyjne niewymienione w pkt 1-14;",
      "podgrupa 15.1 - spółki prawa handlowego;",
      "podgrupa 15.2 - stowarzyszenia i fundacje;",
      "podgrupa 15.3 - inne osoby, niewymienione w pkt 1 i 2.",
  };
  return linie;
}

std::string kod_grupy(std::string_view linia) {
  // The words are views into linia and are used before the function returns; the result is a copy.
  // Runs of blanks count as one separator.
  const auto slowa = [&] {
    std::vector<std::string_view> w;
    size_t i = 0;
    while (i < linia.size()) {
      while (i < linia.size() && linia[i] == ' ') ++i;
      const size_t start = i;
      while (i < linia.size() && linia[i] != ' ') ++i;
      // Trailing blanks leave start at the end of the line, and this test keeps them from adding
      // an empty word.
      if (i > start) w.push_back(linia.substr(start, i - start));
    }
    return w;
  }();
  // "podgrupa 12.3 - grunty" splits into "podgrupa", "12.3", "-" and "grunty", so index 1 is the
  // code. A line of fewer than two words gives "", which grupa_pasuje never matches.
  return slowa.size() >= 2 ? std::string(slowa[1]) : std::string();
}

bool grupa_pasuje(std::string_view grupy_dzialki, std::string_view kod) {
  if (kod.empty()) return false;
  // The semicolons on both sides force a whole-code match: in ";1;7;" the code "7" is sought as
  // ";7;" and found, while "7.1" is sought as ";7.1;" and is not.
  return grupy_dzialki.find(";" + std::string(kod) + ";") != std::string_view::npos;
}

bool dzialka_ma_ofu(const kontekst& k, int64_t id, std::string_view ofu) {
  kit::mem::table tklu;
  dz_klu(k, static_cast<int>(id), tklu);
  // The loop tests ok as well as eof, so no field is read after first or next reports failure.
  for (bool ok = tklu.first(); ok && !tklu.eof(); ok = tklu.next())
    if (tklu.as_text("OFU") == ofu) return true;
  return false;
}

// dzialka_ma_ofu compares whole codes, so "W" does not match "Wm", and the small letters of "dr"
// must be kept.
const std::vector<std::string>& kody_ofu() {
  static const std::vector<std::string> kody{"R",  "S", "Ł",  "Ps", "Br", "Wsr", "W",  "Ls", "Lz", "B",  "Ba", "Bi",
                                             "Bp", "Bz", "K", "dr", "Tk", "Ti",  "N",  "Wm", "Wp", "Ws", "Tr", "Tp"};
  return kody;
}

// Goes from the parcel's links to its registration unit, then reads the unit's owners and holders
// in turn until one has a wanted status. With kody_wl "1;4" and an empty kody_wd, an owner of
// status 4 gives true and holders are not read at all.
bool dzialka_ma_status(const kontekst& k, int64_t id, std::string_view kody_wl, std::string_view kody_wd) {
  if (!k.Database) return false;
  const auto r = k.Database->retrieve("Obj", "(id=?)", {id}, "id,links");
  if (!r) return false;
  auto links = dokument((*r)["Links"]);
  if (!links) return false;
  const auto jrg = links->root().find(kodek(k).nazwa(czlon_rej::jrg_dzialki));
  if (!jrg || jrg->size() == 0) return false;
  // The unit is taken from the first element of the link list.
  std::string jednostka = kit::json::text_of(jrg->at(0));
  // A link is written with a leading "#", which is not part of the identifier: "#123" becomes
  // "123".
  if (!jednostka.empty() && jednostka.front() == '#') jednostka.erase(0, 1);
  if (jednostka.empty()) return false;
  kit::mem::table tos;
  for (const bool wlasciciele : {true, false}) {
    const auto kody = pocietne(wlasciciele ? kody_wl : kody_wd, false);
    // An empty code list switches its side off, so two empty lists match no parcel.
    if (kody.empty()) continue;
    // Both passes share tos, so it is set up again before each one is filled.
    def_tab_wlasc(tos);
    jr_wl_wd(k, jednostka, {.wlasciciele = wlasciciele}, tos);
    for (bool ok = tos.first(); ok && !tos.eof(); ok = tos.next())
      if (std::find(kody.begin(), kody.end(), obciete(tos.as_text("sti"))) != kody.end()) return true;
  }
  return false;
}

}  // namespace dira
