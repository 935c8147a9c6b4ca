/*
 * Imports a table of survey points in three steps: the rows are read into memory, each is matched
 * with a stored point or marked as new, and then everything is written in one operation.
 * Overwritten points and new boundary points are written one by one, while new survey points are
 * collected and sent as a batch after the loop. The redaction of the boundary points comes last. A
 * failed write marks the operation, the later steps test op.ok() before going on, and the counts
 * of written points stand only if zakoncz succeeds.
 */
#include "points/punkty_import_txt.h"

#include <optional>
#include <vector>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "model/archiwum.h"
#include "model/cofnij_wiersze.h"
#include "model/czlony_wlasne.h"
#include "model/geometria_obj.h"
#include "model/kody_punktow.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "points/punkty_granica.h"
#include "points/punkty_tabela.h"

namespace dira {

namespace {

// A missing column and a null field both give no value, while an empty text that is present is
// still a value. The column is looked up first, so that is_null is asked only about an existing
// one.
std::optional<std::string> tekst(const kit::mem::table& tt, std::string_view pole) {
  if (tt.find_field(pole) < 0 || tt.is_null(pole)) return std::nullopt;
  return tt.as_text(pole);
}

std::optional<double> liczba(const kit::mem::table& tt, std::string_view pole) {
  if (tt.find_field(pole) < 0 || tt.is_null(pole)) return std::nullopt;
  return tt.as_float(pole);
}

/// A height as the points keep it: three decimals, decimal comma.
std::string wysokosc(double h) {
  std::string t = liczba_txt(h, 3);
  if (const auto p = t.find('.'); p != std::string::npos) t[p] = ',';
  return t;
}

// The optional fields keep "not given" apart from "given but empty": for an overwritten point the
// first leaves the stored attribute alone and the second replaces it.
struct wiersz_listy {
  std::string numer;
  std::optional<std::string> kod, spd, isd, stb, operat, ozr, kat, dod;
  double x = 0, y = 0;
  std::optional<double> h;
};

}  // namespace

wynik_importu_txt importuj_punkty_txt(const kontekst& k, kit::mem::table& tt, bool pkt_gr, std::string_view teraz,
                                      const std::function<odpowiedz_numeru(const std::string& numer)>& pytaj) {
  wynik_importu_txt w;
  if (!k.Database) return w;
  auto& db = *k.Database;
  const std::string stamp(teraz);

  // The rows are read before anything is written, so the questions come before the operation.
  std::vector<wiersz_listy> wiersze;
  for (tt.first(); !tt.eof(); tt.next()) {
    const auto x = liczba(tt, "x"), y = liczba(tt, "y");
    if (!x || !y) {
      ++w.pominiete;
      continue;
    }
    wiersz_listy r;
    // A null or missing number becomes an empty text, which the matching below treats as a new
    // point.
    r.numer = tekst(tt, "numer").value_or("");
    r.kod = tekst(tt, "kod");
    r.spd = tekst(tt, "SPD");
    r.isd = tekst(tt, "ISD");
    r.stb = tekst(tt, "STB");
    r.operat = tekst(tt, "Operat");
    r.ozr = tekst(tt, "OZR");
    r.kat = tekst(tt, "Kategoria");
    r.dod = tekst(tt, "Dodatkowe_inf");
    r.x = *x;
    r.y = *y;
    r.h = liczba(tt, "h");
    wiersze.push_back(std::move(r));
  }

  // Which existing point each row overwrites (0: a new point).
  std::vector<int64_t> nadpisz(wiersze.size(), 0);
  // Holds an answer meant for all rows once one has been given; until then each match is asked
  // about separately.
  std::optional<odpowiedz_numeru> wszystkie;
  for (size_t i = 0; i < wiersze.size(); ++i) {
    const auto& nr = wiersze[i].numer;
    // Once the answer is to append all, further lookups are pointless, since the zero already in
    // `nadpisz` means a new point.
    if (nr.empty() || wszystkie == odpowiedz_numeru::dolacz_wszystkie) continue;
    // If several stored points share the number, the one with the lowest id is overwritten.
    const auto id = db.one_field_value("Obj", "ID", "(typ=?) and (jsonget(attr,'Numer')=?) order by id",
                                       {std::string(warstwa_punktow), nr});
    if (!id) continue;
    // An earlier answer for all comes first, then the callback, and without a callback everything
    // is overwritten. If the first match gets nadpisz and the second nadpisz_wszystkie, the third
    // is overwritten without a question.
    odpowiedz_numeru o = wszystkie ? *wszystkie : (pytaj ? pytaj(nr) : odpowiedz_numeru::nadpisz_wszystkie);
    if (o == odpowiedz_numeru::nadpisz_wszystkie || o == odpowiedz_numeru::dolacz_wszystkie) wszystkie = o;
    if (o == odpowiedz_numeru::nadpisz || o == odpowiedz_numeru::nadpisz_wszystkie) nadpisz[i] = var_int(*id);
  }

  operacja_wierszy op(db, nazwa_importu_txt, k.lokalnie);
  std::vector<kit::db::record> nowe;
  std::vector<int64_t> graniczne;
  for (size_t i = 0; i < wiersze.size() && op.ok(); ++i) {
    const auto& r = wiersze[i];
    // `zawsze` separates the two uses: an overwritten point passes false and keeps attributes the
    // list does not give, a new point passes true and gets every listed attribute, empty if need
    // be.
    const auto ustaw = [&](kit::json::doc& doc, const char* czlon, const std::optional<std::string>& v, bool zawsze) {
      if (v || zawsze) json_ustaw(czlon, &doc, v.value_or(std::string()));
    };
    if (nadpisz[i] > 0) {
      auto o = db.retrieve("Obj", nadpisz[i]);
      // The row must be recorded before it changes, or undo would have no earlier state to
      // restore. A point that can no longer be read fails the whole import instead of being passed
      // over.
      if (!o || !op.grupa().przed("Obj", o->id)) {
        op.blad();
        break;
      }
      if (r.kod) (*o)["Kod"] = *r.kod;
      auto doc = kol_json(*o, "Attr");
      // Attributes that are missing or not a JSON object are replaced by an empty object, so that
      // the values below have somewhere to go.
      if (!doc || doc->root().type() != kit::json::kind::object) doc = kit::json::doc::object();
      if (r.h) json_ustaw(czl::wysokosc, &*doc, wysokosc(*r.h));
      for (const auto& [czlon, v] : {std::pair{"SPD", &r.spd}, {"ISD", &r.isd}, {"STB", &r.stb}, {"OZR", &r.ozr},
                                     {"Operat", &r.operat}, {"KAT", &r.kat}, {"DOD", &r.dod}})
        ustaw(*doc, czlon, *v, false);
      json_ustaw(czl::data_mod, &*doc, stamp);
      (*o)["Attr"] = doc->write();
      ustaw_tablice_obj(*o, "X", tablica_punktu(r.x));
      ustaw_tablice_obj(*o, "Y", tablica_punktu(r.y));
      (*o)["Visible"] = true;
      if (!db.update("Obj", *o)) op.blad();
      else ++w.nadpisane;
      continue;
    }
    kit::db::record o = db.new_record("Obj");
    o["Typ"] = std::string(warstwa_punktow);
    o["Kolor"] = int64_t{kolor_punktu};
    auto doc = kit::json::doc::object();
    json_ustaw(czl::numer, &doc, r.numer);
    if (r.h) json_ustaw(czl::wysokosc, &doc, wysokosc(*r.h));
    for (const auto& [czlon, v] : {std::pair{"SPD", &r.spd}, {"ISD", &r.isd}, {"STB", &r.stb}, {"OZR", &r.ozr},
                                   {"Operat", &r.operat}, {"KAT", &r.kat}, {"DOD", &r.dod}})
      ustaw(doc, czlon, *v, true);
    json_ustaw(czl::data, &doc, stamp);
    o["Attr"] = doc.write();
    // The codes give the map symbol; a code the list names holds otherwise.
    const std::string znak = kod_znaku_z_kodow(kodek(k), r.spd.value_or(""), r.isd.value_or(""), r.stb.value_or(""));
    const std::string kod = !znak.empty() ? znak : r.kod.value_or("");
    o["Kod"] = kod;
    ustaw_tablice_obj(o, "X", tablica_punktu(r.x));
    ustaw_tablice_obj(o, "Y", tablica_punktu(r.y));
    o["Visible"] = true;
    nowe.push_back(o);
    if (pkt_gr && !znak.empty()) {
      kit::db::record g = db.new_record("Obj");
      g["Typ"] = std::string(klasa_pkt_gr);
      g["Attr"] = std::string("{}");
      nowy_gml_id(k, g);
      // The document is read after nowy_gml_id has run, so that what it put into "Attr" is still
      // there when the number is added.
      auto gdoc = kol_json(g, "Attr");
      if (!gdoc) gdoc = kit::json::doc::object();
      json_ustaw(kodek_obj::schemat_2021().nazwa(czlon_rej::id_punktu), &*gdoc, r.numer);
      g["Attr"] = gdoc->write();
      // This has to follow the writing of gdoc: it works on the record itself, and a later
      // gdoc->write() would discard its attributes.
      ustaw_atrybuty_gran(g, {r.spd.value_or(""), r.isd.value_or(""), r.stb.value_or(""), r.ozr.value_or(""),
                              r.operat.value_or(""), r.dod.value_or("")});
      g["Kod"] = kod;
      g["Kolor"] = int64_t{kolor_punktu};
      ustaw_tablice_obj(g, "X", tablica_punktu(r.x));
      ustaw_tablice_obj(g, "Y", tablica_punktu(r.y));
      g["Visible"] = true;
      g["Redakcja"] = kit::value{};
      // Boundary points are added one at a time rather than in the batch, because the redaction
      // step needs the id of each.
      if (db.add("Obj", g) <= 0) op.blad();
      else graniczne.push_back(g.id);
    }
  }
  if (op.ok() && !nowe.empty()) {
    auto paczka = db.start_batch("Obj", 32768);
    for (auto& r : nowe) paczka.add(r);
    if (!paczka.send()) op.blad();
  }
  for (const int64_t id : graniczne) {
    if (!op.ok()) break;
    // Only the ids were kept, so the symbol code is read back from the stored row.
    const auto kod = db.one_field_value("Obj", "Kod", "id=?", {id});
    if (!redakcja_w_operacji(k, op, id, kod ? var_txt(*kod) : std::string())) op.blad();
  }
  w.zapisano = op.zakoncz();
  if (w.zapisano) {
    w.dodane = static_cast<int>(nowe.size());
    w.graniczne = static_cast<int>(graniczne.size());
  } else {
    // Overwritten points are counted during the loop, the other two only after success, so this is
    // the one count to take back. The number of rows passed over stays.
    w.nadpisane = 0;
  }
  return w;
}

}  // namespace dira
