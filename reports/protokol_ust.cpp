/*
 * Builds the tables of a boundary protocol: main parcels in s.trap2, their neighbours in s.trap
 * tied to them by `glowna`, and on request a list of persons in s.trap3. The pairs come from the
 * parcel list, the parcel layer, a stored list of boundary points or a text file, depending on the
 * scope. The run then goes in a fixed order: register data, sorting, the identifier filter, the
 * parties of each row, and last the numbering of the persons. That order matters, because the
 * parties' pass feeds s.trap3 from the rows that are left, and the numbering reads their final
 * positions. The stored options, and text helpers that treat "a, b, " as a list, serve these
 * steps.
 */
#include "reports/protokol_ust.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "common/identyfikatory.h"
#include "common/konwersje.h"
#include "common/mem_json.h"
#include "common/sql_mem.h"
#include "kit/gis/layer.h"
#include "kit/gis/shape.h"
#include "kit/json/doc.h"
#include "model/dzialki.h"
#include "model/geometria_obj.h"
#include "model/kw.h"
#include "model/operat_linki.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/slowniki.h"
#include "model/srv_rekordy.h"
#include "model/udzialy.h"
#include "reports/dzialki_protokolu.h"
#include "reports/opcje_wpisy.h"

namespace dira {

namespace {

constexpr const char* crlf = "\r\n";
using kit::mem::ftype;

std::string przytnij(std::string_view s) { return obetnij_spacje(s); }

/// The items of a comma list, each trimmed, empty ones left out.
std::vector<std::string> pozycje(std::string_view lista) {
  // The bound is `<=` so that a text ending in a comma, or an empty one, still ends cleanly: its
  // last piece is empty and is dropped. "12, 15, " gives 12 and 15, so the lists built here with a
  // trailing ", " can be read back.
  std::vector<std::string> out;
  size_t p = 0;
  while (p <= lista.size()) {
    const size_t q = std::min(lista.find(',', p), lista.size());
    std::string s = przytnij(lista.substr(p, q - p));
    if (!s.empty()) out.push_back(std::move(s));
    p = q + 1;
  }
  return out;
}

// ---------------------------------------------------------------- the parcel rows

void ustaw_glowna(kit::mem::table& t, int64_t glowna) {
  // Overwrites `glowna` in every row the table shows; the run uses -1 for main parcels, and for
  // neighbours the main parcel's id.
  for (t.first(); !t.eof(); t.next()) {
    t.edit();
    t.set("glowna", glowna);
    t.post();
  }
}

/// The columns the protocol adds to the select's; every text kept whole (no size).
void dodaj_kolumny(kit::mem::table& t) {
  const std::pair<const char*, ftype> kolumny[] = {
      {"glowna", ftype::int64}, {"kw", ftype::memo},      {"jr", ftype::text},
      {"jrg2", ftype::text},    {"obreb", ftype::text},   {"pow_ew", ftype::text},
      {"nr_dz", ftype::text},   {"wlasc_adr", ftype::memo}, {"wlasc_adr_ud_rp", ftype::memo},
      {"wlasc", ftype::memo},   {"wlasc_ud_rp", ftype::memo}, {"jest", ftype::int32},
      {"data", ftype::text},    {"nr_szkicu", ftype::memo}, {"operat", ftype::memo},
      {"zpo", ftype::memo},     {"del", ftype::int32},    {"data_poczta", ftype::text}};
  // A column the select already delivered is kept, and only the lacking ones are added with size
  // 0.
  for (auto [n, typ] : kolumny)
    if (t.find_field(n) < 0) t.add_field({n, typ, 0});
  // This resets `glowna` to 0 in all rows, so a caller that wants another value has to call
  // ustaw_glowna after this function, not before.
  ustaw_glowna(t, 0);
}

/// An empty table with the protocol's columns.
bool pusta_tabela(const kontekst& k, kit::mem::table& t) {
  // One row is selected just to get the select's column layout, then thrown away. A failed select
  // gives false, which the run reports as a database error.
  if (!wybierz_dzialki_protokolu(k, t, "where (typ='EGB_DzialkaEwidencyjna') limit 1")) return false;
  t.empty();
  dodaj_kolumny(t);
  return true;
}

/// Register data of every row (that the filter shows): area, precinct, number, unit, land register.
void uzupelnij_dane_dzialek(const kontekst& k, stan_raportu& s, kit::mem::table& t, bool druk_dok_wla,
                            double* suma) {
  for (t.first(); !t.eof(); t.next()) {
    t.edit();
    const std::string pew = t.as_text("pew"), drp = t.as_text("drp"), uom = t.as_text("uom");
    t.set("pow_ew", pow_txt(k, pew, drp, uom, true));
    // The sum grows by the number from pow_liczba while `pow_ew` gets the printed text, so no text
    // is parsed back. A null `suma` means the caller wants no total.
    if (suma) *suma += pow_liczba(k, pew, drp, uom);
    opisz_dzialke_protokolu(k, s, t);
    // With `druk_dok_wla` the land-register text is looked up by parcel id and includes the
    // documents; otherwise it is just the row's own `ekw` and `nkw` joined by a blank and trimmed,
    // so either may be empty.
    if (druk_dok_wla)
      t.set("kw", kw_txt_id(k, static_cast<int>(t.as_int("id")), opcje_kw{.z_dokumentami = true}));
    else
      t.set("kw", przytnij(t.as_text("ekw") + " " + t.as_text("nkw")));
    t.post();
  }
}

// ---------------------------------------------------------------- parties

/// One line of the address list that names this entry (id_os), or nothing.
std::optional<int> wiersz_osoby(const kit::mem::table* tadr, int64_t id) {
  if (!tadr || !tadr->active()) return std::nullopt;
  const int f = tadr->find_field("id_os");
  if (f < 0) return std::nullopt;
  // The first matching row wins. The identifier is compared both as a number and as text, since
  // the cell may hold either type. A missing or closed list, or one without `id_os`, gives
  // nothing.
  for (int i = 0; i < tadr->record_count(); ++i) {
    const kit::value v = tadr->cell(i, f);
    if (const auto* n = std::get_if<int64_t>(&v); n && *n == id) return i;
    if (const auto* t = std::get_if<std::string>(&v); t && *t == std::to_string(id)) return i;
  }
  return std::nullopt;
}

std::string tekst_komorki(const kit::mem::table& t, int wiersz, std::string_view pole) {
  // A lacking column, a null cell or a value that is neither text nor an integer gives an empty
  // string, so callers need no checks of their own.
  const int f = t.find_field(pole);
  if (f < 0) return {};
  const kit::value v = t.cell(wiersz, f);
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* n = std::get_if<int64_t>(&v)) return std::to_string(*n);
  return {};
}

std::vector<std::string> linie(std::string_view s) {
  std::vector<std::string> out;
  size_t p = 0;
  // An empty line between two separators is kept, so the n-th name still meets the n-th address in
  // opis_stron. A closing separator adds no extra line: "A\r\n" gives one line, "A\r\n\r\nB"
  // three.
  while (p < s.size()) {
    size_t q = s.find("\r\n", p);
    if (q == std::string_view::npos) q = s.size();
    out.emplace_back(s.substr(p, q - p));
    p = q + 2;
  }
  return out;
}

void usun_koncowe_crlf(std::string& s) {
  if (s.ends_with(crlf)) s.resize(s.size() - 2);
}

// The texts opis_stron makes for one parcel row: the parties line by line, and the `rez1` texts of
// those found in the address list.
struct strony {
  std::string wlasc_adr, zpo;
};

/// The list of persons of a run: where each entry goes (null outside list mode).
struct do_zestawienia {
  // Null switches the list off; opis_stron then only makes the texts.
  kit::mem::table* trap3 = nullptr;
  bool glowna = false;
  int64_t id_dz = 0;
  std::string idd;
  bool ar_map = false;
};

// Goes through the owners first and the holders second, so the texts and the list of persons both
// have that order. It moves the cursors of both tables and, in list mode, appends to trap3 as it
// goes; the caller's parcel row is not touched.
strony opis_stron(const opcje_prot_ust& o, const kit::mem::table* tadr, kit::mem::table& t_wl, kit::mem::table& t_wd,
                  const do_zestawienia& z) {
  strony out;
  for (int rodzaj = 0; rodzaj < 2; ++rodzaj) {
    kit::mem::table& t = rodzaj == 0 ? t_wl : t_wd;
    const bool wlasciciele = rodzaj == 0;
    for (t.first(); !t.eof(); t.next()) {
      if (z.trap3)
        dodaj_do_zestawienia(*z.trap3, o, tadr,
                             {t.as_int("id"), t.as_text("nazwa"), t.as_text("idos"), z.glowna, z.id_dz, z.idd},
                             z.ar_map);
      // The share and the kind of right stand only before the entry's first name. An entry with
      // two names, share 1/2 and `rp` off prints "1/2 A" and then "B".
      std::string prefiks;
      if (o.ud && !t.as_text("ud").empty()) prefiks += t.as_text("ud") + " ";
      if (o.rp) {
        const std::string rp = t.as_text("rp");
        prefiks += "[" + (wlasciciele ? rodzaj_prawa_opis(rp) : rodzaj_wladania_opis(rp)) + "] ";
      }
      const auto nazwy = linie(t.as_text("nazwa"));
      const auto adresy = linie(t.as_text("adres"));
      // Each entry found in the address list adds a line to `zpo`, even when its `rez1` is empty;
      // an entry not found adds none.
      if (const auto w = wiersz_osoby(tadr, t.as_int("id")))
        out.zpo += tekst_komorki(*tadr, *w, "rez1") + crlf;
      for (size_t i = 0; i < nazwy.size(); ++i) {
        std::string l = (i == 0 ? prefiks : std::string()) + nazwy[i];
        // An entry may have fewer address lines than names; the names left over get "; " and
        // nothing after it.
        if (o.adr) l += "; " + (i < adresy.size() ? adresy[i] : std::string());
        out.wlasc_adr += l + crlf;
        if (o.wiersz && wlasciciele) out.wlasc_adr += crlf;
      }
    }
  }
  usun_koncowe_crlf(out.wlasc_adr);
  usun_koncowe_crlf(out.zpo);
  return out;
}

std::string lista_nazw(const opcje_prot_ust& o, kit::mem::table& t_wl, kit::mem::table& t_wd) {
  std::string out;
  for (kit::mem::table* t : {&t_wl, &t_wd})
    for (t->first(); !t->eof(); t->next()) {
      out += t->as_text("nazwa") + crlf;
      if (o.wiersz) out += crlf;
    }
  // The check keeps an empty text from being shortened, where size() - 2 would wrap round to a
  // huge length.
  if (out.size() >= 2) out.resize(out.size() - 2);
  return out;
}

// Completes both parcel tables row by row. Main parcels come first, so their persons enter trap3
// before those of the neighbours. The work tables s.t_wl and s.t_wd are loaded anew for each row
// and must both be loaded before lista_nazw and opis_stron read them.
void dodaj_wlascicieli(const kontekst& k, stan_raportu& s, const opcje_prot_ust& o, const kit::mem::table* tadr,
                       bool zest) {
  for (kit::mem::table* t : {&s.trap2, &s.trap}) {
    for (t->first(); !t->eof(); t->next()) {
      const std::string jr = t->as_text("jrg2");
      opcje_udzialow u;
      u.z_adresami = true;
      u.sufiks_linku = "G";
      u.scal = o.grupuj_dz;
      u.wlasciciele = true;
      jr_wl_wd_ext(k, jr, u, s.t_wl);
      u.wlasciciele = false;
      jr_wl_wd_ext(k, jr, u, s.t_wd);
      t->edit();
      if (o.kol5) t->set("wlasc", lista_nazw(o, s.t_wl, s.t_wd));
      // Being a row of s.trap2 is what marks a parcel as a main one here, and that decides which
      // id column of trap3 its persons get.
      const do_zestawienia z{zest ? &s.trap3 : nullptr, t == &s.trap2, t->as_int("id"), t->as_text("idd"), k.ar_map};
      const strony st = opis_stron(o, tadr, s.t_wl, s.t_wd, z);
      t->set("wlasc_adr", st.wlasc_adr);
      t->set("zpo", st.zpo);
      t->set("data_poczta", data_spotkania(tadr, t->as_text("idd")));
      t->post();
    }
  }
}

// ---------------------------------------------------------------- scopes

bool jest_w(const std::vector<int64_t>& v, int64_t id) { return std::find(v.begin(), v.end(), id) != v.end(); }

/// The rows of `t` whose id is not among `ids` go.
void zostaw_zaznaczone(kit::mem::table& t, const std::vector<int64_t>& ids) {
  // The cursor advances only when a row is kept, because removing a row already leaves the next
  // one current; advancing after both would skip rows.
  for (t.first(); !t.eof();) {
    if (jest_w(ids, t.as_int("id"))) t.next();
    else t.remove();
  }
}

std::vector<int64_t> idy(kit::mem::table& t) {
  std::vector<int64_t> out;
  for (t.first(); !t.eof(); t.next()) out.push_back(t.as_int("id"));
  return out;
}

// ---------------------------------------------------------------- boundary points

/// Appends the items of `dodaj` that `lista` ("a, b, ") does not hold yet, each with ", ".
void scal_pozycje(kit::mem::table& t, std::string_view pole, const std::vector<std::string>& dodaj) {
  // Works on the table's current row, so the caller has to position it first. With "12, 15, "
  // stored and 15 and 18 to add, the field becomes "12, 15, 18, "; when nothing is new the row is
  // not edited at all.
  std::string lista = t.as_text(pole);
  auto jest = pozycje(lista);
  bool zmiana = false;
  for (const auto& p : dodaj)
    if (std::find(jest.begin(), jest.end(), p) == jest.end()) {
      lista += p + ", ";
      jest.push_back(p);
      zmiana = true;
    }
  if (!zmiana) return;
  t.edit();
  t.set(pole, lista);
  t.post();
}

std::string lista_z_przecinkami(const std::vector<std::string>& v) {
  std::string out;
  // The trailing ", " is kept on purpose: scal_pozycje appends straight after it when a later
  // point adds to the same row.
  for (const auto& p : v) out += p + ", ";
  return out;
}

/// The point's place on the map (easting, northing) and its operat numbers, each once; nothing
/// for a point the project lacks or that is no point.
struct punkt_mapy_prot {
  double x = 0, y = 0;
  std::vector<std::string> operaty;
};
std::optional<punkt_mapy_prot> punkt_graniczny(const kontekst& k, const std::string& idd) {
  if (!k.Database || idd.empty()) return std::nullopt;
  const auto r = k.Database->retrieve("Obj", kodek(k).sql(czlon_rej::id_punktu) + "=?", {idd});
  if (!r) return std::nullopt;
  const auto xs = tablica_obj(*r, "X"), ys = tablica_obj(*r, "Y");
  // Element 2 of each array is the coordinate, so both need at least three elements. A record with
  // a nonzero X element 1, or a Y coordinate that is not positive, counts as no point and gives
  // nothing.
  if (xs.size() <= 2 || ys.size() <= 2 || xs[1] != 0 || ys[2] <= 0) return std::nullopt;
  // The axes swap here: the record's Y is the map's x and its X the map's y.
  punkt_mapy_prot p{ys[2], xs[2], {}};
  for (auto& o : pozycje(operaty_txt(k, *r, false)))
    if (std::find(p.operaty.begin(), p.operaty.end(), o) == p.operaty.end()) p.operaty.push_back(std::move(o));
  return p;
}

// Finds the parcels that have a vertex at each listed point and makes every two of them a pair,
// with a row in trap2 and one in trap. A pair met again at a later point gets no new rows; that
// point's number and operats are merged into the existing ones. Points that punkt_graniczny
// rejects are passed over.
void punkty_graniczne(const kontekst& k, stan_raportu& s, const kit::gis::vector_layer& l,
                      const std::vector<punkt_protokolu>& punkty) {
  // Each unordered pair once: the bookmarks of its trap row and of its main parcel's trap2 row.
  std::map<std::pair<int64_t, int64_t>, std::pair<kit::mem::bookmark, kit::mem::bookmark>> pary;
  // Sort keys by parcel id, kept across the points, since neighbouring points meet the same
  // parcels and each key needs a lookup.
  std::map<int64_t, std::string> klucz_nr;
  for (const auto& p : punkty) {
    const auto m = punkt_graniczny(k, p.idd);
    if (!m) continue;
    // A box reaching one map unit each way round the point rules out most shapes cheaply before
    // their vertices are tested.
    const kit::gis::extent box{m->x - 1, m->y - 1, m->x + 1, m->y + 1};
    std::vector<std::pair<std::string, int64_t>> dzialki;  // by parcel number, all of them
    l.for_each([&](const kit::gis::shape& sh) {
      // The point goes back to the register's axis order here, x and y swapped against the map.
      if (!box.meets(sh.bounds()) || !shp_ma_pkt(sh, TPoint_d{m->y, m->x})) return;
      const kit::value v = sh.get_field("id_obj");
      int64_t id = 0;
      // The layer may hold the object id as an integer or as a floating number; shapes without a
      // positive id belong to no parcel and are left out.
      if (const auto* n = std::get_if<int64_t>(&v)) id = *n;
      else if (const auto* d = std::get_if<double>(&v)) id = static_cast<int64_t>(*d);
      if (id <= 0) return;
      auto kl = klucz_nr.find(id);
      if (kl == klucz_nr.end()) kl = klucz_nr.emplace(id, klucz_sort_idd(dz_idd_z_id(k, static_cast<int>(id)))).first;
      dzialki.emplace_back(kl->second, id);
    });
    // Sorting by number key makes the lower-numbered parcel the main one of each pair. It also
    // brings repeated entries together, so a parcel drawn with several shapes that meet the point
    // is counted once.
    std::sort(dzialki.begin(), dzialki.end());
    dzialki.erase(std::unique(dzialki.begin(), dzialki.end()), dzialki.end());
    const std::vector<std::string> szkic = p.nr.empty() ? std::vector<std::string>{} : std::vector{p.nr};
    // Three parcels A, B, C at a point give the pairs A-B, A-C and B-C; a point with a single
    // parcel gives none.
    for (size_t i = 0; i < dzialki.size(); ++i)
      for (size_t j = i + 1; j < dzialki.size(); ++j) {
        // These have to be named variables: std::minmax returns references to its arguments, and
        // `klucz` is still used after that call.
        const int64_t a = dzialki[i].second, b = dzialki[j].second;
        const auto klucz = std::minmax(a, b);
        if (const auto e = pary.find(klucz); e != pary.end()) {
          // Both rows of the pair take the new sketch number and operats. `data` is left alone, so
          // the date stays that of the point which created the pair.
          for (auto [t, bm] : {std::pair{&s.trap, e->second.first}, {&s.trap2, e->second.second}}) {
            t->go_to(bm);
            scal_pozycje(*t, "nr_szkicu", szkic);
            scal_pozycje(*t, "operat", m->operaty);
          }
          continue;
        }
        std::pair<kit::mem::bookmark, kit::mem::bookmark> bm;
        // The main parcel's row goes in first with -1, then the neighbour's row with the main
        // parcel's id. A main parcel with several neighbours thus has one trap2 row for each pair.
        for (auto [t, id, glowna] : {std::tuple{&s.trap2, a, int64_t{-1}}, {&s.trap, b, a}}) {
          if (!dopisz_dzialke_protokolu(k, s, *t, id, glowna)) break;
          t->last();
          t->edit();
          if (!p.d.empty()) t->set("data", p.d);
          t->set("nr_szkicu", lista_z_przecinkami(szkic));
          t->set("operat", lista_z_przecinkami(m->operaty));
          t->post();
          (t == &s.trap ? bm.first : bm.second) = t->get_bookmark();
        }
        pary.emplace(klucz, bm);
      }
  }
}

}  // namespace

