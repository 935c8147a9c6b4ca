/*
 * Lists the documents attached to one map object, or those of the whole project, and shows the
 * focused one in a preview beside the list. Data enters through zaladuj, which fills the table,
 * adds readable dates and then calls zaladuj_podglad; moving the focus in the grid calls that
 * preview step directly. The bar's commands start from biezacy(), the focused document's id, and
 * those that change a document call zaladuj again. last_loaded remembers whose list was read last,
 * so that an unchanged selection is not read twice, and m_ladowanie holds back the costly previews
 * while the table refills. init and close_frame read and write the preview's switch and width in
 * opcje.ini.
 */
#include "documents/ui/dokumenty_frame.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <system_error>

#include "common/ui/kontekst_panelu.h"
#include "documents/dokumenty.h"
#include "kit/db/store.h"
#include "kit/gis/map.h"
#include "kit/gis/sources.h"
#include "kit/gis/ui/viewer.h"
#include "kit/io/ini.h"
#include "kit/json/iso8601.h"
#include "kit/pdf/ui/pdf_view.h"
#include "kit/ui/grid_view.h"

namespace dira {

namespace fs = std::filesystem;

namespace {

// data_t and data_dok_t are text fields that zaladuj adds after the query; renaming them here
// means renaming them there too. The id column is hidden and kept out of the column chooser.
uklad_panelu uklad_dokumentow() {
  return {.nazwa = "fdok",
          .nazwa_siatki = "view_dok",
          .nazwa_paska = "barm",
          .klucz = "",
          .kolumny = {{.pole = "nazwa", .tytul = "Nazwa", .szerokosc = 180},
                      {.pole = "data_t", .tytul = "Data dodania", .szerokosc = 90},
                      {.pole = "data_dok_t", .tytul = "Data dokumentu", .szerokosc = 90},
                      {.pole = "opis", .tytul = "Opis", .szerokosc = 300},
                      {.pole = "id", .widoczna = false, .do_wyboru = false}},
          .znaczniki = false,
          .szukanie = szukanie_panelu{.zwloka_ms = 300},
          .nawigator = "[RecordIndex] z [RecordCount]",
          .podglad = true};
}

// The day as surveyors write it: dd.mm.yyyy; "" for no date.
std::string dzien(const kit::value& v) {
  // Anything that is not a date, null among them, gives "", and so does a day count of 100 or
  // less; mnu_dok_editClick uses the same limit, so a date blank in the list is blank in the
  // editor too.
  const auto* d = std::get_if<kit::date_time>(&v);
  if (!d || d->days <= 100) return {};
  const std::string iso = kit::json::format_iso8601(*d, kit::json::iso_form::date);
  // Cut by position from yyyy-mm-dd: "2024-03-05" gives "05" from 8, "03" from 5 and "2024" from
  // 0, so "05.03.2024".
  return iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4);
}

// The section of opcje.ini that init reads and close_frame writes; both must use the same one or
// the settings are lost between runs.
constexpr const char* sekcja_wygladu = "Wyglad";

}  // namespace

