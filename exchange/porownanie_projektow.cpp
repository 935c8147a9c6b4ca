#include "exchange/porownanie_projektow.h"

#include <cmath>
#include <map>
#include <optional>
#include <variant>

#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/sql_mem.h"
#include "kit/db/store.h"
#include "kit/memtable/table.h"
#include "model/nazwy_gml2021.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/teryt.h"
#include "model/udzialy.h"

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
  if (o.tylko_udzialy) return " AND (Typ='" + o.schemat->klasa(klasa_rej::udzial_wlasnosci) + "')";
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
std::map<std::string, obiekt> obiekty(kit::db::store& s, const std::string& warunek, const kodek_obj& schemat) {
  std::map<std::string, obiekt> wynik;
  // julianday reads a date alone and a date with its time alike; the key as text whatever
  // JSON type it was written with.
  const auto t = s.execute_list(
      "select ID, cast(" + schemat.sql(czlon_rej::lokalny_id) + " as text), "
      "coalesce(" + schemat.sql(czlon_rej::id_dzialki) + ",'')||coalesce(" + schemat.sql(czlon_rej::id_uzytku) + ",'')||"
      "coalesce(" + schemat.sql(czlon_rej::id_konturu) + ",'')||coalesce(" + schemat.sql(czlon_rej::id_budynku) + ",'')||"
      "coalesce(" + schemat.sql(czlon_rej::id_lokalu) + ",''), Typ, cast(startWerObiekt as text), "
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

/// One side of the comparison: its store read with the run's display settings, its precinct
/// names and the owners table of its shares.
struct strona {
  kontekst k;
  nazwy_obrebow obreby;
  kit::mem::table t_wl;
  strona(const kontekst& wzor, kit::db::store& s) : k(wzor), obreby(&s) {
    k.Database = &s;
    k.linki = nullptr;  // an index of A's links says nothing of B
    def_tab_wlasc(t_wl);
  }
};

/// The ownership step of a share's row on one side: its owners and its registration unit
/// appended to the description, and the id to show moved to the unit's first parcel or
/// building (by row id) when it has one. Nothing for an object of another class.
void krok_udzialu(strona& s, const obiekt& o, const std::string& klasa_udzialu, std::string& opis, int64_t& id) {
  if (o.typ != klasa_udzialu) return;
  auto& db = *s.k.Database;
  const auto udzial = db.retrieve("Obj", o.id, "GML_Id, Links");
  if (!udzial) return;
  const auto linki = kol_json(*udzial, "Links");
  std::string jednostka, rodzaj;
  for (const char* r : {"G", "B", "L"})
    if (auto cel = link_pierwszy(wsk(linki), std::string("JR") + r); !cel.empty()) {
      jednostka = std::move(cel);
      rodzaj = r;
    }
  if (jednostka.empty()) return;
  std::string nazwa_jr;
  if (const auto jr = db.retrieve("Obj", "GML_Id=?", {kit::value(jednostka)}, "Attr")) {
    const auto attr = kol_json(*jr, "Attr");
    nazwa_jr = json_txt(kodek(s.k).nazwa(czlon_rej::id_jednostki), wsk(attr));
  }
  // The one share read is the row's own, by its GML_Id (its local identifier alone names no
  // stored share).
  opcje_udzialow ou;
  ou.sufiks_linku = rodzaj;
  ou.udzial_gml_id = kol_txt(*udzial, "GML_Id");
  jr_wl_wd_ext(s.k, jednostka, ou, s.t_wl);
  std::string wlasciciele;
  for (bool jest = s.t_wl.first(); jest && !s.t_wl.eof(); jest = s.t_wl.next())
    wlasciciele += s.t_wl.as_text("nazwa") + "; ";
  opis += "\r\nPodmiot: " + wlasciciele + "\r\nPrzedmiot: " + nazwa_jr;
  // The unit's parcel or building: a link naming the unit as a whole element.
  const auto t = db.execute_list(
      "select ID from Obj where (links is not null) and (" + link_warunek(kodek(s.k).nazwa(czlon_rej::jrg_dzialki)) +
          " or " + link_warunek(kodek(s.k).nazwa(czlon_rej::jr_budynku)) + ") order by ID limit 1",
      {kit::value(link_wzorzec(jednostka)), kit::value(link_wzorzec(jednostka))});
  if (t && !t->rows.empty()) id = std::get<int64_t>(t->rows[0][0]);
}

std::string nazwa_obiektu(const kontekst& k, const obiekt& o) {
  if (o.typ == "EGB_DzialkaEwidencyjna" && !o.idd.empty()) return "dz. " + id_dz_czesc(o.idd, czesc_id::numer, k.ar_map);
  return o.idd;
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

std::vector<roznica_obiektu> porownaj_projekty(const kontekst& k, kit::db::store& b, const opcje_porownania& o,
                                               const std::string& nazwa_a, const std::string& nazwa_b) {
  std::vector<roznica_obiektu> wynik;
  if (!k.Database) return wynik;
  const std::string warunek = warunek_klas(o);
  const std::string klasa_udzialu = o.schemat->klasa(klasa_rej::udzial_wlasnosci);
  const auto ta = obiekty(*k.Database, warunek, *o.schemat);
  const auto tb = obiekty(b, warunek, *o.schemat);
  strona sa(k, *k.Database), sb(k, b);
  for (const auto& [klucz, oa] : ta)
    if (!tb.contains(klucz)) {
      roznica_obiektu r{rodzaj_roznicy::tylko_w_a, oa.id, -1, klucz, sa.obreby(oa.idd), oa.typ, nazwa_b + ": brak obiektu",
                        nazwa_obiektu(k, oa)};
      krok_udzialu(sa, oa, klasa_udzialu, r.opis, r.id_a);
      wynik.push_back(std::move(r));
    }
  for (const auto& [klucz, ob] : tb) {
    const auto it = ta.find(klucz);
    if (it == ta.end()) {
      roznica_obiektu r{rodzaj_roznicy::tylko_w_b, -1, ob.id, klucz, sb.obreby(ob.idd), ob.typ, nazwa_a + ": brak obiektu",
                        nazwa_obiektu(k, ob)};
      krok_udzialu(sb, ob, klasa_udzialu, r.opis, r.id_b);
      wynik.push_back(std::move(r));
    } else if (!ta_sama_chwila(it->second, ob)) {
      roznica_obiektu r{rodzaj_roznicy::inna_wersja, it->second.id, ob.id, klucz, sb.obreby(ob.idd), ob.typ,
                        "Zmiana wersji obiektu\r\nA: " + it->second.wersja + "\r\nB: " + ob.wersja, nazwa_obiektu(k, ob)};
      krok_udzialu(sb, ob, klasa_udzialu, r.opis, r.id_b);
      krok_udzialu(sa, it->second, klasa_udzialu, r.opis, r.id_a);
      wynik.push_back(std::move(r));
    }
  }
  return wynik;
}

}  // namespace dira
