/*
 * Lists the shares in a register unit and the leases of a parcel as rows of an in-memory table,
 * and works out registration groups. Shares are found by their links to the unit; the subject
 * links of each are walked in the order of linki_podmiotow, and every target goes to one of three
 * writers: a description inside the share's row, separate export rows, or party rows. The schema
 * in the context decides which classes, links and attributes are read. Table controls stay
 * disabled from before the rows are written until the cursor is back on the first one. Groups are
 * sought in the unit's record, then in its shares, then in the owners' statuses.
 */
#include "model/udzialy.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/sql_mem.h"
#include "model/adresy.h"
#include "model/nazwy_gml2021.h"
#include "model/podmioty.h"
#include "model/rejestr.h"
#include "model/rekordy.h"

namespace dira {

namespace {

constexpr const char* crlf = "\r\n";
// Before the 2021 schema holders' shares are spread over two classes, so both are queried. The
// second one also decides the right code in rp_txt.
constexpr const char* hold2015_1 = "EGB_UdzialWeWladaniuNieruchomosciaSPLubJST";
constexpr const char* hold2015_2 = "EGB_UdzialGospodarowaniaNieruchomosciaSPLubJST";

kit::value v(std::string_view s) { return kit::value(std::string(s)); }

/// The alternative link name "JR" + suffix; a suffix other than letters and digits is
/// dropped, since the name is written into the statement.
std::string jr_link(std::string_view suffix) {
  // "G" gives "JRG", the link the party and group listings use; a suffix with a space or a quote
  // gives plain "JR".
  for (char c : suffix)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return "JR";
  return "JR" + std::string(suffix);
}

std::string klasa_wlasnosci(const kontekst& k) { return nazwa_gml2021("EGB_UdzialWlasnosci", kodek(k).gml2021()); }

std::vector<kit::db::record> udzialy(const kontekst& k, std::string_view unit, bool owners, std::string_view suffix,
                                     std::string_view share_gml_id = {}) {
  auto* db = k.Database;
  const std::string jr = jr_link(suffix);
  // A share identifier narrows the owners' listing alone and then replaces the unit in the
  // condition; the holders' listing does not look at it.
  if (owners && !share_gml_id.empty())
    return obj_lista(db, "(typ=?) and (gml_id=?)", {v(klasa_wlasnosci(k)), v(share_gml_id)});
  const std::string klasa = klasa_wlasnosci(k);
  if (owners) return obj_po_linku(k, {klasa}, {"przedmiotUdzialuWlasnosci", jr}, unit);
  if (kodek(k).gml2021()) return obj_po_linku(k, {"EGB_UdzialWeWladaniu"}, {"przedmiotUdzialuWladania", jr}, unit);
  return obj_po_linku(k, {hold2015_1, hold2015_2}, {jr}, unit);
}

/// The subject links of a share, in reading order, with the kind each gives.
/// Which subject links linki_podmiotow lists.
enum class linki_udzialu { wszystkie, bez_ogolnych_i_wspolnot };

// The kinds steer the writers: 1 a person, 2 an institution, 3 a marriage, 4 a group, 5 a land
// community, and 0 a link that does not tell, where the target's own class has to. The order of
// the pairs becomes the order of subjects in every listing.
std::vector<std::pair<std::string, int>> linki_podmiotow(const kontekst& k, bool owners,
                                                         linki_udzialu ktore = linki_udzialu::wszystkie) {
  const bool wszystkie = ktore == linki_udzialu::wszystkie;
  std::vector<std::pair<std::string, int>> out;
  if (wszystkie) out.emplace_back(owners ? "podmiotUdzialuWlasnosci" : "podmiotUdzialuWeWladaniu", 0);
  out.emplace_back(kodek(k).nazwa(czlon_rej::osoba_udzialu), 1);
  out.emplace_back(kodek(k).nazwa(czlon_rej::instytucja_udzialu), 2);
  out.emplace_back(kodek(k).nazwa(czlon_rej::malzenstwo_udzialu), 3);
  out.emplace_back(kodek(k).nazwa(czlon_rej::grupa_udzialu), 4);
  if (wszystkie) out.emplace_back(nazwa_gml2021("wspolnotaGruntowa", kodek(k).gml2021()), 5);
  return out;
}

std::string ud_txt(const kit::json::doc* a) {
  return json_txt("licznikUlamkaOkreslajacegoWartoscUdzialu", a) + "/" +
         json_txt("mianownikUlamkaOkreslajacegoWartoscUdzialu", a);
}

std::string rp_txt(const kontekst& k, const kit::db::record& share, const kit::json::doc* a, bool owners) {
  // For this class the share's type stands for the right, so the attribute is not consulted.
  if (!kodek(k).gml2021() && kol_txt(share, "Typ") == hold2015_2) return "991";
  return json_txt(owners ? "rodzajPrawa" : "rodzajWladania", a);
}

/// The registration group of the unit, which the 2021 schema keeps on the unit rather than on
/// its shares; nothing when the unit is not found. Read once per listing, not per row.
std::optional<std::string> grupa_jednostki(const kontekst& k, std::string_view unit) {
  auto u = obj_po_gml_id(k, unit, "id,attr");
  if (!u) return std::nullopt;
  auto ua = kol_json(*u, "Attr");
  return json_txt("grupaRejestrowa", wsk(ua));
}

/// `grupa_jr` is grupa_jednostki of the unit (used with the 2021 schema only).
void kolumny_udzialu(const kontekst& k, kit::mem::table& t, const kit::db::record& share, bool owners,
                     const std::optional<std::string>& grupa_jr) {
  auto attr = kol_json(share, "Attr");
  const auto* a = wsk(attr);
  // The same numbering as in the party listing, which adds 3 for lessees.
  t.set("wlasnosc", int64_t{owners ? 1 : 2});
  const std::string licz = json_txt("licznikUlamkaOkreslajacegoWartoscUdzialu", a);
  const std::string mian = json_txt("mianownikUlamkaOkreslajacegoWartoscUdzialu", a);
  t.set("ud", licz + "/" + mian);
  // The fraction is kept both as text and as two integers: "1/2" gives ud "1/2", lud 1 and mud 2.
  t.set("lud", int64_t{txt_int_wiodacy(licz)});
  t.set("mud", int64_t{txt_int_wiodacy(mian)});
  if (kodek(k).gml2021()) {
    // Without a value the column is not written. That tells a unit that was not found from one
    // whose group text was read.
    if (grupa_jr) t.set("grr", *grupa_jr);
  } else {
    t.set("grr", json_txt("grupaRejestrowa", a));
    t.set("pgr", json_txt("podgrupaRej", a));
  }
  t.set("rp", rp_txt(k, share, a, owners));
}

// --- rows of the export reader ---

struct eksport {
  // The reference members point at the caller's variables, share being the loop's current element,
  // so an instance must not outlive the loop step that made it.
  const kontekst& k;
  kit::mem::table& t;
  const kit::db::record& share;
  bool owners;
  const std::optional<std::string>& grupa_jr;
  bool with_addresses;

