/*
 * Connects the documents subsystem to the main window by filling structs of callbacks with Qt
 * dialogs, session data and functions lent by the shell, then handing them to frames that are
 * registered by name. dodaj_ramke_dokumentow declares the panel, builds its frame around a shared
 * context, hooks it to the map, adds the survey works' frame and installs the PDF editing hook, in
 * that order. The context's database pointer is set when a store is opened and cleared on closing,
 * so callbacks that use it test it first. The menu command for legal acts is added separately and
 * needs none of this.
 */
#include "documents/ui/ramka_dokumentow.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QAbstractButton>
#include <QPushButton>
#include <QMessageBox>
#include <QUrl>

#include "common/session.h"
#include "common/ui/dialog_zapisu.h"
#include "common/ui/edycja_pdf.h"
#include "common/ui/kontekst_panelu.h"
#include "common/ui/rejestr_ramek.h"
#include "documents/ui/dokument_edit_dlg.h"
#include "documents/ui/dokumenty_frame.h"
#include "documents/ui/pdf_edit_dlg.h"
#include "documents/akty_prawne.h"
#include "documents/ui/geo_doc_dlg.h"
#include "documents/ui/prace_frame.h"
#include "kit/db/rest.h"
#include "model/opcje.h"
#include "kit/io/process.h"
#include "map_service/droga_klikniecia.h"
#include "map_service/mapa_listy.h"
#include "map_service/usluga_mapy.h"

namespace dira {

namespace {

// The panel on the map's click road: the clicked object's documents while the panel is shown.
class dokumenty_na_mapie : public QObject, public panel_dokumentow_klik {
 public:
  // The map's QObject is the parent, so this adapter is deleted with the map and needs no other
  // owner. The constructor puts it into the map's slot for the documents panel.
  dokumenty_na_mapie(usluga_mapy* mapa, Tdokumenty_frame* f) : QObject(mapa->obiekt_mapy()), m_panele(mapa->panele()), m_f(f) {
    m_panele.dokumenty = this;
  }
  ~dokumenty_na_mapie() override {
    // The slot is cleared only while it still points here; if another adapter has taken it since,
    // that one must stay connected.
    if (m_panele.dokumenty == this) m_panele.dokumenty = nullptr;
  }
  bool widoczny() const override { return m_f->isVisible(); }
  void zaladuj(int64_t id) override { m_f->zaladuj(id, 0); }

