/*
 * Asks the user for what a marking or colouring command needs: registration group, owner and
 * holder status, colour, or KW number. Each dialog fills in its answer and `ok` when "OK" is
 * pressed, and the caller reads them afterwards. The status and colour dialogs take their last
 * choices from opcje_pytan when built and store them on acceptance; either function may be empty,
 * in which case defaults apply or nothing is stored. Status codes are kept as text joined by
 * semicolons, which kody writes and pociete splits.
 */
#include "registers/ui/dzialki_pytania.h"

#include <QButtonGroup>
#include <QColor>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/session.h"
#include "model/opcje.h"
#include "model/slowniki.h"
#include "registers/opcje_wpisy.h"
#include "registers/zaznaczenia_dz.h"

namespace dira {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

/// "OK" and "Anuluj"; "OK" runs `ok`, which closes the dialog itself.
QDialogButtonBox* przyciski(QDialog* d, std::function<void()> ok) {
  auto* b = new QDialogButtonBox(d);
  auto* tak = b->addButton("OK", QDialogButtonBox::AcceptRole);
  tak->setObjectName("btn_ok");
  auto* nie = b->addButton("Anuluj", QDialogButtonBox::RejectRole);
  nie->setObjectName("btn_anuluj");
  QObject::connect(tak, &QPushButton::clicked, d, std::move(ok));
  QObject::connect(nie, &QPushButton::clicked, d, &QDialog::reject);
  return b;
}

// Blank pieces are dropped: "1; 3;;" gives "1" and "3". An empty text gives an empty list, where
// split alone would give one empty piece.
QStringList pociete(const QString& tekst) {
  QStringList out;
  for (const auto& k : tekst.split(';')) {
    const QString t = k.trimmed();
    if (!t.isEmpty()) out << t;
  }
  return out;
}

}  // namespace

// The user's id is read inside both functions at each call, so one object kept for long follows
// whoever is logged in at that moment.
opcje_pytan opcje_uzytkownika() {
  opcje_pytan o;
  o.czytaj = [](const wpis_opcji<std::string_view>& wpis) {
    return q(opcje_sesji().czytaj(wpis, std::to_string(session().akt_user_id)));
  };
  o.zapisz = [](const std::vector<std::pair<const wpis_opcji<std::string_view>*, QString>>& wartosci) {
    auto& m = opcje_sesji();
    const std::string id = std::to_string(session().akt_user_id);
    // All values go through a single razem call, and the answer returned concerns that whole save,
    // not each value.
    return m.razem(miejsce_opcji::serwer, [&] {
      for (const auto& [wpis, wartosc] : wartosci) m.ustaw(*wpis, wartosc.toStdString(), id);
    }).zapisane;
  };
  return o;
}

// --- registration group ---

Tgrupa_rej_dlg::Tgrupa_rej_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Wybierz grupę rejestrową");
  setObjectName("Tgrupa_rej_dlg");
  auto* l = new QVBoxLayout(this);
  lb_1 = new QListWidget(this);
  lb_1->setObjectName("lb_1");
  for (const auto& linia : linie_grup_rejestrowych()) lb_1->addItem(q(linia));
  // Preselects the first line, so "OK" pressed at once still gives a group; with no lines there is
  // no current item and wybrana_linia returns an empty text.
  lb_1->setCurrentRow(0);
  l->addWidget(lb_1);
  l->addWidget(przyciski(this, [this] {
    ok = true;
    accept();
  }));
  resize(620, 420);
}

QString Tgrupa_rej_dlg::wybrana_linia() const { return lb_1->currentItem() ? lb_1->currentItem()->text() : QString(); }

// --- owner and holder status ---

Tdzialki_zaz_status_dlg::Tdzialki_zaz_status_dlg(opcje_pytan opcje, QWidget* parent)
    : QDialog(parent), m_opcje(std::move(opcje)) {
  setWindowTitle("Zaznaczanie działek na podstawie statusu właściciela (władającego)");
  setObjectName("Tdzialki_zaz_status_dlg");
  auto* l = new QVBoxLayout(this);
  auto* g = new QGroupBox("W działce występują osoby o statusie:", this);
  auto* gl = new QVBoxLayout(g);
  auto lista = [&](const char* podpis, const char* nazwa, const wpis_opcji<std::string_view>& opcja) {
    gl->addWidget(new QLabel(podpis, g));
    auto* w = new QListWidget(g);
    w->setObjectName(nazwa);
    const QStringList zaznaczone = pociete(m_opcje.czytaj ? m_opcje.czytaj(opcja) : QString());
    // Codes are tried from 1 until one has no description, so they must be consecutive: a gap at 4
    // would hide 5 and everything above it.
    for (int kod = 1;; ++kod) {
      const std::string opis = podm_status_opis(kod);
      if (opis.empty()) break;
      auto* it = new QListWidgetItem(q(opis), w);
      // The code travels with the item, so kody does not depend on row numbers or on the
      // description shown.
      it->setData(Qt::UserRole, QString::number(kod));
      it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
      it->setCheckState(zaznaczone.contains(QString::number(kod)) ? Qt::Checked : Qt::Unchecked);
    }
    w->setMinimumHeight(20 * 16);
    gl->addWidget(w);
    return w;
  };
  cx_sti_wl = lista("właściciel:", "cx_sti_wl", opc::sti_wl);
  cx_sti_wd = lista("władający:", "cx_sti_wd", opc::sti_wd);
  l->addWidget(g);
  l->addWidget(przyciski(this, [this] { zatwierdz(); }));
}

