/*
 * Builds working-file rows from the transactions and valuations of a project. Starting from each
 * such object, the code follows the identifiers it holds to documents and properties, and from a
 * property to its premises, buildings and parcels, packing them into one nested JSON attribute.
 * While the elements are walked, a shared builder collects the map location and the precinct, so
 * these columns can be filled only after the last property. A valuation goes down the same path as
 * a transaction and is then adjusted. Reading and writing are separate: the rows are complete in
 * memory before the import hands them over to be stored.
 */
#include "price_register/import_transakcji.h"

#include <cmath>
#include <string>
#include <utility>

#include "common/konwersje.h"
#include "kit/json/doc.h"
#include "kit/utf8.h"
#include "model/adresy.h"
#include "model/dzialki.h"
#include "model/geometria_obj.h"
#include "model/rejestr.h"
#include "model/rekordy_rcn.h"
#include "price_register/zapis_transakcji.h"

namespace dira {

namespace {

constexpr std::string_view pola_obiektu = "id,typ,gml_id,attr,links,x,y";

kit::error blad_projektu(kit::db::store& db) {
  return kit::error{"Błąd odczytu transakcji z projektu: " + db.db().last_error(), 1};
}

// Element texts are kept at most 250 characters long, as the list's columns hold them.
std::string do_250(std::string s) {
  kit::utf8_cut(s, 250);
  return s;
}

/// The objects named by GML identifier, found among all objects of the project in one query,
/// in the project's order.
kit::result<std::vector<kit::db::record>> obiekty(kit::db::store& db, const std::vector<std::string>& gml_id) {
  // An identifier with no object is simply absent from the result, and one listed twice yields its
  // object once. The order is that of the project's ids, not of the list, which decides what
  // counts as the first document or the first element.
  std::vector<kit::db::record> out;
  if (gml_id.empty()) return out;
  std::string where = "gml_id in (";
  kit::db::params p;
  for (size_t i = 0; i < gml_id.size(); ++i) {
    where += i ? ",?" : "?";
    p.emplace_back(gml_id[i]);
  }
  where += ") order by id";
  auto c = db.fill_prepare("Obj", where, p, pola_obiektu);
  if (!c.valid()) return std::unexpected(blad_projektu(db));
  for (kit::db::record r; c.fill_one(r);) out.push_back(r);
  return out;
}

/// One transaction being built: its location and its precinct from its elements.
struct budowa {
  // x doubles as the "location found" flag: below 1 means none yet, and a transaction whose
  // elements have no usable coordinates keeps 0, 0.
  double x = 0, y = 0;
  teryt_transakcji teryt;

  // The vertex mean of the object's own coordinates (the kind and the part markers left out),
  // while the transaction has no location yet.
  void polozenie(const kit::db::record& o) {
    // The first element with usable coordinates wins, so the order of the calls sets the priority:
    // premises, then buildings, then parcels, and an earlier property before a later one.
    if (x >= 1) return;
    const auto xs = tablica_obj(o, "X"), ys = tablica_obj(o, "Y");
    double sx = 0, sy = 0;
    int n = 0;
    // The test looks at x alone and skips the y beside it. Vertices (100, 200), (104, 200) and
    // (104, 210) average to 102.67 and 203.33, stored as 103 and 203.
    for (size_t i = 0; i < xs.size() && i < ys.size(); ++i)
      if (xs[i] > 10 && xs[i] < 1e19) {
        sx += xs[i];
        sy += ys[i];
        ++n;
      }
    if (n == 0) return;
    x = std::round(sx / n);
    y = std::round(sy / n);
  }
};

/// The outline's area of a building in whole square metres, 0 without an outline.
int64_t pole_obrysu(const kit::db::record& o, const std::string& klasa_budynku) {
  // Fewer than three entries cannot make an outline, so the shape is not built for them; objects
  // of another class give 0 as well.
  if (kol_txt(o, "Typ") != klasa_budynku || tablica_obj(o, "X").size() <= 2) return 0;
  const auto s = obj_to_shp(o);
  return s ? static_cast<int64_t>(std::llround(s->area())) : 0;
}

// Turns one decoded transaction or valuation into a row. It keeps references to the context, its
// database and its codec, so it must not outlive them, and the constructor dereferences Database,
// which callers check for null first.
class czytanie {
 public:
  czytanie(const kontekst& k, bool pelne) : m_k(k), m_db(*k.Database), m_g(kodek(k)), m_m2(k), m_pelne(pelne) {
    // Areas in square metres whatever the user reads them in: a working file is shared.
    m_m2.opcje_usera.metry = true;
  }