  struct obj {
    kit::db::record rec;
    std::optional<kit::json::doc> attr, links;
    std::string txt(std::string_view n) const { return json_txt(n, wsk(attr)); }
  };
  // Callers skip the subject on nullopt, so a link whose target is not in the database gives no
  // row and does not stop the listing.
  std::optional<obj> czytaj(std::string_view gml_id) {
    auto r = obj_po_gml_id(k, gml_id, "id,typ,attr,links");
    if (!r) return std::nullopt;
    obj o{std::move(*r), {}, {}};
    o.attr = kol_json(o.rec, "Attr");
    o.links = kol_json(o.rec, "Links");
    return o;
  }

  // Opens a row and repeats the share's columns in it, so a share with three persons gives three
  // rows with the same fraction. The caller must finish with post.
  void start(int kind, int64_t id) {
    t.append();
    kolumny_udzialu(k, t, share, owners, grupa_jr);
    t.set("typ", int64_t{kind});
    t.set("id", id);
  }

  static std::string smierc(const obj& o) {
    std::string s = o.txt("informacjaOSmierci");
    // The attribute is looked up under two spellings, and the second counts only when the first is
    // empty.
    return s.empty() ? o.txt("informacjaosmierci") : s;
  }

  std::string nazwa_inst(const obj& o) {
    std::string n = o.txt("nazwaPelna");
    if (k.naz_skr && !o.txt("nazwaSkrocona").empty()) n += " (" + o.txt("nazwaSkrocona") + ")";
    return n;
  }

