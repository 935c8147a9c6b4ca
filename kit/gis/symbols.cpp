#include "kit/gis/symbols.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <set>
#include <unordered_map>

#include "kit/utf8.h"

namespace kit::gis {

namespace fs = std::filesystem;

namespace {

struct symbol_doc {
  QByteArray svg;
  bool tinted = false;  // painted in currentColor somewhere
  QSizeF size;          // natural size (its aspect is kept)
};

struct symbol_cache {
  std::mutex m;
  fs::path folder;
  std::unordered_map<std::string, std::optional<symbol_doc>> docs;  // nullopt: cannot be drawn
  std::unordered_map<std::string, QImage> pictures;                  // symbol|colour|size
  std::vector<std::string> missing;
};

symbol_cache& cache() {
  static symbol_cache c;
  return c;
}

constexpr size_t k_max_pictures = 2000;

bool plain_name(std::string_view n) {
  if (n.empty() || n == "." || n == "..") return false;
  return std::none_of(n.begin(), n.end(), [](char c) {
    return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20;
  });
}

std::optional<symbol_doc> load(const fs::path& file) {
  QFile f(QString::fromStdString(file.string()));
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  symbol_doc d;
  d.svg = f.readAll();
  QSvgRenderer r(d.svg);
  if (!r.isValid()) return std::nullopt;
  QRectF vb = r.viewBoxF();
  d.size = vb.isValid() && !vb.isEmpty() ? vb.size() : QSizeF(r.defaultSize());
  if (d.size.isEmpty()) return std::nullopt;
  d.tinted = d.svg.contains("currentColor");
  return d;
}

}  // namespace

void set_symbols_folder(const fs::path& folder) {
  auto& c = cache();
  std::lock_guard g(c.m);
  c.folder = folder;
  c.docs.clear();
  c.pictures.clear();
  c.missing.clear();
}

fs::path symbols_folder() {
  auto& c = cache();
  std::lock_guard g(c.m);
  return c.folder;
}

std::optional<fs::path> symbol_file(std::string_view symbol) {
  if (symbol.size() >= 7 && same_name(symbol.substr(0, 7), "SYMBOL:")) symbol.remove_prefix(7);
  size_t a = symbol.find(':');
  if (a == std::string_view::npos || !same_name(symbol.substr(0, a), "LIBSVG")) return std::nullopt;
  std::string_view rest = symbol.substr(a + 1);
  size_t b = rest.find(':');
  if (b == std::string_view::npos) return std::nullopt;
  std::string_view group = rest.substr(0, b), name = rest.substr(b + 1);
  // the names come from style documents, which travel between users: no way out of the folder
  if (!plain_name(group) || !plain_name(name)) return std::nullopt;
  return symbols_folder() / fs::path(std::string(group)) / fs::path(std::string(name) + ".svg");
}

bool paint_symbol(QPainter& p, std::string_view symbol, QPointF centre, double size, double angle, QRgb color) {
  if (!(size > 0) || !std::isfinite(size)) return false;
  // noted in the notation's own form
  std::string key = symbol.size() >= 7 && same_name(symbol.substr(0, 7), "SYMBOL:") ? std::string(symbol)
                                                                                    : "SYMBOL:" + std::string(symbol);
  auto file = symbol_file(symbol);
  auto& c = cache();
  QImage picture;
  QSizeF drawn;
  bool tinted = false;
  {
    std::unique_lock g(c.m);
    auto it = c.docs.find(key);
    if (it == c.docs.end()) {
      g.unlock();
      std::optional<symbol_doc> d = file ? load(*file) : std::nullopt;
      g.lock();
      it = c.docs.emplace(key, std::move(d)).first;
      if (!it->second && std::find(c.missing.begin(), c.missing.end(), key) == c.missing.end()) {
        c.missing.push_back(key);
        qWarning("Nie można narysować symbolu %s (%s): rysowany jest zwykły znacznik", key.c_str(),
                 file ? file->string().c_str() : "niepoprawna nazwa");
      }
    }
    if (!it->second) return false;
    const symbol_doc& d = *it->second;
    tinted = d.tinted;
    double k = size / std::max(d.size.width(), d.size.height());
    drawn = QSizeF(d.size.width() * k, d.size.height() * k);
    QSize px(std::max(1, static_cast<int>(std::lround(drawn.width()))),
             std::max(1, static_cast<int>(std::lround(drawn.height()))));
    QRgb colour_key = tinted ? qRgb(qRed(color), qGreen(color), qBlue(color)) : 0;
    std::string pkey = key + '|' + std::to_string(colour_key) + '|' + std::to_string(px.width()) + 'x' +
                       std::to_string(px.height());
    if (auto pit = c.pictures.find(pkey); pit != c.pictures.end()) {
      picture = pit->second;
    } else {
      QByteArray svg = d.svg;
      if (tinted) svg.replace("currentColor", QColor(colour_key).name().toLatin1());
      g.unlock();
      QImage img(px, QImage::Format_ARGB32_Premultiplied);
      img.fill(Qt::transparent);
      {
        QSvgRenderer r(svg);
        QPainter ip(&img);
        ip.setRenderHint(QPainter::Antialiasing);
        r.render(&ip, QRectF(QPointF(0, 0), QSizeF(px)));
      }
      g.lock();
      if (c.pictures.size() >= k_max_pictures) c.pictures.clear();
      c.pictures.emplace(pkey, img);
      picture = img;
    }
  }
  p.save();
  p.translate(centre);
  if (angle != 0) p.rotate(-angle * 180 / std::numbers::pi);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (tinted && qAlpha(color) < 255) p.setOpacity(p.opacity() * qAlpha(color) / 255.0);
  p.drawImage(QRectF(QPointF(-drawn.width() / 2, -drawn.height() / 2), drawn), picture);
  p.restore();
  return true;
}

std::vector<std::string> missing_symbols() {
  auto& c = cache();
  std::lock_guard g(c.m);
  return c.missing;
}

void clear_symbol_cache() {
  auto& c = cache();
  std::lock_guard g(c.m);
  c.docs.clear();
  c.pictures.clear();
  c.missing.clear();
}

}  // namespace kit::gis
