/*
 * Lets the user decide, parcel by parcel, which area a settlement uses, and keeps such decisions
 * as sets. The grid shows the caller's table, and choices made in a cell, from the menu or from a
 * loaded set are written straight into its corobic column; Cancel closes the window without
 * undoing them here. Named sets are saved and opened through small dialogs, while one further set,
 * kept under its own key, is loaded at opening and extended on OK when the user asks for it.
 * Values 1 to 4 in corobic correspond to the four captions.
 */
#include "reports/ui/trap_wzde_auto_dlg.h"
#include "reports/opcje_wpisy.h"
#include "reports/ui/przyciski_dialogu.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/magazyn_opcji.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/table_model.h"
#include "reports/wzde_wybor.h"

namespace dira {

// The position gives the stored value: caption 0 stands for 1, caption 3 for 4. The menu tags, the
// grid texts and the cell editor all rely on this, so reordering the captions would change the
// meaning of saved sets.
const char* const podpisy_rozliczenia[4] = {"Użyj pow. ewidencyjnej", "Użyj pow. zredukowanej + wykaz przejściowy",
                                            "Użyj pow. zredukowanej", "Rozliczenie przez odjęcie (<33%)"};

namespace {

/// An area column shown in hectares (four decimals) or whole square metres, grouped as the
/// locale groups; the table keeps square metres.
class delegat_pow : public QStyledItemDelegate {
 public:
  delegat_pow(bool metry, QObject* parent) : QStyledItemDelegate(parent), m_metry(metry) {}
  QString displayText(const QVariant& v, const QLocale& l) const override {
    // A missing area stays blank instead of appearing as zero.
    if (!v.isValid() || v.toString().isEmpty()) return {};
    bool ok = false;
    const double m2 = v.toString().toDouble(&ok);
    // Text that is not a number is shown unchanged.
    if (!ok) return v.toString();
    // Only the display is converted: 12345 in the table appears as 12345 with metry set and as
    // 1.2345 without it, apart from the locale's separators.
    return m_metry ? l.toString(m2, 'f', 0) : l.toString(m2 / 10000, 'f', 4);
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override {
    // The base call comes first because it takes an alignment from the model when there is one,
    // and would overwrite the setting below.
    QStyledItemDelegate::initStyleOption(o, i);
    o->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
  }

 private:
  bool m_metry;
};

/// The choice column edited by a list of the four captions.
class delegat_wyboru : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The signal that posts the choice is not const while this method is, hence the cast below.
  // Without the early post the value would wait until the editor loses focus or is closed.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* c = new QComboBox(parent);
    for (const char* p : podpisy_rozliczenia) c->addItem(p);
    // Posted at once, as the choice is made.
    connect(c, &QComboBox::activated, this, [this, c] { Q_EMIT const_cast<delegat_wyboru*>(this)->commitData(c); });
    return c;
  }
  void setEditorData(QWidget* e, const QModelIndex& i) const override {
    // Value 1 selects entry 0. An empty or unreadable value converts to 0 and so gives -1, which
    // leaves the list with nothing selected.
    static_cast<QComboBox*>(e)->setCurrentIndex(i.model()->data(i, Qt::EditRole).toInt() - 1);
  }
  void setModelData(QWidget* e, QAbstractItemModel* m, const QModelIndex& i) const override {
    const int w = static_cast<QComboBox*>(e)->currentIndex();
    // The reverse step: entry 0 is written as 1. With nothing selected the table is left alone, so
    // opening and leaving an editor on an unset row does not invent a choice.
    if (w >= 0) m->setData(i, qlonglong{w + 1}, Qt::EditRole);
  }
};

}  // namespace

