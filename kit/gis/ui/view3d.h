#pragma once
// The 3D view of a map (Qt 3D): the blocks of its area shapes over a base plane, with a flood
// plane at a level, lights, and a drag that turns the camera about the model or moves the model
// in its plane. The scene is built when the view is first shown, so a view that is never shown
// needs no OpenGL.

#include <QWidget>
#include <memory>
#include <vector>

#include "kit/gis/shape.h"
#include "kit/gis/scene3d.h"

namespace kit::gis {

class view3d : public QWidget {
 public:
  explicit view3d(QWidget* parent = nullptr);
  ~view3d() override;

  settings_3d& settings() { return m_settings; }
  const settings_3d& settings() const { return m_settings; }
  /// Shows the settings changed since: the scales rebuild the blocks, the planes and lights
  /// follow their records.
  void apply();
  /// The blocks shown, over the extent whose middle the camera looks at.
  void set_blocks(std::vector<block_3d> blocks, const extent& e);
  const std::vector<block_3d>& blocks() const { return m_blocks; }
  void set_mouse_mode(mouse_mode_3d m) { m_settings.mouse_mode = m; }

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  struct scene;
  void build();
  settings_3d m_settings;
  std::vector<block_3d> m_blocks;
  extent m_extent{};
  std::unique_ptr<scene> m_scene;
};

}  // namespace kit::gis
