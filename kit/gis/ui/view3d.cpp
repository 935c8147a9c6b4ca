/*
 * Shows extruded map blocks in a Qt 3D window embedded in a widget, with a base plane, a flood
 * plane and lights. The window is built on the first show; until then set_blocks() merely stores
 * its data, and build() ends by applying it. apply() makes a new block mesh and brings planes and
 * lights in line with the settings, leaving the camera alone. The map's horizontal plane becomes
 * the scene's XZ plane with Y up, centred on the extent. Mouse and wheel events of the window come
 * through eventFilter(), which turns, shifts or zooms the camera.
 */
#include "kit/gis/ui/view3d.h"

#include <QMouseEvent>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <Qt3DCore/QAttribute>
#include <Qt3DCore/QBuffer>
#include <Qt3DCore/QEntity>
#include <Qt3DCore/QGeometry>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QForwardRenderer>
#include <Qt3DExtras/QPhongAlphaMaterial>
#include <Qt3DExtras/QPhongMaterial>
#include <Qt3DExtras/QPlaneMesh>
#include <Qt3DExtras/Qt3DWindow>
#include <Qt3DRender/QCamera>
#include <Qt3DRender/QDirectionalLight>
#include <Qt3DRender/QGeometryRenderer>
#include <Qt3DRender/QPointLight>
#include <cmath>

namespace kit::gis {

namespace {

// Reads c as 0xAARRGGBB and keeps the alpha, which QColor's own constructor from an integer would
// ignore.
QColor argb(uint32_t c) { return QColor::fromRgba(c); }

}  // namespace

// What build() creates and later calls need again, with the state of a mouse drag. Of the
// entities, blocks is the one apply() deletes and makes anew; the rest are adjusted in place.
struct view3d::scene {
  Qt3DExtras::Qt3DWindow* window = nullptr;
  Qt3DCore::QEntity* root = nullptr;
  Qt3DCore::QEntity* blocks = nullptr;
  Qt3DCore::QEntity* base = nullptr;
  Qt3DCore::QTransform* base_t = nullptr;
  Qt3DExtras::QPhongMaterial* base_m = nullptr;
  Qt3DCore::QEntity* flood = nullptr;
  Qt3DCore::QTransform* flood_t = nullptr;
  Qt3DExtras::QPhongAlphaMaterial* flood_m = nullptr;
  Qt3DCore::QEntity* sun = nullptr;
  QPoint last;
  bool dragging = false;
};

view3d::view3d(QWidget* parent) : QWidget(parent) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
}

// Defined here because destroying m_scene needs the complete scene type.
view3d::~view3d() = default;

void view3d::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Later shows find m_scene set and keep the window and the camera as they were.
  if (!m_scene) build();
}

void view3d::build() {
  m_scene = std::make_unique<scene>();
  auto& s = *m_scene;
  s.window = new Qt3DExtras::Qt3DWindow;
  s.window->defaultFrameGraph()->setClearColor(QColor(0xB8, 0xD0, 0xE8));
  // The container makes a native window usable in a layout and takes ownership of it.
  auto* c = QWidget::createWindowContainer(s.window, this);
  layout()->addWidget(c);
  // Input goes to the embedded window and not to this widget, so it has to be caught there.
  s.window->installEventFilter(this);
  s.root = new Qt3DCore::QEntity;
  // A light that follows the camera, so that the blocks are seen without the scene's lights.
  auto* head = new Qt3DCore::QEntity(s.root);
  auto* hl = new Qt3DRender::QPointLight(head);
  hl->setIntensity(0.8f);
  head->addComponent(hl);
  auto* ht = new Qt3DCore::QTransform(head);
  head->addComponent(ht);
  s.sun = new Qt3DCore::QEntity(s.root);
  auto* sun = new Qt3DRender::QDirectionalLight(s.sun);
  sun->setWorldDirection(QVector3D(-0.4f, -1.0f, -0.6f));
  sun->setIntensity(0.9f);
  s.sun->addComponent(sun);

  // Makes a 1 by 1 horizontal plane, so that the scale apply() sets on its transform is directly
  // its size in map units.
  const auto plane = [&](Qt3DCore::QEntity*& ent, Qt3DCore::QTransform*& t, Qt3DRender::QMaterial* m) {
    ent = new Qt3DCore::QEntity(s.root);
    auto* mesh = new Qt3DExtras::QPlaneMesh(ent);
    mesh->setWidth(1);
    mesh->setHeight(1);
    t = new Qt3DCore::QTransform(ent);
    ent->addComponent(mesh);
    ent->addComponent(t);
    ent->addComponent(m);
  };
  s.base_m = new Qt3DExtras::QPhongMaterial;
  plane(s.base, s.base_t, s.base_m);
  s.flood_m = new Qt3DExtras::QPhongAlphaMaterial;
  plane(s.flood, s.flood_t, s.flood_m);

  auto* cam = s.window->camera();
  const double w = std::max(m_extent.width(), m_extent.height());
  // An empty or unbounded extent falls back to 100, keeping the camera and the far plane finite.
  // For a larger side of 200 the camera stands at (70, 110, 150), about 199 from the centre, and
  // sees as far as 4000.
  const double d = std::isfinite(w) && w > 0 ? w : 100;
  cam->lens()->setPerspectiveProjection(45.0f, 16.0f / 9.0f, 0.5f, static_cast<float>(d * 20));
  cam->setPosition(QVector3D(static_cast<float>(d * 0.35), static_cast<float>(d * 0.55), static_cast<float>(d * 0.75)));
  cam->setViewCenter(QVector3D(0, 0, 0));
  cam->setUpVector(QVector3D(0, 1, 0));
  QObject::connect(cam, &Qt3DRender::QCamera::positionChanged, ht, [ht](const QVector3D& p) { ht->setTranslation(p); });
  // The camera was placed before the connection was made, so the light needs its first position by
  // hand.
  ht->setTranslation(cam->position());
  s.window->setRootEntity(s.root);
  apply();
}

