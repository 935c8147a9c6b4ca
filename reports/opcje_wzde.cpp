/*
 * Offers map layers for the change list options and moves those options between memory and two
 * stores. The changes-only flag lives in the server store under a key ending in the user id, and
 * the other values live in the project store. Saving writes the project values first, as one
 * batch, and then the flag, so a failure in the first step leaves the flag as it was. The saving
 * functions return an empty string on success and a message otherwise.
 */
#include "reports/opcje_wzde.h"

#include <algorithm>

#include "kit/gis/layer.h"
#include "kit/utf8.h"
#include "map/warstwy_pomoc.h"
#include "model/opcje.h"

namespace dira {
namespace {

std::string tylko_zmiany_klucz(int user_id) { return "rap_wzde_bud_tylko_zmiany" + std::to_string(user_id); }

// Keeps opc_wsad on for one scope. The destructor sets it to false, not to its earlier value, so
// two of these must not be nested.
struct wsad {
  wsad() { opc_wsad = true; }
  ~wsad() { opc_wsad = false; }
};

std::string blad_zapisu(const wynik_opcji& w) {
  // A failed result that carries no error is reported as a missing open project.
  return "Opcje nie zostały zapisane" + (w.blad ? " (" + komunikat(*w.blad) + ")." : std::string(" - brak otwartego projektu."));
}

}  // namespace

std::vector<std::string> warstwy_budynkow(const kit::gis::map& m) {
  std::vector<std::string> out;
  for (const auto* l : m.layers()) {
    if (!l->is_vector()) continue;
    const std::string n = l->name.toStdString();
    if (war_systemowa(n) || kit::ascii_lower(n.substr(0, 4)) == "red_") continue;
    out.push_back(n);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<std::string> warstwy_nowych_dzialek(const kit::gis::map& m) {
  auto w = warstwy_budynkow(m);
  w.push_back("Moje notatki");
  std::sort(w.begin(), w.end());
  // Put in after the sort, so that the no-layer choice stays first whatever the other names are.
  w.insert(w.begin(), brak_warstwy);
  return w;
}

opcje_wzde czytaj_opcje_wzde(int user_id) {
  opcje_wzde o;
  o.war_nowe = opc_get_str(opc_projekt, "rap_wzde_war_nowe", "");
  o.war1 = opc_get_str(opc_projekt, "rap_wzde_bud_war1", "");
  o.war2 = opc_get_str(opc_projekt, "rap_wzde_bud_war2", "");
  if (o.war1.empty()) o.war1 = "EGB_Budynek";
  if (o.war2.empty()) o.war2 = "EGB_Budynek";
  o.dane = opc_get_int(opc_projekt, "rap_wzde_bud_dane", 1);
  o.zakres = opc_get_int(opc_projekt, "rap_wzde_bud_zak", 0);
  o.zmiany = opc_get_bool(opc_projekt, "rap_wzde_bud_zmiany", false);
  o.tylko_zmiany = opc_get_bool(opc_serwer, tylko_zmiany_klucz(user_id), false);
  return o;
}

std::string zapisz_opcje_wzde(const opcje_wzde& o, int user_id) {
  if (auto r = opc_wczytaj(opc_projekt); !r) return "Opcje nie zostały zapisane (" + komunikat(r.error()) + ").";
  wynik_opcji w;
  {
    wsad batch;
    opc_set_str(opc_projekt, "rap_wzde_war_nowe", o.war_nowe);
    opc_set_str(opc_projekt, "rap_wzde_bud_war1", o.war1);
    opc_set_str(opc_projekt, "rap_wzde_bud_war2", o.war2);
    opc_set_int(opc_projekt, "rap_wzde_bud_zak", o.zakres);
    opc_set_int(opc_projekt, "rap_wzde_bud_dane", o.dane);
    opc_set_bool(opc_projekt, "rap_wzde_bud_zmiany", o.zmiany);
    w = opc_zapisz(opc_projekt);
  }
  if (!w) {
    // The setters have already run, so the project store is loaded again before the failure is
    // reported.
    opc_wczytaj(opc_projekt);
    return blad_zapisu(w);
  }
  const std::string klucz = tylko_zmiany_klucz(user_id);
  if (opc_get_bool(opc_serwer, klucz, false) != o.tylko_zmiany) {
    if (auto u = opc_set_bool(opc_serwer, klucz, o.tylko_zmiany); !u) return blad_zapisu(u);
  }
  return {};
}

std::string zapisz_warstwe_nowych(const std::string& war) {
  const auto w = opc_set_str(opc_projekt, "rap_wzde_war_nowe", war);
  return w ? std::string() : blad_zapisu(w);
}

}  // namespace dira
