#pragma once
// Line programs ("CODE:&..."): drawing instructions run along each part of a line or ring.
// State: s (distance along the part), d (offset across, positive to the left of travel), pen colour
// and width. Lengths: T twips, % of the part length, S device pixels, bare numbers twips.
//   FOR(len)/F … END()/E()  repeat until s advanced len from the block start
//   LINE(len)/L  stroke from s to s+len at offset d (negative: backwards); s advances
//   MOVE(a c)/M  s += a, d += c        GOTO(p)/G  s = p, d = 0
//   DRAW(a c)    stroke to the point a along and c across; the pen moves there
//   FILL(a1 c1 …) filled polygon through the current point and cumulative offsets
//   I(a1 c1 …)    polyline through the current point and cumulative offsets
//   COLOR(r,g,b)  WIDTH(len)

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <QPointF>
#include <QRgb>

class QPainter;
class QPen;

namespace kit::gis {

struct line_program {
  enum class len_unit { twips, percent, pixels };
  struct arg {
    double v = 0;
    len_unit u = len_unit::twips;
  };
  enum class op { for_, end, line, move, go_to, draw, fill, poly, color, width };
  struct cmd {
    op o = op::line;
    std::vector<arg> args;
    int jump = -1;  // FOR: index of its END; END: index of its FOR
  };
  std::vector<cmd> cmds;

  /// The program text after "CODE:&"; nullopt on a syntax error or unbalanced FOR/END.
  static std::optional<line_program> parse(std::string_view code);
};

/// Scale of program lengths on the output device.
struct program_scale {
  double px_per_twip = 96.0 / 1440;
  double px_per_pixel = 1;  // "S": a device pixel on screen, 1/96 in in exports
};

/// Runs the program along a polyline in device coordinates (y down); pen gives the starting colour and width.
void run_line_program(QPainter& p, const line_program& prog, std::span<const QPointF> pts, const QPen& pen,
                      const program_scale& sc);

}  // namespace kit::gis
