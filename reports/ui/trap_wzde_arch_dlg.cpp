/*
 * Shows the stored options of the change lists from archival data and stores them again on OK. The
 * constructor reads the options once, builds the controls and fills them last; opcje() makes the
 * opposite trip from controls to options. BitBtn1Click passes that result to the store function
 * and keeps the window open when it returns a message. Warnings and the folder choice go through
 * replaceable handlers, so both can be answered without a real message box or folder window.
 */
#include "reports/ui/przyciski_dialogu.h"
#include "reports/ui/trap_wzde_arch_dlg.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "kit/civil.h"
#include "kit/json/iso8601.h"
#include "kit/ui/table_model.h"
#include "model/opcje.h"

namespace dira {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// This and z_qt are a pair: the constructor converts the stored date for the control, and opcje()
// converts the control's date back.
QDateTime na_qt(kit::date_time d) { return kit::ui::to_qdatetime(d); }
kit::date_time z_qt(const QDateTime& t) { return kit::ui::from_qdatetime(t); }

void otworz(const std::string& strona) { QDesktopServices::openUrl(QUrl(q(strona))); }

}  // namespace

Trap_wzde_arch_dlg::Trap_wzde_arch_dlg(QWidget* parent) : QDialog(parent) {
  setObjectName("Trap_wzde_arch_dlg");
  setWindowTitle("Raport WZDE z danych archiwalnych");
  ostrzezenie = [this](const QString& t) { QMessageBox::warning(this, windowTitle(), t, QMessageBox::Ok); };
  wybierz_katalog = [this](const QString& tytul, const QString& start) {
    return QFileDialog::getExistingDirectory(this, tytul, start, QFileDialog::ShowDirsOnly);
  };
  // Read once before the controls exist; the filling block at the end works from this one copy.
  const auto o = czytaj_opcje_wzde_arch(opcje_sesji(), kit::json::now_local());

  auto* lay = new QVBoxLayout(this);
  auto* grupa = new QGroupBox("Opcje:", this);
  auto* gl = new QVBoxLayout(grupa);
  auto* siatka = new QGridLayout;
  lb_1 = new QLabel("Wyszukaj zmiany zaistniałe po:", grupa);
  cx_data_1 = new QDateTimeEdit(grupa);
  cx_data_1->setObjectName("cx_data_1");
  cx_data_1->setDisplayFormat("dd.MM.yyyy HH:mm:ss");
  cx_data_1->setCalendarPopup(true);
  siatka->addWidget(lb_1, 0, 0);
  siatka->addWidget(cx_data_1, 0, 1);
  lb_2 = new QLabel("Czułość wyszukiwania [m2]:", grupa);
  cx_czulosc = new QDoubleSpinBox(grupa);
  cx_czulosc->setObjectName("cx_czulosc");
  // Values are rounded to two decimals on entry, so a stored 0.126 is shown and read back as 0.13.
  cx_czulosc->setDecimals(2);
  // The range has to be set before the stored value is filled in, because the spin box clamps what
  // it is given: a stored -1 would appear as 0, and OK would then store 0.
  cx_czulosc->setRange(0, 1e6);
  cx_czulosc->setSingleStep(0.1);
  btn_help = new QToolButton(grupa);
  btn_help->setObjectName("btn_help");
  btn_help->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
  btn_help->setToolTip("Czułość wyszukiwania - pomoc");
  // strona_pomocy is static, so the lambda needs no capture and uses the setting as it stands at
  // the moment of the click.
  connect(btn_help, &QToolButton::clicked, this, [] { otworz(strona_pomocy + "/porady/czulosc-wyszukiwania-wzde"); });
  auto* czul = new QHBoxLayout;
  czul->addWidget(cx_czulosc, 1);
  czul->addWidget(btn_help);
  siatka->addWidget(lb_2, 1, 0);
  siatka->addLayout(czul, 1, 1);
  gl->addLayout(siatka);

  // Adds a check box at the end of the group, so the order of the calls is the order on screen.
  // The folder field is added right after the last call, to stand under the PDF option it belongs
  // to.
  auto pole = [&](const char* nazwa, const char* tekst) {
    auto* c = new QCheckBox(tekst, grupa);
    c->setObjectName(nazwa);
    gl->addWidget(c);
    return c;
  };
  cx_przejsc = pole("cx_przejsc", "twórz wykazy przejściowe");
  cx_przejsc1m = pole("cx_przejsc1m",
                      "do wykazu przejściowego kwalifikuj tylko działki z różnicą powierzchni większą niż 1 m2");
  cx_kw_dok_wl = pole("cx_kw_dok_wl", "drukuj dokument własności jeśli brak numeru KW");
  cx_idd2 = pole("cx_idd2", "drukuj pełny identyfikator zamiast numeru działki");
  cx_takiesame = pole("cx_takiesame",
                      "nie generuj WZDE, jeśli powierzchnie w stanie nowym są takie same jak w stanie dotychczasowym");
  cx_takiesame1m = pole("cx_takiesame1m", "nie generuj WZDE, jeśli powierzchnie są takie same lub różnią się o 1 m2");
  cx_exp_pdf1 = pole("cx_exp_pdf1", "zapisz każdy raport do oddzielnego pliku PDF w katalogu:");
  dir_pdf = new QLineEdit(grupa);
  dir_pdf->setObjectName("dir_pdf");
  QAction* wybor = dir_pdf->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
  wybor->setToolTip("Wskaż katalog dla plików PDF");
  connect(wybor, &QAction::triggered, this, [this] { dir_pdfPropertiesButtonClick(); });
  gl->addWidget(dir_pdf);
  lay->addWidget(grupa);

  btn_help2 = new QPushButton("Pomoc", this);
  btn_help2->setObjectName("btn_help2");
  connect(btn_help2, &QPushButton::clicked, this, [] { otworz(strona_pomocy + "/porady/wzde-z-danych-archiwalnych"); });
  // The helper receives BitBtn1 and BitBtn2 to be filled in, and btn_help2 to be placed beside
  // them, so the help button must be created before this call.
  lay->addLayout(przyciski_ok_anuluj(this, [this] { BitBtn1Click(); }, BitBtn1, BitBtn2, btn_help2));
  // Must come after the last control is laid out; the window cannot grow for one added later.
  setFixedSize(sizeHint());

  cx_przejsc->setChecked(o.przejsc);
  cx_przejsc1m->setChecked(o.przejsc1m);
  cx_kw_dok_wl->setChecked(o.kw_dok_wl);
  cx_idd2->setChecked(o.idd2);
  cx_takiesame->setChecked(o.takiesame);
  cx_takiesame1m->setChecked(o.takiesame1m);
  dir_pdf->setText(q(o.dir_pdf));
  cx_exp_pdf1->setChecked(o.exp_pdf);
  cx_czulosc->setValue(o.czulosc);
  cx_data_1->setDateTime(na_qt(o.data_od));
}