 private:
  // A reference to the map's own set of panels, not a copy, so that writing the slot reaches the
  // map.
  panele_klikniecia& m_panele;
  Tdokumenty_frame* m_f;
};

}  // namespace

namespace {

// The tab "Prace" (declared by the window): the account's survey works.
void dodaj_ramke_prac(rejestr_ramek& ramki, QWidget* okno, const std::filesystem::path& dir_user,
                      uslugi_powloki_prac powloka) {
  auto rozmowa = rozmowa_programu(okno);
  Tprace_frame::uslugi u;
  u.prace.opcje = &opcje_sesji();
  u.prace.opcje_ini = dir_user / "opcje.ini";
  u.prace.toast = rozmowa.toast;
  u.prace.wykonaj = rozmowa.wykonaj;
  u.prace.slownik = powloka.slownik;
  u.prace.slownik_wybor = powloka.slownik_wybor;
  u.prace.wybierz_polozenie = powloka.wybierz_polozenie;
  // The client is read from the session at the moment of use: a pointer taken here would miss a
  // sign-in that comes later.
  u.klient = [] { return session().db_srv; };
  u.projekt_otwarty = powloka.projekt_otwarty;
  u.pytanie = rozmowa.pytanie;
  u.ostrzezenie = [okno](const QString& t) { QMessageBox::warning(okno, "DIRA.k5", t); };
  u.pytanie_usun = [okno](const QString& t) {
    QMessageBox m(QMessageBox::Question, "DIRA.k5", t, QMessageBox::NoButton, okno);
    QAbstractButton* tak = m.addButton("Tak", QMessageBox::YesRole);
    QAbstractButton* plik = m.addButton("Usuń też plik", QMessageBox::NoRole);
    m.addButton("Anuluj", QMessageBox::RejectRole);
    m.exec();
    // The answer is told by the button pressed: "Tak" gives 1, "Usuń też plik" gives 2, and
    // "Anuluj" or closing the box falls through to 0.
    return m.clickedButton() == tak ? 1 : m.clickedButton() == plik ? 2 : 0;
  };
  u.wybierz_pliki = [okno] {
    return QFileDialog::getOpenFileNames(okno, "Dodaj", {},
                                         filtr_qt("Wszystkie pliki|*.*|Pliki doc|*.doc;*.docx|Pliki OpenOffice|*.odt|"
                                                  "Pliki XLS|*.xls;*.xlsx|Pliki PDF|*.pdf"));
  };
  // The copy goes where the surveyor says; the question about a file there is the tab's own.
  u.plik_zapisu = [okno](const QString& nazwa) {
    return QFileDialog::getSaveFileName(okno, "Pobierz", nazwa, "Wszystkie pliki (*)", nullptr,
                                        QFileDialog::DontConfirmOverwrite);
  };
  u.otworz_gml = powloka.otworz_gml;
  u.otworz_projekt = powloka.otworz_projekt;
  u.otworz_plik = [](const std::filesystem::path& plik) {
    // fromLocalFile keeps characters such as # or % as part of the file name instead of reading
    // them as URL syntax. The result goes back to the frame, which can tell that no program took
    // the file.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(plik.string())));
  };
  u.otworz_strone = [](const QString& adres) { QDesktopServices::openUrl(QUrl(adres)); };
  // Made without a parent: if the registry refuses the frame, nobody else owns it and it has to be
  // deleted here.
  auto* f = new Tprace_frame(std::move(u), dir_user);
  if (!ramki.dodaj({.nazwa = "fprace",
                    .panel = "tab_prace",
                    .widget = f,
                    .init = [f](kit::db::store&) { f->init(); },
                    .zamykanie = [f] { f->close_frame(); }})) {
    delete f;
    return;
  }
  // Called once directly as well, so the tab is set up before the registry runs the init callback
  // for a store.
  f->init();
}

}  // namespace

// Order matters here: the panel is declared before the frame that names it, and the works' frame
// and the PDF hook come after the documents' frame has been accepted.
Tdokumenty_frame* dodaj_ramke_dokumentow(rejestr_ramek& ramki, QWidget* okno, const std::filesystem::path& dir_user,
                                         uslugi_powloki_prac powloka) {
  // On the main tab, behind the spare panel of the extract's place.
  ramki.dodaj(panel_okna{.nazwa = "pnl_dokumenty",
                         .tytul = "Dokumenty",
                         .zakladka = "dock",
                         .miejsce = miejsce_panelu::karta,
                         .wzgledem = "pnl_test",
                         .w_widoku = true,
                         .tytul_w_widoku = "Dokumenty dołączone do obiektów na mapie",
                         .nazwa_w_widoku = "mnu_dokumenty",
                         .tylko_pelna = true});
  // The panel stays declared even in a window without frames; the works' tab and the PDF hook are
  // then not set up.
  if (ramki.bez_ramek()) return nullptr;
  // The lambdas below hold copies of this pointer, so the context lives as long as the callbacks
  // that use it.
  auto k = nowy_kontekst_panelu(okno, dir_user);
  k->ramki = &ramki;
  // The map is looked up by name at each call rather than kept, so callbacks cope with a map that
  // is not registered.
  auto mapa = [&ramki] { return ramki.znajdz<usluga_mapy>("fgis"); };
  Tdokumenty_frame::uslugi u;
  u.ostatni_obiekt = [mapa]() -> int64_t {
    auto* m = mapa();
    return m ? m->ostatni_obiekt() : 0;
  };
  // The object becomes the map's last one only after it was really shown; with no open database or
  // a failed display the answer is false and the last object is unchanged.
  u.pokaz_na_mapie = [mapa, k](int64_t id) {
    mapa_listy m(mapa);
    if (!k->db || !m.pokaz_obiekt(*k->db, id)) return false;
    m.ustaw_ostatni(id);
    return true;
  };
  u.wybierz_pliki = [okno] {
    return QFileDialog::getOpenFileNames(okno, "Dodaj dokument", {}, "Wszystkie pliki (*);;Pliki PDF (*.pdf)");
  };
  u.plik_zapisu = [okno](const QString& nazwa) { return plik_do_zapisu(okno, "Zapisz", nazwa, "Wszystkie pliki (*)"); };
  u.otworz = [](const std::filesystem::path& plik) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(plik.string())));
  };
  u.edytuj = [k, okno](const Tdokumenty_frame::uslugi::dane& d) -> std::optional<Tdokumenty_frame::uslugi::dane> {
    // The dialog starts from the present description and date; nullopt tells the frame that it was
    // cancelled, which differs from confirming unchanged values.
    Tdokument_edit_dlg dlg(d.opis, d.data, okno);
    k->wykonaj(dlg);
    if (!dlg.ok) return std::nullopt;
    return Tdokumenty_frame::uslugi::dane{dlg.opis(), dlg.data()};
  };
  // Without LibreOffice's soffice on the machine the path keeps its default value.
  if (const auto s = kit::io::find_program("soffice")) u.soffice = *s;
  auto* f = new Tdokumenty_frame(k, std::move(u));
  if (!ramki.dodaj({.nazwa = "fdok",
                    .panel = "pnl_dokumenty",
                    .widget = f,
                    .init =
                        [k, f](kit::db::store& db) {
                          // Set before init(), so the frame starts with the new store already in
                          // its context. The pointer is borrowed, not owned.
                          k->db = &db;
                          f->init();
                        },
                    .zamykanie =
                        [k, f] {
                          // close_frame() runs while the store is still in the context; then the
                          // pointer is dropped and init() runs again with no database.
                          f->close_frame();
                          k->db = nullptr;
                          f->init();
                        }})) {
    // A refused frame ends the whole setup: the works' tab is not added and edytuj_pdf is left as
    // it was.
    delete f;
    return nullptr;
  }
  f->init();
  // This lookup happens just once, so the map must already be registered for its clicks to reach
  // the panel. The map's object owns the adapter.
  if (auto* m = mapa()) new dokumenty_na_mapie(m, f);
  dodaj_ramke_prac(ramki, okno, dir_user, std::move(powloka));
  // The operat's "Edytuj PDF" opens the editor of this subsystem.
  edytuj_pdf = [k](QWidget* rodzic, const std::filesystem::path& plik) -> std::optional<std::filesystem::path> {
    // Built anew for each edit, so it carries the client and user of the present session.
    kontekst_stempli ks{.k = k.get(), .srv = session().db_srv, .user = session().main_user_id, .dir_user = k->dir_user};
    domyslne_pytania(ks, rodzic);
    Tpdf_edit_dlg d(ks, rodzic);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool wczytany = d.wczytaj(plik);
    // Restored before the failure message and before the editor opens, since the override cursor
    // covers the whole application.
    QApplication::restoreOverrideCursor();
    if (!wczytany) {
      k->informacja("Nie mogę otworzyć pliku PDF.");
      return std::nullopt;
    }
    k->wykonaj(d);
    std::error_code ec;
    // A path is returned only if the editor was confirmed and its result is on disk. With the
    // error code a file system error counts as no file instead of throwing.
    if (!d.ok || !std::filesystem::exists(d.wynik(), ec)) return std::nullopt;
    return d.wynik();
  };
  return f;
}

