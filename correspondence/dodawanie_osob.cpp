/*
 * Finds parcels in the project and turns their owners, holders and lessees into rows of table Adr.
 * A parcel reaches it by number, by id or as a neighbour of another parcel, as a dzialka_adr.
 * dodaj_osoby_dzialki then has jr_strony fill a table in memory with the parcel's parties and
 * walks it, either widening a row already in Adr or adding a new one. Rows are stored inside the
 * loop, so a later party's look-up can find a row made earlier in the same run. In the grouped
 * layout the main parcel has to be added before its neighbours, because their rows are checked
 * against its rows.
 */
#include "correspondence/dodawanie_osob.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/identyfikatory.h"
#include "common/konwersje.h"
#include "common/sql_mem.h"
#include "correspondence/teksty.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "kit/memtable/table.h"
#include "kit/utf8.h"
#include "kit/gis/shape.h"
#include "model/dzialki.h"
#include "model/geometria_obj.h"
#include "model/kw.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/teryt.h"
#include "model/udzialy.h"

namespace dira {

namespace {

// Only the first unit link is kept. Without one jr_gml_id stays empty, which later switches off
// the search for owners and holders.
dzialka_adr adresowa(dzialka_numeru&& l) {
  dzialka_adr d;
  d.id = l.id;
  d.gml_id = std::move(l.gml_id);
  d.idd = std::move(l.idd);
  if (!l.jrg.empty()) d.jr_gml_id = std::move(l.jrg.front());
  return d;
}

std::string txt(const kit::db::record& r, std::string_view c) { return var_txt(r[c]); }

std::string dopisz(const std::string& jest, const std::string& nowe) { return jest.empty() ? nowe : jest + ", " + nowe; }

}  // namespace

std::vector<dzialka_adr> dzialki_adr(kit::db::store& db, std::string_view numer, std::string_view idobr) {
  std::vector<dzialka_adr> r;
  for (auto& d : dzialki_o_numerze(db, numer, idobr)) r.push_back(adresowa(std::move(d)));
  return r;
}

std::optional<dzialka_adr> dzialka_adr_o_id(kit::db::store& db, int64_t id) {
  auto d = dzialka_numeru_o_id(db, id);
  if (!d) return std::nullopt;
  return adresowa(std::move(*d));
}

namespace {

// Null when the object is not in the project, so callers test the result before using it.
std::unique_ptr<kit::gis::shape> ksztalt(kit::db::store& db, int64_t id) {
  const auto r = db.retrieve("Obj", id, "id,X,Y");
  return r ? obj_to_shp(*r) : nullptr;
}

std::vector<kit::gis::point> wierzcholki(const kit::gis::shape& s) {
  std::vector<kit::gis::point> w;
  for (int p = 0; p < s.part_count(); ++p)
    for (int i = 0; i < s.part_size(p); ++i) w.push_back(s.get_point(p, i));
  return w;
}

// A vertex and a point are one where they lie within a millimetre (coordinates of the register
// are given to the centimetre).
bool ten_sam(const kit::gis::point& a, const kit::gis::point& b) {
  // Each axis is tested on its own: points 0.0009 apart in both x and y still match.
  return std::abs(a.x - b.x) < 0.001 && std::abs(a.y - b.y) < 0.001;
}

}  // namespace

// A null `punkty` means no filter by points, while an empty list means that nothing can match.
// Candidates pass the cheap box test first, then the exact touches(), and only then the comparison
// of vertices.
std::vector<dzialka_adr> sasiednie_dzialki(kit::db::store& db, int64_t id, const std::vector<std::string>* punkty) {
  std::vector<dzialka_adr> r;
  const auto glowna = ksztalt(db, id);
  if (!glowna) return r;
  auto box = glowna->bounds();
  // The box is widened by 1 on each side so that rounding cannot drop a parcel whose box only just
  // meets this one. It may let too many through, as touches() decides.
  box.xmin -= 1, box.ymin -= 1, box.xmax += 1, box.ymax += 1;
  // The main parcel's vertices at which a listed boundary point stands.
  std::vector<kit::gis::point> wspolne;
  if (punkty) {
    if (punkty->empty()) return r;
    std::string lista;
    kit::db::params p;
    // One placeholder for each identifier, the values being bound apart: three points give
    // "?,?,?".
    for (const auto& n : *punkty) {
      lista += lista.empty() ? "?" : ",?";
      p.push_back(n);
    }
    const auto pkt = db.execute_list(
        "select id from obj where typ='EGB_PunktGraniczny' and " + kodek_obj::schemat_2021().sql(czlon_rej::id_punktu) + " in (" +
            lista + ")",
        p);
    const auto w = wierzcholki(*glowna);
    if (pkt)
      for (const auto& row : pkt->rows)
        if (const auto s = ksztalt(db, var_int(row[0])); s && s->point_count() > 0)
          for (const auto& v : w)
            if (ten_sam(v, s->get_point(0, 0))) wspolne.push_back(v);
    // With no listed point on a vertex of the main parcel no neighbour can qualify, so the walk
    // over every parcel is spared. A failed query ends here too.
    if (wspolne.empty()) return r;
  }
  for (auto& l : dzialki_o_numerze(db, "*", "")) {
    if (l.id == id) continue;
    auto d = adresowa(std::move(l));
    const auto s = ksztalt(db, d.id);
    if (!s || !s->bounds().meets(box) || !s->touches(*glowna)) continue;
    if (punkty) {
      bool jest = false;
      for (const auto& v : wierzcholki(*s))
        for (const auto& w : wspolne) jest = jest || ten_sam(v, w);
      if (!jest) continue;
    }
    r.push_back(std::move(d));
  }
  return r;
}

std::vector<std::string> glowne_adr(kit::db::store& db) {
  std::vector<std::string> r;
  const auto rows = db.execute_list("select iddg from Adr where ifnull(iddg,'')<>'' group by iddg");
  if (!rows) return r;
  for (const auto& row : rows->rows) r.push_back(var_txt(row[0]));
  return r;
}

// "00-950 Warszawa, ul. Prosta 1" has "-" at index 2, so the text up to the space becomes the
// postcode, the text up to the comma the town, and the rest the street. Only the dash is tested,
// not the digits, and the length test before it keeps s[2] within the text.
adres_adr adres_z_nazwy(std::string_view nazwa_wlasna) {
  adres_adr a;
  std::string s(nazwa_wlasna);
  if (s.size() > 2 && s[2] == '-') {
    a.kod = obetnij_spacje(wytnij_token(s, ' '));
    a.miasto = obetnij_spacje(wytnij_token(s, ','));
  }
  a.ulica = obetnij_spacje(s);
  return a;
}

namespace {

/// What the rows of one parcel's parties say of the parcel.
struct strony_dzialki {
  // The parcel and the options are held by reference, so both must outlive this object.
  const dzialka_adr& d;
  const opcje_dodawania_osob& o;
  bool grupowanie, glowna;
  std::string iddg;  ///< the group's main parcel the rows belong to
  std::string nr, obreb;
  std::string kw;  ///< the parcel's KW numbers for the notes; "" unless asked for