  /// The row of one transaction, none when it has no property found.
  kit::result<std::optional<kit::db::record>> transakcja(const rcn_transakcja_rek& t, const kit::db::store& plik) {
    // An empty optional means "skip this one", while an error ends the whole read. Missing
    // documents are no reason to skip: the row then has an empty "d" and no date from them.
    auto nieruchomosci = obiekty(m_db, t.nieruchomosci);
    if (!nieruchomosci) return std::unexpected(nieruchomosci.error());
    if (nieruchomosci->empty()) return std::optional<kit::db::record>{};
    auto dokumenty = obiekty(m_db, t.dokumenty);
    if (!dokumenty) return std::unexpected(dokumenty.error());

    budowa b;
    auto d = kit::json::doc::array();
    kit::date_time data;
    for (const auto& w : *dokumenty) {
      const auto dok = czytaj_rcn<rcn_dokument_rek>(m_g, w);
      // The array is still empty only for the first document, so the row's date is that document's
      // or none; a later document does not stand in for an unreadable first date. The push at the
      // end of the loop body keeps this test right.
      if (d.root().size() == 0) data = txt_data_iso(dok.data);
      auto o = kit::json::doc::object();
      o.root().set_text("oz", do_250(dok.oznaczenie));
      o.root().set_text("tw", do_250(dok.tworca));
      o.root().set_text("da", do_250(dok.data));
      if (m_pelne) {
        dodaj(o.root(), "ro", dok.rodzaj);
        dodaj(o.root(), "sy", do_250(dok.sygnatura));
        dodaj(o.root(), "op", dok.opis);
      }
      d.root().push_back(o.root());
    }
    auto n = kit::json::doc::array();
    for (const auto& w : *nieruchomosci) {
      // Besides returning the property's JSON, the call adds to b; Teryt, X and Y below must
      // therefore be read after this loop.
      auto o = nieruchomosc(czytaj_rcn<rcn_nieruchomosc_rek>(m_g, w), b);
      if (!o) return std::unexpected(o.error());
      n.root().push_back(o->root());
    }

    auto attr = kit::json::doc::object();
    auto a = attr.root();
    a.set("d", d.root());
    a.set("n", n.root());
    // set_text writes the key even for an empty value, whereas dodaj leaves the key out, so the
    // basic keys are present in each transaction's row.
    a.set_text("rt", t.rodzaj);
    a.set_text("rr", t.rynek);
    a.set_text("ss", t.sprzedajacy);
    a.set_text("sk", t.kupujacy);
    a.set_text("ce", t.cena);
    a.set_text("va", t.vat);
    if (m_pelne) {
      dodaj(a, "du", t.data_umowy);
      dodaj(a, "rp", t.prawo);
      dodaj(a, "ud", t.udzial);
      dodaj(a, "sv", t.stawka_vat);
    }

    auto r = plik.new_record("ObjRCN");
    r["TId"] = t.oznaczenie;
    // The identifier stands in when the object has no GML identifier, so the column is not left
    // empty on that account.
    r["GML_id"] = t.gml_id.empty() ? t.oznaczenie : t.gml_id;
    if (data.days > 0) r["Data"] = data;
    r["Attr"] = attr.write();
    r["Teryt"] = b.teryt.teryt();
    r["X"] = b.x;
    r["Y"] = b.y;
    r["Tag"] = int64_t{0};
    return std::optional<kit::db::record>{std::move(r)};
  }

