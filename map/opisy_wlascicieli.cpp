/*
 * Composes a text about each parcel's owners, holders, leases, register numbers and areas, and
 * puts it on the map as a label layer or into a text file. dzialki_do_opisu reads the parcels of a
 * range, opisy_dzialek pairs them with shapes and builds text and position, and
 * zapisz_warstwe_opisow or zapisz_opisy_txt stores the list. The text follows either a fixed
 * arrangement or a template with bracketed fields; both go through opis, so a single label and a
 * whole layer read alike. Inside the texts "<BR>" separates lines until a writer needs something
 * else.
 */
#include "map/opisy_wlascicieli.h"

#include <cmath>
#include <unordered_map>

#include "common/geometria_plaska.h"
#include "common/identyfikatory.h"
#include "common/konwersje.h"
#include "common/sql_mem.h"
#include "common/uklady_typy.h"
#include "kit/db/store.h"
#include "kit/io/text.h"
#include "kit/memtable/table.h"
#include "kit/utf8.h"
#include "model/cofnij_wiersze.h"
#include "model/dzialki.h"
#include "model/geometria_obj.h"
#include "model/nazwy_gml2021.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/slowniki.h"
#include "model/udzialy.h"
#include "model/zaznaczenia.h"
#include "model/znaczniki.h"

