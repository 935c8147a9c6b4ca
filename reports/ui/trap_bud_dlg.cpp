/*
 * Asks for the layers and range of the building reports and stores the answers before the caller
 * goes on. Each dialog fills its layer lists from the map it is given and selects the stored
 * choices that are still on those lists. OK leads to btn_okClick, which writes the options first
 * and sets ok and war and closes only once the write has succeeded. The opener runs the dialog,
 * then reads ok and, where it needs the layer, war. Messages go through ostrzezenie and
 * informacja, which an opener can replace after construction.
 */
#include "reports/ui/trap_bud_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include "common/session.h"
#include "model/opcje.h"
#include "model/opcje_wzde.h"
#include "reports/warstwy_wzde.h"

namespace dira {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

/// A list that accepts only its items, filled with `pozycje`.
QComboBox* lista(QWidget* parent, const std::vector<std::string>& pozycje) {
  auto* c = new QComboBox(parent);
  for (const auto& p : pozycje) c->addItem(q(p));
  // QComboBox selects the first item as soon as it is added to an empty list. Clearing that keeps
  // a layer nobody chose from being taken for a choice.
  c->setCurrentIndex(-1);
  return c;
}

// A text that is not on the list gives findText's -1, which clears the selection, so a stored
// layer that has left the map shows as an empty field.
void wybierz(QComboBox* c, const std::string& tekst) { c->setCurrentIndex(c->findText(q(tekst))); }

// Only Anuluj is wired here. OK is left to the caller, because each dialog has to store its
// options before accept() may run.
QDialogButtonBox* przyciski(QDialog* d) {
  auto* b = new QDialogButtonBox(d);
  b->addButton("OK", QDialogButtonBox::AcceptRole);
  b->addButton("Anuluj", QDialogButtonBox::RejectRole);
  QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return b;
}

}  // namespace

Trap_bud21_dlg::Trap_bud21_dlg(QWidget* parent, usluga_mapy* mapa) : QDialog(parent) {
  setWindowTitle("WZDE dla budynków");
  setObjectName("Trap_bud21_dlg");
  ostrzezenie = [this](const QString& t) { QMessageBox::warning(this, windowTitle(), t, QMessageBox::Ok); };
  const auto budynki = mapa ? warstwy_budynkow(*mapa) : std::vector<std::string>{};
  // Without a map the building lists stay empty, but this one still has its brak_warstwy entry,
  // the default at opening.
  const auto nowe = mapa ? warstwy_nowych_dzialek(*mapa) : std::vector<std::string>{brak_warstwy};
  const auto o = czytaj_opcje_wzde(opcje_sesji(), session().akt_user_id);
  auto* lay = new QVBoxLayout(this);

  auto* dane = new QGroupBox("Dane do WZDE:", this);
  auto* dl = new QVBoxLayout(dane);
  // Radio buttons exclude one another within one parent. The source buttons therefore belong to
  // this box and the range buttons to gb_zakres; under a common parent, choosing a range would
  // clear the source.
  rb_1 = new QRadioButton(
      "stan dotychczasowy na podstawie obiektów archiwalnych; stan nowy z aktualnej warstwy EGB_Budynek", dane);
  rb_2 = new QRadioButton("stan dotychczasowy i nowy ze wskazanych warstw:", dane);
  cx_war1 = lista(dane, budynki);
  cx_war2 = lista(dane, budynki);
  dl->addWidget(rb_1);
  dl->addWidget(rb_2);
  auto* f1 = new QHBoxLayout;
  f1->addWidget(new QLabel("stan dotychczasowy:", dane));
  f1->addWidget(cx_war1, 1);
  auto* f2 = new QHBoxLayout;
  f2->addWidget(new QLabel("stan nowy:", dane));
  f2->addWidget(cx_war2, 1);
  dl->addLayout(f1);
  dl->addLayout(f2);
  lay->addWidget(dane);

  gb_nowe = new QGroupBox("Warstwa nowych działek:", this);
  auto* nl = new QVBoxLayout(gb_nowe);
  cx_1 = lista(gb_nowe, nowe);
  nl->addWidget(cx_1);
  auto* uwaga = new QLabel(
      "Wskazanie warstwy nowych działek powoduje, że w wierszu \"identyfikatory działek ...\" drukowane są wartości "
      "wynikające z analizy położenia budynku względem nowych działek.",
      gb_nowe);
  uwaga->setWordWrap(true);
  nl->addWidget(uwaga);
  lay->addWidget(gb_nowe);

  gb_zakres = new QGroupBox("Zakres raportu:", this);
  auto* zl = new QHBoxLayout(gb_zakres);
  rb_akt = new QRadioButton("aktualnie wybrany", gb_zakres);
  rb_all = new QRadioButton("wszystkie", gb_zakres);
  rb_zaz = new QRadioButton("zaznaczone", gb_zakres);
  zl->addWidget(rb_akt);
  zl->addWidget(rb_all);
  zl->addWidget(rb_zaz);
  lay->addWidget(gb_zakres);
  cb_zmiany = new QCheckBox("drukuj tylko te budynki, w których nastąpiła zmiana", this);
  cb_tylko_zmiany = new QCheckBox("drukuj tylko zmienione wartości", this);
  lay->addWidget(cb_zmiany);
  lay->addWidget(cb_tylko_zmiany);

  auto* b = przyciski(this);
  auto* pomoc = b->addButton("Pomoc", QDialogButtonBox::HelpRole);
  connect(pomoc, &QPushButton::clicked, this, [] {
    QDesktopServices::openUrl(QUrl(q(strona_pomocy) + "/porady/jak-wykonac-wzde-dla-budynkow"));
  });
  connect(b, &QDialogButtonBox::accepted, this, [this] { btn_okClick(); });
  lay->addWidget(b);

  // Opening: the stored choices, where the map still has them.
  wybierz(cx_1, brak_warstwy);
  if (!o.war_nowe.empty() && cx_1->findText(q(o.war_nowe)) >= 0) wybierz(cx_1, o.war_nowe);
  wybierz(cx_war1, o.war1);
  wybierz(cx_war2, o.war2);
  // The codes match those btn_okClick writes. Any other stored value checks no range button and is
  // saved as 0 on the next OK unless the user picks one.
  if (o.zakres == 0) rb_akt->setChecked(true);
  if (o.zakres == 1) rb_all->setChecked(true);
  if (o.zakres == 2) rb_zaz->setChecked(true);
  if (o.dane == 1) rb_1->setChecked(true);
  if (o.dane == 2) rb_2->setChecked(true);
  cb_zmiany->setChecked(o.zmiany);
  cb_tylko_zmiany->setChecked(o.tylko_zmiany);
  // rb_1 emits toggled only on a change, so with rb_2 stored no signal would come at opening;
  // hence the one direct call after connecting. Watching rb_1 is enough, since picking rb_2
  // unchecks it.
  connect(rb_1, &QRadioButton::toggled, this, [this] { rb_1Click(); });
  rb_1Click();
}

