#pragma once
// The bottom row the report option dialogs share: an optional help button at the left, then
// "OK" (the default button) and "Anuluj", named as the dialogs' tests and callers find them.

#include <functional>

class QDialog;
class QHBoxLayout;
class QPushButton;

namespace dira {

/// "OK" runs `ok`, "Anuluj" rejects `d`; `pomoc`, when given, stands first. The buttons are
/// named "BitBtn1" and "BitBtn2" and given out through `btn_ok` and `btn_anuluj`.
QHBoxLayout* przyciski_ok_anuluj(QDialog* d, std::function<void()> ok, QPushButton*& btn_ok, QPushButton*& btn_anuluj,
                                 QPushButton* pomoc = nullptr);

}  // namespace dira
