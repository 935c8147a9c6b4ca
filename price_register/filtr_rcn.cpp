/*
 * Carries a transaction filter from the program to the server: written as JSON, read back with
 * checks, then turned into an SQL condition with parameters. One table of keys drives both the
 * writing and the reading, so the two cannot disagree on names. The reader proves that each
 * location unit lies within the wider one, which lets the condition test just the narrowest unit
 * given.
 */
#include "price_register/filtr_rcn.h"

#include <utility>

#include "common/konwersje.h"
#include "kit/json/doc.h"

namespace dira {

namespace {

// Ties a JSON key to the member it fills; a member without an entry in the table is neither sent
// nor read.
struct pole {
  const char* nazwa;
  std::string filtr_rcn::*m;
};
constexpr pole pola[] = {{"woj", &filtr_rcn::woj},       {"pow", &filtr_rcn::pow}, {"gmi", &filtr_rcn::gmi},
                         {"obreb", &filtr_rcn::obreb},   {"data_od", &filtr_rcn::data_od},
                         {"data_do", &filtr_rcn::data_do}, {"rr", &filtr_rcn::rr},   {"rt", &filtr_rcn::rt},
                         {"sk", &filtr_rcn::sk},         {"ss", &filtr_rcn::ss},   {"tid", &filtr_rcn::tid}};

// A sign, a space or a wrong length fails; the code stays text, so leading zeros survive.
bool cyfry(std::string_view s, size_t n) {
  if (s.size() != n) return false;
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

kit::error zly(const std::string& co) { return kit::error{"Nieprawidłowy filtr transakcji: " + co + ".", 400}; }

}  // namespace

std::string filtr_do_json(const filtr_rcn& f) {
  auto d = kit::json::doc::object();
  for (const auto& p : pola)
    if (!(f.*(p.m)).empty()) d.root().set_text(p.nazwa, f.*(p.m));
  return d.write();
}

kit::result<filtr_rcn> filtr_z_json(std::string_view json) {
  auto d = kit::json::doc::parse(json);
  if (!d || d->root().type() != kit::json::kind::object) return std::unexpected(zly("to nie jest dokument JSON"));
  filtr_rcn f;
  for (const auto& p : pola) {
    const auto m = d->root().find(p.nazwa);
    // Missing and null both leave the member empty; keys outside the table are ignored.
    if (!m || m->is_null()) continue;
    const auto s = m->str();
    if (!s) return std::unexpected(zly(std::string(p.nazwa) + " nie jest tekstem"));
    f.*(p.m) = *s;
  }
  if (!cyfry(f.woj, 2)) return std::unexpected(kit::error{msg_brak_wojewodztwa, 400});
  if (!f.pow.empty() && !(cyfry(f.pow, 4) && f.pow.starts_with(f.woj))) return std::unexpected(zly("powiat"));
  // A commune needs its county too: gmi 146501 passes with pow 1465 and is refused with an empty
  // pow.
  if (!f.gmi.empty() && !(cyfry(f.gmi, 6) && !f.pow.empty() && f.gmi.starts_with(f.pow)))
    return std::unexpected(zly("gmina"));
  if (!f.obreb.empty() && !(f.obreb.size() == 13 && !f.gmi.empty() && f.obreb.starts_with(f.gmi)))
    return std::unexpected(zly("obręb"));
  for (const auto* data : {&f.data_od, &f.data_do})
    if (!data->empty() && !(data->size() == 10 && txt_data_iso(*data).days > 0)) return std::unexpected(zly("data"));
  for (const auto* kod : {&f.rr, &f.rt, &f.sk, &f.ss})
    if (!kod->empty() && !txt_jest_int(*kod)) return std::unexpected(zly("kod"));
  return f;
}

// One location test is always added, so the condition is never empty. Numeric units lose leading
// zeros: pow "0201" is compared as 201.
warunek_rcn warunek(const filtr_rcn& f) {
  warunek_rcn w;
  // Text and value are appended together, which keeps the parameters in the order of the question
  // marks.
  const auto dodaj = [&](const char* sql, kit::value v) {
    if (!w.sql.empty()) w.sql += " and ";
    w.sql += sql;
    w.p.push_back(std::move(v));
  };
  // The most precise location: the units are the row's own columns, indexed.
  if (!f.obreb.empty()) dodaj("Teryt=?", f.obreb);
  else if (!f.gmi.empty()) dodaj("Gmi=?", int64_t{txt_int(f.gmi)});
  else if (!f.pow.empty()) dodaj("Pow=?", int64_t{txt_int(f.pow)});
  else dodaj("Woj=?", int64_t{txt_int(f.woj)});
  // Stored dates are ISO texts; the end day is whole.
  if (!f.data_od.empty()) dodaj("Data>=?", f.data_od);
  // Exclusive bound on the next day: 2024-03-31 gives Data<2024-04-01, so a text with an hour on
  // 31 March still matches.
  if (!f.data_do.empty()) dodaj("Data<?", data_txt(kit::date_time{txt_data_iso(f.data_do).days + 1}, 2));
  for (const auto& [kod, sql] : {std::pair{&f.rr, "jsonget(Attr,'rr')=?"}, {&f.rt, "jsonget(Attr,'rt')=?"},
                                 {&f.sk, "jsonget(Attr,'sk')=?"}, {&f.ss, "jsonget(Attr,'ss')=?"}})
    if (!kod->empty()) dodaj(sql, *kod);
  if (!f.tid.empty()) dodaj("TId=?", f.tid);
  return w;
}

std::string msg_za_duzo_danych(int64_t liczba) {
  return "Za dużo danych do pobrania (" + std::to_string(liczba) +
         "). Pobieranie z serwera jest ograniczone do maksymalnie 100 000 transakcji. Wprowadź kolejne ograniczenia i "
         "kliknij OK ponownie.";
}

}  // namespace dira
