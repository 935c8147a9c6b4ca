#include "model/import_zapis.h"

#include <algorithm>

#include "kit/db/array_codec.h"
#include "kit/utf8.h"
#include "model/archiwum.h"
#include "model/geometria_serwera.h"
#include "model/import_metadane.h"

namespace dira {

namespace {

constexpr const char* k_kolumny_wstawiane =
    "Created,Time,Typ,Visible,ZoomVisible,Attr,Links,X,Y,GML_Id,Kod,Etykieta,Ref,Kolor,Angle,Align,Size,"
    "Redakcja,LineStyle,Style,Tag,startObiekt,koniecObiekt,startWerObiekt,koniecWerObiekt,gmlver,zGML,Dira";
constexpr int k_ile_wstawianych = 28;

// With `geometria` the row also gets its PostGIS geometry (a served project's column).
std::string insert_sql(const char* tabela, int wierszy, bool geometria = false) {
  std::string sql = std::string("insert into ") + tabela + " (" + k_kolumny_wstawiane + (geometria ? ",geom" : "") +
                    ") values ";
  for (int w = 0; w < wierszy; ++w) {
    sql += w ? ",(" : "(";
    for (int i = 0; i < k_ile_wstawianych + (geometria ? 1 : 0); ++i) sql += i ? ",?" : "?";
    sql += ")";
  }
  return sql;
}

kit::value tekst(std::string_view s) { return kit::value(std::string(s)); }

bool wykonaj(kit::db::statement& s) {
  const bool ok = s.step() == kit::db::step_result::done;
  s.reset();
  return ok;
}

// FNV-1a of the id folded as SYSTEMNOCASE folds it (ids are ASCII but for rare exceptions),
// folded to 32 bits, never 0.
uint32_t znak_gml_id(std::string_view id) {
  uint64_t h = 1469598103934665603ull;
  if (std::all_of(id.begin(), id.end(), [](unsigned char c) { return c < 0x80; })) {
    for (char c : id) h = (h ^ static_cast<unsigned char>(kit::ascii_lower(c))) * 1099511628211ull;
  } else {
    for (unsigned char c : kit::fold_case(id)) h = (h ^ c) * 1099511628211ull;
  }
  const auto z = static_cast<uint32_t>(h ^ (h >> 32));
  return z ? z : 1;
}

// Columns an import's rows get one value in, or nearly: Layer is not written, ZoomVisible and
// Dira are 0, gmlver is the file's, the end dates are empty but for ended versions, Kod is
// mostly empty until the coding after the reading, Ref is empty but for labels and leader
// lines. A row's entry then goes after all the others, at the index's last page: kept up to
// date so it costs less than the scan of the whole table a build afterwards makes (a rarer
// other value only costs a descent).
bool jedna_wartosc_importu(std::string_view kolumna) {
  for (const char* k : {"Layer", "ZoomVisible", "Dira", "gmlver", "koniecObiekt", "koniecWerObiekt", "Kod", "Ref"})
    if (kit::same_name(kolumna, k)) return true;
  return false;
}

}  // namespace

void rowidy_gml_id::wstaw(szczelina z) {
  const size_t maska = m_s.size() - 1;
  size_t i = z.znak & maska;
  while (m_s[i].znak != 0) i = (i + 1) & maska;
  m_s[i] = z;
  ++m_zajete;
}

void rowidy_gml_id::powieksz() {
  std::vector<szczelina> stare = std::move(m_s);
  // Doubled when live rows fill a quarter; else the same size, rid of removed slots.
  m_s.assign(std::max<size_t>(1024, stare.size() * (m_ile * 4 > stare.size() ? 2 : 1)), {});
  m_zajete = 0;
  for (const auto& z : stare)
    if (z.znak != 0 && z.id != 0) wstaw(z);
}

void rowidy_gml_id::dodaj(std::string_view gml_id, int64_t id) {
  if (m_baza < 0) m_baza = id;
  // At most half full, removed slots counted, so every probe ends at an unused slot.
  if ((m_zajete + 1) * 2 > m_s.size()) powieksz();
  wstaw({znak_gml_id(gml_id), static_cast<uint32_t>(id - m_baza + 1)});
  ++m_ile;
}

void rowidy_gml_id::usun(std::string_view gml_id, int64_t id) {
  if (m_s.empty() || id < m_baza) return;
  const uint32_t z = znak_gml_id(gml_id), w = static_cast<uint32_t>(id - m_baza + 1);
  const size_t maska = m_s.size() - 1;
  for (size_t i = z & maska; m_s[i].znak != 0; i = (i + 1) & maska)
    if (m_s[i].znak == z && m_s[i].id == w) {
      m_s[i].id = 0;
      --m_ile;
      return;
    }
}

std::vector<int64_t> rowidy_gml_id::kandydaci(std::string_view gml_id) const {
  std::vector<int64_t> out;
  if (m_s.empty()) return out;
  const uint32_t z = znak_gml_id(gml_id);
  const size_t maska = m_s.size() - 1;
  for (size_t i = z & maska; m_s[i].znak != 0; i = (i + 1) & maska)
    if (m_s[i].znak == z && m_s[i].id != 0) out.push_back(m_baza + m_s[i].id - 1);
  std::sort(out.begin(), out.end());
  return out;
}

indeksy_po_odczycie::indeksy_po_odczycie(kit::db::connection& c, bool pusty_projekt) : m_c(c) {
  // A served project keeps them: dropping an index locks the table against every other
  // surveyor's reads until the run commits, and only the tables' owner may do it.
  if (c.is_server()) return;
  std::vector<std::pair<std::string, std::string>> indeksy;
  {
    auto s = c.prepare("select name, sql from sqlite_master where type='index' and tbl_name='Obj' and sql is not null "
                       "order by name");
    while (s.valid() && s.step() == kit::db::step_result::row)
      indeksy.emplace_back(kit::to_text(s.column(0)), kit::to_text(s.column(1)));
  }
  for (const auto& [nazwa, sql] : indeksy) {
    // Which column: the definitions are CREATE INDEX "name" ON "Obj"("column").
    const auto p = sql.rfind('(');
    std::string kolumna = p == std::string::npos ? std::string() : sql.substr(p + 1);
    std::erase_if(kolumna, [](char ch) { return ch == '"' || ch == ')' || ch == ' '; });
    const bool zostaje = kit::same_name(kolumna, "Redakcja") || kit::same_name(kolumna, "Tag") ||
                         jedna_wartosc_importu(kolumna) ||
                         (!pusty_projekt && kit::same_name(kolumna, "GML_Id"));
    if (zostaje) continue;
    if (!m_c.exec("drop index \"" + nazwa + "\"")) continue;
    m_sql.push_back(sql);
  }
}

bool indeksy_po_odczycie::odbuduj() {
  // The sort of an index build holds as many pages as the cache beside the cache itself: a
  // small cache keeps the build's memory flat, its sorter spilling to temporary files instead.
  kit::db::scoped_cache_size pamiec(m_c, k_pamiec_indeksowania_kib);
  for (const auto& sql : m_sql)
    if (!m_c.exec(sql)) {
      // Read before the cache is put back: that statement's success clears the error.
      m_blad = m_c.last_error();
      return false;
    }
  m_sql.clear();
  return true;
}

tryb_wsadowy::tryb_wsadowy(kit::db::connection& c, bool lokalnie) : m_c(c), m_lokalnie(lokalnie) {
  if (!m_lokalnie) return;
  const auto pragma = [&c](const char* sql) {
    auto s = c.prepare(sql);
    return s.valid() && s.step() == kit::db::step_result::row ? kit::to_text(s.column(0)) : std::string();
  };
  m_wylaczny = pragma("PRAGMA locking_mode") == "exclusive";
  const std::string sync = pragma("PRAGMA synchronous");
  m_sync = sync == "0" ? kit::db::sync_mode::off : sync == "1" ? kit::db::sync_mode::normal : kit::db::sync_mode::full;
  m_c.set_synchronous(kit::db::sync_mode::full);
  m_c.exec("PRAGMA locking_mode=EXCLUSIVE");
}

tryb_wsadowy::~tryb_wsadowy() {
  if (!m_lokalnie) return;
  if (!m_wylaczny) m_c.exec("PRAGMA locking_mode=NORMAL");
  m_c.set_synchronous(m_sync);
}

zapis_importu::zapis_importu(kit::db::store& db, const kodek_obj& schemat, bool partiami)
    : m_db(db), m_schemat(schemat) {
  auto& c = db.db();
  // The server would read each row's arrays again in its row trigger (tens of µs a shape).
  m_geometria = geometria_od_piszacego(c);
  if (m_geometria) m_srid = uklad_geometrii_serwera(c);
  m_ins = c.prepare(insert_sql("Obj", 1, m_geometria));
  if (partiami && !c.is_server()) {
    m_ins_wiele = c.prepare(insert_sql("Obj", k_wiersze_na_insert));
    // The id AUTOINCREMENT gives the next row.
    m_nastepny_id = c.prepare(
        "select max(coalesce((select seq from sqlite_sequence where name='Obj'),0),"
        "coalesce((select max(ID) from Obj),0))+1");
    if (m_ins_wiele.valid() && m_nastepny_id.valid()) m_oczekujace.resize(k_wiersze_na_insert);
  }
  m_karto = c.prepare("insert into ObjKarto (Ref,Kod,Angle,Kolor) values (?,?,?,?)");
  {
    auto s = c.prepare("select 1 from Obj limit 1");
    m_pusty = s.valid() && s.step() == kit::db::step_result::done;
  }
  m_po_gml = c.prepare(
      "select ID, zGML, jsonget(Attr,'wersjaId'), Redakcja from Obj where GML_Id=? order by ID limit 1");
  m_po_id_gml =
      c.prepare("select ID, zGML, jsonget(Attr,'wersjaId'), Redakcja from Obj where ID=? and GML_Id=?");
  m_gml_id = c.prepare("select GML_Id from Obj where ID=?");
  m_del = c.prepare("delete from Obj where ID=?");
  m_ref = c.prepare("update Obj set Ref=? where ID=?");
  m_tag = c.prepare("update Obj set Tag=? where ID=?");
  m_arch_jest = c.prepare("select 1 from ArchObj where GML_Id=? and jsonget(Attr,'wersjaId')=? limit 1");
  m_red = c.prepare("update Obj set Redakcja=? where Redakcja=? and ID<>?");
  m_red_tag = c.prepare("update Obj set Tag=? where Tag=? and Typ like 'RED\\_%' escape '\\'");
  m_dok = c.prepare("update Dok set Idd=? where Idd=?");
  m_etyk = c.prepare("select 1 from Obj where Ref=? and Typ='Etykieta' and ID<=? limit 1");
}

bool zapis_importu::uklad(std::string_view epsg) {
  if (!zapisz_uklad(m_db, std::string(epsg))) return false;
  // The rows bring their geometries in the system the server gives them now, so it need not
  // touch them.
  if (m_geometria) m_srid = uklad_geometrii_serwera(m_db.db());
  return true;
}

std::string zapis_importu::blad() const {
  return m_blad_wlasny.empty() ? m_db.db().last_error() : m_blad_wlasny;
}

void zapis_importu::powiaz(kit::db::statement& s, int& i, const wiersz_obj& w, int64_t teraz, const kit::blob& x,
                           const kit::blob& y) {
  const auto tekst_lub_null = [&s](int k, const std::string& t) {
    return t.empty() ? s.bind_null(k) : s.bind_text_ref(k, t);
  };
  s.bind_int64(++i, teraz);
  s.bind_int64(++i, teraz);
  s.bind_text_ref(++i, w.typ);
  s.bind(++i, w.visible);
  s.bind_int64(++i, 0);
  tekst_lub_null(++i, w.attr);
  tekst_lub_null(++i, w.links);
  s.bind_blob_ref(++i, x);
  s.bind_blob_ref(++i, y);
  s.bind_text_ref(++i, w.gml_id);
  s.bind_text_ref(++i, w.kod);
  s.bind_text_ref(++i, w.etykieta);
  s.bind_text_ref(++i, w.ref);
  s.bind_int64(++i, w.kolor);
  s.bind_double(++i, w.angle);
  s.bind_int64(++i, w.align);
  s.bind_int64(++i, w.size);
  if (w.redakcja) s.bind_int64(++i, *w.redakcja);
  else s.bind_null(++i);
  s.bind_int64(++i, 0);
  s.bind_int64(++i, 0);
  s.bind_int64(++i, w.tag);
  for (const auto& d : w.daty) s.bind(++i, d);
  s.bind_int64(++i, w.gmlver);
  s.bind_int64(++i, w.zgml);
  s.bind_int64(++i, 0);
  if (!m_geometria) return;
  // Left empty (NULL) the server makes it.
  const kit::blob g = wkb_geometrii_obiektu(w.X, w.Y, m_srid);
  if (g.empty()) s.bind_null(++i);
  else s.bind(++i, kit::value(g));
}

bool zapis_importu::wstaw(kit::db::statement& s, const wiersz_obj& w) {
  if (!s.valid()) return false;
  // Texts and arrays are bound without copies: the row and the arrays live past the step.
  const kit::blob x = kit::db::encode(std::span<const double>(w.X)), y = kit::db::encode(std::span<const double>(w.Y));
  int i = 0;
  powiaz(s, i, w, kit::db::stamp_now(), x, y);
  return wykonaj(s);
}

int64_t zapis_importu::dodaj(const wiersz_obj& w) {
  if (m_zepsuty) return 0;
  if (m_oczekujace.empty()) {
    if (!wstaw(m_ins, w)) return 0;
    const int64_t id = m_db.db().last_insert_id();
    if (m_pusty && !w.gml_id.empty()) m_rowidy.dodaj(w.gml_id, id);
    return id;
  }
  if (m_ile_oczekujacych == 0) {
    m_pierwszy_oczekujacy = 0;
    if (m_nastepny_id.step() == kit::db::step_result::row) {
      const auto v = m_nastepny_id.column(0);
      if (std::holds_alternative<int64_t>(v)) m_pierwszy_oczekujacy = std::get<int64_t>(v);
    }
    m_nastepny_id.reset();
    if (m_pierwszy_oczekujacy <= 0) return 0;
  }
  auto& o = m_oczekujace[m_ile_oczekujacych++];
  o.w = w;
  o.teraz = kit::db::stamp_now();
  o.x = kit::db::encode(std::span<const double>(w.X));
  o.y = kit::db::encode(std::span<const double>(w.Y));
  const int64_t id = m_pierwszy_oczekujacy + static_cast<int64_t>(m_ile_oczekujacych) - 1;
  if (m_pusty && !w.gml_id.empty()) m_rowidy.dodaj(w.gml_id, id);
  if (m_ile_oczekujacych == m_oczekujace.size() && !zapisz_oczekujace()) return 0;
  return id;
}

bool zapis_importu::zapisz_oczekujace() {
  if (m_zepsuty) return false;
  const size_t n = m_ile_oczekujacych;
  if (n == 0) return true;
  m_ile_oczekujacych = 0;
  bool ok = true;
  if (n == m_oczekujace.size()) {
    int i = 0;
    for (const auto& o : m_oczekujace) powiaz(m_ins_wiele, i, o.w, o.teraz, o.x, o.y);
    ok = wykonaj(m_ins_wiele);
  } else {
    // The last rows of a run, or those before a read: one by one.
    for (size_t k = 0; ok && k < n; ++k) {
      const auto& o = m_oczekujace[k];
      int i = 0;
      powiaz(m_ins, i, o.w, o.teraz, o.x, o.y);
      ok = wykonaj(m_ins);
    }
  }
  const int64_t ostatni = m_pierwszy_oczekujacy + static_cast<int64_t>(n) - 1;
  if (ok && m_db.db().last_insert_id() != ostatni) {
    m_blad_wlasny = "Wiersz " + std::to_string(ostatni) + " zapisany pod identyfikatorem " +
                    std::to_string(m_db.db().last_insert_id());
    ok = false;
  }
  m_zepsuty = !ok;
  return ok;
}

zapis_importu::oczekujacy* zapis_importu::oczekujacy_o_id(int64_t id) {
  if (m_ile_oczekujacych == 0 || id < m_pierwszy_oczekujacy) return nullptr;
  const auto k = static_cast<size_t>(id - m_pierwszy_oczekujacy);
  return k < m_ile_oczekujacych ? &m_oczekujace[k] : nullptr;
}

int64_t zapis_importu::dodaj_karto(const wiersz_karto& k) {
  if (!m_karto.valid()) return 0;
  m_karto.bind(1, tekst(k.ref));
  m_karto.bind(2, tekst(k.kod));
  m_karto.bind(3, k.angle);
  m_karto.bind(4, int64_t{k.kolor});
  return wykonaj(m_karto) ? m_db.db().last_insert_id() : 0;
}

std::optional<obj_zapisany> zapis_importu::wiersz_po_gml_id(kit::db::statement& s) {
  std::optional<obj_zapisany> out;
  if (s.step() == kit::db::step_result::row) {
    obj_zapisany z;
    const auto id = s.column(0), zgml = s.column(1), w = s.column(2), r = s.column(3);
    z.id = std::get<int64_t>(id);
    z.zgml = std::holds_alternative<int64_t>(zgml) ? static_cast<int>(std::get<int64_t>(zgml)) : 0;
    if (std::holds_alternative<std::string>(w)) z.wersja = std::get<std::string>(w);
    if (std::holds_alternative<int64_t>(r)) z.redakcja = std::get<int64_t>(r);
    out = std::move(z);
  }
  s.reset();
  return out;
}

std::optional<obj_zapisany> zapis_importu::po_gml_id(std::string_view gml_id) {
  if (m_pusty) {
    if (!m_po_id_gml.valid()) return std::nullopt;
    const auto kandydaci = m_rowidy.kandydaci(gml_id);
    // Most features of a run meet no row before them: only a look-up writes the held-back rows.
    if (!kandydaci.empty() && !zapisz_oczekujace()) return std::nullopt;
    for (const int64_t id : kandydaci) {
      m_po_id_gml.bind(1, id);
      m_po_id_gml.bind(2, tekst(gml_id));
      if (auto z = wiersz_po_gml_id(m_po_id_gml)) return z;
    }
    return std::nullopt;
  }
  if (!m_po_gml.valid() || !zapisz_oczekujace()) return std::nullopt;
  m_po_gml.bind(1, tekst(gml_id));
  return wiersz_po_gml_id(m_po_gml);
}

bool zapis_importu::usun(int64_t id) {
  if (!zapisz_oczekujace()) return false;
  if (m_pusty && m_gml_id.valid()) {
    m_gml_id.bind(1, id);
    if (m_gml_id.step() == kit::db::step_result::row) m_rowidy.usun(kit::to_text(m_gml_id.column(0)), id);
    m_gml_id.reset();
  }
  m_del.bind(1, id);
  return wykonaj(m_del);
}

bool zapis_importu::ustaw_ref(int64_t id, std::string_view ref) {
  if (m_zepsuty) return false;
  if (auto* o = oczekujacy_o_id(id)) {
    o->w.ref = ref;
    return true;
  }
  m_ref.bind(1, tekst(ref));
  m_ref.bind(2, id);
  return wykonaj(m_ref);
}

bool zapis_importu::ustaw_tag(int64_t id, int64_t tag) {
  if (m_zepsuty) return false;
  if (auto* o = oczekujacy_o_id(id)) {
    o->w.tag = tag;
    return true;
  }
  m_tag.bind(1, tag);
  m_tag.bind(2, id);
  return wykonaj(m_tag);
}

bool zapis_importu::jest_w_archiwum(std::string_view gml_id, std::string_view wersja) {
  m_arch_jest.bind(1, tekst(gml_id));
  m_arch_jest.bind(2, tekst(wersja));
  const bool jest = m_arch_jest.step() == kit::db::step_result::row;
  m_arch_jest.reset();
  return jest;
}

bool zapis_importu::do_archiwum(kit::db::record& r) {
  if (!zapisz_oczekujace()) return false;
  // Kind 2 in mode 1 makes a plain copy and leaves the row as it is, so the stamp is not used.
  const auto id = archiwizuj_obj(m_db, m_schemat, r, 2, tryb_archiwum::zmiana, {});
  if (!id) m_blad_wlasny = id.error().text;
  return id.has_value();
}

bool zapis_importu::archiwizuj(const wiersz_obj& w) {
  if (!m_schemat.cechy().archiwum_wersji) return true;
  auto r = m_db.new_record("Obj");
  r["Created"] = r["Time"] = kit::db::stamp_now();
  r["Typ"] = w.typ;
  r["Visible"] = w.visible;
  r["ZoomVisible"] = int64_t{0};
  if (!w.attr.empty()) r["Attr"] = w.attr;
  if (!w.links.empty()) r["Links"] = w.links;
  r["X"] = kit::db::encode(std::span<const double>(w.X));
  r["Y"] = kit::db::encode(std::span<const double>(w.Y));
  r["GML_Id"] = w.gml_id;
  r["Kod"] = w.kod;
  r["Etykieta"] = w.etykieta;
  r["Ref"] = w.ref;
  r["Kolor"] = int64_t{w.kolor};
  r["Angle"] = w.angle;
  r["Align"] = int64_t{w.align};
  r["Size"] = int64_t{w.size};
  if (w.redakcja) r["Redakcja"] = *w.redakcja;
  r["LineStyle"] = int64_t{0};
  r["Style"] = int64_t{0};
  r["Tag"] = w.tag;
  const char* daty[] = {"startObiekt", "koniecObiekt", "startWerObiekt", "koniecWerObiekt"};
  for (int i = 0; i < 4; ++i) r[daty[i]] = w.daty[i];
  r["gmlver"] = int64_t{w.gmlver};
  r["Dira"] = int64_t{0};
  return do_archiwum(r);
}

bool zapis_importu::archiwizuj_zapisany(int64_t id) {
  if (!m_schemat.cechy().archiwum_wersji) return true;
  if (!zapisz_oczekujace()) return false;
  auto r = m_db.retrieve("Obj", id);
  if (!r) {
    m_blad_wlasny = "Brak obiektu " + std::to_string(id);
    return false;
  }
  return do_archiwum(*r);
}

bool zapis_importu::przenies_powiazania(int64_t stary, int64_t nowy) {
  if (!zapisz_oczekujace()) return false;
  m_red.bind(1, nowy);
  m_red.bind(2, stary);
  m_red.bind(3, nowy);
  m_red_tag.bind(1, nowy);
  m_red_tag.bind(2, stary);
  m_dok.bind(1, nowy);
  m_dok.bind(2, stary);
  return wykonaj(m_red) && wykonaj(m_red_tag) && wykonaj(m_dok);
}

bool zapis_importu::ma_etykiety(std::string_view ref, int64_t id_max) {
  // The held-back rows are all of this run, above id_max: they may stay held back.
  if (id_max <= 0) return false;  // no row was stored before the run
  m_etyk.bind(1, tekst(ref));
  m_etyk.bind(2, id_max);
  const bool jest = m_etyk.step() == kit::db::step_result::row;
  m_etyk.reset();
  return jest;
}

}  // namespace dira
