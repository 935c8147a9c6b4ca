/*
 * Builds the boundary-point text in memory, one line per point, and writes it once at the end.
 * Points are either read in one pass or picked by the marks a walk along the parcels' boundaries
 * has just set; the marks choose the points and also give their order, so old marks must be
 * cleared before a new numbering. The exporter object keeps the text, the point count and the
 * listed parcel identifiers. It loads the parcel shapes only when the parcel column is asked for
 * and a point comes without a parcel, and then finds the parcels by position.
 */
#include "exchange/eksport_punktow_txt.h"

#include <cstdio>
#include <map>
#include <memory>

#include "common/geometria_plaska.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/db/array_codec.h"
#include "kit/db/store.h"
#include "kit/gis/shape.h"
#include "kit/io/codepage.h"
#include "kit/io/files.h"
#include "kit/json/doc.h"
#include "model/kody_punktow.h"
#include "model/obj_geometry.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/zaznaczenia.h"
#include "model/znaczniki.h"

namespace dira {

namespace {

constexpr const char* klasa_punktu = "EGB_PunktGraniczny";

// A missing column, a value that is not a blob and a blob that does not decode all give an empty
// array, so callers check the size before they index.
std::vector<double> tablica(const kit::db::record& r, const char* kol) {
  const int i = r.index_of(kol);
  if (i < 0) return {};
  const auto* b = std::get_if<kit::blob>(&r.v[static_cast<size_t>(i)]);
  if (!b) return {};
  auto d = kit::db::decode_doubles(std::span<const std::byte>(b->data(), b->size()));
  return d ? *d : std::vector<double>{};
}

std::string wsp_txt(double v) {
  // Enough for the largest height let through: just under 1e19 takes 19 digits, a dot and two
  // decimals.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", zaokraglij(v, 2));
  return buf;
}

// The parcels of the project as shapes (map x = easting), for finding the parcels at a point.
struct dzialki_mapy {
  struct dzialka {
    int64_t id;
    std::string idd;
    std::unique_ptr<kit::gis::shape> ksztalt;
    // Kept beside the shape as a quick first test, before the exact comparison.
    kit::gis::extent zasieg;
  };
  std::vector<dzialka> lista;

  explicit dzialki_mapy(kit::db::store& db) {
    auto c = db.fill_prepare("Obj", "(typ=?)", {kit::value(std::string("EGB_DzialkaEwidencyjna"))}, "id,Attr,X,Y");
    kit::db::record r;
    while (c.valid() && c.fill_one(r)) {
      const auto x = tablica(r, "X"), y = tablica(r, "Y");
      const auto g = read_geometry(x, y);
      // A parcel whose geometry is not a polygon is left out, so the search by position never
      // names it.
      if (g.kind != geom_kind::polygon) continue;
      auto s = std::make_unique<kit::gis::shape>(kit::gis::shape_type::polygon);
      for (const auto& part : g.parts) {
        s->add_part();
        // All runs of a part go into one ring, with x and y swapped from the stored order to the
        // map's.
        for (const auto& run : part.runs)
          for (const auto& v : run.points) s->add_point({v.y, v.x});
      }
      auto attr = kol_json(r, "Attr");
      // Taken before the shape is moved into the list, since the pointer is empty afterwards.
      const auto zasieg = s->bounds();
      lista.push_back({r.id, json_txt(kodek_obj::schemat_2021().nazwa(czlon_rej::id_dzialki), wsk(attr)), std::move(s), zasieg});
    }
  }

  // The parcels whose interiors meet a square of 2 cm around the point, joined by `lacznik`.
  std::string przy(double x, double y, const std::map<int64_t, std::string>& idd_listy, const std::string& lacznik) const {
    kit::gis::shape kwadrat(kit::gis::shape_type::polygon);
    const double e = y, n = x;  // stored northing first, map easting first
    // Five points, the first repeated to close the ring. Northing 100.00 and easting 200.00 give a
    // square from 99.99 to 100.01 by 199.99 to 200.01, so a parcel with a corner at the point
    // overlaps it.
    for (auto [dx, dy] : {std::pair{-0.01, -0.01}, {0.01, -0.01}, {0.01, 0.01}, {-0.01, 0.01}, {-0.01, -0.01}})
      kwadrat.add_point({e + dx, n + dy});
    const auto zk = kwadrat.bounds();
    std::string out;
    for (const auto& d : lista) {
      if (!d.zasieg.meets(zk) || !d.ksztalt->relate(kwadrat, "T")) continue;
      // The identifier from the caller's list wins over the one read from the parcel's attributes.
      const auto it = idd_listy.find(d.id);
      out += (it != idd_listy.end() ? it->second : d.idd) + lacznik;
    }
    // Cuts the last joiner; with no parcel found the text is shorter than the joiner and the size
    // must not go below zero.
    if (out.size() >= lacznik.size()) out.resize(out.size() - lacznik.size());
    return out;
  }
};

class eksport_punktow {
 public:
  // The task and the connection are held by reference and must outlive this object; the settings
  // are copied, because their project is replaced by the run's connection.
  eksport_punktow(kit::db::store& db, const zadanie_punktow_txt& z, const std::vector<dzialka_listy>& lista)
      : m_db(db), m_z(z), m_kon(z.ustawienia) {
    m_kon.Database = &db;
    for (const auto& d : lista) m_idd[d.id] = d.idd;
    // The joiner avoids the column separator: ", " for a ";" file, "; " for the others. With a
    // blank as separator it still holds a blank, so a point with several parcels gets a quoted
    // value.
    m_lacznik = std::string(1, z.separator == ';' ? ',' : ';') + " ";
  }