  /// Writes the address parts into the current row and returns the address text.
  std::string adres(const obj& o, std::string_view rola, bool fallback) {
    // The address parts go into the current row, so this may be called only between start and
    // post. With fallback set, the links of the share itself are tried when the subject yields no
    // text.
    std::string text = adres_do_wlasc_i_linia(k, rola, wsk(o.links), t, false);
    if (text.empty() && fallback) {
      auto sl = kol_json(share, "Links");
      text = adres_do_wlasc_i_linia(k, rola, wsk(sl), t, false);
    }
    return text;
  }

  std::string osoba_nzw(const obj& o) {
    std::string n = o.txt("pierwszyCzlonNazwiska");
    if (!o.txt("drugiCzlonNazwiska").empty()) n += "-" + o.txt("drugiCzlonNazwiska");
    if (k.rap_prot_ust_ios && !smierc(o).empty()) n += " " + smierc(o);
    return n;
  }

  std::string adres_osoby(const obj& o) {
    // The share's own address is a fallback for persons of the 2021 schema only; in the older one
    // an empty address stays empty.
    return kodek(k).gml2021() ? adres(o, "adresPodmiotu", true) : adres(o, "adresOsobyFizycznej", false);
  }

  // The kind tells how the person was reached, not what the person is: 1 directly, 3 as a spouse,
  // 4 as a member of a group. id2 is written for spouses only.
  void osoba(const obj& o, int kind, int64_t malzenstwo = 0) {
    start(kind, o.rec.id);
    if (malzenstwo > 0) t.set("id2", malzenstwo);
    t.set("osfiz", true);
    t.set("nzw", osoba_nzw(o));
    t.set("plc", o.txt("plec"));
    t.set("sti", o.txt("status"));
    t.set("psl", o.txt("pesel"));
    t.set("pim", o.txt("pierwszeImie"));
    t.set("dim", o.txt("drugieImie"));
    t.set("mim", o.txt("imieMatki"));
    t.set("oim", o.txt("imieOjca"));
    t.set("dos", o.txt("oznDokumentuStwierdzajacegoTozsamosc"));
    t.set("nip", o.txt("nip"));
    t.set("ios", smierc(o));
    t.set("adres", adres_osoby(o));
    t.post();
  }

  void instytucja(const obj& o, int kind, std::string_view rola2015) {
    start(kind, o.rec.id);
    t.set("osfiz", false);
    t.set("nzw", nazwa_inst(o));
    t.set("nip", o.txt("nip"));
    t.set("rgn", o.txt("regon"));
    t.set("sti", o.txt("status"));
    // The caller's role name matters for the older schema only, where institutions and groups keep
    // addresses under different links; the 2021 schema has one role for both.
    t.set("adres", adres(o, kodek(k).gml2021() ? "adresPodmiotu" : rola2015, false));
    t.post();
  }

  void malzenstwo(const obj& m, int kind) {
    // Nothing is written for the marriage itself. A spouse who cannot be read is left out, and the
    // other still gets a row.
    if (!m.links) return;
    // Both spouses' rows carry the marriage, so that exports can pair them.
    if (auto p = czytaj(link_pierwszy(wsk(m.links), "osobaFizyczna2"))) osoba(*p, kind, m.rec.id);
    if (auto p = czytaj(link_pierwszy(wsk(m.links), "osobaFizyczna3"))) osoba(*p, kind, m.rec.id);
  }

