// The letters' fields that speak of other rows than the party's own: the main and neighbouring
// parcels of its group, the other parties, the rows selected in the address list and the
// parcel list, the parcels touching on the map, and the tables the template defines itself.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "common/konwersje.h"
#include "common/mapa_warstwy.h"
#include "common/sql_mem.h"
#include "correspondence/pisma_wspolne.h"
#include "kit/gis/shape.h"
#include "model/ksztalt_gis.h"
#include "model/kw.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/slowniki.h"
#include "model/teryt.h"
#include "model/udzialy.h"

namespace dira {

namespace pisma_detal {

namespace {


wartosc_pola tekst(std::string s) { return {.text = QString::fromStdString(s)}; }
wartosc_pola html(std::string s) { return {.kind = wartosc_pola::kinds::html, .text = QString::fromStdString(s)}; }

// Leaves both the list and the body open, so whatever appends items must finish with
// lista_html_koniec, as pole_sasiednich does.
std::string lista_html_glowa() { return std::string(html_glowa) + "<br><ol start=\"1\">"; }
constexpr std::string_view lista_html_koniec = "</ol><br></body></html>";

// A text shorter than the prefix is simply unequal to it: substr clips the length and cannot throw
// from position 0.
bool zaczyna(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool zawiera(std::string_view s, std::string_view p) { return s.find(p) != std::string_view::npos; }

// Takes the list by value because the loop eats it token by token until nothing is left. Blank
// items are dropped, so "12/1, ,12/2" gives "12/1" and "12/2", and a blank text gives no items.
std::vector<std::string> elementy(std::string lista) {
  std::vector<std::string> out;
  while (!lista.empty()) {
    std::string e = obetnij_spacje(wytnij_token(lista, ','));
    if (!e.empty()) out.push_back(std::move(e));
  }
  return out;
}

/// Lines of a text cut at CR LF (a lone LF ends a line too).
std::vector<std::string> linie(std::string s) {
  std::vector<std::string> out;
  size_t from = 0;
  // The bound is inclusive so that a text ending in a line end yields one last empty line, which
  // is removed after the loop. "A\r\nB\r\n" gives "A" and "B", and an empty text gives no lines.
  // Blank lines in the middle stay, which keeps the numbering of name lines and address lines in
  // step.
  while (from <= s.size()) {
    size_t lf = s.find('\n', from);
    if (lf == std::string::npos) lf = s.size();
    std::string l = s.substr(from, lf - from);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(std::move(l));
    from = lf + 1;
  }
  if (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

/// The group's rows of one kind (1 main, 0 neighbouring) in the list's order.
std::vector<const osoba_pisma*> wiersze_rodzaju(const zrodla_pisma& z, int typ) {
  // The pointers lead into z.grupa, so the result may be used only while that list is alive and
  // unchanged.
  std::vector<const osoba_pisma*> out;
  for (const auto& o : z.grupa)
    if (o.typ_adr == typ) out.push_back(&o);
  // The sort is stable, so rows with the same poz keep the order they have in the group. The first
  // row matters: several fields take their parcel from it.
  std::stable_sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->poz < b->poz; });
  return out;
}

// A row's id_dz may hold several identifiers separated by commas. Fields that describe a single
// parcel use the first, and a blank list gives "".
std::string pierwszy(std::string_view id_dz) {
  const auto e = elementy(std::string(id_dz));
  return e.empty() ? std::string() : e.front();
}

/// The registration unit of a parcel row: its gml_id, "" without one.
std::string jednostka(const kontekst& k, const kit::db::record& r) {
  // The row must have been read with its links column. When the parcel links to several units, the
  // first one counts.
  const auto l = kol_json(r, "links");
  const auto jrg = kodek(k).cele(wsk(l), czlon_rej::jrg_dzialki);
  return jrg.empty() ? std::string() : jrg.front();
}

// Sets up tmp and loads the owners of unit jr, or its holders when wlasciciele is false. Callers
// pass the same table again and again, so the rows of one call must be read before the next. With
// an empty jr nothing is loaded after the table is defined.
void podmioty(const kontekst& k, const std::string& jr, bool wlasciciele, kit::mem::table& tmp) {
  def_tab_wlasc(tmp);
  if (!jr.empty()) jr_wl_wd(k, jr, {.wlasciciele = wlasciciele, .z_adresami = true}, tmp);
}

// Turns a name of several lines into one line: "Kowalski\r\nJan" becomes "Kowalski, Jan".
std::string nazwa_w_linii(std::string n) {
  std::string out;
  for (const char c : n) {
    if (c == '\r') continue;
    if (c == '\n') out += ", ";
    else out += c;
  }
  return out;
}

/// "własność Kowalski Jan, współwłasność ..., władanie ...": the owners with their right (the
/// ownership word before the first owner only), then the holders with their kind of holding.
std::string wlasciciele_txt(const kontekst& k, const std::string& jr) {
  kit::mem::table tmp;
  std::string s;
  podmioty(k, jr, true, tmp);
  // The count covers all owner rows, whatever their rp, and decides between the singular and the
  // shared ownership word. One owner with rp "1" gives "własność A"; two give "współwłasność A,
  // B".
  const int n = tmp.record_count();
  bool pierwszy_wiersz = true;
  for (bool ok = tmp.first(); ok && !tmp.eof(); ok = tmp.next()) {
    const std::string rp = tmp.as_text("rp");
    std::string slowo;
    // An empty word stands for "same right as before", and the line that builds the text then
    // leaves out the blank after it as well. Any other rp gets its own description in front of
    // each name.
    if (rp == "1") slowo = pierwszy_wiersz ? (n < 2 ? "własność" : "współwłasność") : "";
    else slowo = rodzaj_prawa_opis(rp);
    pierwszy_wiersz = false;
    s += (slowo.empty() ? "" : slowo + " ") + nazwa_w_linii(tmp.as_text("nazwa")) + ", ";
  }
  // The holders replace the owners in the same table, so the owners' loop has to be finished by
  // now.
  podmioty(k, jr, false, tmp);
  for (bool ok = tmp.first(); ok && !tmp.eof(); ok = tmp.next())
    s += rodzaj_wladania_opis(tmp.as_text("rp")) + " " + nazwa_w_linii(tmp.as_text("nazwa")) + ", ";
  bez_ostatniego(s);
  return s;
}

/// "będąca własnością A, B, będąca we władaniu C": every name line by itself, with the address
/// line of the same place when asked.
std::string zdanie_wlasnosci(const kontekst& k, const std::string& jr, bool z_adresem) {
  kit::mem::table tmp;
  std::string s;
  // Owners come first, then holders. A kind without rows adds no phrase at all, so a unit with
  // neither gives an empty text.
  for (const bool wl : {true, false}) {
    podmioty(k, jr, wl, tmp);
    const int n = tmp.record_count();
    if (n == 0) continue;
    s += wl ? (n < 2 ? "będąca własnością " : "będąca współwłasnością ")
            : (n < 2 ? "będąca we władaniu " : "będąca we współwładaniu ");
    for (bool ok = tmp.first(); ok && !tmp.eof(); ok = tmp.next()) {
      const auto nazwy = linie(tmp.as_text("nazwa"));
      const auto adresy = linie(tmp.as_text("adres"));
      // Names and addresses are paired by line number. With names "A", "B" and the single address
      // line "X", the result is "A X, B, ". Address lines beyond the last name are left out.
      for (size_t i = 0; i < nazwy.size(); ++i) {
        s += nazwy[i];
        if (z_adresem && i < adresy.size()) s += " " + adresy[i];
        s += ", ";
      }
    }
  }
  bez_ostatniego(s);
  return s;
}

// Reads the attr column, so the row must have been fetched with it; this is why callers that want
// the KW number ask for at least "id,attr".
std::string kw_dzialki(const kit::db::record& r) {
  const auto a = kol_json(r, "attr");
  return kw_txt(wsk(a));
}

// ---------------------------------------------------------------- main and neighbour rows

std::optional<wartosc_pola> pole_glownej(const kontekst& k, std::string_view n, const zrodla_pisma& z) {
  const auto qq = wiersze_rodzaju(z, 1);
  if (n == "glowna_nr_dz") {
    // The text starts with a separator so that each item already written stands between two of
    // them, and a search for ", 2, " cannot hit the end of "12". The leading pair is cut off after
    // the loop, which also leaves an empty text when there is no main row.
    std::string s = ", ";
    for (const auto* o : qq)
      for (const auto& e : elementy(obetnij_crlf(o->nr_dz)))
        if (!zawiera(s, ", " + e + ", ")) s += e + ", ";
    s.erase(0, 2);
    bez_ostatniego(s);
    return tekst(s);
  }
  if (n == "glowna_wl" || n == "glowna_wd") {
    std::string s;
    kit::mem::table tmp;
    for (const auto* o : qq) {
      // Just the first identifier of each main row is looked up here, while glowna_nr_dz above
      // lists every number in the row. A parcel that is not found is passed over.
      const auto r = dzialka(k, pierwszy(o->id_dz), "id,attr,links");
      if (!r) continue;
      podmioty(k, jednostka(k, *r), n == "glowna_wl", tmp);
      for (bool ok = tmp.first(); ok && !tmp.eof(); ok = tmp.next())
        for (const auto& l : linie(tmp.as_text("nazwa")))
          if (!zawiera(s, l + ", ")) s += l + ", ";
    }
    bez_ostatniego(s);
    return tekst(s);
  }
  // The fields above gather from all main rows; those below describe one parcel, the first main
  // row's. Without a main row they are empty texts.
  if (qq.empty()) return tekst({});
  const osoba_pisma& g = *qq.front();
  const std::string id = pierwszy(g.id_dz);
  // Gives the row's whole identifier field, which may be a list, not the single identifier used by
  // the fields below.
  if (n == "glowna_idd") return tekst(g.id_dz);
  if (n == "glowna_obr") return tekst(g.obreb);
  // The next four fields are cut from the identifier itself and need no parcel row. One of five
  // characters or fewer gives no value, which is different from an empty text.
  const bool pelny = id.size() > 5;
  // In "126101_1.0005.12/3" characters 0 to 7 are the unit, and the four from index 9 are the
  // precinct, "0005". The length test comes first because substr throws when the start lies beyond
  // the end.
  if (n == "glowna_nr_obr") return pelny ? std::optional(tekst(id.size() > 9 ? id.substr(9, 4) : "")) : std::nullopt;
  if (n == "glowna_gmi") return pelny ? std::optional(tekst(nazwa_jednostki(id, 6, k.Database))) : std::nullopt;
  if (n == "glowna_jed_ew") return pelny ? std::optional(tekst(nazwa_jednostki(id, 8, k.Database))) : std::nullopt;
  if (n == "glowna_nr_jed_ew") return pelny ? std::optional(tekst(id.substr(0, 8))) : std::nullopt;
  // From here on the parcel's own row is needed. If it cannot be found, area and KW become empty
  // texts, while the registration unit fields below give no value.
  const auto r = dzialka(k, id, "*");
  if (n == "glowna_powew") return tekst(r ? dz_pow_txt(k, *r) : std::string());
  if (n == "glowna_kw") return tekst(r ? kw_dzialki(*r) : std::string());
  if (n == "glowna_jr" || n == "glowna_jr_bez_teryt") {
    const std::string jr = r ? jednostka(k, *r) : std::string();
    if (jr.empty()) return std::nullopt;
    const std::string nr = jrg_nr(k, jr);
    return tekst(n == "glowna_jr" ? nr : id_dz_czesc(nr, czesc_id::numer, false));
  }
  return std::nullopt;
}

/// A neighbouring parcel of the group: its identifier, or the bare number of a row without one.
struct dz_sasiednia {
  std::string idd, numer;
};

std::vector<dz_sasiednia> dzialki_sasiednie(const kontekst& k, const zrodla_pisma& z, bool z_numerow) {
  std::vector<dz_sasiednia> out;
  std::set<std::string> wziete;
  for (const auto* o : wiersze_rodzaju(z, 0)) {
    const bool bez_id = obetnij_spacje(o->id_dz).empty();
    // A row without an identifier can offer nothing but its number, so it is taken only when the
    // caller says that numbers alone are enough.
    if (bez_id && !z_numerow) continue;
    for (const auto& e : elementy(obetnij_crlf(bez_id ? o->nr_dz : o->id_dz))) {
      // The "#" keeps bare numbers and identifiers apart in the one set: a number "12" is
      // remembered as "#12". A repeated entry is dropped, so the first row in poz order decides
      // its place.
      if (!wziete.insert((bez_id ? "#" : "") + e).second) continue;
      out.push_back(bez_id ? dz_sasiednia{{}, e} : dz_sasiednia{e, numer_dz(k, e)});
    }
  }
  return out;
}

std::optional<wartosc_pola> pole_sasiednich(const kontekst& k, std::string_view n, const zrodla_pisma& z) {
  // Only the plain list of numbers can use rows without an identifier. The other layouts need it
  // to find the precinct and the parcel row.
  const auto dz = dzialki_sasiednie(k, z, n == "glowna_dz_sas");
  std::string s;
  if (n == "glowna_dz_sas") {
    for (const auto& d : dz) s += d.numer + ", ";
    bez_ostatniego(s);
    return tekst(s);
  }
  if (n == "glowna_dz_sas6") {
    for (const auto& d : dz) s += obr_nazwa(d.idd, k.Database) + " " + d.numer + ", ";
    bez_ostatniego(s);
    return tekst(s);
  }
  if (n == "glowna_dz_sas7") {
    for (const auto& d : dz) {
      s += obr_nazwa(d.idd, k.Database) + " " + d.numer;
      // A parcel whose row is not found still gets its line, with precinct and number but no
      // owners.
      if (const auto r = dzialka(k, d.idd, "id,attr,links")) s += " " + wlasciciele_txt(k, jednostka(k, *r));
      s += "\r\n";
    }
    return tekst(s);
  }
  // The layouts from here on are numbered HTML lists. Each text is escaped before it is put
  // between tags, and the list head is closed in the return at the end.
  s = lista_html_glowa();
  for (const auto& d : dz) {
    const std::string nr = html_txt(d.numer);
    const std::string obr = html_txt(obr_nazwa(d.idd, k.Database));
    if (n == "glowna_dz_sas5") {
      s += "<li>" + obr + " " + nr + "</li>";
      continue;
    }
    const auto r = dzialka(k, d.idd, "id,attr,links");
    if (n == "glowna_dz_sas4") {
      s += "<li>" + obr + "; " + nr + "; " + (r ? html_txt(kw_dzialki(*r)) : std::string()) + "</li>";
      continue;
    }
    // The names left here are glowna_dz_sas2 and glowna_dz_sas3. Both write the number and the
    // owners; the first adds the unit number and KW. Any other name would also end up in this
    // layout, so pole_grupy admits only the known ones.
    s += "<li><b>" + nr + "</b>  ";
    if (r) {
      const std::string jr = jednostka(k, *r);
      s += html_txt(wlasciciele_txt(k, jr));
      if (n == "glowna_dz_sas2")
        s += ", Nr jedn. rej. " + html_txt(jr.empty() ? std::string() : jrg_nr(k, jr)) + "; " + html_txt(kw_dzialki(*r));
    }
    s += "</li>";
  }
  return html(s + std::string(lista_html_koniec));
}

// ---------------------------------------------------------------- selections

/// Appends each item of `tekst` not yet in `lista`, each followed by ", ".
void dopisz_unikalne(std::string& lista, const std::string& tekst) {
  // The blank in front and the comma behind make the match cover a whole item: with "112, " in the
  // list, the search for " 12," finds nothing and 12 is added. The extra blank before the list
  // gives its first item the same border.
  for (const auto& e : elementy(tekst))
    if (!zawiera(" " + lista, " " + e + ",")) lista += e + ", ";
}

std::optional<wartosc_pola> pole_zaznaczonych_adr(std::string_view n, const zrodla_pisma& z) {
  // The first two lists run over all selected rows, the gr_ pair covers the current group, and
  // zdanie collects the finished sentences. All are built whichever field was asked for, and the
  // name picks one at the end.
  std::string glowne, sasiednie, gr_glowne, gr_sasiednie, zdanie, klucz;
  bool pierwsza = true;
  // Ends the current group: moves its parcels into the sentence and empties the group lists. It
  // runs when iddg changes and once after the loop, so rows of one group must stand next to each
  // other. The order a, b, a would give two separate entries for a.
  auto zamknij_grupe = [&] {
    bez_ostatniego(gr_glowne);
    bez_ostatniego(gr_sasiednie);
    if (!gr_glowne.empty())
      zdanie += "działki ewidencyjnej <b>" + html_txt(gr_glowne) + "</b> z działką sąsiednią nr: <b>" +
                html_txt(gr_sasiednie) + "</b>, ";
    // A group without a main parcel writes no sentence; its neighbours are its own and do not
    // pass into the next group's.
    gr_glowne.clear();
    gr_sasiednie.clear();
  };
  for (const auto& w : z.zaznaczone_adr) {
    if (pierwsza || w.iddg != klucz) {
      if (!pierwsza) zamknij_grupe();
      klucz = w.iddg;
      pierwsza = false;
    }
    // In these rows typ_adr is a text, unlike the number in z.grupa. Whatever is not "1" counts as
    // neighbouring.
    if (w.typ_adr == "1") {
      dopisz_unikalne(glowne, w.nr_dz);
      dopisz_unikalne(gr_glowne, w.nr_dz);
    } else {
      dopisz_unikalne(sasiednie, w.nr_dz);
      dopisz_unikalne(gr_sasiednie, w.nr_dz);
    }
  }
  // The last group has no following row to close it. Without this call its sentence would be lost.
  zamknij_grupe();
  bez_ostatniego(glowne);
  bez_ostatniego(sasiednie);
  bez_ostatniego(zdanie);
  if (n == "dz_zaz_adr_glowna") return tekst(glowne);
  if (n == "dz_zaz_adr_sasiednia") return tekst(sasiednie);
  if (n == "dz_zaz_adr_tekst1") return html(std::string(html_glowa) + zdanie + "</body></html>");
  return std::nullopt;
}

std::string tabela_zaznaczonych_dz(const kontekst& k, const zrodla_pisma& z) {
  std::string h(html_glowa);
  h += "<table border=1 cellpadding=\"2\" cellspacing=\"0\" width=\"100%\">"
       "<tr align=\"center\"><td width=\"5%\" align=\"center\">Lp.</td>"
       "<td width=\"40%\" align=\"center\">Nazwisko i imię</td><td width=\"30%\" align=\"center\">Podpis</td>"
       "<td width=\"25%\" align=\"center\">Nr działki</td></tr>";
  // The ordinal counts persons, not parcels, and runs on through the whole table. A parcel with
  // two owners and one holder takes three rows, each repeating the parcel number.
  int lp = 0;
  kit::mem::table tmp;
  // The call is qualified because the new variable's name already hides the function inside its
  // own initializer.
  const kodek_obj& kodek = dira::kodek(k);
  for (const auto& idd : z.zaznaczone_dz) {
    const auto r = dzialka(k, idd, "id,attr,links");
    if (!r) continue;
    const auto a = kol_json(*r, "attr");
    const std::string nr = html_txt(numer_dz(k, kodek.txt(wsk(a), czlon_rej::id_dzialki)));
    const std::string jr = jednostka(k, *r);
    // Owners come before holders for each parcel. A parcel without a unit or without entries in it
    // adds no row.
    for (const bool wl : {true, false}) {
      podmioty(k, jr, wl, tmp);
      for (bool ok = tmp.first(); ok && !tmp.eof(); ok = tmp.next()) {
        std::string nazwa;
        // Each line is escaped before the lines are joined. Escaping the joined text would turn
        // the "<br>" tags into visible characters.
        for (const auto& l : linie(tmp.as_text("nazwa"))) nazwa += (nazwa.empty() ? "" : "<br>") + html_txt(l);
        h += "<tr align=\"center\"><td width=\"5%\" align=\"center\">" + std::to_string(++lp) +
             "</td><td width=\"40%\" align=\"left\">" + nazwa +
             "</td><td width=\"30%\" align=\"center\"></td><td width=\"25%\" align=\"left\">" + nr + "</td></tr>";
      }
    }
  }
  return h + "</table></body></html>";
}

// ---------------------------------------------------------------- neighbours on the map

std::optional<wartosc_pola> pole_sasiadow_mapy(const kontekst& k, kit::mem::table& t, std::string_view n,
                                               const zrodla_pisma& z) {
  // The starting parcels are those of the current table row. For names containing "glowna" they
  // are replaced by the first main row's list, which is empty when the group has no main row.
  std::string id_dz = t.find_field("id_dz") >= 0 ? t.as_text("id_dz") : std::string();
  if (zawiera(n, "glowna")) {
    const auto qq = wiersze_rodzaju(z, 1);
    id_dz = qq.empty() ? std::string() : qq.front()->id_dz;
  }
  const bool wl_jed = n == "dz_sas_kw_wl_jed" || n == "dz_sas_glowna_kw_wl_jed" || n == "dz_sas_glowna_kw_wl_jed_adr";
  const bool znane = wl_jed || n == "dz_sas_kw" || n == "dz_sas_kw1" || n == "dz_sas_kw_gm_obr" ||
                     n == "dz_sas_gm_obr" || n == "dz_sas_nr" || n == "dz_sas_nr1" || n == "dz_sas_nr_bez_nzaz";
  // The family's other names (the owners' lists the old menu offered) have no rule.
  if (!znane) return tekst({});
  // The same test on the name picks the opening tag here and the closing tag in the return, so the
  // two have to change together.
  std::string s;
  if (wl_jed)
    s = std::string(html_glowa) + "<br>" + (n == "dz_sas_kw_wl_jed" ? "<ul>" : "<ol start=\"1\">");
  const kodek_obj& kodek = dira::kodek(k);
  std::map<std::string, std::pair<std::string, std::string>> miejsca;  // commune and precinct of a parcel
  // Each neighbour arrives once, even if it touches several of the starting parcels.
  for (const auto& sas : sasiedzi_na_mapie(k, elementy(id_dz))) {
    const auto r = k.Database ? k.Database->retrieve("Obj", sas.id_obj, "id,attr,links") : std::nullopt;
    if (!r) continue;
    const auto a = kol_json(*r, "attr");
    const std::string pelny = kodek.txt(wsk(a), czlon_rej::id_dzialki);
    const std::string nr = numer_dz(k, pelny);
    const std::string kw = kw_txt(wsk(a));
    // Commune and precinct are looked up once for each starting parcel and then reused for all its
    // neighbours. They are the names of the parcel searched from, not of the neighbour.
    auto& [gmina, obreb] = miejsca[sas.szukana];
    if (gmina.empty() && obreb.empty()) {
      gmina = nazwa_jednostki(sas.szukana, 6, k.Database);
      obreb = obr_nazwa(sas.szukana, k.Database);
    }
    if (n == "dz_sas_kw") s += nr + " (" + kw + ")\r\n";
    else if (n == "dz_sas_kw1") s += pelny + " (" + kw + ")\r\n";
    else if (n == "dz_sas_kw_gm_obr") s += nr + " " + kw + " gmina " + gmina + ", obręb " + obreb + "\r\n";
    else if (n == "dz_sas_gm_obr") s += nr + " gmina " + gmina + ", obręb " + obreb + "\r\n";
    else if (n == "dz_sas_nr") s += nr + ", ";
    else if (n == "dz_sas_nr1") s += pelny + ", ";
    else if (n == "dz_sas_nr_bez_nzaz") {
      // The comparison uses the full identifier, since a bare number may occur in more than one
      // precinct.
      if (std::find(z.zaznaczone_dz.begin(), z.zaznaczone_dz.end(), pelny) != z.zaznaczone_dz.end()) s += nr + ", ";
    } else {
      // The names left here are the three list layouts; the one ending in "_adr" also puts
      // addresses beside the names.
      const std::string jr = jednostka(k, *r);
      s += "<li><b>" + html_txt(nr) + "</b> " + html_txt(zdanie_wlasnosci(k, jr, zawiera(n, "_adr"))) +
           "; Nr jedn. rej. " + html_txt(jr.empty() ? std::string() : jrg_nr(k, jr)) + "; " + html_txt(kw) + "</li>";
    }
  }
  // The dz_sas_nr names separate items with ", " and lose the last one. The line layouts end each
  // row with CR LF and keep it.
  if (zaczyna(n, "dz_sas_nr")) bez_ostatniego(s);
  if (wl_jed) return html(s + (n == "dz_sas_kw_wl_jed" ? "</ul>" : "</ol>") + "<br></body></html>");
  return tekst(s);
}

// ---------------------------------------------------------------- user tables

void zamien(std::string& s, std::string_view co, std::string_view na) {
  // The search goes on behind the inserted text, so a replacement that contains the marker itself
  // is not replaced again without end. The marker must not be empty, because an empty one matches
  // everywhere.
  for (size_t p = s.find(co); p != std::string::npos; p = s.find(co, p + na.size())) s.replace(p, co.size(), na);
}

// Builds a table from a definition written in the template: a heading row, then one row per group
// member when osoby is set, or one per parcel of the current row otherwise. The two modes know
// different markers; a marker unknown to the mode stays in the cell as written.
std::string tabela_wlasna(const kontekst& k, kit::mem::table& t, std::string_view definicja, bool osoby,
                          const zrodla_pisma& z) {
  const auto kolumny = kolumny_tabelki(definicja);
  std::string h = std::string(html_glowa) + "<table border=1 cellpadding=\"2\" cellspacing=\"0\" width=\"100%\">";
  // Expects tresc to be escaped already, because it goes between the tags unchanged.
  auto komorka = [&h](const kolumna_tabelki& c, const std::string& tresc, bool bold) {
    h += "<td width=\"" + std::to_string(c.szer) + "%\" align=\"center\">" + (bold ? "<b>" : "") + tresc +
         (bold ? "</b>" : "") + "</td>";
  };
  h += "<tr align=\"center\">";
  for (const auto& c : kolumny) komorka(c, html_txt(c.nazwa), c.nazwa_bold);
  h += "</tr>";
  auto wiersz = [&](const std::vector<std::pair<std::string_view, std::string>>& wartosci) {
    h += "<tr align=\"center\">";
    for (const auto& c : kolumny) {
      // The column text is escaped before the markers are replaced. Escaping leaves square
      // brackets alone, so the markers are still found, and each value is escaped separately as it
      // goes in.
      std::string s = html_txt(c.tekst);
      for (const auto& [znacznik, w] : wartosci) zamien(s, znacznik, html_txt(w));
      komorka(c, s, c.tekst_bold);
    }
    h += "</tr>";
  };
  int lp = 0;
  if (osoby) {
    for (const auto& o : z.grupa)
      wiersz({{"[lp]", std::to_string(++lp)}, {"[dzialka]", o.nr_dz}, {"[obreb]", o.obreb}, {"[nazwisko]", o.nazwa},
              {"[adres]", o.adres}});
  } else {
    // Each identifier gets a row even when its parcel is not in the database: just the KW cell
    // depends on the parcel row and is then empty. The numbers 8, 6, 4 and 2 choose how much of
    // the identifier is used, from the registration unit up to the voivodeship.
    for (const auto& id : elementy(t.find_field("id_dz") >= 0 ? t.as_text("id_dz") : std::string())) {
      const auto r = dzialka(k, id, "id,attr");
      wiersz({{"[lp]", std::to_string(++lp)},
              {"[nr_dzialki]", numer_dz(k, id)},
              {"[obreb]", obr_nazwa(id, k.Database)},
              {"[jedn. ew.]", nazwa_jednostki(id, 8, k.Database)},
              {"[gmina]", nazwa_jednostki(id, 6, k.Database)},
              {"[powiat]", nazwa_jednostki(id, 4, k.Database)},
              {"[wojewodztwo]", nazwa_jednostki(id, 2, k.Database)},
              {"[KW]", r ? kw_dzialki(*r) : std::string()}});
    }
  }
  return h + "</table></body></html>";
}

}  // namespace

bool pole_grupy(const kontekst& k, kit::mem::table& t, std::string_view n, const zrodla_pisma& z,
                std::optional<wartosc_pola>& w) {
  // Without an id field, or with a null one, this is 0, and inne_os_lista1 then leaves out only
  // rows whose own id is 0.
  const int64_t id = t.find_field("id") >= 0 && !t.is_null("id") ? t.as_int("id") : 0;
  // Names are sorted by prefix, and "glowna_dz_sas" has to be tested before the shorter "glowna_",
  // which it also matches. A true result does not promise a value: an unknown dz_sas_kw name gives
  // an empty text, and an unknown dz_zaz_adr_ name leaves w without one.
  if (zaczyna(n, "dz_sas_glowna") || zaczyna(n, "dz_sas_kw") || zaczyna(n, "dz_sas_nr") || zaczyna(n, "dz_sas_gm")) {
    w = pole_sasiadow_mapy(k, t, n, z);
  } else if (zaczyna(n, "glowna_dz_sas")) {
    static const std::set<std::string_view> sas = {"glowna_dz_sas",  "glowna_dz_sas2", "glowna_dz_sas3",
                                                   "glowna_dz_sas4", "glowna_dz_sas5", "glowna_dz_sas6",
                                                   "glowna_dz_sas7"};
    // Returns before w is touched, so the caller can tell a foreign name from a field that is
    // merely empty.
    if (!sas.contains(n)) return false;
    w = pole_sasiednich(k, n, z);
  } else if (zaczyna(n, "glowna_")) {
    static const std::set<std::string_view> glowne = {
        "glowna_nr_dz", "glowna_idd",   "glowna_obr", "glowna_nr_obr", "glowna_gmi",         "glowna_jed_ew",
        "glowna_nr_jed_ew", "glowna_powew", "glowna_kw", "glowna_jr", "glowna_jr_bez_teryt", "glowna_wl",
        "glowna_wd"};
    if (!glowne.contains(n)) return false;
    w = pole_glownej(k, n, z);
  } else if (zaczyna(n, "dz_zaz_adr_")) {
    w = pole_zaznaczonych_adr(n, z);
  } else if (n == "dz_zaz_tab2") {
    std::string s;
    for (const auto& idd : z.zaznaczone_dz) s += numer_dz(k, idd) + ", ";
    bez_ostatniego(s);
    w = tekst(s);
  } else if (n == "dz_zaz_tab1") {
    w = html(tabela_zaznaczonych_dz(k, z));
  } else if (n == "inne_os_lista1") {
    std::string s(html_glowa);
    // Lists the group's other rows, main and neighbouring alike, in the order they have in the
    // group.
    for (const auto& o : z.grupa)
      if (o.id != id)
        s += "- z działką nr <b>" + html_txt(o.nr_dz) + "</b> położoną w obrębie <b>" + html_txt(o.obreb) +
             "</b>, gmina <b>" + html_txt(nazwa_jednostki(o.id_dz, 6, k.Database)) + "</b><br>";
    w = html(s + "</body></html>");
  } else if (zaczyna(n, "tw_") || zaczyna(n, "two_")) {
    // The rest of the field name is the table definition itself, as in
    // "two_Osoba|[nazwisko]|40|1|0|^". Four characters are cut for "two_" and three for "tw_"; the
    // two prefixes cannot be confused, as they differ in the third character.
    const bool osoby = zaczyna(n, "two_");
    w = html(tabela_wlasna(k, t, n.substr(osoby ? 4 : 3), osoby, z));
  } else {
    return false;
  }
  return true;
}

}  // namespace pisma_detal

// ---------------------------------------------------------------- neighbours on the map

std::vector<sasiad_mapy> sasiedzi_na_mapie(const kontekst& k, const std::vector<std::string>& idd) {
  std::vector<sasiad_mapy> out;
  auto* warstwy = warstwy_mapy(k.mapa);
  // Without a map, its layers or a database the answer is an empty list, the same as for a parcel
  // with no neighbours.
  if (!k.mapa || !warstwy || !k.Database) return out;
  // All starting parcels are resolved before any search begins. The complete set in wlasne is
  // needed from the first one on, or a starting parcel that touches another would be reported as
  // its neighbour.
  std::vector<std::pair<std::string, int64_t>> szukane;
  std::set<int64_t> wlasne, wziete;
  for (const auto& p : idd) {
    const int id = dz_id_z_idd(k, p);
    if (id <= 0) continue;
    szukane.emplace_back(p, id);
    wlasne.insert(id);
  }
  for (const auto& [p, id] : szukane) {
    const auto rec = k.Database->retrieve("Obj", id, "*");
    const auto ksztalt = rec ? k.mapa->obj_to_shp(*rec) : std::nullopt;
    // A parcel is passed over when its row or shape is missing or its shape is a line; the
    // remaining ones are still searched.
    if (!ksztalt || ksztalt->linia) continue;
    const auto obrys = ksztalt_gis(*ksztalt);
    // An empty outline has no extent to search with.
    if (obrys->point_count() == 0) continue;
    // The extent gives a rough choice from the layer: parcels whose boxes meet but whose outlines
    // do not are sorted out by touches below.
    const auto kandydaci = warstwy->w_zasiegu("EGB_DzialkaEwidencyjna", zasieg_gis(obrys->bounds()));
    if (!kandydaci) return out;  // the map has no parcel layer
    // The parcel as the layer holds it; a parcel the layer lacks has no neighbours there.
    const auto wlasny = std::find_if(kandydaci->begin(), kandydaci->end(), [id](auto& s) { return s.id_obj == id; });
    if (wlasny == kandydaci->end()) continue;
    const auto ten = ksztalt_gis(wlasny->ksztalt);
    for (const auto& s : *kandydaci) {
      // Skips the starting parcels and those already reported. If A and B are searched and both
      // touch C, C appears once with szukana A, so the order of idd decides which parcel it is
      // credited to.
      if (wlasne.contains(s.id_obj) || wziete.contains(s.id_obj)) continue;
      if (!ksztalt_gis(s.ksztalt)->touches(*ten)) continue;
      wziete.insert(s.id_obj);
      out.push_back({.id_obj = s.id_obj, .szukana = p});
    }
  }
  return out;
}

// ---------------------------------------------------------------- user table definitions

namespace {

std::string z_ucieczka(std::string_view s) {
  std::string out;
  for (const char c : s) {
    // The backslash is escaped along with the two separators. Otherwise a text ending in a
    // backslash would swallow the separator written after it.
    if (c == '|' || c == '^' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

/// The parts of a text cut at `sep` where no backslash stands before it, the escapes undone
/// and each part trimmed of blanks.
std::vector<std::string> czesci(std::string_view s, char sep, bool odkoduj) {
  // There is one part from the start, so the result has at least one element even for an empty
  // text.
  std::vector<std::string> out(1);
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      // With odkoduj false the backslash is kept for a later cut. A definition is cut at '^' first
      // and then at '|'; if the first pass undid the escapes, the "|" in "a\|b" would split the
      // column in the second. A lone backslash at the very end is kept as an ordinary character.
      if (!odkoduj) out.back() += '\\';
      out.back() += s[++i];
    } else if (s[i] == sep) {
      out.emplace_back();
    } else {
      out.back() += s[i];
    }
  }
  // Blanks at the ends of a part are lost, so a column text does not keep its outer spaces after
  // being written and read back.
  for (auto& c : out) c = obetnij_spacje(c);
  return out;
}

}  // namespace

// Writes the form that kolumny_tabelki reads. A column "Lp." with text "[lp]", width 5 and a bold
// heading becomes "Lp.|[lp]|5|1|0|^". The bar before "^" makes an empty sixth part, which the
// reader ignores.
std::string definicja_tabelki(const std::vector<kolumna_tabelki>& kolumny) {
  std::string s;
  for (const auto& c : kolumny)
    s += z_ucieczka(c.nazwa) + "|" + z_ucieczka(c.tekst) + "|" + std::to_string(c.szer) + "|" +
         (c.nazwa_bold ? "1|" : "0|") + (c.tekst_bold ? "1|" : "0|") + "^";
  return s;
}

// Accepts shortened columns: "Uwagi" alone gives that heading with an empty text, width 10 and
// nothing in bold.
std::vector<kolumna_tabelki> kolumny_tabelki(std::string_view definicja) {
  std::vector<kolumna_tabelki> out;
  for (const auto& kolumna : czesci(definicja, '^', false)) {
    // The "^" closing the last column leaves an empty part behind it, which is not a column.
    if (kolumna.empty()) continue;
    const auto p = czesci(kolumna, '|', true);
    kolumna_tabelki c;
    c.nazwa = p.size() > 0 ? p[0] : std::string();
    c.tekst = p.size() > 1 ? p[1] : std::string();
    const std::string szer = p.size() > 2 ? p[2] : std::string();
    char* koniec = nullptr;
    const long v = std::strtol(szer.c_str(), &koniec, 10);
    // The width counts only if the whole part is a number: "25" gives 25, while "25%" or an empty
    // part gives 10.
    c.szer = !szer.empty() && koniec && *koniec == 0 ? static_cast<int>(v) : 10;
    c.nazwa_bold = p.size() > 3 && p[3] == "1";
    c.tekst_bold = p.size() > 4 && p[4] == "1";
    out.push_back(std::move(c));
  }
  return out;
}

// ---------------------------------------------------------------- the editor's catalogue

const std::vector<podmenu_pol>& menu_pol_pism() {
  // Pairs each field name with the label shown for it. The group, selection and map names must
  // match those tested in pole_grupy and its helpers, so a rename has to be made in both places.
  // The names of the first and last submenu are not handled by pole_grupy. User tables are absent
  // because their names carry a whole definition.
  static const std::vector<podmenu_pol> menu = {
      {"Działka(i) osoby",
       {{"obreb", "obręb"},
        {"nr_dz", "numer działki"},
        {"id_dz", "identyfikator działki"},
        {"udzial", "udział"},
        {"nr_obr", "numer obrębu"},
        {"numer_dz_numer_kw", "numer działki z numerem KW"},
        {"numer_dz_z_obr", "numer działki z obrębem"},
        {"forma_wla_numer_dz", "rodzaj prawa (własności/władania) i numer działki"},
        {"pow_ew", "powierzchnia ewidencyjna"},
        {"woj", "województwo"},
        {"powiat", "powiat"},
        {"gmina", "gmina"},
        {"jed_ew", "jednostka ewidencyjna"},
        {"nr_jed_ew", "identyfikator jednostki ewidencyjnej"},
        {"nr_jr", "numer jednostki rejestrowej"},
        {"nr_jr_bez_teryt", "numer jednostki rejestrowej (bez TERYT)"},
        {"dz_adr", "adres działki"},
        {"dz_uzytki1", "użytki z opisem słownym"}}},
      {"Działka oznaczona na liście osób jako \"główna\"",
       {{"glowna_nr_dz", "numer"},
        {"glowna_idd", "identyfikator"},
        {"glowna_obr", "obręb"},
        {"glowna_nr_obr", "numer obrębu"},
        {"glowna_jed_ew", "jednostka ewidencyjna"},
        {"glowna_gmi", "gmina"},
        {"glowna_nr_jed_ew", "numer jednostki ewidencyjnej"},
        {"glowna_powew", "powierzchnia ewidencyjna"},
        {"glowna_kw", "numer KW"},
        {"glowna_jr", "numer jednostki rejestrowej"},
        {"glowna_jr_bez_teryt", "numer jednostki rejestrowej (bez TERYT)"},
        {"glowna_wl", "właściciel"},
        {"glowna_wd", "władający"}}},
      {"Działki oznaczone na liście osób jako \"sąsiednia\"",
       {{"glowna_dz_sas", "numery działek"},
        {"glowna_dz_sas2", "numer, właściciel, władający, jednostka rejestrowa,  KW (lista wypunktowana)"},
        {"glowna_dz_sas3", "numer, właściciel, władający (lista wypunktowana)"},
        {"glowna_dz_sas4", "obręb; numer działki; księga wieczysta (lista wypunktowana)"},
        {"glowna_dz_sas5", "obręb numer działki (lista wypunktowana)"},
        {"glowna_dz_sas6", "obręb numer działki (po przecinku)"},
        {"glowna_dz_sas7", "obręb, numer działki, właściciel, władający (rozdzielone znakiem końca linii)"}}},
      {"Działki sąsiednie (wyznaczane z mapy)",
       {{"dz_sas_kw", "numer z KW (lista)"},
        {"dz_sas_kw1", "identyfikator z KW (lista)"},
        {"dz_sas_kw_gm_obr", "numer z KW gminą i obrębem (lista)"},
        {"dz_sas_gm_obr", "numer z gminą i obrębem (lista)"},
        {"dz_sas_nr", "numery po przecinku"},
        {"dz_sas_nr1", "identyfikatory po przecinku"},
        {"dz_sas_nr_bez_nzaz", "numery po przecinku - bez działek nie zaznaczonych na liście działek"},
        {"dz_sas_kw_wl_jed", "numer, właściciel, jednostka rejestrowa,  KW (lista)"},
        {"dz_sas_glowna_kw_wl_jed", "numer, właściciel, jednostka rejestrowa,  KW (lista wypunktowana)"},
        {"dz_sas_glowna_kw_wl_jed_adr", "numer, właściciel+adres, jednostka rejestrowa,  KW (lista wypunktowana)"}}},
      {"Działki innych osób z listy",
       {{"inne_os_lista1", "lista wypunktowana w postaci \"z działką XXX położoną w obrębie XXX, gmina XXX\""}}},
      {"Działki osób zaznaczonych na liście adresowej",
       {{"dz_zaz_adr_glowna", "numery działek głównych"},
        {"dz_zaz_adr_sasiednia", "numery działek sąsiednich"},
        {"dz_zaz_adr_tekst1",
         "tekst w postaci \"działki ewidencyjnej nr_główna z działką sąsiednią nr: nr_sasiednie,\""}}},
      {"Działki zaznaczone na liście działek",
       {{"dz_zaz_tab2", "numery działek"}, {"dz_zaz_tab1", "tabelka: Lp; Imię i nazwisko; podpis; numer działki"}}},
      {"Otrzymują",
       {{"otrzymuja2", "pozostałe osoby z okna \"Adresowanie\" - lista po przecinku"},
        {"otrzymuja", "pozostałe osoby z okna \"Adresowanie\" - lista"},
        {"otrzymuja_tab", "wszystkie osoby - tabelka (nazwisko/nazwa;data;podpis;uwagi)"},
        {"otrzymuja_tab2", "wszystkie osoby - tabelka (lp;działka;obreb,podmiot;adres;podpis)"},
        {"otrzymuja_tab3", "wszystkie osoby - tabelka (lp;działka;obreb,uwagi)"},
        {"otrzymuja_lista", "wszystkie osoby z adresem - lista wypunktowana"},
        {"otrzymuja_lista_godz", "wszystkie osoby z adresem i godziną spotkania - lista wypunktowana"}}},
  };
  // The catalogue is built on the first call and lives as long as the program, so the reference
  // may be kept.
  return menu;
}

}  // namespace dira
