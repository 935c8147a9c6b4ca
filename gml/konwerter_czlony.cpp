#include "gml/konwerter_czlony.h"

#include <cstdio>

#include "kit/json/doc.h"

namespace dira {

int lista_czlonow::znajdz(std::string_view nazwa) const {
  for (size_t i = 0; i < m_czlony.size(); ++i) {
    if (kit::json::same_name(m_czlony[i].nazwa, nazwa)) return static_cast<int>(i);
  }
  return -1;
}

std::string lista_czlonow::wartosc(std::string_view nazwa) const {
  const int i = znajdz(nazwa);
  return i < 0 ? std::string() : m_czlony[static_cast<size_t>(i)].wartosc;
}

void lista_czlonow::dodaj(std::string_view nazwa, std::string_view wartosc) {
  m_czlony.push_back({std::string(nazwa), std::string(wartosc)});
}

void lista_czlonow::ustaw_element(std::string_view element, std::string_view v, std::string_view atrybuty,
                                  bool zastap) {
  const std::string e(element);
  if (zastap) {
    const int i = znajdz("v_" + e);
    if (i >= 0) {
      m_czlony[static_cast<size_t>(i)].wartosc = v;
      return;
    }
  }
  dodaj("s_" + e, atrybuty);
  dodaj("p_" + e, "");
  if (!v.empty()) dodaj("v_" + e, v);
  dodaj("e_" + e, "");
}

void lista_czlonow::ustaw_wartosc(std::string_view nazwa, std::string_view v) {
  const int i = znajdz(nazwa);
  if (i >= 0) {
    m_czlony[static_cast<size_t>(i)].wartosc = v;
    return;
  }
  if (nazwa.empty()) return;
  const std::string reszta(nazwa.substr(1));
  if (nazwa.front() == 'v') {
    if (znajdz("s" + reszta) < 0) dodaj("s" + reszta, "");
    dodaj(nazwa, v);
    if (znajdz("e" + reszta) < 0) dodaj("e" + reszta, "");
  } else if (nazwa.front() == 's') {
    dodaj(nazwa, v);
  }
}

bool lista_czlonow::usun_pierwszy(std::string_view nazwa) {
  const int i = znajdz(nazwa);
  if (i < 0) return false;
  usun(static_cast<size_t>(i));
  return true;
}

void lista_czlonow::usun(size_t i) { m_czlony.erase(m_czlony.begin() + static_cast<std::ptrdiff_t>(i)); }

std::string lista_czlonow::json() const {
  std::string out = "{";
  for (size_t i = 0; i < m_czlony.size(); ++i) {
    if (i > 0) out += ',';
    kit::json::append_quoted(out, m_czlony[i].nazwa);
    out += ':';
    kit::json::append_quoted(out, m_czlony[i].wartosc);
  }
  out += '}';
  return out;
}

std::optional<lista_czlonow> lista_czlonow::z_json(std::string_view json) {
  auto d = kit::json::doc::parse(json);
  if (!d) return std::nullopt;
  const auto root = d->root();
  if (root.type() != kit::json::kind::object) return std::nullopt;
  lista_czlonow out;
  out.m_czlony.reserve(root.size());
  for (size_t i = 0; i < root.size(); ++i) out.dodaj(root.name(i), kit::json::text_of(root.value(i)));
  return out;
}

}  // namespace dira