Tdokumenty_frame::Tdokumenty_frame(std::shared_ptr<kontekst_panelu> k, uslugi u, QWidget* parent)
    : panel_rejestru(uklad_dokumentow(), parent), m_k(std::move(k)), m_u(std::move(u)) {
  pasek()->setToolButtonStyle(Qt::ToolButtonTextOnly);
  pasek()->setContextMenuPolicy(Qt::PreventContextMenu);
  dodaj({.tytul = "Dodaj", .nazwa = "btn_dok_add", .wykonaj = [this] { mnu_dok_addClick(); }})
      ->setToolTip("Dodaj dokument");
  dodaj({.tytul = "Edytuj", .nazwa = "mnu_dok_edit", .wykonaj = [this] { mnu_dok_editClick(); }})
      ->setToolTip("Edytuj dane dokumentu");
  dodaj({.tytul = "Usuń", .nazwa = "mnu_dok_del", .wykonaj = [this] { mnu_dok_delClick(); }})
      ->setToolTip("Usuń dokument");
  separator();
  dodaj({.tytul = "Otwórz", .nazwa = "mnu_dok_view", .wykonaj = [this] { mnu_dok_viewClick(); }});
  dodaj({.tytul = "Zapisz", .nazwa = "mnu_dok_save", .wykonaj = [this] { mnu_dok_saveClick(); }});
  separator();
  mnu_dok_all = dodaj({.tytul = "Wszystkie", .nazwa = "mnu_dok_all", .zaznaczalne = true});
  mnu_dok_all->setToolTip("Pokaż wszystkie dokumenty zapisane w bazie");
  // Connected to toggled instead of being given `wykonaj`, because the handler needs the new
  // state.
  QObject::connect(mnu_dok_all, &QAction::toggled, this, [this](bool on) { mnu_dok_allClick(on); });
  dodaj({.tytul = "Pokaż na mapie", .nazwa = "mnu_pokaz", .wykonaj = [this] { mnu_pokazClick(); }});
  separator();
  mnu_dok_podglad = dodaj({.tytul = "Podgląd", .nazwa = "mnu_dok_podglad", .zaznaczalne = true});
  mnu_dok_podglad->setToolTip("Pokaż podgląd dokumentu");
  // Set before the connection below: the handler ends in zaladuj_podglad, which uses the preview
  // widgets, and those do not exist yet at this point.
  mnu_dok_podglad->setChecked(true);
  QObject::connect(mnu_dok_podglad, &QAction::toggled, this, [this](bool on) { mnu_dok_podgladClick(on); });

  // The preview: a picture, a PDF or a drawing, one page shown at a time.
  strony = new QStackedWidget(miejsce_podgladu());
  strony->setObjectName("pnl1");
  m_przewijanie = new QScrollArea(strony);
  m_przewijanie->setWidgetResizable(false);
  m_przewijanie->setAlignment(Qt::AlignCenter);
  ImageEn1 = new QLabel;
  ImageEn1->setObjectName("ImageEn1");
  ImageEn1->setAlignment(Qt::AlignCenter);
  m_przewijanie->setWidget(ImageEn1);
  cxpdf_1 = new kit::pdf::pdf_view(strony);
  cxpdf_1->setObjectName("cxpdf_1");
  gis = new kit::gis::viewer(strony);
  gis->setObjectName("gis");
  strony->addWidget(m_przewijanie);
  strony->addWidget(cxpdf_1);
  strony->addWidget(gis);
  miejsce_podgladu()->layout()->addWidget(strony);
  // A starting split only; rozloz replaces it once the panel has a real width.
  rozdzielacz()->setSizes({400, 700});

  connect(siatka(), &kit::ui::grid_view::focused_row_changed, this, [this] { zaladuj_podglad(); });
  connect(siatka(), &kit::ui::grid_view::row_double_clicked, this, [this] { mnu_dok_viewClick(); });
}

Tdokumenty_frame::~Tdokumenty_frame() = default;

fs::path Tdokumenty_frame::folder_roboczy() const { return m_k->dir_user / "tmp"; }

void Tdokumenty_frame::init() {
  if (m_u.ostatni_obiekt) zaladuj(m_u.ostatni_obiekt(), 0);
  // Forgets the object just read, so the next zaladuj for it, with no document named, reads the
  // list again instead of stopping at the check for an unchanged object.
  last_loaded = 0;
  const auto ini = kit::io::ini_file::load(m_k->dir_user / "opcje.ini");
  m_szerokosc_podgladu = ini.read_int(sekcja_wygladu, "dok_podglad_w", 700);
  rozloz();
  // With its signals blocked the switch does not run mnu_dok_podgladClick, so the saved state is
  // applied without a second preview load; that is why the visibility is set by hand below.
  const QSignalBlocker b(mnu_dok_podglad);
  mnu_dok_podglad->setChecked(ini.read_bool(sekcja_wygladu, "dok_podglad", true));
  miejsce_podgladu()->setVisible(mnu_dok_podglad->isChecked());
  // With no project open, zaladuj returns at once and would leave the former rows on screen, so
  // the table is closed and the preview emptied here.
  if (!m_k->db) {
    tabela().close();
    zaladuj_podglad();
  }
}