// Reads a named list of points from the JSON text in the `Opcje` table, in its stored order. A
// missing row or text that does not parse gives an empty list, not an error.
std::vector<punkt_protokolu> punkty_listy_protokolu(kit::db::store& db, std::string_view nazwa) {
  std::vector<punkt_protokolu> out;
  const auto r = db.retrieve("Opcje", "nazwa=?", {std::string(nazwa)}, "id,nazwa,opc");
  if (!r) return out;
  auto doc = kit::json::doc::parse(var_txt((*r)["Opc"]));
  if (!doc) return out;
  kit::mem::table tt;
  json_do_mem(tt, doc->root(), "idd,d,nr");
  for (tt.first(); !tt.eof(); tt.next()) out.push_back({tt.as_text("idd"), tt.as_text("d"), tt.as_text("nr")});
  return out;
}

// ---------------------------------------------------------------- options

opcje_prot_ust czytaj_opcje_prot_ust(const magazyn_opcji& m, int user_id) {
  // The user's id is the extra key of `ios` and `sort` alone; the other options are read without
  // it.
  const std::string u = std::to_string(user_id);
  opcje_prot_ust o;
  o.zakres = m.czytaj(opc::rap_prot_ust_zakres);
  o.plik = m.czytaj(opc::rap_prot_ust_plik);
  o.id_dz = m.czytaj(opc::rap_prot_ust_id_dz);
  o.dz = m.czytaj(opc::rap_prot_ust_dz);
  o.jeden_pkt = m.czytaj(opc::rap_prot_ust_1pkt);
  o.data = m.czytaj(opc::rap_prot_ust_data);
  // The first entry number is never below 1, whatever is stored; saving applies the same limit.
  o.lp = std::max(1, m.czytaj(opc::rap_prot_ust_lp));
  o.all_lp = m.czytaj(opc::rap_prot_ust_all_lp);
  o.grupuj = m.czytaj(opc::rap_prot_ust_grupuj);
  o.grupuj_dz = m.czytaj(opc::rap_prot_ust_grupuj_dz);
  o.idd = m.czytaj(opc::rap_prot_ust_idd);
  o.adr = m.czytaj(opc::rap_prot_ust_adr);
  o.kol5 = m.czytaj(opc::rap_prot_ust_kol5);
  o.ud = m.czytaj(opc::rap_prot_ust_ud);
  o.rp = m.czytaj(opc::rap_prot_ust_rp);
  o.ios = m.czytaj(opc::rap_prot_ust_ios, u);
  o.wiersz = m.czytaj(opc::rap_prot_ust_wiersz);
  o.sort_prot = m.czytaj(opc::rap_prot_ust_sort_prot);
  o.druk_dok_wla = m.czytaj(opc::rap_prot_ust_druk_dok_wla);
  o.sort = m.czytaj(opc::rap_prot_ust_sort, u);
  return o;
}

