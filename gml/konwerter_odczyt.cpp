#include "gml/konwerter_odczyt.h"

#include <optional>

#include "gml/konwerter_czlony.h"
#include "kit/io/sax.h"
#include "kit/io/xml_writer.h"
#include "kit/json/doc.h"

namespace dira {

namespace {

using kit::db::col_type;

std::string_view lokalna(std::string_view nazwa) {
  const auto p = nazwa.find(':');
  return p == std::string_view::npos ? std::string_view() : nazwa.substr(p + 1);
}

std::string_view prefiks(std::string_view nazwa) {
  const auto p = nazwa.find(':');
  return p == std::string_view::npos ? nazwa : nazwa.substr(0, p);
}

std::string_view przytnij_zbior(std::string_view s, std::string_view zbior) {
  const auto a = s.find_first_not_of(zbior);
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(zbior) - a + 1);
}

// Attribute values arrive decoded; they are stored escaped again so that the writer can copy the
// attribute text into a tag as it is.
std::string tekst_atrybutow(std::span<const kit::io::xml_attr> attrs) {
  std::string out;
  for (const auto& a : attrs) {
    if (a.qname == "nilReason" || a.qname == "xsi:nil") continue;
    if (!out.empty()) out += ' ';
    out += a.qname + "=\"" + kit::io::xml_escape(a.value, kit::io::escape_set::amp_lt_gt_quot_apos) + "\"";
  }
  return out;
}

class czytnik final : public kit::io::sax_handler {
 public:
  czytnik(kit::db::store& db, int& link_urn)
      : m_db(db), m_link_urn(link_urn), m_batch(db.start_batch(k_tabela_1521, k_wiersze_transakcji)) {
    // The collection and its members are GML's elements by their namespace, whatever prefix the
    // file binds to it; they come as "gml:", the prefix the copy declares.
    set_canonical_prefixes({{"http://www.opengis.net/gml/3.2", "gml"}});
  }

  void start(std::string_view nazwa, std::span<const kit::io::xml_attr> attrs) override {
    if (m_link_urn == 0 && nazwa.starts_with("egb:")) ustal_link_urn(attrs);
    m_el_name.assign(nazwa);
    if (nazwa == "gml:featureMember") {
      m_o.emplace();
      m_typ.clear();
      m_vattr = {};
      return;
    }
    const bool kolekcja = nazwa == "gml:FeatureCollection";
    if (kolekcja) {
      m_o.emplace();
      m_vattr = {};
    }
    if (m_typ.empty()) {
      if (nazwa.find(':') != std::string_view::npos) m_typ_przestrzen.assign(prefiks(nazwa));
      m_typ.assign(nazwa.find(':') == std::string_view::npos ? nazwa : lokalna(nazwa));
    }
    // Outside a feature nothing collected would ever be stored, so nothing is kept.
    if (!m_o) return;
    const std::string l(lokalna(nazwa));
    m_vattr.dodaj("s_" + l, tekst_atrybutow(attrs));
    m_vattr.dodaj("p_" + l, prefiks(nazwa));
    if (kolekcja) zapisz_wiersz("FeatureCollection", "", 1);
  }

  void text(std::string_view tekst) override {
    const auto t = przytnij_zbior(przytnij_zbior(tekst, "\r\n\t"), " ");
    if (t.empty() || !m_o) return;
    m_vattr.dodaj("v_" + std::string(lokalna(m_el_name)), t);
  }

  void end(std::string_view nazwa) override {
    if (nazwa == "gml:featureMember") {
      if (m_o) zapisz_wiersz(m_typ, m_typ_przestrzen, 0);
      return;
    }
    if (!m_o) return;
    if (nazwa != m_typ_przestrzen + ":" + m_typ) m_vattr.dodaj("e_" + std::string(lokalna(nazwa)), "");
  }

  kit::result<int64_t> zakoncz() {
    if (!m_batch.send()) return std::unexpected(kit::error{m_db.db().last_error()});
    return m_wiersze;
  }

 private:
  void ustal_link_urn(std::span<const kit::io::xml_attr> attrs) {
    for (const auto& a : attrs) {
      if (a.qname != "xlink:href") continue;
      if (a.value.starts_with("urn:")) m_link_urn = 1;
      else if (a.value.starts_with("PL.")) m_link_urn = 2;
    }
  }

  void zapisz_wiersz(std::string_view typ, std::string_view war, int tag) {
    auto r = m_db.new_record(k_tabela_1521);
    r["iid"] = int64_t{0};
    r["Typ"] = std::string(typ);
    r["War"] = std::string(war);
    r["Attr"] = m_vattr.json();
    r["Tag"] = int64_t{tag};
    m_batch.add(r);
    ++m_wiersze;
    m_o.reset();
    m_vattr = {};
  }

  kit::db::store& m_db;
  int& m_link_urn;
  kit::db::batch m_batch;
  std::string m_el_name;
  std::string m_typ;
  std::string m_typ_przestrzen;
  lista_czlonow m_vattr;
  std::optional<int> m_o;  // a row is being built; the row itself is made when it is stored
  int64_t m_wiersze = 0;
};

}  // namespace

kit::db::model model_obj1521(std::string_view root) {
  kit::db::table_def t{std::string(k_tabela_1521),
                       {{"iid", col_type::int32, ""},
                        {"Created", col_type::create_stamp, ""},
                        {"Time", col_type::mod_stamp, ""},
                        {"Typ", col_type::text, ""},
                        {"War", col_type::text, ""},
                        {"Atr", col_type::text, ""},
                        {"Attr", col_type::json, ""},
                        {"Param", col_type::json, ""},
                        {"Links", col_type::json, ""},
                        {"GML_Id", col_type::text, ""},
                        {"Tag", col_type::int32, ""}},
                       {"iid", "Typ", "Tag"}};
  return kit::db::model{root.empty() ? std::string("root") : std::string(root), {std::move(t)}};
}

bool kazdy_wiersz(kit::db::store& db, std::string_view where, kit::db::params par,
                  const std::function<bool(kit::db::record&)>& fn) {
  constexpr int k_porcja = 500;
  const std::string w = "(" + std::string(where) + ") and (id>?) order by id limit " + std::to_string(k_porcja);
  par.emplace_back(int64_t{0});
  for (;;) {
    std::vector<kit::db::record> porcja;
    auto c = db.fill_prepare(k_tabela_1521, w, par);
    if (!c.valid()) return false;
    for (kit::db::record r; c.fill_one(r);) porcja.push_back(r);
    if (porcja.empty()) return true;
    for (auto& r : porcja)
      if (!fn(r)) return false;
    par.back() = porcja.back().id;
  }
}

kit::result<int64_t> konwersja(const std::filesystem::path& plik15, kit::db::store& db, int& link_urn,
                               const kit::progress& postep, size_t max_tekst) {
  czytnik c(db, link_urn);
  std::string blad;
  const bool ok = kit::io::sax_parse(plik15, c, postep, &blad, {max_tekst});
  // Rows of complete features read so far stay, as a failed read leaves them.
  auto wynik = c.zakoncz();
  if (!ok) return std::unexpected(kit::error{blad});
  return wynik;
}

}  // namespace dira
