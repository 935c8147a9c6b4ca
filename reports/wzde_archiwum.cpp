/*
 * Turns current and archived parcels into two sets of temporary Obj rows, an old and a new state,
 * has a handed-in step classify them, and then finishes and prints the lists that step recorded.
 * wzde_archiwum fixes the order: leftovers deleted, states collected, lists classified, unchanged
 * ones dropped, the rest numbered and described, then printed. From the classification on, the
 * functions share two tables of stan_raportu, trap with a row per list and trap2 with the rows of
 * the lists, joined by id. They filter trap2 to one list at a time and move both cursors, so a
 * caller must not count on a position surviving a call.
 */
#include "reports/wzde_archiwum.h"

#include <optional>
#include <set>
#include <vector>

#include "common/geometria_plaska.h"
#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/katalogi.h"
#include "common/konwersje.h"
#include "kit/json/iso8601.h"
#include "kit/report/engine.h"
#include "kit/utf8.h"
#include "model/geometria_obj.h"
#include "model/opcje_wpisy.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/uzytki.h"
#include "reports/opcje_wpisy.h"
#include "reports/wzde_dane.h"

namespace dira {

namespace {

constexpr const char* typ_dzialki = "EGB_DzialkaEwidencyjna";
constexpr const char* typ_punktu = "EGB_PunktGraniczny";

/// A date of an option or attribute text: the basic or extended ISO form; 0 for anything else.
kit::date_time data_z_tekstu(std::string_view t) {
  const auto d = kit::json::parse_iso8601(obetnij_spacje(t));
  return d ? *d : kit::date_time{};
}

// Columns are matched by name, so a source and a target with different layouts work: a column the
// target lacks is dropped. The second bound covers a row holding fewer values than its definition
// has columns.
void kopiuj_kolumny(const kit::db::record& z, kit::db::record& do_) {
  for (size_t i = 0; i < z.def->columns.size() && i < z.v.size(); ++i)
    if (const int j = do_.index_of(z.def->columns[i].name); j >= 0) do_.v[static_cast<size_t>(j)] = z.v[i];
}

/// A copy of a row as a new Obj row of another type (not stored yet).
kit::db::record kopia_obiektu(kit::db::store& db, const kit::db::record& zrodlo, std::string_view typ) {
  auto n = db.new_record("Obj");
  kopiuj_kolumny(zrodlo, n);
  // The copy is to become a row of its own, so it must not keep an id. Its GML id does stay, and
  // original and copy share it from then on; the type tells them apart.
  n.id = 0;
  n["Typ"] = std::string(typ);
  return n;
}

kit::result<int64_t> dodaj(kit::db::store& db, kit::db::record& r) {
  const int64_t id = db.add("Obj", r);
  if (id <= 0) return std::unexpected(kit::error{"Nie udało się zapisać obiektu tymczasowego: " + db.db().last_error()});
  return id;
}

void ustaw_attr(kit::db::record& r, std::string_view nazwa, const std::string& wartosc) {
  // A row without a readable Attr document starts from an empty object, so the value can still be
  // set.
  auto attr = kol_json(r, "Attr");
  if (!attr) attr = kit::json::doc::parse("{}");
  json_ustaw(nazwa, &*attr, kit::value{wartosc});
  r["Attr"] = attr->write();
}

/// Archived boundary points (read once per run, in table order).
struct punkt_archiwalny {
  double x, y;
  std::string gml_id;
};

// The archive is read at the first lookup, not at construction, so a run that never asks for a
// point does not pay for it. The store is held by reference and must outlive the object.
class punkty_archiwum {
 public:
  explicit punkty_archiwum(kit::db::store& db) : m_db(db) {}
  /// The GML id of the first archived boundary point at the vertex; "" when none.
  std::string gml_id_w(double x, double y) {
    // The flag is set before the reading, so an archive without boundary points is not queried
    // again for each vertex.
    if (!m_wczytane) {
      m_wczytane = true;
      auto c = m_db.fill_prepare("ArchObj", "typ=?", {std::string(typ_punktu)}, "id,x,y,gml_id");
      kit::db::record r;
      while (c.fill_one(r)) {
        const auto xs = tablica_obj(r, "X"), ys = tablica_obj(r, "Y");
        // The point itself stands at index 2 of the arrays, so shorter ones hold no position.
        if (xs.size() < 3 || ys.size() < 3) continue;
        m_punkty.push_back({xs[2], ys[2], kol_txt(r, "GML_Id")});
      }
    }
    for (const auto& p : m_punkty)
      if (pkt_rowne(p.x, p.y, x, y)) return p.gml_id;
    return {};
  }