  /// The row of one valuation, none when it has no property found.
  kit::result<std::optional<kit::db::record>> wycena(const rcn_wycena_rek& w, const kit::db::store& plik) {
    // Only the four members a valuation shares with a transaction are filled; the rest keep their
    // defaults, and the keys they produce are removed or replaced below.
    rcn_transakcja_rek t;
    t.gml_id = w.gml_id;
    t.oznaczenie = w.oznaczenie;
    t.nieruchomosci = w.nieruchomosci;
    t.dokumenty = w.dokumenty;
    auto r = transakcja(t, plik);
    // Passes on both outcomes without a row, an error and a valuation with no property found,
    // before the row is dereferenced.
    if (!r || !*r) return r;
    auto& rek = **r;
    auto attr = kit::json::doc::parse(kit::to_text(rek["Attr"]));
    if (!attr) return std::optional<kit::db::record>{};
    auto a = attr->root();
    // These codes belong to a sale and would otherwise stay in the row as blank keys. "ce" is not
    // removed because it is overwritten with the valuation's value.
    for (const char* k : {"rt", "rr", "ss", "sk", "va"}) a.remove(k);
    a.set_int("w", 1);
    a.set_text("ce", w.wartosc);
    dodaj(a, "cw", w.cel);
    dodaj(a, "pd", w.podejscie);
    dodaj(a, "rw", w.rodzaj_wartosci);
    dodaj(a, "ds", w.data_stanu);
    rek["Attr"] = attr->write();
    // The valuation's own date replaces the one taken from the first document; when it cannot be
    // read, the document's date stays.
    if (const auto d = txt_data_iso(w.data); d.days > 0) rek["Data"] = d;
    return r;
  }

 private:
  static void dodaj(kit::json::node o, const char* klucz, const std::string& v) {
    if (!v.empty()) o.set_text(klucz, v);
  }
  static void dodaj(kit::json::node o, const char* klucz, const std::vector<std::string>& v) {
    if (v.empty()) return;
    auto t = kit::json::doc::array();
    for (const auto& e : v) t.root().push_back_text(e);
    o.set(klucz, t.root());
  }

  // Joins the linked addresses that give a text. The address written on the element itself is used
  // only when none of them does.
  std::string adres(const rcn_element_rek& e) {
    std::string out;
    for (const auto& id : e.adresy) {
      const auto linia = adres_podmiotu(m_k, id, {}, nullptr);
      if (linia.empty()) continue;
      if (!out.empty()) out += ", ";
      out += linia;
    }
    if (out.empty()) out = adres_txt(m_k, e.ulica, e.numer, {}, {}, e.miejscowosc, {}, {}, {});
    return out;
  }

  // Writes the keys that premises, buildings and parcels have in common, so a change here reaches
  // all three lists.
  void wspolne(kit::json::node o, const rcn_element_rek& e) {
    o.set_text("ce", do_250(e.cena));
    o.set_text("va", do_250(e.vat));
    o.set_text("di", e.informacje);
    o.set_text("ad", do_250(adres(e)));
    if (!m_pelne) return;
    dodaj(o, "wa", do_250(e.wartosc));
    dodaj(o, "sv", do_250(e.stawka_vat));
    // The linked addresses alone (the place written on the element apart), and the parts of
    // the first one that names a street or a town.
    std::string linki;
    adres_czesci pierwszy;
    for (const auto& id : e.adresy) {
      // Declared inside the loop so that parts of one address cannot leak into the next.
      adres_czesci c;
      const auto linia = adres_podmiotu(m_k, id, {}, nullptr, &c);
      if (linia.empty()) continue;
      if (!linki.empty()) linki += ", ";
      linki += linia;
      // Later addresses do not overwrite the choice. If the first link has neither street nor town
      // and the second has a town, the second supplies the postal parts, although both texts may
      // stand in "al".
      if (pierwszy.ulica.empty() && pierwszy.msc.empty() && (!c.ulica.empty() || !c.msc.empty())) pierwszy = c;
    }
    dodaj(o, "al", do_250(linki));
    dodaj(o, "ak", pierwszy.kod);
    dodaj(o, "am", pierwszy.msc);
    dodaj(o, "au", pierwszy.ulica);
    dodaj(o, "an", pierwszy.nr);
    dodaj(o, "wm", e.miejscowosc);
    dodaj(o, "wu", e.ulica);
    dodaj(o, "wn", e.numer);
  }

  // An empty area counts as 0 without going through the unit conversion. The context used is the
  // copy set to square metres, not the user's own.
  std::string m2(const std::string& pole, const std::string& jednostka) const {
    return liczba_txt(pole.empty() ? 0.0 : pow_liczba(m_m2, pole, {}, jednostka), 4);
  }

