#pragma once
// DXF drawings (AutoCAD R2000, ASCII) written by our own writer: layers, line types, colours
// and line weights per entity, circles, polylines, lines, texts and multi-line texts with
// heights and rotation, and blocks (symbols) placed by inserts.
//
// Texts are UTF-8 here. The file says its code page is ANSI_1250 and holds texts and names in
// Windows-1250; a character outside it is written as \U+XXXX, which CAD programs and GDAL read
// back. Coordinates are written as given (drawing units: metres).

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kit::io {

struct dxf_point {
  double x = 0, y = 0;
};

/// The look of one entity. The defaults leave everything to the entity's layer.
struct dxf_style {
  int color = 256;          ///< AutoCAD colour index 1..255; 0 by block; 256 by layer (not written)
  std::string linetype;     ///< a registered line type, "ByBlock", or "" for the layer's (not written)
  int lineweight = -1;      ///< hundredths of a millimetre (a standard weight); -1 by layer, -2 by block
};

class dxf_writer {
 public:
  dxf_writer();

  /// A line type of dashes (positive lengths) and gaps (negative), in drawing units. A name
  /// registered again keeps its first definition.
  void add_linetype(std::string_view name, std::string_view description, std::vector<double> pattern);
  bool has_linetype(std::string_view name) const;
  /// A layer with its colour, line weight (hundredths of a mm; -3 the default) and line type.
  /// A name already there keeps its settings. Names are cleaned of the characters DXF refuses.
  void add_layer(std::string_view name, int color = 7, int lineweight = -3, std::string_view linetype = "Continuous");
  bool has_layer(std::string_view name) const;
  /// The layer later entities go to (made with the defaults when missing).
  void set_layer(std::string_view name);
  const std::string& current_layer() const { return m_layer; }
  /// The layers in the order made ("0" first).
  std::vector<std::string> layers() const;

  /// Entities from here to end_block() make the block `name`; false (and nothing begun) when
  /// the block exists already or another block is open. Block entities keep their own layer;
  /// colour 0 and line type "ByBlock" take the insert's.
  bool begin_block(std::string_view name, dxf_point base = {});
  void end_block();
  bool has_block(std::string_view name) const;

  void circle(dxf_point centre, double radius, const dxf_style& s = {});
  void line(dxf_point a, dxf_point b, const dxf_style& s = {});
  void lwpolyline(std::span<const dxf_point> points, bool closed, const dxf_style& s = {});
  /// A one-line text. h_align 0 left, 1 centre, 2 right; v_align 0 baseline, 1 bottom, 2 middle,
  /// 3 top. Any alignment but left/baseline places the text at `align_point`.
  void text(dxf_point insert, std::string_view text, double height, double rotation_deg, int h_align, int v_align,
            dxf_point align_point, const dxf_style& s = {});
  /// A multi-line text ("\P" between lines); attachment 1 top left ... 9 bottom right.
  void mtext(dxf_point insert, std::string_view text, double height, double rotation_deg, int attachment,
             const dxf_style& s = {});
  /// A placed block (which must exist by save()).
  void insert(std::string_view block, dxf_point at, double scale = 1, double rotation_deg = 0, const dxf_style& s = {});

  /// Entities written so far (blocks' own not counted).
  int64_t entity_count() const { return m_count; }

  /// Writes the drawing beside the target and renames it into place; false with the reason
  /// (the target is left as it was).
  bool save(const std::filesystem::path& file, std::string* error = nullptr) const;

  /// Text of the file (what save() writes).
  std::string contents() const;

  /// The DXF line weight of a thickness in hundredths of a millimetre: the largest standard
  /// weight not above it, at least 5 and at most 211.
  static int standard_lineweight(double hundredths_mm);
  /// A name as DXF allows it: the characters < > / \ " : ; ? * | = ` become "_"; "" becomes "_".
  static std::string clean_name(std::string_view name);
  /// UTF-8 text in Windows-1250 with \U+XXXX for what that page lacks; line breaks and other
  /// control characters become blanks.
  static std::string encode(std::string_view utf8);

 private:
  struct linetype_def {
    std::string name, description;
    std::vector<double> pattern;
  };
  struct layer_def {
    std::string name;
    int color = 7, lineweight = -3;
    std::string linetype;
  };
  struct block_def {
    std::string name;
    dxf_point base;
    std::string entities;  // entity text with owner placeholders
    uint64_t record = 0, begin = 0, end = 0;
  };

  uint64_t next_handle() const { return m_next++; }
  /// The common groups of an entity and the start of its text, into the open block or the model.
  std::string& entity_head(std::string_view type, const dxf_style& s);
  std::string& target();
  void extend(dxf_point p);

  std::vector<linetype_def> m_linetypes;
  std::vector<layer_def> m_layers;
  std::map<std::string, size_t> m_layer_index;
  std::vector<block_def> m_blocks;
  int m_open_block = -1;
  std::string m_layer = "0";
  std::string m_entities;  // model space
  int64_t m_count = 0;
  mutable uint64_t m_next = 0x100;
  double m_xmin = 1e300, m_ymin = 1e300, m_xmax = -1e300, m_ymax = -1e300;
};

}  // namespace kit::io
