/*
 * Shows the operat's documents of the open project in a grid with a PDF preview, and adds,
 * describes, reorders, deletes and exports them. Toolbar actions take their document ids from the
 * grid, change the project database, and then read the table again through zaladuj_operat(), which
 * puts the focus back and refreshes the preview. A focus change in the grid loads the PDF too,
 * except while the busy flag is up during a reload or closing. File and description prompts go
 * through function members set in the constructor.
 */
#include "correspondence/ui/operat_frame.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

#include "correspondence/operat.h"
#include "kit/db/store.h"
#include "kit/io/ini.h"
#include "kit/json/iso8601.h"
#include "kit/pdf/pdf.h"
#include "kit/pdf/ui/pdf_view.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/table_model.h"
#include "kit/ui/tool_bar.h"
#include "common/ui/edycja_pdf.h"
#include "common/ui/kontekst_panelu.h"

namespace dira {

namespace {

constexpr const char* msg_brak_zaznaczonych = "Brak zaznaczonych dokumentów!";


// Column names have to match fields of the table. `rozmiar_kb` and `data_dodania` do not come from
// the reading itself: zaladuj_operat() adds and fills them after each successful read.
uklad_panelu uklad_operatu() {
  return {.nazwa = "foperat",
          .nazwa_siatki = "view_operat",
          .klucz = "",
          .kolumny = {{.pole = "nazwa", .tytul = "Nazwa dokumentu", .szerokosc = 200},
                      {.pole = "opis", .tytul = "Opis dokumentu (do spisu treści)", .szerokosc = 260},
                      {.pole = "data_dodania", .tytul = "Data dodania"},
                      {.pole = "rozmiar_kb", .tytul = "Rozmiar w KB"},
                      {.pole = "id", .widoczna = false, .w_siatce = false},
                      {.pole = "sort", .tytul = "Sortowanie", .widoczna = false, .w_siatce = false}},
          .odstep = -1,
          .podglad = true};
}

}  // namespace

// `k` is moved into `m_k`, so the body and the handlers use only `m_k`. Its `db` can be null when
// no project is open, which is why the actions test it each time.
Toperat_frame::Toperat_frame(std::shared_ptr<kontekst_panelu> k, QWidget* parent)
    : panel_rejestru(uklad_operatu(), parent), toperat(tabela()), m_k(std::move(k)) {
  pasek()->setToolButtonStyle(Qt::ToolButtonTextOnly);
  dodaj({.menu = "Dodaj", .tytul = "Plik PDF", .wykonaj = [this] { mnu_dodClick(); }});
  zaladuj_menu_dod();
  dodaj({.tytul = "Edytuj", .wykonaj = [this] { mnu_editClick(); }});
  dodaj({.tytul = "Edytuj treść", .nazwa = "mnu_tresc", .wykonaj = [this] { mnu_trescClick(); }})
      ->setToolTip("Edytuj treść dokumentu utworzonego z szablonu");
  dodaj({.tytul = "Usuń", .wykonaj = [this] { mnu_delClick(); }});
  dodaj({.menu = "Zapisz",
         .tytul = "Jako nazwy pliku użyj wartości z kolumny \"Nazwa dokumentu\"",
         .wykonaj = [this] { zapisz_do_pliku(true); }});
  dodaj({.menu = "Zapisz",
         .tytul = "Jako nazwy pliku użyj wartości z kolumny \"Opis dokumentu\"",
         .wykonaj = [this] { zapisz_do_pliku(false); }});
  akcja_menu(menu("Zapisz"))->setToolTip("Zapisz zaznaczone dokumenty do pliku(ów) na dysku");
  separator();
  dodaj({.tytul = "Utwórz zbiorczy PDF", .nazwa = "mnu_pokaz", .wykonaj = [this] { mnu_pokazClick(); }})
      ->setToolTip("Utwórz jeden plik PDF z dokumentów operatu (ponumerowany, ze spisem treści)");
  dodaj({.tytul = "Ustawienia", .nazwa = "mnu_opcje", .wykonaj = [this] { mnu_opcjeClick(); }})
      ->setToolTip("Ustawienia generowania operatu");
  dodaj({.tytul = "Otwórz PDF", .nazwa = "mnu_preview", .wykonaj = [this] { mnu_previewClick(); }});
  dodaj({.tytul = "Drukuj", .nazwa = "mnu_pdf_druk", .wykonaj = [this] { mnu_pdf_drukClick(); }})
      ->setToolTip("Drukuj dokument");
  // The condition reads `edytuj_pdf` each time it is asked, so the editor may be installed after
  // this frame is built.
  dodaj({.tytul = "Edytuj PDF",
         .nazwa = "mnu_operat_edit",
         .wykonaj = [this] { mnu_operat_editClick(); },
         .dostepne = [] { return static_cast<bool>(edytuj_pdf); }});
  separator();
  dodaj({.tytul = "Połącz", .nazwa = "mnu_merge", .wykonaj = [this] { mnu_mergeClick(); }})
      ->setToolTip("Połącz zaznaczone dokumenty w jeden PDF");
  dodaj({.tytul = "Obróć", .nazwa = "mnu_rotate", .wykonaj = [this] { mnu_rotateClick(); }})
      ->setToolTip("Obróć stronę w dokumencie PDF");
  separator();
  dodaj({.tytul = "▲", .wykonaj = [this] { przesun(-1); }})->setToolTip("Przesuń w górę");
  dodaj({.tytul = "▼", .wykonaj = [this] { przesun(+1); }})->setToolTip("Przesuń w dół");

  splitter = rozdzielacz();
  m_miejsce_podgladu = miejsce_podgladu();
  view_operat = siatka();
  // The user arranges the rows by the arrows and by dragging, and a sort by a header click would
  // cut across that order.
  view_operat->view()->setSortingEnabled(false);
  view_operat->view()->setWordWrap(true);
  view_operat->set_footer({{"nazwa", kit::ui::summary_kind::count, "Liczba dokumentów: %1"},
                           {"rozmiar_kb", kit::ui::summary_kind::sum, "%1", 3}});
  view_operat->set_row_drag(true);
  // Both rows are turned into keys before anything is written, because the reload makes row
  // numbers stale. The table is read again only when the move was made, with the focus on the
  // dragged document.
  connect(view_operat, &kit::ui::grid_view::row_dropped, this, [this](int z, int cel) {
    if (!m_k->db) return;
    const int64_t id = view_operat->key_of(z);
    if (upusc_dokument(*m_k->db, id, view_operat->key_of(cel))) zaladuj_operat(id);
  });
  connect(view_operat, &kit::ui::grid_view::focused_row_changed, this, [this] { zaladuj_pdf(); });
  connect(view_operat, &kit::ui::grid_view::row_double_clicked, this, [this] { mnu_editClick(); });

  wybierz_pliki = [this] { return QFileDialog::getOpenFileNames(this, "Dodaj", {}, "Pliki PDF (*.pdf)"); };
  // Returns an empty string when cancelled, which zapisz_do_pliku() takes as "do not save". A name
  // typed without an extension gets "pdf".
  plik_pdf_zapisu = [this](const QString& proponowana) {
    QFileDialog d(this, {}, {}, "Pliki PDF (*.pdf);;Wszystkie pliki (*.*)");
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setDefaultSuffix("pdf");
    d.selectFile(proponowana);
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().front() : QString();
  };
  wybierz_katalog = [this] { return QFileDialog::getExistingDirectory(this, "Wybierz folder"); };
  domyslne_polecenia_pdf();
  edytuj_opis = [this](const QString& opis) -> std::optional<QString> { return edycja_dokumentu(opis); };
}

Toperat_frame::~Toperat_frame() = default;

// Creates the viewer at first use; `m_pdf` is null until then. Code that only wants to empty the
// preview tests `m_pdf` instead of calling this, so that it does not create a viewer just to clear
// it. The place for the preview must already have a layout.
kit::pdf::pdf_view* Toperat_frame::cxpdf_1() {
  if (!m_pdf) {
    m_pdf = new kit::pdf::pdf_view(m_miejsce_podgladu);
    m_miejsce_podgladu->layout()->addWidget(m_pdf);
  }
  return m_pdf;
}

// The splitter can be set only when the tab has its real width, so this waits for a showing wider
// than 200 pixels and does it once; later showings leave the user's position alone.
void Toperat_frame::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!m_szerokosc_ustawiona && width() > 200) {
    // The grid's width as the user left it ([Split] operat of opcje.ini), else half the tab.
    m_szerokosc_ustawiona = true;
    int w = kit::io::ini_file::load(m_k->dir_user / "opcje.ini").read_int("Split", "operat", 0);
    // Either side keeps at least 100 pixels: in a tab 1000 wide a stored 400 is used, while 950,
    // or 0 for a missing entry, gives 500.
    if (w < 100 || w > width() - 100) w = width() / 2;
    splitter->setSizes({w, width() - w});
  }
  // zaladuj_pdf() does nothing while the tab is hidden, so a document focused in the meantime gets
  // loaded here.
  zaladuj_pdf();
}

