#pragma once
// A page control (tabs over pages) whose tabs can carry a count badge: a small rounded box of a
// colour with a white bold number at the tab's left end. UI thread only.

#include <QColor>
#include <QTabWidget>

namespace kit::ui {

class page_control : public QTabWidget {
  Q_OBJECT

 public:
  explicit page_control(QWidget* parent = nullptr);

  /// Shows the count n on the tab in the colour c; a negative n takes the badge away.
  void set_badge(int tab, int n, QColor c);
  /// The badge of a tab: its count (-1 without one) and colour.
  int badge_count(int tab) const;
  QColor badge_colour(int tab) const;

};

}  // namespace kit::ui
