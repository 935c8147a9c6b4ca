/*
 * Turns a template into one letter per row of an address list, and clears, joins and stores those
 * letters. A run walks the table's cursor over the rows, fills the shared group of parties, loads
 * the template afresh and asks the field rules for each merge field's value. Those rules read
 * whatever row the cursor stands on, so the cursor and the group must be set before a merge. The
 * finished text goes into the row first and into the project at the end, in one batch. Loops that
 * move the cursor bookmark it and put it back.
 */
#include "correspondence/pisma.h"

#include <QString>
#include <QTextCursor>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "common/identyfikatory.h"
#include "common/konwersje.h"
#include "correspondence/lista_adresowa.h"
#include "common/magazyn_opcji.h"
#include "common/sql_mem.h"
#include "correspondence/pisma_wspolne.h"
#include "kit/db/store.h"
#include "kit/json/iso8601.h"
#include "kit/utf8.h"
#include "model/budynki.h"
#include "model/dzialki.h"
#include "model/kw.h"
#include "model/informacje_formularzy.h"
#include "model/opcje_wpisy.h"
#include "model/podmioty.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/slowniki.h"
#include "model/teryt.h"
#include "model/uzytki.h"
#include "kit/collate.h"

namespace dira {

namespace {

namespace fs = std::filesystem;
using kit::text::rich_document;
using namespace pisma_detal;


// A column the table lacks reads as empty text, so the field rules work on tables with fewer
// columns.
std::string kol(kit::mem::table& t, std::string_view c) { return t.find_field(c) >= 0 ? t.as_text(c) : std::string(); }

// A date may be held as a date or as a plain number; null and every other type give no date.
std::optional<kit::date_time> data_kol(const kit::value& v) {
  if (const auto* d = std::get_if<kit::date_time>(&v)) return *d;
  if (const auto* f = std::get_if<double>(&v)) return kit::date_time{*f};
  return std::nullopt;
}

// A missing column, a null and a value that is no date all end as empty text, so the letter shows
// a blank.
std::string data_pola(kit::mem::table& t, std::string_view c) {
  if (t.find_field(c) < 0) return {};
  const auto d = data_kol(t.get(c));
  return d ? data_txt(*d, 9) : std::string();
}




// Each pass cuts one identifier off the front of the list, which is what ends the loop. The order
// of the column is kept, and rules that use a single parcel take the first one.
std::vector<std::string> dzialki_wiersza(kit::mem::table& t) {
  std::vector<std::string> out;
  std::string lista = kol(t, "id_dz");
  while (!lista.empty()) {
    std::string id = wytnij_token(lista, ',');
    out.push_back(obetnij_spacje(id));
  }
  return out;
}



wartosc_pola tekst(std::string s) { return {.text = QString::fromStdString(s)}; }
// The text is taken as markup, so names and addresses must already have gone through html_txt, as
// the table and list builders below do.
wartosc_pola html(std::string s) { return {.kind = wartosc_pola::kinds::html, .text = QString::fromStdString(s)}; }

// Adds the parents to each person in the name: "A, B" becomes "A (father, mother), B (father,
// mother)", the first looked up by id_os and the second by id_os2. A person whose parents are not
// found keeps the bare name, and types other than 1 and 3 return the name untouched.
std::string imiona_r(const kontekst& k, kit::mem::table& t) {
  const std::string nazwa = kol(t, "nazwa");
  const int64_t typ = t.find_field("typ_osoby") >= 0 && !t.is_null("typ_osoby") ? t.as_int("typ_osoby") : 0;
  if (typ != 1 && typ != 3) return nazwa;
  std::string reszta = nazwa;
  std::string pierwsza = wytnij_token(reszta, ',');
  // Without a comma the whole name is one person, and the emptied rest keeps the second person
  // from being added.
  if (nazwa.find(',') == std::string::npos) {
    pierwsza = nazwa;
    reszta.clear();
  }
  const std::string druga = obetnij_spacje(wytnij_token(reszta, ','));
  auto z_rodzicami = [&](std::string czesc, std::string_view kolumna) {
    // A missing or null key becomes 0 and is still looked up; the brackets appear only when a
    // record comes back.
    const int64_t id = t.find_field(kolumna) >= 0 && !t.is_null(kolumna) ? t.as_int(kolumna) : 0;
    if (const auto r = rodzice_osoby(k.Database, id)) czesc += " (" + r->ojca + ", " + r->matki + ")";
    return czesc;
  };
  std::string w = z_rodzicami(pierwsza, "id_os");
  if (!druga.empty()) w += ", " + z_rodzicami(druga, "id_os2");
  return w;
}

// Groups the parcel numbers by precinct, in the order the precincts first appear. Parcels 1, 2 and
// 3 lying in A, B and A give "1, 3 obr. A, 2 obr. B".
std::string numer_dz_z_obr(const kontekst& k, kit::mem::table& t, const std::vector<std::string>& dz) {
  std::string obreby;
  std::vector<std::pair<std::string, std::string>> obr_dz;  // precinct name, identifier
  std::vector<std::string> kolejne;
  for (const auto& id : dz) {
    const std::string o = obr_nazwa(id, k.Database);
    obr_dz.emplace_back(o, id);
    if (obreby.find(o + ",") == std::string::npos) {
      obreby += o + ",";
      kolejne.push_back(o);
    }
  }
  std::string w;
  for (const auto& o : kolejne) {
    std::string nr;
    for (const auto& [on, id] : obr_dz)
      if (on == o) nr += numer_dz(k, id) + ", ";
    bez_ostatniego(nr);
    w += nr + " obr. " + o + ", ";
  }
  bez_ostatniego(w);
  // A row that yields no parcels from its identifiers falls back on the number and precinct
  // written in its own columns.
  if (w.empty() && !kol(t, "nr_dz").empty()) w = kol(t, "nr_dz") + " obr. " + kol(t, "obreb");
  return w;
}

// Names every party of the group but the one with this id, so the addressee is not listed among
// the others. Needs z.grupa filled beforehand.
std::string lista_otrzymuja(const zrodla_pisma& z, int64_t id, std::string_view sep) {
  std::string w;
  for (const auto& o : z.grupa)
    if (o.id != id) w += o.nazwa + std::string(sep);
  // Drops the separator after the last name; when nobody else is in the group the text is empty
  // and the erase does nothing.
  w.erase(w.size() >= sep.size() ? w.size() - sep.size() : 0);
  return w;
}

// Variant 1 is a signing list without parcels, variant 2 has parcels and parties, and any other
// number gives parcels with room for remarks. Header and row branches must keep the same number
// and order of cells, and the widths of each variant add up to 100.
std::string tabela_otrzymuja(const zrodla_pisma& z, int wariant) {
  std::string h(html_glowa);
  h += "<table border=1 cellpadding=\"2\" cellspacing=\"0\" width=\"100%\"><tr>";
  auto naglowek = [&h](std::string_view tekst, int szer) {
    h += "<td width=\"" + std::to_string(szer) + "%\"><i>" + std::string(tekst) + "</i></td>";
  };
  if (wariant == 1) {
    naglowek("Nazwisko imię/nazwa", 25), naglowek("Adres", 25), naglowek("Data", 15), naglowek("Podpis", 20);
    naglowek("Uwagi", 15);
  } else if (wariant == 2) {
    naglowek("Lp", 3), naglowek("Działka", 12), naglowek("Obręb", 15), naglowek("Podmiot", 25);
    naglowek("Adres", 25), naglowek("Podpis", 20);
  } else {
    naglowek("Lp", 5), naglowek("Działka", 20), naglowek("Obręb", 30), naglowek("Uwagi", 45);
  }
  h += "</tr>";
  int lp = 0;
  auto kom = [&h](std::string_view s) { h += "<td>" + html_txt(s) + "</td>"; };
  for (const auto& o : z.grupa) {
    ++lp;
    h += "<tr>";
    if (wariant == 1) {
      // The empty cells belong to the date, signature and remarks columns, which are left blank in
      // the letter.
      kom(o.nazwa), kom(o.adres), kom(""), kom(""), kom("");
    } else if (wariant == 2) {
      kom(std::to_string(lp)), kom(o.nr_dz), kom(o.obreb), kom(o.nazwa), kom(o.adres), kom("");
    } else {
      kom(std::to_string(lp)), kom(o.nr_dz), kom(o.obreb), kom("");
    }
    h += "</tr>";
  }
  return h + "</table></body></html>";
}

// An ordered list, so the numbering comes from the HTML. The meeting time is added only when asked
// for and when the party's value gives a text.
std::string lista_z_adresem(const zrodla_pisma& z, bool z_godzina) {
  std::string h(html_glowa);
  h += "<br><ol start=\"1\">";
  for (const auto& o : z.grupa) {
    h += "<li>" + html_txt(o.nazwa) + "; " + html_txt(o.adres);
    if (const std::string g = z_godzina ? godzina_spotkania(o.godz) : std::string(); !g.empty()) h += "; godzina: " + g;
    h += "</li>";
  }
  return h + "</ol><br></body></html>";
}

// Looks for the nK column whose text equals the name after "inf_u_" and returns the vK beside it:
// if n3 holds "telefon", "inf_u_telefon" gives v3. An unknown name gives empty text rather than no
// value, so the field is blanked.
std::optional<wartosc_pola> pole_uzytkownika(const zrodla_pisma& z, std::string_view nazwa) {
  // The prefix is 6 characters long. The caller has checked for it, and substr would throw on a
  // shorter name.
  const std::string szukana(nazwa.substr(6, 256));
  kit::mem::table* t = z.tuser_info;
  if (!t || !t->active() || t->record_count() == 0) return tekst({});
  // Row number 0 means no current row, so the cursor is put on the first one before reading.
  if (t->rec_no() == 0) t->first();
  for (int i = 1; i <= 999; ++i) {
    const std::string n = "n" + std::to_string(i);
    // The columns are numbered without gaps, so the first missing one ends the search.
    if (t->find_field(n) < 0) break;
    if (t->as_text(n) == szukana) return tekst(kol(*t, "v" + std::to_string(i)));
  }
  return tekst({});
}

std::optional<wartosc_pola> rysunek_mapy(const kontekst& k, kit::mem::table& t, std::string_view nazwa,
                                         const zrodla_pisma& z) {
  // dodi_<width>_<height>_<flag>, centimetres with a point.
  std::string reszta(nazwa.substr(5));
  // The parts are cut in order: "dodi_12.0_9.5_0" leaves "12.0", then "9.5", then "0", which means
  // no outline.
  const std::string sz = wytnij_token(reszta, '_');
  const std::string wy = wytnij_token(reszta, '_');
  const double szer = std::strtod(sz.c_str(), nullptr), wys = std::strtod(wy.c_str(), nullptr);
  const bool obwodka = std::atoi(reszta.c_str()) == 1;
  const auto dz = dzialki_wiersza(t);
  // A picture of no width or height would be a picture of nothing: none is asked for.
  if (dz.empty() || !z.rysunek_mapy || !(szer > 0) || !(wys > 0)) return std::nullopt;
  // The drawing callback wants record ids, not parcel identifiers; parcels without a record are
  // left out, and with none left no picture is asked for.
  std::vector<int64_t> ids;
  for (const auto& idd : dz)
    if (const auto r = dzialka(k, idd, "id")) ids.push_back(r->id);
  if (ids.empty()) return std::nullopt;
  // The name carries centimetres and the callback takes metres, so 12.0 becomes 0.12. The document
  // size below is computed from the centimetres again.
  const auto plik = z.rysunek_mapy(ids, szer / 100.0, wys / 100.0, obwodka);
  std::error_code ec;
  // The error_code form keeps a file system failure from throwing; it then counts as no picture.
  if (!plik || !fs::exists(*plik, ec)) return std::nullopt;
  return wartosc_pola{.kind = wartosc_pola::kinds::image,
                      .image = *plik,
                      .width_tw = kit::text::twips_from_cm(szer),
                      .height_tw = kit::text::twips_from_cm(wys)};
}

// substr clamps to the length of the text, so a text shorter than the prefix simply does not
// match.
bool zaczyna(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

/// "Do wysyłki" of the current row.
bool do_wysylki(kit::mem::table& t) {
  // The mark may be held as a boolean or an integer. A missing column, a null or another type
  // counts as not marked, and such a row gets no letter.
  if (t.find_field("koresp") < 0) return false;
  const kit::value v = t.get("koresp");
  if (const auto* b = std::get_if<bool>(&v)) return *b;
  if (const auto* i = std::get_if<int64_t>(&v)) return *i != 0;
  return false;
}

}  // namespace

// Street "Polna", house "5", flat "2", postcode "00-001" and town "Miasto" give "Polna 5 m.2;
// 00-001 Miasto". The trims remove the spaces left by empty parts, but "; " stays even when a side
// is empty.
std::string adres_wiersza(std::string_view ulica, std::string_view nra, std::string_view nrl, std::string_view kod,
                          std::string_view miasto) {
  const std::string lokal = nrl.empty() ? std::string() : " m." + std::string(nrl);
  const std::string dom = obetnij_spacje(std::string(nra) + lokal);
  const std::string ul = obetnij_spacje(std::string(ulica) + " " + dom);
  return ul + "; " + obetnij_spacje(std::string(kod) + " " + std::string(miasto));
}

// Rows are read by index through cell(), which leaves the cursor alone. With grupami the key comes
// from the current row, so the caller must have placed the cursor on the row being merged.
std::vector<osoba_pisma> grupa_pisma(kit::mem::table& tadr, bool grupami) {
  std::vector<osoba_pisma> out;
  if (!tadr.active()) return out;
  const std::string iddg = kol(tadr, "iddg");
  const auto f = [&tadr](std::string_view n) { return tadr.find_field(n); };
  // Column positions are looked up once, ahead of the row loop; a negative one marks a missing
  // column, which txt reads as empty.
  const int f_id = f("id"), f_iddg = f("iddg"), f_nazwa = f("nazwa"), f_ulica = f("ulica"), f_nra = f("nra"),
            f_nrl = f("nrl"), f_kod = f("kod"), f_miasto = f("miasto"), f_nr_dz = f("nr_dz"), f_obreb = f("obreb"),
            f_godz = f("godz"), f_id_dz = f("id_dz"), f_typ_adr = f("typ_adr");
  auto txt = [&tadr](int row, int field) { return field < 0 ? std::string() : kit::to_text(tadr.cell(row, field)); };
  for (int r = 0; r < tadr.record_count(); ++r) {
    // The group's key is compared as a value, never spliced into a query.
    if (grupami && txt(r, f_iddg) != iddg) continue;
    osoba_pisma o;
    const kit::value id = f_id < 0 ? kit::value{} : tadr.cell(r, f_id);
    if (const auto* i = std::get_if<int64_t>(&id)) o.id = *i;
    o.nazwa = txt(r, f_nazwa);
    o.adres = adres_wiersza(txt(r, f_ulica), txt(r, f_nra), txt(r, f_nrl), txt(r, f_kod), txt(r, f_miasto));
    o.nr_dz = txt(r, f_nr_dz);
    o.obreb = txt(r, f_obreb);
    if (f_godz >= 0) o.godz = tadr.cell(r, f_godz);
    o.id_dz = txt(r, f_id_dz);
    // An empty kind leaves -1, so it is not mistaken for 0, a neighbouring party.
    if (const std::string typ = txt(r, f_typ_adr); !typ.empty()) o.typ_adr = std::atoi(typ.c_str());
    o.poz = r;
    out.push_back(std::move(o));
  }
  // A stable sort with Polish collation: parties with equal names stay in the list's order.
  std::stable_sort(out.begin(), out.end(), [](const osoba_pisma& a, const osoba_pisma& b) {
    return kit::compare_pl(a.nazwa, b.nazwa) < 0;
  });
  return out;
}

// The counterpart of rysunek_mapy, which splits the name at underscores; the order of the three
// parts must stay the same in both.
std::string pole_rysunku_mapy(double szer_cm, double wys_cm, bool obwodka) {
  return "dodi_" + liczba_txt(szer_cm, 1) + "_" + liczba_txt(wys_cm, 1) + "_" + (obwodka ? "1" : "0");
}

// Rules are tried from top to bottom and the first match returns. The column value taken at the
// start is the answer only when no rule claims the name, or where a rule hands it back itself.
std::optional<wartosc_pola> pole_pisma(const kontekst& k, kit::mem::table& t, std::string_view n,
                                       const zrodla_pisma& z) {
  std::optional<wartosc_pola> w;
  // A column of the list gives its own text; a named rule below may replace it.
  if (t.find_field(n) >= 0) w = tekst(t.is_null(n) ? std::string() : t.as_text(n));
  if (zaczyna(n, "inf_u_")) return pole_uzytkownika(z, n);

  const auto dz = [&] { return dzialki_wiersza(t); };
  const auto pierwsza = [&]() -> std::string {
    const auto d = dzialki_wiersza(t);
    return d.empty() ? std::string() : d.front();
  };
  const kodek_obj& kodek = dira::kodek(k);

  if (n == "nazwa_imiona_r") return tekst(imiona_r(k, t));
  if (n == "ulica_nr") {
    // With a blank street the town stands in for it, as in "Miasto 5/2".
    std::string u = obetnij_spacje(kol(t, "ulica")).empty() ? kol(t, "miasto") : kol(t, "ulica");
    u += " " + kol(t, "nra");
    if (!kol(t, "nrl").empty()) u += "/" + kol(t, "nrl");
    return tekst(obetnij_spacje(u));
  }
  if (n == "kod_miasto") return tekst(obetnij_spacje(kol(t, "kod") + " " + kol(t, "miasto")));
  if (n == "m_spot") return tekst(kol(t, "miejsce"));
  if (n == "data_odb") return tekst(data_pola(t, "data_odbioru"));
  if (n == "data") return tekst(data_pola(t, "data"));
  if (n == "godz") return tekst(godzina_spotkania(t.find_field("godz") >= 0 ? t.get("godz") : kit::value{}));
  if (n == "akt_data") return tekst(data_txt(z.dzis.days >= 100 ? z.dzis : kit::json::now_local(), 9));
  if (n == "lp") return tekst(std::to_string(t.find_field("lp") >= 0 && !t.is_null("lp") ? t.as_int("lp") : 0));
  if (n == "numer_dz_numer_kw") {
    std::string s;
    for (const auto& id : dz()) {
      const auto r = dzialka(k, id, "id,attr");
      const auto a = r ? kol_json(*r, "attr") : std::nullopt;
      s += numer_dz(k, id) + " (" + (r ? kw_txt(wsk(a)) : std::string()) + "), ";
    }
    bez_ostatniego(s);
    return tekst(s);
  }
  if (n == "forma_wla_numer_dz") {
    // rwd holds pairs, "parcel;code;parcel;code", so each round must cut two tokens. Whether the
    // row is an owner decides which set of descriptions the codes are read with.
    std::string rwd = kol(t, "rwd"), s;
    const bool wlasciciel = kol(t, "typ_os") == "właściciel";
    while (!rwd.empty()) {
      const std::string id = wytnij_token(rwd, ';');
      const std::string kod = wytnij_token(rwd, ';');
      s += (wlasciciel ? rodzaj_prawa_opis(kod) : rodzaj_wladania_opis(kod)) + " dz. " + numer_dz(k, id) + ", ";
    }
    bez_ostatniego(s);
    return tekst(s);
  }
  if (n == "numer_dz_z_obr") return tekst(numer_dz_z_obr(k, t, dz()));
  // In "146501_8.0001.12" the first 8 characters are the unit and a dot follows, so the precinct
  // number "0001" starts at position 9. The length check keeps substr from throwing on a short or
  // empty identifier.
  if (n == "nr_obr") return tekst(pierwsza().size() > 9 ? pierwsza().substr(9, 4) : std::string());
  if (n == "pow_ew") {
    std::string s;
    for (const auto& id : dz())
      if (const auto r = dzialka(k, id, "*")) s += dz_pow_txt(k, *r) + ", ";
    bez_ostatniego(s);
    return tekst(s);
  }
  // Each level is a longer prefix of the parcel identifier: 2, 4, 6 or 8 characters. When the
  // first parcel has no usable identifier, the list's own column of that name is used if there is
  // one.
  for (const auto& [pole, dl] : {std::pair{"woj", 2}, {"powiat", 4}, {"gmina", 6}, {"jed_ew", 8}})
    if (n == pole) {
      const std::string id = pierwsza();
      if (id.size() <= 5) return w;
      return tekst(nazwa_jednostki(id, dl, k.Database));
    }
  if (n == "nr_jed_ew") {
    std::string s;
    for (const auto& id : dz()) {
      if (id.size() <= 5) continue;
      const std::string jew = id.substr(0, 8);
      // Each unit is named once, however many of the party's parcels lie in it.
      if (s.find(jew) == std::string::npos) s += (s.empty() ? "" : ", ") + jew;
    }
    return tekst(s);
  }
  // Matches every name that starts this way: "nr_jr" itself gives the full unit number, a longer
  // name only its number part. The first parcel and its first linked unit are used.
  if (zaczyna(n, "nr_jr")) {
    const auto r = dzialka(k, pierwsza(), "id,links");
    const auto l = r ? kol_json(*r, "links") : std::nullopt;
    const auto jrg = kodek.cele(wsk(l), czlon_rej::jrg_dzialki);
    if (jrg.empty()) return std::nullopt;
    const std::string nr = jrg_nr(k, jrg.front());
    return tekst(n == "nr_jr" ? nr : id_dz_czesc(nr, czesc_id::numer, false));
  }
  if (n == "dz_adr") {
    const auto r = dzialka(k, pierwsza(), "id,attr,links");
    // No record means no value, while a record without linked addresses gives empty text.
    if (!r) return std::nullopt;
    const auto l = kol_json(*r, "links");
    std::string s;
    for (const auto& g : kodek.cele(wsk(l), czlon_rej::adres_dzialki))
      s += (s.empty() ? "" : ", ") + adres_nier_txt(k, g);
    return tekst(s);
  }
  if (n == "dz_uzytki1") {
    std::string s;
    // One scratch table serves all the parcels; dz_klu is called for each before its rows are
    // read.
    kit::mem::table tmp;
    for (const auto& id : dz()) {
      const auto r = dzialka(k, id, "id");
      if (!r) continue;
      dz_klu(k, static_cast<int>(r->id), tmp);
      for (bool ok = tmp.active() && tmp.first(); ok && !tmp.eof(); ok = tmp.next())
        s += klu_opis(tmp.as_text("ofu"), tmp.as_text("ozu"), tmp.as_text("ozk")) + ", ";
    }
    bez_ostatniego(s);
    return tekst(s);
  }

  // True means the name belongs to the group rules, and their answer is final even when it holds
  // no value.
  if (std::optional<wartosc_pola> g; pole_grupy(k, t, n, z, g)) return g;

  // The other parties of the letter.
  const int64_t id = t.find_field("id") >= 0 && !t.is_null("id") ? t.as_int("id") : 0;
  if (n == "otrzymuja2") return tekst(lista_otrzymuja(z, id, ", "));
  if (n == "otrzymuja") return tekst(lista_otrzymuja(z, id, "\r\n"));
  if (n == "otrzymuja_tab") return html(tabela_otrzymuja(z, 1));
  if (n == "otrzymuja_tab2") return html(tabela_otrzymuja(z, 2));
  if (n == "otrzymuja_tab3") return html(tabela_otrzymuja(z, 3));
  if (n == "otrzymuja_lista") return html(lista_z_adresem(z, false));
  if (n == "otrzymuja_lista_godz") return html(lista_z_adresem(z, true));

  // The project's work information.
  static const std::map<std::string_view, const wpis_opcji<std::string_view>*> praca = {
      {"id_pracy", &opc::id_pracy},     {"nr_pracy", &opc::nr_pracy},   {"celpracy", &opc::cel_pracy},
      {"kierownik", &opc::kierownik},   {"wykonawca", &opc::wykonawca}, {"zleceniodawca", &opc::zleceniodawca},
      {"inf_woj", &opc::wojewodztwo},   {"inf_pow", &opc::powiat},      {"inf_gmi", &opc::gmina},
      {"inf_obr", &opc::obreb},         {"inf_dzialka", &opc::dzialka}, {"inf_opis_prac", &opc::opis_prac}};
  const auto& opcje = opcje_albo_brak(k.opcje);
  // The table maps a field name to an option entry, so a further work field needs only a new pair
  // there.
  if (const auto it = praca.find(n); it != praca.end())
    return tekst(pole_informacji(opcje, k.Database, it->second->nazwa));
  if (n == "inf_data_roz" || n == "inf_data_zak")
    return tekst(data_txt(opcje.czytaj(n == "inf_data_roz" ? opc::data_roz : opc::data_zak), 9));

  // A picture that cannot be made returns no value here and does not fall back on the column text.
  if (zaczyna(n, "dodi_")) return rysunek_mapy(k, t, n, z);
  return w;
}

// ---------------------------------------------------------------- making letters

bool wiersz_pism(kit::mem::table& tadr, adresaci_pism a, const zaznaczenie_adr& zaznaczona) {
  switch (a) {
    case adresaci_pism::wszystkie:
      return true;
    case adresaci_pism::glowne:
    case adresaci_pism::sasiednie:
      // Kind 1 is a main party and 0 a neighbouring one; a row with a null kind belongs to neither
      // run.
      return !tadr.is_null("typ_adr") && tadr.as_int("typ_adr") == (a == adresaci_pism::glowne ? 1 : 0);
    case adresaci_pism::zaznaczone:
      // Without a marking function no row counts as marked.
      return zaznaczona && zaznaczona(tadr.as_int("id"));
  }
  return false;
}

// Stops at the first row of the run that has a letter, then returns the cursor to where it was.
bool sa_pisma(kit::mem::table& tadr, adresaci_pism a, const zaznaczenie_adr& zaznaczona) {
  if (!tadr.active()) return false;
  const auto bm = tadr.get_bookmark();
  bool jest = false;
  for (bool ok = tadr.first(); ok && !tadr.eof() && !jest; ok = tadr.next())
    jest = wiersz_pism(tadr, a, zaznaczona) && !tadr.as_text("pismo").empty();
  tadr.go_to(bm);
  return jest;
}

namespace {

/// Stores the letter of each id into Adr.Pismo in one batch; rows missing in the project are
/// passed over.
bool zapisz_pisma(kit::db::store& db, const std::vector<std::pair<int64_t, std::string>>& pisma) {
  // Nothing to store counts as success, and no batch is opened.
  if (pisma.empty()) return true;
  auto b = db.start_batch("Adr", 16384);
  for (const auto& [id, tresc] : pisma) {
    auto r = db.retrieve("Adr", id, "id,pismo");
    if (!r) continue;
    (*r)["Pismo"] = tresc;
    // Only the letter column is named in the update, so the record's other columns are not
    // written.
    b.update(*r, "pismo");
  }
  return b.send().has_value();
}

/// The table with its before_post detached while the object lives: a bulk run stores only
/// the letters.
class bez_zapisu_wierszy {
 public:
  // post() would otherwise run the handler for every row. The explicit nullptr is needed because a
  // moved-from std::function is not guaranteed to be empty.
  explicit bez_zapisu_wierszy(kit::mem::table& t) : m_t(t), m_zapis(std::move(t.before_post)) { t.before_post = nullptr; }
  // Runs on every way out of the block, exceptions included, so the table cannot be left without
  // its handler.
  ~bez_zapisu_wierszy() { m_t.before_post = std::move(m_zapis); }
  // A copy would put the handler back a second time, so copying is ruled out.
  bez_zapisu_wierszy(const bez_zapisu_wierszy&) = delete;
  bez_zapisu_wierszy& operator=(const bez_zapisu_wierszy&) = delete;