void Toperat_frame::init() {
  if (m_k->db) zaladuj_operat(0);
  else {
    toperat.close();
    if (m_pdf) m_pdf->clear();
  }
}

// The busy flag keeps focus changes caused by closing the table from loading a PDF.
void Toperat_frame::close_frame() {
  m_zajety = true;
  // A width never set in showEvent() is not the user's, so it must not overwrite the stored one.
  // The file is loaded again before the write to keep its other entries. A grid collapsed to 0 is
  // stored as 0 and comes back as half the tab.
  if (m_szerokosc_ustawiona) {
    auto ini = kit::io::ini_file::load(m_k->dir_user / "opcje.ini");
    ini.write("Split", "operat", std::to_string(splitter->sizes().value(0)));
    ini.save(m_k->dir_user / "opcje.ini");
  }
  toperat.close();
  if (m_pdf) m_pdf->clear();
  m_zajety = false;
}

// Reads the table again and focuses document `ii`, or with 0 the one focused so far. The busy flag
// covers the whole reload, so the passing focus changes load nothing and the preview is loaded
// once at the end.
void Toperat_frame::zaladuj_operat(int64_t ii) {
  if (!m_k->db) return;
  m_zajety = true;
  // The focused key has to be taken before wczytaj_operat() replaces the rows.
  const int64_t id = ii > 0 ? ii : view_operat->focused_key();
  if (wczytaj_operat(*m_k->db, toperat)) {
    // The size in KB the grid shows and sums beside the stored bytes.
    toperat.disable_controls();
    toperat.add_field({"rozmiar_kb", kit::mem::ftype::float64, 0});
    toperat.add_field({"data_dodania", kit::mem::ftype::text, 10});
    for (bool ok = toperat.first(); ok && !toperat.eof(); ok = toperat.next()) {
      // Rounded to three decimals: 1536 bytes give 1.5, and 1000 bytes give 0.9765625, shown as
      // 0.977.
      toperat.set("rozmiar_kb", std::round(static_cast<double>(toperat.as_int("rozmiar")) / 1024.0 * 1000) / 1000);
      // The day as surveyors write it: dd.mm.yyyy.
      const kit::value data = toperat.get("data");
      // A value that is no date, or one whose day number is 100 or less, leaves the column
      // unfilled instead of showing a meaningless day.
      if (const auto* d = std::get_if<kit::date_time>(&data); d && d->days > 100) {
        const std::string iso = kit::json::format_iso8601(*d, kit::json::iso_form::date);
        // The ISO text is cut by position: 2024-03-07 becomes 07.03.2024.
        toperat.set("data_dodania", iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4));
      }
      toperat.post();
    }
    toperat.enable_controls();
  }
  // A document that is gone, for instance just deleted, cannot be located, and the focus falls to
  // the first row.
  if (id <= 0 || !view_operat->locate_key(id)) view_operat->focus_display_row(0);
  // Must come before zaladuj_pdf(), which returns at once while the flag is up.
  m_zajety = false;
  zaladuj_pdf();
}

