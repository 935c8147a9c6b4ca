/*
 * Carries out the box's requests as HTTP POSTs, each through wyslij_post, which appends the script
 * name to the base address and hands back the reply as UTF-8. Registration turns the reply into a
 * state and a name, while the upload looks only at its first character. The text requests go out
 * in code page 1250, the file as its raw bytes.
 */
#include "exchange/pnar_skrzynka.h"

#include <fstream>
#include <iterator>

#include "kit/io/codepage.h"
#include "kit/net/http.h"
#include "kit/net/multipart.h"

namespace dira {

namespace {

std::string_view przytnij(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The result holds code page 1250 bytes, not UTF-8: "ł" is two bytes going in and one coming out.
std::string ansi(std::string_view utf8) {
  const auto b = kit::io::from_utf8(utf8, kit::io::codepage::cp1250);
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

kit::net::response wyslij_post(const skrzynka_pnar& s, std::string_view adres, std::string body,
                               std::string typ = "text/plain") {
  kit::net::request r;
  r.method = "POST";
  r.url = s.adres + std::string(adres);
  r.body = std::move(body);
  r.headers.emplace_back("Content-Type", std::move(typ));
  r.timeout = s.czas;
  r.max_body = kit::net::k_max_krotka;
  auto odp = kit::net::send(r);
  // The digits 0 and 1 are the same byte in both encodings, so the callers' tests on the first
  // character hold after decoding.
  odp.body = kit::io::to_utf8(std::string_view(odp.body), kit::io::codepage::cp1250);
  return odp;
}

}  // namespace

wynik_rejestracji rejestruj_nazwe(const skrzynka_pnar& s, std::string_view id, std::string_view projekt) {
  const auto odp = wyslij_post(s, "box2.php", ansi(std::string(id) + "|" + std::string(projekt)));
  if (!odp.ok()) return {stan_wymiany::brak_polaczenia, {}, odp.error};
  if (!odp.body.empty() && odp.body.front() == '0') return {stan_wymiany::odmowa};
  const std::string nazwa(przytnij(odp.body));
  // An empty reply and one of spaces alone both end here, so the state ok never comes without a
  // name.
  if (nazwa.empty()) return {stan_wymiany::pusta_nazwa};
  return {stan_wymiany::ok, nazwa};
}

bool wyslij_plik(const skrzynka_pnar& s, const std::filesystem::path& plik) {
  std::ifstream in(plik, std::ios::binary);
  if (!in) return false;
  std::string tresc{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto m = kit::net::build_multipart({{"uploadfile", plik.filename().string(), {}, std::move(tresc)}});
  // The content type has to be the one built with this body, since it names the boundary between
  // the parts.
  const auto odp = wyslij_post(s, "box_upload.php", m.body, m.content_type);
  return odp.ok() && !odp.body.empty() && odp.body.front() == '1';
}

void oglos_plik(const skrzynka_pnar& s, std::string_view id, std::string_view nazwa) {
  wyslij_post(s, "box3.php", ansi(std::string(id) + "|" + std::string(nazwa)));
}

std::filesystem::path plik_skrzynki(const std::filesystem::path& folder, std::string_view nazwa) {
  return folder / (kit::net::safe_file_name(nazwa, "pnar") + ".pnar");
}

}  // namespace dira
