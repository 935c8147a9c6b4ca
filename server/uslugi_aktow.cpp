#include "server/uslugi_aktow.h"

#include <string>

#include "kit/json/doc.h"
#include "kit/value.h"
#include "model/project_model.h"

namespace dira {

namespace {

using kit::db::col_type;

kit::db::column_def kolumna(const char* nazwa, col_type typ) {
  if (typ == col_type::text) return {nazwa, typ, "SYSTEMNOCASE"};
  if (typ == col_type::date_time) return {nazwa, typ, "ISO8601"};
  return {nazwa, typ, ""};
}

std::string tekst(const kit::value& v) { return kit::is_null(v) ? std::string() : kit::to_text(v); }

kit::db::call_result akty(kit::db::request_ctx&, kit::db::store& s) {
  auto kursor = s.fill_prepare("Dane", "1=1 order by Nazwa, ID", {}, "ID,Nazwa,Dz_o,Dz_j,Skrot,Klucz,Link_g,Link_o,Link_j,Uwagi,Opc,Kat");
  if (!kursor.valid()) return {500, kit::db::error_body(500, "Not Read")};
  std::string out = "[";
  kit::db::record r;
  while (kursor.fill_one(r)) {
    auto o = kit::json::doc::object();
    o.root().set_int("id", r.id);
    for (const auto& [nazwa, kol] : {std::pair{"nazwa", "Nazwa"}, {"kat", "Kat"}, {"skrot", "Skrot"}, {"dz_o", "Dz_o"},
                                     {"dz_j", "Dz_j"}, {"link_g", "Link_g"}, {"link_o", "Link_o"}, {"link_j", "Link_j"},
                                     {"klucz", "Klucz"}, {"uwagi", "Uwagi"}})
      o.root().set_text(nazwa, tekst(r[kol]));
    const auto opc = kit::json::doc::parse(tekst(r["Opc"]));
    auto d = opc ? opc->clone() : kit::json::doc::object();
    o.root().set_text("opis", d.root().type() == kit::json::kind::object ? kit::json::text_of(d.root().find("o")) : "");
    if (out.size() > 1) out += ",";
    out += o.write();
  }
  return {200, out + "]"};
}

}  // namespace

kit::db::model model_serwera_aktow() {
  kit::db::model m;
  m.root = "geo_doc";
  for (const auto& t : model_serwera().tables)
    if (t.name == "AuthGroup" || t.name == "AuthUser") m.tables.push_back(t);
  constexpr col_type T = col_type::text, C = col_type::create_stamp, M = col_type::mod_stamp, J = col_type::json,
                     D = col_type::date_time, I = col_type::int32, B = col_type::boolean, BL = col_type::blob,
                     R = col_type::ref;
  std::vector<kit::db::column_def> dane;
  for (const auto& [n, t] : {std::pair{"Created", C}, {"Time", M}, {"Nazwa", T}, {"Dz_o", T}, {"Dz_j", T},
                             {"Skrot", T}, {"Klucz", T}, {"Link_g", T}, {"Link_o", T}, {"Link_j", T}, {"Uwagi", T},
                             {"Opc", J}, {"Kat", T}})
    dane.push_back(kolumna(n, t));
  m.tables.push_back({"Dane", std::move(dane), {}});
  std::vector<kit::db::column_def> dok;
  for (const auto& [n, t] : {std::pair{"id_Dane", R}, {"Time", M}, {"Nazwa", T}, {"Typ", T}, {"Data", D},
                             {"Data_mod", D}, {"Dane", J}, {"Dok", BL}, {"Grupa", T}, {"Data_dok", D}, {"Link", T},
                             {"minVer", I}, {"Visible", B}, {"NazwaPliku", T}, {"Active", B}})
    dok.push_back(kolumna(n, t));
  m.tables.push_back({"Dokument", std::move(dok), {"Typ", "minVer"}});
  return m;
}

bool przygotuj_konta_aktow(kit::db::store& server, const ustawienia_kont& ustawienia) {
  const auto jest = server.one_field_value("AuthUser", "ID", "1=1 order by id", {});
  if (jest && !kit::is_null(*jest)) return true;
  if (ustawienia.haslo_domyslne.empty()) return false;
  for (const char* nazwa : {"Admin", "User"}) {
    auto g = server.new_record("AuthGroup");
    g["Ident"] = std::string(nazwa);
    const auto grupa = server.add("AuthGroup", g);
    if (grupa <= 0) return false;
    auto u = server.new_record("AuthUser");
    u["LogonName"] = std::string(nazwa);
    u["GroupRights"] = grupa;
    u["PasswordHashHexa"] = ustawienia.haslo_domyslne;
    if (server.add("AuthUser", u) <= 0) return false;
  }
  return true;
}

void dodaj_uslugi_aktow(kit::db::service_registry& registry, const ustawienia_kont& ustawienia) {
  dodaj_uslugi_logowania(registry, ustawienia);
  registry.add("akty", kit::db::http_verb::get, akty, prawo_konto);
}

}  // namespace dira
