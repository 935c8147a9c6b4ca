/*
 * The dialogs for an atlas of map frames: creating one, adding frames, changing a map's template
 * and picking a target frame, with the frame tree and its search box. The creating and adding
 * dialogs gather choices and keep some of them as session options, from which the next dialog
 * starts; the template dialog's OK runs a callback. Each dialog sets ok right before accept, which
 * tells a confirmed dialog from a dismissed one. The tree's items carry the frame and map ids in
 * their data, and filtering hides items without removing them.
 */
#include "map/ui/atlas_dlg.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <map>

#include "common/katalogi.h"
#include "common/konwersje.h"
#include "common/session.h"
#include "map/opcje_wpisy.h"
#include "model/atlas.h"
#include "map/ui/druk_mapy_ui.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "model/srv_rekordy.h"
#include "model/wiersze_redakcji.h"

namespace dira {

namespace {

const QString tytul = QStringLiteral("Atlas");

// Red sits in the lowest byte and blue in the third, the reverse of the usual #rrggbb: 8061151 is
// red 223, green 0, blue 123, shown as "#df007b".
QColor z_windows(int v) { return QColor(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff); }
// The inverse of z_windows; alpha is dropped. The result is never negative, which leaves -1 free
// to mark the "more colours" entry.
int do_windows(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

QIcon ikona(const QColor& c) {
  QPixmap p(16, 12);
  p.fill(c);
  return QIcon(p);
}

/// Fills a template box: the templates, the first chosen, then the one last chosen.
void zaladuj_sz(QComboBox* cx, bool ostatni) {
  for (const auto& s : szablony_ramek()) cx->addItem(s.nazwa, QVariant::fromValue<qlonglong>(s.id));
  cx->setMaxVisibleItems(24);
  // With no template chosen, an OK handler that checks for a negative index does nothing until the
  // user picks one.
  if (!ostatni) {
    cx->setCurrentIndex(-1);
    return;
  }
  if (cx->count() > 0) cx->setCurrentIndex(0);
  const int o = opcje_sesji().czytaj(opc::atlas_ramka_sz);
  // A remembered id that is no longer among the templates leaves the first one chosen. The id is
  // converted to the same type as the items hold.
  if (o != -1)
    if (const int i = cx->findData(QVariant::fromValue<qlonglong>(o)); i >= 0) cx->setCurrentIndex(i);
}

QDialogButtonBox* przyciski(QDialog* d) {
  auto* b = new QDialogButtonBox(d);
  b->addButton("OK", QDialogButtonBox::AcceptRole)->setObjectName("BitBtn1");
  b->addButton("Anuluj", QDialogButtonBox::RejectRole)->setObjectName("BitBtn2");
  // Just the cancel side is wired here; each dialog connects accepted to its own handler, which
  // may refuse to close.
  QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return b;
}

// Builds the buttons and leaves their pointers in `s`. The group box owns them, so `s` is usable
// after this call and while the dialog exists. Their common parent makes the five exclusive.
QGroupBox* grupa_skali(QWidget* rodzic, wybor_skali_atlasu& s) {
  auto* g = new QGroupBox("Skala:", rodzic);
  auto* l = new QVBoxLayout(g);
  const auto rb = [&](const char* nazwa, const char* tekst) {
    auto* r = new QRadioButton(QString::fromUtf8(tekst), g);
    r->setObjectName(nazwa);
    l->addWidget(r);
    return r;
  };
  s.rb_skala_dom = rb("rb_skala_dom", "domyślna (z szablonu)");
  s.rb_skala_dop_dz = rb("rb_skala_dop_dz", "dopasowana do działki (dowolna)");
  s.rb_skala_dop_pkt = rb("rb_skala_dop_pkt", "dopasowana do punktów gran. z zakładki \"Punkty\" (dowolna)");
  s.rb_skala_dop_dz2 = rb("rb_skala_dop_dz2", "dopasowana do działki (jedna z 1:500,1000,2000,5000)");
  s.rb_skala_dop_pkt2 =
      rb("rb_skala_dop_pkt2", "dopasowana do punktów gran. z zakładki \"Punkty\" (jedna z 1:500,1000,2000,5000)");
  s.rb_skala_dom->setChecked(true);
  return g;
}

}  // namespace

std::vector<szablon_wlasny> szablony_ramek() { return z_szablonami_serwera(szablony_atlasu_wlasne(dir_dane)); }

// Needs the buttons made by grupa_skali. The template's scale is the fallback and has no test of
// its own.
typ_skali wybor_skali_atlasu::typ() const {
  if (rb_skala_dop_dz->isChecked()) return typ_skali::do_dzialki;
  if (rb_skala_dop_pkt->isChecked()) return typ_skali::do_punktow;
  if (rb_skala_dop_dz2->isChecked()) return typ_skali::do_dzialki_szereg;
  if (rb_skala_dop_pkt2->isChecked()) return typ_skali::do_punktow_szereg;
  return typ_skali::szablon;
}

// --- Tatlas_ramki_dlg ---

Tatlas_ramki_dlg::Tatlas_ramki_dlg(std::vector<QString> atlasy, const std::vector<QString>& warstwy, QWidget* parent)
    : QDialog(parent), m_atlasy(std::move(atlasy)) {
  setWindowTitle(QString::fromUtf8("Tworzenie atlasu (wstawianie ramek map jednostkowych)"));
  setObjectName("Tatlas_ramki_dlg");
  auto* l = new QVBoxLayout(this);
  auto* g1 = new QGroupBox("Szablon:", this);
  cx_sz = new QComboBox(g1);
  cx_sz->setObjectName("cx_sz");
  (new QVBoxLayout(g1))->addWidget(cx_sz);
  auto* g2 = new QGroupBox("Nazwa atlasu:", this);
  cx_naz = new QLineEdit(g2);
  cx_naz->setObjectName("cx_naz");
  (new QVBoxLayout(g2))->addWidget(cx_naz);
  auto* g3 = new QGroupBox(QString::fromUtf8("Numeracja map/szkiców:"), this);
  auto* l3 = new QHBoxLayout(g3);
  ed_nr1 = new QLineEdit(g3);
  ed_nr1->setObjectName("ed_nr1");
  cx_nr2 = new QSpinBox(g3);
  cx_nr2->setObjectName("cx_nr2");
  cx_nr2->setRange(1, 999999);
  cx_nr2->setValue(1);
  ed_nr3 = new QLineEdit(g3);
  ed_nr3->setObjectName("ed_nr3");
  l3->addWidget(new QLabel("Przedrostek:", g3));
  l3->addWidget(ed_nr1);
  l3->addWidget(new QLabel("Numer (od):", g3));
  l3->addWidget(cx_nr2);
  l3->addWidget(new QLabel("Przyrostek:", g3));
  l3->addWidget(ed_nr3);
  auto* g4 = new QGroupBox("Opcje:", this);
  auto* l4 = new QFormLayout(g4);
  cx_color = new QComboBox(g4);
  cx_color->setObjectName("cx_color");
  int kolor = 8061151;
  // A negative stored value counts as no colour and keeps the built-in one.
  if (const int k = opcje_sesji().czytaj(opc::atlas_ramka_color); k >= 0) kolor = k;
  // Item 0 is the slot for the current colour: it holds the remembered one and is overwritten by a
  // colour picked in the colour dialog. The named colours follow, and the entry with -1 comes
  // last.
  cx_color->addItem(ikona(z_windows(kolor)), z_windows(kolor).name(), kolor);
  for (const QString& n : QColor::colorNames())
    cx_color->addItem(ikona(QColor(n)), n, do_windows(QColor(n)));
  cx_color->addItem(QString::fromUtf8("Więcej kolorów..."), -1);
  // The signal comes from the user's choice and not from setCurrentIndex, so the handler does not
  // call itself. Cancelling the colour dialog also returns to item 0, so the -1 entry does not
  // stay selected.
  connect(cx_color, &QComboBox::activated, this, [this](int i) {
    if (cx_color->itemData(i).toInt() != -1) return;
    const QColor c = QColorDialog::getColor(z_windows(cx_color->itemData(0).toInt()), this);
    if (c.isValid()) {
      cx_color->setItemData(0, do_windows(c));
      cx_color->setItemIcon(0, ikona(c));
      cx_color->setItemText(0, c.name());
    }
    cx_color->setCurrentIndex(0);
  });
  l4->addRow("Kolor ramek:", cx_color);
  cx_war_nowe_dz = new QComboBox(g4);
  cx_war_nowe_dz->setObjectName("cx_war_nowe_dz");
  for (const auto& w : warstwy) {
    // Layers whose name wiersz_redakcji recognises are not offered as holders of new parcels.
    if (wiersz_redakcji(w.toStdString())) continue;
    cx_war_nowe_dz->addItem(w);
  }
  std::string nowe = opcje_sesji().czytaj(opc::war_nowe_dz);
  if (nowe.empty()) nowe = opc::war_nowe_dz.domyslna;
  // A layer name that is not in the list gives index -1, and the box then shows no choice.
  cx_war_nowe_dz->setCurrentIndex(cx_war_nowe_dz->findText(QString::fromStdString(nowe)));
  l4->addRow(QString::fromUtf8("Warstwa zawierająca nowe dz. (do wyznaczania pozycji ramki wyniesienia):"), cx_war_nowe_dz);
  auto* g5 = new QGroupBox("Wstaw ramki map:", this);
  auto* l5 = new QVBoxLayout(g5);
  rb_1 = new QRadioButton(QString::fromUtf8("jedną ramkę (w środku okna mapy)"), g5);
  rb_1->setObjectName("rb_1");
  rb_2 = new QRadioButton(QString::fromUtf8("do zaznaczonych działek"), g5);
  rb_2->setObjectName("rb_2");
  rb_2->setChecked(true);
  auto* w3 = new QWidget(g5);
  auto* l33 = new QHBoxLayout(w3);
  l33->setContentsMargins(0, 0, 0, 0);
  rb_3 = new QRadioButton(QString::fromUtf8("do wykonanych podziałów po: "), w3);
  rb_3->setObjectName("rb_3");
  cx_data_1 = new QDateTimeEdit(w3);
  cx_data_1->setObjectName("cx_data_1");
  cx_data_1->setDisplayFormat("yyyy-MM-dd HH:mm:ss");
  // Starts disabled to match rb_2 being checked; from then on the toggled signal keeps the date in
  // step with rb_3.
  cx_data_1->setEnabled(false);
  connect(rb_3, &QRadioButton::toggled, cx_data_1, &QWidget::setEnabled);
  // The division choice sits beside its date, under another parent: one group keeps the three
  // choices exclusive.
  auto* wstaw = new QButtonGroup(g5);
  for (auto* rb : {rb_1, rb_2, rb_3}) wstaw->addButton(rb);
  l33->addWidget(rb_3);
  l33->addWidget(cx_data_1);
  l33->addStretch();
  for (QWidget* w : {static_cast<QWidget*>(rb_1), static_cast<QWidget*>(rb_2), w3}) l5->addWidget(w);
  // The division date: the one stored, else the first import's, else now.
  QDateTime d = QDateTime::fromString(QString::fromStdString(opcje_sesji().czytaj(opc::rap_wzde_arch_data_od)),
                                      "yyyyMMdd'T'HHmmss");
  // A date that parses but has a year below 100 counts as missing too. The import option is a list
  // separated by ";", of which the first entry is read as an ISO date. The same test then guards
  // the last fallback, so the field gets a usable date in the end.
  if (!d.isValid() || d.date().year() < 100)
    d = QDateTime::fromString(
        QString::fromStdString(opcje_sesji().czytaj(opc::data_imp)).section(';', 0, 0), Qt::ISODate);
  if (!d.isValid() || d.date().year() < 100) d = QDateTime::currentDateTime();
  cx_data_1->setDateTime(d);
  // The order of this list is the order of the groups on screen. The scale group is created inside
  // it, and that call fills `skala`.
  for (QWidget* w : {static_cast<QWidget*>(g1), static_cast<QWidget*>(g2), static_cast<QWidget*>(g3),
                     static_cast<QWidget*>(g4), static_cast<QWidget*>(g5), static_cast<QWidget*>(grupa_skali(this, skala))})
    l->addWidget(w);
  zaladuj_sz(cx_sz, true);
  const auto nazwa_z_szablonu = [this] {
    // Fills an empty name and leaves any other alone, so a typed name survives a change of
    // template. So does a name taken from an earlier template: it does not follow the next choice.
    if (cx_naz->text().isEmpty() && cx_sz->currentIndex() >= 0) cx_naz->setText(cx_sz->currentText());
  };
  // Has to come after zaladuj_sz, as the box has no current template before that.
  nazwa_z_szablonu();
  connect(cx_sz, &QComboBox::activated, this, nazwa_z_szablonu);
  auto* b = przyciski(this);
  connect(b, &QDialogButtonBox::accepted, this, &Tatlas_ramki_dlg::BitBtn1Click);
  l->addWidget(b);
}

int Tatlas_ramki_dlg::kolor() const {
  // The "more colours" entry holds -1, which is no colour; item 0 stands in for it.
  const int k = cx_color->currentData().toInt();
  return k < 0 ? cx_color->itemData(0).toInt() : k;
}

void Tatlas_ramki_dlg::BitBtn1Click() {
  // Without templates there is nothing to create an atlas from, and OK leaves the dialog open.
  if (cx_sz->currentIndex() < 0) return;
  // The name may have been cleared since the dialog opened, so it is filled again before the
  // comparison below.
  if (cx_naz->text().isEmpty()) cx_naz->setText(cx_sz->currentText());
  const QString naz = cx_naz->text();
  // The comparison is exact, letter case included: "Atlas" and "atlas" are two names. On a match
  // the dialog stays open with the entries kept, and no option has been written yet.
  for (const auto& a : m_atlasy)
    if (a == naz) {
      QMessageBox::information(this, tytul, QString::fromStdString(msg_atlas_istnieje(naz.toStdString())));
      return;
    }
  const std::string n = naz.toStdString();
  // The project's options are set as one group. Colour, prefix and suffix are stored under the
  // atlas name `n`, so atlases do not share them; template, layer and date are single values that
  // the next dialog starts from.
  opcje_sesji().razem(miejsce_opcji::projekt, [&] {
    opcje_sesji().ustaw(opc::atlas_ramka_sz, static_cast<int>(cx_sz->currentData().toLongLong()));
    opcje_sesji().ustaw(opc::atlas_ramka_color_arkusza, kolor(), n);
    opcje_sesji().ustaw(opc::atlas_nr_przed, ed_nr1->text().toStdString(), n);
    opcje_sesji().ustaw(opc::atlas_nr_przy, ed_nr3->text().toStdString(), n);
    opcje_sesji().ustaw(opc::war_nowe_dz, cx_war_nowe_dz->currentText().toStdString());
    opcje_sesji().ustaw(opc::rap_wzde_arch_data_od, cx_data_1->dateTime().toString("yyyyMMdd'T'HHmmss").toStdString());
  });
  // The colour is set once more without an atlas name, outside the project's group: this is the
  // value the constructor reads as the starting colour.
  opcje_sesji().ustaw(opc::atlas_ramka_color, kolor());
  ok = true;
  accept();
}

// --- Tatlas_dod_ramki_dlg ---

Tatlas_dod_ramki_dlg::Tatlas_dod_ramki_dlg(const QString& a, QWidget* parent) : QDialog(parent), atlas(a) {
  setWindowTitle("Dodaj ramki map");
  setObjectName("Tatlas_dod_ramki_dlg");
  auto* l = new QVBoxLayout(this);
  auto* g1 = new QGroupBox("Szablon:", this);
  cx_sz = new QComboBox(g1);
  cx_sz->setObjectName("cx_sz");
  (new QVBoxLayout(g1))->addWidget(cx_sz);
  auto* g2 = new QGroupBox("Wstaw:", this);
  auto* l2 = new QVBoxLayout(g2);
  rb_1 = new QRadioButton(QString::fromUtf8("jedną ramkę (w środku okna mapy)"), g2);
  rb_1->setObjectName("rb_1");
  rb_2 = new QRadioButton(QString::fromUtf8("do zaznaczonych działek"), g2);
  rb_2->setObjectName("rb_2");
  l2->addWidget(rb_1);
  l2->addWidget(rb_2);
  (opcje_sesji().czytaj(opc::atlas_ramka_dod_tryb) == 1 ? rb_1 : rb_2)->setChecked(true);
  l->addWidget(g1);
  l->addWidget(g2);
  l->addWidget(grupa_skali(this, skala));
  // The remembered template is the same option the creating dialog uses, so a choice made in one
  // is offered in the other.
  zaladuj_sz(cx_sz, true);
  auto* b = przyciski(this);
  connect(b, &QDialogButtonBox::accepted, this, &Tatlas_dod_ramki_dlg::BitBtn1Click);
  l->addWidget(b);
}

void Tatlas_dod_ramki_dlg::BitBtn1Click() {
  if (cx_sz->currentIndex() < 0) return;
  opcje_sesji().ustaw(opc::atlas_ramka_sz, static_cast<int>(cx_sz->currentData().toLongLong()));
  // 1 is the single frame and 2 the selected parcels. On opening, the constructor checks rb_1 for
  // 1 and rb_2 for any other value.
  const int t = rb_1->isChecked() ? 1 : 2;
  // Written just when the choice differs from the stored one.
  if (t != opcje_sesji().czytaj(opc::atlas_ramka_dod_tryb)) opcje_sesji().ustaw(opc::atlas_ramka_dod_tryb, t);
  ok = true;
  accept();
}

// --- Tatlas_zmien_szablon_dlg ---

Tatlas_zmien_szablon_dlg::Tatlas_zmien_szablon_dlg(int64_t id, std::function<bool(int64_t)> zmien, QWidget* parent)
    : QDialog(parent), id_mapy(id), m_zmien(std::move(zmien)) {
  setWindowTitle("Zmiana szablonu");
  setObjectName("Tatlas_zmien_szablon_dlg");
  auto* l = new QVBoxLayout(this);
  auto* g = new QGroupBox("Zmień szablon dla mapy nr", this);
  auto* lg = new QVBoxLayout(g);
  cx_sz = new QComboBox(g);
  cx_sz->setObjectName("cx_sz");
  lg->addWidget(cx_sz);
  auto* uwaga = new QLabel(QString::fromUtf8("UWAGA! Zmiana szablonu usuwa istniejącą mapę z atlasu i wygenerowane do "
                                             "niej dokumenty (WZDE, szkic, PDF)."),
                           g);
  uwaga->setWordWrap(true);
  uwaga->setStyleSheet("color: #ff6b6b; font-weight: bold");
  lg->addWidget(uwaga);
  l->addWidget(g);
  // No template is preselected, since the change removes the map and its documents: an immediate
  // OK does nothing.
  zaladuj_sz(cx_sz, false);
  auto* b = przyciski(this);
  connect(b, &QDialogButtonBox::accepted, this, &Tatlas_zmien_szablon_dlg::BitBtn1Click);
  l->addWidget(b);
  resize(420, sizeHint().height());
}

void Tatlas_zmien_szablon_dlg::BitBtn1Click() {
  if (cx_sz->currentIndex() < 0 || !m_zmien) return;
  // The callback does the change while the dialog is still open. If it returns false the dialog
  // stays and another template can be tried. The choice is not remembered as the last template.
  if (!m_zmien(cx_sz->currentData().toLongLong())) return;
  ok = true;
  accept();
}

// --- the frames grouped by sheet ---

void wypelnij_ramki(QTreeWidget& t, const std::vector<ramka_atlasu>& ramki, bool znaczniki) {
  // The first row met with a map id becomes the top item, and later rows with that id become its
  // children, so the order of `ramki` decides which frame heads a sheet. Frames 1, 2, 3 of maps 5,
  // 5, 8 give item 1 with child 2, then item 3. Rows of one map need not be adjacent.
  t.clear();
  t.setColumnCount(2);
  t.setHeaderLabels({"Numer", QString::fromUtf8("Id. działki")});
  std::map<int64_t, QTreeWidgetItem*> arkusze;
  for (const auto& r : ramki) {
    QTreeWidgetItem* it = nullptr;
    if (auto a = arkusze.find(r.id_mapy); a != arkusze.end()) {
      it = new QTreeWidgetItem(a->second);
    } else {
      it = new QTreeWidgetItem(&t);
      arkusze[r.id_mapy] = it;
      // Check boxes go to the top items; the child frames have none.
      if (znaczniki) it->setCheckState(0, Qt::Unchecked);
    }
    it->setText(0, QString::fromStdString(r.nr));
    it->setText(1, QString::fromStdString(r.idd));
    // The frame's own id is under UserRole and its map's id one role higher; code that reads the
    // tree has to keep to these two roles.
    it->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(r.id));
    it->setData(0, Qt::UserRole + 1, QVariant::fromValue<qlonglong>(r.id_mapy));
  }
  t.expandAll();
  t.header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

void filtruj_ramki(QTreeWidget& t, const QString& tekst) {
  // An empty text matches everything, so clearing the box shows all the frames again.
  const auto pasuje = [&](const QTreeWidgetItem* it) {
    return tekst.isEmpty() || it->text(0).contains(tekst, Qt::CaseInsensitive) ||
           it->text(1).contains(tekst, Qt::CaseInsensitive);
  };
  QTreeWidgetItem* pierwszy = nullptr;
  for (int i = 0; i < t.topLevelItemCount(); ++i) {
    auto* a = t.topLevelItem(i);
    bool jest = pasuje(a);
    for (int j = 0; j < a->childCount(); ++j) {
      const bool r = pasuje(a->child(j));
      a->child(j)->setHidden(!r);
      // A matching child keeps its sheet visible even if the sheet itself does not match. It does
      // not work the other way: when just the sheet matches, its children are hidden.
      jest = jest || r;
    }
    a->setHidden(!jest);
    if (jest && !pierwszy) pierwszy = a;
  }
  const auto* c = t.currentItem();
  // The current item moves if it, or the sheet above it, has been hidden; otherwise the user's
  // choice stays. When nothing matches, `pierwszy` is null and the tree has no current item, for
  // which the frame dialog's id() gives 0.
  if (!c || c->isHidden() || (c->parent() && c->parent()->isHidden())) t.setCurrentItem(pierwszy);
}

QLineEdit* pole_szukania_ramek(QTreeWidget& t, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName("szukaj");
  e->setPlaceholderText("Szukaj ...");
  e->setClearButtonEnabled(true);
  auto* zwloka = new QTimer(e);
  zwloka->setObjectName("zwloka");
  zwloka->setSingleShot(true);
  zwloka->setInterval(300);
  // Each change of the text restarts the single-shot timer, so the tree is filtered once, 300 ms
  // after the last keystroke, and not at every letter.
  QObject::connect(e, &QLineEdit::textChanged, zwloka, qOverload<>(&QTimer::start));
  // The tree is captured by reference and must exist as long as the timer can fire. The field is
  // the connection's context, so the link ends with it.
  QObject::connect(zwloka, &QTimer::timeout, e, [e, &t] { filtruj_ramki(t, e->text()); });
  return e;
}

Tatlas_pyt_o_ramke_dlg::Tatlas_pyt_o_ramke_dlg(const QString& a, const std::vector<ramka_atlasu>& ramki,
                                               QWidget* parent)
    : QDialog(parent), atlas(a) {
  setWindowTitle(QString::fromUtf8("Wskaż ramkę docelową"));
  setObjectName("Tatlas_pyt_o_ramke_dlg");
  auto* l = new QVBoxLayout(this);
  view = new QTreeWidget(this);
  view->setObjectName("view");
  wypelnij_ramki(*view, ramki, true);
  // A current item from the start lets OK work without a click in the tree.
  if (view->topLevelItemCount() > 0) view->setCurrentItem(view->topLevelItem(0));
  l->addWidget(view);
  szukaj = pole_szukania_ramek(*view, this);
  l->addWidget(szukaj);
  auto* b = przyciski(this);
  connect(b, &QDialogButtonBox::accepted, this, [this] {
    if (!view->currentItem()) return;  // everything filtered out: nothing to choose
    ok = true;
    accept();
  });
  // A double click confirms at once; the item clicked is the current one by then.
  connect(view, &QTreeWidget::itemDoubleClicked, this, [this] {
    ok = true;
    accept();
  });
  l->addWidget(b);
  resize(360, 420);
}

// The id of the highlighted frame, which may be a child frame and is not the map's id. The check
// marks play no part. 0 means that nothing is highlighted.
int64_t Tatlas_pyt_o_ramke_dlg::id() const {
  const auto* it = view->currentItem();
  return it ? it->data(0, Qt::UserRole).toLongLong() : 0;
}

}  // namespace dira
