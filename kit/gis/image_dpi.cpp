#include "kit/gis/image_dpi.h"

#include <cmath>

namespace kit::gis {

bool has_own_resolution(const QImage& img) {
  static const int made = QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX();
  return img.dotsPerMeterX() > 0 && img.dotsPerMeterY() > 0 && img.dotsPerMeterX() != made;
}

QImage with_resolution_or(QImage img, double dpi) {
  if (has_own_resolution(img)) return img;
  const int dpm = static_cast<int>(std::lround(dpi / 0.0254));
  img.setDotsPerMeterX(dpm);
  img.setDotsPerMeterY(dpm);
  return img;
}

}  // namespace kit::gis