  void dopisz_kw(kit::db::record& r) const {
    // The numbers are added only when the notes do not contain them yet, so a second pass over a
    // row does not repeat them.
    const std::string u = txt(r, "Uwagi");
    if (!kw.empty() && u.find(kw) == std::string::npos) r["Uwagi"] = dopisz(u, kw);
  }

  /// A party's row already on the list gets this parcel too. Parcels are compared as whole
  /// identifiers: 1.2 is not a part of 1.23.
  void rozszerz(kit::db::record& r, const kit::mem::table& t_wl, const std::string& rwd) const {
    // A party listed twice for one parcel leaves the row as it was after the first time, though
    // the caller still counts it as extended.
    if (jest_elementem(txt(r, "Id_dz"), d.idd)) return;
    r["Nr_dz"] = dopisz(txt(r, "Nr_dz"), nr);
    r["Id_dz"] = dopisz(txt(r, "Id_dz"), d.idd);
    r["Udzial"] = dopisz(txt(r, "Udzial"), t_wl.as_text("ud"));
    // No separator is needed: each piece is "idd;rp;" and ends with its own semicolon.
    r["RWD"] = txt(r, "RWD") + rwd;
    dopisz_kw(r);
    if (!jest_elementem(txt(r, "Obreb"), obreb)) r["Obreb"] = dopisz(txt(r, "Obreb"), obreb);
  }