void Tdokumenty_frame::rozloz() {
  // The preview as wide as the surveyor left it, but never so wide that the list cannot be read
  // (a narrow docked panel gives the list half).
  const int w = width();
  if (w <= 0) return;
  // With the saved width at 700, a panel of 1000 gives min(700, 500) = 500 to the preview and 500
  // to the list, while one of 2000 gives 700 and 1300. The inner max keeps the upper bound from
  // falling below 100, since std::clamp is undefined when its bounds cross.
  const int podglad = std::clamp(m_szerokosc_podgladu, 100, std::max(100, w / 2));
  rozdzielacz()->setSizes({std::max(100, w - podglad), podglad});
}

void Tdokumenty_frame::resizeEvent(QResizeEvent* e) {
  panel_rejestru::resizeEvent(e);
  // Done once, at the first resize where the panel is visible and wider than 200: widths before
  // that say nothing about the final layout, and repeating it later would undo a splitter the user
  // has moved.
  if (!m_rozlozony && isVisible() && width() > 200) {
    m_rozlozony = true;
    rozloz();
  }
}

void Tdokumenty_frame::close_frame() {
  // Written only when the surveyor changed them: a run that changed nothing (the batch run
  // among them) leaves opcje.ini as it was.
  auto ini = kit::io::ini_file::load(m_k->dir_user / "opcje.ini");
  bool zmiana = false;
  // The defaults here (true, and 700 below) must match those in init, otherwise a missing key
  // would count as a change, or a real change as none.
  if (mnu_dok_podglad->isChecked() != ini.read_bool(sekcja_wygladu, "dok_podglad", true)) {
    ini.write(sekcja_wygladu, "dok_podglad", mnu_dok_podglad->isChecked() ? "1" : "0");
    zmiana = true;
  }
  const int w = miejsce_podgladu()->width();
  // A hidden preview has no width worth keeping, so the stored one then stays.
  if (miejsce_podgladu()->isVisible() && w != ini.read_int(sekcja_wygladu, "dok_podglad_w", 700)) {
    ini.write(sekcja_wygladu, "dok_podglad_w", std::to_string(w));
    zmiana = true;
  }
  if (zmiana) ini.save(m_k->dir_user / "opcje.ini");
}

// Gives 0 for a closed or empty table, which the callers take, through id <= 0, as nothing to act
// on.
int64_t Tdokumenty_frame::biezacy() const {
  return tabela().active() && tabela().record_count() > 0 ? siatka()->focused_key() : 0;
}

void Tdokumenty_frame::zaladuj(int64_t id_o, int64_t id) {
  if (!m_k->db) return;
  // While "Wszystkie" is on, a request for one object is ignored, so choosing something on the map
  // does not replace the full list.
  if (mnu_dok_all->isChecked() && id_o > 0) return;
  // The same object with no document named is not read again. A document id or id_o = -1 gets past
  // this check; a caller that needs a fresh list of the same object sets last_loaded to 0 first.
  if (id == 0 && id_o >= 0 && id_o == last_loaded) return;
  // Refilling the table can move the focus and so call zaladuj_podglad for passing rows. While
  // this is set, the PDF, office and picture branches pick their page and load nothing.
  m_ladowanie = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  auto& t = tabela();
  if (lista_dokumentow(*m_k->db, id_o, t)) {
    t.disable_controls();
    // The query's result has no display dates, so two text fields of 10 characters, the length of
    // dd.mm.yyyy, are added and filled row by row while the controls are disabled.
    t.add_field({"data_t", kit::mem::ftype::text, 10});
    t.add_field({"data_dok_t", kit::mem::ftype::text, 10});
    for (bool ok = t.first(); ok && !t.eof(); ok = t.next()) {
      t.set("data_t", dzien(t.get("data")));
      t.set("data_dok_t", dzien(t.get("data_dok")));
      t.post();
    }
    t.enable_controls();
  }
  // Focuses the requested document, or the first row when none was asked for or it is not in this
  // list.
  if (id <= 0 || !siatka()->locate_key(id)) siatka()->focus_display_row(0);
  last_loaded = id_o;
  m_ladowanie = false;
  // Called after the flag is down, so the row finally focused gets its full preview.
  zaladuj_podglad();
  QApplication::restoreOverrideCursor();
}