std::string zapisz_opcje_prot_ust(magazyn_opcji& m, int user_id, const opcje_prot_ust& o) {
  const std::string u = std::to_string(user_id);
  // The server's options are written as one batch and the project's as a second. If the first
  // batch fails its message is returned and the project's options stay as they were; if the second
  // fails, the first is already stored.
  const auto w = m.razem(miejsce_opcji::serwer, [&] {
    m.ustaw(opc::rap_prot_ust_zakres, o.zakres);
    m.ustaw(opc::rap_prot_ust_ud, o.ud);
    m.ustaw(opc::rap_prot_ust_rp, o.rp);
    m.ustaw(opc::rap_prot_ust_adr, o.adr);
    m.ustaw(opc::rap_prot_ust_kol5, o.kol5);
    m.ustaw(opc::rap_prot_ust_druk_dok_wla, o.druk_dok_wla);
    m.ustaw(opc::rap_prot_ust_all_lp, o.all_lp);
    m.ustaw(opc::rap_prot_ust_grupuj, o.grupuj);
    m.ustaw(opc::rap_prot_ust_grupuj_dz, o.grupuj_dz);
    m.ustaw(opc::rap_prot_ust_idd, o.idd);
    m.ustaw(opc::rap_prot_ust_1pkt, o.jeden_pkt);
    m.ustaw(opc::rap_prot_ust_sort_prot, o.sort_prot);
    m.ustaw(opc::rap_prot_ust_ios, o.ios, u);
    m.ustaw(opc::rap_prot_ust_wiersz, o.wiersz);
    m.ustaw(opc::rap_prot_ust_sort, o.sort, u);
  });
  if (!w) return blad_zapisu_opcji(w);
  const auto p = m.razem(miejsce_opcji::projekt, [&] {
    // A date below day 100 counts as none and is stored as an empty one, which clears an earlier
    // date.
    m.ustaw(opc::rap_prot_ust_data, o.data.days >= 100 ? o.data : kit::date_time{});
    m.ustaw(opc::rap_prot_ust_lp, std::max(1, o.lp));
    m.ustaw(opc::rap_prot_ust_plik, o.plik);
    m.ustaw(opc::rap_prot_ust_id_dz, o.id_dz);
    m.ustaw(opc::rap_prot_ust_dz, o.dz);
  });
  if (!p) return blad_zapisu_opcji(p);
  return {};
}

