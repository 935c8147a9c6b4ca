#include "app/listy_kw.h"

#include <cctype>
#include <set>

#include "app/dzialy_kw.h"
#include "app/opcje_wpisy.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/magazyn_opcji.h"
#include "common/mem_json.h"
#include "kit/db/store.h"
#include "kit/io/codepage.h"
#include "kit/memtable/table.h"
#include "model/kw.h"
#include "model/rejestr.h"

namespace dira {

namespace {

constexpr std::string_view opcja_listy = "lista_kw";
constexpr std::string_view spec_listy = "kw,p#b";

/// Every occurrence of `co` (ASCII letters of any case) replaced.
std::string zamien_bez_wielkosci(std::string_view t, std::string_view co, std::string_view na) {
  std::string w;
  w.reserve(t.size());
  for (size_t i = 0; i < t.size();) {
    bool jest = t.size() - i >= co.size();
    for (size_t j = 0; jest && j < co.size(); ++j)
      jest = std::tolower(static_cast<unsigned char>(t[i + j])) == std::tolower(static_cast<unsigned char>(co[j]));
    if (jest) {
      w += na;
      i += co.size();
    } else {
      w += t[i++];
    }
  }
  return w;
}

std::set<std::string> nazwy_stron(kit::db::store& db) {
  std::set<std::string> w;
  if (auto r = db.execute_list("select nazwa from dok where (typ=?)", {int64_t{typ_strony_kw}}))
    for (const auto& wiersz : r->rows) w.insert(var_txt(wiersz[0]));
  return w;
}

}  // namespace

// --- the KW list ---

std::vector<wiersz_kw> zaladuj_liste_kw(kit::db::store& db) {
  std::vector<wiersz_kw> lista;
  const auto r = db.retrieve("Opcje", "(nazwa=?) order by id", {std::string(opcja_listy)}, "id,opc");
  if (!r) return lista;
  auto d = kit::json::doc::parse(var_txt((*r)["Opc"]));
  kit::mem::table t;
  json_do_mem(t, d ? std::optional(d->root()) : std::nullopt, spec_listy);
  const auto strony = nazwy_stron(db);
  for (bool jest = t.first(); jest && !t.eof(); jest = t.next()) {
    wiersz_kw w{.kw = var_txt(t.get("kw"))};
    // The mark is the project's pages', whatever the list kept.
    w.p = strony.contains(w.kw);
    lista.push_back(std::move(w));
  }
  return lista;
}

bool zapisz_liste_kw(kit::db::store& db, const std::vector<wiersz_kw>& lista) {
  kit::mem::table t;
  json_do_mem(t, std::nullopt, spec_listy);
  for (const auto& w : lista) {
    t.append();
    t.set("kw", w.kw);
    t.set("p", w.p);
    t.post();
  }
  const std::string json = mem_do_json(t).write();
  if (auto r = db.retrieve("Opcje", "(nazwa=?) order by id", {std::string(opcja_listy)}, "id"))
    return db.update_field("Opcje", r->id, "Opc", json);
  auto nowy = db.new_record("Opcje");
  nowy["Nazwa"] = std::string(opcja_listy);
  nowy["Opc"] = json;
  return db.add("Opcje", nowy) > 0;
}

int dodaj_numery_kw(std::vector<wiersz_kw>& lista, std::span<const std::string> numery) {
  std::set<std::string> sa;
  for (const auto& w : lista) sa.insert(w.kw);
  int n = 0;
  for (const auto& numer : numery) {
    std::string kw = obetnij_spacje(numer);
    if (kw.empty() || !sa.insert(kw).second) continue;
    lista.push_back({.kw = std::move(kw)});
    ++n;
  }
  return n;
}

std::vector<std::string> linie_pliku_kw(std::string_view bajty) {
  if (bajty.starts_with("\xEF\xBB\xBF")) bajty.remove_prefix(3);
  // A file written by the Windows tools of the office is CP1250; one from a newer editor UTF-8.
  const std::string tekst =
      kit::io::valid_utf8(bajty) ? std::string(bajty) : kit::io::to_utf8(bajty, kit::io::codepage::cp1250);
  std::vector<std::string> linie;
  size_t od = 0;
  while (od <= tekst.size()) {
    auto do_ = tekst.find('\n', od);
    if (do_ == std::string::npos) do_ = tekst.size();
    std::string l = tekst.substr(od, do_ - od);
    if (l.ends_with('\r')) l.pop_back();
    linie.push_back(std::move(l));
    od = do_ + 1;
  }
  return linie;
}

std::vector<std::string> numery_kw_obiektow(kit::db::store& db, std::span<const int64_t> ids) {
  std::vector<std::string> w;
  for (const int64_t id : ids) {
    const auto r = db.retrieve("Obj", "id=?", {id}, "id,attr");
    if (!r) continue;
    const auto attr = kol_json(*r, "Attr");
    if (std::string kw = kw_txt(wsk(attr)); !kw.empty()) w.push_back(std::move(kw));
  }
  return w;
}

// --- the downloaded pages ---

std::vector<strona_kw> strony_kw(kit::db::store& db) {
  std::vector<strona_kw> w;
  const auto r = db.execute_list("select id,nazwa,data,opis,rozmiar,sort from dok where (typ=?) order by nazwa,sort,id",
                                 {int64_t{typ_strony_kw}});
  if (!r) return w;
  for (const auto& x : r->rows) {
    strona_kw s;
    if (const auto* id = std::get_if<int64_t>(&x[0])) s.id = *id;
    s.nazwa = var_txt(x[1]);
    if (const auto* d = std::get_if<kit::date_time>(&x[2])) s.data = *d;
    s.opis = var_txt(x[3]);
    if (const auto* n = std::get_if<int64_t>(&x[4])) s.rozmiar = *n;
    s.sort = var_float(x[5]);
    w.push_back(std::move(s));
  }
  return w;
}

std::string odpowiedz_strony(std::string_view odpowiedz) {
  if (odpowiedz == "null") return {};
  // The browser answers a text as a JSON string; an answer that is no such string is taken as
  // it stands.
  if (odpowiedz.starts_with('"'))
    if (auto d = kit::json::doc::parse("[" + std::string(odpowiedz) + "]"); d && d->root().size() == 1)
      if (auto t = d->root().at(0).str()) return *t;
  std::string t(odpowiedz);
  if (t.starts_with('"')) t.erase(0, 1);
  if (t.ends_with('"')) t.pop_back();
  t = zamien_bez_wielkosci(t, "\\u003C", "<");
  return zamien_bez_wielkosci(t, "\\u003E", ">");
}

std::string nazwa_strony(std::string_view h2, std::string_view podpis) {
  std::string t(h2);
  wytnij_token(t, '>');
  std::string n = wytnij_token(t, '<');
  return n.empty() ? std::string(podpis) : n;
}

std::optional<zapisana_strona> zapisz_strone_kw(kit::db::store& db, const pobrana_strona& s,
                                                std::span<const std::byte> pdf, kit::date_time teraz) {
  zapisana_strona w;
  w.tytul = odpowiedz_strony(s.tytul);
  w.nazwa = nazwa_strony(odpowiedz_strony(s.h2), s.podpis);
  const std::string html = odpowiedz_strony(s.html);
  if (auto r = db.retrieve("Dok", "(typ=?) and (nazwa=?) and (opis=?) order by id",
                           {int64_t{typ_strony_kw}, w.nazwa, w.tytul}, "id")) {
    db.remove("Dok", r->id);
    w.zastapiona = true;
  }
  // The running number goes on from the project's pages, so the pages of one number stored in
  // two runs of the program keep the order they were stored in.
  double sort = 0;
  if (auto m = db.execute_list("select max(sort) from dok where (typ=?)", {int64_t{typ_strony_kw}});
      m && !m->rows.empty())
    sort = var_float(m->rows[0][0]);
  if (sort < 0) sort = 0;
  // Column names in lower case, as in the SQL above.
  auto r = db.new_record("Dok");
  r["typ"] = int64_t{typ_strony_kw};
  r["nazwa"] = w.nazwa;
  r["opis"] = w.tytul;
  r["data"] = teraz;
  r["rozmiar"] = static_cast<int64_t>(pdf.size());
  r["sort"] = sort + 1;
  r["tag"] = html;
  r["dane"] = dane_dzialu(html, w.tytul);
  w.id = db.add("Dok", r);
  if (w.id <= 0) return std::nullopt;
  if (!db.update_blob("Dok", w.id, "Dok", pdf)) {
    db.remove("Dok", w.id);
    return std::nullopt;
  }
  return w;
}

std::vector<std::string> numery_kw_lokali(std::string_view html) {
  constexpr std::string_view znacznik = "Numer udziału w prawie</td>";
  std::vector<std::string> w;
  const auto p = html.find("Właściciele wyodrębnionych lokali");
  if (p == std::string_view::npos) return w;
  const auto od = html.rfind("<table", p);
  if (od == std::string_view::npos) return w;
  const auto do_ = html.find("</table>", od);
  std::string reszta(html.substr(od, do_ == std::string_view::npos ? std::string_view::npos : do_ - od));
  std::set<std::string> sa;
  while (reszta.find(znacznik) != std::string::npos) {
    wytnij_token_txt(reszta, znacznik);
    const auto nast = reszta.find(znacznik);
    // One share's block ends at the next share's label, so a share without a number never
    // takes the next one's (nor loses the end of its own to a fixed margin).
    std::string b = reszta.substr(0, nast);
    for (int i = 0; i < 3; ++i) wytnij_token_txt(b, "</td>");
    wytnij_token(b, '>');
    wytnij_token(b, '<');
    wytnij_token_txt(b, "Numer księgi</td>");
    wytnij_token(b, '>');
    std::string kw = bez_spacji(wytnij_token(b, '<'));
    if (!kw.empty() && sa.insert(kw).second) w.push_back(std::move(kw));
  }
  return w;
}

// --- the sections to download ---

std::span<const dzial_kw> dzialy_kw() {
  static constexpr dzial_kw d[] = {{"1o", "Dział I-O", tytul_dzialu_1o},
                                   {"1sp", "Dział I-Sp", tytul_dzialu_1sp},
                                   {"2", "Dział II", tytul_dzialu_2},
                                   {"3", "Dział III", tytul_dzialu_3},
                                   {"4", "Dział IV", tytul_dzialu_4}};
  return d;
}

namespace {
const wpis_opcji<bool>* const opcje_dzialow[5] = {&opc::www_auto_1o, &opc::www_auto_1sp, &opc::www_auto_2,
                                                  &opc::www_auto_3, &opc::www_auto_4};
}

opcje_www czytaj_opcje_www(const magazyn_opcji& m, int user_id) {
  const std::string id = std::to_string(user_id);
  opcje_www o;
  o.kw_lok = m.czytaj(opc::www_kw_lok, id);
  o.klik1 = m.czytaj(opc::www_klik1, id);
  o.klik2 = m.czytaj(opc::www_klik2, id);
  o.auto_get = m.czytaj(opc::www_auto_get, id);
  for (int i = 0; i < 5; ++i) o.dzial[i] = m.czytaj(*opcje_dzialow[i], id);
  return o;
}

bool zapisz_opcje_www(magazyn_opcji& m, int user_id, const opcje_www& o) {
  const std::string id = std::to_string(user_id);
  return static_cast<bool>(m.razem(miejsce_opcji::serwer, [&] {
    m.ustaw(opc::www_kw_lok, o.kw_lok, id);
    m.ustaw(opc::www_klik1, o.klik1, id);
    m.ustaw(opc::www_klik2, o.klik2, id);
    m.ustaw(opc::www_auto_get, o.auto_get, id);
    for (int i = 0; i < 5; ++i) m.ustaw(*opcje_dzialow[i], o.dzial[i], id);
  }));
}

std::vector<dzial_kw> wybrane_dzialy(const opcje_www& o) {
  std::vector<dzial_kw> w;
  for (size_t i = 0; i < dzialy_kw().size(); ++i)
    if (o.dzial[i]) w.push_back(dzialy_kw()[i]);
  return w;
}

// --- favourites ---

std::vector<ulubiona> ulubione_z_opc(std::optional<kit::json::node> opc, std::string_view geoportal) {
  std::vector<ulubiona> w;
  if (!opc) {
    std::string h(geoportal);
    while (h.ends_with('/')) h.pop_back();
    w.push_back({"Geoportal", h + "/imap/Imgp_2.html?gpmap=gp0"});
    return w;
  }
  kit::mem::table t;
  json_do_mem(t, opc, "naz,link#m");
  for (bool jest = t.first(); jest && !t.eof(); jest = t.next())
    w.push_back({var_txt(t.get("naz")), var_txt(t.get("link"))});
  return w;
}

kit::json::doc opc_ulubionych(const std::vector<ulubiona>& lista) {
  kit::mem::table t;
  json_do_mem(t, std::nullopt, "naz,link#m");
  for (const auto& u : lista) {
    t.append();
    t.set("naz", u.naz);
    t.set("link", u.link);
    t.post();
  }
  return mem_do_json(t);
}

}  // namespace dira