int64_t Tdokumenty_frame::zapisz_plik(const fs::path& fn, const QString& naz, const QString& opis, int64_t idd) {
  if (!m_k->db) return 0;
  // The dira:: prefix is needed: the member of the same name would hide the free function. The
  // error tells a source file that could not be read from a failed write to the base, and each has
  // its own message.
  const auto id = dira::zapisz_plik(*m_k->db, fn, naz.toStdString(), opis.toStdString(), idd);
  if (id) return *id;
  m_k->informacja(id.error() == blad_zapisu_dokumentu::plik ? msg_blad_otwarcia_pliku : msg_blad_zapisu_dokumentu);
  return 0;
}

bool Tdokumenty_frame::zapisz_do_pliku(const fs::path& cel) {
  const int64_t id = biezacy();
  if (!m_k->db || id <= 0) return false;
  // After a failure the row is looked up again to choose the message: if it is still in the base,
  // writing the file failed; if not, there was nothing to fetch.
  if (!dira::zapisz_do_pliku(*m_k->db, id, cel)) {
    // The target is left as it was: written whole into its place or not touched.
    m_k->informacja(m_k->db->retrieve("Dok", id, "id") ? msg_blad_zapisu_pliku : msg_brak_pobrania);
    return false;
  }
  return true;
}

void Tdokumenty_frame::mnu_dok_addClick() {
  if (!m_k->db) {
    m_k->informacja(msg_brak_projektu_dok);
    return;
  }
  const int64_t idd = m_u.ostatni_obiekt ? m_u.ostatni_obiekt() : 0;
  if (idd <= 0) {
    m_k->informacja(msg_zaznacz_obiekt);
    return;
  }
  const QStringList pliki = m_u.wybierz_pliki ? m_u.wybierz_pliki() : QStringList();
  if (pliki.isEmpty()) return;
  // Keeps the id of the last file that was stored. A file that fails is reported by zapisz_plik
  // and the loop goes on with the rest; if all fail this stays 0 and no document is asked for by
  // id in zaladuj.
  int64_t ostatni = 0;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  for (const QString& p : pliki) {
    const fs::path f = p.toStdString();
    const QString nazwa = QString::fromStdString(f.filename().string());
    if (const int64_t id = zapisz_plik(f, nazwa, QString::fromStdString(opis_z_nazwy(nazwa.toStdString())), idd))
      ostatni = id;
  }
  QApplication::restoreOverrideCursor();
  zaladuj(idd, ostatni);
}

void Tdokumenty_frame::mnu_dok_editClick() {
  const int64_t id = biezacy();
  if (!m_k->db || id <= 0 || !m_u.edytuj) return;
  auto& t = tabela();
  const int r = siatka()->focused_row();
  uslugi::dane d{QString::fromStdString(kit::to_text(t.cell(r, t.find_field("opis")))), std::nullopt};
  const kit::value data = t.cell(r, t.find_field("data_dok"));
  if (const auto* dd = std::get_if<kit::date_time>(&data); dd && dd->days > 100) d.data = *dd;
  const auto nowe = m_u.edytuj(d);
  // Nothing returned means the editor was cancelled, and the base is not touched.
  if (!nowe) return;
  if (!zmien_dane_dokumentu(*m_k->db, id, nowe->opis.toStdString(), nowe->data)) {
    m_k->informacja(msg_blad_zapisu_dokumentu);
    return;
  }
  const int64_t idd = last_loaded;
  last_loaded = 0;
  zaladuj(mnu_dok_all->isChecked() ? -1 : idd, id);
}