// ---------------------------------------------------------------- neighbours on the map

int wspolne_wierzcholki(const kit::gis::shape& a, const kit::gis::shape& b) {
  if (a.part_count() == 0 || b.part_count() == 0) return 0;
  auto blisko = [](kit::gis::point p, kit::gis::point q) {
    // Coordinates count as equal when each differs by less than 0.0001 map units, so exact
    // equality is not needed.
    return std::abs(p.x - q.x) < 0.0001 && std::abs(p.y - q.y) < 0.0001;
  };
  auto wierzcholki = [&](const kit::gis::shape& s) {
    std::vector<kit::gis::point> v;
    const int n = s.part_size(0);
    for (int i = 0; i < n; ++i) v.push_back(s.get_point(0, i));
    // The closing vertex repeats the first one and has to go. If both outlines started at the only
    // shared corner, keeping it would count 2 x 2 = 4 matches in place of 1, and the one-point
    // test in pary_z_mapy would miss the case.
    if (v.size() > 1 && blisko(v.front(), v.back())) v.pop_back();
    return v;
  };
  // Only the first part of each shape is compared; holes or further parts add nothing. Two squares
  // with a common side give 2, two that meet at a corner give 1.
  const auto va = wierzcholki(a), vb = wierzcholki(b);
  int n = 0;
  for (const auto& p : va)
    for (const auto& q : vb)
      if (blisko(p, q)) ++n;
  return n;
}