namespace dira {

namespace gis = kit::gis;

namespace {

// Several places cut a trailing separator by dropping exactly 4 characters, so a change of this
// text must reach them too.
constexpr const char* br = "<BR>";
constexpr const char* klasa_dzialki = "EGB_DzialkaEwidencyjna";
constexpr double M = 1e20;

/// Every occurrence of `co` (case-sensitive) replaced by `na`.
std::string zamien(std::string s, std::string_view co, std::string_view na) {
  // An empty pattern matches at every position, so the loop below would not end.
  if (co.empty()) return s;
  // The search resumes behind the inserted text, so a replacement that contains the pattern is not
  // replaced again.
  for (size_t i = s.find(co); i != std::string::npos; i = s.find(co, i + na.size())) s.replace(i, co.size(), na);
  return s;
}

/// Every "<br>" in any case made CR LF.
std::string br_na_crlf(std::string s) {
  // The bound keeps s[i + 3] inside the text, and a text shorter than 4 characters is returned as
  // it is.
  for (size_t i = 0; i + 4 <= s.size();) {
    if (s[i] == '<' && (s[i + 1] == 'b' || s[i + 1] == 'B') && (s[i + 2] == 'r' || s[i + 2] == 'R') && s[i + 3] == '>') {
      s.replace(i, 4, "\r\n");
      i += 2;
    } else {
      ++i;
    }
  }
  return s;
}

bool konczy_sie(std::string_view s, std::string_view end) { return s.ends_with(end); }

/// A share with no fraction stored reads "/" in the owners table; it shows as nothing.
std::string udzial(kit::mem::table& t) {
  std::string ud = t.as_text("ud");
  return ud == "/" ? std::string() : ud;
}

/// The owners and holders tables of one parcel, laid out once for a whole run.
struct tabele_osob {
  kit::mem::table wl, wd, dz;
  // All three tables get the same columns, which lets the same functions print owners, holders and
  // leases.
  tabele_osob() {
    def_tab_wlasc(wl);
    def_tab_wlasc(wd);
    def_tab_wlasc(dz);
  }
};

std::string tekst_kw(const dzialka_opisu& d) {
  // When one of the two numbers is missing the joining blank is trimmed away; the ownership
  // document stands in when both are.
  std::string t = obetnij_spacje(d.ekw + " " + d.nkw);
  return t.empty() ? d.dok_wl : t;
}

std::string numer_dzialki(const kontekst& k, const dzialka_opisu& d) {
  return id_dz_czesc(d.idd, czesc_id::numer, k.ar_map);
}

/// One piece per person of the standard arrangement.
void osoby_standard(std::string& s, kit::mem::table& t, const opcje_opisu_wlascicieli& o,
                    std::string (*rodzaj)(std::string_view), std::string_view rodzaj_staly) {
  // With the address on the same line a piece reads "name address kind share<BR>", where kind and
  // address depend on the options. If both address options are set, the same-line form wins.
  for (t.first(); !t.eof(); t.next()) {
    s += t.as_text("nazwa");
    if (o.adr)
      s += " " + t.as_text("adres");
    else if (o.adr2)
      s += br + t.as_text("adres");
    s += " ";
    // Leases come with a null function and a fixed word; owners and holders have the kind worked
    // out from the row's "rp" column.
    if (o.rwd) s += (rodzaj ? rodzaj(t.as_text("rp")) : std::string(rodzaj_staly)) + " ";
    s += udzial(t) + br;
  }
}

/// A person list of a template: one per line (or joined by ", "), with or without shares.
std::string osoby_szablonu(kit::mem::table& t, const opcje_opisu_wlascicieli& o, std::string (*rodzaj)(std::string_view),
                           bool z_udzialami, bool przecinki) {
  // Dropping CR first and then turning LF into "<BR>" makes one break of a CR LF pair.
  const auto linie = [](std::string s) { return zamien(zamien(std::move(s), "\r", ""), "\n", br); };
  std::string s;
  for (t.first(); !t.eof(); t.next()) {
    s += linie(t.as_text("nazwa"));
    if (o.adr) s += " " + linie(t.as_text("adres"));
    // The function is called without a null check, so unlike in osoby_standard the caller must
    // pass one.
    if (o.rwd_przy_osobach) s += " " + rodzaj(t.as_text("rp"));
    if (z_udzialami) s += " " + udzial(t);
    s += br;
  }
  // The last separator goes before the commas are put in, so "A 1/2<BR>B 1/2<BR>" becomes "A 1/2,
  // B 1/2" with no comma at the end. Breaks inside a name or address turn into commas as well.
  if (konczy_sie(s, br)) s.resize(s.size() - 4);
  if (przecinki) s = zamien(std::move(s), br, ", ");
  return s;
}

void czytaj_osoby(const kontekst& k, const dzialka_opisu& d, bool wlasciciele, bool z_adresami, kit::mem::table& t) {
  jr_wl_wd(k, d.jrg, {.wlasciciele = wlasciciele, .z_adresami = z_adresami, .sufiks_linku = "G"}, t);
}

// Adds the chosen pieces in a fixed order, each closed by "<BR>"; opis removes the final one.
std::string opis_standardowy(const kontekst& k, const dzialka_opisu& d, const opcje_opisu_wlascicieli& o,
                             tabele_osob& t) {
  std::string s;
  // Number and area share a line when both are wanted; the area alone is written without its
  // caption.
  if (o.nr && o.pow)
    s += numer_dzialki(k, d) + " pow. ew. " + d.pew + br;
  else if (o.nr)
    s += numer_dzialki(k, d) + br;
  else if (o.pow)
    s += d.pew + br;
  if (o.jr) s += jrg_nr(k, d.jrg) + br;
  if (o.wl || o.wd) {
    // The names are written surname, line end, first names while these lists are read.
    kontekst kn = k;
    // The separator is set on a copy of the context, so it affects these two lists and neither the
    // leases below nor the caller.
    if (o.imie_pod) kn.separator_imion = "\r\n";
    if (o.wl) {
      czytaj_osoby(kn, d, true, o.adr || o.adr2, t.wl);
      osoby_standard(s, t.wl, o, &rodzaj_prawa_opis, {});
    }
    if (o.wd) {
      czytaj_osoby(kn, d, false, o.adr || o.adr2, t.wd);
      osoby_standard(s, t.wd, o, &rodzaj_wladania_opis, {});
    }
  }
  if (o.dz) {
    // The returned text only tells whether there are leases; what gets printed comes from the
    // table filled by the same call.
    std::string dzierzawy;
    dz_dzierzawy(k, dzierzawy, d.gml_id, t.dz);
    if (!dzierzawy.empty()) osoby_standard(s, t.dz, o, nullptr, "dzierżawa ");
  }
  if (o.kw) s += tekst_kw(d) + br;
  if (o.sluz) {
    // The search takes one number: d.ekw, or d.nkw when the first is empty.
    const std::string sl = sluzebnosci_kw(k, obetnij_spacje(d.ekw.empty() ? d.nkw : d.ekw));
    if (!sl.empty()) s += sl + br;
  }
  return s;
}

// Replaces the fields one after another in a copy of the template. o.szablon must hold a value;
// opis checks that before calling.
std::string opis_z_szablonu(const kontekst& k, const dzialka_opisu& d, const opcje_opisu_wlascicieli& o,
                            tabele_osob& t, const gis::shape* ksztalt) {
  std::string s = *o.szablon;
  // Captures s by reference, so each test sees the text as the earlier replacements left it. The
  // tests spare database reads for fields the template does not use.
  const auto ma = [&s](std::string_view pole) { return s.find(pole) != std::string::npos; };
  // The missing closing bracket is deliberate in effect: the prefix matches all three owner
  // fields, so one read serves them all.
  if (ma("[właściciele")) {
    czytaj_osoby(k, d, true, o.adr, t.wl);
    s = zamien(std::move(s), "[właściciele]", osoby_szablonu(t.wl, o, &rodzaj_prawa_opis, true, false));
    s = zamien(std::move(s), "[właściciele bez udziałów]", osoby_szablonu(t.wl, o, &rodzaj_prawa_opis, false, false));
    s = zamien(std::move(s), "[właściciele po przecinku]", osoby_szablonu(t.wl, o, &rodzaj_prawa_opis, true, true));
  }
  if (ma("[władający")) {
    czytaj_osoby(k, d, false, o.adr, t.wd);
    s = zamien(std::move(s), "[władający]", osoby_szablonu(t.wd, o, &rodzaj_wladania_opis, true, false));
    s = zamien(std::move(s), "[władający bez udziałów]", osoby_szablonu(t.wd, o, &rodzaj_wladania_opis, false, false));
    s = zamien(std::move(s), "[władający po przecinku]", osoby_szablonu(t.wd, o, &rodzaj_wladania_opis, true, true));
  }
  s = zamien(std::move(s), "[numer KW]", tekst_kw(d));
  if (ma("[służebność]"))
    s = zamien(std::move(s), "[służebność]", sluzebnosci_kw(k, obetnij_spacje(d.ekw.empty() ? d.nkw : d.ekw)));
  if (ma("[numer JR")) {
    const std::string jr = jrg_nr(k, d.jrg);
    s = zamien(std::move(s), "[numer JR]", jr);
    // Keeps what follows the last dot: "12.0001.G77" gives "G77". A number without a dot is used
    // whole.
    const auto kropka = jr.rfind('.');
    s = zamien(std::move(s), "[numer JR bez terytu]", kropka == std::string::npos ? jr : jr.substr(kropka + 1));
  }
  s = zamien(std::move(s), "[numer dz.]", numer_dzialki(k, d));
  if (ma("[pow. ew.]")) s = zamien(std::move(s), "[pow. ew.]", pow_txt(k, d.pew, d.drp, d.uom, true));
  if (ma("[pow. mat. zred.]")) {
    std::string pole;
    // Without a shape the field is replaced by nothing, so its bracketed name does not stay in the
    // label.
    if (ksztalt) {
      const auto c = ksztalt->centroid();
      // The centroid goes in as northing, then easting. The corrected area is rounded to whole
      // square metres before it is formatted.
      const double zred = pole_korekta(o.epsg, ksztalt->area(), c.y, c.x);
      pole = pow_txt(k, std::to_string(std::llround(zred)), "1", "m2", true);
    }
    s = zamien(std::move(s), "[pow. mat. zred.]", pole);
  }
  // Line ends typed in the template and those brought in by the inserted values become "<BR>"
  // here, after the last replacement.
  s = zamien(zamien(std::move(s), "\r", ""), "\n", br);
  if (konczy_sie(s, ", ")) s.resize(s.size() - 2);
  // Makes the result end in "<BR>" as the standard arrangement does, so opis can treat both the
  // same way.
  if (!konczy_sie(s, br)) s += br;
  return s;
}

std::string opis(const kontekst& k, const dzialka_opisu& d, const opcje_opisu_wlascicieli& o, tabele_osob& t,
                 const gis::shape* ksztalt) {
  std::string s = o.szablon ? opis_z_szablonu(k, d, o, t, ksztalt) : opis_standardowy(k, d, o, t);
  // Removes one separator at most; an empty line before it stays in the text.
  if (konczy_sie(s, br)) s.resize(s.size() - 4);
  return s;
}

/// Seven words a line: the words are taken at blanks and every seventh is followed by "<BR>"
/// instead of the blank.
std::string zawin_slowa(std::string_view s) {
  std::string out;
  int n = 0;
  size_t i = 0;
  // The separator is chosen after each word, so words 1 to 7 are followed by six blanks and one
  // "<BR>". Two blanks in a row enclose an empty word, which is counted too.
  while (i <= s.size()) {
    const size_t j = std::min(s.find(' ', i), s.size());
    out += s.substr(i, j - i);
    // Leaves before a separator is added, so the last word has none after it.
    if (j >= s.size()) break;
    out += (++n % 7 == 0) ? br : " ";
    i = j + 1;
  }
  return std::string(kit::trim(out, " \t\r\n"));
}

}  // namespace

// Gives nullopt when the database is missing or a checked step fails, and an empty list when the
// range simply has no parcels. idobr matters for the precinct range alone.
std::optional<std::vector<dzialka_opisu>> dzialki_do_opisu(const kontekst& k, zakres_opisu zakres,
                                                           std::string_view idobr) {
  auto* db = k.Database;
  if (!db) return std::nullopt;
  // The three area attributes by the project's schema come first in the statement.
  kit::db::params p;
  for (const czlon_rej c : {czlon_rej::pole_ewidencyjne, czlon_rej::dokladnosc_pola, czlon_rej::pole_ewidencyjne_uom})
    p.emplace_back(kodek(k).nazwa(c));
  // Parameters bind by position: the values of the where clause follow the three of the select
  // list, the type first and the precinct pattern after it.
  p.emplace_back(std::string(klasa_dzialki));
  std::string where = "(typ=?)";
  switch (zakres) {
    case zakres_opisu::wszystkie: break;
    case zakres_opisu::obreb:
      where += " and (" + kodek(k).sql(czlon_rej::id_dzialki) + " like ? escape '\\')";
      // Escaping makes "_" in a precinct id match itself; unescaped, like would let it stand for
      // any character.
      p.emplace_back(like_escape(idobr) + "%");
      break;
    case zakres_opisu::zaznaczone:
      taguj_zaz_dz(k);
      where += " and " + sql_oznaczone(*db);
      break;
    case zakres_opisu::lista_adresowa: {
      std::optional<kit::db::sync_guard> sg;
      // Declared before the transaction and therefore released after it. The guard is taken just
      // for a local project.
      if (k.lokalnie) sg.emplace(*db);
      kit::db::transaction tx = db->db().begin();
      // Earlier marks have to go first, or the query below would also return parcels marked for
      // another purpose.
      if (!wyczysc_znaczniki(*db)) return std::nullopt;
      const auto adr = db->execute_list("select id_dz from adr");
      if (!adr) return std::nullopt;
      for (const auto& r : adr->rows) {
        std::string lista = var_txt(r[0]);
        while (!lista.empty()) {
          const std::string idd = obetnij_spacje(wytnij_token(lista, ','));
          if (idd.empty()) continue;
          // Identifiers that match no parcel are passed over. The mark is stored per object, so a
          // parcel listed twice is still returned once.
          if (const int id = dz_id_z_idd(k, idd); id > 0) ustaw_znacznik(*db, id, 1);
        }
      }
      if (!tx.commit()) return std::nullopt;
      where += " and " + sql_oznaczone(*db);
      break;
    }
  }
  const auto rows = db->execute_list(
      "select id, gml_id, " + kodek(k).sql(czlon_rej::id_dzialki) + ", links, " +
          kodek(k).sql(czlon_rej::numer_ekw) + ", " + kodek(k).sql(czlon_rej::numer_kw) +
          ", " + kodek(k).sql(czlon_rej::dokument_wlasnosci) + ", jsonget(attr,?), jsonget(attr,?), jsonget(attr,?) from obj where " +
          where + " order by id",
      p);
  if (!rows) return std::nullopt;
  std::vector<dzialka_opisu> out;
  out.reserve(rows->rows.size());
  // Columns are read by index, so the select list and these assignments must change together; 7 to
  // 9 are the three schema-dependent area attributes.
  for (const auto& r : rows->rows) {
    dzialka_opisu d;
    d.id = var_int(r[0]);
    d.gml_id = var_txt(r[1]);
    d.idd = var_txt(r[2]);
    // A links column that does not parse leaves d.jrg at its default and the parcel stays in the
    // list.
    if (auto links = kit::json::doc::parse(var_txt(r[3])))
      d.jrg = link_pierwszy(&*links, kodek(k).nazwa(czlon_rej::jrg_dzialki));
    d.ekw = var_txt(r[4]);
    d.nkw = var_txt(r[5]);
    d.dok_wl = var_txt(r[6]);
    d.pew = var_txt(r[7]);
    d.drp = var_txt(r[8]);
    d.uom = var_txt(r[9]);
    out.push_back(std::move(d));
  }
  return out;
}

// Builds its own tables for a single parcel, while opisy_dzialek shares one set across its loop.
// ksztalt may be null: it is needed just for the template's "[pow. mat. zred.]".
std::string opis_dzialki(const kontekst& k, const dzialka_opisu& d, const opcje_opisu_wlascicieli& o,
                         const gis::shape* ksztalt) {
  tabele_osob t;
  return opis(k, d, o, t, ksztalt);
}

// Takes the numbered entries out of a saved register page and returns them as "1) text", "2) text"
// and so on. A page with another title, or without a table of entries, gives an empty text.
std::string sluzebnosci_strony(std::string_view tytul, std::string_view html_in) {
  if (tytul.find("PRAWA, ROSZCZENIA") == std::string_view::npos) return {};
  // The page may be stored with its quotes escaped as \"; the entry marker below contains plain
  // quotes and would not match otherwise.
  const std::string html = zamien(std::string(html_in), "\\\"", "\"");
  const size_t nw = html.find("Numer wpisu</td>");
  if (nw == std::string::npos) return {};
  // Looks backwards from the first entry for the table that holds it, then forwards for its end;
  // without a closing tag the rest of the page is used.
  const size_t start = html.rfind("<table", nw);
  if (start == std::string::npos) return {};
  const size_t koniec = html.find("</table>", nw);
  const std::string tabela = html.substr(start, koniec == std::string::npos ? std::string::npos : koniec - start);
  std::string wynik;
  // Entries are found by consecutive numbers, so the first missing number ends the list, and no
  // more than 99 are read.
  for (int i = 1; i <= 99; ++i) {
    const std::string znacznik =
        "Numer wpisu</td><td class=\"csBDane\" width=\"45%\" colspan=\"45\">" + std::to_string(i) + "</td>";
    const size_t a = tabela.find(znacznik);
    if (a == std::string::npos) break;
    const size_t od = a + znacznik.size();
    // An entry reaches to the next entry's caption, which keeps the search for its text from
    // running into the neighbour.
    const size_t nast = tabela.find("Numer wpisu</td>", od);
    const std::string wpis = tabela.substr(od, nast == std::string::npos ? std::string::npos : nast - od);
    std::string tresc;
    if (const size_t t = wpis.find("Treść wpisu</td>"); t != std::string::npos) {
      // Skips the opening tag of the cell after the caption, whatever its attributes, so the text
      // starts right behind that ">".
      const size_t gt = wpis.find('>', t + std::string_view("Treść wpisu</td>").size());
      if (gt != std::string::npos) {
        const size_t e = wpis.find("</td", gt + 1);
        tresc = br_na_crlf(wpis.substr(gt + 1, e == std::string::npos ? std::string::npos : e - gt - 1));
      }
    }
    // An entry whose text was not found still gets its number, so the numbering has no gaps.
    wynik += std::to_string(i) + ") " + tresc + br;
  }
  // The "<BR>" between entries has no blank around it, so an entry's last word and the next number
  // count as one word in the wrapping.
  return zawin_slowa(wynik);
}

std::string sluzebnosci_kw(const kontekst& k, std::string_view kw) {
  if (!k.Database || kw.empty()) return {};
  // Pages are tried in turn and the first that yields entries is used; a page of another section
  // gives an empty text and is passed over.
  for (const auto& d : obj_lista(k.Database, "(typ=3) and (nazwa=?)", {std::string(kw)}, "id,opis,tag", "Dok")) {
    std::string s = sluzebnosci_strony(kol_txt(d, "Opis"), kol_txt(d, "Tag"));
    if (!s.empty()) return s;
  }
  return {};
}

// Returns the parcels that have a shape in the layer, in the order of the list, or nullopt when
// the progress callback asks to stop.
std::optional<std::vector<opis_na_mapie>> opisy_dzialek(const kontekst& k, const gis::vector_layer& dzialki,
                                                        const std::vector<dzialka_opisu>& lista,
                                                        const opcje_opisu_wlascicieli& o, const kit::progress& postep) {
  std::unordered_map<int64_t, const gis::shape*> ksztalty;
  dzialki.for_each([&](const gis::shape& s) {
    const int64_t id = int_or0(s.get_field("id_obj"));
    // emplace keeps the first shape of an object. The map holds pointers into the layer, so they
    // are good only while its shapes stay in place during this call.
    if (id > 0) ksztalty.emplace(id, &s);
  });
  tabele_osob t;
  std::vector<opis_na_mapie> out;
  const int64_t razem = static_cast<int64_t>(lista.size()) / 100;
  int64_t n = 0;
  for (const auto& d : lista) {
    // The callback is reached at every 100th parcel, in whole hundreds; returning false drops the
    // texts built so far.
    if (++n % 100 == 0 && postep && !postep(n / 100, razem)) return std::nullopt;
    const auto it = ksztalty.find(d.id);
    if (it == ksztalty.end()) continue;
    const gis::shape& s = *it->second;
    gis::point p = s.centroid();
    // The centroid of a bent or ring-like polygon can fall outside it; the label then moves to a
    // point on the shape.
    if (s.type() == gis::shape_type::polygon && !pkt_w_shp({p.y, p.x}, s)) p = s.point_on_shape();
    // Stored as northing, then easting, the order in which the Obj arrays take them.
    out.push_back({d.id, p.y, p.x, opis(k, d, o, t, &s)});
  }
  return out;
}

// An empty layer name or a missing database returns the default result before any operation is
// opened. On success the result carries both counts, on failure neither.
wynik_warstwy_opisow zapisz_warstwe_opisow(const kontekst& k, std::string_view warstwa, bool zastap,
                                           const std::vector<opis_na_mapie>& opisy, int kolor, int64_t size) {
  wynik_warstwy_opisow w;
  auto* db = k.Database;
  if (!db || warstwa.empty()) return w;
  operacja_wierszy op(*db, "Warstwa z danymi właścicieli: " + std::string(warstwa), k.lokalnie);
  if (zastap) {
    std::vector<int64_t> stare;
    for (const auto& r : obj_lista(db, "(typ=?)", {std::string(warstwa)}, "id")) stare.push_back(r.id);
    // Every old row is recorded in the group before the single delete removes them all; after a
    // failed recording the delete is not run.
    for (int64_t id : stare)
      if (!op.grupa().przed("Obj", id)) op.blad();
    if (op.ok() && !db->execute("delete from obj where (typ=?)", {std::string(warstwa)})) op.blad();
    w.usuniete = static_cast<int>(stare.size());
  }
  // This call stands between the delete and the inserts, and the group is closed after the batch
  // is sent. Keep that order when adding steps.
  if (op.ok() && !op.grupa().od_teraz_nowe("Obj")) op.blad();
  if (op.ok()) {
    auto b = db->start_batch("Obj", 32768);
    for (const auto& o : opisy) {
      auto r = db->new_record("Obj");
      r["Typ"] = std::string(warstwa);
      r["Visible"] = true;
      ustaw_tablice_obj(r, "X", {M, 0, o.x});
      ustaw_tablice_obj(r, "Y", {M, 0, o.y});
      r["Kolor"] = int64_t{kolor};
      // Centres the text on its point, which opisy_dzialek chose to lie on the parcel.
      r["Align"] = int64_t{5};
      r["Size"] = size;
      r["Etykieta"] = o.tekst;
      b.add(r);
    }
    if (!b.send()) op.blad();
  }
  if (op.ok() && !op.grupa().zamknij()) op.blad();
  w.grupa = op.grupa().klucz();
  w.ok = op.zakoncz();
  if (!w.ok) {
    w.usuniete = 0;
    return w;
  }
  // Set after the commit succeeded; each text in the list has given one row.
  w.dodane = static_cast<int>(opisy.size());
  return w;
}

// Each label takes one file line per "<BR>" part and is followed by a line "---". The result of
// closing the file is what tells the caller whether the writing worked.
bool zapisz_opisy_txt(const std::filesystem::path& plik, const std::vector<opis_na_mapie>& opisy) {
  kit::io::text_writer f(plik, kit::io::codepage::cp1250, "\r\n");
  for (const auto& o : opisy) {
    f.line(zamien(o.tekst, br, "\r\n"));
    f.line("---");
  }
  return f.close();
}

// Standard labels take size and rotation from the row's own fields and grow with the map; template
// labels have one pixel size for all. Position and colour come from the row in both cases.
void ustaw_wyglad_warstwy_opisow(gis::vector_layer& l, bool standardowe, int rozmiar_px, double wsp_etykiet) {
  l.z_order = 1;
  auto& s = l.params().last();
  auto& e = s.labels;
  e.field = "etykieta";
  e.value.clear();
  e.visible = true;
  e.allocator = !standardowe;
  s.marker.show_legend = false;
  s.marker.outline_width.set_text("SIZE:0 twips");
  // One unit of Size is 0.1 mm on paper, which is 50 mm on the ground at 1:500: Size 18 at a label
  // scale of 1 gives 900 mm.
  if (standardowe) {
    // As the map's own texts: Size is tenths of a millimetre on paper at 1:500.
    e.font_size.set_text("FIELD:rozmiar:" + liczba_txt(50.0 * wsp_etykiet, 2) + " mm");
    e.font_size.set_fallback(-1000000750);
    s.marker.style.set_text("STOCK:DIAGCROSS");
    s.marker.size.set_size_code(-1000000300);
    e.width.set_text("SIZE:500000 twips");
    e.height.set_text("SIZE:500000 twips");
    e.rotate.set_text("FIELD:obrot:1 rad");
  } else {
    e.width.set_size_code(-10000);
    e.height.set_size_code(-10000);
    e.font_size.set_text("SIZE:" + std::to_string(rozmiar_px) + " px");
    s.marker.size.set_text("SIZE:0 twips");
  }
  e.position.set_text("FIELD:just");
  e.color.set_text("ARGB:FFFFFFFF");
  e.font_color.set_text("FIELD:kolor");
  e.pattern.set_text("STOCK:TRANSPARENT");
}

// Splits the list at "^" and skips empty names, so "^A^^B^" gives A and B.
std::vector<std::string> nazwy_szablonow(std::string_view lista) {
  std::vector<std::string> out;
  std::string l(lista);
  while (!l.empty()) {
    const size_t i = l.find('^');
    std::string n = l.substr(0, i);
    l = i == std::string::npos ? std::string() : l.substr(i + 1);
    if (!n.empty()) out.push_back(std::move(n));
  }
  return out;
}

// One "^" is taken off each end before the name is added: "^A^B^" with C gives "A^B^C". A name
// already present returns the list just trimmed, and an empty list becomes the name alone.
std::string dodaj_szablon_do_listy(std::string_view lista, std::string_view nazwa) {
  std::string l(lista);
  if (!l.empty() && l.front() == '^') l.erase(0, 1);
  if (!l.empty() && l.back() == '^') l.pop_back();
  for (const auto& n : nazwy_szablonow(l))
    if (n == nazwa) return l;
  return l.empty() ? std::string(nazwa) : l + "^" + std::string(nazwa);
}

}  // namespace dira