  // The whole community takes one row. Each step below adds a line to nzw and a line to adr
  // together, so that a name and its address sit at the same line number: a community with one
  // manager has name, header and manager in nzw, and two empty lines before the manager's address
  // in adr.
  void wspolnota(const obj& w) {
    start(5, w.rec.id);
    t.set("osfiz", false);
    t.set("sti", w.txt("status"));
    std::string nzw = w.txt("nazwa"), adr;
    if (w.links) {
      // root is called on a non-const document, hence the cast; it serves only to look up whether
      // a link is present.
      auto root = const_cast<kit::json::doc*>(&*w.links)->root();
      auto grupa = [&](const char* link, const char* header, auto&& entry) {
        // The header depends on the link being present, not on its targets being readable, so a
        // header can stand with no entry under it.
        if (!root.find(link)) return;
        nzw += std::string(crlf) + header;
        adr += crlf;
        for (const auto& g : link_cele(wsk(w.links), link))
          if (auto x = czytaj(g)) {
            // Both texts get their line even when an entry is empty, otherwise later addresses
            // would slip against their names.
            auto [n, a] = entry(*x);
            nzw += crlf + n;
            adr += crlf + a;
          }
      };
      const std::string rola_inst = kodek(k).gml2021() ? "adresPodmiotu" : "adresInstytucji";
      grupa("SpolkaZarzadajaca", "Spółka zarządzająca: ", [&](const obj& x) {
        std::string a;
        if (with_addresses) a = adres_podmiotu(k, "", rola_inst, wsk(x.links));
        // Identifiers accumulate with a comma after each, so companies 12 and 15 give "12,15,".
        t.set("idos", t.as_text("idos") + std::to_string(x.rec.id) + ",");
        return std::pair{nazwa_inst(x), a};
      });
      auto person = [&](const obj& x) { return std::pair{osoba_nzw(x), adres_osoby(x)}; };
      grupa("osobaUprawniona", "Osoba uprawniona: ", person);
      grupa("osobaFizycznaUprawniona", "Osoba uprawniona: ", person);
      grupa("malzenstwoUprawnione", "Małżeństwo uprawnione: ", [&](const obj& x) {
        // The marriage is shown by the person under "osobaFizyczna2" alone; when there is none, a
        // pair of empty texts still takes its line.
        if (auto p = x.links ? czytaj(link_pierwszy(wsk(x.links), "osobaFizyczna2")) : std::nullopt) return person(*p);
        return std::pair{std::string(), std::string()};
      });
      grupa("podmiotUprawniony", "Podmiot uprawniony: ",
            [&](const obj& x) { return std::pair{nazwa_inst(x), adres(x, rola_inst, false)}; });
    }
    t.set("nzw", nzw);
    t.set("adres", adr);
    t.post();
  }