  /// The new row of the party in the current row of `t_wl` (over the one on the list, if any).
  kit::db::record nowy(kit::db::store& db, kit::db::record r, const kit::mem::table& t_wl, int64_t id_os,
                       const std::string& rwd) const {
    const int64_t wl = t_wl.is_null("wlasnosc") ? 0 : t_wl.as_int("wlasnosc");
    // `r` may be a copy of a row already on the list. Its id is cleared so that it is stored as a
    // new row, while columns not set below keep the copied values.
    r.id = 0;
    r["Id_dz"] = d.idd;
    r["Nr_dz"] = nr;
    r["Obreb"] = obreb;
    r["Udzial"] = t_wl.as_text("ud");
    r["Nazwa"] = t_wl.as_text("nazwa");
    r["osfiz"] = !t_wl.is_null("osfiz") && t_wl.as_int("osfiz") != 0;
    std::string ulica = t_wl.as_text("ulc");
    // The register's placeholder text is cleared here so that the tests for a missing street below
    // see an empty one.
    if (kit::ascii_lower(ulica).find("brak ulicy") != std::string::npos) ulica.clear();
    r["Ulica"] = ulica;
    r["RWD"] = rwd;
    r["Nra"] = t_wl.as_text("nra");
    r["Nrl"] = t_wl.as_text("nrl");
    r["Miasto"] = t_wl.as_text("msc");
    r["Kod"] = t_wl.as_text("kod");
    r["Kraj"] = t_wl.as_text("kraj");
    r["Typ_adr"] = static_cast<int64_t>(glowna ? 1 : 0);
    r["Id_os"] = id_os;
    r["Id_os2"] = t_wl.is_null("id2") ? int64_t{0} : t_wl.as_int("id2");
    r["typ_osoby"] = t_wl.is_null("typ") ? int64_t{0} : t_wl.as_int("typ");
    r["Koresp"] = true;
    dopisz_kw(r);
    r["typ_os"] = std::string(wl == 1 ? "właściciel" : wl == 2 ? "władający" : wl == 3 ? "dzierżawca" : "");
    if (grupowanie) r["IDDG"] = iddg;
    // The address's own name is taken apart only when street, town and postcode are all missing;
    // one of them is enough to keep the address as given.
    if (ulica.empty() && t_wl.as_text("msc").empty() && t_wl.as_text("kod").empty()) {
      const auto a = adres_z_nazwy(t_wl.as_text("nzwlasna"));
      r["Kod"] = a.kod;
      r["Miasto"] = a.miasto;
      r["Ulica"] = a.ulica;
    }
    // Has to follow the step above, which may have just filled in the town or the street.
    if (o.brak_ulicy && txt(r, "Ulica").empty()) r["Ulica"] = txt(r, "Miasto");
    // The party already has a row under the group's main parcel (Typ_adr 1), so the neighbour's
    // row is kept but not marked for sending. Parties without an id cannot be matched and stay
    // marked.
    if (grupowanie && !glowna && o.do_wysylki && id_os > 0 &&
        db.retrieve("Adr", "Id_os=? and IDDG=? and Typ_adr=1", {id_os, iddg}))
      r["Koresp"] = false;
    return r;
  }
};

/// The parcel's KW numbers as the notes give them.
std::string kw_do_uwag(kit::db::store& db, int64_t id) {
  const auto dz = db.retrieve("Obj", id, "id,attr");
  if (!dz) return {};
  const auto a = kol_json(*dz, "Attr");
  return kw_txt_opc(wsk(a), {.z_dokumentami = true, .zawsze = true, .uklad = uklad_kw::wiersze});
}

}  // namespace

wynik_dodawania dodaj_osoby_dzialki(const kontekst& k, const dzialka_adr& d, const opcje_dodawania_osob& o,
                                    bool grupowanie, bool glowna, std::string_view iddg) {
  wynik_dodawania w;
  auto* db = k.Database;
  if (!db) return w;
  if (grupowanie && glowna) {
    const auto g = glowne_adr(*db);
    if (std::find(g.begin(), g.end(), d.idd) != g.end()) {
      w.glowna_jest = true;
      return w;
    }
  }
  kit::mem::table t_wl;
  def_tab_wlasc(t_wl);
  // Owners and holders are asked for only when the parcel has a registration unit; lessees are
  // asked for regardless.
  jr_strony(k, d.gml_id, d.jr_gml_id,
            {.wlasciciele = o.wlasciciele && !d.jr_gml_id.empty(),
             .wladajacy = o.wladajacy && !d.jr_gml_id.empty(),
             .dzierzawcy = o.dzierzawcy,
             .lacz_malzenstwa = o.lacz,
             .koresp = o.adr_kor},
            t_wl);
  const strony_dzialki rd{.d = d,
                        .o = o,
                        .grupowanie = grupowanie,
                        .glowna = glowna,
                        .iddg = glowna ? d.idd : std::string(iddg),
                        .nr = id_dz_czesc(d.idd, czesc_id::numer, false),
                        .obreb = obr_nazwa(d.idd, db),
                        .kw = o.kw ? kw_do_uwag(*db, d.id) : std::string()};

  auto tx = db->db().begin();
  for (bool ok = t_wl.first(); ok && !t_wl.eof(); ok = t_wl.next()) {
    const int64_t id_os = t_wl.is_null("id") ? 0 : t_wl.as_int("id");
    const std::string rwd = d.idd + ";" + t_wl.as_text("rp") + ";";
    std::optional<kit::db::record> jest;
    // Parties of a main parcel in the grouped layout, and those without an id, get a new row
    // without a look-up. A neighbour's party is sought only among the neighbour rows (Typ_adr 0)
    // of the same group, so the row of a main parcel is not widened.
    if (!(grupowanie && glowna) && id_os > 0) {
      if (grupowanie) jest = db->retrieve("Adr", "Id_os=? and IDDG=? and Typ_adr=0", {id_os, rd.iddg});
      else jest = db->retrieve("Adr", "Id_os=?", {id_os});
    }
    if (jest && o.dopisz_dz) {
      rd.rozszerz(*jest, t_wl, rwd);
      if (!db->update("Adr", *jest)) {
        w.blad_zapisu = true;
        break;
      }
      ++w.rozszerzone;
      continue;
    }
    // Reached with `jest` set when parcels are not to be joined: the found row then serves as the
    // pattern for a second one.
    auto r = rd.nowy(*db, jest ? *jest : db->new_record("Adr"), t_wl, id_os, rwd);
    if (db->add("Adr", r) <= 0) {
      w.blad_zapisu = true;
      break;
    }
    ++w.nowe;
  }
  // Runs after a failed row as well, so the rows counted before the failure stay on the list.
  tx.commit();
  return w;
}

}  // namespace dira