// Has to cover the same fields as the filling block of the constructor, since a field missed here
// would be stored with its default. The folder is taken as typed, even when the PDF option is off,
// so unticking the option does not lose the path.
opcje_wzde_arch Trap_wzde_arch_dlg::opcje() const {
  opcje_wzde_arch o;
  o.data_od = z_qt(cx_data_1->dateTime());
  o.czulosc = cx_czulosc->value();
  o.przejsc = cx_przejsc->isChecked();
  o.przejsc1m = cx_przejsc1m->isChecked();
  o.kw_dok_wl = cx_kw_dok_wl->isChecked();
  o.idd2 = cx_idd2->isChecked();
  o.takiesame = cx_takiesame->isChecked();
  o.takiesame1m = cx_takiesame1m->isChecked();
  o.exp_pdf = cx_exp_pdf1->isChecked();
  o.dir_pdf = dir_pdf->text().toStdString();
  return o;
}

void Trap_wzde_arch_dlg::BitBtn1Click() {
  // An empty answer means stored. On a message the window stays open with the user's entries
  // intact, and ok remains false.
  if (const std::string blad = zapisz_opcje_wzde_arch(opcje_sesji(), opcje()); !blad.empty()) {
    ostrzezenie(q(blad));
    return;
  }
  ok = true;
  accept();
}

void Trap_wzde_arch_dlg::dir_pdfPropertiesButtonClick() {
  // The search starts from the folder now in the field. A cancelled choice comes back empty and
  // must not erase the path already there.
  const QString k = wybierz_katalog("Wskaż katalog dla plików PDF", dir_pdf->text());
  if (!k.isEmpty()) dir_pdf->setText(k);
}

}  // namespace dira
