/*
 * Works out unit numbers for parcels and converts between lists of units or groups, colouring
 * rules and the style sections of a layer. Rules come from a stored list (reguly_z_listy, with
 * starting colours) or from existing sections (reguly_z_warstwy), and zapisz_kolorowanie writes
 * them into the layer. The reader accepts just the query form that zapytanie_reguly produces, so
 * the two must change together. Lists are strings of blank-separated words, and colours are
 * swapped between Qt's channel order and red-lowest values on the way in and out.
 */
#include "map/mapy_rejestrowe.h"

#include <QColor>
#include <QStringList>
#include <set>
#include <unordered_map>

#include "common/json_attr.h"
#include "common/kontekst.h"
#include "common/konwersje.h"
#include "kit/json/doc.h"
#include "kit/utf8.h"
#include "model/dzialki.h"
#include "model/rejestr.h"

namespace dira {

namespace {

// Matches whole words only: in " 12 3 " the unit "2" is not found. This relies on the list
// beginning and ending with a blank.
bool zawiera(const std::string& lista, const std::string& v) { return lista.find(" " + v + " ") != std::string::npos; }

// Runs of blanks give no empty words; trailing blanks leave i at the end, where the k > i test
// drops the empty piece.
std::vector<std::string> slowa(std::string_view s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    const size_t j = s.find(' ', i);
    const size_t k = j == std::string_view::npos ? s.size() : j;
    if (k > i) out.emplace_back(s.substr(i, k - i));
    i = k;
  }
  return out;
}

// Drops alpha and puts red lowest: red 255, green 128, blue 0 becomes 0x0080FF.
uint32_t z_qrgb(QRgb c) {
  return static_cast<uint32_t>(qRed(c)) | (static_cast<uint32_t>(qGreen(c)) << 8) |
         (static_cast<uint32_t>(qBlue(c)) << 16);
}
QRgb do_qrgb(uint32_t c) { return qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF)); }

// Doubles inner quotes so that they cannot end the literal: a'b becomes 'a''b'.
std::string w_cudzyslowie(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

}  // namespace

wynik_jedn_rej wstaw_jedn_rej(kit::db::store& db, std::string jednostki, const std::function<bool(int64_t id)>& przed,
                              const std::function<void(int64_t done, int64_t total)>& postep) {
  // The leading blank lets zawiera find the first unit too: " " grows to " 12 ".
  if (jednostki.empty()) jednostki = " ";
  kontekst k;
  k.Database = &db;
  wynik_jedn_rej w;
  static_cast<wynik_dzialek_rej&>(w) = wstaw_wartosci_dzialek(
      db, "jednRej",
      [&](const std::string& jr) {
        // The list grows while parcels are processed, so a unit shared by many parcels is added
        // once. An empty number is passed on but not listed.
        std::string j = jrg_nr(k, jr);
        if (!j.empty() && !zawiera(jednostki, j)) jednostki += j + " ";
        return j;
      },
      przed, postep);
  // After a failed run jednostki stays empty, so a partial list does not reach the caller.
  if (w.ok) w.jednostki = jednostki;
  return w;
}


const std::vector<kolor_nazwany>& kolory_nazwane() {
  // The named colours in the colour box's order; a colour with two names (aqua and cyan,
  // gray and grey) comes once, so that neighbouring units never look alike.
  static const std::vector<kolor_nazwany> lista = [] {
    std::vector<kolor_nazwany> out;
    std::set<uint32_t> byly;
    for (const QString& n : QColor::colorNames()) {
      const uint32_t c = z_qrgb(QColor(n).rgb());
      if (byly.insert(c).second) out.push_back({n.toStdString(), c});
    }
    return out;
  }();
  return lista;
}

uint32_t kolor_startowy(size_t k) {
  const auto& l = kolory_nazwane();
  return k + 14 < l.size() ? l[k + 14].kolor : kolor_szary;
}

std::string zapytanie_reguly(mapa_rej rodzaj, std::string_view pole) {
  if (rodzaj == mapa_rej::jednostki) return "grupa_rej = " + w_cudzyslowie(pole);
  // Text from the first star on is cut: "7.*" gives like '%7.%'.
  return "grupa_rej like " + w_cudzyslowie("%" + std::string(pole.substr(0, pole.find('*'))) + "%");
}

std::vector<regula_koloru> reguly_z_warstwy(const kit::gis::params_list& p, mapa_rej rodzaj) {
  std::vector<regula_koloru> out;
  for (size_t i = 0; i < p.count(); ++i) {
    const auto& s = p.at(i);
    const auto w = slowa(s.query);
    // Only the sections of this map: the field grupa_rej compared the way it writes them.
    if (w.size() < 3 || !kit::same_name(w[0], "grupa_rej") ||
        !kit::same_name(w[1], rodzaj == mapa_rej::jednostki ? "=" : "like"))
      continue;
    // A value containing blanks was split as well; its pieces are joined without them, so '%7 A%'
    // reads back as 7A.
    std::string reszta;
    for (size_t j = 2; j < w.size(); ++j) reszta += w[j];
    std::string v;
    for (char c : reszta)
      if (c != '\'' && c != '%' && c != ' ') v += c;
    if (v.empty()) continue;
    if (v.back() == '.') v += '*';
    out.push_back({.id = static_cast<int>(i + 1),
                   .pole = v,
                   .kolor_l = z_qrgb(s.area.outline_color.color()),
                   .kolor_w = z_qrgb(s.area.color.color()),
                   .legenda = s.legend});
  }
  return out;
}

std::vector<regula_koloru> reguly_z_listy(std::string_view lista) {
  std::vector<regula_koloru> out;
  const auto w = slowa(lista);
  for (size_t k = 0; k < w.size(); ++k) out.push_back({.pole = w[k], .kolor_w = kolor_startowy(k)});
  return out;
}

int zapisz_kolorowanie(kit::gis::vector_layer& warstwa, const std::vector<regula_koloru>& reguly, wypelnienie w,
                       mapa_rej rodzaj) {
  warstwa.opacity = 100;
  warstwa.lock();
  auto& p = warstwa.params();
  while (p.count() > 1) p.remove(p.count() - 1);
  // Indexed by the value of wypelnienie, so both orders must agree: kratka is 1 and gives CROSS.
  static constexpr const char* wzory[] = {"SOLID", "CROSS", "DIAGCROSS", "FDIAGONAL"};
  int dodane = 0;
  for (const auto& r : reguly) {
    if (r.pole.empty()) continue;
    // A new section starts as the default one, so that outlines and labels stay as they were.
    const kit::gis::section baza = p.at(0);
    // baza is a separate copy made before add(), so it does not depend on where the sections lie
    // once the list has grown.
    auto& s = p.add();
    s = baza;
    s.visible = true;
    s.render_expression.clear();
    s.area.show_legend = true;
    s.legend = r.pole;
    s.query = zapytanie_reguly(rodzaj, r.pole);
    s.area.color.set_color(do_qrgb(r.kolor_w) | 0xFF000000u);
    s.area.pattern.set_stock(wzory[static_cast<int>(w)]);
    ++dodane;
  }
  warstwa.unlock();
  if (dodane > 0) warstwa.opacity = 80;
  return dodane;
}

}  // namespace dira
