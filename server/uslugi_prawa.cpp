#include "server/uslugi_prawa.h"

#include "kit/json/doc.h"
#include "kit/value.h"
#include "server/konta.h"

namespace dira {

bool konto_ma_prawo(kit::db::store& server, int64_t user_id, std::string_view prawo) {
  const auto grupa = server.one_field_value("AuthUser", "GroupRights", "id=?", {user_id});
  if (!grupa || !std::holds_alternative<int64_t>(*grupa)) return false;
  const auto prawa = server.one_field_value("AuthGroup", "AccessRights", "id=?", {std::get<int64_t>(*grupa)});
  if (!prawa) return false;
  const std::string t = kit::to_text(*prawa);
  size_t i = 0;
  while (i < t.size()) {
    const size_t j = t.find_first_of(",; \t\r\n", i);
    const std::string_view nazwa = std::string_view(t).substr(i, (j == std::string::npos ? t.size() : j) - i);
    if (nazwa == prawo) return true;
    if (j == std::string::npos) break;
    i = j + 1;
  }
  return false;
}

void dodaj_uslugi_prawa(kit::db::service_registry& registry) {
  registry.add(
      "prawa", kit::db::http_verb::get,
      [](kit::db::request_ctx& ctx, kit::db::store& s) {
        auto out = kit::json::doc::object();
        out.root().set_bool("uslugi_sieciowe", konto_ma_prawo(s, ctx.user_id, prawo_uslug_sieciowych));
        const bool glowne = konto_ma_prawo(s, ctx.user_id, prawo_glownego_konta_serwisowego);
        out.root().set_bool("serwis", glowne || konto_ma_prawo(s, ctx.user_id, prawo_konta_serwisowego));
        out.root().set_bool("serwis_glowny", glowne);
        // The shared letter templates are kept by those the server lets write them.
        out.root().set_bool("szablony_wspolne", (ctx.rights & prawo_admin) != 0);
        // The maker's administration menus: for the accounts of the server's administrators'
        // group, whatever their login.
        out.root().set_bool("administracja", (ctx.rights & prawo_admin) != 0);
        // The shared list of download services: the same right.
        out.root().set_bool("lista_uslug", (ctx.rights & prawo_admin) != 0);
        return kit::db::call_result{200, out.write()};
      },
      prawo_konto);
}

}  // namespace dira
