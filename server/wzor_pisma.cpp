/*
 * Holds the text of the first letter template and stores it in a server that has no template of
 * that kind. The text is a constant of the program, written in the rich-document JSON form, and
 * goes into the record byte for byte. Running it again is harmless, since it looks for an existing
 * template before adding one.
 */
#include "server/wzor_pisma.h"

#include <cstring>

#include "kit/json/iso8601.h"
#include "server/uslugi_konta.h"

namespace dira {

namespace {

// Fields are links to "mf:" + their name, drawn red; the text is UTF-8.
constexpr std::string_view tresc = R"({"format":"rich-document","version":1,
"page":{"width":11906,"height":16838,"left":1134,"right":567,"top":567,"bottom":567},
"header":"<html><body><p align='right'><a href='mf:wykonawca' style='color:#ff0000'>wykonawca</a>, dnia <a href='mf:akt_data' style='color:#ff0000'>aktualna data</a></p></body></html>",
"body":"<html><body style='font-family:Liberation Serif; font-size:12pt'><p>Znak pracy: <a href='mf:id_pracy' style='color:#ff0000'>identyfikator pracy</a></p><p style='margin-left:280px'><b><a href='mf:nazwa' style='color:#ff0000'>imię nazwisko/nazwa</a></b><br><a href='mf:ulica_nr' style='color:#ff0000'>ulica i numer adresowy</a><br><a href='mf:kod_miasto' style='color:#ff0000'>kod i miejscowość</a></p><p align='center'><b>ZAWIADOMIENIE</b></p><p align='justify'>Zawiadamiam, że w dniu <b><a href='mf:data' style='color:#ff0000'>data termin spotkania</a></b> o godzinie <b><a href='mf:godz' style='color:#ff0000'>godzina spotkania</a></b> w miejscu: <a href='mf:m_spot' style='color:#ff0000'>miejsce spotkania</a> odbędą się czynności geodezyjne dotyczące działki (działek) <a href='mf:numer_dz_z_obr' style='color:#ff0000'>działka z obrębem</a>, w których może Pan/Pani uczestniczyć jako <a href='mf:typ_os' style='color:#ff0000'>typ_os</a>.</p><p align='justify'>Nieobecność stron nie wstrzymuje czynności. Prosimy o zabranie dokumentu tożsamości oraz dokumentów dotyczących nieruchomości.</p><p>Otrzymują:<br><a href='mf:otrzymuja' style='color:#ff0000'>pozostałe osoby - lista</a></p><p align='right'><a href='mf:kierownik' style='color:#ff0000'>kierownik</a></p></body></html>",
"footer":"<html><body><p align='center' style='font-size:8pt'>Praca <a href='mf:nr_pracy' style='color:#ff0000'>numer pracy</a></p></body></html>"})";

}  // namespace

// The view points at a constant compiled into the program, so it stays valid as long as the
// program runs.
std::string_view tresc_wzoru_pisma() { return tresc; }

bool dodaj_wzor_pisma(kit::db::store& server) {
  // The search goes by kind alone, not by name or owner: one template of any account is enough to
  // leave the server as it is.
  const auto jest = server.one_field_value("Dokument", "ID", "Typ=?", {std::string("adr_pismo")});
  if (jest && !kit::is_null(*jest)) return true;
  auto r = server.new_record("Dokument");
  // Ownership by the shared account is what lets other accounts see the record, while changing it
  // stays with administrators and that account.
  r["User"] = konto_wspolne;
  r["Nazwa"] = std::string("pismo");
  r["Typ"] = std::string("adr_pismo");
  r["Data"] = kit::json::now_local();
  r["Data_mod"] = kit::json::now_local();
  r["Visible"] = true;
  r["Active"] = true;
  // The blob takes the exact length of the text, with no closing zero, so a reader gets pure JSON.
  kit::blob b(tresc.size());
  std::memcpy(b.data(), tresc.data(), tresc.size());
  r["Dok"] = std::move(b);
  return server.add("Dokument", r) > 0;
}

}  // namespace dira
