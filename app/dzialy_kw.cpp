#include "app/dzialy_kw.h"

#include <cctype>
#include <utility>

#include "common/konwersje.h"

namespace dira {

namespace {

using sv = std::string_view;
constexpr auto brak = sv::npos;

sv bez_spacji(sv t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

// The scanner works on views of the page: a section-II page of a thousand shares is read in one
// pass, never copied per cut.

/// Cut at `x`: the piece before the first `x` (the whole text without one) is taken out; the
/// working text goes on after `x`, trimmed of spaces (empty without `x`).
sv tnij(sv& w, sv x) {
  const auto p = w.find(x);
  if (p == brak) return std::exchange(w, sv{});
  const sv kawalek = w.substr(0, p);
  w = bez_spacji(w.substr(p + x.size()));
  return kawalek;
}

/// The text of the next cell: what lies between the next ">" and the "<" after it.
sv nastepna(sv& w) {
  tnij(w, ">");
  return tnij(w, "<");
}

/// The table of the page that holds `t`: from the last "<table" before the first `t` up to the
/// first "</table>" after it (the end of the page without one); empty when there is none.
sv tabela(sv html, sv t) {
  const auto p = html.find(t);
  if (p == brak) return {};
  const auto od = html.rfind("<table", p);
  if (od == brak) return {};
  const auto do_ = html.find("</table>", od);
  return html.substr(od, do_ == brak ? brak : do_ - od);
}

/// The block of one repeated group once the working text has been cut at its marker: up to and
/// including the first character of the next marker (the whole rest without one).
sv blok(sv w, sv znacznik) {
  const auto p = w.find(znacznik);
  return p == brak ? w : w.substr(0, p + 1);
}

/// A cell's text as the member keeps it: the page's line breaks and indents around it dropped.
std::string wartosc(sv t) {
  auto bialy = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!t.empty() && bialy(t.front())) t.remove_prefix(1);
  while (!t.empty() && bialy(t.back())) t.remove_suffix(1);
  return std::string(t);
}

/// Without the bold tags, of any letter case.
std::string bez_pogrubienia(sv t) {
  std::string w;
  w.reserve(t.size());
  for (size_t i = 0; i < t.size();) {
    auto znacznik = [&](sv z) {
      if (t.size() - i < z.size()) return false;
      for (size_t j = 0; j < z.size(); ++j)
        if (std::tolower(static_cast<unsigned char>(t[i + j])) != z[j]) return false;
      return true;
    };
    if (znacznik("<b>")) {
      i += 3;
    } else if (znacznik("</b>")) {
      i += 4;
    } else {
      w += t[i++];
    }
  }
  return wartosc(w);
}

/// The members in the order they are read; written as one JSON object.
class obiekt {
 public:
  void dodaj(const std::string& nazwa, std::string_view tekst) {
    m_json += m_json.empty() ? "{" : ",";
    m_json += literal_js(nazwa);
    m_json += ':';
    m_json += literal_js(tekst);
  }
  std::string json() const { return m_json.empty() ? "{}" : m_json + "}"; }