void Tdokumenty_frame::mnu_dok_delClick() {
  const int64_t id = biezacy();
  if (!m_k->db || id <= 0) return;
  const int r = siatka()->focused_row();
  const std::string nazwa = kit::to_text(tabela().cell(r, tabela().find_field("nazwa")));
  if (!m_k->pytanie(QString::fromStdString(pytanie_o_usuniecie(nazwa)))) return;
  if (!usun_dokument(*m_k->db, id)) {
    m_k->informacja("Nie udało się usunąć dokumentu.");
    return;
  }
  const int64_t idd = last_loaded;
  // Without this, deleting a document of object 57 would call zaladuj(57, 0) with last_loaded
  // still 57; that returns early and the deleted row stays in the list.
  last_loaded = 0;
  zaladuj(mnu_dok_all->isChecked() ? -1 : idd, 0);
}

void Tdokumenty_frame::mnu_dok_viewClick() {
  const int64_t id = biezacy();
  if (!m_k->db || id <= 0) return;
  const int r = siatka()->focused_row();
  const std::string nazwa = kit::to_text(tabela().cell(r, tabela().find_field("nazwa")));
  // A file that is no document (a script, a program, a desktop entry) opens only when asked.
  if (!dokument_do_otwarcia(nazwa) && !m_k->pytanie(QString::fromStdString(pytanie_o_otwarcie(nazwa)))) return;
  // The error code keeps create_directories from throwing. If the folder is missing, the write
  // below fails and zapisz_do_pliku reports it, so nothing is opened.
  std::error_code ec;
  fs::create_directories(folder_roboczy(), ec);
  const fs::path plik = plik_roboczy(folder_roboczy(), id, nazwa);
  if (zapisz_do_pliku(plik) && m_u.otworz) m_u.otworz(plik);
}

void Tdokumenty_frame::mnu_dok_saveClick() {
  const int64_t id = biezacy();
  if (!m_k->db || id <= 0 || !m_u.plik_zapisu) return;
  const int r = siatka()->focused_row();
  const QString nazwa = QString::fromStdString(kit::to_text(tabela().cell(r, tabela().find_field("nazwa"))));
  // Only the file's own name is proposed, whatever folder the stored name carries.
  const QString cel = m_u.plik_zapisu(QString::fromStdString(fs::path(nazwa.toStdString()).filename().string()));
  // An empty path means the dialog was cancelled.
  if (!cel.isEmpty()) zapisz_do_pliku(cel.toStdString());
}

// Qt emits toggled after the action's state has changed, so on switching off, the "Wszystkie"
// check in zaladuj no longer turns the single object away.
void Tdokumenty_frame::mnu_dok_allClick(bool wszystkie) {
  if (wszystkie)
    zaladuj(-1, 0);
  else {
    last_loaded = 0;
    zaladuj(m_u.ostatni_obiekt ? m_u.ostatni_obiekt() : 0, 0);
  }
}

void Tdokumenty_frame::mnu_pokazClick() {
  const int64_t id = biezacy();
  if (!m_k->db || id <= 0) return;
  const int r = siatka()->focused_row();
  // idd may be null, and std::get<int64_t> on a null value would throw, so such a document counts
  // as object 0.
  const int64_t idd = kit::is_null(tabela().cell(r, tabela().find_field("idd")))
                          ? 0
                          : std::get<int64_t>(tabela().cell(r, tabela().find_field("idd")));
  const bool na_mapie = m_u.pokaz_na_mapie && m_u.pokaz_na_mapie(idd);
  m_k->pokazany_na_mapie(idd, na_mapie);
}

