#include "model/projekt_serwera.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "kit/db/connection.h"
#include "kit/db/schema.h"
#include "kit/db/sql_text.h"
#include "model/geometria_serwera.h"
#include "model/project_model.h"

namespace dira {
namespace {

// Names go into the SQL as they are: only what needs no quoting there.
bool prosta_nazwa(const std::string& n) {
  return !n.empty() && n.size() <= 63 && !std::isdigit(static_cast<unsigned char>(n.front())) &&
         std::ranges::all_of(n, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

wynik_projektu_serwera blad(std::string tekst) {
  wynik_projektu_serwera w;
  w.tekst = std::move(tekst);
  return w;
}

/// The columns of a local table, as its file has them.
std::vector<std::string> kolumny(kit::db::connection& db, const std::string& tabela) {
  std::vector<std::string> out;
  kit::db::statement s = db.prepare("SELECT * FROM " + kit::db::quote_identifier(tabela) + " LIMIT 0");
  for (int i = 0; s.valid() && i < s.column_count(); ++i) out.push_back(s.column_name(i));
  return out;
}

/// Copies every row of the model's tables from the file, each with its own ID (the connection
/// moves the tables' ID counters past them at the commit, so rows added later take new numbers).
bool kopiuj(kit::db::connection& z, kit::db::connection& do_, const kit::db::model& m, int64_t& wiersze,
            std::string& tekst) {
  for (const auto& t : m.tables) {
    const auto w_pliku = kolumny(z, t.name);
    if (w_pliku.empty()) continue;  // an older project without this table
    std::vector<std::string> wspolne;
    for (const auto& k : w_pliku) {
      const bool w_modelu = kit::db::same_name(k, "ID") ||
                            std::ranges::any_of(t.columns, [&](const auto& c) { return kit::db::same_name(c.name, k); });
      if (w_modelu) wspolne.push_back(k);
    }
    std::string lista, znaki;
    for (const auto& k : wspolne) {
      lista += (lista.empty() ? "" : ", ") + kit::db::quote_identifier(k);
      znaki += znaki.empty() ? "?" : ", ?";
    }
    kit::db::statement czytaj = z.prepare("SELECT " + lista + " FROM " + kit::db::quote_identifier(t.name));
    kit::db::statement pisz =
        do_.prepare("INSERT INTO " + kit::db::quote_identifier(t.name) + " (" + lista + ") VALUES (" + znaki + ")");
    if (!czytaj.valid() || !pisz.valid()) {
      tekst = t.name + ": " + (czytaj.valid() ? do_.last_error() : z.last_error());
      return false;
    }
    while (czytaj.step() == kit::db::step_result::row) {
      for (int i = 0; i < czytaj.column_count(); ++i) pisz.bind(i + 1, czytaj.column(i));
      if (pisz.step() == kit::db::step_result::error) {
        tekst = t.name + ": " + do_.last_error();
        return false;
      }
      pisz.reset();
      ++wiersze;
    }
  }
  return true;
}

}  // namespace

bool nadaj_prawa_geodety(kit::db::connection& db, const std::string& projekt, const std::string& rola) {
  if (!prosta_nazwa(projekt) || !prosta_nazwa(rola)) return false;
  const std::string& s = projekt;
  const std::string& r = rola;
  // The model's tables are theirs to write; the class views for other GIS tools only to read
  // (a write there would not reach the objects' coordinates), the later ones too.
  std::string tabele;
  for (const auto& t : model_projektu().tables)
    tabele += (tabele.empty() ? "" : ", ") + s + "." + kit::db::quote_identifier(t.name);
  return db.exec("GRANT USAGE ON SCHEMA " + s + " TO " + r + "; GRANT SELECT ON ALL TABLES IN SCHEMA " + s + " TO " + r +
                 "; GRANT INSERT, UPDATE, DELETE ON " + tabele + " TO " + r +
                 "; GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA " + s + " TO " + r +
                 "; ALTER DEFAULT PRIVILEGES IN SCHEMA " + s + " GRANT SELECT ON TABLES TO " + r);
}

wynik_projektu_serwera utworz_projekt_serwera(const nowy_projekt_serwera& p) {
  using kit::db::server_refusal;
  if (!prosta_nazwa(p.projekt))
    return blad("Nazwa projektu \"" + p.projekt + "\" może mieć tylko małe litery, cyfry i \"_\" (i nie zaczynać się cyfrą).");
  for (const auto& r : p.role)
    if (!prosta_nazwa(r)) return blad("Nazwa użytkownika \"" + r + "\" może mieć tylko małe litery, cyfry i \"_\".");
  std::unique_ptr<kit::db::connection> plik;
  if (!p.z_pliku.empty()) {
    auto z = kit::db::connection::open(p.z_pliku, {.create = false, .read_only = true});
    if (!z) return blad("Nie mogę otworzyć projektu \"" + p.z_pliku.string() + "\": " + z.error().text);
    plik = std::move(*z);
  }
  {
    const auto jest = kit::db::connection::open_server(p.conninfo, {.schema = p.projekt, .create = false});
    if (jest || kit::db::refusal_of(jest.error()) == server_refusal::no_rights)
      return blad("Projekt \"" + p.projekt + "\" już jest na serwerze.");
    if (kit::db::refusal_of(jest.error()) != server_refusal::no_schema) {
      auto w = blad("Nie mogę połączyć się z serwerem: " + jest.error().text);
      w.potrzebne_haslo = kit::db::refusal_of(jest.error()) == server_refusal::password_needed;
      return w;
    }
  }
  auto polaczenie = kit::db::connection::open_server(p.conninfo, {.schema = p.projekt, .create = true});
  if (!polaczenie) return blad("Nie mogę założyć projektu \"" + p.projekt + "\": " + polaczenie.error().text);
  auto& db = **polaczenie;
  wynik_projektu_serwera w;
  const auto model = model_projektu();
  bool ok = kit::db::ensure_schema(db, model);
  std::string tekst = ok ? "" : db.last_error();
  if (ok && plik) {
    auto tx = db.begin();
    ok = tx.active() && kopiuj(*plik, db, model, w.wiersze, tekst) && tx.commit();
    if (ok) db.exec("ANALYZE");
  }
  for (const auto& r : p.role) {
    if (!ok) break;
    ok = nadaj_prawa_geodety(db, p.projekt, r);
    if (!ok) tekst = r + ": " + db.last_error();
  }
  if (!ok) {
    // Nothing half-made stays: the schema goes with what it got.
    db.exec("ROLLBACK");
    db.exec("DROP SCHEMA " + p.projekt + " CASCADE");
    return blad("Nie udało się założyć projektu \"" + p.projekt + "\": " + tekst);
  }
  w.ok = true;
  w.tekst = "Założono projekt \"" + p.projekt + "\"" +
            (plik ? " z \"" + p.z_pliku.string() + "\" (" + std::to_string(w.wiersze) + " wierszy)" : std::string()) + ".";
  // The project works without PostGIS; only the other GIS tools lose the geometry, so say so.
  if (!ma_geometrie_serwera(db))
    w.tekst += " " + std::string(msg_brak_postgis);
  return w;
}

}  // namespace dira
