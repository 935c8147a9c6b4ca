/*
 * Runs three imports from a text file through one dialog class, whose wording comes from a table
 * indexed by the kind of import. A menu item looks up the open project, asks for the file and
 * builds the dialog; it sets the file name and the reload callback before exec, because the OK
 * handler reads both. The handler loads the file, passes its parsed lines and the options to
 * importuj_txt, then reports through the callback, a toast and, if needed, a message. A failure
 * leaves the dialog open for another try.
 */
#include "exchange/ui/import_txt_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/katalogi.h"
#include "common/session.h"
#include "common/ui/rejestr_ramek.h"
#include "exchange/opcje_wpisy.h"
#include "kit/io/files.h"
#include "kit/json/iso8601.h"
#include "map_service/usluga_mapy.h"
#include "model/opcje.h"
#include "model/rekordy.h"

namespace dira {

namespace {

// The texts of one kind of import. Two of them are object names, nazwa for the dialog and menu for
// the menu action; the others are shown to the user and hold UTF-8, so they are converted with
// fromUtf8.
struct opis_importu {
  const char* nazwa;
  const char* tytul;
  const char* menu;
  const char* polecenie;
  const char* tekst;
};

// The row is picked by the numeric value of the enum, so the rows must stay in the order of
// import_txt, with kw at 0. A new kind needs its own row here, or the lookup reads past the array.
const opis_importu& dane_importu(import_txt r) {
  static const opis_importu opisy[] = {
      {"import_kw_dlg", "Import numerów KW", "mnu_imp_kw", "Importuj numery KW z pliku tekstowego",
       "Opcja importu oczekuje, że w pliku tekstowym są dane w postaci: idDzialki;numerKW\r\n"
       "Każda działka w oddzielnym wierszu np.:\r\n123456_1.0001.100/1;WR1O/000123456/1\r\n"
       "123456_1.0001.100/2;WR1O/000456789/1\r\n..."},
      {"import_idd_dlg", "Import identyfikatorów działek", "mnu_dane_imp_idd",
       "Zmień identyfikatory działek na podstawie danych z pliku tekstowego",
       "Opcja importu oczekuje, że w pliku tekstowym są dane w postaci: \r\nidDzialki_dotychczasowy;idDzialki_nowy\r\n"
       "Każda działka w oddzielnym wierszu np.:\r\n123456_1.0001.100/1;123456_1.0001.1\r\n"
       "123456_1.0001.100/2;123456_1.0001.2\r\n..."},
      {"import_idb_dlg", "Import identyfikatorów budynków", "mnu_dane_imp_idb",
       "Zmień identyfikatory budynków na podstawie danych z pliku tekstowego",
       "Opcja importu oczekuje, że w pliku tekstowym są dane w postaci: \r\nidBudynku_dotychczasowy;idBudynku_nowy\r\n"
       "Każdy budynek w oddzielnym wierszu np.:\r\n123456_1.0001.100_BUD;123456_1.0001.1_BUD\r\n"
       "123456_1.0001.101_BUD;123456_1.0001.2_BUD\r\n..."},
  };
  return opisy[static_cast<int>(r)];
}

/// "Operacje na danych" of "Narzędzia", where the register subsystem put it; made at the menu's
/// end without it.
QMenu* menu_operacji(rejestr_ramek& ramki) {
  // Without the parent menu there is nowhere to put the items; the null result makes
  // dodaj_importy_txt add none of them.
  QMenu* narzedzia = ramki.menu(QString::fromUtf8("Narzędzia"));
  if (!narzedzia) return nullptr;
  // The submenu is recognised by its object name, so a submenu made earlier is reused instead of a
  // second one being added with the same title.
  if (auto* m = narzedzia->findChild<QMenu*>("mnu_op_dane")) return m;
  auto* m = narzedzia->addMenu(QStringLiteral("Operacje na danych"));
  m->setObjectName("mnu_op_dane");
  return m;
}

}  // namespace

// Builds the dialog for one kind. The two check boxes exist for the KW import alone; for the other
// kinds their pointers stay null, which BitBtn1Click relies on.
Timport_txt_dlg::Timport_txt_dlg(import_txt rodzaj, kit::db::store& db, QWidget* parent)
    : QDialog(parent), m_rodzaj(rodzaj), m_db(db) {
  const auto& o = dane_importu(rodzaj);
  setObjectName(o.nazwa);
  setWindowTitle(QString::fromUtf8(o.tytul));
  auto* uklad = new QVBoxLayout(this);
  opis = new QLabel(QString::fromUtf8(o.tekst).replace("\r\n", "\n"), this);
  uklad->addWidget(opis);
  if (rodzaj == import_txt::kw) {
    cx_old = new QCheckBox(
        QString::fromUtf8("jeśli do działki był już przypisany numer KW, to przenieś go do pola \"numerKWzGML\""), this);
    cx_old->setObjectName("cx_old");
    cx_old->setChecked(opcje_sesji().czytaj(opc::imp_kw_old));
    cx_arch = new QCheckBox(QString::fromUtf8("twórz nowe wersje obiektów (dotychczasowe przenieś do archiwum)"), this);
    cx_arch->setObjectName("cx_arch");
    // Unlike cx_old, this choice is not remembered between runs: it starts checked each time.
    cx_arch->setChecked(true);
    uklad->addWidget(cx_old);
    uklad->addWidget(cx_arch);
  }
  auto* przyciski = new QDialogButtonBox(this);
  auto* ok = przyciski->addButton("OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("BitBtn1");
  przyciski->addButton("Anuluj", QDialogButtonBox::RejectRole)->setObjectName("BitBtn2");
  // Connected to the button's click and not to the box's accepted signal, so OK does not close the
  // dialog by itself; BitBtn1Click calls accept once the import has succeeded.
  connect(ok, &QPushButton::clicked, this, &Timport_txt_dlg::BitBtn1Click);
  connect(przyciski, &QDialogButtonBox::rejected, this, &QDialog::reject);
  uklad->addWidget(przyciski);
  // The default way to show a message. It is a plain member, so it can be replaced after
  // construction.
  komunikat = [this](const QString& t) { QMessageBox::information(this, windowTitle(), t); };
}

// The early returns leave the dialog open without a message. The error_code overload of exists is
// used so that a file system error gives false instead of an exception.
void Timport_txt_dlg::BitBtn1Click() {
  std::error_code ec;
  if (!std::filesystem::exists(filename, ec) || !plik_dostepny(filename)) return;
  // Stored before the file is read, so the choice is remembered even when the import then fails.
  if (cx_old) opcje_sesji().ustaw(opc::imp_kw_old, cx_old->isChecked());
  const auto bajty = kit::io::read_file_bytes(filename);
  if (!bajty) return;
  opcje_importu_txt o;
  o.schemat = &kodek(session());
  o.lokalnie = session().lokalnie;
  // Null boxes fall to fixed values: for parcel or building identifiers stary_kw is false and
  // archiwum is true, while for KW both follow the boxes.
  o.stary_kw = cx_old && cx_old->isChecked();
  o.archiwum = !cx_arch || cx_arch->isChecked();
  o.stempel = kit::json::format_iso8601(kit::json::now_local());
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto w = importuj_txt(m_db, m_rodzaj, wiersze_importu_txt(std::as_bytes(std::span(bajty->data(), bajty->size()))), o);
  // The wait cursor goes before any message box can open, on success and on failure alike.
  QApplication::restoreOverrideCursor();
  if (!w) {
    komunikat(QString::fromStdString(w.error().text));
    return;
  }
  // The lists are reloaded first, so they already show the new values while the message about
  // missing keys is open.
  if (po_imporcie) po_imporcie(*w);
  toast(msg_importu_txt(w->zmienione));
  if (const std::string b = msg_brakujacych_txt(m_rodzaj, w->brakujace); !b.empty()) komunikat(QString::fromStdString(b));
  accept();
}

// The actions keep a reference to ramki, so the registry must outlive the menu. The menu is the
// context of each connection, which therefore ends with it.
void dodaj_importy_txt(rejestr_ramek& ramki, QWidget* okno, const QString& tytul) {
  QMenu* dane = menu_operacji(ramki);
  if (!dane) return;
  for (const auto r : {import_txt::kw, import_txt::id_dzialek, import_txt::id_budynkow}) {
    auto* a = dane->addAction(QString::fromUtf8(dane_importu(r).polecenie));
    a->setObjectName(dane_importu(r).menu);
    QObject::connect(a, &QAction::triggered, dane, [&ramki, okno, tytul, r] {
      // Read at each click and not when the menu is built, since the open project may have changed
      // in between.
      auto* db = session().Database;
      if (!db) {
        QMessageBox::information(okno, tytul,
                                 QString::fromUtf8("Brak projektu - załóż projekt (Plik->Nowy) lub otwórz projekt istniejący."));
        return;
      }
      const QString plik = QFileDialog::getOpenFileName(okno, QString::fromUtf8(dane_importu(r).tytul), {},
                                                        "Pliki tekstowe TXT, CSV (*.txt *.csv);;Wszystkie pliki (*.*)");
      if (plik.isEmpty()) return;
      Timport_txt_dlg dlg(r, *db, okno);
      dlg.filename = plik.toStdString();
      dlg.po_imporcie = [&ramki, r, db](const wynik_importu_obiektow&) {
        // The lists and the labels show the new values.
        if (r != import_txt::id_budynkow) ramki.init("fdzialki", *db);
        // The two tests overlap: a KW import reloads both fdzialki and fbud, parcel identifiers
        // reload fdzialki alone, and building identifiers fbud alone.
        if (r != import_txt::id_dzialek) ramki.init("fbud", *db);
        // The map is touched after a change of parcel identifiers only, and only if the fgis frame
        // is registered.
        if (r == import_txt::id_dzialek)
          if (auto* mapa = ramki.znajdz<usluga_mapy>("fgis")) {
            mapa->refresh_layer("Etykieta", 0);
            mapa->wczytaj_styl("Dira", "Etykieta");
          }
      };
      dlg.exec();
    });
  }
}

}  // namespace dira