// Pairs each main parcel with the shapes touching it, in the order of `glowne` and then of the
// layer. A main parcel without a shape on the map gives no pair and no error.
std::vector<para_dzialek> pary_z_mapy(const kit::gis::vector_layer& l, const std::vector<int64_t>& glowne,
                                      bool jeden_pkt, const std::function<bool(int64_t)>& dopuszczona) {
  struct ksztalt {
    // Points into the layer and is used after the for_each has ended, so the layer must not change
    // during the call.
    const kit::gis::shape* s;
    int64_t id;
    kit::gis::extent box;
  };
  std::vector<ksztalt> wszystkie;
  std::map<int64_t, const kit::gis::shape*> po_id;
  l.for_each([&](const kit::gis::shape& s) {
    const kit::value v = s.get_field("id_obj");
    int64_t id = 0;
    if (const auto* n = std::get_if<int64_t>(&v)) id = *n;
    else if (const auto* d = std::get_if<double>(&v)) id = static_cast<int64_t>(*d);
    if (id <= 0) return;
    wszystkie.push_back({&s, id, s.bounds()});
    po_id.emplace(id, &s);  // the first shape of an object is its shape
  });
  std::vector<para_dzialek> out;
  std::set<std::pair<int64_t, int64_t>> byly;
  for (const int64_t g : glowne) {
    const auto m = po_id.find(g);
    if (m == po_id.end()) continue;
    const kit::gis::shape& ms = *m->second;
    const kit::gis::extent box = ms.bounds();
    for (const auto& k : wszystkie) {
      // The cheap extent test stands before the exact one, as every main parcel is tried against
      // every shape.
      if (k.s == &ms || !box.meets(k.box) || !ms.touches(*k.s)) continue;
      // Without `jeden_pkt`, parcels that meet in exactly one common vertex are no neighbours. A
      // count of 0 still passes: the shapes do touch, for example where a corner of one lies on
      // the other's side.
      if (!jeden_pkt && wspolne_wierzcholki(*k.s, ms) == 1) continue;
      // An empty function means there is no restriction.
      if (dopuszczona && !dopuszczona(k.id)) continue;
      const auto klucz = std::minmax(g, k.id);
      // A pair counts once whichever side is the main one. If 5 and 7 are both main parcels and
      // touch, 5 gives the pair 5-7 and the later 7-5 is dropped. The key is inserted after the
      // other tests, so a refused shape does not block another shape of the same parcel.
      if (!byly.insert(klucz).second) continue;
      out.push_back({g, k.id});
    }
  }
  return out;
}

// ---------------------------------------------------------------- the pairs file

std::vector<linia_par> linie_pliku_par(std::string_view tekst) {
  std::vector<linia_par> out;
  size_t p = 0;
  while (p < tekst.size()) {
    size_t q = tekst.find('\n', p);
    if (q == std::string_view::npos) q = tekst.size();
    std::string_view l = tekst.substr(p, q - p);
    p = q + 1;
    // The file is read in binary mode, so a Windows line end still has its "\r" here.
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    const size_t sr = l.find(';');
    linia_par lp;
    // Without a semicolon the whole line is the main parcel. "A;B" gives both, ";B" only the
    // neighbour, and everything after the first semicolon belongs to the second identifier.
    lp.idd1 = przytnij(l.substr(0, sr));
    if (sr != std::string_view::npos) lp.idd2 = przytnij(l.substr(sr + 1));
    if (lp.idd1.empty() && lp.idd2.empty()) continue;
    out.push_back(std::move(lp));
  }
  return out;
}

pary_pliku pary_z_linii(const std::vector<linia_par>& linie,
                        const std::function<int64_t(const std::string&)>& id_dzialki) {
  pary_pliku out;
  for (const auto& l : linie) {
    int64_t glowna = 0;
    if (!l.idd1.empty()) {
      glowna = id_dzialki(l.idd1);
      // The main parcel's row is added before its neighbour is looked up, so it stays even if the
      // neighbour is missing. With A known as 7 and B unknown, "A;B" gives the row 7 without a
      // neighbour and lists B as missing.
      if (glowna > 0) out.wiersze.push_back({glowna, std::nullopt});
      else out.brakujace.push_back(l.idd1);
    }
    if (l.idd2.empty()) continue;
    const int64_t sasiad = id_dzialki(l.idd2);
    if (sasiad <= 0) out.brakujace.push_back(l.idd2);
    // Without its own main parcel the pair has none: the previous line's is not this line's.
    else if (glowna > 0) out.wiersze.back().sasiad = sasiad;
  }
  return out;
}

std::string msg_brak_dzialek(const std::vector<std::string>& brakujace) {
  std::string s = "W aktualnym projekcie brak działek:\r\n";
  for (size_t i = 0; i < brakujace.size(); ++i) s += (i ? "," : "") + brakujace[i];
  return s;
}

// ---------------------------------------------------------------- the filter and the address list

void filtr_par_id(stan_raportu& s, std::string_view identyfikatory) {
  // Keeps the pairs in which either parcel is listed. With main parcel 1 beside 2 and 3, main
  // parcel 4 beside 5, and the filter "2", what stays is 1 with 2; the rows of 3, 4 and 5 go.
  const auto lista = pozycje(identyfikatory);
  auto na_liscie = [&](const std::string& idd) { return std::find(lista.begin(), lista.end(), idd) != lista.end(); };
  // The main parcels' identifiers are gathered first, because a row of s.trap holds only the main
  // parcel's id.
  std::map<int64_t, std::string> idd_glownej;
  for (s.trap2.first(); !s.trap2.eof(); s.trap2.next())
    idd_glownej.emplace(s.trap2.as_int("id"), s.trap2.as_text("idd"));
  std::set<int64_t> z_para, bez_pary;
  for (s.trap.first(); !s.trap.eof();) {
    const int64_t g = s.trap.as_int("glowna");
    const auto m = idd_glownej.find(g);
    if (na_liscie(s.trap.as_text("idd")) || (m != idd_glownej.end() && na_liscie(m->second))) {
      z_para.insert(g);
      s.trap.next();
    } else {
      bez_pary.insert(g);
      s.trap.remove();
    }
  }
  // A main parcel stays while one of its pairs does.
  for (s.trap2.first(); !s.trap2.eof();) {
    const int64_t id = s.trap2.as_int("id");
    // Only a main parcel that has lost all its pairs goes; one that had none from the start is in
    // neither set and stays.
    if (bez_pary.contains(id) && !z_para.contains(id)) s.trap2.remove();
    else s.trap2.next();
  }
}

