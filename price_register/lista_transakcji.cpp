#include "price_register/lista_transakcji.h"

#include "common/konwersje.h"
#include "kit/json/doc.h"
#include "kit/utf8.h"
#include "model/teryt.h"

namespace dira {

namespace {

constexpr int k_pamiec_listy_kib = 2048;

std::string tekst(const kit::value& v) {
  const auto* s = std::get_if<std::string>(&v);
  return s ? *s : std::string();
}

double liczba(const kit::value& v) {
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  return 0;
}

// The file keeps dates as ISO text; the list shows the day.
kit::date_time data(const kit::value& v) {
  if (const auto* d = std::get_if<kit::date_time>(&v)) return *d;
  if (const auto* s = std::get_if<std::string>(&v); s && s->size() >= 10) return txt_data_iso(s->substr(0, 10));
  return {};
}

std::string czlon(kit::json::node& o, std::string_view nazwa) {
  const auto m = o.find(nazwa);
  if (!m || m->is_null()) return {};
  return kit::json::text_of(*m);
}

void z_atrybutow(wiersz_transakcji& w, const std::string& attr) {
  auto d = kit::json::doc::parse(attr);
  if (!d || d->root().type() != kit::json::kind::object) return;
  auto r = d->root();
  if (const auto ce = czlon(r, "ce"); !ce.empty()) w.cena = txt_float(ce);
  w.rr = czlon(r, "rr");
  w.rt = czlon(r, "rt");
  w.sk = czlon(r, "sk");
  w.sp = czlon(r, "ss");
  w.vatk = czlon(r, "va");
  w.data_umowy = czlon(r, "du");
  w.rp = czlon(r, "rp");
  w.ud = czlon(r, "ud");
  w.stawka_vat = czlon(r, "sv");
  w.cel = czlon(r, "cw");
  w.podejscie = czlon(r, "pd");
  w.rodzaj_wartosci = czlon(r, "rw");
  w.data_stanu = czlon(r, "ds");
  const auto n = r.find("n");
  if (!n || n->type() != kit::json::kind::array) return;
  for (size_t i = 0; i < n->size(); ++i) {
    auto nieruchomosc = n->at(i);
    if (nieruchomosc.type() != kit::json::kind::object) continue;
    const auto dz = nieruchomosc.find("d");
    if (!dz || dz->type() != kit::json::kind::array) continue;
    for (size_t j = 0; j < dz->size(); ++j) {
      auto dzialka = dz->at(j);
      if (dzialka.type() != kit::json::kind::object) continue;
      if (!w.idd.empty()) w.idd += ", ";
      w.idd += czlon(dzialka, "id");
    }
  }
  kit::utf8_cut(w.idd, 100);
}

}  // namespace

kit::result<std::vector<wiersz_transakcji>> lista_transakcji(kit::db::store& plik) {
  const auto blad = [&plik] {
    return std::unexpected(kit::error{"Wystąpił błąd połączenia z bazą danych! " + plik.db().last_error(), 1});
  };
  // Row by row, through a small page cache: a whole result of 200,000 attribute texts held at
  // once took more than the list, and a pass that reads every page once gains nothing from
  // keeping them.
  kit::db::scoped_cache_size pamiec(plik.db(), k_pamiec_listy_kib);
  auto q = plik.db().prepare("select ID, TId, Teryt, Data, X, Y, Attr from ObjRCN order by Data, ID");
  if (!q.valid()) return blad();
  std::vector<wiersz_transakcji> out;
  // Reserved whole: a doubling vector holds its old rows beside the new ones as it grows.
  if (const auto n = plik.execute_list("select count(*) from ObjRCN"); n && !n->rows.empty())
    if (const auto* ile = std::get_if<int64_t>(&n->rows[0][0])) out.reserve(static_cast<size_t>(*ile));
  kit::db::step_result krok;
  while ((krok = q.step()) == kit::db::step_result::row) {
    wiersz_transakcji w;
    if (const auto id = q.column(0); std::holds_alternative<int64_t>(id)) w.id = std::get<int64_t>(id);
    w.idt = tekst(q.column(1));
    w.teryt = tekst(q.column(2));
    w.data = data(q.column(3));
    w.x = liczba(q.column(4));
    w.y = liczba(q.column(5));
    z_atrybutow(w, tekst(q.column(6)));
    // The names come from the TERYT base's caches, one look-up per precinct code.
    if (w.teryt.size() >= 13) {
      w.obreb = obr_nazwa(w.teryt, nullptr);
      if (!w.obreb.empty()) {
        w.gmina = gmina_nazwa(w.teryt);
        w.powiat = teryt_nazwa(w.teryt.substr(0, 4));
      }
    }
    out.push_back(std::move(w));
  }
  if (krok != kit::db::step_result::done) return blad();
  return out;
}

}  // namespace dira