  // Packs one property with its elements and feeds their identifiers and coordinates to b. The
  // three lists are fetched and checked before the first element is packed, so a failed query
  // leaves b untouched by this property.
  kit::result<kit::json::doc> nieruchomosc(const rcn_nieruchomosc_rek& n, budowa& b) {
    auto o = kit::json::doc::object();
    auto r = o.root();
    r.set_text("ro", do_250(n.rodzaj));
    r.set_text("rp", do_250(n.prawo));
    r.set_text("ud", do_250(n.udzial));
    r.set_int("pp", n.pole.empty() ? 0 : std::llround(pow_liczba(m_m2, n.pole, {}, n.pole_uom)));
    r.set_text("op", n.opis);
    r.set_text("ce", do_250(n.cena));
    r.set_text("va", do_250(n.vat));
    if (m_pelne) {
      dodaj(r, "ug", n.uzytek);
      dodaj(r, "ob", n.obciazenia);
      dodaj(r, "os", n.szczegoly_obciazenia);
    }

    auto lokale = obiekty(m_db, n.lokale);
    auto budynki = obiekty(m_db, n.budynki);
    auto dzialki = obiekty(m_db, n.dzialki);
    if (!lokale) return std::unexpected(lokale.error());
    if (!budynki) return std::unexpected(budynki.error());
    if (!dzialki) return std::unexpected(dzialki.error());

    auto ld = kit::json::doc::array(), bd = kit::json::doc::array(), dd = kit::json::doc::array();
    for (const auto& w : *lokale) {
      const auto l = czytaj_rcn<rcn_lokal_rek>(m_g, w);
      auto e = kit::json::doc::object();
      auto x = e.root();
      x.set_text("id", do_250(l.id_lokalu));
      x.set_text("fu", do_250(l.funkcja));
      x.set_text("li", do_250(l.liczba_izb));
      x.set_text("nk", do_250(l.kondygnacja));
      // Usable areas of premises and buildings are taken as written, with no unit conversion,
      // unlike those of properties and parcels.
      x.set_text("pp", liczba_txt(txt_float(l.pow_uzytkowa), 2));
      x.set_text("pn", do_250(l.pow_przynalezna));
      wspolne(x, l);
      if (m_pelne) {
        dodaj(x, "rl", l.rodzaj);
        dodaj(x, "in", l.instalacje);
      }
      ld.root().push_back(x);
      b.teryt.zaproponuj(l.id_lokalu);
      b.polozenie(w);
    }
    const auto& klasa_budynku = klasa_rcn_nazwa(klasa_rcn::budynek, m_g);
    for (const auto& w : *budynki) {
      const auto bu = czytaj_rcn<rcn_budynek_rek>(m_g, w);
      const auto obrys = pole_obrysu(w, klasa_budynku);
      b.polozenie(w);
      auto e = kit::json::doc::object();
      auto x = e.root();
      x.set_text("id", do_250(bu.id_budynku));
      x.set_text("rb", do_250(bu.rodzaj));
      // The words of a 2015 function code kept beside it: the file does not know its schema.
      if (!bu.funkcja_opis.empty()) x.set_text("rf", do_250(bu.funkcja_opis));
      x.set_text("pp", liczba_txt(txt_float(bu.pow_uzytkowa), 2));
      wspolne(x, bu);
      if (m_pelne) {
        dodaj(x, "fi", bu.inne_funkcje_opis);
        dodaj(x, "ui", bu.uzbrojenie);
      }
      // In a building "pz" is the outline's area, while in a parcel the same key holds the plan
      // purpose; a reader must know which list it is in.
      x.set_text("pz", std::to_string(obrys));
      bd.root().push_back(x);
      b.teryt.zaproponuj(bu.id_budynku);
    }
    for (const auto& w : *dzialki) {
      const auto dz = czytaj_rcn<rcn_dzialka_rek>(m_g, w);
      auto e = kit::json::doc::object();
      auto x = e.root();
      x.set_text("id", do_250(dz.id_dzialki));
      // Every plan purpose: a 2015 file repeats the element for each.
      std::string pz;
      // Purposes "MN" and "U" become "MN, U"; the single field serves when the list gives no text.
      for (const auto& p : dz.przeznaczenia) pz += (pz.empty() ? "" : ", ") + p;
      x.set_text("pz", do_250(pz.empty() ? dz.przeznaczenie : pz));
      x.set_text("pp", m2(dz.pole, dz.pole_uom));
      x.set_text("su", do_250(dz.sposob));
      wspolne(x, dz);
      if (m_pelne) {
        dodaj(x, "ui", dz.uzbrojenie);
        dodaj(x, "um", dz.uzbrojenie_mozliwe);
      }
      dd.root().push_back(x);
      b.teryt.zaproponuj(dz.id_dzialki);
      b.polozenie(w);
    }
    r.set("d", dd.root());
    r.set("b", bd.root());
    r.set("l", ld.root());
    return o;
  }

