/*
 * Turns a subject of the register into rows or texts of an owners table. strony_dodaj_podmiot
 * appends party rows, while podmiot_opis writes into the row the caller has made current; both
 * load the subject by its GML id, branch on its kind and follow links to spouses and members. The
 * state structs carry the share and the settings, and the first spouse's address passes through
 * strony_stan to the second. scal_powtorzone comes after podmiot_opis, since it compares the
 * "idos" lists built there.
 */
#include "model/podmioty.h"

#include <set>
#include <utility>
#include <vector>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "model/adresy.h"
#include "model/rejestr.h"
#include "model/rekordy.h"

namespace dira {

namespace {

constexpr const char* crlf = "\r\n";

/// A subject, spouse or member object with its documents.
struct obiekt {
  // The object owns its row and the parsed documents, so it has to outlive the pointers handed out
  // by a() and l().
  kit::db::record rec;
  std::optional<kit::json::doc> attr, links;
  int64_t id() const { return rec.id; }
  const kit::json::doc* a() const { return wsk(attr); }
  const kit::json::doc* l() const { return wsk(links); }
  std::string txt(std::string_view name) const { return json_txt(name, a()); }
};

// Only the four named columns are fetched, so rec holds nothing else. An unknown id gives nullopt,
// and the callers then skip that subject or member.
std::optional<obiekt> czytaj(const kontekst& k, std::string_view gml_id) {
  auto r = obj_po_gml_id(k, gml_id, "id,typ,attr,links");
  if (!r) return std::nullopt;
  obiekt o{std::move(*r), {}, {}};
  o.attr = kol_json(o.rec, "Attr");
  o.links = kol_json(o.rec, "Links");
  return o;
}

// The attribute occurs under two spellings; the lower-case one is read only when the first is
// empty.
std::string smierc(const obiekt& o) {
  std::string s = o.txt("informacjaOSmierci");
  return s.empty() ? o.txt("informacjaosmierci") : s;
}

// With naz_skr set, the names "Zakład Wodny" and "ZW" give "Zakład Wodny (ZW)"; an empty short
// name adds no brackets.
std::string nazwa_instytucji(const kontekst& k, const obiekt& o) {
  std::string n = o.txt("nazwaPelna");
  const std::string skr = o.txt("nazwaSkrocona");
  if (k.naz_skr && !skr.empty()) n += " (" + skr + ")";
  return n;
}

std::string id_txt(int64_t id) { return std::to_string(id); }

std::optional<kit::json::doc> linki_udzialu(const kit::db::record* share) {
  return share ? kol_json(*share, "Links") : std::nullopt;
}

// --- party rows ---

void udzial_pola(strony_stan& s) {
  // Needs a row already opened by append or edit. The same values go on each party row of the
  // share.
  s.table->set("rp", s.rp);
  s.table->set("wlasnosc", int64_t{s.wlasnosc});
  s.table->set("ud", s.ud);
}

// Only street, town and postal code count, so a row holding just a house number is still taken as
// empty.
bool adres_pusty(kit::mem::table& t) {
  return t.as_text("ulc").empty() && t.as_text("msc").empty() && t.as_text("kod").empty();
}

// The role of the address link depends on the schema: "adresPodmiotu" for the 2021 one or when the
// caller forces it, otherwise "adresInstytucji". Only the first case falls back to the share's own
// links.
void adres_instytucji(strony_stan& s, const obiekt& o, bool zawsze_podmiotu) {
  if (kodek(*s.k).gml2021() || zawsze_podmiotu) {
    adres_do_wlasc(*s.k, "", "adresPodmiotu", o.l(), *s.table, s.koresp);
    // The test reads the fields just written, so the subject's own address has to be tried before
    // the share's.
    if (adres_pusty(*s.table) && s.udzial) {
      auto sl = kol_json(*s.udzial, "Links");
      adres_do_wlasc(*s.k, "", "adresPodmiotu", wsk(sl), *s.table, s.koresp);
    }
  } else {
    adres_do_wlasc(*s.k, "", "adresInstytucji", o.l(), *s.table, s.koresp);
  }
}

void wiersz_instytucji(strony_stan& s, const obiekt& o, bool spolka) {
  s.table->append();
  udzial_pola(s);
  s.table->set("id", o.id());
  s.table->set("osfiz", false);
  s.table->set("nip", o.txt("nip"));
  s.table->set("rgn", o.txt("regon"));
  s.table->set("nazwa", nazwa_instytucji(*s.k, o));
  adres_instytucji(s, o, spolka);
  s.table->post();
}

// Writes one person, either as a new row or, for a second spouse (drugi), into the row already
// current.
void strony_dodaj_osobe(strony_stan& s, const obiekt& o, bool drugi, int kind) {
  const kontekst& k = *s.k;
  std::string name = osoba_nazwa(k, o.a());
  if (k.imiona_r && s.imiona_rodzicow) name += " (" + o.txt("imieOjca") + ", " + o.txt("imieMatki") + ")";
  const std::string ios = smierc(o);
  if (k.rap_prot_ust_ios && !ios.empty()) name += " " + ios;
  const bool g21 = kodek(k).gml2021();
  const std::string rola = g21 ? "adresPodmiotu" : "adresOsobyFizycznej";
  auto share_links = s.udzial ? kol_json(*s.udzial, "Links") : std::nullopt;
  // The address is needed as text before a row is opened, because it decides between editing and
  // appending.
  std::string adres = adres_podmiotu(k, "", rola, o.l());
  if (g21 && adres.empty()) adres = adres_podmiotu(k, "", rola, wsk(share_links));

  // Spouses at one address share a row: "Nowak Jan" becomes "Nowak Jan, Nowak Anna", with the
  // second id in id2. The compared texts come from two functions, adres_podmiotu and
  // adres_do_wlasc_i_linia, so merging works only while both word an address the same way.
  if (s.lacz_malzenstwa && drugi && adres == s.adres_malzonka && s.table->record_count() > 0) {
    s.table->edit();
    s.table->set("nazwa", s.table->as_text("nazwa") + ", " + name);
    s.table->set("id2", o.id());
  } else {
    s.table->append();
    s.table->set("nazwa", name);
    s.table->set("id", o.id());
    s.table->set("osfiz", true);
  }
  udzial_pola(s);
  // Fills the address columns and keeps the resulting line for the comparison made when the second
  // spouse follows.
  s.adres_malzonka = adres_do_wlasc_i_linia(k, rola, o.l(), *s.table, s.koresp);
  if (g21 && s.adres_malzonka.empty()) {
    s.adres_malzonka = adres_do_wlasc_i_linia(k, rola, wsk(share_links), *s.table, s.koresp);
  }
  s.table->set("nip", o.txt("nip"));
  s.table->set("rgn", o.txt("regon"));
  s.table->set("typ", int64_t{kind});
  // A merged row lists the numbers one per line; on a new row the column starts empty and gets
  // just this person's.
  std::string psl = s.table->as_text("psl");
  if (!psl.empty()) psl += crlf;
  s.table->set("psl", psl + o.txt("pesel"));
  // Set only when there is a text, so a second spouse without one does not wipe the first spouse's
  // note from a shared row.
  if (!ios.empty()) s.table->set("ios", ios);
  s.table->post();
}

void strony_dodaj_malzenstwo(strony_stan& s, const obiekt& m, int kind) {
  if (!m.links) return;
  // Without this, the address left by a person handled earlier could pass for the first spouse's.
  // The spouses must then be added in this order, as the second is compared with what the first
  // left.
  s.adres_malzonka.clear();
  if (auto p1 = czytaj(*s.k, link_pierwszy(m.l(), "osobaFizyczna2"))) strony_dodaj_osobe(s, *p1, false, kind);
  if (auto p2 = czytaj(*s.k, link_pierwszy(m.l(), "osobaFizyczna3"))) strony_dodaj_osobe(s, *p2, true, kind);
}

// --- share texts ---

void dopisz(kit::mem::table& t, const char* field, const std::string& text) {
  t.set(field, t.as_text(field) + text);
}

// Under the older schema the address comes from the subject alone, by its role; fallback to the
// share's links applies only to the 2021 schema.
std::string adres_opisu(udzialy_stan& u, const obiekt& o, std::string_view rola2015, bool fallback) {
  if (!kodek(*u.k).gml2021()) return adres_podmiotu(*u.k, "", rola2015, o.l());
  std::string a = adres_podmiotu(*u.k, "", "adresPodmiotu", o.l());
  if (a.empty() && fallback) {
    auto sl = linki_udzialu(u.udzial);
    a = adres_podmiotu(*u.k, "", "adresPodmiotu", wsk(sl));
  }
  return a;
}

// Returns the name and address texts for the caller to join, but writes ids, PESEL numbers and the
// flags straight into the current row.
std::pair<std::string, std::string> osoba_opis(udzialy_stan& u, const obiekt& o) {
  auto& t = *u.table;
  // Done before the early return, so ids are gathered even when no texts are wanted. Persons 12
  // and 15 give "12,15,".
  dopisz(t, "idos", id_txt(o.id()) + ",");
  if (u.tylko_id) return {};
  const auto& ses = *u.k;
  std::string m = osoba_nazwa(ses, o.a());
  if (ses.dr_pesel) m += " PESEL: " + o.txt("pesel");
  if (ses.dr_do) m += " [" + o.txt("oznDokumentuStwierdzajacegoTozsamosc") + "]";
  if (ses.imiona_r) m += " (" + o.txt("imieOjca") + ", " + o.txt("imieMatki") + ")";
  const std::string ios = smierc(o);
  if (ses.rap_prot_ust_ios && !ios.empty()) m += " " + ios;
  std::string a;
  if (u.z_adresami) a = adres_opisu(u, o, "adresOsobyFizycznej", true);
  std::string psl = t.as_text("psl");
  if (!psl.empty()) psl += crlf;
  t.set("psl", psl + o.txt("pesel"));
  t.set("osfiz", true);
  t.set("ios", ios);
  return {m, a};
}

std::pair<std::string, std::string> malzenstwo_opis(udzialy_stan& u, const obiekt& m) {
  std::pair<std::string, std::string> out;
  if (!m.links) return out;
  auto& t = *u.table;
  if (auto p1 = czytaj(*u.k, link_pierwszy(m.l(), "osobaFizyczna2"))) out = osoba_opis(u, *p1);
  // The column already holds the first spouse's number, after those of any persons described
  // earlier in the row. It is emptied so that the second spouse's number can be seen alone and a
  // missing one replaced by "brak": with only the first known, the column ends as that number, a
  // line break and "brak".
  const std::string psl1 = t.as_text("psl");
  const std::string p1 = psl1.empty() ? "brak" : psl1;
  t.set("psl", std::string());
  if (auto p2o = czytaj(*u.k, link_pierwszy(m.l(), "osobaFizyczna3"))) {
    auto [m2, a2] = osoba_opis(u, *p2o);
    const std::string psl2 = t.as_text("psl");
    t.set("psl", p1 + crlf + (psl2.empty() ? "brak" : psl2));
    out.first += crlf + m2;
    // An empty address becomes "brak", so that each spouse's address stays on the line matching
    // the name.
    out.second = (out.second.empty() ? "brak" : out.second) + crlf + (a2.empty() ? "brak" : a2);
  } else {
    // With no second spouse the text goes back as it was, without a "brak".
    t.set("psl", psl1);
  }
  return out;
}

/// An institution among the members of a group or community.
std::pair<std::string, std::string> instytucja_opis(udzialy_stan& u, const obiekt& o, bool z_idos) {
  // When z_idos is false the id stays out of "idos" and plays no part in the comparison of
  // scal_powtorzone.
  std::string a;
  if (u.z_adresami) a = adres_opisu(u, o, "adresInstytucji", false);
  if (z_idos) dopisz(*u.table, "idos", id_txt(o.id()) + ",");
  return {nazwa_instytucji(*u.k, o), a};
}

}  // namespace

// The numbers are written to the "typ" column and also select the branches below, so they have to
// stay in step with both.
int podmiot_rodzaj(std::string_view typ) {
  if (typ == "EGB_OsobaFizyczna") return 1;
  if (typ == "EGB_Instytucja") return 2;
  if (typ == "EGB_Malzenstwo") return 3;
  if (typ == "EGB_PodmiotGrupowy") return 4;
  if (typ == "EGB_WspolnotaGruntowa") return 5;
  return 0;
}

// Parts "Nowak" and "Kowalska" with the name "Anna" and a space as separator give "Nowak-Kowalska
// Anna" when naz_imi is set, otherwise "Anna Nowak-Kowalska". The separator is put in even if one
// side is empty.
std::string osoba_nazwa(const kontekst& k, const kit::json::doc* attr) {
  std::string surname = json_txt("pierwszyCzlonNazwiska", attr);
  const std::string second = json_txt("drugiCzlonNazwiska", attr);
  if (!second.empty()) surname += "-" + second;
  std::string first = json_txt("pierwszeImie", attr);
  const std::string im2 = json_txt("drugieImie", attr);
  if (k.dr_drugie_imie && !im2.empty()) first += " " + im2;
  return k.opcje_usera.naz_imi ? surname + k.separator_imion + first : first + k.separator_imion + surname;
}

std::optional<imiona_rodzicow> rodzice_osoby(kit::db::store* db, int64_t id) {
  // Group rows of the party list carry a negated id, which stops here instead of reaching the
  // query.
  if (!db || id <= 0) return std::nullopt;
  const auto r = db->retrieve("Obj", id, "id,attr");
  if (!r) return std::nullopt;
  const auto a = kol_json(*r, "attr");
  return imiona_rodzicow{json_txt("imieOjca", wsk(a)), json_txt("imieMatki", wsk(a))};
}

std::string osoba_nazwa(const kontekst& k, const kit::db::record& person) {
  auto attr = kol_json(person, "Attr");
  return osoba_nazwa(k, wsk(attr));
}

void strony_dodaj_podmiot(strony_stan& s, std::string_view gml_id, int kind) {
  if (!s.table || !s.k) return;
  auto o = czytaj(*s.k, gml_id);
  if (!o) return;
  // A kind given by the caller takes precedence over the class of the object.
  if (kind == 0) kind = podmiot_rodzaj(kol_txt(o->rec, "Typ"));
  auto& t = *s.table;
  switch (kind) {
    case 1: strony_dodaj_osobe(s, *o, false, 1); break;
    case 2:
      t.append();
      udzial_pola(s);
      t.set("id", o->id());
      t.set("nazwa", nazwa_instytucji(*s.k, *o));
      t.set("osfiz", false);
      adres_instytucji(s, *o, false);
      t.set("nip", o->txt("nip"));
      t.set("rgn", o->txt("regon"));
      t.set("typ", int64_t{2});
      t.post();
      break;
    case 3: strony_dodaj_malzenstwo(s, *o, 3); break;
    case 4:
      // A group without links gives no row at all, whereas a land community below keeps its own
      // row.
      if (!o->links) break;
      t.append();
      t.set("nazwa", nazwa_instytucji(*s.k, *o));
      // The id is negated for the group's own row only; its member rows carry plain ids.
      t.set("id", -o->id());
      adres_do_wlasc(*s.k, "", "adresPodmiotu", o->l(), t, s.koresp);
      t.set("osfiz", o->txt("status") == "1");
      udzial_pola(s);
      t.set("rgn", o->txt("regon"));
      t.set("typ", int64_t{4});
      t.post();
      // Persons and spouses reached through the group get typ 4 instead of 1 or 3, which shows how
      // they came into the list.
      for (const auto& g : link_cele(o->l(), "osobaFizyczna4"))
        if (auto p = czytaj(*s.k, g)) strony_dodaj_osobe(s, *p, false, 4);
      for (const auto& g : link_cele(o->l(), "malzenstwo3"))
        if (auto m = czytaj(*s.k, g)) strony_dodaj_malzenstwo(s, *m, 4);
      for (const auto& g : link_cele(o->l(), "instytucja"))
        if (auto i = czytaj(*s.k, g)) wiersz_instytucji(s, *i, false);
      break;
    case 5:
      t.append();
      udzial_pola(s);
      t.set("id", o->id());
      t.set("nazwa", o->txt("nazwa"));
      t.set("osfiz", false);
      t.set("typ", int64_t{5});
      t.post();
      if (!o->links) break;
      // The true passed for institutions here selects the "adresPodmiotu" role under either
      // schema.
      for (const auto& g : link_cele(o->l(), "SpolkaZarzadajaca"))
        if (auto i = czytaj(*s.k, g)) wiersz_instytucji(s, *i, true);
      // Entitled persons may be linked under either name, so both are followed.
      for (const char* link : {"osobaUprawniona", "osobaFizycznaUprawniona"})
        for (const auto& g : link_cele(o->l(), link))
          if (auto p = czytaj(*s.k, g)) strony_dodaj_osobe(s, *p, false, 5);
      for (const auto& g : link_cele(o->l(), "malzenstwoUprawnione"))
        if (auto m = czytaj(*s.k, g)) strony_dodaj_malzenstwo(s, *m, 5);
      for (const auto& g : link_cele(o->l(), "podmiotUprawniony"))
        if (auto i = czytaj(*s.k, g)) wiersz_instytucji(s, *i, true);
      break;
    default: break;
  }
}

void podmiot_opis(udzialy_stan& u, std::string_view gml_id, int kind) {
  if (!u.table || !u.k) return;
  auto& t = *u.table;
  // Must be worked out before anything is written, since osoba_opis extends "idos". That column is
  // checked too because in tylko_id mode persons leave the name empty.
  const bool pierwszy = t.as_text("nazwa").empty() && t.as_text("idos").empty();
  std::string n, d;
  auto o = czytaj(*u.k, gml_id);
  if (o) {
    if (kind == 0) kind = podmiot_rodzaj(kol_txt(o->rec, "Typ"));
    if (pierwszy) {
      t.set("id", o->id());
      t.set("sti", o->txt("status"));
    }
    const auto& ses = *u.k;
    // Each member adds a line break to both texts, even with an empty address, which keeps names
    // and addresses on matching lines.
    auto dolacz = [&](const std::pair<std::string, std::string>& md) {
      n += crlf + md.first;
      d += crlf + md.second;
    };
    switch (kind) {
      case 1: std::tie(n, d) = osoba_opis(u, *o); break;
      case 2:
        if (u.tylko_id) {
          dopisz(t, "idos", id_txt(o->id()) + ",");
          break;
        }
        n = nazwa_instytucji(ses, *o);
        if (u.z_adresami) d = adres_opisu(u, *o, "adresInstytucji", true);
        if (ses.dr_nip) n += " NIP: " + o->txt("nip");
        t.set("nip", o->txt("nip"));
        t.set("rgn", o->txt("regon"));
        t.set("osfiz", false);
        dopisz(t, "idos", id_txt(o->id()) + ",");
        break;
      case 3: std::tie(n, d) = malzenstwo_opis(u, *o); break;
      case 4:
        // Only the members' ids go into "idos"; the group's own id reaches the row through "id",
        // if it is the first subject.
        n = nazwa_instytucji(ses, *o);
        if (u.z_adresami) d = adres_opisu(u, *o, "adresPodmiotuGrupowego", true);
        t.set("nip", o->txt("nip"));
        t.set("rgn", o->txt("regon"));
        if (ses.dr_nip) n += " NIP: " + o->txt("nip");
        if (!o->links) break;
        for (const auto& g : link_cele(o->l(), "osobaFizyczna4"))
          if (auto p = czytaj(*u.k, g)) dolacz(osoba_opis(u, *p));
        for (const auto& g : link_cele(o->l(), "malzenstwo3"))
          if (auto m = czytaj(*u.k, g)) dolacz(malzenstwo_opis(u, *m));
        for (const auto& g : link_cele(o->l(), "instytucja"))
          if (auto i = czytaj(*u.k, g)) dolacz(instytucja_opis(u, *i, true));
        break;
      case 5: {
        n = o->txt("nazwa");
        if (!o->links) break;
        auto root = const_cast<kit::json::doc*>(o->l())->root();
        auto grupa = [&](const char* link, const char* header, auto&& opis) {
          // The heading appears when the link exists, and a blank line is added to the addresses
          // to match it. A community with one entitled person has the name on line three, after
          // its own name and the heading, and the address on line three as well.
          if (!root.find(link)) return;
          n += std::string(crlf) + header;
          d += crlf;
          for (const auto& g : link_cele(o->l(), link))
            if (auto x = czytaj(*u.k, g)) dolacz(opis(*x));
        };
        grupa("SpolkaZarzadajaca", "Spółka zarządzająca: ", [&](const obiekt& x) { return instytucja_opis(u, x, true); });
        grupa("osobaUprawniona", "Osoba uprawniona: ", [&](const obiekt& x) { return osoba_opis(u, x); });
        grupa("osobaFizycznaUprawniona", "Osoba uprawniona: ", [&](const obiekt& x) { return osoba_opis(u, x); });
        grupa("malzenstwoUprawnione", "Małżeństwo uprawnione: ", [&](const obiekt& x) { return malzenstwo_opis(u, x); });
        grupa("podmiotUprawniony", "Podmiot uprawniony: ", [&](const obiekt& x) { return instytucja_opis(u, x, false); });
        break;
      }
      default: break;
    }
  }
  // If the object was not found, name and "idos" stay empty, so the next subject of the share is
  // again treated as the first.
  if (pierwszy) {
    t.set("typ", int64_t{kind});
    t.set("nazwa", n);
    t.set("sort", n);
    if (u.z_adresami) t.set("adres", d);
  } else if (!n.empty()) {
    // A further subject of the same share: listed below the ones before.
    t.set("nazwa", t.as_text("nazwa") + crlf + n);
    t.set("sort", t.as_text("sort") + crlf + n);
    if (u.z_adresami) t.set("adres", t.as_text("adres") + crlf + d);
  }
}

// The lists are compared as text, so "3,5," repeats "3,5," but not "5,3,". Repeats are collected
// first and removed afterwards, which keeps the walk through the table undisturbed.
void scal_powtorzone(kit::mem::table& table) {
  std::vector<std::pair<int64_t, std::string>> rows;
  for (table.first(); !table.eof(); table.next()) rows.emplace_back(table.as_int("i"), table.as_text("idos"));
  std::set<int64_t> usun;
  for (size_t r = 0; r < rows.size(); ++r) {
    // A row already marked needs no pass of its own, as the earlier row has marked the same
    // repeats.
    if (rows[r].second.empty() || usun.contains(rows[r].first)) continue;
    for (size_t k = r + 1; k < rows.size(); ++k)
      if (rows[k].second == rows[r].second) usun.insert(rows[k].first);
  }
  // Rows are found again by "i", so its values have to be unique within the table.
  for (int64_t i : usun)
    if (table.locate("i", {kit::value(i)})) table.remove();
  table.first();
}

}  // namespace dira