std::string data_spotkania(const kit::mem::table* tadr, std::string_view idd) {
  if (!tadr || !tadr->active() || idd.empty()) return {};
  const int f_dz = tadr->find_field("id_dz"), f_data = tadr->find_field("data");
  if (f_dz < 0 || f_data < 0) return {};
  for (int i = 0; i < tadr->record_count(); ++i) {
    const kit::value v = tadr->cell(i, f_dz);
    const auto* t = std::get_if<std::string>(&v);
    if (!t) continue;
    const auto p = pozycje(*t);
    // `id_dz` is a comma list and the identifier has to match a whole item of it.
    if (std::find(p.begin(), p.end(), idd) == p.end()) continue;
    const kit::value d = tadr->cell(i, f_data);
    if (const auto* dt = std::get_if<kit::date_time>(&d); dt && dt->days > 100) return data_txt(*dt, 9);
    // The first row naming the parcel decides: without a date after day 100 the result is empty,
    // and later rows are not tried.
    return {};
  }
  return {};
}

// ---------------------------------------------------------------- the list of persons

namespace {

/// `lista` holds `c` as a whole item.
bool jest_pozycja(const std::string& lista, const std::string& c) {
  // Whole items are compared, so "12" is not found in "112, 120".
  const auto p = pozycje(lista);
  return std::find(p.begin(), p.end(), c) != p.end();
}

// This overload extends a text list, unlike the one with five arguments that adds a parcel row to
// a table. Empty and repeated items are ignored.
void dopisz_dzialke_protokolu(std::string& lista, const std::string& c) {
  if (!c.empty() && !jest_pozycja(lista, c)) lista += c + ", ";
}

std::string bez_przecinka(std::string s) {
  if (s.ends_with(", ")) s.resize(s.size() - 2);
  return s;
}

std::string czas_txt(double dni) {
  const double ulamek = dni - std::floor(dni);
  // Rounding to whole minutes may reach 1440, so the remainder brings it back into the day: 0.5
  // gives 12:00, and 0.9999 gives 00:00, not 24:00.
  const int minuty = static_cast<int>(std::lround(ulamek * 24 * 60)) % (24 * 60);
  char b[8];
  std::snprintf(b, sizeof b, "%02d:%02d", minuty / 60, minuty % 60);
  return b;
}

}  // namespace

// Rebuilds trap3 from nothing, dropping the filter and definitions of an earlier run. Without
// `zest` the table is still created, empty and with no index, so code that opens it finds its
// columns.
void nowe_zestawienie(kit::mem::table& trap3, bool zest, int sort) {
  trap3.close();
  trap3.set_filtered(false);
  trap3.set_filter("");
  trap3.clear_definitions();
  using kit::mem::ftype;
  trap3.define({{"id", ftype::autoinc},   {"id_os", ftype::text, 50},   {"zpo", ftype::text},
                {"data_poczta", ftype::text}, {"id_rap", ftype::int64},  {"id_rap2", ftype::int64},
                {"del", ftype::boolean},  {"lp", ftype::memo},         {"nr_szkicu", ftype::memo},
                {"nazwa", ftype::memo},   {"idd", ftype::memo},        {"idd_sort", ftype::text}},
               {{"nazwa", "nazwa"}, {"idd_sort", "idd_sort"}});
  trap3.create();
  trap3.set_index_name(zest ? (sort == 1 ? "idd_sort" : "nazwa") : "");
}

void dodaj_do_zestawienia(kit::mem::table& trap3, const opcje_prot_ust& o, const kit::mem::table* tadr,
                          const wpis_zestawienia& w, bool ar_map) {
  const std::string dz = o.idd ? w.idd : id_dz_czesc(w.idd, czesc_id::numer, ar_map);
  // Copies, because the loop cuts one token after another off the front of both texts.
  std::string nazwy = w.nazwy, idos = w.idos;
  for (int n = 1; !nazwy.empty(); ++n) {
    const std::string nazwa = wytnij_token_txt(nazwy, "\r\n");
    // Names and person identifiers run in parallel, the n-th with the n-th. If the identifiers run
    // out first, the remaining names still get rows, just without address data.
    const std::string osoba = wytnij_token(idos, ',');
    trap3.append();
    // The entry's id and the name's position: the second name of entry 17 gets "17_2". Grouping in
    // zestawienie_alf compares this text.
    trap3.set("id_os", std::to_string(w.id) + "_" + std::to_string(n));
    trap3.set("nazwa", nazwa);
    trap3.set("del", false);
    trap3.set("idd_sort", klucz_sort_idd(dz));
    trap3.set("idd", dz);
    // Only one of the two columns is filled; the other stays null, and zestawienie_alf tells from
    // that whether the person belongs to a main parcel or a neighbour.
    trap3.set(w.glowna ? "id_rap2" : "id_rap", w.id_dz);
    if (tadr && tadr->active() && !osoba.empty()) {
      int wiersz = -1;
      // The whole list is searched by `id_os` before `id_os2` is tried, so a match in the first
      // column wins even when it lies further down.
      for (const char* pole : {"id_os", "id_os2"})
        for (int i = 0; tadr->find_field(pole) >= 0 && wiersz < 0 && i < tadr->record_count(); ++i)
          if (tekst_komorki(*tadr, i, pole) == osoba) wiersz = i;
      if (wiersz >= 0) {
        trap3.set("zpo", tekst_komorki(*tadr, wiersz, "rez1"));
        const kit::value d = tadr->cell(wiersz, tadr->find_field("data"));
        if (const auto* dt = std::get_if<kit::date_time>(&d); dt && dt->days > 100) {
          std::string t = data_txt(*dt, 9);
          const int fg = tadr->find_field("godz");
          const kit::value g = fg >= 0 ? tadr->cell(wiersz, fg) : kit::value{};
          // The hour is added only when the list has a `godz` column with a value above zero;
          // otherwise the date stands alone.
          if (const auto* gt = std::get_if<kit::date_time>(&g); gt && gt->days > 0) t += " " + czas_txt(gt->days);
          trap3.set("data_poczta", t);
        }
      }
    }
    trap3.post();
  }
}

std::string scal_numery(std::string_view a, std::string_view b) {
  std::set<long long> n;
  for (auto l : {a, b})
    for (const auto& p : pozycje(l)) {
      char* e = nullptr;
      // Only items that are numbers to their last character are taken; others are dropped. The set
      // sorts them and removes repeats: "10, 2" with "2, 9" gives "2, 9, 10".
      const long long v = std::strtoll(p.c_str(), &e, 10);
      if (e && *e == 0) n.insert(v);
    }
  std::string out;
  for (const long long v : n) out += (out.empty() ? "" : ", ") + std::to_string(v);
  return out;
}

