/*
 * Keeps the address list in step between table Adr, the table in memory that the user works on,
 * list files and selection files. It loads and stores rows, numbers them, puts values into chosen
 * rows, and keeps named sets of such values as JSON in table Opcje. Functions given a list of ids
 * move the table to each row with locate and leave it on the last one found, so a caller that
 * needs its old row must return to it. Their changes go through post(), and so through the table's
 * before_post hook, which only the load takes off.
 */
#include "correspondence/lista_adresowa.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/konwersje.h"
#include "common/sql_mem.h"
#include "correspondence/teksty.h"
#include "kit/db/store.h"
#include "kit/io/codepage.h"
#include "kit/io/files.h"
#include "kit/json/doc.h"
#include "kit/utf8.h"

namespace dira {

// The result is pasted into the SQL text, so names not found in kolumny_adr are dropped. Nazwa
// descending gives "iddg asc,nazwa desc"; with no usable column the order is "iddg,id". The group
// always comes first, which keeps a main parcel's rows together.
std::string kolejnosc_adr(const std::vector<sortowanie_adr>& kolumny) {
  std::string s = "iddg asc,";
  const auto znane = elementy_listy(kit::ascii_lower(std::string(kolumny_adr)), ',');
  for (const auto& k : kolumny) {
    const std::string p = kit::ascii_lower(k.pole);
    if (std::find(znane.begin(), znane.end(), p) == znane.end()) continue;
    s += p + (k.malejaco ? " desc," : " asc,");
  }
  s.pop_back();
  return s == "iddg asc" ? "iddg,id" : s;
}

namespace {
/// 2000-01-01: the day that carries a meeting hour set without its date.
constexpr double dzien_godziny_bez_daty = 36526;
}  // namespace

bool zaladuj_adr(kit::db::store& db, kit::mem::table& tadr, std::string_view kolejnosc) {
  // The load stores nothing: the defaults it sets stay in memory until a row is next posted.
  auto zapis = std::move(tadr.before_post);
  // Cleared explicitly, because moving from a callable does not promise to leave it empty.
  tadr.before_post = nullptr;
  // `kolejnosc` goes into the query as it stands, so it has to be made of column names, as
  // kolejnosc_adr makes it.
  const auto w = sql_do_mem_rest(&db, tadr, "select " + std::string(kolumny_adr) + " from Adr order by " +
                                                std::string(kolejnosc),
                                 "#id,iddg", {}, {}, "nazwa,id_dz,nr_dz,uwagi,pismo,nrdz_daty,kw,status");
  if (w && tadr.active()) {
    // A row with no mark stored counts as one to be sent.
    for (bool ok = tadr.first(); ok && !tadr.eof(); ok = tadr.next())
      if (tadr.is_null("koresp")) {
        tadr.set("koresp", true);
        tadr.post();
      }
    tadr.first();
  }
  // Reached after a failed load too, since without the hook later edits would no longer pass
  // through it.
  tadr.before_post = std::move(zapis);
  return w.ok;
}

// Takes the current row of `tadr`: a positive id updates that row of Adr, anything else adds one.
// Nothing is returned when the row with that id is gone or the store refuses it.
std::optional<int64_t> zapisz_wiersz_adr(kit::db::store& db, kit::mem::table& tadr) {
  const auto* def = db.schema().find("Adr");
  if (!def) return std::nullopt;
  const int64_t id = tadr.is_null("id") ? 0 : tadr.as_int("id");
  kit::db::record r = db.new_record("Adr");
  if (id > 0) {
    auto jest = db.retrieve("Adr", id);
    if (!jest) return std::nullopt;
    // Starting from the stored record keeps the values of columns which the table in memory does
    // not have.
    r = std::move(*jest);
  }
  for (const auto& c : def->columns) {
    const int i = tadr.find_field(c.name);
    if (i >= 0) r[c.name] = tadr.get(i);
  }
  // The meeting hour is a time of day, which the store takes for no date and keeps as NULL
  // (every imported or typed hour was gone once the list was read again): it is kept on the
  // meeting's day, or on a fixed day without one; only its time is ever read.
  if (const auto* g = std::get_if<kit::date_time>(&r["Godz"]); g && g->days > 0 && g->days < 100) {
    const auto* d = std::get_if<kit::date_time>(&r["Data"]);
    // The day's own fraction is cut off before the hour is added: day 45000 with hour 0.5 gives
    // 45000.5, and without a date 36526.5.
    const double dzien = d && d->days >= 100 ? std::floor(d->days) : dzien_godziny_bez_daty;
    r["Godz"] = kit::date_time{dzien + (g->days - std::floor(g->days))};
  }
  if (id > 0) return db.update("Adr", r) ? std::optional<int64_t>(id) : std::nullopt;
  if (const int i = tadr.find_field("koresp"); i < 0 || kit::is_null(tadr.get(i))) r["Koresp"] = true;
  const int64_t nowy = db.add("Adr", r);
  if (nowy <= 0) return std::nullopt;
  // The new id goes back into the row, so that storing it again updates it instead of adding a
  // second one.
  tadr.set("id", nowy);
  return nowy;
}

bool usun_wszystkie_adr(kit::db::store& db) { return db.execute("delete from Adr where id>0"); }

// An id that is not in the table still uses up its number: from 1, with ids 7, 8, 9 and 8 absent,
// row 7 gets 1 and row 9 gets 3. Rows that already have the right number are not posted, which
// spares needless writes.
void numeruj_adr(kit::mem::table& tadr, const std::vector<int64_t>& kolejnosc, int start) {
  int n = start;
  for (const int64_t id : kolejnosc) {
    if (!tadr.locate("id", {id})) {
      ++n;
      continue;
    }
    if (tadr.is_null("lp") || tadr.as_int("lp") != n) {
      tadr.set("lp", static_cast<int64_t>(n));
      tadr.post();
    }
    ++n;
  }
}

// The project's value decides unless it is -1, then the user's own. With neither, the user id
// does: 2143 gives 1 and 2144 gives 0.
int uklad_adr(int projekt, std::optional<int> uzytkownika, int id_uzytkownika) {
  if (projekt != -1) return projekt;
  if (uzytkownika) return *uzytkownika;
  return id_uzytkownika <= 2143 ? 1 : 0;
}

bool kod_pocztowy_poprawny(std::string_view kod) {
  // The length is tested first, so every index read below exists. "00-950" passes, "00950" does
  // not.
  if (kod.size() != 6 || kod[2] != '-') return false;
  for (size_t i = 0; i < 6; ++i)
    if (i != 2 && (kod[i] < '0' || kod[i] > '9')) return false;
  return true;
}

// ---------------------------------------------------------------- files

bool zapisz_plik_adr(kit::mem::table& tadr, const std::filesystem::path& plik) { return tadr.save_file(plik); }

// Appends the file's rows to the list in the project, one new record each, without removing what
// is there. The file is read into a table of its own, so the list on screen is untouched.
wynik_otwarcia_adr otworz_plik_adr(kit::db::store& db, const std::filesystem::path& plik) {
  wynik_otwarcia_adr w;
  kit::mem::table t;
  if (!t.load_file(plik)) {
    w.blad = "Nie można odczytać pliku listy adresowej.";
    return w;
  }
  const auto* def = db.schema().find("Adr");
  if (!def) return w;
  auto tx = db.db().begin();
  for (bool ok = t.first(); ok && !t.eof(); ok = t.next()) {
    // A missing number counts as 0, so a single row without one makes the smallest number 0.
    const int64_t lp = t.find_field("lp") < 0 || t.is_null("lp") ? 0 : t.as_int("lp");
    w.najmniejsze_lp = w.najmniejsze_lp ? std::min<int>(*w.najmniejsze_lp, static_cast<int>(lp)) : static_cast<int>(lp);
    kit::db::record r = db.new_record("Adr");
    // Columns are matched by name: those Adr lacks are dropped, and those the file lacks keep the
    // defaults of a new record.
    for (const auto& c : def->columns) {
      const int i = t.find_field(c.name);
      if (i >= 0) r[c.name] = t.get(i);
    }
    if (const int i = t.find_field("koresp"); i < 0 || kit::is_null(t.get(i))) r["Koresp"] = true;
    if (db.add("Adr", r) <= 0) {
      w.blad = "Nie udało się zapisać wiersza " + std::to_string(w.wiersze + 1) + " listy w projekcie.";
      // The rows before the failed one are kept, and `wiersze` tells how many; the message names
      // the next one, counted from 1.
      tx.commit();
      return w;
    }
    ++w.wiersze;
  }
  w.ok = tx.commit();
  if (!w.ok) {
    // After a failed commit none of the rows counted so far may be reported as stored.
    w.wiersze = 0;
    w.blad = "Nie udało się zapisać listy w projekcie.";
  }
  return w;
}

// The key of the current row, made of its persons and parcels rather than its row id, as rows read
// from a list file are added anew. Persons 5 and none with parcel X give "5__X". Rows alike in all
// three share one key and so are selected together.
std::string klucz_zaznaczenia(kit::mem::table& tadr) {
  auto pole = [&](std::string_view n) { return tadr.find_field(n) < 0 || tadr.is_null(n) ? "" : tadr.as_text(n); };
  return pole("id_os") + "_" + pole("id_os2") + "_" + pole("id_dz");
}

bool zapisz_zaznaczenie(const std::filesystem::path& plik, const std::vector<std::string>& klucze) {
  std::string txt;
  for (const auto& k : klucze) txt += k + "\r\n";
  // The file is written in cp1250 while that can hold each character, else in UTF-8 with a byte
  // order mark.
  const bool ansi = kit::io::unencodable(txt, kit::io::codepage::cp1250).empty();
  const auto b = kit::io::from_utf8(txt, ansi ? kit::io::codepage::cp1250 : kit::io::codepage::utf8_bom);
  return kit::io::write_file_atomic(plik, std::span<const std::byte>(b));
}

// Nothing means that the file could not be read; an empty set means that it holds no keys.
// Repeated keys merge into one.
std::optional<std::unordered_set<std::string>> wczytaj_zaznaczenie(const std::filesystem::path& plik) {
  const auto linie = linie_pliku_ansi(plik);
  if (!linie) return std::nullopt;
  std::unordered_set<std::string> r;
  for (const auto& l : *linie)
    if (!l.empty()) r.insert(l);
  return r;
}

// ---------------------------------------------------------------- values for chosen rows

int wstaw_wartosci_adr(kit::mem::table& tadr, const std::vector<int64_t>& ids, const wartosci_adr& w) {
  const std::string sep = w.uwagi_lp_sep.empty() ? std::string(" ") : w.uwagi_lp_sep;
  int nr = w.zpo_pierwszy;
  int zmienione = 0;
  for (const int64_t id : ids) {
    // Unlike in numeruj_adr, an id that is not found uses up no number.
    if (!tadr.locate("id", {id})) continue;
    tadr.edit();
    if (w.godz && w.godz->days > 0) tadr.set("godz", *w.godz);
    if (w.data && w.data->days > 100) tadr.set("data", *w.data);
    const std::pair<const char*, const std::string*> teksty[] = {{"miejsce", &w.miejsce}, {"uwagi", &w.uwagi},
                                                                 {"opis", &w.opis},       {"kraj", &w.kraj},
                                                                 {"kod", &w.kod},         {"rez1", &w.zpo}};
    for (const auto& [pole, v] : teksty)
      if (!v->empty()) tadr.set(pole, *v);
    // Comes after the plain texts, so a numbered value replaces `zpo` in the same field. Prefix
    // "R" from 5 gives "R5", "R6" and so on.
    if (w.zpo_numeruj) tadr.set("rez1", w.zpo_przedrostek + std::to_string(nr++));
    if (w.uwagi_lp) {
      const std::string lp = tadr.is_null("lp") ? "" : std::to_string(tadr.as_int("lp"));
      // Read after the texts were set, so the number joins the new notes: lp 3 with "pilne" gives
      // "3 pilne", or "pilne 3" when it goes at the end.
      const std::string u = tadr.is_null("uwagi") ? "" : tadr.as_text("uwagi");
      tadr.set("uwagi", w.uwagi_lp_na_koncu ? u + sep + lp : lp + sep + u);
    }
    if (tadr.post()) ++zmienione;
  }
  return zmienione;
}

int zmien_typ_adr(kit::mem::table& tadr, const std::vector<int64_t>& ids, int typ) {
  int n = 0;
  for (const int64_t id : ids) {
    if (!tadr.locate("id", {id})) continue;
    tadr.set("typ_adr", static_cast<int64_t>(typ));
    if (tadr.post()) ++n;
  }
  return n;
}

// --- named sets of the values dialog ---

std::vector<std::string> nazwy_ustawien(kit::db::store& db, std::string_view przedrostek) {
  // Compared as a prefix, not by LIKE: "_" in the prefix would match any character there.
  // Names ignore case, as the project's look-ups of option rows do.
  std::vector<std::string> r;
  // SQL substr counts characters while size() counts bytes, so the prefix has to be plain ASCII
  // for the two to agree.
  const auto w = db.execute_list("select Nazwa from Opcje where substr(Nazwa, 1, ?) = ? collate SYSTEMNOCASE order by id",
                                 {static_cast<int64_t>(przedrostek.size()), std::string(przedrostek)});
  if (!w) return r;
  for (const auto& wiersz : w->rows) r.push_back(var_txt(wiersz[0]).substr(przedrostek.size()));
  return r;
}

namespace {

std::string nazwa_ustawien(std::string_view nazwa) {
  return std::string(przedrostek_ustawien_adr) + std::string(nazwa);
}

// Reading and writing both walk this table, which keeps the fields and their JSON keys in step; a
// further text field needs one more entry here.
constexpr std::pair<std::string ustawienia_adr::*, std::string_view> teksty_ustawien[] = {
    {&ustawienia_adr::miejsce, "miejsce"}, {&ustawienia_adr::uwagi, "uwagi"}, {&ustawienia_adr::opis, "opis"},
    {&ustawienia_adr::kraj, "kraj"},       {&ustawienia_adr::kod, "kod"},     {&ustawienia_adr::zpo, "zpo"}};

std::optional<double> liczba(std::string_view t) {
  double v = 0;
  const auto [koniec, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole text must be a number with a decimal point: "0.5" is taken, "0.5x" and "0,5" are
  // not.
  if (t.empty() || ec != std::errc() || koniec != t.data() + t.size()) return std::nullopt;
  return v;
}

}  // namespace

bool ustawienia_adr_istnieja(kit::db::store& db, std::string_view nazwa) {
  return db.retrieve("Opcje", "nazwa=?", {nazwa_ustawien(nazwa)}, "id").has_value();
}

std::optional<ustawienia_adr> wczytaj_ustawienia_adr(kit::db::store& db, std::string_view nazwa) {
  const auto r = db.retrieve("Opcje", "nazwa=?", {nazwa_ustawien(nazwa)}, "id,nazwa,opc");
  if (!r) return std::nullopt;
  ustawienia_adr u;
  auto doc = kit::json::doc::parse(var_txt((*r)["Opc"]));
  // A set whose text is not a JSON object loads as an empty set, distinct from the missing result
  // for an unknown name.
  if (!doc || doc->root().type() != kit::json::kind::object) return u;
  const auto o = doc->root();
  if (const std::string d = kit::json::text_of(o.find("data")); !d.empty())
    if (const auto dzien = txt_data_iso(d); dzien.days > 100) u.data = dzien;
  // A set without an hour holds 0 (midnight), which the dialog shows as no hour.
  if (const auto g = liczba(kit::json::text_of(o.find("time"))); g && *g > 0) u.godz = g;
  for (const auto& [pole, klucz] : teksty_ustawien) u.*pole = kit::json::text_of(o.find(klucz));
  return u;
}

bool zapisz_ustawienia_adr(kit::db::store& db, std::string_view nazwa, const ustawienia_adr& u) {
  auto doc = kit::json::doc::object();
  auto o = doc.root();
  o.set_text("data", u.data && u.data->days > 100 ? kit::to_text(*u.data) : std::string());
  // The hour is a fraction of a day, 0.5 being noon. A missing hour is written as 0, which the
  // reading takes for none.
  o.set_text("time", liczba_txt(u.godz.value_or(0), 10));
  for (const auto& [pole, klucz] : teksty_ustawien) o.set_text(klucz, u.*pole);
  const std::string json = doc.write();
  // Saving under a name already in use replaces that set's values instead of adding a second row.
  if (auto r = db.retrieve("Opcje", "nazwa=?", {nazwa_ustawien(nazwa)}, "id,nazwa,opc")) {
    (*r)["Opc"] = json;
    return db.update("Opcje", *r, "opc");
  }
  auto n = db.new_record("Opcje");
  n["Nazwa"] = nazwa_ustawien(nazwa);
  n["Opc"] = json;
  return db.add("Opcje", n) > 0;
}

// Takes a date with time or a bare number of days; other values, null among them, give an empty
// text.
std::string godzina_spotkania(const kit::value& godz) {
  double dni = 0;
  if (const auto* d = std::get_if<kit::date_time>(&godz)) dni = d->days;
  else if (const auto* f = std::get_if<double>(&godz)) dni = *f;
  else return {};
  // Dropping whole days leaves the time: 45000.5 gives 720 minutes, "12:00". Rounding is needed
  // because most times are not exact fractions, and cutting could show a minute too few. The
  // remainder turns 1440, reached by rounding just before midnight, into "00:00" rather than
  // "24:00".
  const int minuty = static_cast<int>(std::lround((dni - std::floor(dni)) * 24 * 60)) % (24 * 60);
  char b[8];
  std::snprintf(b, sizeof b, "%02d:%02d", minuty / 60, minuty % 60);
  return b;
}

}  // namespace dira
