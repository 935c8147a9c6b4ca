#pragma once
// The map tools every map frame keeps as its active-tool set, and the record of one label.
// The ordinals and bits are fixed: frames test and combine the bits directly.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dira {

enum class Tgis_tool : int {
  gtSelect = 0,
  gtSelectRect = 1,
  gtSelectEll = 2,
  gtZoom = 3,
  gtMove = 4,
  gtObjMove = 5,
  gtObjScale = 6,
  gtObjRotate = 7,
  gtCzol = 8,
  gtLine = 9,
  gtPoly = 10,
  gtRect = 11,
  gtText = 12,
  gtCircle = 13,
  gtArc = 14,
  gtOrto = 15,
  gtObjEditCorners = 16,
  gtImage = 17,
  gtPomiary = 18,
  gtAddPktzH = 19,
  gtULDK = 20,
  gtAddPkt = 21,
  gtEtyk = 22,
};

/// A set of tools: member n is bit n.
class Tgis_tool_set {
 public:
  constexpr Tgis_tool_set() = default;
  constexpr Tgis_tool_set(std::initializer_list<Tgis_tool> tools) {
    for (auto t : tools) m_bits |= bit(t);
  }
  static constexpr uint32_t bit(Tgis_tool t) { return uint32_t{1} << static_cast<int>(t); }
  constexpr bool has(Tgis_tool t) const { return (m_bits & bit(t)) != 0; }
  constexpr void include(Tgis_tool t) { m_bits |= bit(t); }
  constexpr void exclude(Tgis_tool t) { m_bits &= ~bit(t); }
  constexpr uint32_t value() const { return m_bits; }
  constexpr bool empty() const { return m_bits == 0; }
  friend constexpr bool operator==(Tgis_tool_set, Tgis_tool_set) = default;

 private:
  uint32_t m_bits = 0;
};

/// One label as the text tool and the object editor fill it.
struct napis_t {
  int32_t id_et = 0;     ///< id of the label object
  std::string txt;       ///< text (Etykieta)
  int32_t just = 0;      ///< justification (Align)
  int32_t h = 0;         ///< text size (Size)
  int32_t kolor = 0;     ///< colour (Kolor)
  double angle = 0;      ///< angle (Angle)
  bool odn = false;      ///< with a leader line
  bool byl_odn = false;  ///< had a leader line (the object editor's own flag)
};

/// The viewer mode a tool leaves the map in.
enum class tryb_narzedzia { bez_zmiany, wybor, powiekszanie, przesuwanie };

/// How the frame shows a tool set: the bar buttons pressed (by name), the viewer's mode and
/// cursors, the offsets bar. Members apply in a fixed order, a later mode winning; an empty set
/// presses nothing and leaves the mode.
struct wyglad_narzedzi {
  std::vector<std::string> wcisniete;
  tryb_narzedzia tryb = tryb_narzedzia::bez_zmiany;
  bool krzyz_wyboru = false;  ///< the select mode's cursor is the cross (else the arrow)
  bool krzyz_edycji = false;  ///< the edit mode's cursor becomes the cross
  bool pasek_domiarow = false;
};
wyglad_narzedzi wyglad(Tgis_tool_set t);

/// The tools that draw: their releases leave the press in force between the clicks.
bool narzedzie_rysowania(Tgis_tool_set t);

// --- snapping ---
/// The layers snapped to: the project option's names (each followed by "|"), or the parcels'
/// boundary points, the survey points and the parcels when the option is absent.
std::vector<std::string> warstwy_przyciagania(const std::optional<std::string>& war_snap);
/// The range of snapping in pixels as the range box allows it (0..1000).
int zakres_przyciagania(int v);
/// The marker size of the drawing layer for a range: twice the range in twips.
std::string znacznik_przyciagania(int zakres);

}  // namespace dira