  void podmiot(std::string_view gml_id, int kind) {
    auto o = czytaj(gml_id);
    if (!o) return;
    // Must come before the switch, which has no case for 0: the general link says nothing of the
    // kind, so it is taken from the class of the object read.
    if (kind == 0) kind = podmiot_rodzaj(kol_txt(o->rec, "Typ"));
    switch (kind) {
      case 1: osoba(*o, 1); break;
      case 2: instytucja(*o, 2, "adresInstytucji"); break;
      case 3: malzenstwo(*o, 3); break;
      case 4:
        // The group's own row comes first and its members follow, all with typ 4, including the
        // spouses of a member marriage.
        instytucja(*o, 4, "adresPodmiotuGrupowego");
        // The group's row is already posted here, so a group without links still appears.
        if (!o->links) break;
        for (const auto& g : link_cele(wsk(o->links), "osobaFizyczna4"))
          if (auto p = czytaj(g)) osoba(*p, 4);
        for (const auto& g : link_cele(wsk(o->links), "malzenstwo3"))
          if (auto m = czytaj(g)) malzenstwo(*m, 4);
        for (const auto& g : link_cele(wsk(o->links), "instytucja"))
          if (auto i = czytaj(g)) instytucja(*i, 4, "adresInstytucji");
        break;
      case 5: wspolnota(*o); break;
      default: break;
    }
  }
};

// --- party rows ---

void strony_udzialy(strony_stan& s, const std::vector<kit::db::record>& shares, bool owners, int wlasnosc) {
  // strony_stan carries the share's data over to strony_dodaj_podmiot, so udzial, ud and rp must
  // be set before the subjects of that share are added.
  s.wlasnosc = wlasnosc;
  for (const auto& share : shares) {
    s.udzial = share;
    auto attr = kol_json(share, "Attr");
    s.ud = ud_txt(wsk(attr));
    s.rp = rp_txt(*s.k, share, wsk(attr), owners);
    auto links = kol_json(share, "Links");
    if (!links) continue;
    for (const auto& [link, kind] : linki_podmiotow(*s.k, owners))
      for (const auto& g : link_cele(&*links, link)) strony_dodaj_podmiot(s, g, kind);
  }
}

std::vector<kit::db::record> dzierzawy(const kontekst& k, std::string_view parcel_gml_id) {
  return obj_po_linku(k, {"EGB_Dzierzawa"}, {"dzialkaObjetaDzierzawa"}, parcel_gml_id);
}

std::vector<kit::db::record> udzialy_dzierzawy(const kontekst& k, std::string_view lease_gml_id) {
  return obj_po_linku(k, {"EGB_UdzialDzierzawy"}, {"przedmiotUdzialuDzierzawy"}, lease_gml_id);
}

}  // namespace

// One row per share: podmiot_opis adds all its subjects to the row opened here, where the export
// listing would give each its own. A share without links still gets a row.
void jr_wl_wd_ext(const kontekst& k, std::string_view unit_gml_id, const opcje_udzialow& o, kit::mem::table& table) {
  table.disable_controls();
  table.set_index_fields("");
  // Indexes stay off while rows are appended and filled in, and the sort order is chosen only
  // after the merge.
  table.disable_indexes();
  table.empty();
  if (k.Database) {
    const bool owners = o.wlasciciele;
    // Looked up once for all shares, and only when the group columns will be written and the
    // schema keeps the group on the unit.
    const auto grupa_jr = !o.tylko_id && kodek(k).gml2021() ? grupa_jednostki(k, unit_gml_id) : std::nullopt;
    for (const auto& share : udzialy(k, unit_gml_id, owners, o.sufiks_linku, o.udzial_gml_id)) {
      table.append();
      table.set("osfiz", false);
      table.set("id", share.id);
      if (!o.tylko_id) kolumny_udzialu(k, table, share, owners, grupa_jr);
      auto links = kol_json(share, "Links");
      if (links) {
        udzialy_stan u{&k, &table, o.z_adresami, o.tylko_id, &share};
        for (const auto& [link, kind] : linki_podmiotow(k, owners))
          for (const auto& g : link_cele(&*links, link)) podmiot_opis(u, g, kind);
        // A single column takes this link, so with several targets the last one remains.
        for (const auto& g : link_cele(&*links, "udzialWNieruchomosciWspolnej")) table.set("udz_wsp", g);
      }
      table.post();
    }
  }
  table.enable_indexes();
  // Merging has to come before the sort field is set, so that it meets the rows in reading order.
  if (o.scal) scal_powtorzone(table);
  // An empty field list leaves the rows in the order in which the shares and their subjects were
  // read.
  table.set_index_fields(k.sort_os ? "sort" : "");
  table.first();
  table.enable_controls();
}

void jr_wl_wd(const kontekst& k, std::string_view unit_gml_id, opcje_udzialow o, kit::mem::table& table) {
  // The options come by value, so resetting them here does not touch the caller's: this variant
  // lists every share, with full columns and without merging.
  o.udzial_gml_id.clear();
  o.tylko_id = o.scal = false;
  jr_wl_wd_ext(k, unit_gml_id, o, table);
}

void jr_wl_wd_eksport(const kontekst& k, std::string_view unit_gml_id, const opcje_udzialow& o,
                      kit::mem::table& table) {
  table.disable_controls();
  table.disable_indexes();
  table.empty();
  if (k.Database) {
    const auto grupa_jr = kodek(k).gml2021() ? grupa_jednostki(k, unit_gml_id) : std::nullopt;
    // The share identifier, the id-only switch and the merge switch of the options have no effect
    // here.
    for (const auto& share : udzialy(k, unit_gml_id, o.wlasciciele, o.sufiks_linku)) {
      auto links = kol_json(share, "Links");
      // Rows come from subjects, so a share without links adds none.
      if (!links) continue;
      eksport e{k, table, share, o.wlasciciele, grupa_jr, o.z_adresami};
      for (const auto& [link, kind] : linki_podmiotow(k, o.wlasciciele))
        for (const auto& g : link_cele(&*links, link)) e.podmiot(g, kind);
    }
  }
  table.enable_indexes();
  table.first();
  table.enable_controls();
}

void jr_strony(const kontekst& k, std::string_view parcel_gml_id, std::string_view unit_gml_id, const opcje_stron& o,
               kit::mem::table& table) {
  table.disable_controls();
  table.empty();
  strony_stan s;
  s.k = &k;
  s.table = &table;
  s.lacz_malzenstwa = o.lacz_malzenstwa;
  s.koresp = o.koresp;
  s.imiona_rodzicow = o.imiona_rodzicow;
  if (k.Database) {
    // The sections follow one another in a fixed order, owners, holders, lessees, and wlasnosc 1,
    // 2 or 3 marks which one a row belongs to. The suffix "G" makes the link "JRG".
    if (o.wlasciciele) strony_udzialy(s, udzialy(k, unit_gml_id, true, "G"), true, 1);
    if (o.wladajacy) strony_udzialy(s, udzialy(k, unit_gml_id, false, "G"), false, 2);
    if (o.dzierzawcy) {
      s.wlasnosc = 3;
      // A lease share has no right code; without clearing it, lessees would carry the one of the
      // last share listed above.
      s.rp.clear();
      for (const auto& lease : dzierzawy(k, parcel_gml_id))
        for (const auto& ls : udzialy_dzierzawy(k, kol_txt(lease, "GML_Id"))) {
          s.udzial = ls;
          auto attr = kol_json(ls, "Attr");
          // A lease share keeps its fraction as one ready text, unlike ownership shares with a
          // separate numerator and denominator.
          s.ud = json_txt("udzial", wsk(attr));
          auto links = kol_json(ls, "Links");
          if (!links) continue;
          // The owners flag changes nothing here, since it only picks the general link, which this
          // selection leaves out.
          for (const auto& [link, kind] : linki_podmiotow(k, true, linki_udzialu::bez_ogolnych_i_wspolnot))
            for (const auto& g : link_cele(&*links, link)) strony_dodaj_podmiot(s, g, kind);
        }
    }
  }
  table.first();
  table.enable_controls();
}

namespace {

// Keeps the order of first appearance. Callers may pass an empty text freely, and it is ignored.
void dodaj_grupe(std::vector<std::string>& grupy, const std::string& g) {
  if (!g.empty() && std::find(grupy.begin(), grupy.end(), g) == grupy.end()) grupy.push_back(g);
}

/// The group an owner's status puts the unit in, when no record names one: State land, a
/// commune's, a county's or a voivodeship's counts with perpetual users (`uzytkowanie`) in the
/// group of that concurrence. "" for a status that names no single group.
std::string grupa_ze_statusu(std::string_view status, bool uzytkowanie) {
  // Pairs of status and group. Each status occurs once, so the loop below may run to the end
  // without a later pair replacing an earlier match.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 28> grupy = {{
      {"1", "7"},   {"2", "7"},   {"34", "7"},  {"35", "7"},  {"3", "1"},   {"7", "1"},   {"8", "1"},
      {"9", "1"},   {"10", "1"},  {"11", "1"},  {"4", "4"},   {"12", "4"},  {"37", "11"}, {"13", "11"},
      {"36", "13"}, {"14", "13"}, {"6", "3"},   {"15", "6"},  {"16", "6"},  {"17", "6"},  {"23", "8"},
      {"24", "8"},  {"38", "8"},  {"25", "9"},  {"41", "10"}, {"26", "15"}, {"27", "15"}, {"30", "15"},
  }};
  std::string_view g;
  for (const auto& [s, gr] : grupy)
    if (s == status) g = gr;
  // Only four groups have a counterpart with perpetual users: status "13" gives "11" and with
  // users "12", while status "1" gives "7" either way.
  if (uzytkowanie) {
    if (g == "1") return "2";
    if (g == "4") return "5";
    if (g == "11") return "12";
    if (g == "13") return "14";
  }
  return std::string(g);
}

