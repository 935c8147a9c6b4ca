/*
 * Stores a file as a document row in the project database and lends that ability, with a dialog
 * for name and description, to the shared set returned by uslugi_operatu().
 * zapewnij_uslugi_operatu puts three small function objects there: one asks the user, one reads
 * the highest sort value, one stores the file. Each holds a plain pointer to the window or the
 * database, so both must outlive the binding's use. Services of other types already in the set are
 * left in place.
 */
#include "registers/ui/operat_zapis.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <fstream>
#include <iterator>

#include "model/operat_linki.h"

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
  // ok becomes true only on this path; "Anuluj" and closing the window leave it false, which
  // dialog_zastepczy turns into an empty result.
  connect(b, &QDialogButtonBox::accepted, this, [this] {
    ok = true;
    accept();
  });
  connect(b, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lay->addWidget(b);
  resize(480, 260);
}

int64_t dok_operatu_zapisz(kit::db::store& db, std::string_view plik, std::string_view nazwa, std::string_view opis,
                           double sort, std::string_view tag) {
  // Binary mode keeps the bytes as they are on disk, so that Rozmiar and the blob agree with the
  // file. The file is opened before any database work, and an unreadable one returns 0 with no row
  // added.
  std::ifstream in{std::string(plik), std::ios::binary};
  if (!in) return 0;
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration. An empty file gives an empty string and goes on as a document of size 0.
  const std::string bajty((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string teraz = QDateTime::currentDateTime().toString(Qt::ISODate).toStdString();
  if (!db.execute("insert into Dok (Nazwa, Typ, Data, Opis, Rozmiar, Sort, Tag) values (?,1001,?,?,?,?,?)",
                  {std::string(nazwa), teraz, std::string(opis), static_cast<int64_t>(bajty.size()), sort,
                   std::string(tag)}))
    return 0;
  auto r = db.execute_list("select max(ID) from Dok where Typ=1001");
  if (!r || r->rows.empty()) return 0;
  const int64_t id = std::get<int64_t>(r->rows[0][0]);
  const auto* b = reinterpret_cast<const std::byte*>(bajty.data());
  return db.update_blob("Dok", id, "Dok", std::span<const std::byte>(b, bajty.size())) ? id : 0;
}

// With no matching rows max(Sort) still yields one row, holding NULL, which passes both type
// checks and ends as nullopt. A whole number may come back as an integer, so 3 is returned as 3.0.
std::optional<double> dok_operatu_ostatni_sort(kit::db::store& db) {
  auto r = db.execute_list("select max(Sort) from Dok where Typ=1001");
  if (!r || r->rows.empty()) return std::nullopt;
  if (const auto* d = std::get_if<double>(&r->rows[0][0])) return *d;
  if (const auto* i = std::get_if<int64_t>(&r->rows[0][0])) return static_cast<double>(*i);
  return std::nullopt;
}

namespace {

// The services lent here, told apart from the frame's own by their types: they are bound anew
// at every call, so they never write into a project closed meanwhile nor open the dialog over
// a window gone since.
struct dialog_zastepczy {
  QWidget* parent;
  // The proposed text fills both the name and the description, and the user may change either. The
  // fields are read after exec returns, while the dialog still exists on the stack.
  std::optional<opis_dokumentu> operator()(std::string_view proposed) const {
    Tdo_operatu_dlg dlg(parent);
    dlg.ed_naz->setText(QString::fromStdString(std::string(proposed)));
    dlg.ed_opis->setPlainText(QString::fromStdString(std::string(proposed)));
    dlg.exec();
    if (!dlg.ok) return std::nullopt;
    return opis_dokumentu{dlg.ed_naz->text().toStdString(), dlg.ed_opis->toPlainText().toStdString()};
  }
};
struct sort_zastepczy {
  kit::db::store* db;
  std::optional<double> operator()() const { return dok_operatu_ostatni_sort(*db); }
};
struct zapis_zastepczy {
  kit::db::store* db;
  int64_t operator()(std::string_view f, std::string_view n, std::string_view o, double s, std::string_view t) const {
    return dok_operatu_zapisz(*db, f, n, o, s, t);
  }
};

// target<T>() is non-null only when the function holds exactly a T. An empty slot or an earlier
// binding of the same type is therefore replaced, and a callable of any other type is kept.
template <class F, class T>
void zastap(std::function<F>& fn, T nowa) {
  if (!fn || fn.template target<T>()) fn = nowa;
}

}  // namespace

// A null db returns before anything is touched, so earlier bindings stay. A foreign zapisz_plik
// keeps the whole set as it is. Otherwise each slot is judged alone: a foreign dialog remains
// while the sort and the storing are bound to db.
void zapewnij_uslugi_operatu(QWidget* parent, kit::db::store* db) {
  auto& u = uslugi_operatu();
  if (!db) return;
  // The documentation frame's own services stay.
  if (u.zapisz_plik && !u.zapisz_plik.target<zapis_zastepczy>()) return;
  zastap(u.dialog, dialog_zastepczy{parent});
  zastap(u.ostatni_sort, sort_zastepczy{db});
  zastap(u.zapisz_plik, zapis_zastepczy{db});
}

}  // namespace dira
