/*
 * Asks where the old and the new state of a changes report come from and runs the report over them
 * into the frame's `trap`. The constructor fills the controls from the stored options and opcje()
 * reads them back into the same structure. "OK" goes through BitBtn1Click(), which stores the
 * options first; then make_raport() opens the two states and raport() picks the routine by `ui`.
 * The public `ok` carries the result to the handler registered by dodaj_raport_zmian(), which
 * shows the report only when it is true.
 */
#include "reports/ui/trap_zmiany_dlg.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "common/filtry_plikow.h"
#include "common/kontekst.h"
#include "common/session.h"
#include "kit/civil.h"
#include "kit/json/iso8601.h"
#include "kit/ui/table_model.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "reports/opcje_raportu.h"
#include "reports/ui/przyciski_dialogu.h"
#include "reports/ui/trap_frame.h"
#include "reports/wzde_budynki.h"
#include "reports/zmiany_punktow.h"

namespace dira {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QDateTime na_qt(kit::date_time d) { return kit::ui::to_qdatetime(d); }
kit::date_time z_qt(const QDateTime& t) { return kit::ui::from_qdatetime(t); }

std::string uzytkownik() { return std::to_string(session().akt_user_id); }

// Only "24" and "25" are told apart; any other code gets the building caption, in step with
// raport(), whose last choice is the building report.
const char* podpis_zmian(const std::string& ui) {
  if (ui == "24") return "tylko punkty ze zmienionymi współrzędnymi lub atrybutami";
  if (ui == "25") return "WZDE dla lokalu generuj tylko wtedy, jeśli zmieniły się atrybuty lokalu";
  return "WZDE dla budynku generuj tylko wtedy, jeśli zmieniły się atrybuty budynku";
}

}  // namespace

Trap_zmiany_dlg::Trap_zmiany_dlg(QWidget* parent, std::string ui_, Trap_frame& f, kit::db::store* projekt)
    : QDialog(parent), ui(std::move(ui_)), m_frame(f), m_projekt(projekt) {
  setObjectName("Trap_zmiany_dlg");
  setWindowTitle("Raport zmian");
  // `ostrzezenie` and `wybierz_plik` are looked up at the moment of the call, so replacing them
  // after construction also changes what the already connected controls do.
  ostrzezenie = [this](const QString& t) { QMessageBox::warning(this, windowTitle(), t, QMessageBox::Ok); };
  wybierz_plik = [this] {
    return QFileDialog::getOpenFileName(this, QString(), QString(),
                                        QString(filtr_projektu) + ";;Wszystkie pliki (*.*)");
  };
  const auto o = czytaj_opcje_stanow(opcje_sesji(), uzytkownik(), kit::json::now_local());

  auto* lay = new QVBoxLayout(this);
  // The field is read-only, so a path gets in only from the stored options or from the picker. A
  // cancelled picker gives an empty string and leaves the earlier path in place.
  auto plik = [this](QWidget* rodzic, const char* nazwa) {
    auto* e = new QLineEdit(rodzic);
    e->setObjectName(nazwa);
    e->setReadOnly(true);
    e->setMinimumWidth(360);
    QAction* a = e->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    connect(a, &QAction::triggered, this, [this, e] {
      if (const QString p = wybierz_plik(); !p.isEmpty()) e->setText(p);
    });
    return e;
  };
  // Qt makes radio buttons with the same parent exclude each other. Passing the group box as
  // `rodzic` is what keeps the old state's choice independent of the new state's.
  auto radio = [](QWidget* rodzic, const char* nazwa, const char* tekst) {
    auto* r = new QRadioButton(tekst, rodzic);
    r->setObjectName(nazwa);
    return r;
  };

  auto* stary = new QGroupBox("Stan stary:", this);
  auto* gs = new QGridLayout(stary);
  rb_proj_old_arch = radio(stary, "rb_proj_old_arch", "archiwum obiektów - obiekty zmodyfikowane po:");
  cx_data_1 = new QDateTimeEdit(stary);
  cx_data_1->setObjectName("cx_data_1");
  cx_data_1->setDisplayFormat("dd.MM.yyyy HH:mm:ss");
  cx_data_1->setCalendarPopup(true);
  rb_proj_old_akt = radio(stary, "rb_proj_old_akt", "bieżący projekt");
  rb_proj_old_inny = radio(stary, "rb_proj_old_inny", "inny projekt:");
  cx_proj_old = plik(stary, "cx_proj_old");
  gs->addWidget(rb_proj_old_arch, 0, 0);
  gs->addWidget(cx_data_1, 0, 1);
  gs->addWidget(rb_proj_old_akt, 1, 0);
  gs->addWidget(rb_proj_old_inny, 2, 0);
  gs->addWidget(cx_proj_old, 2, 1);
  lay->addWidget(stary);

  auto* nowy = new QGroupBox("Stan nowy:", this);
  auto* gn = new QGridLayout(nowy);
  rb_proj_new_akt = radio(nowy, "rb_proj_new_akt", "bieżący projekt");
  rb_proj_new_inny = radio(nowy, "rb_proj_new_inny", "inny projekt:");
  cx_proj_new = plik(nowy, "cx_proj_new");
  gn->addWidget(rb_proj_new_akt, 0, 0);
  gn->addWidget(rb_proj_new_inny, 1, 0);
  gn->addWidget(cx_proj_new, 1, 1);
  lay->addWidget(nowy);

  auto* opc = new QGroupBox("Opcje:", this);
  auto* go = new QGridLayout(opc);
  cx_obr = new QComboBox(opc);
  cx_obr->setObjectName("cx_obr");
  go->addWidget(new QLabel("Obręb:", opc), 0, 0);
  go->addWidget(cx_obr, 0, 1);
  cx_wzde_bud_tylko_zmiany = new QCheckBox(podpis_zmian(ui), opc);
  cx_wzde_bud_tylko_zmiany->setObjectName("cx_wzde_bud_tylko_zmiany");
  go->addWidget(cx_wzde_bud_tylko_zmiany, 1, 0, 1, 2);
  go->setColumnStretch(1, 1);
  lay->addWidget(opc);

  lay->addLayout(przyciski_ok_anuluj(this, [this] { BitBtn1Click(); }, BitBtn1, BitBtn2));

  (o.stary == zrodlo_starego::projekt  ? rb_proj_old_akt
   : o.stary == zrodlo_starego::inny ? rb_proj_old_inny
                                     : rb_proj_old_arch)
      ->setChecked(true);
  (o.nowy == zrodlo_nowego::inny ? rb_proj_new_inny : rb_proj_new_akt)->setChecked(true);
  // Paths and moment are restored even when their radio button is not the checked one, so
  // switching the source brings the last values back.
  cx_proj_old->setText(q(o.plik_stary.string()));
  cx_proj_new->setText(q(o.plik_nowy.string()));
  cx_data_1->setDateTime(na_qt(o.data));
  cx_wzde_bud_tylko_zmiany->setChecked(o.tylko_zmiany);
  f.zaladuj_obr(cx_obr);
  setFixedSize(sizeHint());
}

