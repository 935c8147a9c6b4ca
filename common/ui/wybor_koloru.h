#pragma once
// The colour chooser of the dialogs that build layers and labels: the common colours by name.

#include <QComboBox>

namespace dira {

/// A colour chooser of the common colours; the value a Windows colour 0x00BBGGRR. A value
/// outside the list is added to it.
class wybor_koloru_opisu : public QComboBox {
 public:
  explicit wybor_koloru_opisu(QWidget* parent = nullptr);
  void ustaw(int bgr);
  int kolor() const;
};

}  // namespace dira