// Loads the focused document into the preview. Hidden tabs are skipped to spare reading the blob;
// showEvent() makes up for it.
void Toperat_frame::zaladuj_pdf() {
  if (m_zajety || !isVisible()) return;
  // Cleared before the checks below, so a missing or empty document leaves a blank preview and not
  // the previous one.
  cxpdf_1()->clear();
  const int64_t id = view_operat->focused_key();
  if (!m_k->db || id <= 0) return;
  const auto b = m_k->db->retrieve_blob("Dok", id, "Dok");
  if (!b || b->empty()) return;
  // QByteArray copies the bytes here, so the viewer does not depend on `b`, which ends with this
  // method.
  cxpdf_1()->load(QByteArray(reinterpret_cast<const char*>(b->data()), static_cast<qsizetype>(b->size())));
}

// Gives the new document's id, or 0 when nothing was stored. Failures are reported here, with a
// separate message for a file that could not be read, so the caller only tests for 0.
int64_t Toperat_frame::zapisz_plik(const QString& fn, const QString& naz, const QString& opis, double sort,
                                   const QString& tag) {
  if (!m_k->db) return 0;
  const auto w = zapisz_plik_operatu(*m_k->db, fn.toStdString(), naz.toStdString(), opis.toStdString(), sort,
                                     tag.toStdString());
  if (w) return *w;
  m_k->informacja(w.error() == blad_operatu::plik ? msg_plik_operatu_zajety : msg_dokument_operatu_niezapisany);
  return 0;
}

