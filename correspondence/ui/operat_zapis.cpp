#include "correspondence/ui/operat_zapis.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <string>

#include "common/session.h"
#include "common/ui/operat_zastepczy.h"
#include "common/uslugi_programu.h"
#include "correspondence/operat.h"

namespace dira {

Tdo_operatu_dlg::Tdo_operatu_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Zapis do operatu");
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel("Nazwa dokumentu", this));
  ed_naz = new QLineEdit(this);
  ed_naz->setObjectName("ed_naz");
  lay->addWidget(ed_naz);
  lay->addWidget(new QLabel("Opis dokumentu (umieszczany w spisie treści)", this));
  ed_opis = new QPlainTextEdit(this);
  ed_opis->setObjectName("ed_opis");
  lay->addWidget(ed_opis);
  auto* b = new QDialogButtonBox(this);
  b->addButton("OK", QDialogButtonBox::AcceptRole);
  b->addButton("Anuluj", QDialogButtonBox::RejectRole);
  connect(b, &QDialogButtonBox::accepted, this, [this] {
    ok = true;
    accept();
  });
  connect(b, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lay->addWidget(b);
  resize(480, 260);
}

std::optional<opis_dokumentu> zapytaj_o_dokument(QWidget* parent, std::string_view proposed) {
  Tdo_operatu_dlg dlg(parent);
  dlg.ed_naz->setText(QString::fromStdString(std::string(proposed)));
  dlg.ed_opis->setPlainText(QString::fromStdString(std::string(proposed)));
  dlg.exec();
  if (!dlg.ok) return std::nullopt;
  return opis_dokumentu{dlg.ed_naz->text().toStdString(), dlg.ed_opis->toPlainText().toStdString()};
}

namespace {

// The services lent here, told apart from the frame's own by their types: they are bound anew
// at every call, so they never write into a project closed meanwhile nor open the dialog over
// a window gone since.
struct dialog_zastepczy {
  QWidget* parent;
  std::optional<opis_dokumentu> operator()(std::string_view proposed) const { return zapytaj_o_dokument(parent, proposed); }
};
struct sort_zastepczy {
  kit::db::store* db;
  std::optional<double> operator()() const { return ostatni_sort_operatu(*db); }
};
struct zapis_zastepczy {
  QWidget* parent;
  kit::db::store* db;
  int64_t operator()(std::string_view f, std::string_view n, std::string_view o, double s, std::string_view t) const {
    const auto w = zapisz_plik_operatu(*db, f, n, o, s, t);
    if (w) return *w;
    // Without the documentation frame nobody else tells the surveyor that the report is not filed.
    QMessageBox::warning(parent, "DIRA.k5",
                         w.error() == blad_operatu::plik ? msg_plik_operatu_zajety : msg_dokument_operatu_niezapisany);
    return 0;
  }
};

template <class F, class T>
void zastap(std::function<F>& fn, T nowa) {
  if (!fn || fn.template target<T>()) fn = nowa;
}

}  // namespace

void lacz_uslugi_operatu(QWidget* parent, kit::db::store* db) {
  auto& u = uslugi_sesji().operat;
  if (!db) return;
  // The documentation frame's own services stay.
  if (u.zapisz_plik && !u.zapisz_plik.target<zapis_zastepczy>()) return;
  zastap(u.dialog, dialog_zastepczy{parent});
  zastap(u.ostatni_sort, sort_zastepczy{db});
  zastap(u.zapisz_plik, zapis_zastepczy{parent, db});
}

void zapewniaj_uslugi_operatu() { zapewnianie_uslug_operatu() = lacz_uslugi_operatu; }

}  // namespace dira