// With archive objects as the source, the range and the new parcels' layer are only greyed out.
// Their values stay, and btn_okClick still reads and stores them.
void Trap_bud21_dlg::rb_1Click() {
  const bool warstwy = !rb_1->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(rb_akt), static_cast<QWidget*>(rb_all), static_cast<QWidget*>(rb_zaz),
                     static_cast<QWidget*>(gb_nowe)})
    w->setEnabled(warstwy);
}

void Trap_bud21_dlg::btn_okClick() {
  opcje_wzde o;
  o.war_nowe = cx_1->currentText() == brak_warstwy ? std::string() : cx_1->currentText().toStdString();
  o.war1 = cx_war1->currentText().toStdString();
  o.war2 = cx_war2->currentText().toStdString();
  // rb_zaz gives 2 and rb_all 1; rb_akt, or no button at all, gives 0. The source likewise falls
  // back to 1 unless rb_2 is checked.
  o.zakres = rb_zaz->isChecked() ? 2 : rb_all->isChecked() ? 1 : 0;
  o.dane = rb_2->isChecked() ? 2 : 1;
  o.zmiany = cb_zmiany->isChecked();
  o.tylko_zmiany = cb_tylko_zmiany->isChecked();
  if (const auto blad = zapisz_opcje_wzde(opcje_sesji(), o, session().akt_user_id); !blad.empty()) {
    ostrzezenie(q(blad));
    return;
  }
  war = o.war_nowe;
  ok = true;
  accept();
}

Trap_bud_wzde_nowe_dz_dlg::Trap_bud_wzde_nowe_dz_dlg(QWidget* parent, usluga_mapy* mapa)
    : QDialog(parent), m_mapa(mapa) {
  setWindowTitle("WZDE dla budynków położonych na nowych działkach");
  setObjectName("Trap_bud_wzde_nowe_dz_dlg");
  informacja = [this](const QString& t) { QMessageBox::information(this, windowTitle(), t, QMessageBox::Ok); };
  auto* lay = new QVBoxLayout(this);
  auto* g = new QGroupBox("Warstwa nowych działek:", this);
  auto* gl = new QVBoxLayout(g);
  cx_1 = lista(g, mapa ? warstwy_nowych_dzialek(*mapa) : std::vector<std::string>{brak_warstwy});
  gl->addWidget(cx_1);
  lay->addWidget(g);
  wybierz(cx_1, brak_warstwy);
  const std::string zapisana = czytaj_opcje_wzde(opcje_sesji(), session().akt_user_id).war_nowe;
  if (!zapisana.empty() && cx_1->findText(q(zapisana)) >= 0) wybierz(cx_1, zapisana);
  auto* b = przyciski(this);
  connect(b, &QDialogButtonBox::accepted, this, [this] { btn_okClick(); });
  lay->addWidget(b);
}

void Trap_bud_wzde_nowe_dz_dlg::btn_okClick() {
  const QString t = cx_1->currentText();
  // The layer is looked up in the map again, because being on the list does not prove it is still
  // there when OK is pressed. Without a map no choice passes this test.
  if (t.isEmpty() || t == brak_warstwy || !m_mapa || !m_mapa->warstwa(t)) {
    informacja("Proszę wskazać warstwę zawierającą granice nowych działek!");
    return;
  }
  if (const auto blad = zapisz_warstwe_nowych(opcje_sesji(), t.toStdString()); !blad.empty()) {
    informacja(q(blad));
    return;
  }
  war = t.toStdString();
  ok = true;
  accept();
}

}  // namespace dira