// Adds the chosen PDFs one by one; a refused or failed file does not stop the rest. A temporary
// project, known by "beznazwy" in its file name, brings a warning only, and the adding goes on.
void Toperat_frame::mnu_dodClick() {
  if (!m_k->db) {
    m_k->informacja(
        "Brak projektu - dodawanie plików możliwe jest dopiero po założeniu projektu (Plik->Nowy) lub po otwarciu "
        "istniejącego projektu");
    return;
  }
  // The project of "Otwórz plik GML bez zakładania projektu" is overwritten by the next import.
  if (m_k->db->db().file().filename().string().find("beznazwy") != std::string::npos)
    m_k->informacja(
        "Próbujesz dodać plik do projektu tymczasowego założonego opcją \"Otwórz plik GML bez zakładania projektu\". "
        "Ponieważ tymczasowe projekty są nadpisywane przy kolejnym imporcie, to utracisz dane na zakładce \"Operat\". "
        "Użyj opcji \"Plik->Nowy\".");
  const QStringList pliki = wybierz_pliki();
  if (pliki.isEmpty()) return;
  // The step back by 10 is undone before the first file: if the next free value is 30, accepted
  // files get 30, 40, 50. A file refused by the inspection takes no number, as the increase comes
  // after it.
  double sort = nastepny_sort_operatu(*m_k->db) - 10;
  int64_t ostatni = 0;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // A file the inspection finds merely unreadable is not refused here but goes on to
  // zapisz_plik(), which reports its own failure.
  for (const auto& p : pliki) {
    // A PDF built to exhaust the machine (a page inflating to gigabytes, a page listed
    // half a million times) never enters the operat.
    if (const auto odmowa = kit::pdf::inspect(p.toStdString()); odmowa && odmowa.why != kit::pdf::refusal::unreadable) {
      // The message needs a normal cursor. Override cursors stack, so each restore is paired with
      // a new set, and the one after the loop still finds its match.
      QApplication::restoreOverrideCursor();
      m_k->informacja(QString::fromStdString(kit::pdf::message(odmowa)));
      QApplication::setOverrideCursor(Qt::WaitCursor);
      continue;
    }
    sort += 10;
    const QString nazwa = QFileInfo(p).fileName();
    // The description is the name without its last four characters, "mapa.pdf" giving "mapa".
    // `ostatni` keeps the last id really stored; if it stays 0, the reload keeps the current
    // focus.
    if (const int64_t id = zapisz_plik(p, nazwa, nazwa.left(nazwa.size() - 4), sort, {})) ostatni = id;
  }
  QApplication::restoreOverrideCursor();
  zaladuj_operat(ostatni);
}