// With codes 1 and 3 checked the result is "1;3"; with none checked it is empty, which zatwierdz
// relies on.
QString Tdzialki_zaz_status_dlg::kody(const QListWidget* lista) {
  QStringList out;
  for (int i = 0; i < lista->count(); ++i)
    if (lista->item(i)->checkState() == Qt::Checked) out << lista->item(i)->data(Qt::UserRole).toString();
  return out.join(';');
}

void Tdzialki_zaz_status_dlg::zatwierdz() {
  sti_wl = kody(cx_sti_wl);
  sti_wd = kody(cx_sti_wd);
  // Holders first, then owners, in one save.
  if (m_opcje.zapisz) m_opcje.zapisz({{&opc::sti_wd, sti_wd}, {&opc::sti_wl, sti_wl}});
  // With nothing checked in either list the empty choice is still saved and the dialog still
  // closes as accepted, but `ok` stays false. Callers must therefore test `ok`, not the dialog's
  // result code.
  ok = !sti_wl.isEmpty() || !sti_wd.isEmpty();
  accept();
}

// --- colour ---

Tkolor_pyt_dlg::Tkolor_pyt_dlg(opcje_pytan opcje, QWidget* parent) : QDialog(parent), m_opcje(std::move(opcje)) {
  setWindowTitle("Wskaż kolor");
  setObjectName("Tkolor_pyt_dlg");
  auto* l = new QVBoxLayout(this);
  auto* g = new QGroupBox("Kolor", this);
  auto* gl = new QVBoxLayout(g);
  cx_color = new QComboBox(g);
  cx_color->setObjectName("cx_color");
  cx_color->setMaxVisibleItems(16);
  // Added without data, which is how kolor() tells "no colour" from a real one.
  cx_color->addItem("Brak");
  for (const QString& nazwa : QColor::colorNames()) {
    QPixmap p(14, 14);
    p.fill(QColor(nazwa));
    cx_color->addItem(QIcon(p), nazwa, QColor(nazwa));
  }
  cx_color->setCurrentIndex(cx_color->findText("red"));
  gl->addWidget(cx_color);
  rb_1 = new QRadioButton("szrafura", g);
  rb_1->setObjectName("rb_1");
  rb_2 = new QRadioButton("wypełnienie pełne", g);
  rb_2->setObjectName("rb_2");
  // Hatching is the default only when there is no reader; with one, any stored value other than
  // "1" selects the solid fill.
  const bool szraf = !m_opcje.czytaj || m_opcje.czytaj(opc::kolor_szraf) == "1";
  (szraf ? rb_1 : rb_2)->setChecked(true);
  gl->addWidget(rb_1);
  gl->addWidget(rb_2);
  l->addWidget(g);
  l->addWidget(przyciski(this, [this] { zatwierdz(); }));
}

// Packs the colour with red in the lowest byte and blue in the third, the reverse of QRgb: pure
// red gives 255, pure blue 16711680. The value must keep this order to be drawn rightly from the
// field `kolor`.
std::optional<int> Tkolor_pyt_dlg::kolor() const {
  const QVariant v = cx_color->currentData();
  if (!v.isValid()) return std::nullopt;
  const QColor c = v.value<QColor>();
  return (c.blue() << 16) | (c.green() << 8) | c.red();
}

// Only the fill style is remembered; the colour itself starts from red each time.
void Tkolor_pyt_dlg::zatwierdz() {
  ok = true;
  if (m_opcje.zapisz) m_opcje.zapisz({{&opc::kolor_szraf, rb_1->isChecked() ? "1" : "0"}});
  accept();
}

// --- KW number ---

Tnr_kw_dlg::Tnr_kw_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Podaj numer KW");
  setObjectName("Tnr_kw_dlg");
  auto* l = new QVBoxLayout(this);
  auto* g = new QGroupBox("KW", this);
  auto* gl = new QVBoxLayout(g);
  rb_1 = new QRadioButton("nr KW taki jak", g);
  rb_1->setObjectName("rb_1");
  rb_1->setChecked(true);
  gl->addWidget(rb_1);
  auto* wiersz = new QHBoxLayout;
  rb_3 = new QRadioButton("wprowadź:", g);
  rb_3->setObjectName("rb_3");
  ed_kw = new QLineEdit(g);
  ed_kw->setObjectName("ed_kw");
  ed_kw->installEventFilter(this);
  wiersz->addWidget(rb_3);
  wiersz->addWidget(ed_kw, 1);
  gl->addLayout(wiersz);
  l->addWidget(g);
  l->addWidget(przyciski(this, [this] { zatwierdz(); }));
  resize(420, 160);
}

// Entering the edit field picks its radio button, and rb_1 goes off because both share a parent.
// The event is passed on, so the field still receives the focus.
bool Tnr_kw_dlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ed_kw && event->type() == QEvent::FocusIn) rb_3->setChecked(true);
  return QDialog::eventFilter(watched, event);
}

void Tnr_kw_dlg::zatwierdz() {
  ok = true;
  if (rb_1->isChecked()) {
    const QString t = rb_1->text();
    // The number is read back from the button's caption, after its first colon: "nr KW taki jak:
    // 12:3" gives "12:3". A caption without a colon, as set in the constructor, gives an empty
    // number although `ok` is true, so a caller offering this choice has to put the number into
    // the caption first.
    const qsizetype dwukropek = t.indexOf(':');
    kw = dwukropek < 0 ? QString() : t.mid(dwukropek + 1).trimmed();
  } else {
    // Typed text is taken as it stands, not trimmed, and may be empty.
    kw = ed_kw->text();
  }
  accept();
}

}  // namespace dira