/// The groups of the unit's owners read from their statuses (a person or a marriage without one
/// counts as a natural person, a land community as group 10).
std::vector<std::string> grupy_wlascicieli(const kontekst& k, std::string_view unit) {
  std::vector<std::string> out;
  bool uzytkowanie = false;
  // Holders are read before owners because one holding of kind "1" changes the group of every
  // owner in the unit.
  for (const auto& w : udzialy(k, unit, false, "G")) {
    auto a = kol_json(w, "Attr");
    if (json_txt("rodzajWladania", wsk(a)) == "1") uzytkowanie = true;
  }
  for (const auto& share : udzialy(k, unit, true, "G")) {
    auto links = kol_json(share, "Links");
    if (!links) continue;
    for (const auto& [link, kind] : linki_podmiotow(k, true, linki_udzialu::wszystkie))
      for (const auto& g : link_cele(&*links, link)) {
        std::string status;
        // A subject that cannot be read leaves the status empty and is then treated like one
        // without a status.
        if (auto s = obj_po_gml_id(k, g, "id,attr")) {
          auto sa = kol_json(*s, "Attr");
          status = json_txt("status", wsk(sa));
        }
        // A person or marriage without a status thus ends in group "7". Subjects reached by the
        // general link keep an empty status and add no group.
        if (status.empty() && (kind == 1 || kind == 3)) status = "1";
        // A land community with a status goes through the table like the others; "10" is given
        // only when it has none.
        dodaj_grupe(out, status.empty() && kind == 5 ? std::string("10") : grupa_ze_statusu(status, uzytkowanie));
      }
  }
  return out;
}

}  // namespace

