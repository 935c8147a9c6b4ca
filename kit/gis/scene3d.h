#pragma once
// The 3D view's scene without a window: its settings, the blocks its area shapes are extruded to
// and the triangles they become, so that the scene is prepared and checked without a renderer
// (kit/gis/ui/view3d draws it with Qt 3D).

#include <cstdint>
#include <vector>

#include "kit/gis/shape.h"

namespace kit::gis {

/// How a drag moves the view: the camera turns about the model, or the model moves in its plane.
enum class mouse_mode_3d { camera_position, camera_xy };

struct base_plane_3d {
  bool active = false;
  uint32_t color = 0xFFE8E8E0;
  double level = 0;  ///< metres
};

struct flood_3d {
  bool active = false;
  double level = 0;  ///< metres
  int transparency = 70;  ///< 0 opaque .. 100 invisible
  uint32_t color = 0xFF3070C0;
};

struct settings_3d {
  double scale_z = 1;  ///< vertical exaggeration of heights
  double scale_m = 1;  ///< of extrusions (measures)
  base_plane_3d base_plane;
  bool lights = false;
  int shadows = 0;  ///< 0..100
  bool show_vector_edges = false;
  flood_3d flood;
  bool advanced_navigation = false;
  mouse_mode_3d mouse_mode = mouse_mode_3d::camera_position;
};

/// One area shape extruded: its outer ring, its ground and its extrusion (metres above ground).
struct block_3d {
  std::vector<point> ring;
  double ground = 0;
  double extrusion = 3;
  uint32_t color = 0xFF808080, outline = 0xFFD3D3D3;
};

/// Triangles in local coordinates (x east, y up, z south of `origin`), three floats a vertex.
struct mesh_3d {
  std::vector<float> positions, normals;
  std::vector<uint32_t> indices;
};

/// The blocks' walls and roofs, heights by the settings' scales (ground × scale_z, extrusion ×
/// scale_m × scale_z); a ring of fewer than three distinct corners gives nothing.
mesh_3d extrude(const std::vector<block_3d>& blocks, point origin, const settings_3d& s);

/// The triangles of a simple ring (either orientation) as index triples into it, by ear
/// clipping; its closing point repeated or not.
std::vector<uint32_t> triangulate(const std::vector<point>& ring);

}  // namespace kit::gis