Trap_wzde_auto_open_dlg::Trap_wzde_auto_open_dlg(kit::db::store& db, QWidget* parent) : QDialog(parent) {
  setObjectName("Trap_wzde_auto_open_dlg");
  setWindowTitle("Wczytaj stan wyboru rozliczenia");
  auto* lay = new QVBoxLayout(this);
  lb_1 = new QListWidget(this);
  lb_1->setObjectName("lb_1");
  for (const auto& n : nazwy_zestawow_wyboru(db)) lb_1->addItem(QString::fromStdString(n));
  // With a first row selected, OK works at once without a click in the list.
  if (lb_1->count() > 0) lb_1->setCurrentRow(0);
  lay->addWidget(lb_1, 1);
  lay->addLayout(przyciski_ok_anuluj(this, [this] { BitBtn1Click(); }, BitBtn1, BitBtn2));
  connect(lb_1, &QListWidget::itemDoubleClicked, this, [this] { BitBtn1Click(); });
  resize(276, 283);
}

void Trap_wzde_auto_open_dlg::BitBtn1Click() {
  // With no set to pick, nazwa stays empty although ok becomes true; btn_openClick treats an empty
  // name as nothing to load.
  if (lb_1->count() > 0 && lb_1->currentItem()) nazwa = lb_1->currentItem()->text();
  ok = true;
  accept();
}