void view3d::set_blocks(std::vector<block_3d> blocks, const extent& e) {
  m_blocks = std::move(blocks);
  m_extent = e;
  apply();
}

// Can be called at any time after a change of blocks or settings; before the first show it does
// nothing.
void view3d::apply() {
  if (!m_scene) return;
  auto& s = *m_scene;
  // Takes the old mesh, buffers and material along, as they are its children. On the first call
  // the pointer is null, which delete accepts.
  delete s.blocks;
  // Made even when there is nothing to draw, so the pointer is valid for the next call.
  s.blocks = new Qt3DCore::QEntity(s.root);
  // The extent's centre is handed to extrude() as the origin, to match planes centred on zero. An
  // x range of 500000 to 500200 gives 500100; small numbers around zero also suit the float
  // buffers better than full map coordinates.
  const point o{(m_extent.xmin + m_extent.xmax) / 2, (m_extent.ymin + m_extent.ymax) / 2};
  // The centre of an unbounded extent is not a finite number, and the default point takes its
  // place.
  const auto m = extrude(m_blocks, std::isfinite(o.x) ? o : point{}, m_settings);
  if (!m.indices.empty()) {
    auto* g = new Qt3DCore::QGeometry(s.blocks);
    const auto bytes = [](const auto& v) {
      // This constructor copies the data, so the buffers do not depend on m after the method
      // returns.
      return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size() * sizeof(v[0])));
    };
    auto* pos = new Qt3DCore::QBuffer(g);
    pos->setData(bytes(m.positions));
    auto* nor = new Qt3DCore::QBuffer(g);
    nor->setData(bytes(m.normals));
    auto* idx = new Qt3DCore::QBuffer(g);
    idx->setData(bytes(m.indices));
    // Describes a buffer of three floats per vertex, 12 bytes apart. The count comes from the
    // positions for both uses, so there must be as many normals: 36 floats are 12 vertices.
    const auto attr = [&](Qt3DCore::QBuffer* b, const QString& name) {
      auto* a = new Qt3DCore::QAttribute(g);
      a->setName(name);
      a->setVertexBaseType(Qt3DCore::QAttribute::Float);
      a->setVertexSize(3);
      a->setAttributeType(Qt3DCore::QAttribute::VertexAttribute);
      a->setBuffer(b);
      a->setByteStride(3 * sizeof(float));
      a->setCount(static_cast<uint>(m.positions.size() / 3));
      g->addAttribute(a);
    };
    attr(pos, Qt3DCore::QAttribute::defaultPositionAttributeName());
    attr(nor, Qt3DCore::QAttribute::defaultNormalAttributeName());
    auto* ia = new Qt3DCore::QAttribute(g);
    // Has to match the element type of m.indices, whose raw bytes were copied above.
    ia->setVertexBaseType(Qt3DCore::QAttribute::UnsignedInt);
    ia->setAttributeType(Qt3DCore::QAttribute::IndexAttribute);
    ia->setBuffer(idx);
    ia->setCount(static_cast<uint>(m.indices.size()));
    g->addAttribute(ia);
    auto* r = new Qt3DRender::QGeometryRenderer(s.blocks);
    r->setGeometry(g);
    r->setPrimitiveType(Qt3DRender::QGeometryRenderer::Triangles);
    auto* mat = new Qt3DExtras::QPhongMaterial(s.blocks);
    // The blocks form one mesh with one material, so the first block's colour serves for all of
    // them.
    const QColor kolor = m_blocks.empty() ? QColor(Qt::gray) : argb(m_blocks.front().color);
    mat->setDiffuse(kolor);
    // darker(180) divides the brightness by 1.8, which leaves faces turned from the light dim but
    // visible.
    mat->setAmbient(kolor.darker(180));
    s.blocks->addComponent(r);
    s.blocks->addComponent(mat);
  }
  const float w = std::isfinite(m_extent.width()) ? static_cast<float>(m_extent.width()) : 100;
  const float h = std::isfinite(m_extent.height()) ? static_cast<float>(m_extent.height()) : 100;
  s.base->setEnabled(m_settings.base_plane.active);
  // The factor 1.2 lets the plane reach past the blocks: a width of 200 becomes 240, 20 more on
  // either side.
  s.base_t->setScale3D(QVector3D(w * 1.2f, 1, h * 1.2f));
  // Levels are stretched by scale_z like the flood's below. The 0.01 puts the base just under a
  // flood of the same level, so that the two do not flicker through each other.
  s.base_t->setTranslation(QVector3D(0, static_cast<float>(m_settings.base_plane.level * m_settings.scale_z) - 0.01f, 0));
  s.base_m->setDiffuse(argb(m_settings.base_plane.color));
  s.base_m->setAmbient(argb(m_settings.base_plane.color).darker(150));
  s.flood->setEnabled(m_settings.flood.active);
  s.flood_t->setScale3D(QVector3D(w * 1.2f, 1, h * 1.2f));
  s.flood_t->setTranslation(QVector3D(0, static_cast<float>(m_settings.flood.level * m_settings.scale_z), 0));
  s.flood_m->setDiffuse(argb(m_settings.flood.color));
  // Transparency is a percentage and alpha its opposite: 30 gives 0.7, and values outside 0 to 100
  // are clamped.
  s.flood_m->setAlpha(1.0f - std::clamp(m_settings.flood.transparency, 0, 100) / 100.0f);
  // Switches the directional light alone; the light at the camera stays on.
  s.sun->setEnabled(m_settings.lights);
}