 private:
  kit::db::store& m_db;
  bool m_wczytane = false;
  std::vector<punkt_archiwalny> m_punkty;
};

/// The vertices of a removed parcel's old state that no present boundary point marks follow
/// the archived point at that place to where the point lies now.
void przesun_do_punktow(kit::db::store& db, kit::db::record& n, const punkt_obecny_fn& punkt_obecny,
                        punkty_archiwum& archiwum) {
  // Without the test nothing tells a standing point from a vanished one, so the geometry stays as
  // it is.
  if (!punkt_obecny) return;
  auto xs = tablica_obj(n, "X"), ys = tablica_obj(n, "Y");
  bool zmiana = false;
  for (size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
    const double x = xs[i], y = ys[i];
    // The range is written negated so that a NaN, for which each comparison is false, is skipped
    // too.
    if (!(x > 10 && x < 1e19)) continue;  // headers and part markers
    if (punkt_obecny(x, y)) continue;
    const std::string gml = archiwum.gml_id_w(x, y);
    if (gml.empty()) continue;
    // The GML id links the point's two positions: the archive gives the id found at the old place,
    // Obj the place where that id lies now. If the id is no longer in Obj, the vertex stays put.
    auto obecny = db.retrieve("Obj", "gml_id=?", {gml}, "id,x,y");
    if (!obecny) continue;
    const auto px = tablica_obj(*obecny, "X"), py = tablica_obj(*obecny, "Y");
    if (px.size() < 3 || py.size() < 3) continue;
    xs[i] = px[2];
    ys[i] = py[2];
    zmiana = true;
  }
  // Geometry is written back just when a vertex moved, so an untouched outline keeps its stored
  // form.
  if (zmiana) {
    ustaw_tablice_obj(n, "X", xs);
    ustaw_tablice_obj(n, "Y", ys);
  }
}

/// The removed parcel's old state gets the geometry, the one-third mark and the land-register
/// number of its latest version closed by the removal (other than the one copied).
void z_wersji_usunietej(kit::db::store& db, const kit::db::record& a, kit::db::record& n) {
  // Descending order puts the version that ended last in front. If the parcel has no version
  // besides the copied one, nothing is found and the copy keeps its own data.
  auto r = db.retrieve("ArchObj", "(id<>?) and (gml_id=?) and ((zgml=5) or (zgml=6)) order by koniecwerobiekt desc",
                       {a.id, kol_txt(a, "GML_Id")});
  if (!r) return;
  n["X"] = (*r)["X"];
  n["Y"] = (*r)["Y"];
  const auto attr = kol_json(*r, "Attr");
  const kodek_obj& kod = kodek_obj::schemat_2021();  // "podzial" and "numerKW" are the same in both schemas
  // Only the value "1/3" and a non-empty number are carried over; otherwise the copy keeps what
  // its own version said.
  if (kod.txt(wsk(attr), czlon_rej::podzial) == "1/3") ustaw_attr(n, kod.nazwa(czlon_rej::podzial), "1/3");
  if (const std::string kw = kod.txt(wsk(attr), czlon_rej::numer_kw); !kw.empty())
    ustaw_attr(n, kod.nazwa(czlon_rej::numer_kw), kw);
}

/// The old state of one archived version; false when the GML id has one already.
kit::result<bool> dodaj_stan_dot(kit::db::store& db, const kit::db::record& a, const punkt_obecny_fn& punkt_obecny,
                                 punkty_archiwum& archiwum) {
  const std::string gml = kol_txt(a, "GML_Id");
  // zbierz_stan_dot passes versions in ascending order of their end, so this check makes the
  // earliest qualifying one win: if versions ended in 2020 and 2022 both differ from the present,
  // only the 2020 one is stored.
  if (db.retrieve("Obj", "(gml_id=?) and (typ=?) and (ifnull(dira,0)=?)", {gml, std::string(typ_stan_dot), int64_t{0}},
                  "id"))
    return false;
  auto n = kopia_obiektu(db, a, typ_stan_dot);
  ustaw_attr(n, "koniecWersjaObiekt", "");
  // For a living parcel the outline and land-register number are today's, while the other
  // attributes, such as the area, stay those of the archived version.
  if (auto obecna = db.retrieve("Obj", "(gml_id=?) and (ifnull(dira,0)=?)", {gml, int64_t{0}}, "id,attr,x,y")) {
    n["X"] = (*obecna)["X"];
    n["Y"] = (*obecna)["Y"];
    const auto attr = kol_json(*obecna, "Attr");
    if (const std::string kw = json_txt(kodek_obj::schemat_2021().nazwa(czlon_rej::numer_kw), wsk(attr)); !kw.empty())
      ustaw_attr(n, kodek_obj::schemat_2021().nazwa(czlon_rej::numer_kw), kw);
  } else {
    // The geometry must be taken over first, because the next call moves the vertices n holds by
    // then; the other way round the moved vertices would be overwritten.
    z_wersji_usunietej(db, a, n);
    przesun_do_punktow(db, n, punkt_obecny, archiwum);
  }
  auto id = dodaj(db, n);
  if (!id) return std::unexpected(id.error());
  return true;
}

/// Removes the temporary objects when it goes, however the run ends.
struct sprzatanie {
  kit::db::store& db;
  ~sprzatanie() { usun_stany_tymczasowe(db); }
};

bool ma(const kit::mem::table& t, std::string_view kol) { return t.active() && t.find_field(kol) >= 0; }
// A missing column or a closed table reads as an empty text, so the functions below also work on
// tables laid out without some of the columns.
std::string kol(const kit::mem::table& t, std::string_view k) { return ma(t, k) ? t.as_text(k) : std::string(); }

// Takes off the separator left by building a list: "12/1, 12/2, " becomes "12/1, 12/2". An empty
// text stays empty.
std::string bez_dwoch_ostatnich(std::string s) {
  if (s.size() >= 2) s.resize(s.size() - 2);
  else s.clear();
  return s;
}

}  // namespace

kit::date_time data_od_wzde_arch(const magazyn_opcji& m, kit::date_time teraz) {
  kit::date_time d;
  if (const std::string t = m.czytaj(opc::rap_wzde_arch_data_od); !t.empty()) d = data_z_tekstu(t);
  if (!kit::json::no_date(d)) return d;
  std::string imp = m.czytaj(opc::data_imp);
  // wytnij_token cuts the piece out of its argument, hence the local copy of the option.
  d = data_z_tekstu(wytnij_token(imp, ';'));
  // An empty or unreadable import date has a day count of 0, fails this test and gives way to the
  // present moment.
  return d.days > 100 ? d : teraz;
}

opcje_wzde_arch czytaj_opcje_wzde_arch(const magazyn_opcji& m, kit::date_time teraz) {
  opcje_wzde_arch o;
  o.przejsc = m.czytaj(opc::rap_wzde_przejsc);
  o.przejsc1m = m.czytaj(opc::rap_wzde_przejsc1m);
  o.kw_dok_wl = m.czytaj(opc::rap_wzde_kw_dok_wl);
  o.idd2 = m.czytaj(opc::rap_wzde_idd2);
  o.takiesame = m.czytaj(opc::rap_wzde_takiesame);
  o.takiesame1m = m.czytaj(opc::rap_wzde_takiesame1m);
  o.dir_pdf = m.czytaj(opc::rap_wzde_exp_pdf_dir);
  o.exp_pdf = m.czytaj(opc::rap_wzde_exp_pdf_chk);
  o.czulosc = txt_float(m.czytaj(opc::rap_wzde_czulosc));
  // The date comes back resolved, not as stored. Once zapisz_opcje_wzde_arch has written it, it is
  // found as the project option, and the import date is no longer consulted.
  o.data_od = data_od_wzde_arch(m, teraz);
  return o;
}

std::string zapisz_opcje_wzde_arch(magazyn_opcji& m, const opcje_wzde_arch& o) {
  // This option is saved apart from the group below and first; if that fails, the project's
  // options have not been touched yet.
  if (m.czytaj(opc::rap_wzde_kw_dok_wl) != o.kw_dok_wl)
    if (auto u = m.ustaw(opc::rap_wzde_kw_dok_wl, o.kw_dok_wl); !u) return blad_zapisu_opcji(u);
  const auto w = m.razem(miejsce_opcji::projekt, [&] {
    m.ustaw(opc::rap_wzde_przejsc, o.przejsc);
    m.ustaw(opc::rap_wzde_przejsc1m, o.przejsc1m);
    m.ustaw(opc::rap_wzde_idd2, o.idd2);
    m.ustaw(opc::rap_wzde_takiesame, o.takiesame);
    m.ustaw(opc::rap_wzde_takiesame1m, o.takiesame1m);
    m.ustaw(opc::rap_wzde_exp_pdf_dir, o.dir_pdf);
    m.ustaw(opc::rap_wzde_exp_pdf_chk, o.exp_pdf);
    m.ustaw(opc::rap_wzde_arch_data_od, kit::json::format_iso8601(o.data_od, kit::json::iso_form::basic));
    m.ustaw(opc::rap_wzde_czulosc, liczba_txt(o.czulosc, 2));
  });
  return w ? std::string() : blad_zapisu_opcji(w);
}

bool usun_stany_tymczasowe(kit::db::store& db) {
  bool ok = true;
  // The statement stands left of the && so that it runs even after an earlier one failed; with the
  // operands swapped, the first failure would keep the remaining types from being deleted.
  for (const char* typ : {typ_stan_dot, typ_stan_nowy, typ_stan_przejsc})
    ok = db.execute("delete from obj where typ=?", {std::string(typ)}) && ok;
  return ok;
}

kit::result<int> zbierz_stan_nowy(kit::db::store& db, kit::date_time data_od) {
  // The ids first: the copies go into the table being read.
  std::vector<int64_t> ids;
  {
    auto c = db.fill_prepare("Obj", "(typ=?) and (ifnull(dira,0)=?)", {std::string(typ_dzialki), int64_t{0}}, "id,attr");
    if (!c.valid()) return std::unexpected(kit::error{db.db().last_error()});
    kit::db::record r;
    while (c.fill_one(r)) {
      const auto attr = kol_json(r, "Attr");
      // A parcel without a readable start date yields day 0 and so is not taken as changed.
      if (data_z_tekstu(json_txt(kodek_obj::wspolna(czlon_rej::start_wersji), wsk(attr))).days > data_od.days) ids.push_back(r.id);
    }
  }
  int ile = 0;
  for (int64_t id : ids) {
    auto r = db.retrieve("Obj", id);
    if (!r) continue;
    auto n = kopia_obiektu(db, *r, typ_stan_nowy);
    // On a failure the copies stored so far remain in Obj; within a run the cleanup object of
    // wzde_archiwum removes them.
    if (auto w = dodaj(db, n); !w) return std::unexpected(w.error());
    ++ile;
  }
  return ile;
}

kit::result<int> zbierz_stan_dot(kit::db::store& db, bool tolerancja_1m, const punkt_obecny_fn& punkt_obecny) {
  // The ascending order is part of the result, since dodaj_stan_dot keeps the first version it is
  // given for a GML id. Only the keys are listed here; the full row is fetched in the loop.
  const auto wersje = db.execute_list(
      "select id, gml_id, zgml from archobj where (typ=?) and ((zgml=0) or (zgml=5) or (zgml=6)) order by "
      "koniecwerobiekt asc",
      {std::string(typ_dzialki)});
  if (!wersje) return std::unexpected(kit::error{db.db().last_error()});
  punkty_archiwum archiwum(db);
  int ile = 0;
  for (const auto& w : wersje->rows) {
    const auto* id = std::get_if<int64_t>(&w[0]);
    if (!id) continue;
    auto a = db.retrieve("ArchObj", "(id=?)", {*id});
    if (!a) continue;
    const auto c = db.retrieve("Obj", "(gml_id=?) and (typ=?) and (ifnull(dira,0)=?)",
                               {kol_txt(*a, "GML_Id"), std::string(typ_dzialki), int64_t{0}}, "id,attr");
    // No live parcel with this GML id means it was removed, and its version counts without any
    // comparison.
    bool kwalifikuje = !c;
    if (c) {
      const auto aa = kol_json(*a, "Attr"), ca = kol_json(*c, "Attr");
      // A version equal to the present is passed over, not the whole parcel: with areas of 500 and
      // then 520 in the archive, 500 now and the same land-use classes, the second version becomes
      // the old state.
      kwalifikuje = dz_rozne_pow_klu(wsk(aa), wsk(ca), tolerancja_1m);
    }
    if (!kwalifikuje) continue;
    auto d = dodaj_stan_dot(db, *a, punkt_obecny, archiwum);
    if (!d) return std::unexpected(d.error());
    if (*d) ++ile;
  }
  return ile;
}

kit::result<void> wzde_archiwum(const kontekst& k, stan_raportu& s, const opcje_wzde_arch& o,
                                const punkt_obecny_fn& punkt_obecny, const kroki_wzde_arch& kroki) {
  if (!k.Database) return std::unexpected(kit::error{"Brak otwartego projektu."});
  kit::db::store& db = *k.Database;
  // Leftovers would do more than add rows: an old-state copy from an earlier run would make
  // dodaj_stan_dot skip that parcel.
  usun_stany_tymczasowe(db);
  // Created before anything is collected, so it covers each return below as well as an exception.
  // It acts after the printing step, which therefore still finds the temporary objects in place.
  sprzatanie po_biegu{db};
  // The variables would put the prefix a second time before the full identifiers of this list.
  s.wzde_idd2 = false;
  s.drukuj_wyrownanie = false;
  s.trap4_wyrownanie = false;
  if (auto n = zbierz_stan_nowy(db, o.data_od); !n) return std::unexpected(n.error());
  if (auto d = zbierz_stan_dot(db, o.takiesame1m, punkt_obecny); !d) return std::unexpected(d.error());
  if (kroki.szukaj_powiazan) kroki.szukaj_powiazan();
  if (s.trap.active() && s.trap2.active()) {
    // Dropping comes before numbering, so the lists removed here leave no gaps in the numbers.
    if (o.takiesame) usun_bez_zmian(s);
    numeruj_wykazy(s);
    opisy_wykazow(k, s);
    s.trap2.first();
  }
  if (kroki.przed_drukiem) kroki.przed_drukiem();
  if (kroki.drukuj) kroki.drukuj();
  return {};
}

void usun_bez_zmian(stan_raportu& s, const std::function<void()>& krok) {
  auto& t = s.trap;
  auto& t2 = s.trap2;
  static const std::pair<const char*, const char*> pary[] = {
      {"ofu", "ofu2"}, {"ozu", "ozu2"}, {"ozk", "ozk2"}, {"pew", "pew2"}, {"kl_pew", "kl_pew2"}};
  // The ids are gathered first and the rows removed afterwards, so the walk over trap does not
  // lose its place.
  std::vector<int64_t> bez_zmian;
  for (t.first(); !t.eof() && t.record_count() > 0; t.next()) {
    const int64_t id = t.as_int("id");
    filtruj_liste(t2, id);
    bool zmiana = false;
    for (; !t2.eof() && t2.record_count() > 0 && !zmiana; t2.next())
      for (const auto& [a, b] : pary)
        if (kol(t2, a) != kol(t2, b)) zmiana = true;
    if (!zmiana) bez_zmian.push_back(id);
    if (t.rec_no() % 10 == 0 && krok) krok();
  }
  // With the filter of the last list still on, locate would miss the rows of the other lists.
  bez_filtra_list(t2);
  for (int64_t id : bez_zmian) {
    if (t.locate("id", {kit::value{id}})) t.remove();
    while (t2.locate("id", {kit::value{id}})) t2.remove();
  }
  t.first();
}

void numeruj_wykazy(stan_raportu& s) {
  auto& t = s.trap;
  auto& t2 = s.trap2;
  bez_filtra_list(t2);
  int nr = 0;
  for (t.first(); !t.eof() && t.record_count() > 0; t.next()) {
    filtruj_liste(t2, t.as_int("id"));
    // The number is counted before the check for rows, so a list without rows uses one up: if the
    // second of three is empty, the others get 1 and 3.
    ++nr;
    if (t2.record_count() == 0) continue;
    t2.edit();
    t2.set("lp", std::to_string(nr));
    t2.post();
  }
}

void opisy_wykazow(const kontekst& k, stan_raportu& s) {
  auto& t = s.trap;
  auto& t2 = s.trap2;
  for (t.first(); !t.eof() && t.record_count() > 0; t.next()) {
    filtruj_liste(t2, t.as_int("id"));
    // Two passes are needed, as each row gets the text of the whole list. New parcels 12/1 and
    // 12/2 with areas 0.05 and 0.07 give "12/1, 12/2" and "12/1 o pow. 0.05, 12/2 o pow. 0.07".
    std::string dot, nowe, nowe_pow;
    for (t2.first(); !t2.eof() && t2.record_count() > 0; t2.next()) {
      if (const std::string idd = kol(t2, "idd"); !idd.empty()) dot += id_dz_czesc(idd, czesc_id::numer, k.ar_map) + ", ";
      if (const std::string nr = kol(t2, "nr_dz"); !nr.empty()) {
        nowe += nr + ", ";
        nowe_pow += nr + " o pow. " + kol(t2, "pew2") + ", ";
      }
    }
    dot = bez_dwoch_ostatnich(dot);
    nowe = bez_dwoch_ostatnich(nowe);
    nowe_pow = bez_dwoch_ostatnich(nowe_pow);
    // Also takes the cursor back from the end of the first pass, so that the texts read next come
    // from the list's first row.
    if (!t2.first()) continue;
    const std::string kw = kol(t2, "kw"), idd = kol(t2, "idd");
    for (; !t2.eof(); t2.next()) {
      t2.edit();
      t2.set("kw_all", kw);
      t2.set("idd_all", idd);
      t2.set("dz_dot", dot);
      t2.set("dz_nowe", nowe);
      t2.set("dz_nowe_pow", nowe_pow);
      t2.post();
    }
  }
  bez_filtra_list(t2);
}

std::string kw_wykazu(kit::mem::table& trap2) {
  if (trap2.record_count() == 0) return {};
  if (std::string kw = kol(trap2, "kw"); !kw.empty()) return kw;
  // The search moves the cursor, so the caller's position is kept and put back.
  const auto zakladka = trap2.get_bookmark();
  std::string kw;
  for (trap2.first(); !trap2.eof() && kw.empty(); trap2.next()) kw = kol(trap2, "kw");
  trap2.go_to(zakladka);
  return kw;
}

void dodaj_sort_do_trap2(stan_raportu& s, int wersja) {
  auto& t = s.trap;
  auto& t2 = s.trap2;
  int nr = 0;
  for (t.first(); !t.eof() && t.record_count() > 0; t.next()) {
    filtruj_liste(t2, t.as_int("id"));
    // Read before the rows are changed; when no row of the list has a number, the column is set to
    // an empty text.
    const std::string kw = wersja == 2 ? kw_wykazu(t2) : std::string();
    for (t2.first(); !t2.eof() && t2.record_count() > 0; t2.next()) {
      t2.edit();
      t2.set("sort", int64_t{++nr});
      if (wersja == 2) t2.set("kw", kw);
      t2.post();
    }
  }
  bez_filtra_list(t2);
}

std::filesystem::path plik_pdf_wykazu(const kontekst& k, const std::filesystem::path& katalog,
                                      const kit::mem::table& trap) {
  // Parcel numbers such as 12/1 contain a slash, which would split the name into folders, so the
  // name is cleaned before it is joined to the folder.
  const std::string nazwa =
      kol(trap, "kw") + "_dz_" + id_dz_czesc(kol(trap, "idd"), czesc_id::numer, k.ar_map);
  return katalog / (plik_nazwa_czysta(nazwa, true) + ".pdf");
}

std::string idd_atlasu(const kontekst& k, const kit::mem::table& trap, std::string_view nr_dz_pierwszego) {
  const std::string idd = kol(trap, "idd");
  // The word may stand anywhere in the description, in either case. A merger of parcel 45 into
  // 50/1 is then kept under the prefix of 45 with the number 50/1.
  if (kit::ascii_lower(kol(trap, "typ_zmiany")).find("scalenie") != std::string::npos)
    return id_dz_czesc(idd, czesc_id::prefiks, k.ar_map) + id_dz_czesc(nr_dz_pierwszego, czesc_id::numer, k.ar_map);
  return idd;
}

void utworz_tatlas(kit::mem::table& tatlas) {
  using kit::mem::ftype;
  // The old index and column definitions go before the new ones are set, so the function can be
  // called again on a table already in use.
  tatlas.close();
  tatlas.set_index_name("");
  tatlas.clear_definitions();
  tatlas.define({{"id", ftype::autoinc}, {"idd", ftype::text, 80}, {"raport", ftype::memo}}, {{"idd", "idd"}});
  tatlas.create();
}

std::filesystem::path katalog_pdf_wykazow(const opcje_wzde_arch& o) {
  if (!o.exp_pdf || o.dir_pdf.empty()) return {};
  std::error_code ec;
  const std::filesystem::path p(o.dir_pdf);
  // The variant with an error code is used so that a path that cannot be examined counts as no
  // folder instead of throwing.
  return std::filesystem::is_directory(p, ec) ? p : std::filesystem::path();
}

int drukuj_wykazy(const kontekst& k, stan_raportu& s, const druk_wykazow& d, kit::report::prepared_document& suma) {
  auto& t = s.trap;
  auto& t2 = s.trap2;
  suma.clear();
  // The progress maximum is the count divided by this step: 25 lists without a map give 2, reached
  // by the steps at lists 10 and 20.
  const int krok = d.mapa_w_szablonie ? 1 : 10;
  const int ile = t.active() ? t.record_count() : 0;
  int wydrukowane = 0;
  s.trap4_wyrownanie = false;
  if (d.wersja == 0) {
    std::set<std::filesystem::path> pliki;
    utworz_tatlas(s.tatlas);
    if (d.postep_start) d.postep_start("", ile / krok, d.mapa_w_szablonie);
    for (t.first(); t.active() && !t.eof() && ile > 0; t.next()) {
      const int nr = t.rec_no();
      if ((krok == 1 || nr % krok == 0) && d.postep_krok)
        d.postep_krok("Tworzenie raportu (" + std::to_string(nr) + "/" + std::to_string(ile) + ")");
      // The filter must be set before the template is prepared, because przygotuj works on the
      // tables as they stand.
      filtruj_liste(t2, t.as_int("id"));
      kit::report::prepared_document jeden;
      if (d.przygotuj) d.przygotuj(jeden);
      s.tatlas.append();
      const bool wiersze = t2.first();
      s.tatlas.set("idd", idd_atlasu(k, t, wiersze ? kol(t2, "nr_dz") : std::string()));
      s.tatlas.set("raport", jeden.save());
      s.tatlas.post();
      if (!d.katalog_pdf.empty() && d.zapisz_pdf) {
        // Parcels of one number and land-register number in two precincts must not share a file.
        std::filesystem::path plik = plik_pdf_wykazu(k, d.katalog_pdf, t);
        const std::filesystem::path rdzen = plik.parent_path() / plik.stem();
        // The insert both tests and reserves the name: a second list with the name "A_dz_12.pdf"
        // gets "A_dz_12_2.pdf", a third "A_dz_12_3.pdf".
        for (int n = 2; !pliki.insert(plik).second; ++n) plik = rdzen.string() + "_" + std::to_string(n) + ".pdf";
        d.zapisz_pdf(jeden, plik);
      }
      suma.append(jeden);
      ++wydrukowane;
      // The stop is offered (and heard) only where every list moves the progress.
      if (krok == 1 && d.przerwano && d.przerwano()) break;
    }
  } else {
    if (d.postep_start) d.postep_start("Tworzenie raportu ...", 0, false);
    dodaj_sort_do_trap2(s, d.wersja);
    // One report covers all lists here, so the filter must be off and the order must come from the
    // numbers just written to "sort".
    bez_filtra_list(t2);
    if (t2.active()) {
      t2.set_index_fields("sort");
      t2.first();
    }
    if (d.przygotuj) d.przygotuj(suma);
    // The index is taken off again, so trap2 does not stay ordered by "sort" for later users.
    if (t2.active()) t2.set_index_fields("");
    wydrukowane = ile;
  }
  if (d.postep_koniec) d.postep_koniec();
  return wydrukowane;
}

}  // namespace dira