void Toperat_frame::mnu_delClick() {
  if (!m_k->db || !toperat.active() || toperat.record_count() == 0) return;
  // The keys are taken before the question, so the count shown and the documents deleted are the
  // same set.
  const auto ids = view_operat->selected_keys();
  if (ids.empty()) {
    m_k->toast(msg_brak_zaznaczonych);
    return;
  }
  if (!m_k->pytanie(QString("Na pewno usunąć dokumenty (%1 szt.)?").arg(ids.size()))) return;
  if (!usun_dokumenty(*m_k->db, ids)) m_k->informacja("Nie udało się usunąć dokumentów z projektu.");
  // The marks are dropped before the reload, as they may refer to documents that no longer exist;
  // this happens after a failed deletion too.
  view_operat->clear_marks();
  zaladuj_operat(0);
}

// Edits the description of the focused document only, regardless of marked rows. The focused row
// serves directly as the record index in `toperat`.
void Toperat_frame::mnu_editClick() {
  if (!m_k->db || !toperat.active() || toperat.record_count() == 0) return;
  const int64_t id = view_operat->focused_key();
  const int r = view_operat->focused_row();
  if (id <= 0 || r < 0) return;
  const auto opis = edytuj_opis(QString::fromStdString(kit::to_text(toperat.cell(r, toperat.find_field("opis")))));
  // No value means the edit was cancelled; an accepted empty text is a value and is stored.
  if (!opis) return;
  if (!m_k->db->update_field("Dok", id, "Opis", opis->toStdString())) {
    m_k->informacja("Nie udało się zapisać opisu dokumentu.");
    return;
  }
  zaladuj_operat(id);
}

// `kierunek` is -1 for up and +1 for down. The reload focuses the same document, so repeated
// clicks carry it further.
void Toperat_frame::przesun(int kierunek) {
  const int64_t id = view_operat->focused_key();
  if (!m_k->db || id <= 0) return;
  if (przesun_dokument(*m_k->db, id, kierunek)) zaladuj_operat(id);
}

// Saves the marked documents, named after the "nazwa" or the "opis" column. One document gets a
// save dialog with the name proposed; several get only a folder, and their names come from the
// column without asking.
void Toperat_frame::zapisz_do_pliku(bool uzyj_nazwy) {
  if (!m_k->db || !toperat.active() || toperat.record_count() == 0) return;
  const auto ids = view_operat->selected_keys(kit::ui::selection_order::display);
  if (ids.empty()) {
    m_k->toast(msg_brak_zaznaczonych);
    return;
  }
  // Takes the text the grid shows and lets nazwa_pliku_dokumentu() make a file name of it, since a
  // description is free text.
  auto nazwa = [&](int64_t id) {
    const int r = view_operat->row_of(id);
    return QString::fromStdString(nazwa_pliku_dokumentu(view_operat->display_text(r, uzyj_nazwy ? "nazwa" : "opis").toStdString()));
  };
  // Each failure is reported for its own file and returns normally, so the loop below goes on with
  // the remaining documents.
  auto zapisz = [&](int64_t id, const QString& plik) {
    if (!zapisz_dokument_do_pliku(*m_k->db, id, plik.toStdString()))
      m_k->informacja("Wystąpił problem z zapisem pliku \"" + QFileInfo(plik).fileName() +
                      "\". Być może plik o podanej nazwie jest otwarty.");
  };
  if (ids.size() == 1) {
    const QString plik = plik_pdf_zapisu(nazwa(ids[0]));
    if (!plik.isEmpty()) zapisz(ids[0], plik);
    return;
  }
  const QString katalog = wybierz_katalog();
  // An empty path means the folder choice was cancelled; going on would build paths from the root,
  // such as "/mapa.pdf".
  if (katalog.isEmpty()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  for (const int64_t id : ids) zapisz(id, katalog + "/" + nazwa(id));
  QApplication::restoreOverrideCursor();
}

}  // namespace dira
