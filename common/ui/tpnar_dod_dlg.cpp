/*
 * Lets the user keep a list of devices, each entry made of a description and an identifier, and
 * choose one or type a text of their own. The field's add button opens the small entry dialog
 * through the injected m_wykonaj and appends its pozycja when ok is set. ustaw loads a
 * lista_urzadzen into the combo box and lista reads it back, so the combo box itself holds the
 * working state between the two.
 */
#include "common/ui/tpnar_dod_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace dira {

Tpnar_dod_dlg::Tpnar_dod_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("Dodawanie identyfikatora"));
  setObjectName(QStringLiteral("Tpnar_dod_dlg"));
  setMinimumWidth(380);
  auto* l = new QVBoxLayout(this);
  auto* g = new QGroupBox(QString::fromUtf8("Dane:"), this);
  auto* f = new QFormLayout(g);
  ed_opis = new QLineEdit(g);
  ed_opis->setObjectName(QStringLiteral("ed_opis"));
  f->addRow(QString::fromUtf8("Nazwa (opis) urządzenia:"), ed_opis);
  ed_id = new QLineEdit(g);
  ed_id->setObjectName(QStringLiteral("ed_id"));
  f->addRow(QString::fromUtf8("Identyfikator urządzenia:"), ed_id);
  // Identifiers are shown by the app in upper case; what is typed is kept so, the cursor where it was.
  connect(ed_id, &QLineEdit::textEdited, this, [this](const QString& t) {
    const QString u = t.toUpper();
    if (u == t) return;
    const int c = ed_id->cursorPosition();
    // setText moves the cursor to the end, hence the saved position. It doesn't emit textEdited,
    // so this handler isn't entered again.
    ed_id->setText(u);
    ed_id->setCursorPosition(c);
  });
  l->addWidget(g);
  auto* b = new QDialogButtonBox(this);
  btn_ok = b->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  btn_anuluj = b->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
  btn_anuluj->setObjectName(QStringLiteral("btn_anuluj"));
  connect(b, &QDialogButtonBox::accepted, this, [this] {
    ok = true;
    accept();
  });
  connect(b, &QDialogButtonBox::rejected, this, &QDialog::reject);
  l->addWidget(b);
}

// Upper case is applied here once more because a text put into ed_id by code doesn't pass through
// the textEdited handler.
QString Tpnar_dod_dlg::pozycja() const {
  return QString::fromStdString(
      pozycja_urzadzenia(ed_opis->text().toStdString(), ed_id->text().toUpper().toStdString()));
}

wybor_urzadzenia::wybor_urzadzenia(std::function<void(QDialog&)> wykonaj, QWidget* parent)
    : QWidget(parent), m_wykonaj(std::move(wykonaj)) {
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  cx_id = new QComboBox(this);
  cx_id->setObjectName(QStringLiteral("cx_id"));
  cx_id->setEditable(true);
  // Pressing Enter on a typed text must not add it to the list; entries are added by btn_dod or
  // ustaw.
  cx_id->setInsertPolicy(QComboBox::NoInsert);
  cx_id->setMinimumWidth(240);
  l->addWidget(cx_id, 1);
  btn_dod = new QToolButton(this);
  btn_dod->setObjectName(QStringLiteral("btn_dod"));
  btn_dod->setText(QStringLiteral("+"));
  btn_dod->setToolTip(QString::fromUtf8("Dodaj urządzenie"));
  l->addWidget(btn_dod);
  btn_del = new QToolButton(this);
  btn_del->setObjectName(QStringLiteral("btn_del"));
  btn_del->setText(QString::fromUtf8("−"));
  btn_del->setToolTip(QString::fromUtf8("Usuń wybrane urządzenie"));
  l->addWidget(btn_del);

  connect(btn_dod, &QToolButton::clicked, this, [this] {
    Tpnar_dod_dlg d(this);
    // Without a runner the dialog is never shown, d.ok stays false and nothing is added.
    if (m_wykonaj) m_wykonaj(d);
    if (!d.ok) return;
    cx_id->addItem(d.pozycja());
    cx_id->setCurrentIndex(cx_id->count() - 1);
  });
  connect(btn_del, &QToolButton::clicked, this, [this] {
    // Only an item of the list is removed; a text typed over it names none.
    const int i = cx_id->findText(cx_id->currentText());
    if (i < 0) return;
    cx_id->removeItem(i);
    // Removing the current item would otherwise leave a neighbouring device chosen; the field is
    // emptied instead.
    cx_id->setCurrentIndex(-1);
    cx_id->setEditText(QString());
  });
}

// A chosen text that isn't among the items is kept as free text: with "A [1]" and "B [2]" listed
// and "C [3]" chosen, findText gives -1 and the field shows "C [3]" over a list of two. The text
// is set last because choosing index -1 clears the field.
void wybor_urzadzenia::ustaw(const lista_urzadzen& l) {
  cx_id->clear();
  for (const auto& p : l.pozycje) cx_id->addItem(QString::fromStdString(p));
  const QString w = QString::fromStdString(l.wybrana);
  const int i = cx_id->findText(w);
  cx_id->setCurrentIndex(i);
  if (i < 0) cx_id->setEditText(w);
}

// A typed text goes only into wybrana and doesn't become an item of pozycje.
lista_urzadzen wybor_urzadzenia::lista() const {
  lista_urzadzen l;
  for (int i = 0; i < cx_id->count(); ++i) l.pozycje.push_back(cx_id->itemText(i).toStdString());
  l.wybrana = tekst().toStdString();
  return l;
}

QString wybor_urzadzenia::tekst() const { return cx_id->currentText().trimmed(); }

}  // namespace dira
