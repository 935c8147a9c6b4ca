#pragma once
// The data panel's "Menu" dialogs that write one value into an attribute of every object of the
// shown object's layer: "Dodaj pole i wstaw wartość" (the reduced area or the length) and
// "Zanumerowanie obiektów" (numbers with a prefix and a suffix). The rule is in
// registers/wartosci_warstwy; the layer's shapes come from the main map in its order.

#include <QDialog>
#include <memory>
#include <string>

class QGroupBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace dira {

struct kontekst_rejestrow;
struct wartosci_warstwy;

/// What both dialogs share: the layer, the attribute name, the run.
class grop_wartosci_dlg : public QDialog {
 public:
  grop_wartosci_dlg(std::shared_ptr<kontekst_rejestrow> k, std::string war, QWidget* parent);
  QGroupBox* gb_dane = nullptr;
  QLineEdit* cx_naz = nullptr;
  bool ok = false;
  /// "OK": nothing without a name or without the layer on the map; else the run, and closes.
  void BitBtn1Click();

 protected:
  virtual void wartosci(wartosci_warstwy& u) = 0;
  void przyciski();

  std::shared_ptr<kontekst_rejestrow> m_k;
  std::string m_war;
};

/// "Dodaj pole i wstaw wartość".
class Tgrop_policz_pow_dlg : public grop_wartosci_dlg {
 public:
  Tgrop_policz_pow_dlg(std::shared_ptr<kontekst_rejestrow> k, std::string war, QWidget* parent = nullptr);
  QRadioButton *rb_pow = nullptr, *rb_dl = nullptr;
  QSpinBox* cx_dok = nullptr;

 protected:
  void wartosci(wartosci_warstwy& u) override;
};

/// "Zanumerowanie obiektów".
class Tgrop_numeracja_dlg : public grop_wartosci_dlg {
 public:
  Tgrop_numeracja_dlg(std::shared_ptr<kontekst_rejestrow> k, std::string war, QWidget* parent = nullptr);
  QLineEdit *ed_przed = nullptr, *ed_przyr = nullptr;
  QSpinBox* cx_nr = nullptr;

 protected:
  void wartosci(wartosci_warstwy& u) override;
};

}  // namespace dira