std::vector<std::string> grupy_rejestrowe_jednostki(const kontekst& k, std::string_view unit_gml_id) {
  std::vector<std::string> out;
  auto* db = k.Database;
  if (!db || unit_gml_id.empty()) return out;
  if (auto u = obj_klasy_po_gml_id(k, "EGB_JednostkaRejestrowaGruntow", unit_gml_id, "id,attr")) {
    auto attr = kol_json(*u, "Attr");
    dodaj_grupe(out, json_txt("grupaRejestrowa", wsk(attr)));
  }
  // A unit of a whole group (one character, or none) is told apart by its shares.
  if (out.empty() || out.front().size() < 2) {
    // The owners' shares first, then the holders' (as one SQL statement of the two gives them).
    auto udzialy_jr = obj_po_linku(k, {klasa_wlasnosci(k)}, {"przedmiotUdzialuWlasnosci", "JRG"}, unit_gml_id, "id,attr");
    // Holder classes and links of both schemas are asked for together, so this search does not
    // depend on the schema in use.
    for (auto& w : obj_po_linku(k, {"EGB_UdzialWeWladaniu", hold2015_1, hold2015_2}, {"JRG", "przedmiotUdzialuWladania"},
                                unit_gml_id, "id,attr"))
      udzialy_jr.push_back(std::move(w));
    for (const auto& share : udzialy_jr) {
      auto attr = kol_json(share, "Attr");
      const std::string pg = json_txt("podgrupaRej", wsk(attr));
      // The subgroup is preferred and the whole group serves where there is none. A unit of "7"
      // with shares of "7.1", "7.1" and "8" gives "7", "7.1", "8", the unit's own entry staying
      // first.
      dodaj_grupe(out, pg.empty() ? json_txt("grupaRejestrowa", wsk(attr)) : pg);
    }
  }
  // Statuses are the last resort, used only when neither the unit nor a share names a group.
  if (out.empty()) out = grupy_wlascicieli(k, unit_gml_id);
  return out;
}