// The table, the store and the options are used by reference while the window lives, so they must
// outlive it.
Trap_wzde_auto1_dlg::Trap_wzde_auto1_dlg(kit::mem::table& trap, kit::db::store& db, magazyn_opcji& opcje, bool metry,
                                         QWidget* parent)
    : QDialog(parent), m_trap(trap), m_db(db), m_opcje(opcje) {
  setObjectName("Trap_wzde_auto1_dlg");
  setWindowTitle("Działki do wykazu");
  // Keeps cancelling apart from an empty name: cancelling gives no value and ends the save
  // quietly, while an empty text goes on and is answered with a warning.
  podaj_nazwe = [this]() -> std::optional<QString> {
    bool ok = false;
    const QString t = QInputDialog::getText(this, "Podaj nazwę", "Nazwa", QLineEdit::Normal, {}, &ok);
    if (!ok) return std::nullopt;
    return t;
  };
  ostrzezenie = [this](const QString& t) { QMessageBox::warning(this, windowTitle(), t, QMessageBox::Ok); };
  potwierdz = [this](const QString& t) {
    return QMessageBox::question(this, windowTitle(), t, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  wybierz_zestaw = [this, &db] {
    Trap_wzde_auto_open_dlg d(db, this);
    d.exec();
    return d.ok ? d.nazwa : QString();
  };

  auto* lay = new QVBoxLayout(this);
  m_model = new kit::ui::table_model(trap, this);
  // The order of the columns matters: the delegates below are attached by position, areas at 1 to
  // 3 and the choice at 4. A column inserted before them would shift both.
  m_model->add_column({"idd", "Id. działki", true, true});
  m_model->add_column({"pow_ew_m2", "Pow. ew.", true, true});
  m_model->add_column({"pow_zred_m2", "Pow. mat. zred.", true, true});
  m_model->add_column({"dp", "Różnica", true, true});
  m_model->add_column({"corobic", "Powierzchnia działki do rozliczenia", true, false});
  // Hidden from the user, but needed as the row key by which selection and focus are found again.
  m_model->add_column({"id", "id", false, true});
  grd = new kit::ui::grid_view(this);
  grd->setObjectName("grd");
  grd->set_model(m_model);
  grd->set_key_field("id");
  grd->set_multiselect(true);
  grd->show_find_panel(true);
  grd->set_navigator_text("[RecordIndex] z [RecordCount]");
  grd->set_column_visible("id", false);
  grd->set_column_choosable("id", false);
  std::vector<std::pair<QString, QString>> teksty;
  // The grid looks up texts by value, so the keys run from "1" to "4" while the array runs from 0
  // to 3.
  for (int i = 0; i < 4; ++i) teksty.emplace_back(QString::number(i + 1), podpisy_rozliczenia[i]);
  grd->set_value_texts("corobic", teksty);
  for (int c = 1; c <= 3; ++c) grd->view()->setItemDelegateForColumn(c, new delegat_pow(metry, grd));
  grd->view()->setItemDelegateForColumn(4, new delegat_wyboru(grd));
  grd->view()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                               QAbstractItemView::EditKeyPressed);
  grd->view()->setSortingEnabled(false);
  lay->addWidget(grd, 1);

  pop_1 = new QMenu(this);
  auto pozycja = [this](const char* nazwa, const QString& t, int tag) {
    QAction* a = pop_1->addAction(t);
    a->setObjectName(nazwa);
    // A tag above 0 goes to mnu_1Click; entries with tag 0 are connected separately or, like
    // mnu_save, only hold a tick.
    if (tag > 0) connect(a, &QAction::triggered, this, [this, tag] { mnu_1Click(tag); });
    return a;
  };
  mnu_1 = pozycja("mnu_1", podpisy_rozliczenia[0], 1);
  mnu_2 = pozycja("mnu_2", podpisy_rozliczenia[1], 2);
  mnu_3 = pozycja("mnu_3", podpisy_rozliczenia[2], 3);
  mnu_4 = pozycja("mnu_4", podpisy_rozliczenia[3], 4);
  pop_1->addSeparator();
  mnu_5 = pozycja("mnu_5", "Usuń wykazy przejściowe (we wszystkich wierszach)", 0);
  connect(mnu_5, &QAction::triggered, this, [this] { btn_1Click(); });
  // Tag 5 has no caption and is no position in the list; it is passed to ustaw_wybor beside the
  // values 1 to 4.
  mnu_6 = pozycja("mnu_6", "Usuń wykazy przejściowe (w zaznaczonych wierszach)", 5);
  pop_1->addSeparator();
  mnu_save = pozycja("mnu_save", "Zapamiętuj stan wyboru sposobu rozliczenia", 0);
  mnu_save->setCheckable(true);
  mnu_save->setChecked(opcje.czytaj(opc::wzde_save_roz));

  auto* dol = new QHBoxLayout;
  // The button only opens the menu: its caption speaks of the marked rows, so a click of its
  // own must not change every row.
  btn_2 = new QToolButton(this);
  btn_2->setObjectName("btn_2");
  btn_2->setText("Ustaw sposób rozliczenia (dla zaznaczonych wierszy)");
  btn_2->setMenu(pop_1);
  btn_2->setPopupMode(QToolButton::InstantPopup);
  btn_2->setToolButtonStyle(Qt::ToolButtonTextOnly);
  btn_save = new QPushButton("Zapisz", this);
  btn_save->setObjectName("btn_save");
  btn_save->setToolTip("Zapisz stan wyboru rozliczenia");
  connect(btn_save, &QPushButton::clicked, this, [this] { btn_saveClick(); });
  btn_open = new QPushButton("Wczytaj", this);
  btn_open->setObjectName("btn_open");
  btn_open->setToolTip("Wczytaj stan wyboru rozliczenia");
  connect(btn_open, &QPushButton::clicked, this, [this] { btn_openClick(); });
  BitBtn1 = new QPushButton("OK", this);
  BitBtn1->setObjectName("BitBtn1");
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  BitBtn2 = new QPushButton("Anuluj", this);
  BitBtn2->setObjectName("BitBtn2");
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  dol->addWidget(btn_2);
  dol->addWidget(btn_save);
  dol->addWidget(btn_open);
  dol->addStretch(1);
  dol->addWidget(BitBtn1);
  dol->addWidget(BitBtn2);
  lay->addLayout(dol);
  resize(800, 594);

  // The remembered choices are applied before the cursor goes to the first row and before the
  // columns are measured, so the widths fit the texts finally shown.
  if (mnu_save->isChecked()) zaladuj_save(klucz_wyboru_pamietanego);
  m_trap.first();
  grd->view()->resizeColumnsToContents();
}

Trap_wzde_auto1_dlg::~Trap_wzde_auto1_dlg() = default;

// Returns the selected rows in display order, or the focused row when none is selected. Key 0
// means no focus, so the result can be empty.
std::vector<int64_t> Trap_wzde_auto1_dlg::wybrane() const {
  auto id = grd->selected_keys(kit::ui::selection_order::display);
  if (id.empty())
    if (const int64_t k = grd->focused_key(); k != 0) id.push_back(k);
  return id;
}

// Expects the complete key: btn_openClick adds the prefix of named sets, while the constructor
// passes the key of the remembered set.
void Trap_wzde_auto1_dlg::zaladuj_save(const std::string& naz) {
  // The current row is noted so that the cursor can return to it after the set is applied. At the
  // end of the table there is no row to read, and 0 stands for none.
  const int64_t biezacy = m_trap.active() && !m_trap.eof() ? m_trap.as_int("id") : 0;
  grd->begin_update();
  zastosuj_wybor(m_trap, czytaj_wybor(m_db, naz));
  if (biezacy != 0) m_trap.locate("id", {kit::value{biezacy}});
  grd->end_update();
}

void Trap_wzde_auto1_dlg::mnu_1Click(int tag) {
  const int64_t biezacy = grd->focused_key();
  // Focus and selection are read before the table changes, so the rows acted on are those the user
  // marked.
  const auto id = wybrane();
  grd->begin_update();
  ustaw_wybor(m_trap, id, tag);
  grd->end_update();
  if (biezacy != 0) grd->locate_key(biezacy);
}

// Works on the whole table whatever is selected, and ends on the first row instead of returning to
// the old one.
void Trap_wzde_auto1_dlg::btn_1Click() {
  grd->begin_update();
  usun_wykazy_przejsciowe(m_trap);
  m_trap.first();
  grd->end_update();
}

void Trap_wzde_auto1_dlg::btn_saveClick() {
  const auto n = podaj_nazwe();
  if (!n) return;
  const std::string nazwa = n->toStdString();
  // The first attempt does not overwrite. If the name is taken, the user is asked and a second
  // attempt is made with overwriting allowed. Its result replaces the first, so the last check
  // reports a failure of either; a refusal keeps the old set without a message.
  auto w = zapisz_zestaw_wyboru(m_db, nazwa, m_trap, false);
  if (w == wynik_zapisu_wyboru::pusta_nazwa) {
    ostrzezenie(msg_pusta_nazwa_wyboru);
    return;
  }
  if (w == wynik_zapisu_wyboru::istnieje && potwierdz(msg_nadpisac_wybor))
    w = zapisz_zestaw_wyboru(m_db, nazwa, m_trap, true);
  if (w == wynik_zapisu_wyboru::blad) ostrzezenie("Nie udało się zapisać stanu wyboru rozliczenia.");
}

void Trap_wzde_auto1_dlg::btn_openClick() {
  const QString n = wybierz_zestaw();
  if (!n.isEmpty()) zaladuj_save(prefiks_zestawu_wyboru + n.toStdString());
}

void Trap_wzde_auto1_dlg::BitBtn1Click() {
  // The list's choices join those remembered from earlier lists, whatever set was loaded.
  if (mnu_save->isChecked() && !zapamietaj_wybor(m_db, m_trap)) {
    ostrzezenie("Nie udało się zapamiętać stanu wyboru rozliczenia.");
    return;
  }
  // The option is written only when the tick differs from the stored value. Toggling the menu
  // entry alone stores nothing, so Cancel leaves the option as it was.
  if (m_opcje.czytaj(opc::wzde_save_roz) != mnu_save->isChecked())
    if (auto u = m_opcje.ustaw(opc::wzde_save_roz, mnu_save->isChecked()); !u) {
      ostrzezenie(QString::fromStdString(blad_zapisu_opcji(u)));
      return;
    }
  ok = true;
  accept();
}

}  // namespace dira