 private:
  std::string m_json;
};

std::string nr(const char* prefiks, int n) { return prefiks + std::to_string(n); }

/// The row labelled `etykieta`, cut out of the block: the text of its cell after the label's.
sv wiersz_po_etykiecie(sv& b, sv etykieta) {
  tnij(b, etykieta);
  sv w = tnij(b, "</tr>");
  tnij(w, "</td>");
  return nastepna(w);
}

void dzial_1o(sv html, obiekt& o) {
  constexpr sv znacznik = "Numer działki</td>";
  sv w = tabela(html, "Działki ewidencyjne");
  for (int n = 1; w.find(znacznik) != brak; ++n) {
    tnij(w, znacznik);
    sv b = blok(w, znacznik);
    {
      sv k = tnij(b, "</tr>");
      o.dodaj(nr("nr", n), wartosc(nastepna(k)));
    }
    {
      tnij(b, "Identyfikator działki</td>");
      sv k = tnij(b, "</tr>");
      tnij(k, ">");
      // A linked identifier: the link's text.
      if (k.starts_with("<a target")) tnij(k, ">");
      o.dodaj(nr("id", n), wartosc(tnij(k, "<")));
    }
    o.dodaj(nr("obr", n), wartosc(wiersz_po_etykiecie(b, "Obręb ewidencyjny")));
    for (int m = 1;; ++m) {
      const std::string lp = "Lp. " + std::to_string(m) + ".</td>";
      if (b.find(lp) == brak) break;
      tnij(b, lp);
      tnij(b, "</td>");
      o.dodaj(nr("pol", n) + "_" + std::to_string(m), wartosc(nastepna(b)));
    }
    {
      tnij(b, "Sposób korzystania</td>");
      sv k = tnij(b, "</tr>");
      o.dodaj(nr("sk", n), wartosc(nastepna(k)));
    }
    // The area has a row of its own, wherever it stands after the use; the connection row
    // (a text of its own) is no area.
    sv reszta = b;
    o.dodaj(nr("prz", n), wartosc(wiersz_po_etykiecie(b, "Przyłączenie")));
    o.dodaj(nr("pow", n), tekst_obszaru(wiersz_po_etykiecie(reszta, "Pole powierzchni")));
  }
  constexpr sv obszar = "Obszar całej nieruchomości</td>";
  sv t = tabela(html, obszar);
  tnij(t, obszar);
  o.dodaj("obszar", wartosc(nastepna(t)));
}

void dokumenty(sv html, obiekt& o) {
  constexpr sv znacznik = "vertical-align:top;";
  sv w = tabela(html, "DOKUMENTY BĘDĄCE PODSTAWĄ");
  for (int d = 1; w.find(znacznik) != brak; ++d) {
    tnij(w, znacznik);
    sv b = blok(w, znacznik);
    o.dodaj(nr("dok_nr", d), wartosc(nastepna(b)));
    for (const char* p : {"dok_a", "dok_b"}) {
      tnij(b, "<td");
      tnij(b, ">");
      const sv komorka = tnij(b, "</td>");
      o.dodaj(nr(p, d), bez_pogrubienia(komorka.substr(0, komorka.find("<br>"))));
    }
  }
}

void dzial_2(sv html, obiekt& o) {
  constexpr sv znacznik = "Lista wskazań";
  sv w = tabela(html, "Lista wskazań udziałów");
  for (int k = 1; w.find(znacznik) != brak; ++k) {
    tnij(w, znacznik);
    sv b = blok(w, znacznik);
    for (int i = 0; i < 3; ++i) tnij(b, "</td>");
    o.dodaj(nr("ud", k), wartosc(nastepna(b)));
    tnij(b, "<");
    tnij(b, ">");
    o.dodaj(nr("rw", k), wartosc(tnij(b, "<")));
    tnij(b, "<tr>");
    o.dodaj(nr("ros", k), wartosc(nastepna(b)));
    tnij(b, "</td>");
    tnij(b, ">");
    o.dodaj(nr("naz", k), bez_pogrubienia(tnij(b, "</td>")));
  }
  dokumenty(html, o);
}

void dzial_3(sv html, obiekt& o) {
  constexpr sv znacznik = "Numer wpisu</td>";
  sv w = tabela(html, znacznik);
  for (int k = 1; w.find(znacznik) != brak; ++k) {
    tnij(w, znacznik);
    sv b = blok(w, znacznik);
    tnij(b, "Rodzaj wpisu</td>");
    o.dodaj(nr("rod", k), wartosc(nastepna(b)));
    tnij(b, "Treść wpisu</td>");
    o.dodaj(nr("tre", k), wartosc(nastepna(b)));
  }
  dokumenty(html, o);
}

}  // namespace

std::string tekst_obszaru(std::string_view tekst) {
  const auto p = tekst.find(" HA");
  if (p == brak) return {};
  size_t od = p;
  while (od > 0 && ((tekst[od - 1] >= '0' && tekst[od - 1] <= '9') || tekst[od - 1] == ',')) --od;
  return std::string(tekst.substr(od, p - od));
}

std::string dane_dzialu(std::string_view html, std::string_view tytul) {
  obiekt o;
  if (tytul.find("OZNACZENIE NIER") != brak) dzial_1o(html, o);
  if (tytul.find("WŁASNOŚĆ") != brak) dzial_2(html, o);
  if (tytul.find("PRAWA, ROSZCZENIA") != brak) dzial_3(html, o);
  return o.json();
}

}  // namespace dira
