#pragma once
// The WWW tab's two small dialogs: "Ustawienia przeglądania KW" (how far the land-register
// viewer is driven: the buttons pressed, the sections downloaded) and "Ulubione strony www"
// (the surveyor's named addresses).

#include <QDialog>
#include <vector>

#include "app/listy_kw.h"

class QCheckBox;
class QTableWidget;

namespace dira {

class Twww_opc_dlg : public QDialog {
 public:
  explicit Twww_opc_dlg(const opcje_www& o, QWidget* parent = nullptr);
  /// The boxes as options.
  opcje_www opcje() const;
  QCheckBox* cx_klik1 = nullptr;
  QCheckBox* cx_auto_get = nullptr;

 private:
  QCheckBox* m_kw_lok = nullptr;
  QCheckBox* m_dzial[5] = {};
  bool m_klik2 = false;
};

class Twww_ulu_dlg : public QDialog {
 public:
  explicit Twww_ulu_dlg(const std::vector<ulubiona>& lista, QWidget* parent = nullptr);
  std::vector<ulubiona> lista() const;
  QTableWidget* view() const { return m_view; }
  void btn_dodClick();
  void btn_delClick();

 private:
  QTableWidget* m_view = nullptr;
};

}  // namespace dira