void dodaj_polecenia_dokumentow(rejestr_ramek& ramki, QWidget* okno, const std::filesystem::path& dir_user) {
  ramki.dodaj(polecenie{.menu = "Narzędzia",
                        .tytul = "Baza aktów prawnych",
                        .nazwa = "mnu_baza_akt",
                        .skrot = QKeySequence(Qt::Key_F3),
                        .wykonaj = [okno, dir_user] {
                          auto rozmowa = rozmowa_programu(okno);
                          Tgeo_doc_dlg::uslugi u;
                          // The settings are read again on every call, so a change in opcje.ini
                          // applies to the next connection. On failure the reason goes to blad and
                          // the result is nullptr.
                          u.polacz = [dir_user](std::string& blad) -> std::unique_ptr<kit::db::rest_client> {
                            auto k = polacz_z_baza_aktow(
                                czytaj_ustawienia_aktow(dir_user / "opcje.ini", dir_user / "sejf.key"));
                            if (!k) {
                              blad = k.error();
                              return nullptr;
                            }
                            return std::move(*k);
                          };
                          u.ostrzezenie = [okno](const QString& t) { QMessageBox::warning(okno, "DIRA.k5", t); };
                          u.toast = rozmowa.toast;
                          u.schowek = [](const QString& t) { QGuiApplication::clipboard()->setText(t); };
                          u.otworz_strone = [](const QString& a) { QDesktopServices::openUrl(QUrl(a)); };
                          // The favourites are the surveyor's own, in the per-user folder.
                          Tgeo_doc_dlg d(std::move(u), dir_user, okno);
                          // Modal, so the dialog can live on the stack; it is destroyed together
                          // with its services when the command ends.
                          d.exec();
                        }});
}

}  // namespace dira