std::string grupa_rejestrowa_dzialki(const kontekst& k, const kit::json::doc* attr, const kit::json::doc* links) {
  // A group recorded on the parcel itself wins, and the unit is then not read at all.
  std::string g = json_txt("grupaRej", attr);
  if (!g.empty()) return g;
  // Groups are joined by single spaces with none in front, as in "7.1 8"; dz_grupy_rej relies on
  // that separator when it splits the text again.
  for (const auto& gr : grupy_rejestrowe_jednostki(k, link_pierwszy(links, "JRG2"))) g += (g.empty() ? "" : " ") + gr;
  return g;
}

std::string grupa_rejestrowa_dzialki(const kontekst& k, int parcel_id) {
  if (!k.Database) return {};
  auto parcel = k.Database->retrieve("Obj", parcel_id, "id,attr,links");
  if (!parcel) return {};
  auto attr = kol_json(*parcel, "Attr");
  auto links = kol_json(*parcel, "Links");
  return grupa_rejestrowa_dzialki(k, wsk(attr), wsk(links));
}

std::string dz_grupy_rej(const kontekst& k, int parcel_id) {
  // Every group ends up between semicolons, as in ";7.1;8;", so a search for ";7;" cannot hit
  // "7.1". With no group the result is just ";".
  std::string out = ";";
  std::string grupy = grupa_rejestrowa_dzialki(k, parcel_id);
  while (!grupy.empty()) {
    // The token is cut off the front of grupy, which is what brings the loop to its end.
    const std::string g = wytnij_token(grupy, ' ');
    if (!g.empty()) out += g + ";";
  }
  return out;
}

void dz_dzierzawy(const kontekst& k, std::string& result, std::string_view parcel_gml_id, kit::mem::table& table) {
  // Cleared before the checks, so the caller never keeps the text of another parcel. The table is
  // left alone on an early return and gets its columns only when there is a lease to show.
  result.clear();
  if (kodek(k).gml2021() || !k.Database) return;
  const auto leases = dzierzawy(k, parcel_gml_id);
  if (leases.empty()) return;
  table.disable_controls();
  def_tab_wlasc(table);
  for (const auto& lease : leases) {
    auto la = kol_json(lease, "Attr");
    const auto* a = wsk(la);
    // The break goes between leases only, so the text neither starts nor ends with one.
    if (!result.empty()) result += crlf;
    result += "Dzierżawa: " + json_txt("idDzierzawy", a) + "; Umowa obowiązuje od: " + json_txt("waznoscOd", a) +
              " do " + json_txt("waznoscDo", a) + crlf +
              "Powierzchnia gruntów będących przedmiotem dzierżawy: " + json_txt("powGruntowDzierzawy", a) + " " +
              json_txt("powGruntowDzierzawy#uom", a);
    // The rows of all leases go into one table, one per share, in the same order as the leases in
    // the text.
    for (const auto& ls : udzialy_dzierzawy(k, kol_txt(lease, "GML_Id"))) {
      table.append();
      table.set("id", ls.id);
      table.set("osfiz", false);
      auto sa = kol_json(ls, "Attr");
      table.set("ud", json_txt("udzial", wsk(sa)));
      auto links = kol_json(ls, "Links");
      if (links) {
        // Lessee subjects are described as in a share text, in the 2015 address roles.
        udzialy_stan u{&k, &table, true, false, &ls};
        for (const auto& [link, kind] : linki_podmiotow(k, true, linki_udzialu::bez_ogolnych_i_wspolnot))
          for (const auto& g : link_cele(&*links, link)) podmiot_opis(u, g, kind);
      }
      table.post();
    }
  }
  table.first();
  table.enable_controls();
}

}  // namespace dira
