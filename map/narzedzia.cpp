/*
 * Turns a set of active tools into the look of the map frame and prepares the snapping settings.
 * wyglad walks a fixed table and merges the rows of the tools present: buttons gather, cross flags
 * add up, and the mode is overwritten by later rows. The snapping functions split the layer
 * option, limit the range and format the marker size. Nothing here keeps state between calls.
 */
#include "map/narzedzia.h"
#include "map/opcje_wpisy.h"

#include <algorithm>

namespace dira {

namespace {

// What one tool contributes to the look. A tool without a row, such as gtText, changes nothing.
struct wpis_narzedzia {
  Tgis_tool t;
  const char* przycisk;  // "" : no button
  tryb_narzedzia tryb;
  bool krzyz_wyboru, krzyz_edycji;
};

// In the order the members are applied.
constexpr wpis_narzedzia tabela[] = {
    {Tgis_tool::gtSelect, "btn_dodi_select", tryb_narzedzia::wybor, false, false},
    {Tgis_tool::gtSelectRect, "btn_dodi_select", tryb_narzedzia::wybor, false, false},
    {Tgis_tool::gtSelectEll, "btn_dodi_select", tryb_narzedzia::wybor, false, false},
    {Tgis_tool::gtZoom, "btn_dodi_zoom_area", tryb_narzedzia::powiekszanie, false, false},
    {Tgis_tool::gtMove, "btn_dodi_move", tryb_narzedzia::przesuwanie, false, false},
    {Tgis_tool::gtObjMove, "btn_move", tryb_narzedzia::wybor, false, false},
    {Tgis_tool::gtPomiary, "btn_pomiary", tryb_narzedzia::wybor, false, false},
    {Tgis_tool::gtObjScale, "btn_scale", tryb_narzedzia::wybor, false, false},
    {Tgis_tool::gtObjRotate, "btn_rotate", tryb_narzedzia::wybor, false, false},
    {Tgis_tool::gtCzol, "btn_czolowki", tryb_narzedzia::wybor, false, false},
    {Tgis_tool::gtOrto, "btn_orto", tryb_narzedzia::wybor, true, false},
    {Tgis_tool::gtAddPktzH, "", tryb_narzedzia::bez_zmiany, true, false},
    {Tgis_tool::gtEtyk, "btn_tool_etyk", tryb_narzedzia::bez_zmiany, true, false},
    {Tgis_tool::gtULDK, "", tryb_narzedzia::bez_zmiany, true, false},
    {Tgis_tool::gtLine, "btn_draw_line", tryb_narzedzia::bez_zmiany, false, true},
    {Tgis_tool::gtPoly, "btn_draw_poly", tryb_narzedzia::bez_zmiany, false, true},
    {Tgis_tool::gtRect, "btn_draw_rect", tryb_narzedzia::wybor, true, false},
    {Tgis_tool::gtCircle, "btn_circle", tryb_narzedzia::wybor, true, false},
    {Tgis_tool::gtArc, "btn_arc", tryb_narzedzia::wybor, true, false},
    {Tgis_tool::gtAddPkt, "btn_point", tryb_narzedzia::wybor, true, false},
    {Tgis_tool::gtImage, "", tryb_narzedzia::wybor, true, false},
};

}  // namespace

wyglad_narzedzi wyglad(Tgis_tool_set t) {
  wyglad_narzedzi w;
  // Table order decides, not the tool's ordinal: with gtZoom and gtObjMove both set, powiekszanie
  // is set first and wybor replaces it.
  for (const auto& e : tabela) {
    if (!t.has(e.t)) continue;
    const std::string b = e.przycisk;
    // Several tools share a button, as the three selecting ones do, so a name is added once.
    if (!b.empty() && std::find(w.wcisniete.begin(), w.wcisniete.end(), b) == w.wcisniete.end())
      w.wcisniete.push_back(b);
    if (e.tryb != tryb_narzedzia::bez_zmiany) w.tryb = e.tryb;
    w.krzyz_wyboru = w.krzyz_wyboru || e.krzyz_wyboru;
    w.krzyz_edycji = w.krzyz_edycji || e.krzyz_edycji;
    if (e.t == Tgis_tool::gtOrto) w.pasek_domiarow = true;
  }
  return w;
}

// One drawing member is enough, whatever else is in the set. gtPomiary, gtCzol and gtULDK do not
// count.
bool narzedzie_rysowania(Tgis_tool_set t) {
  for (auto n : {Tgis_tool::gtLine, Tgis_tool::gtPoly, Tgis_tool::gtRect, Tgis_tool::gtImage, Tgis_tool::gtCircle,
                 Tgis_tool::gtArc, Tgis_tool::gtOrto, Tgis_tool::gtAddPktzH, Tgis_tool::gtAddPkt, Tgis_tool::gtEtyk})
    if (t.has(n)) return true;
  return false;
}

std::vector<std::string> warstwy_przyciagania(const std::optional<std::string>& war_snap) {
  // An option that is present but empty gives no layers; the default list stands in just for an
  // absent one.
  const std::string tekst(war_snap ? std::string_view(*war_snap) : opc::war_snap.domyslna);
  std::vector<std::string> w;
  size_t a = 0;
  while (a < tekst.size()) {
    // min turns "not found" into the end of the text, so a last name without "|" still counts.
    // Empty names are skipped: "A||B" gives A and B.
    const size_t b = std::min(tekst.find('|', a), tekst.size());
    if (b > a) w.push_back(tekst.substr(a, b - a));
    a = b + 1;
  }
  return w;
}

int zakres_przyciagania(int v) { return std::clamp(v, 0, 1000); }

// The range is not limited here, so it should come from zakres_przyciagania; 10 gives "SIZE:20
// twips".
std::string znacznik_przyciagania(int zakres) { return "SIZE:" + std::to_string(2 * zakres) + " twips"; }

}  // namespace dira
