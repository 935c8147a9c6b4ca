#pragma once
// The editor of rich documents: a page of the document's width with its toolbar (font, size,
// colours, styles, alignment, lists and levels, tables, find and replace, zoom, undo, print,
// page setup), switching between body, header and footer, control marks and as-you-type
// spelling. Callers add their own items (merge fields) to the insert menu.

#include <QWidget>

#include "kit/text/rich_document.h"

class QAction;
class QMenu;
class QTextEdit;
class QToolBar;
class QTextCharFormat;

namespace kit::text {

class spell_checker;

class rich_editor : public QWidget {
  Q_OBJECT

 public:
  explicit rich_editor(QWidget* parent = nullptr);
  ~rich_editor() override;

  /// The document shown (not owned); nullptr shows an empty, read-only page.
  void set_document(rich_document* document);
  rich_document* document() const { return m_doc; }
  void set_target(edit_target target);
  edit_target target() const { return m_target; }

  /// Any part changed since the last set_modified(false) or set_document().
  bool modified() const;
  void set_modified(bool on);

  void show_control_marks(bool on);
  bool control_marks() const { return m_marks; }
  /// The checker that underlines misspelt words (not owned); set_spell_checking switches it.
  void set_spell_checker(spell_checker* checker);
  void set_spell_checking(bool on);
  void set_decimal_tab_char(QChar c) { m_decimal_tab = c; }
  void set_read_only(bool on);

  /// "Wstaw": a page break and a picture; callers add their merge-field submenus.
  QMenu* insert_menu() const { return m_insert; }
  QToolBar* tool_bar() const { return m_bar; }
  QTextEdit* text_edit() const { return m_edit; }

  /// The print dialog for the whole document; false when cancelled or failed.
  bool print_dialog();
  /// Page size and margins in centimetres; false when cancelled.
  bool page_setup_dialog();
  void insert_picture(const QString& file);
  /// A merge field at the cursor; what is typed next is plain text.
  void insert_field(const QString& name, const QString& display);
  void find_replace();

 Q_SIGNALS:
  void modified_changed(bool modified);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build_tool_bar();
  void merge_format(const QTextCharFormat& f);
  void show_part();
  void sync_buttons();
  /// Behind a merge field the cursor takes its format: typing there would extend the field.
  void plain_after_field();

  rich_document* m_doc = nullptr;
  edit_target m_target = edit_target::body;
  QTextEdit* m_edit = nullptr;
  QToolBar* m_bar = nullptr;
  QMenu* m_insert = nullptr;
  spell_checker* m_spell = nullptr;
  bool m_spelling = false, m_marks = false;
  QChar m_decimal_tab = u',';
  QAction *m_bold = nullptr, *m_italic = nullptr, *m_underline = nullptr;
  rich_document m_empty;
  QMetaObject::Connection m_modification;  ///< the shown part's modification signal
};

}  // namespace kit::text