  const kontekst& m_k;
  kit::db::store& m_db;
  const kodek_obj& m_g;
  // A copy of the context that differs in the area setting alone; conversions go through it,
  // addresses through m_k.
  kontekst m_m2;
  bool m_pelne;
};

}  // namespace

// plik is used here just to create records of its ObjRCN table; nothing is written to it.
kit::result<std::vector<kit::db::record>> transakcje_projektu(const kontekst& k, const kit::db::store& plik,
                                                             const postep_transakcji& postep, bool pelne) {
  if (!k.Database) return std::unexpected(kit::error{"Brak otwartego projektu.", 1});
  auto& db = *k.Database;
  const auto& klasa = klasa_rcn_nazwa(klasa_rcn::transakcja, kodek(k));
  const auto ile = db.execute_list("select count(*) from Obj where typ=?", {klasa});
  if (!ile || ile->rows.empty()) return std::unexpected(blad_projektu(db));
  // Whole hundreds, rounded down: 250 transactions give 2, reported as 0, 1 and 2 of 2. Below 100
  // the callback hears 0 of 0 once, so it must not divide by the total.
  const int64_t setek = int_or0(ile->rows[0][0]) / 100;
  if (postep) postep(0, setek);

  // The transactions are read first: the walk queries the project for each of them.
  std::vector<rcn_transakcja_rek> transakcje;
  {
    auto c = db.fill_prepare("Obj", "typ=? order by id", {klasa}, pola_obiektu);
    if (!c.valid()) return std::unexpected(blad_projektu(db));
    for (kit::db::record r; c.fill_one(r);) transakcje.push_back(czytaj_rcn<rcn_transakcja_rek>(kodek(k), r));
  }
  czytanie cz(k, pelne);
  std::vector<kit::db::record> out;
  int64_t n = 0;
  for (const auto& t : transakcje) {
    // Counted before the identifier test, so skipped transactions still move the progress and it
    // reaches the total.
    if (++n % 100 == 0 && postep) postep(n / 100, setek);
    if (t.oznaczenie.empty()) continue;
    auto r = cz.transakcja(t, plik);
    // One failed look-up discards the rows gathered so far; the caller gets either the full list
    // or an error.
    if (!r) return std::unexpected(r.error());
    if (*r) out.push_back(std::move(**r));
  }
  return out;
}

kit::result<std::vector<kit::db::record>> wyceny_projektu(const kontekst& k, const kit::db::store& plik) {
  if (!k.Database) return std::unexpected(kit::error{"Brak otwartego projektu.", 1});
  auto& db = *k.Database;
  std::vector<rcn_wycena_rek> wyceny;
  {
    auto c = db.fill_prepare("Obj", "typ=? order by id", {klasa_rcn_nazwa(klasa_rcn::wycena, kodek(k))}, pola_obiektu);
    if (!c.valid()) return std::unexpected(blad_projektu(db));
    for (kit::db::record r; c.fill_one(r);) wyceny.push_back(czytaj_rcn<rcn_wycena_rek>(kodek(k), r));
  }
  // Valuations are always read with the fuller set of members, whatever the transactions were read
  // with.
  czytanie cz(k, true);
  std::vector<kit::db::record> out;
  for (const auto& w : wyceny) {
    if (w.oznaczenie.empty()) continue;
    auto r = cz.wycena(w, plik);
    if (!r) return std::unexpected(r.error());
    if (*r) out.push_back(std::move(**r));
  }
  return out;
}

kit::result<int64_t> importuj_transakcje(const kontekst& k, kit::db::store& plik, const postep_transakcji& postep,
                                         bool pelne) {
  // Storing starts only once the whole project has been read, so a read error leaves the working
  // file as it was.
  auto wiersze = transakcje_projektu(k, plik, postep, pelne);
  if (!wiersze) return std::unexpected(wiersze.error());
  return zapisz_transakcje(plik, *wiersze);
}

}  // namespace dira