  // The columns must come in the same order as in punkt, which writes the values under them.
  void naglowek() {
    const auto& k = m_z.kolumny;
    std::string l;
    auto kol = [&](bool on, const char* n) {
      if (on) l += std::string(n) + m_z.separator;
    };
    kol(k.numer, "NUMER");
    kol(k.x, "X");
    kol(k.y, "Y");
    kol(k.z, "Z");
    kol(k.ozr, "OZR");
    kol(k.rzg, "RZG");
    kol(k.zrd, "ZRD");
    kol(k.bpp, "BPP");
    kol(k.spd, "SPD");
    kol(k.isd, "ISD");
    kol(k.stb, "STB");
    kol(k.spg, "SPG");
    kol(k.dod, "Dod_inf");
    // One name per column: the parcel column's name is empty, so only it leaves a separator.
    if (!k.idd && !l.empty()) l.pop_back();
    m_tekst += l + "\r\n";
  }

  void punkt(const kit::db::record& r, const std::string& idd) {
    const auto& k = m_z.kolumny;
    auto attr = kol_json(r, "Attr");
    const auto* a = wsk(attr);
    const auto x = tablica(r, "X"), y = tablica(r, "Y"), zz = tablica(r, "Z");
    // The position is read from element 2, so a shorter array counts as no position and leaves the
    // columns empty.
    const bool jest = x.size() >= 3 && y.size() >= 3;
    std::string l;
    auto kol = [&](bool on, std::string v, bool zero_rule) {
      if (!on) return;
      // Only the columns passed with zero_rule are filled with "0"; an empty number, coordinate or
      // text stays empty.
      if (zero_rule && m_z.zero && v.empty()) v = "0";
      // CR LF becomes a single blank, because the CR is dropped and the LF replaced; either one
      // would break the line.
      std::string czysta;
      for (char c : v)
        if (c == '\n') czysta += ' ';
        else if (c != '\r') czysta += c;
      // A value holding the separator is quoted (its quotes doubled), or it would split its line.
      if (czysta.find(m_z.separator) != std::string::npos) {
        // With "," as separator the value a"b,c is written as "a""b,c". Quotes in a value without
        // the separator are left as they are.
        std::string q = "\"";
        for (char c : czysta) q += c == '"' ? std::string("\"\"") : std::string(1, c);
        czysta = q + "\"";
      }
      l += czysta + m_z.separator;
    };
    kol(k.numer, numer_pkt(json_txt(kodek_obj::schemat_2021().nazwa(czlon_rej::id_punktu), a), m_z.forma), false);
    kol(k.x, jest ? wsp_txt(x[2]) : std::string(), false);
    kol(k.y, jest ? wsp_txt(y[2]) : std::string(), false);
    // A height of 1e19 or more counts as none; NaN fails the comparison too and gives an empty
    // column.
    kol(k.z, zz.size() >= 3 && zz[2] < 1e19 ? wsp_txt(zz[2]) : std::string(), false);
    kol(k.ozr, pkt_ozr(m_kon, a), false);
    kol(k.rzg, json_txt(kodek_obj::wspolna(czlon_rej::rzad_granicy), a), true);
    kol(k.zrd, json_txt(kodek_obj::wspolna(czlon_rej::zrodlo_danych), a), true);
    kol(k.bpp, json_txt(kodek_obj::wspolna(czlon_rej::blad_polozenia), a), true);
    kol(k.spd, pkt_spd(m_kon, a), true);
    kol(k.isd, pkt_isd(m_kon, a), true);
    kol(k.stb, pkt_stb(m_kon, a), true);
    kol(k.spg, json_txt(kodek_obj::wspolna(czlon_rej::sporna_granica), a), false);
    kol(k.dod, json_txt(kodek_obj::wspolna(czlon_rej::dodatkowe_informacje), a), false);
    if (k.idd) {
      std::string d = idd;
      // No parcel was given with the point, so its parcels are found by position. The shapes are
      // loaded once, at the first such point.
      if (d.empty() && jest) {
        if (!m_mapa) m_mapa = std::make_unique<dzialki_mapy>(m_db);
        d = m_mapa->przy(x[2], y[2], m_idd, m_lacznik);
      }
      kol(true, d, false);
    }
    // Each column adds a separator after itself; the last one is dropped here.
    if (!l.empty()) l.pop_back();
    m_tekst += l + "\r\n";
    ++m_ile;
  }