 private:
  kit::mem::table& m_t;
  std::function<bool(kit::mem::table&)> m_zapis;
};

}  // namespace

bool usun_pisma(kit::db::store& db, kit::mem::table& tadr, adresaci_pism a, const zaznaczenie_adr& zaznaczona) {
  if (!tadr.active()) return true;
  const auto bm = tadr.get_bookmark();
  std::vector<std::pair<int64_t, std::string>> puste;
  {
    bez_zapisu_wierszy bz(tadr);
    kit::mem::controls_off co(tadr);
    for (bool ok = tadr.first(); ok && !tadr.eof(); ok = tadr.next()) {
      if (!wiersz_pism(tadr, a, zaznaczona)) continue;
      tadr.edit();
      tadr.set("pismo", std::string());
      tadr.post();
      // The ids are gathered while walking, because the project is written only after the list is
      // finished.
      puste.emplace_back(tadr.as_int("id"), std::string());
    }
  }
  tadr.go_to(bm);
  return zapisz_pisma(db, puste);
}

// The handler stays attached here, unlike in usun_pisma, so each post() stores its row and no
// batch follows.
void usun_wszystkie_pisma(kit::mem::table& tadr) {
  if (!tadr.active()) return;
  const auto bm = tadr.get_bookmark();
  {
    kit::mem::controls_off co(tadr);
    for (bool ok = tadr.first(); ok && !tadr.eof(); ok = tadr.next()) {
      tadr.edit();
      tadr.set("pismo", std::string());
      tadr.post();
    }
  }
  tadr.go_to(bm);
}

wynik_pism generuj_pisma(const kontekst& k, kit::mem::table& tadr, const QByteArray& szablon, adresaci_pism a,
                         const zaznaczenie_adr& zaznaczona, bool grupami, zrodla_pisma z,
                         const kit::progress& postep) {
  wynik_pism w;
  if (!tadr.active() || tadr.record_count() == 0) return w;
  const auto bm = tadr.get_bookmark();
  std::vector<std::pair<int64_t, std::string>> pisma;
  {
    bez_zapisu_wierszy bz(tadr);
    kit::mem::controls_off co(tadr);
    // Without grouping all letters share one group, so it is read once before the loop.
    if (!grupami) {
      tadr.first();
      z.grupa = grupa_pisma(tadr, false);
    }
    // Starts unset rather than empty, so the first row reads its group even when its key is an
    // empty text.
    std::optional<std::string> ostatnia_grupa;
    const int64_t wszystkich = tadr.record_count();
    int64_t n = 0;
    for (bool ok = tadr.first(); ok && !tadr.eof(); ok = tadr.next()) {
      // Skipped rows are counted too, so progress is measured against the whole table.
      ++n;
      if (!wiersz_pism(tadr, a, zaznaczona) || !do_wysylki(tadr)) continue;
      // Stopping ends the loop but not the function: letters already made stay in the list and are
      // still stored below.
      if (postep && !postep(n, wszystkich)) {
        w.przerwane = true;
        break;
      }
      // The group is read again only when the main parcel changes (the list is in its order).
      if (grupami && ostatnia_grupa != kol(tadr, "iddg")) {
        ostatnia_grupa = kol(tadr, "iddg");
        z.grupa = grupa_pisma(tadr, true);
      }
      // The template is loaded again for each row, since merging replaces the fields in the
      // document it works on.
      rich_document pismo;
      pismo.load(szablon);
      pismo.merge([&](QStringView nazwa) { return pole_pisma(k, tadr, nazwa.toString().toStdString(), z); });
      for (auto& n : pominiete_obrazy(pismo))
        if (std::find(w.pominiete_obrazy.begin(), w.pominiete_obrazy.end(), n) == w.pominiete_obrazy.end())
          w.pominiete_obrazy.push_back(std::move(n));
      const std::string stare = tadr.as_text("pismo");
      std::string nowe;
      rich_document dawne;
      // An earlier letter that loads is kept in front of the new one; an empty one, or one that
      // does not load, is replaced.
      if (!stare.empty() && dawne.load(QByteArray::fromStdString(stare))) {
        dawne.append(pismo);
        nowe = dawne.save().toStdString();
      } else {
        nowe = pismo.save().toStdString();
      }
      tadr.edit();
      tadr.set("pismo", nowe);
      tadr.post();
      // The text is moved away only after the row has received it.
      pisma.emplace_back(tadr.as_int("id"), std::move(nowe));
      ++w.pisma;
    }
  }
  tadr.go_to(bm);
  // Without a project the letters stay in the list alone and zapisane keeps its initial true.
  if (k.Database) w.zapisane = zapisz_pisma(*k.Database, pisma);
  return w;
}

int polacz_pisma(kit::mem::table& tadr, const std::vector<int64_t>& ids, rich_document& out) {
  if (!tadr.active()) return 0;
  const int f_id = tadr.find_field("id"), f_pismo = tadr.find_field("pismo");
  if (f_id < 0 || f_pismo < 0) return 0;
  // An index from id to row, so each requested id is found without a new scan. If an id occurs
  // twice in the table, emplace keeps the first row.
  std::map<int64_t, int> wiersze;
  for (int r = 0; r < tadr.record_count(); ++r) {
    const kit::value v = tadr.cell(r, f_id);
    if (const auto* i = std::get_if<int64_t>(&v)) wiersze.emplace(*i, r);
  }
  int n = 0;
  // The caller's order decides the order of the letters, and an id given twice is joined twice.
  for (const int64_t id : ids) {
    const auto it = wiersze.find(id);
    if (it == wiersze.end()) continue;
    const std::string tresc = kit::to_text(tadr.cell(it->second, f_pismo));
    rich_document pismo;
    // An empty letter adds nothing, not even a page break.
    if (tresc.empty() || !pismo.load(QByteArray::fromStdString(tresc)) || pismo.empty()) continue;
    out.append(pismo);
    ++n;
  }
  return n;
}

std::vector<std::string> pominiete_obrazy(const rich_document& d) {
  std::vector<std::string> out;
  // Names are cut to 200 characters, which keeps the message short. The duplicate check in
  // generuj_pisma sees the cut names, so two that differ only later count as one.
  for (const QString& n : d.dropped_pictures()) out.push_back(n.left(200).toStdString());
  return out;
}

std::string msg_pominiete_obrazy(const std::vector<std::string>& nazwy) {
  std::string lista;
  // The separator goes before every name but the first, giving "a.png", "b.png" with each name in
  // quotes.
  for (const auto& n : nazwy) lista += (lista.empty() ? "" : ", ") + ("\"" + n + "\"");
  return "Pominięto obrazy, których szablon nie zawiera (pliki z dysku lub adresy w sieci): " + lista +
         ". Obraz wstawiony do szablonu poleceniem wstawiania obrazu jest jego częścią i trafia do pism.";
}

// With ".pdf", "pismo.PDF" is returned unchanged, "pismo.txt" becomes "pismo.pdf" and "pismo"
// gains the extension. Only the part after the last dot is replaced.
fs::path plik_z_rozszerzeniem(const fs::path& plik, std::string_view ext) {
  if (kit::ascii_lower(plik.extension().string()) == kit::ascii_lower(std::string(ext))) return plik;
  fs::path p = plik;
  p.replace_extension(ext);
  return p;
}

}  // namespace dira
