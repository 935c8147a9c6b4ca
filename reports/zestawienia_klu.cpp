/*
 * Builds two land-use summaries for the parcels of a chosen scope: total area per class, and one
 * row per parcel and class with its register data. Both load the parcels into `trap2`, drop those
 * outside the scope, read the classes of each remaining one through `t_kl`, and leave the result
 * in `trap` and the total in `suma_kl`. They share these tables in the report state, so running
 * one replaces the result of the other. A failed parcel query returns false before `trap` and the
 * total are touched.
 */
#include "reports/zestawienia_klu.h"

#include <algorithm>
#include <set>

#include "common/identyfikatory.h"
#include "common/konwersje.h"
#include "common/sql_mem.h"
#include "kit/json/doc.h"
#include "model/budynki.h"
#include "model/dzialki.h"
#include "model/obiekty_podmiotu.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/slowniki.h"
#include "model/teryt.h"
#include "model/uzytki.h"

namespace dira {

namespace {

using kit::mem::ftype;

/// The parcels the subjects own or hold in the chosen roles; nullopt when no subject is chosen.
std::optional<std::set<int64_t>> dzialki_podmiotow(const kontekst& k, const zakres_klu& z) {
  // No chosen subject means no restriction, while a chosen subject without matching parcels gives
  // an empty set, which excludes every parcel. With both subjects chosen the set is the union of
  // their parcels, not the overlap.
  if (z.wlasciciel.empty() && z.wladajacy.empty()) return std::nullopt;
  std::set<int64_t> out;
  const auto dodaj = [&](const std::string& gml, rola_udzialu rola) {
    if (gml.empty()) return;
    for (const auto& o : obiekty_podmiotu(k, gml))
      if (o.rodzaj == rodzaj_przedmiotu::dzialka && o.rola == rola) out.insert(o.id);
  };
  dodaj(z.wlasciciel, rola_udzialu::wlasciciel);
  dodaj(z.wladajacy, rola_udzialu::wladajacy);
  return out;
}

/// The parcels of the scope: precinct, selection and subjects.
bool wybrana(const kontekst&, const zakres_klu& z, const std::string& idobr, const std::optional<std::set<int64_t>>& podm,
             int64_t id, const std::string& idd) {
  // A chosen precinct whose identifier was not found rejects every parcel; without the test for
  // empty, an empty prefix would match them all.
  if (!z.obreb.empty() && (idobr.empty() || idd.rfind(idobr, 0) != 0)) return false;
  // A selection that is present but empty lets no parcel through, unlike an absent one.
  if (z.zaznaczone && std::find(z.zaznaczone->begin(), z.zaznaczone->end(), id) == z.zaznaczone->end()) return false;
  if (podm && !podm->contains(id)) return false;
  return true;
}

// `pow` is the area as printed and `pole` the same area as a number for the sums.
struct klasa_dz {
  std::string ofu, ozu, ozk, pow;
  double pole = 0;
};

/// The counted classes of a parcel, with each one's area text and number.
std::vector<klasa_dz> klasy_dzialki(const kontekst& k, stan_raportu& s, int64_t id, const zakres_klu& z) {
  std::vector<klasa_dz> out;
  // Refills `t_kl` for this parcel, so its previous content is gone; the caller's position in
  // `trap2` is not used here.
  dz_klu(k, static_cast<int>(id), s.t_kl);
  if (!s.t_kl.active()) return out;
  for (s.t_kl.first(); !s.t_kl.eof(); s.t_kl.next()) {
    klasa_dz c{s.t_kl.as_text("OFU"), s.t_kl.as_text("OZU"), s.t_kl.as_text("OZK"), {}, 0};
    // The filter looks at the OFU alone, and once one is set a class without an OFU is dropped as
    // well.
    if (!z.uzytki.empty() &&
        (c.ofu.empty() || std::find(z.uzytki.begin(), z.uzytki.end(), c.ofu) == z.uzytki.end()))
      continue;
    const std::string pew = s.t_kl.as_text("PEW_STR"), dzp = s.t_kl.as_text("DZP"), uom = s.t_kl.as_text("UOM");
    c.pow = pow_txt(k, pew, dzp, uom, true);
    c.pole = pow_liczba(k, pew, dzp, uom);
    out.push_back(std::move(c));
  }
  return out;
}

std::string id_obrebu(const stan_raportu& s, const std::string& nazwa) {
  if (nazwa.empty()) return {};
  // Looking up a name moves the table's cursor, which a const table does not allow; the rows
  // themselves are not changed here.
  auto& t = const_cast<kit::mem::table&>(s.tobr);
  if (t.active() && t.locate("nazwa", {kit::value{nazwa}})) return t.as_text("idobr");
  return {};
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference.
const std::vector<std::string>& kody_uzytkow_zestawien() {
  static const std::vector<std::string> k = {"R",  "S",  "Ł",  "Ps", "B",  "Ba", "Bi",  "Bp", "Br",
                                             "Bz", "dr", "Ls", "Lz", "Lzr", "K", "N",  "Ti", "Tk",
                                             "Tp", "Tr", "W",  "Wm", "Wp", "Ws", "Wsr"};
  return k;
}

bool zest_klasouzytkow(const kontekst& k, stan_raportu& s, const zakres_klu& z) {
  const std::string sql = "select id, " + kodek(k).sql(czlon_rej::id_dzialki) +
                          " idd from obj where (typ='EGB_DzialkaEwidencyjna')";
  if (!sql_do_mem(k.Database, s.trap2, sql).ok) return false;
  s.trap.close();
  s.trap.define({{"id", ftype::autoinc}, {"ozn", ftype::text, 100}, {"pow_ew", ftype::float64}},
                {{.name = "ozn", .fields = "ozn"}});
  s.trap.create();
  s.suma_kl = 0;
  const auto podm = dzialki_podmiotow(k, z);
  const std::string idobr = id_obrebu(s, z.obreb);
  // The rows in the order their symbols first occur.
  std::vector<std::pair<std::string, double>> sumy;
  for (s.trap2.first(); !s.trap2.eof(); s.trap2.next()) {
    const int64_t id = s.trap2.as_int("id");
    if (!wybrana(k, z, idobr, podm, id, s.trap2.as_text("idd"))) continue;
    for (const auto& c : klasy_dzialki(k, s, id, z)) {
      // The symbol is the grouping key: OFU "R", OZU "R" and OZK "IVa" give "R RIVa". A class with
      // an OFU alone keeps the trailing space, as in "B ".
      const std::string ozn = c.ofu + " " + c.ozu + c.ozk;
      auto it = std::find_if(sumy.begin(), sumy.end(), [&](const auto& p) { return p.first == ozn; });
      if (it == sumy.end()) sumy.emplace_back(ozn, c.pole);
      else it->second += c.pole;
      // Added per class and not per parcel, so with a land-use filter the total covers the counted
      // classes only.
      s.suma_kl += c.pole;
    }
  }
  for (const auto& [ozn, pole] : sumy) {
    s.trap.append();
    s.trap.set("ozn", ozn);
    s.trap.set("pow_ew", pole);
    s.trap.post();
  }
  s.trap.first();
  s.trap2.first();
  return true;
}

// Runs over the parcels twice: first to resolve each one's register unit from its links, then to
// build the rows. The rows are held in memory until all are known, because they are sorted and
// numbered before they go into the table.
bool zest_klasouzytkow_szczegolowe(const kontekst& k, stan_raportu& s, const zakres_klu& z) {
  const auto n = [&](czlon_rej c) { return kodek(k).sql(c); };
  const std::string sql = "select id, links, " + n(czlon_rej::id_dzialki) + " idd, " + n(czlon_rej::pole_ewidencyjne) +
                          " pew, " + n(czlon_rej::dokladnosc_pola) + " drp, " + n(czlon_rej::numer_ekw) + " ekw, " +
                          n(czlon_rej::numer_kw) + " nkw, coalesce(" + n(czlon_rej::dokument_wlasnosci) + ",'') dok_wl, " +
                          n(czlon_rej::pole_ewidencyjne_uom) + " uom from obj where (typ='EGB_DzialkaEwidencyjna')";
  if (!sql_do_mem(k.Database, s.trap2, sql).ok) return false;
  s.trap2.add_field({"jr", ftype::text, 40});
  s.trap2.add_field({"jrg2", ftype::text, 100});
  const std::string jrg = kodek(k).nazwa(czlon_rej::jrg_dzialki);
  for (s.trap2.first(); !s.trap2.eof(); s.trap2.next()) {
    const auto l = kit::json::doc::parse(s.trap2.as_text("links"));
    // A parcel whose links do not parse, or that has no such link, keeps both register unit fields
    // unfilled.
    const std::string jr = l ? link_pierwszy(&*l, jrg) : std::string();
    if (jr.empty()) continue;
    s.trap2.edit();
    s.trap2.set("jrg2", jr);
    s.trap2.set("jr", jrg_nr(k, jr));
    s.trap2.post();
  }

  static const char* const kolumny[] = {"sort", "ozn", "pow",  "obr",   "gmi", "nrdz", "powdz", "iddz", "kw",
                                        "jr",   "jrg2", "grrej", "adr", "nr_obr", "lp", "ofu", "ozu", "ozk"};
  // Every column but the id is text, areas included, so the total has to be summed from the
  // numeric class areas.
  std::vector<kit::mem::field_def> def{{"id", ftype::autoinc}};
  for (const char* c : kolumny) def.push_back({c, ftype::text, 100});
  s.trap.close();
  s.trap.set_index_fields("");
  s.trap.define(def, {{.name = "sort", .fields = "sort"}});
  s.trap.create();
  s.suma_kl = 0;
  const auto podm = dzialki_podmiotow(k, z);
  const std::string idobr = id_obrebu(s, z.obreb);
  const std::string adr_dz = kodek(k).nazwa(czlon_rej::adres_dzialki);

  struct wiersz {
    std::vector<std::pair<const char*, std::string>> pola;
    std::string sort;
  };
  std::vector<wiersz> wiersze;
  for (s.trap2.first(); !s.trap2.eof(); s.trap2.next()) {
    const int64_t id = s.trap2.as_int("id");
    const std::string idd = s.trap2.as_text("idd");
    if (!wybrana(k, z, idobr, podm, id, idd)) continue;
    const auto klasy = klasy_dzialki(k, s, id, z);
    // A parcel left without counted classes gives no row at all.
    if (klasy.empty()) continue;
    const std::string obr = obr_nazwa(idd, k.Database);
    // The two register numbers are joined with a space; only when both are blank does the
    // ownership document stand in for them.
    std::string kw = obetnij_spacje(s.trap2.as_text("ekw") + " " + s.trap2.as_text("nkw"));
    if (kw.empty()) kw = s.trap2.as_text("dok_wl");
    std::string adresy;
    if (z.adr) {
      const auto l = kit::json::doc::parse(s.trap2.as_text("links"));
      // Each address is followed by "; " and the last separator is cut off afterwards, so two
      // addresses give "A; B". With no address the text stays empty and nothing is cut.
      for (const auto& cel : link_cele(l ? &*l : nullptr, adr_dz)) adresy += adres_nier_txt(k, cel) + "; ";
      if (adresy.size() >= 2) adresy.resize(adresy.size() - 2);
    }
    std::string nazwa_msc = obr;
    // A precinct name under three bytes is taken as no usable place name, and the name found for
    // the first eight characters of the identifier is used instead.
    if (nazwa_msc.size() < 3) nazwa_msc = jew_nazwa(idd.substr(0, std::min<size_t>(8, idd.size())), k.Database);
    std::string nr_obr = idd;
    // Drops the part before the first dot and keeps what stands before the next:
    // 146501_8.0005.12/3 gives 0005.
    wytnij_token(nr_obr, '.');
    nr_obr = przed_znakiem(nr_obr, '.');
    for (const auto& c : klasy) {
      const std::string ozn = klu_symbol(c.ofu, c.ozu, c.ozk);
      s.suma_kl += c.pole;
      wiersz w;
      // All classes of one parcel get the same sort key, which keeps them together after sorting.
      w.sort = klucz_sort_dz(idd);
      w.pola = {{"sort", w.sort},
                {"ozn", ozn},
                {"pow", c.pow},
                {"obr", obr},
                {"gmi", teryt_nazwa(idd.substr(0, std::min<size_t>(6, idd.size())))},
                {"nrdz", id_dz_czesc(idd, czesc_id::numer, k.ar_map)},
                {"powdz", pow_txt(k, s.trap2.as_text("pew"), s.trap2.as_text("drp"), s.trap2.as_text("uom"), true)},
                {"iddz", idd},
                {"kw", kw},
                {"jr", s.trap2.as_text("jr")},
                {"jrg2", s.trap2.as_text("jrg2")},
                {"nr_obr", nr_obr},
                {"ofu", c.ofu},
                {"ozu", c.ozu},
                {"ozk", c.ozk}};
      // The symbol in brackets differs per class, so this text is built for each row although the
      // place and addresses are shared by the parcel.
      if (z.adr) w.pola.push_back({"adr", nazwa_msc + " " + adresy + " (" + ozn + ")"});
      wiersze.push_back(std::move(w));
    }
  }
  // One parcel's classes keep their recorded order.
  std::stable_sort(wiersze.begin(), wiersze.end(), [](const wiersz& a, const wiersz& b) { return a.sort < b.sort; });
  // The rows are already in order, so the index on `sort` is not needed while they are appended.
  s.trap.disable_indexes();
  int lp = 0;
  for (auto& w : wiersze) {
    s.trap.append();
    for (const auto& [kol, v] : w.pola) s.trap.set(kol, v);
    if (z.zdn) {
      ++lp;
      // Numbers run from 1 to 8 and start again: the eighth row gets 8, the ninth 1, the sixteenth
      // 8. The remainder alone would give 0 for each eighth row.
      s.trap.set("lp", std::to_string(lp % 8 == 0 ? 8 : lp % 8));
    }
    s.trap.post();
  }
  s.trap.enable_indexes();
  s.trap.first();
  s.trap2.first();
  return true;
}

}  // namespace dira