std::string scal_teksty(std::string_view a, std::string_view b) {
  // The order of `a` is kept and the new items of `b` follow: "a, b" with "b, c" gives "a, b, c".
  std::vector<std::string> out = pozycje(a);
  for (auto& p : pozycje(b))
    if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(std::move(p));
  std::string s;
  for (const auto& p : out) s += (s.empty() ? "" : ", ") + p;
  return s;
}

// Gives each person in trap3 the entry numbers and sketches of their parcel, then merges repeated
// persons if asked. Both parcel tables must already be in printing order, because the numbers come
// from row positions.
void zestawienie_alf(stan_raportu& s, const opcje_prot_ust& o) {
  kit::mem::table& t3 = s.trap3;
  // The filters are lifted so that hidden rows count too; otherwise the numbers would shift.
  s.trap.set_filtered(false);
  s.trap2.set_filtered(false);
  // The entries' numbers and sketches: by neighbour parcel and by main parcel.
  std::map<int64_t, std::vector<std::pair<int, std::string>>> po_sasiedzie, po_glownej;
  std::map<int64_t, std::string> szkice_glownej;
  if (s.prot_ust == 3) {
    // In this form main parcels take numbers as well. Starting from 1, main parcel A with
    // neighbours B and C gets 1, 2 and 3, and the next main parcel gets 4.
    int nr = o.lp;
    for (s.trap2.first(); !s.trap2.eof(); s.trap2.next()) {
      const int64_t g = s.trap2.as_int("id");
      po_glownej[g].emplace_back(nr++, s.trap2.as_text("nr_szkicu"));
      for (s.trap.first(); !s.trap.eof(); s.trap.next())
        if (s.trap.as_int("glowna") == g) po_sasiedzie[s.trap.as_int("id")].emplace_back(nr++, s.trap.as_text("nr_szkicu"));
    }
  } else {
    for (s.trap2.first(); !s.trap2.eof(); s.trap2.next())
      szkice_glownej.emplace(s.trap2.as_int("id"), s.trap2.as_text("nr_szkicu"));
    for (s.trap.first(); !s.trap.eof(); s.trap.next()) {
      // Here only the pairs are numbered: with `lp` 5, the third row of s.trap gets 7. A main
      // parcel collects the numbers of all its pairs.
      const int nr = s.trap.rec_no() + o.lp - 1;
      po_sasiedzie[s.trap.as_int("id")].emplace_back(nr, s.trap.as_text("nr_szkicu"));
      const auto m = szkice_glownej.find(s.trap.as_int("glowna"));
      if (m != szkice_glownej.end()) po_glownej[m->first].emplace_back(nr, m->second);
    }
  }
  // The loop can edit while walking because `lp` and `nr_szkicu` are not index fields, so no row
  // changes its place.
  for (t3.first(); !t3.eof(); t3.next()) {
    std::string lp, szkice;
    const auto sas = po_sasiedzie.find(t3.as_int("id_rap"));
    const auto gl = po_glownej.find(t3.as_int("id_rap2"));
    const bool jako_sasiad = !t3.is_null("id_rap") && sas != po_sasiedzie.end();
    if (s.prot_ust == 3) {
      // The numbers in walking order: the main parcel's entries, then the neighbour's.
      std::vector<std::pair<int, std::string>> v;
      if (!t3.is_null("id_rap2") && gl != po_glownej.end()) v = gl->second;
      if (jako_sasiad) v.insert(v.end(), sas->second.begin(), sas->second.end());
      std::sort(v.begin(), v.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
      for (const auto& [n, sz] : v) {
        dopisz_dzialke_protokolu(lp, std::to_string(n));
        for (const auto& i : pozycje(sz)) dopisz_dzialke_protokolu(szkice, i);
      }
      t3.edit();
      t3.set("lp", bez_przecinka(lp));
      t3.set("nr_szkicu", bez_przecinka(szkice));
      t3.post();
      continue;
    }
    if (jako_sasiad) {
      for (const auto& [n, sz] : sas->second) {
        dopisz_dzialke_protokolu(lp, std::to_string(n));
        for (const auto& i : pozycje(sz)) dopisz_dzialke_protokolu(szkice, i);
      }
    } else if (!t3.is_null("id_rap2") && gl != po_glownej.end()) {
      for (const auto& [n, sz] : gl->second) {
        // Without `all_lp` a main parcel's person shows just the first number, yet the sketches of
        // all the pairs are still collected.
        if (o.all_lp || lp.empty()) dopisz_dzialke_protokolu(lp, std::to_string(n));
        for (const auto& i : pozycje(sz)) dopisz_dzialke_protokolu(szkice, i);
      }
    }
    t3.edit();
    t3.set("lp", bez_przecinka(lp));
    t3.set("nr_szkicu", sortuj_liczby_txt(bez_przecinka(szkice)));
    t3.post();
  }

  if (!o.grupuj && !o.grupuj_dz) return;
  // The same person (and parcel): the first row in the list's order keeps the others' numbers,
  // parcels and sketches; the others go.
  std::map<std::string, kit::mem::bookmark> pierwszy;
  std::vector<kit::mem::bookmark> zbedne;
  struct scalone {
    std::string lp, idd, szkice;
  };
  std::map<std::string, scalone> dodane;
  for (t3.first(); !t3.eof(); t3.next()) {
    // With `grupuj_dz` the parcel is part of the key, so a person stays listed once for each
    // parcel; with `grupuj` alone all parcels of the person end up in one row.
    const std::string klucz = t3.as_text("id_os") + (o.grupuj_dz ? "\t" + t3.as_text("idd") : std::string());
    if (pierwszy.emplace(klucz, t3.get_bookmark()).second) continue;
    // Repeated rows are only noted during the walk; changing and removing them waits until it
    // ends, so the cursor is not disturbed.
    auto& d = dodane[klucz];
    for (const auto& i : pozycje(t3.as_text("lp"))) dopisz_dzialke_protokolu(d.lp, i);
    d.idd += t3.as_text("idd") + ", ";
    d.szkice += t3.as_text("nr_szkicu") + ", ";
    zbedne.push_back(t3.get_bookmark());
  }
  for (const auto& [klucz, d] : dodane) {
    t3.go_to(pierwszy[klucz]);
    t3.edit();
    // The kept row's own values go in first. A person with "1, 3" in the first row and "2" in
    // another ends with "1, 2, 3".
    t3.set("lp", scal_numery(t3.as_text("lp"), d.lp));
    t3.set("idd", scal_teksty(t3.as_text("idd"), d.idd));
    t3.set("nr_szkicu", scal_teksty(t3.as_text("nr_szkicu"), d.szkice));
    t3.post();
  }
  for (const auto& b : zbedne)
    if (t3.go_to(b)) t3.remove();
  t3.first();
}

// ---------------------------------------------------------------- the run

wynik_prot_ust protokol_ust_granic(const kontekst& k0, stan_raportu& s, const opcje_prot_ust& o,
                                   const dane_prot_ust& d, bool zest) {
  // A copy, so that the option and the link index set below stay within this run and the caller's
  // context is unchanged.
  kontekst k = k0;
  k.rap_prot_ust_ios = o.ios;
  // The run only reads: the shares of each row's unit come from one pass over the links.
  if (!k.linki && k.Database) k.linki = indeks_linkow_rejestru(*k.Database);
  wynik_prot_ust w;
  const auto zakres = static_cast<zakres_prot_ust>(o.zakres);
  std::string tekst_pliku;
  // The file and the layer are checked before any table is touched, so these early returns leave
  // the tables of the previous run intact.
  if (zakres == zakres_prot_ust::plik_par) {
    std::error_code ec;
    if (o.plik.empty() || !std::filesystem::is_regular_file(o.plik, ec)) return {.stan = stan_prot_ust::brak_pliku};
    std::ifstream in(o.plik, std::ios::binary);
    std::ostringstream b;
    b << in.rdbuf();
    if (!in && !in.eof()) return {.stan = stan_prot_ust::blad_pliku};
    tekst_pliku = b.str();
  } else if (zakres != zakres_prot_ust::zaznaczone_jako_sasiednie && !d.dzialki) {
    return {.stan = stan_prot_ust::brak_warstwy};
  }
  s.trap.set_filtered(false);
  s.trap2.set_filtered(false);
  nowe_zestawienie(s.trap3, zest, o.sort);
  if (!pusta_tabela(k, s.trap) || !pusta_tabela(k, s.trap2)) return {.stan = stan_prot_ust::blad_bazy};

  auto glowne_z_listy = [&](bool zaznaczone) {
    if (!zaznaczone) {
      dopisz_dzialke_protokolu(k, s, s.trap2, d.biezaca, -1);
      return;
    }
    // All parcels of the project are loaded by identifier and the unmarked ones removed, so the
    // order is that of the identifiers, not the order of marking.
    wybierz_dzialki_protokolu(k, s.trap2, "where (typ='EGB_DzialkaEwidencyjna') order by idd");
    dodaj_kolumny(s.trap2);
    zostaw_zaznaczone(s.trap2, d.zaznaczone);
    ustaw_glowna(s.trap2, -1);
    // Sorted before the neighbours are looked up, since the pairs follow the order of the main
    // parcels.
    if (o.sort_prot) mem_sort_nr_dz(s.trap2);
  };
  auto sasiedzi_z_mapy = [&](bool tylko_zaznaczone) {
    std::function<bool(int64_t)> dopuszczona;
    if (tylko_zaznaczone) dopuszczona = [&](int64_t id) { return jest_w(d.zaznaczone, id); };
    // s.trap2 has to be filled by now: its ids are the main parcels of the search.
    for (const auto& p : pary_z_mapy(*d.dzialki, idy(s.trap2), o.jeden_pkt, dopuszczona))
      dopisz_dzialke_protokolu(k, s, s.trap, p.sasiad, p.glowna);
  };

  switch (zakres) {
    case zakres_prot_ust::zaznaczone_jako_sasiednie:
      glowne_z_listy(false);
      wybierz_dzialki_protokolu(k, s.trap, "where (typ='EGB_DzialkaEwidencyjna') order by idd");
      dodaj_kolumny(s.trap);
      zostaw_zaznaczone(s.trap, d.zaznaczone);
      // Every marked parcel becomes a neighbour of the current one. This comes after
      // dodaj_kolumny, which would set the column back to 0.
      ustaw_glowna(s.trap, d.biezaca);
      break;
    case zakres_prot_ust::biezaca_z_mapy:
      glowne_z_listy(false);
      sasiedzi_z_mapy(false);
      break;
    case zakres_prot_ust::zaznaczone_z_mapy:
    case zakres_prot_ust::wspolne_granice_zaznaczonych:
      glowne_z_listy(true);
      // For common boundaries the neighbour must be marked too, so both sides of each pair come
      // from the marked parcels.
      sasiedzi_z_mapy(zakres == zakres_prot_ust::wspolne_granice_zaznaczonych);
      break;
    case zakres_prot_ust::punkty_graniczne:
      punkty_graniczne(k, s, *d.dzialki, punkty_listy_protokolu(*k.Database, nazwa_listy_punktow_prot_ust));
      break;
    case zakres_prot_ust::plik_par: {
      const auto pary = pary_z_linii(linie_pliku_par(tekst_pliku), [&](const std::string& idd) -> int64_t {
        return dz_id_z_idd(k, idd);
      });
      for (const auto& r : pary.wiersze) {
        // One main row is added for each line, so a main parcel named in two lines appears twice.
        dopisz_dzialke_protokolu(k, s, s.trap2, r.glowna, -1);
        if (r.sasiad) dopisz_dzialke_protokolu(k, s, s.trap, *r.sasiad, r.glowna);
      }
      // Identifiers not found do not stop the run; they go back to the caller beside the rows that
      // could be made.
      w.brakujace = pary.brakujace;
      break;
    }
  }
  s.suma_pow_ew = 0;
  // Only the main parcels are totalled; the neighbours' pass gets a null sum.
  uzupelnij_dane_dzialek(k, s, s.trap2, o.druk_dok_wla, &s.suma_pow_ew);
  uzupelnij_dane_dzialek(k, s, s.trap, o.druk_dok_wla, nullptr);
  if (o.sort_prot) mem_sort_nr_dz(s.trap);
  // The filter runs before the parties are added, so persons of removed parcels never enter
  // s.trap3. A blank filter text leaves all rows.
  if (o.id_dz && !przytnij(o.dz).empty()) filtr_par_id(s, o.dz);
  // Without the window's address list, the project's as the list loads it.
  kit::mem::table adr;
  const kit::mem::table* tadr = d.tadr;
  if (!tadr && sql_do_mem(k.Database, adr, "select id, id_os, id_os2, id_dz, rez1, data, godz from adr order by iddg, id").ok)
    tadr = &adr;
  dodaj_wlascicieli(k, s, o, tadr, zest);
  if (zest) zestawienie_alf(s, o);
  // Tells the caller that no neighbour row is left, even if main parcels are; the run itself still
  // ends normally.
  w.brak_par = s.trap.record_count() == 0;
  s.trap.first();
  s.trap2.first();
  return w;
}

}  // namespace dira
