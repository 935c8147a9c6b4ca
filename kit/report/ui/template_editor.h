#pragma once
// The template editor: a template's bands stacked down the page, their text, picture, line and
// frame objects placed by dragging and set in a property panel, fields put into texts from a
// list. Templates hold no script, so neither does the editor. The user saves into the file the
// editor was opened on.

#include <QDialog>
#include <QStringList>
#include <filesystem>

#include "kit/report/template.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGraphicsScene;
class QGraphicsView;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QTreeWidget;
class QSpinBox;

namespace kit::report {

class template_editor : public QDialog {
  Q_OBJECT

 public:
  explicit template_editor(QWidget* parent = nullptr);
  ~template_editor() override;

  /// Modal: opens `file` (a missing or empty file starts an empty A4 template); the user saves
  /// into it. True when it was saved at least once.
  bool design(const std::filesystem::path& file);
  /// Fields offered by "Wstaw pole" besides the built-ins: "nazwa" or "raport.\"idd\"".
  void set_fields(const QStringList& fields) { m_fields = fields; }

  // --- what the dialog's commands do (also for callers that drive it) ---
  bool open_file(const std::filesystem::path& file);
  /// Writes the template into the file; false (and a message) when it cannot be written.
  bool save_file();
  report_template& current() { return m_t; }
  bool modified() const { return m_modified; }
  /// Selects band `b` (and object `o` in it; -1 the band itself).
  void select(int b, int o = -1);
  int selected_band() const { return m_band; }
  int selected_object() const { return m_object; }
  /// Adds a band of a kind after the selected one; an object of a kind to the selected band.
  void add_band(band_kind kind);
  void add_object(object_kind kind);
  void delete_selected();
  /// Puts a field ("[name]") into the selected text at its cursor.
  void insert_field(const QString& field);
  /// The selected object moved by the user to (left, top) mm within its band.
  void move_selected(double left_mm, double top_mm);

  /// Closes, asking first whether to save unsaved changes.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void rebuild();
  /// The page's width fitted into the view (never enlarged).
  void fit_width();
  void show_properties();
  void take_properties();
  void changed();
  bool ask_save();
  report_object* object();

  std::filesystem::path m_file;
  report_template m_t;
  QStringList m_fields;
  int m_band = -1, m_object = -1;
  bool m_modified = false, m_saved = false, m_loading = false;

  QGraphicsScene* m_scene = nullptr;
  QGraphicsView* m_view = nullptr;
  QTreeWidget* m_tree = nullptr;
  QStackedWidget* m_props = nullptr;
  // band properties
  QComboBox* b_kind = nullptr;
  QLineEdit *b_name = nullptr, *b_dataset = nullptr, *b_for = nullptr;
  QDoubleSpinBox* b_height = nullptr;
  QCheckBox *b_stretch = nullptr, *b_new_page = nullptr, *b_visible = nullptr;
  // object properties
  QLineEdit* o_name = nullptr;
  QDoubleSpinBox *o_left = nullptr, *o_top = nullptr, *o_width = nullptr, *o_height = nullptr;
  QPlainTextEdit* o_text = nullptr;
  QComboBox *o_font = nullptr, *o_halign = nullptr, *o_valign = nullptr, *o_fit = nullptr, *o_style = nullptr;
  QDoubleSpinBox *o_size = nullptr, *o_line_width = nullptr;
  QCheckBox *o_bold = nullptr, *o_italic = nullptr, *o_underline = nullptr, *o_frame = nullptr, *o_grow = nullptr;
  QLineEdit* o_format = nullptr;
  QSpinBox* o_tag = nullptr;
  QLineEdit* o_src = nullptr;
  QWidget *w_text = nullptr, *w_picture = nullptr, *w_line = nullptr;
};

}  // namespace kit::report