opcje_stanow Trap_zmiany_dlg::opcje() const {
  opcje_stanow o;
  // With neither of the two tested buttons checked the result is the archive, the same fallback
  // the constructor uses when it checks a button from the stored options.
  o.stary = rb_proj_old_akt->isChecked()    ? zrodlo_starego::projekt
            : rb_proj_old_inny->isChecked() ? zrodlo_starego::inny
                                            : zrodlo_starego::archiwum;
  o.nowy = rb_proj_new_inny->isChecked() ? zrodlo_nowego::inny : zrodlo_nowego::projekt;
  o.plik_stary = cx_proj_old->text().toStdString();
  o.plik_nowy = cx_proj_new->text().toStdString();
  o.data = z_qt(cx_data_1->dateTime());
  o.tylko_zmiany = cx_wzde_bud_tylko_zmiany->isChecked();
  return o;
}

// The early returns leave the dialog open for a correction. Storing comes before the run, so the
// choices are remembered even when the report then fails.
void Trap_zmiany_dlg::BitBtn1Click() {
  if (rb_proj_old_inny->isChecked() && cx_proj_old->text().isEmpty()) return;
  if (const std::string b = zapisz_opcje_stanow(opcje_sesji(), uzytkownik(), opcje()); !b.empty()) {
    ostrzezenie(q(b));
    return;
  }
  // The dialog closes whatever make_raport() returned, so a caller has to look at `ok` and not at
  // the result of exec().
  ok = make_raport();
  accept();
}

// Without a project it returns false silently. The opened states are held by the local `s`, which
// has to outlive the raport() call because that works on references into it.
bool Trap_zmiany_dlg::make_raport() {
  if (!m_projekt) return false;
  const auto o = opcje();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  auto s = otworz_stany(*m_projekt, o, std::filesystem::temp_directory_path());
  // The cursor goes back before the error is shown, so the message box does not wait for an answer
  // under an hour-glass.
  QApplication::restoreOverrideCursor();
  if (!s) {
    ostrzezenie(q(s.error()));
    return false;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool r = raport(*s, o);
  QApplication::restoreOverrideCursor();
  return r;
}

bool Trap_zmiany_dlg::raport(const stany_zmian& s, const opcje_stanow& o) {
  const kontekst k = m_frame.kontekst_raportu();
  auto& trap = m_frame.stan().trap;
  bool ok = false;
  if (ui == "24") {
    ok = raport_zmian_pkt(k, s.stary(), s.nowy(), o.tylko_zmiany, trap);
  } else {
    opcje_wzde_bud w;
    w.tylko_zmiany = o.tylko_zmiany;
    // The stored option is about letters and the report's about digits, hence the negation:
    // `kst_litera` on gives `kst_cyfra` false.
    w.kst_cyfra = !opcje_sesji().czytaj(opc::kst_litera);
    auto& tobr = m_frame.stan().tobr;
    // Index 0, or -1 when nothing is selected, leaves `w.obreb` as constructed. For a later entry
    // locate() has to come first: it moves `tobr` to the row with that name, and "idobr" is then
    // read from that row.
    if (cx_obr->currentIndex() > 0 && tobr.active() &&
        tobr.locate("nazwa", {kit::value{cx_obr->currentText().toStdString()}}))
      w.obreb = tobr.as_text("idobr");
    ok = ui == "25" ? raport_wzde_lok(k, s.stary(), s.nowy(), w, trap) : raport_wzde_bud(k, s.stary(), s.nowy(), w, trap);
  }
  if (!ok) ostrzezenie("Nie mogę odczytać obiektów jednego ze stanów projektu.");
  return ok;
}

void dodaj_raport_zmian(Trap_frame& f) {
  f.dodaj_rodzaj(rodzaj_raportu::zmiany2, [](Trap_frame& fr, const wywolanie_raportu& w) {
    // The frame is passed twice, as the parent widget and as the source of precincts and target of
    // rows. The dialog lives on the stack, so `ok` can still be read after exec() has returned.
    Trap_zmiany_dlg d(&fr, w.ui, fr, fr.kontekst_raportu().Database);
    d.exec();
    if (d.ok) fr.pokaz_raport();
  });
}

}  // namespace dira