  // Call it after the points have been marked: it takes those with a mark of 1 or more, in the
  // order of the marks, and names the given parcel on each line.
  void punkty_wg_tagu(const std::string& idd) {
    auto c = m_db.fill_prepare("Obj", "(typ=?) and " + sql_oznaczone(m_db, ">=1") + " order by " + sql_znacznik(m_db),
                               {kit::value(std::string(klasa_punktu))}, "id,Attr,X,Y,Z");
    kit::db::record r;
    while (c.valid() && c.fill_one(r)) punkt(r, idd);
  }

  // Sets no order of its own, and passes no parcel, so the parcel column comes from the position.
  void wszystkie() {
    auto c = m_db.fill_prepare("Obj", "(typ=?)", {kit::value(std::string(klasa_punktu))}, "id,Attr,X,Y,Z");
    kit::db::record r;
    while (c.valid() && c.fill_one(r)) punkt(r, {});
  }

  void wyczysc_tagi() { wyczysc_znaczniki(m_db); }

  std::string m_tekst;
  int m_ile = 0;

 private:
  kit::db::store& m_db;
  const zadanie_punktow_txt& m_z;
  kontekst m_kon;  ///< the run's project with the user's settings
  std::map<int64_t, std::string> m_idd;
  std::string m_lacznik;
  std::unique_ptr<dzialki_mapy> m_mapa;
};

}  // namespace

// "123456_7.0008.9" gives "0008.9" as obreb_numer and "9" as numer; "0008.9" has one dot only and
// stays whole as obreb_numer.
std::string numer_pkt(std::string_view id, forma_numeru f) {
  if (f == forma_numeru::pelny) return std::string(id);
  size_t p = id.rfind('.');
  if (p == std::string_view::npos) return std::string(id);
  if (f == forma_numeru::obreb_numer) {
    // With the only dot in front, p - 1 would wrap round to npos and the search would start again
    // from the end.
    if (p == 0) return std::string(id);
    p = id.rfind('.', p - 1);
    if (p == std::string_view::npos) return std::string(id);
  }
  return std::string(id.substr(p + 1));
}

char separator_z_opcji(int wybor) {
  switch (wybor) {
    // Choice 1 needs no case of its own: it falls to the TAB of the default.
    case 2: return ' ';
    case 3: return ';';
    case 4: return ',';
    default: return '\t';
  }
}

wynik_txt eksportuj_punkty_txt(kit::db::store& db, const zadanie_punktow_txt& z, const std::vector<dzialka_listy>& lista,
                               const std::vector<dzialka_listy>& zaznaczone) {
  wynik_txt w;
  w.plik = z.plik;
  eksport_punktow e(db, z, lista);
  if (z.naglowek) e.naglowek();
  if (z.dzialkami) {
    for (const auto& d : z.zaznaczone ? zaznaczone : lista) {
      // Without this the points of the parcel before would still be marked and would come out
      // again under this one.
      e.wyczysc_tagi();
      int licznik = 1;
      taguj_pkt_gran_licz(db, z.ustawienia.mapa, d.id, licznik);
      e.punkty_wg_tagu(d.idd);
    }
  } else if (!z.zaznaczone) {
    e.wszystkie();
  } else {
    e.wyczysc_tagi();
    // One counter runs through all chosen parcels, and the marked points are read once at the end.
    // No parcel is passed, so the parcel column can also name parcels that were not chosen.
    int licznik = 1;
    for (const auto& d : zaznaczone) taguj_pkt_gran_licz(db, z.ustawienia.mapa, d.id, licznik);
    e.punkty_wg_tagu({});
  }
  // Set before the write, so a failed write still reports the number of points gathered.
  w.wiersze = e.m_ile;
  if (!kit::io::write_file_atomic(z.plik, kit::io::from_utf8(e.m_tekst, kit::io::codepage::cp1250)))
    w.blad = blad_txt::zapis;
  return w;
}

}  // namespace dira