void Tdokumenty_frame::mnu_dok_podgladClick(bool pokaz) {
  miejsce_podgladu()->setVisible(pokaz);
  zaladuj_podglad();
}

void Tdokumenty_frame::zaladuj_podglad() {
  // All three viewers are emptied before any check, so whichever early return follows, no earlier
  // document stays on screen.
  cxpdf_1->clear();
  ImageEn1->clear();
  m_obraz = QImage();
  gis->scene().close();
  const int64_t id = biezacy();
  if (!mnu_dok_podglad->isChecked() || !m_k->db || id <= 0) return;
  const int r = siatka()->focused_row();
  const std::string nazwa = kit::to_text(tabela().cell(r, tabela().find_field("nazwa")));
  std::error_code ec;
  fs::create_directories(folder_roboczy(), ec);
  // Each document's working file has a name of its own, so a preview never writes over the
  // file "Otwórz" handed to another program, nor over any file the stored name could point at.
  const fs::path plik = plik_roboczy(folder_roboczy(), id, nazwa);
  switch (rodzaj_podgladu(nazwa)) {
    case podglad::brak: return;
    case podglad::pdf: {
      strony->setCurrentWidget(cxpdf_1);
      if (m_ladowanie) return;
      // A PDF goes from the base to the viewer in memory, with no working file.
      if (const auto b = m_k->db->retrieve_blob("Dok", id, "Dok"))
        cxpdf_1->load(QByteArray(reinterpret_cast<const char*>(b->data()), static_cast<qsizetype>(b->size())));
      cxpdf_1->fit_width();
      return;
    }
    case podglad::biurowy: {
      strony->setCurrentWidget(cxpdf_1);
      // The converter needs a file on disk. The free function is used here instead of the member,
      // so a failed preview shows no message while the user is just moving through the list.
      if (m_ladowanie || !dira::zapisz_do_pliku(*m_k->db, id, plik)) return;
      cxpdf_1->set_busy_text("Proszę czekać...");
      QApplication::setOverrideCursor(Qt::WaitCursor);
      // Named by the document's id, for example dok_57_podglad.pdf, so the converted files of two
      // documents never share a name.
      const fs::path pdf = folder_roboczy() / ("dok_" + std::to_string(id) + "_podglad.pdf");
      const bool ok = podglad_biurowy(m_u.soffice, plik, pdf, m_u.limit_konwersji);
      QApplication::restoreOverrideCursor();
      cxpdf_1->set_busy_text({});
      if (ok) {
        cxpdf_1->load(pdf);
        cxpdf_1->fit_width();
      }
      return;
    }
    case podglad::obraz: {
      strony->setCurrentWidget(m_przewijanie);
      if (m_ladowanie) return;
      const auto b = m_k->db->retrieve_blob("Dok", id, "Dok");
      if (!b || !m_obraz.loadFromData(reinterpret_cast<const uchar*>(b->data()), static_cast<int>(b->size()))) return;
      // Fitted to the preview's width.
      const int w = std::max(50, m_przewijanie->viewport()->width());
      ImageEn1->setPixmap(QPixmap::fromImage(m_obraz.scaledToWidth(w, Qt::SmoothTransformation)));
      // The scroll area does not resize its widget, so the label must take the pixmap's size
      // itself or the picture would be cut off.
      ImageEn1->adjustSize();
      return;
    }
    case podglad::rysunek: {
      strony->setCurrentWidget(gis);
      if (!dira::zapisz_do_pliku(*m_k->db, id, plik)) return;
      QString why;
      auto l = kit::gis::open_layer(plik, nullptr, &why);
      // A file that cannot be opened as a layer leaves the scene empty. An opened one is handed
      // over to the scene by the move below, so its name has to be set first.
      if (!l) return;
      l->name = "war";
      gis->scene().add(std::move(l));
      gis->zoom_to_full();
      return;
    }
  }
}

}  // namespace dira
