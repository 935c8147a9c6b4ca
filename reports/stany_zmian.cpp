/*
 * Provides the two project states a change report compares and pairs their objects. The stored
 * options say where each state comes from: the open project, another project file or, for the old
 * state, a temporary copy of the project wound back to a date with the archived versions. The
 * stany_zmian object borrows or owns the stores behind its two pointers and deletes the temporary
 * copy when it is released. Pairing then matches the objects of one class by gml_id and compares
 * the starts of their versions.
 */
#include "reports/stany_zmian.h"

#include <cmath>
#include <map>
#include <random>
#include <unordered_set>
#include <system_error>
#include <utility>
#include <vector>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/magazyn_opcji.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "kit/json/iso8601.h"
#include "model/drugi_projekt.h"
#include "model/opcje_wpisy.h"
#include "model/project_model.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "reports/opcje_wpisy.h"

namespace dira {

stany_zmian::stany_zmian(stany_zmian&& o) noexcept { *this = std::move(o); }

stany_zmian& stany_zmian::operator=(stany_zmian&& o) noexcept {
  if (this == &o) return *this;
  // Must come first: taking over o.m_kopia would otherwise lose the path of this object's own copy
  // and leave its file on disk.
  zwolnij();
  m_stary = std::exchange(o.m_stary, nullptr);
  m_nowy = std::exchange(o.m_nowy, nullptr);
  m_wlasny_stary = std::move(o.m_wlasny_stary);
  m_wlasny_nowy = std::move(o.m_wlasny_nowy);
  // The exchange surely empties the source's path, which a plain move does not promise; a path
  // left there would let the source's destructor delete the file now held here.
  m_kopia = std::exchange(o.m_kopia, {});
  return *this;
}

stany_zmian::~stany_zmian() { zwolnij(); }

// Closes the owned stores before deleting the copy, since an open database file may refuse
// deletion. Remove errors land in the error code and are ignored, so a missing journal is no
// failure. A second call finds everything empty and does nothing.
void stany_zmian::zwolnij() {
  m_wlasny_stary.reset();
  m_wlasny_nowy.reset();
  m_stary = m_nowy = nullptr;
  if (!m_kopia.empty()) {
    std::error_code e;
    std::filesystem::remove(m_kopia, e);
    std::filesystem::remove(m_kopia.string() + "-journal", e);
    m_kopia.clear();
  }
}

namespace {

// A name of its own per run, so that two windows of the program never share a copy.
std::filesystem::path nazwa_kopii(const std::filesystem::path& katalog) {
  std::random_device r;
  for (;;) {
    auto p = katalog / ("tmp_zmn_" + std::to_string(r() % 100000000u) + ".kk5");
    if (!std::filesystem::exists(p)) return p;
  }
}

// The quoted columns Obj and ArchObj share.
std::string kolumny(const kit::db::store& db) {
  // Gives a list such as "id","gml_id" with the quotes included. The restore uses the same text
  // for the insert and the select, so values match by column name even if the two tables order
  // their columns differently.
  std::string k;
  for (const auto& t : db.schema().tables)
    if (t.name == "Obj")
      for (const auto& c : t.columns) k += (k.empty() ? "\"" : ",\"") + c.name + "\"";
  return k;
}

}  // namespace

opcje_stanow czytaj_opcje_stanow(const magazyn_opcji& m, const std::string& u, kit::date_time teraz) {
  opcje_stanow o;
  const int stary = m.czytaj(opc::rap_zmn_old, u);
  // Any stored number other than 0 and 1 means the archive.
  o.stary = stary == 0 ? zrodlo_starego::projekt : stary == 1 ? zrodlo_starego::inny : zrodlo_starego::archiwum;
  o.nowy = m.czytaj(opc::rap_zmn_new, u) == 1 ? zrodlo_nowego::inny : zrodlo_nowego::projekt;
  o.tylko_zmiany = m.czytaj(opc::rap_zmn_wzd_bud_zmiany, u);
  o.plik_stary = std::string(m.czytaj(opc::rap_zmn_oldp));
  o.plik_nowy = std::string(m.czytaj(opc::rap_zmn_newp));
  auto data = [](std::string_view t) {
    const auto d = kit::json::parse_iso8601(t);
    return d && !kit::json::no_date(*d) ? d : std::nullopt;
  };
  const std::string imp(m.czytaj(opc::data_imp));
  // The first readable date wins: the stored start date, then the import entry up to its first
  // semicolon (all of it when there is none), then the caller's present moment.
  if (const auto d = data(std::string(m.czytaj(opc::rap_zmn_data_od)))) o.data = *d;
  else if (const auto i = data(imp.substr(0, imp.find(';')))) o.data = *i;
  else o.data = teraz;
  return o;
}

std::string zapisz_opcje_stanow(magazyn_opcji& m, const std::string& u, const opcje_stanow& o) {
  const auto w = m.razem(miejsce_opcji::serwer, [&] {
    // The enumerators' numbers are the stored format: czytaj_opcje_stanow compares them with 0 and
    // 1, so reordering the enum would change what saved settings mean.
    m.ustaw(opc::rap_zmn_old, static_cast<int>(o.stary), u);
    m.ustaw(opc::rap_zmn_new, static_cast<int>(o.nowy), u);
    m.ustaw(opc::rap_zmn_wzd_bud_zmiany, o.tylko_zmiany, u);
  });
  // When the server group fails, the project group is not attempted; when only the second fails,
  // the first has already been written.
  if (!w) return blad_zapisu_opcji(w);
  const auto p = m.razem(miejsce_opcji::projekt, [&] {
    m.ustaw(opc::rap_zmn_data_od, kit::json::format_iso8601(o.data, kit::json::iso_form::basic));
    m.ustaw(opc::rap_zmn_oldp, o.plik_stary.string());
    m.ustaw(opc::rap_zmn_newp, o.plik_nowy.string());
  });
  return p ? std::string() : blad_zapisu_opcji(p);
}

// Rewrites the store it is given, so it needs a disposable copy. For each gml_id the archived
// version with the earliest end at or after the moment replaces the live rows: with ends in 2020
// and 2022, a moment in 2021 restores the one of 2022, a moment in 2019 the one of 2020. Objects
// with no such version keep their live row. Returns the number of versions restored, without the
// deletions.
kit::result<int> cofnij_do_daty(kit::db::store& kopia, kit::date_time data) {
  // The moment with its time always: a date alone is its midnight, not a text that sorts
  // before every moment of that day.
  const std::string d = kit::json::format_iso8601(data, kit::json::iso_form::extended_seconds);
  const auto wersje = kopia.execute_list(
      "select id, gml_id from archobj where ifnull(gml_id,'')<>'' and julianday(koniecwerobiekt)>=julianday(?) "
      "order by gml_id, julianday(koniecwerobiekt), id",
      {d});
  if (!wersje) return std::unexpected(kit::error{kopia.db().last_error()});
  if (!kopia.execute("begin")) return std::unexpected(kit::error{kopia.db().last_error()});
  // Reads the error before the rollback, which could replace the connection's last error.
  auto blad = [&] {
    kit::error e{kopia.db().last_error()};
    kopia.execute("rollback");
    return std::unexpected(e);
  };
  const std::string k = kolumny(kopia);
  int n = 0;
  // Works because the rows come ordered by gml_id; the select leaves out empty identifiers, so the
  // first row never equals this empty start value.
  std::string poprzedni;
  for (const auto& w : wersje->rows) {
    const std::string gml_id = std::get<std::string>(w[1]);
    if (gml_id == poprzedni) continue;  // the first version ending at or after the moment
    poprzedni = gml_id;
    const int64_t id = std::get<int64_t>(w[0]);
    // Every live row of the identifier: a project may hold more than one.
    if (!kopia.execute("delete from obj where gml_id=?", {gml_id})) return blad();
    if (!kopia.execute("insert into obj (" + k + ") select " + k +
                           " from archobj where id=?",
                       {id}))
      return blad();
    // An archived version carries its end, which is cleared to make the row live again. Must
    // directly follow the insert, as last_insert_rowid() names the latest one. The ifnull matters
    // because json_set on a null document gives null.
    if (!kopia.execute("update obj set koniecobiekt=null, koniecwerobiekt=null, attr=json_set(ifnull(attr,'{}'),"
                       "'$.koniecWersjaObiekt','','$.koniecObiekt','') where id=last_insert_rowid()"))
      return blad();
    ++n;
  }
  // Runs after the restore so that it also drops restored rows of objects begun later. A row
  // without a readable start stays, as a comparison with null is not true.
  if (!kopia.execute("delete from obj where julianday(startobiekt)>julianday(?)", {d})) return blad();
  if (!kopia.execute("commit")) return blad();
  return n;
}

std::expected<stany_zmian, std::string> otworz_stany(kit::db::store& projekt, const opcje_stanow& o,
                                                     const std::filesystem::path& katalog) {
  stany_zmian s;
  switch (o.stary) {
    // Borrowed, not owned: the project must outlive the returned states.
    case zrodlo_starego::projekt: s.m_stary = &projekt; break;
    case zrodlo_starego::inny: {
      auto b = otworz_drugi_projekt(o.plik_stary);
      if (!b) return std::unexpected(b.error());
      s.m_wlasny_stary = std::move(*b);
      s.m_stary = s.m_wlasny_stary.get();
      break;
    }
    case zrodlo_starego::archiwum: {
      // The path is recorded before the backup starts, so on any failed return below the
      // destructor of s removes even a partial file.
      s.m_kopia = nazwa_kopii(katalog);
      if (!projekt.db().backup_to(s.m_kopia))
        return std::unexpected("Nie udało się skopiować projektu do pliku tymczasowego " + s.m_kopia.string());
      auto k = kit::db::store::open(s.m_kopia, model_projektu());
      if (!k) return std::unexpected("Nie można otworzyć pliku tymczasowego " + s.m_kopia.string());
      s.m_wlasny_stary = std::move(*k);
      s.m_stary = s.m_wlasny_stary.get();
      // The copy is thrown away after use, so losing it in a crash costs nothing and waiting for
      // the disk is needless.
      s.m_stary->execute("PRAGMA synchronous=OFF");
      if (auto c = cofnij_do_daty(*s.m_stary, o.data); !c)
        return std::unexpected("Nie udało się odtworzyć stanu z archiwum obiektów: " + c.error().text);
      break;
    }
  }
  if (o.nowy == zrodlo_nowego::projekt) {
    s.m_nowy = &projekt;
  } else {
    auto b = otworz_drugi_projekt(o.plik_nowy);
    if (!b) return std::unexpected(b.error());
    s.m_wlasny_nowy = std::move(*b);
    s.m_nowy = s.m_wlasny_nowy.get();
  }
  return s;
}

namespace {

/// A version start to the second; nothing for an absent or unreadable one.
std::optional<int64_t> wersja(const std::string& t) {
  const auto d = kit::json::parse_iso8601(t);
  if (!d || kit::json::no_date(*d)) return std::nullopt;
  // Rounding to whole seconds keeps floating-point noise in the day fraction from making equal
  // moments differ: 1.5 days give 129600.
  return std::llround(d->days * 86400.0);
}

struct wpis_starego {
  int64_t id = 0;
  std::optional<int64_t> wer;
};

}  // namespace

// Calls para(old id, new id) for each reported object, with nothing on the side that lacks it. A
// new version start later than the old one is reported, an equal one only with rowne, an earlier
// one not at all. An empty bierz accepts every object; otherwise it judges the new attributes, or
// the old ones for an object that is gone. False means a select failed, before any call of para.
bool paruj_stany(kit::db::store& stary, kit::db::store& nowy, std::string_view klasa, bool rowne,
                 const std::function<bool(const kit::json::doc*)>& bierz,
                 const std::function<void(std::optional<int64_t>, std::optional<int64_t>)>& para) {
  const auto t1 = stary.execute_list(
      "select id, gml_id, jsonget(attr,'startWersjaObiekt') wer from obj where (typ=?)", {std::string(klasa)});
  const auto nowe = nowy.execute_list("select id, gml_id, attr from obj where (typ=?)", {std::string(klasa)});
  if (!t1 || !nowe) return false;
  std::map<std::string, wpis_starego> stare;
  for (const auto& w : t1->rows) {
    const std::string g = var_txt(w[1]);
    // Of several old rows with one gml_id only the first read counts, while each new row is paired
    // on its own.
    if (!stare.contains(g)) stare[g] = {std::get<int64_t>(w[0]), wersja(var_txt(w[2]))};
  }
  std::unordered_set<std::string> w_nowym;
  for (const auto& w : nowe->rows) {
    const std::string g = var_txt(w[1]);
    // Noted before the filter, so that an object bierz rejects in the new state is not reported
    // below as gone.
    w_nowym.insert(g);
    const auto attr = kit::json::doc::parse(var_txt(w[2]));
    if (bierz && !bierz(wsk(attr))) continue;
    const auto s = stare.find(g);
    const std::optional<int64_t> wo = s != stare.end() ? s->second.wer : std::nullopt;
    const std::optional<int64_t> wn = wersja(json_txt(kodek_obj::wspolna(czlon_rej::start_wersji), wsk(attr)));
    const int64_t id = std::get<int64_t>(w[0]);
    // An absent date counts as the earliest of all.
    const int64_t n = wn.value_or(INT64_MIN), o = wo.value_or(INT64_MIN);
    // The old id is passed only when its version start could be read; an old row without one is
    // reported here like a new object.
    if (n > o) para(wo ? std::optional(s->second.id) : std::nullopt, id);
    else if (n == o && rowne) para(s != stare.end() ? std::optional(s->second.id) : std::nullopt, id);
  }
  for (const auto& [g, s] : stare) {
    if (w_nowym.contains(g)) continue;
    // The first select fetched no full attributes, so they are read here, just for the objects
    // gone from the new state; a row that cannot be read is skipped.
    auto r0 = stary.retrieve("Obj", s.id, "id,gml_id,attr");
    if (!r0) continue;
    if (!bierz || bierz(wsk(kol_json(*r0, "Attr")))) para(s.id, std::nullopt);
  }
  return true;
}

}  // namespace dira
