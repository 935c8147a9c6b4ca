#include "exchange/porownanie_projektow.h"

#include <cmath>
#include <map>
#include <optional>
#include <variant>

#include "kit/db/store.h"
#include "model/nazwy_gml2021.h"
#include "model/rekordy.h"
#include "model/teryt.h"

namespace dira {
namespace {

struct obiekt {
  int64_t id = 0;
  std::string idd;
  std::string typ;
  std::string wersja;                  // the version start as stored, for the description
  std::optional<double> chwila;        // the same as a Julian day, to compare
};

/// The class condition of the comparison's options ("" for every class).
std::string warunek_klas(const opcje_porownania& o) {
  if (o.tylko_udzialy) return " AND (Typ='" + nazwa_gml2021("EGB_UdzialWlasnosci", o.gml2021) + "')";
  std::string w;
  int ile = 0;
  for (const auto& [wlaczona, wzor] : {std::pair{o.egib, "EGB_%"}, std::pair{o.gesut, "GES_%"}, std::pair{o.bdot, "OT_%"}})
    if (wlaczona) {
      w += std::string(w.empty() ? "" : " OR ") + "(Typ like '" + wzor + "')";
      ++ile;
    }
  if (ile == 0 || ile == 3) return {};
  return " AND (" + w + ")";
}

std::string tekst(const kit::value& v) { return kit::to_text(v); }

/// The register objects of one side by key; of several with one key the first by id counts.
std::map<std::string, obiekt> obiekty(kit::db::store& s, const std::string& warunek, bool gml2021) {
  std::map<std::string, obiekt> wynik;
  // julianday reads a date alone and a date with its time alike; the key as text whatever
  // JSON type it was written with.
  const auto t = s.execute_list(
      "select ID, cast(jsonget(Attr,'lokalnyId') as text), "
      "coalesce(" + sql_attr(czlon_rej::id_dzialki, gml2021) + ",'')||coalesce(jsonget(Attr,'idUzytku'),'')||"
      "coalesce(jsonget(Attr,'idKonturu'),'')||coalesce(" + sql_attr(czlon_rej::id_budynku, gml2021) + ",'')||"
      "coalesce(" + sql_attr(czlon_rej::id_lokalu, gml2021) + ",''), Typ, cast(startWerObiekt as text), "
      "julianday(startWerObiekt) "
      "from Obj where GML_Id<>''" +
      warunek + " order by ID");
  if (!t) return wynik;
  for (const auto& r : t->rows) {
    const std::string klucz = tekst(r[1]);
    if (klucz.empty()) continue;
    obiekt o;
    o.id = std::get<int64_t>(r[0]);
    o.idd = tekst(r[2]);
    o.typ = tekst(r[3]);
    o.wersja = tekst(r[4]);
    if (const auto* d = std::get_if<double>(&r[5])) o.chwila = *d;
    wynik.try_emplace(klucz, std::move(o));
  }
  return wynik;
}

bool ta_sama_chwila(const obiekt& a, const obiekt& b) {
  if (!a.chwila && !b.chwila) return a.wersja == b.wersja;  // both empty (or alike unreadable)
  if (!a.chwila || !b.chwila) return false;
  return std::abs(*a.chwila - *b.chwila) < 0.5 / 86400e3;  // within half a millisecond
}

}  // namespace

const char* podpis_rodzaju(rodzaj_roznicy r) {
  switch (r) {
    case rodzaj_roznicy::tylko_w_a: return "Obiekty występujące w projekcie A, których brak w B";
    case rodzaj_roznicy::tylko_w_b: return "Obiekty występujące w projekcie B, których brak w A";
    case rodzaj_roznicy::inna_wersja: return "Obiekty różniące się wersją";
  }
  return "";
}

std::vector<roznica_obiektu> porownaj_projekty(kit::db::store& a, kit::db::store& b, const opcje_porownania& o,
                                               const std::string& nazwa_a, const std::string& nazwa_b) {
  const std::string warunek = warunek_klas(o);
  const auto ta = obiekty(a, warunek, o.gml2021);
  const auto tb = obiekty(b, warunek, o.gml2021);
  std::vector<roznica_obiektu> wynik;
  for (const auto& [klucz, oa] : ta)
    if (!tb.contains(klucz))
      wynik.push_back({rodzaj_roznicy::tylko_w_a, oa.id, -1, klucz, obr_nazwa(oa.idd, &a), oa.typ,
                       nazwa_b + ": brak obiektu"});
  for (const auto& [klucz, ob] : tb) {
    const auto it = ta.find(klucz);
    if (it == ta.end()) {
      wynik.push_back({rodzaj_roznicy::tylko_w_b, -1, ob.id, klucz, obr_nazwa(ob.idd, &b), ob.typ,
                       nazwa_a + ": brak obiektu"});
    } else if (!ta_sama_chwila(it->second, ob)) {
      wynik.push_back({rodzaj_roznicy::inna_wersja, it->second.id, ob.id, klucz, obr_nazwa(ob.idd, &b), ob.typ,
                       "Zmiana wersji obiektu\r\nA: " + it->second.wersja + "\r\nB: " + ob.wersja});
    }
  }
  return wynik;
}

}  // namespace dira