// Returning true ends the event here, false lets the window have it. Events of other objects go to
// the base class.
bool view3d::eventFilter(QObject* o, QEvent* e) {
  if (!m_scene || o != m_scene->window) return QWidget::eventFilter(o, e);
  auto& s = *m_scene;
  auto* cam = s.window->camera();
  switch (e->type()) {
    case QEvent::MouseButtonPress:
      // A press of another button also stops a drag in progress.
      s.dragging = static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
      s.last = static_cast<QMouseEvent*>(e)->position().toPoint();
      return true;
    case QEvent::MouseButtonRelease:
      s.dragging = false;
      return true;
    case QEvent::MouseMove: {
      if (!s.dragging) return false;
      const QPoint p = static_cast<QMouseEvent*>(e)->position().toPoint(), d = p - s.last;
      // Steps are measured from the previous move, not from the press, since each one is applied
      // to the camera at once.
      s.last = p;
      if (m_settings.mouse_mode == mouse_mode_3d::camera_position) {
        // Circles around the view centre at 0.3 degrees a pixel, so 100 pixels turn it by 30; the
        // distance is kept.
        cam->panAboutViewCenter(-d.x() * 0.3f, QVector3D(0, 1, 0));
        cam->tiltAboutViewCenter(d.y() * 0.3f);
      } else {
        // The model follows the cursor: the camera and what it looks at move the other way.
        const float k = (cam->position() - cam->viewCenter()).length() / std::max(1, height()) * 1.2f;
        cam->translate(QVector3D(-d.x() * k, d.y() * k, 0), Qt3DRender::QCamera::TranslateViewCenter);
      }
      return true;
    }
    case QEvent::Wheel: {
      // The two factors are reciprocal, so a step in and a step out cancel: 200 becomes 170 and
      // then 200 again.
      const float f = static_cast<QWheelEvent*>(e)->angleDelta().y() > 0 ? 0.85f : 1.0f / 0.85f;
      const QVector3D v = cam->position() - cam->viewCenter();
      // Scales the distance along the line of sight; the view centre stays, and the light follows
      // through positionChanged.
      cam->setPosition(cam->viewCenter() + v * f);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace kit::gis
