#include "server/przypomnienie_hasla.h"

#include <openssl/rand.h>

#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>

#include "kit/json/doc.h"
#include "kit/net/mail.h"
#include "kit/utf8.h"
#include "model/project_model.h"
#include "server/odpowiedzi.h"

namespace dira {
namespace {

using kit::db::call_result;
using kit::db::request_ctx;
using kit::db::store;

constexpr std::string_view kolumna_nowego = "HasloNowe";
constexpr std::string_view flaga_zmiany = "haslo_do_zmiany";
constexpr size_t dlugosc_hasla = 12;
constexpr auto odstep_listow = std::chrono::minutes(1);

/// Letters and digits that cannot be mistaken for one another when typed from a mail (no 0/O,
/// 1/l/I).
constexpr std::string_view alfabet = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";

/// A random password from the CSPRNG; "" when the random source fails.
std::string nowe_haslo() {
  std::string out;
  const unsigned granica = 256 - 256 % alfabet.size();  // no bias towards the first letters
  while (out.size() < dlugosc_hasla) {
    unsigned char bajty[32];
    if (RAND_bytes(bajty, sizeof bajty) != 1) return {};
    for (unsigned char b : bajty)
      if (b < granica && out.size() < dlugosc_hasla) out += alfabet[b % alfabet.size()];
  }
  return out;
}

call_result tekst(std::string_view t) {
  auto out = kit::json::doc::object();
  out.root().set_text("tekst", t);
  return {200, out.write()};
}

kit::net::mail_message list_z_haslem(const std::string& adres, const std::string& haslo) {
  return {adres, "Nowe hasło do programu DIRA.k5",
          "Dzień dobry,\n\n"
          "na prośbę wysłaną z programu DIRA.k5 wygenerowaliśmy nowe hasło do konta \"" +
              adres +
              "\":\n\n"
              "    " +
              haslo +
              "\n\n"
              "Dotychczasowe hasło działa do pierwszego zalogowania nowym hasłem. Po tym zalogowaniu "
              "program poprosi o ustawienie własnego hasła.\n\n"
              "Jeżeli nie prosiłeś o nowe hasło, zignoruj tę wiadomość: dotychczasowe hasło pozostaje ważne.\n"};
}

/// Mails already sent per account, so that the method cannot flood a mailbox.
struct wyslane_listy {
  std::mutex lock;
  std::map<int64_t, std::chrono::steady_clock::time_point> kiedy;

  bool wolno(int64_t id) {
    std::lock_guard g(lock);
    const auto it = kiedy.find(id);
    return it == kiedy.end() || std::chrono::steady_clock::now() - it->second >= odstep_listow;
  }
  void zapisz(int64_t id) {
    std::lock_guard g(lock);
    kiedy[id] = std::chrono::steady_clock::now();
  }
};

/// The pending password is kept only once its mail went out: a password nobody received must
/// not stay usable.
void wyslij_nowe_haslo(store& s, const kit::db::unlocked_runner& unlocked, int64_t id, const std::string& adres,
                       int koszt, const kit::net::mail_settings& poczta, wyslane_listy& wyslane) {
  const std::string haslo = nowe_haslo();
  if (haslo.empty()) return;
  std::string hash;
  kit::db::run_unlocked(unlocked, [&] { hash = kit::db::hash_password(haslo, koszt); });
  const auto poprzedni = s.one_field_value("AuthUser", std::string(kolumna_nowego), "id=?", {id});
  if (hash.empty() || !poprzedni || !s.update_field("AuthUser", id, kolumna_nowego, hash)) return;
  bool wyslano = false;
  kit::db::run_unlocked(unlocked, [&] { wyslano = kit::net::send_mail(poczta, list_z_haslem(adres, haslo)).has_value(); });
  if (!wyslano) {
    s.update_field("AuthUser", id, kolumna_nowego, *poprzedni);
    std::cerr << "Nie udało się wysłać nowego hasła na adres " << adres << "." << std::endl;
    return;
  }
  wyslane.zapisz(id);
}

call_result haslo(request_ctx& ctx, store& s, const ustawienia_kont& ustawienia,
                  const std::shared_ptr<wyslane_listy>& wyslane) {
  const std::string adres(kit::trim(parametr(ctx, "L")));
  if (adres.find('/') != std::string::npos || adres.find('\\') != std::string::npos)
    return odmowa(400, msg_haslo_subkonta);
  if (!kit::net::plain_address(adres)) return odmowa(400, "Wprowadź poprawny adres e-mail!");
  if (!ustawienia.poczta) return odmowa(503, msg_haslo_nie_wyslane);

  const auto konto = s.retrieve("AuthUser", "logonname=?", {adres}, "ID,LogonName");
  // The same answer for an unknown, inactive or non-address account: nothing tells them apart.
  if (!konto || !CanUserLog(s, adres) || kit::to_text((*konto)["LogonName"]) != adres || !wyslane->wolno(konto->id))
    return tekst(msg_haslo_wyslane(adres));
  // Made and mailed after the answer, which is the one an unknown address gets.
  ctx.after = [id = konto->id, adres, koszt = koszt_hasel(ustawienia), poczta = *ustawienia.poczta, wyslane](
                  store& st, const kit::db::unlocked_runner& u) { wyslij_nowe_haslo(st, u, id, adres, koszt, poczta, *wyslane); };
  return tekst(msg_haslo_wyslane(adres));
}

}  // namespace

std::string msg_haslo_wyslane(std::string_view adres) {
  return "Jeżeli konto \"" + std::string(adres) + "\" istnieje, nowe hasło zostało wysłane na ten adres.";
}

void dodaj_przypomnienie_hasla(kit::db::service_registry& registry, const ustawienia_kont& ustawienia) {
  auto wyslane = std::make_shared<wyslane_listy>();
  registry.add_public("haslo", kit::db::http_verb::get, [ustawienia, wyslane](request_ctx& ctx, store& s) {
    return haslo(ctx, s, ustawienia, wyslane);
  });
}

kit::json::doc inne_konta(store& s, int64_t user_id) {
  const auto v = s.one_field_value("AuthUser", "Inne", "id=?", {user_id});
  if (v)
    if (auto d = kit::json::doc::parse(kit::to_text(*v)); d && d->root().type() == kit::json::kind::object)
      return std::move(*d);
  return kit::json::doc::object();
}

bool przyjmij_nowe_haslo(store& server, int64_t user_id, const std::string& hash) {
  auto tx = server.db().begin();
  return server.update_field("AuthUser", user_id, "PasswordHashHexa", hash) &&
         server.update_field("AuthUser", user_id, kolumna_nowego, kit::value{}) &&
         ustaw_haslo_do_zmiany(server, user_id, true) && tx.commit();
}

bool haslo_do_zmiany(store& server, int64_t user_id) {
  auto inne = inne_konta(server, user_id);
  auto n = inne.root().find(flaga_zmiany);
  return n && n->type() == kit::json::kind::boolean && n->write() == "true";
}

bool ustaw_haslo_do_zmiany(store& server, int64_t user_id, bool zmienic) {
  auto inne = inne_konta(server, user_id);
  if (zmienic)
    inne.root().set_bool(flaga_zmiany, true);
  else if (!inne.root().remove(flaga_zmiany))
    return true;
  return server.update_field("AuthUser", user_id, "Inne", inne.write());
}

}  // namespace dira
