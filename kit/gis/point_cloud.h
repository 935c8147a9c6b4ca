#pragma once
// Point clouds of laser scanning (LAS files, versions 1.0-1.4, point formats 0-10) held in memory
// and drawn as points coloured by their class or their height. Compressed clouds (LAZ) are
// recognised and refused with the reason: no library of the system decompresses them.

#include <QImage>
#include <QRgb>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "kit/gis/sources.h"
#include "kit/value.h"

namespace kit::gis {

/// The points of a cloud in the file's own coordinates (scale and offset applied).
struct cloud_points {
  std::vector<double> x, y;
  std::vector<float> z;
  std::vector<uint8_t> cls;  // the classification (0-31 in formats 0-5, 0-255 in 6-10)
  uint64_t declared = 0;     // the count the header gives
  int version_major = 0, version_minor = 0, format = 0;
  float zmin = 0, zmax = 0;
  size_t size() const { return x.size(); }
  /// Some point has a class other than "never classified" (0) and "unassigned" (1).
  bool classified() const;
};

/// Reads every point of a LAS file. An error names what is wrong: no LAS file, a compressed one,
/// an unknown point format, a file shorter than its header says.
result<cloud_points> read_las(const std::filesystem::path& file);

enum class cloud_colours { by_class, by_height };

/// The colour of a class in the usual palette of laser scanning (ground brown, vegetation in three
/// greens, buildings red, water blue ...); unknown classes grey.
QRgb class_colour(uint8_t cls);
/// The height ramp from blue (zmin) through green and yellow to red (zmax).
QRgb height_colour(float z, float zmin, float zmax);

class point_cloud_layer : public image_layer {
 public:
  /// The layer of a LAS file, coloured by class when the cloud is classified, else by height.
  static result<std::unique_ptr<point_cloud_layer>> open(const std::filesystem::path& file);
  size_t count() const { return m_points.size(); }
  const cloud_points& points() const { return m_points; }
  cloud_colours colours = cloud_colours::by_class;
  /// Side of a drawn point in pixels.
  int point_size = 2;
  QImage render(const extent& box, QSize size, const std::optional<coord_system>& map_cs) override;

 private:
  point_cloud_layer() = default;
  cloud_points m_points;
};

}  // namespace kit::gis
