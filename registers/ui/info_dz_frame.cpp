/*
 * Gathers the register data of one parcel or object, lays it out with a report template and shows
 * the pages in a preview or a PDF view; it also runs the same work over many parcels or units into
 * files. A request enters through ustaw_dzialke, which fills m_dane; pokaz_wypis then turns m_dane
 * and m_szablon into m_doc, and the save commands for a single extract write that m_doc as it
 * stands. last_id_dz holds the object asked for and m_pokazany the one gathered, so setting
 * m_pokazany to -1 forces a new extract. init must come first, then init2 with a project; without
 * one the panel only records ids. The runs over many objects build their own request and take only
 * the template, the options and the map from the panel.
 */
#include "registers/ui/info_dz_frame.h"

#include "model/opcje_wpisy.h"
#include "model/rekordy.h"
#include "registers/opcje_wpisy.h"
#include "registers/ui/bud_frame.h"

#include "common/ui/zarzadzanie_szablonami.h"

#include <QAction>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/katalogi.h"
#include "kit/ui/tool_bar.h"
#include "model/operat_linki.h"
#include "model/opcje.h"
#include "common/session.h"
#include "model/srv_rekordy.h"
#include "common/ui/pasek_postepu.h"
#include "common/ui/operat_zastepczy.h"
#include "common/ui/rejestr_ramek.h"
#include "common/ui/tatlas_pytaj_dlg.h"
#include "kit/io/ini.h"
#include "kit/pdf/ui/pdf_view.h"
#include "kit/report/export.h"
#include "kit/report/ui/preview.h"
#include "model/atlas.h"
#include "map_service/usluga_mapy.h"
#include "map_service/warstwy_pomoc.h"
#include "model/dzialki.h"
#include "registers/ui/dzialki_frame.h"
#include "registers/ui/opcje_dz_dlg.h"
#include "registers/ui/tjr_wyb_dlg.h"
#include "registers/wypis_raport.h"
#include "common/ui/dialog_zapisu.h"

namespace dira {

namespace {

// These captions are also keys: the chosen one is stored in the user's ini file and ustaw_druk
// finds the menu entry by comparing texts. Rewording one makes a stored choice miss, and the
// default form is taken instead.
constexpr const char* domyslny_szablon = "Wypis dla działki";
constexpr const char* szablon_czesci_graficznej = "Wypis z części graficznej";
constexpr const char* szablon_jednostki_rej = "Wypis dla jednostki rejestrowej";

QString q(const std::string& s) { return QString::fromStdString(s); }

// init reads the last chosen form from this path and mnu_rodzaj_zmiendruk writes it back, so both
// must go through here.
std::filesystem::path plik_opcji() { return std::filesystem::path(dir_user) / "opcje.ini"; }

// Clears a flag and the hour-glass whatever way the gathering ends.
struct zajety {
  // A reference to the owner's flag, so the guard has to end before the object that holds the
  // flag.
  bool& flaga;
  explicit zajety(bool& f) : flaga(f) {
    flaga = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  // Qt keeps override cursors on a stack, so each push needs exactly one restore. This lets the
  // guard nest inside mnu_save_atlasClick, which has its own hour-glass up when the panel is
  // rendered again.
  ~zajety() {
    flaga = false;
    QApplication::restoreOverrideCursor();
  }
};

}  // namespace

// m_dane exists from here on, so code that dereferences it needs no null test even before init2.
// The PDF view is not built here; pdf() makes it on demand.
Tinfo_dz_frame::Tinfo_dz_frame(QWidget* parent) : QWidget(parent), m_dane(std::make_unique<dane_wypisu>()) {
  setObjectName("finfo_dz");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  m_bar = new QToolBar(this);
  m_bar->setObjectName("bar_wypis");
  m_bar->setContextMenuPolicy(Qt::PreventContextMenu);
  lay->addWidget(m_bar);

  auto przycisk = [this](const QString& tekst, QMenu* menu, const char* nazwa) {
    auto* a = kit::ui::add_menu_button(m_bar, tekst, menu);
    a->setObjectName(nazwa);
    return a;
  };
  auto* menu = new QMenu(this);
  menu->addAction("Opcje", this, &Tinfo_dz_frame::mnu_opcje_dzClick)->setObjectName("mnu_opcje_dz");
  menu->addAction("Zarządzanie szablonami", this, [this] {
    // The template manager is a hook set from outside; when nobody has set it the command does
    // nothing.
    if (!zarzadzaj_szablonami) return;
    zarzadzaj_szablonami(this, "wypis");
    mnu_rodzaj->clear();  // the template menu is read again when it next opens
  })->setObjectName("mnu_man_wypis");
  przycisk("Menu", menu, "btn_menu")->setToolTip("Menu");
  mnu_rodzaj = new QMenu(this);
  mnu_rodzaj->setObjectName("mnu_rodzaj");
  // An empty menu is the sign that the templates must be read. Whoever wants them read again, such
  // as init2, just clears the menu and leaves the work to the next opening or the next extract.
  connect(mnu_rodzaj, &QMenu::aboutToShow, this, [this] {
    if (mnu_rodzaj->isEmpty()) zaladuj_szablony();
  });
  przycisk("Rodzaj wydruku", mnu_rodzaj, "btn_rodzaj");
  // The button follows the view setting, as the zoom buttons below do: the PDF view when it is
  // chosen, else the report preview.
  m_bar->addAction("Drukuj", this, [this] {
    if (widok_pdf()) pdf()->print(this);
    else m_preview->print_document();
  })->setObjectName("btn_drukuj");
  auto* zapisz = new QMenu(this);
  zapisz->setObjectName("mnu_zapisz_jako");
  zapisz->addAction("PDF", this, &Tinfo_dz_frame::zapisz_jako_pdf);
  zapisz->addAction("XLS", this, [this] { zapisz_jako_arkusz(true); })->setObjectName("mnu_exp_xls");
  zapisz->addAction("XLSX", this, [this] { zapisz_jako_arkusz(false); })->setObjectName("mnu_exp_xlsx");
  zapisz->addAction("Zapisz do operatu", this, &Tinfo_dz_frame::zapisz_do_operatu)->setObjectName("mnu_do_operatu");
  zapisz->addAction("Zapisz do atlasu", this, &Tinfo_dz_frame::mnu_save_atlasClick)->setObjectName("mnu_save_atlas");
  // The runs over many parcels or units.
  zapisz->addSeparator();
  zapisz->addAction("Zapisz do pliku PDF wypisy dla zaznaczonych działek", this, [this] { zaz_eksport(0); })
      ->setObjectName("mnu_zap_pdf_dz");
  zapisz->addAction("Zapisz do pliku XLS wypisy dla zaznaczonych działek", this, [this] { zaz_eksport(1); })
      ->setObjectName("mnu_save_xls_zaz");
  // The continuous print: the format and whether the documents print.
  const struct {
    const char* tekst;
    const char* nazwa;
    format_ciagly format;
    bool z_dokumentami;
  } ciagle[] = {
      {"Zapisz do pliku PDF wypisy dla zaznaczonych działek - wydruk ciągły", "mnu_eksp_zaz_ciagly", format_ciagly::pdf,
       true},
      {"Zapisz do pliku PDF wypisy dla zaznaczonych działek (bez informacji o powiązanych dokumentach) - wydruk ciągły",
       "mnu_eksp_zaz_ciagly_bez_dok", format_ciagly::pdf, false},
      {"Zapisz do pliku DOCX wypisy dla zaznaczonych działek (bez informacji o powiązanych dokumentach) - wydruk "
       "ciągły",
       "mnu_eksp_zaz_ciagly_bez_dok_docx", format_ciagly::docx, false},
      {"Zapisz do pliku XLS wypisy dla zaznaczonych działek - wydruk ciągły", "mnu_save_xls", format_ciagly::xlsx, true},
      {"Zapisz do pliku DOCX wypisy dla zaznaczonych działek - wydruk ciągły", "mnu_druk_ciagly_docx",
       format_ciagly::docx, true},
      {"Zapisz do pliku RTF wypisy dla zaznaczonych działek - wydruk ciągły", "mnu_druk_ciagly_rtf", format_ciagly::rtf,
       true},
  };
  // The format and the flag are captured by value: c refers to a local table that is gone when the
  // constructor returns, long before the action is clicked.
  for (const auto& c : ciagle)
    zapisz->addAction(c.tekst, this, [this, f = c.format, d = c.z_dokumentami] { mnu_eksp_zaz_ciaglyClick(f, d); })
        ->setObjectName(c.nazwa);
  zapisz->addAction("Zapisz do pliku PDF wypisy dla zaznaczonych działek (każda działka w oddzielnym pliku)", this,
                    &Tinfo_dz_frame::mnu_exp_pdf1Click)
      ->setObjectName("mnu_exp_pdf1");
  zapisz->addAction("Zapisz do pliku PDF wypisy dla jednostek rejestrowych z zaznaczonych działek", this,
                    [this] { jr_do_pdf(true); })
      ->setObjectName("mnu_zap_pdf_jr");
  zapisz->addAction("Zapisz do pliku PDF wypisy dla wszystkich jednostek rejestrowych", this,
                    [this] { jr_do_pdf(false); })
      ->setObjectName("mnu_save_jr_all");
  zapisz->addAction(
            "Zapisz do pliku PDF wypisy dla jednostek rejestrowych z zaznaczonych działek (każda jednostka w oddzielnym "
            "pliku)",
            this, &Tinfo_dz_frame::mnu_jr_pdf1Click)
      ->setObjectName("mnu_jr_pdf1");
  przycisk("Zapisz jako", zapisz, "btn_zapisz_jako");
  auto* szukaj_jr = m_bar->addAction("Szukaj JR", this, &Tinfo_dz_frame::mnu_find_jrClick);
  szukaj_jr->setObjectName("mnu_find_jr");
  szukaj_jr->setToolTip("Wyszukaj jednostkę rejestrową");
  m_bar->addSeparator();
  m_bar->addAction("Powiększ", this, [this] { widok_pdf() ? pdf()->zoom_in() : m_preview->zoom_in(); });
  m_bar->addAction("Pomniejsz", this, [this] { widok_pdf() ? pdf()->zoom_out() : m_preview->zoom_out(); });
  m_bar->addAction("Dopasuj do szerokości strony", this,
                   [this] { widok_pdf() ? pdf()->fit_width() : m_preview->fit_page_width(); });
  m_bar->addAction("Dopasuj do wysokości strony", this,
                   [this] { widok_pdf() ? pdf()->fit_whole_page() : m_preview->fit_whole_page(); });

  m_widoki = new QStackedWidget(this);
  m_preview = new kit::report::preview(m_widoki);
  m_preview->setObjectName("frxPreview1");
  m_preview->toolbar()->hide();  // the panel's own bar drives it
  m_preview->set_export_name("Informacja_z_EGiB");
  m_widoki->addWidget(m_preview);
  lay->addWidget(m_widoki, 1);

  // The retry for requests that come while a gathering runs. It reads save_id and save_pokaz when
  // it fires, so only the newest request counts: if 5, 6 and 7 arrive during one gathering, the
  // timer asks for 7 alone.
  Timer1.setInterval(100);
  Timer1.setSingleShot(true);
  connect(&Timer1, &QTimer::timeout, this, [this] { ustaw_dzialke(save_id, save_pokaz); });
}

// Defined here, where dane_wypisu is a complete type, as the deletion through m_dane needs.
Tinfo_dz_frame::~Tinfo_dz_frame() = default;

// Resets what does not depend on a project. An id of -1 means no object, and the rest of the class
// treats an id as real only when it is above zero.
void Tinfo_dz_frame::init() {
  last_id_dz = -1;
  // The files of a run go first where the user last saved a file.
  if (dir_exp.empty()) dir_exp = std::filesystem::path(propozycja_zapisu("x").toStdString()).parent_path();
  wypis_runing = false;
  // The stored name is not checked here. ustaw_druk compares it with the menu and takes the
  // default form when no entry bears that name.
  last_form_egib = kit::io::ini_file::load(plik_opcji()).read("Last", "Form_egib", domyslny_szablon);
}

// Called with the store when a project opens and with null when it closes. Everything made from
// the previous project goes, m_pokazany included, as the same id may mean another parcel in the
// next project. The store is held by a plain pointer and not owned, so the null call has to come
// before the store is destroyed.
void Tinfo_dz_frame::init2(kit::db::store* projekt) {
  m_db = projekt;
  m_pokazany = -1;
  m_dane = std::make_unique<dane_wypisu>();
  m_doc.clear();
  m_preview->show_document(nullptr);
  if (m_pdf) m_pdf->clear();
  // Empties the template menu so that the next use reads the list again and loads the template
  // with it.
  mnu_rodzaj->clear();
  if (projekt) wczytaj_opcje();
}

// Only the sketches and the choice of view are kept in members; opcje() reads the other settings
// at each run. no_last_point is copied into the session because opcje_graficzne_wypisu takes it
// from there.
void Tinfo_dz_frame::wczytaj_opcje() {
  m_szkic = opcje_sesji().czytaj(opc::szkic);
  m_szkic2 = opcje_sesji().czytaj(opc::szkic2);
  session().opcje_usera.no_last_point = opcje_sesji().czytaj(opc::no_last_point);
  // The stored number is inverted: 0 selects the PDF view and every other value the report
  // preview.
  m_view_pdf = opcje_sesji().czytaj(opc::view_pdf_fr) == 0;
  // If the PDF view is chosen but not made yet, the preview stays on top until pokaz_wypis creates
  // the view and switches to it.
  m_widoki->setCurrentWidget(m_view_pdf && m_pdf ? static_cast<QWidget*>(m_pdf) : m_preview);
}

// Callers get a view in every case, and the stack owns it. Code that must not bring it to life,
// such as init2, tests m_pdf itself.
kit::pdf::pdf_view* Tinfo_dz_frame::pdf() {
  // Made with the first extract: Qt PDF keeps a loader thread for good once it is used.
  if (!m_pdf) {
    m_pdf = new kit::pdf::pdf_view(m_widoki);
    m_pdf->setObjectName("cxpdf_1");
    m_widoki->addWidget(m_pdf);
  }
  return m_pdf;
}

// Tells the setting read by wczytaj_opcje, not which widget is on top at the moment.
bool Tinfo_dz_frame::widok_pdf() const { return m_view_pdf; }

// A copy of the session with this panel's project put in as the database. The session itself stays
// untouched, so the runs can work on the panel's project whatever the session points to.
kontekst Tinfo_dz_frame::kontekst_wypisu() const {
  kontekst k = session();
  k.Database = m_db;
  return k;
}

// Built anew for each extract, so a changed setting works from the next one without any refresh.
// Part comes from the options loaded in the session and part is read from the option store on the
// spot.
opcje_wypisu Tinfo_dz_frame::opcje() const {
  opcje_wypisu o;
  const auto& s = session();
  o.schemat = &kodek(s);
  o.metry = s.opcje_usera.metry;
  o.tyt_dz = s.opcje_usera.tyt_dz;
  o.tyt_jed = s.opcje_usera.tyt_jed;
  o.skala_auto = s.opcje_usera.wypis_skala_auto;
  // The options dialog keeps the corner marks in the user's store on the server: read there.
  o.dod_ozn = opcje_sesji().czytaj(opc::dod_ozn);
  o.data_gml = opcje_sesji().czytaj(opc::data_gml);
  o.stopka_tak = opcje_sesji().czytaj(opc::wypis_stopka_txt_tak);
  o.stopka_txt = opcje_sesji().czytaj(opc::wypis_stopka_txt);
  o.stopka_naz_plik = opcje_sesji().czytaj(opc::wypis_stopka_naz_plik);
  o.skala_wyrysu = opcje_sesji().czytaj(opc::skala_wyrysu);
  // Any scale below 10 is taken as not set: a stored 0 or 5 gives the default, while 10 is the
  // smallest value kept.
  if (o.skala_wyrysu < 10) o.skala_wyrysu = opc::skala_wyrysu.domyslna;
  o.zakres_id = opcje_sesji().czytaj(opc::zakres_id);
  o.plik_gml = opcje_sesji().czytaj(opc::plik_gml);
  o.id_pracy = opcje_sesji().czytaj(opc::id_pracy);
  o.szkic = m_szkic;
  o.szkic2 = m_szkic2;
  return o;
}

opcje_graficzne Tinfo_dz_frame::opcje_graficzne_wypisu() const {
  return {.no_last_point = session().opcje_usera.no_last_point, .epsg = opcje_sesji().czytaj(opc::epsg)};
}

// After "OK" the options are read again and the current extract is made anew. Cancelling leaves
// both the settings held here and the page alone.
void Tinfo_dz_frame::mnu_opcje_dzClick() {
  Topcje_dz_dlg dlg(this);
  if (dlg.exec() != QDialog::Accepted) return;
  wczytaj_opcje();
  if (last_id_dz > 0) {
    // Without this ustaw_dzialke would see the same id already on screen and return at once,
    // leaving the page with the old options.
    m_pokazany = -1;
    ustaw_dzialke(last_id_dz, true);
  }
}

// Rebuilds the menu and, through ustaw_druk at the end, loads the chosen template too. So after
// this call m_szablon is normally ready, and callers need no second step.
void Tinfo_dz_frame::zaladuj_szablony() {
  mnu_rodzaj->clear();
  // Each entry carries its template id as data: 0, -1 and -2 stand for the program's own forms,
  // other values for templates on the server. ustaw_druk picks the file by this id.
  auto dodaj = [this](QMenu* menu, const QString& nazwa, int64_t id) {
    QAction* a = menu->addAction(nazwa, this, [this, nazwa] { mnu_rodzaj_zmiendruk(nazwa); });
    a->setCheckable(true);
    a->setData(QVariant::fromValue<qlonglong>(id));
  };
  // The program's own form first, then the templates of kind "wypis" on the server.
  dodaj(mnu_rodzaj, domyslny_szablon, 0);
  dodaj(mnu_rodzaj, szablon_czesci_graficznej, -1);
  dodaj(mnu_rodzaj, szablon_jednostki_rej, -2);
  // Without a server the menu has just the three built-in forms. Templates with an empty group
  // name go straight into the main menu, the others into a submenu of their group, one level deep.
  if (session().db_srv)
    for (const auto& g : menu_wzorow(session().db_srv, opcje_sesji(), "wypis", true).grupy) {
      QMenu* m = g.nazwa.empty() ? mnu_rodzaj : mnu_rodzaj->addMenu(q(g.nazwa));
      for (const auto& w : g.wzory) dodaj(m, q(w.nazwa), w.id);
    }
  ustaw_druk();
}

// Ticks the entry named by last_form_egib and loads its template into m_szablon. It does not
// render: a caller that wants a new page has to ask ustaw_dzialke for it.
void Tinfo_dz_frame::ustaw_druk() {
  // Lists the main menu and its submenus as one row and ticks the first entry with the wanted
  // text. With two templates of the same name in different groups, the first is ticked and used
  // and the second unticked.
  auto wybierz = [this](const QString& wanted) {
    QAction* znaleziony = nullptr;
    std::vector<QAction*> akcje;
    for (QAction* a : mnu_rodzaj->actions()) {
      if (a->menu())
        for (QAction* b : a->menu()->actions()) akcje.push_back(b);
      else
        akcje.push_back(a);
    }
    for (QAction* a : akcje) {
      a->setChecked(a->text() == wanted && !znaleziony);
      if (a->isChecked()) znaleziony = a;
    }
    return znaleziony;
  };
  QAction* a = wybierz(q(last_form_egib));
  // The stored name is not overwritten by this fallback, so a server template that is absent now
  // is chosen again once the menu has it.
  if (!a) a = wybierz(domyslny_szablon);
  if (!a) return;
  const int64_t id = a->data().toLongLong();
  std::filesystem::path plik;
  if (id == 0) {
    plik = szablon_domyslny(dir_dane, kodek(session()));
  } else if (id == -1) {
    plik = szablon_graficzny(dir_dane);
  } else if (id == -2) {
    plik = szablon_jednostki(dir_dane);
  } else {
    // A server template is first brought into the user's tmp folder and then loaded like the
    // built-in ones. An empty path means it could not be had; the warning is shown and m_szablon
    // keeps the template it had.
    plik = wzor_fr3_pobierz(session().db_srv, id, std::filesystem::path(dir_user) / "tmp");
    if (plik.empty()) {
      QMessageBox::warning(this, "DIRA.k5", msg_brak_dokumentu);
      return;
    }
  }
  auto t = kit::report::report_template::load(plik);
  if (!t) {
    // The extract keeps its previous template; a passing note, as a click must never block.
    toast("Nie mogę wczytać szablonu wypisu: " + t.error().text);
    return;
  }
  // Replaced only after a successful load, so a failed choice never leaves a half-read template
  // for the next extract.
  m_szablon = std::move(*t);
}

// The file is read, changed in one key and saved whole, so that other settings in it survive. The
// stored name comes first because ustaw_druk looks it up in last_form_egib.
void Tinfo_dz_frame::mnu_rodzaj_zmiendruk(const QString& caption) {
  last_form_egib = caption.toStdString();
  auto ini = kit::io::ini_file::load(plik_opcji());
  ini.write("Last", "Form_egib", last_form_egib);
  ini.save(plik_opcji());
  ustaw_druk();
  if (last_id_dz > 0) {
    m_pokazany = -1;
    ustaw_dzialke(last_id_dz, true);
  }
}

// The request is recorded before any test, so each early return below leaves enough for showEvent
// or the timer to finish the job later. With pokaz false the data is gathered but no page is made.
void Tinfo_dz_frame::ustaw_dzialke(int32_t id, bool pokaz) {
  last_id_dz = id;
  save_id = id;
  save_pokaz = pokaz;
  // A hidden panel only records the object; showEvent renders it when the panel comes up.
  if (!isVisible() || !m_db) return;
  // A map click reaches the panel twice (the data panels' road and the click road): once is enough.
  if (pokaz && id == m_pokazany && m_doc.page_count() > 0 && !wypis_runing) return;
  // The template has to be there before the gathering, since its description decides which kind of
  // data is collected.
  if (mnu_rodzaj->isEmpty()) zaladuj_szablony();
  // m_dane is shared, so a second gathering must not start inside the first. The request is put
  // off by 100 ms, and again if the first is still running by then.
  if (wypis_runing) {
    Timer1.start();
    return;
  }
  // Held to the end of the method, so the flag also covers the rendering in pokaz_wypis and not
  // just the gathering.
  zajety z(wypis_runing);
  const auto rodzaj = rodzaj_z_opisu(m_szablon.description.toStdString());
  const auto w = zbierz_wypis(kontekst_wypisu(), id, rodzaj, *m_dane, opcje_graficzne_wypisu());
  // With any other result the page on screen and m_pokazany stay as they were, so the id still
  // counts as not shown and the next showEvent tries again.
  if (w != wynik_wypisu::dzialka && w != wynik_wypisu::obiekt) return;
  // Names the object whose data m_dane now holds. It is set before the page is made, and also when
  // pokaz is false.
  m_pokazany = id;
  // The buildings panel marks the buildings standing on the parcel.
  if (w == wynik_wypisu::dzialka && ramki)
    if (auto* b = ramki->znajdz<Tbud_frame>("fbud")) b->ustaw_bud_dz(m_dane->gml_id);
  if (pokaz) pokaz_wypis();
}

// For use after the rows have changed. A positive id is rendered afresh even if it is the one on
// screen; zero or less means no object is left, and the panel is emptied.
void Tinfo_dz_frame::od_nowa(int32_t id) {
  // What is on screen was made from rows that may be gone or changed.
  m_pokazany = -1;
  if (id > 0) {
    ustaw_dzialke(id, true);
    return;
  }
  last_id_dz = save_id = -1;
  // The empty document is assigned into the same member, so the address the preview works with
  // does not change.
  m_doc = {};
  m_preview->show_document(&m_doc);
  m_widoki->setCurrentWidget(m_preview);
}

// Needs m_dane filled by a gathering just before. The pages are built in a local document and
// moved into m_doc when ready, so m_doc never holds a partly built extract.
void Tinfo_dz_frame::pokaz_wypis() {
  kit::report::prepared_document doc;
  wczytaj_szablon();
  przygotuj_wypis(kontekst_wypisu(), *m_dane, opcje(), m_szablon, m_mapa, doc, false);
  m_doc = std::move(doc);
  if (widok_pdf()) {
    // The PDF is made in memory and handed to the view as bytes, with no temporary file.
    if (auto bajty = kit::report::export_pdf(m_doc)) pdf()->load(std::move(*bajty));
    m_widoki->setCurrentWidget(pdf());
    return;
  }
  m_widoki->setCurrentWidget(m_preview);
  // The page stays at the zoom the user set.
  const double zoom = m_preview->zoom();
  m_preview->lock();
  m_preview->show_document(&m_doc);
  m_preview->set_zoom(zoom);
  m_preview->unlock();
}

// The other half of the rule for hidden panels in ustaw_dzialke. If objects 5, 8 and 12 were
// picked while the panel was hidden, only 12 is rendered now; hiding and showing it again with 12
// on screen costs nothing.
void Tinfo_dz_frame::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (last_id_dz > 0 && last_id_dz != m_pokazany) ustaw_dzialke(last_id_dz, true);
}

// Makes sure a template is loaded before m_szablon is used. Filling an empty menu loads one by
// itself; a full menu with a template that has no bands means an earlier load failed, so it is
// tried again.
void Tinfo_dz_frame::wczytaj_szablon() {
  // A panel never shown has not read its template menu: the chosen template comes from there.
  if (mnu_rodzaj->isEmpty()) zaladuj_szablony();
  else if (m_szablon.bands.empty()) ustaw_druk();
}

// The request points at m_szablon instead of holding its own template. It is meant for one run: it
// must not outlive the panel, and the template must not be changed while it is in use.
zadanie_wypisow Tinfo_dz_frame::zadanie_wypisow_dzialek(const std::vector<int64_t>& ids) {
  wczytaj_szablon();
  return {.ids = ids, .szablon = &m_szablon, .opcje = opcje(), .graficzne = opcje_graficzne_wypisu(), .mapa = m_mapa};
}

// Puts the extracts of all the given parcels one after another into a single document. Old pages
// are cleared first, and true comes back only when the run reports a complete result.
bool Tinfo_dz_frame::wypisy_dzialek(const std::vector<int64_t>& ids, kit::report::prepared_document& doc,
                                    const std::function<bool(int, int)>& postep) {
  const auto z = zadanie_wypisow_dzialek(ids);
  doc.clear();
  return przygotuj_wypisy(kontekst_wypisu(), z, postep, [&doc](const kit::report::prepared_document& wypis) {
           doc.append(wypis);
           return true;
         }) == wynik_wypisow::zapisany;
}

// The kind is not stored anywhere but read from the template's description, so call
// wczytaj_szablon first or the answer describes a template not loaded yet.
rodzaj_wypisu Tinfo_dz_frame::rodzaj() const { return rodzaj_z_opisu(m_szablon.description.toStdString()); }

// Without a parcel list among the panels the result is empty, which callers treat the same as
// nothing selected.
std::vector<int64_t> Tinfo_dz_frame::zaznaczone() const {
  auto* lista = ramki ? ramki->znajdz<Tdzialki_frame>("fdzialki") : nullptr;
  return lista ? lista->zaznaczone_id() : std::vector<int64_t>{};
}

// An empty path means the user cancelled, and dir_exp then stays as it was. A chosen folder is
// remembered and offered first the next time.
std::filesystem::path Tinfo_dz_frame::wybierz_katalog() {
  const QString k = QFileDialog::getExistingDirectory(this, "Wskaż katalog dla plików PDF", q(dir_exp.string()));
  if (k.isEmpty()) return {};
  dir_exp = k.toStdString();
  return dir_exp;
}

// Success gives a passing note that does not stop the user; a break or a failure waits for a
// click, so that it is not missed.
void Tinfo_dz_frame::pokaz_wynik(wynik_eksportu w, const std::filesystem::path& plik) {
  const QString tekst = q(msg_eksportu_wypisow(w, plik));
  switch (w) {
    case wynik_eksportu::zapisany: toast(tekst.toStdString()); break;
    case wynik_eksportu::przerwany: QMessageBox::information(this, "DIRA.k5", tekst); break;
    case wynik_eksportu::blad_wypisu:
    case wynik_eksportu::blad_zapisu: QMessageBox::warning(this, "DIRA.k5", tekst); break;
  }
}

// The counterpart of pokaz_wynik for runs that write many files, where a run cut short still
// leaves some of them on disk and the text has to say how many.
void Tinfo_dz_frame::pokaz_wynik_plikow(const pliki_wypisow& w, const std::filesystem::path& katalog) {
  const QString tekst = q(msg_plikow(w, katalog));
  switch (w.wynik) {
    case wynik_eksportu::zapisany: toast(tekst.toStdString()); break;
    case wynik_eksportu::przerwany: QMessageBox::information(this, "DIRA.k5", tekst); break;
    case wynik_eksportu::blad_wypisu:
    case wynik_eksportu::blad_zapisu: QMessageBox::warning(this, "DIRA.k5", tekst); break;
  }
}

namespace {
constexpr const char* msg_szablon_dzialki = "Proszę wybrać szablon wydruku wypisu dla działki (\"Rodzaj wydruku\").";
constexpr const char* msg_szablon_jednostki =
    "Proszę wybrać szablon wydruku dla jednostki rejestrowej (\"Rodzaj wydruku\").";
constexpr const char* msg_zaznacz = "Proszę zaznaczyć działki w widoku działek!";
}  // namespace

// 0 writes PDF and 1 writes XLSX; other values are ignored. Only the template for a register unit
// is refused here, while dzialki_do_wypisow accepts nothing but the parcel kind.
void Tinfo_dz_frame::zaz_eksport(int rodzaj_pliku) {
  if (rodzaj_pliku < 0 || rodzaj_pliku > 1 || !m_db) return;
  wczytaj_szablon();
  if (rodzaj() == rodzaj_wypisu::jednostka) {
    QMessageBox::information(this, "DIRA.k5", msg_szablon_dzialki);
    return;
  }
  const auto ids = zaznaczone();
  if (ids.empty()) {
    QMessageBox::information(this, "DIRA.k5", "Brak zaznaczonych działek.");
    return;
  }
  const bool xlsx = rodzaj_pliku == 1;
  const QString plik = xlsx ? plik_do_zapisu(this, "Zapisz wypisy jako XLSX", "Wypisy.xlsx", "Pliki XLSX (*.xlsx)")
                            : plik_do_zapisu(this, "Zapisz wypisy jako PDF", "Wypisy.pdf", "Pliki PDF (*.pdf)");
  if (plik.isEmpty()) return;
  pokaz_wynik(xlsx ? eksport_wypisow_xlsx(ids, plik.toStdString()) : eksport_wypisow_pdf(ids, plik.toStdString()),
              plik.toStdString());
}

Tinfo_dz_frame::wynik_eksportu Tinfo_dz_frame::eksport_wypisow_xlsx(const std::vector<int64_t>& ids,
                                                                    const std::filesystem::path& plik) {
  const auto z = zadanie_wypisow_dzialek(ids);
  // The progress bar lives as long as the run. What it returns is passed back to the run, and
  // false from it means a stop, as in zapisz_do_atlasu.
  const bieg_paska bieg;
  return eksportuj_wypisy_xlsx(kontekst_wypisu(), z, plik, [&](int n, int wszystkie) { return bieg(n, wszystkie); });
}

// The common checks before a run over parcels: project, kind of template, selection. An empty
// result means the caller should just return, as the user has already been told why, except when
// no project is open.
std::vector<int64_t> Tinfo_dz_frame::dzialki_do_wypisow() {
  if (!m_db) return {};
  wczytaj_szablon();
  if (rodzaj() != rodzaj_wypisu::dzialka) {
    QMessageBox::information(this, "DIRA.k5", msg_szablon_dzialki);
    return {};
  }
  auto ids = zaznaczone();
  if (ids.empty()) QMessageBox::information(this, "DIRA.k5", msg_zaznacz);
  return ids;
}

// As dzialki_do_wypisow, but it needs the unit template and gives units. With zaz_dz false an
// empty selection is no obstacle.
std::vector<jednostka_wypisu> Tinfo_dz_frame::jednostki_do_wypisow(bool zaz_dz) {
  if (!m_db) return {};
  wczytaj_szablon();
  if (rodzaj() != rodzaj_wypisu::jednostka) {
    QMessageBox::information(this, "DIRA.k5", msg_szablon_jednostki);
    return {};
  }
  const auto ids = zaznaczone();
  if (zaz_dz && ids.empty()) {
    QMessageBox::information(this, "DIRA.k5", msg_zaznacz);
    return {};
  }
  // A null pointer instead of the list asks for all the units of the project.
  auto jednostki = jednostki_wypisow(kontekst_wypisu(), zaz_dz ? &ids : nullptr);
  if (jednostki.empty()) QMessageBox::information(this, "DIRA.k5", "Brak jednostek rejestrowych!");
  return jednostki;
}

// The selection and the template are checked before the file dialog, so nobody picks a name for a
// run that cannot start. Cancelling the dialog ends the command without a message.
void Tinfo_dz_frame::mnu_eksp_zaz_ciaglyClick(format_ciagly format, bool z_dokumentami) {
  const auto ids = dzialki_do_wypisow();
  if (ids.empty()) return;
  QString plik;
  switch (format) {
    case format_ciagly::pdf: plik = plik_do_zapisu(this, "Zapisz wypisy jako PDF", "Wypisy.pdf", "Pliki PDF (*.pdf)"); break;
    case format_ciagly::xlsx:
      plik = plik_do_zapisu(this, "Zapisz wypisy jako XLSX", "Wypisy.xlsx", "Pliki XLSX (*.xlsx)");
      break;
    case format_ciagly::docx:
      plik = plik_do_zapisu(this, "Zapisz wypisy jako DOCX", "Wypisy.docx", "Pliki DOCX (*.docx)");
      break;
    case format_ciagly::rtf: plik = plik_do_zapisu(this, "Zapisz wypisy jako RTF", "Wypisy.rtf", "Pliki RTF (*.rtf)"); break;
  }
  if (plik.isEmpty()) return;
  pokaz_wynik(eksport_ciagly(ids, plik.toStdString(), format, z_dokumentami), plik.toStdString());
}

// Uses a template of its own, picked by z_dokumentami, in place of the one chosen in the menu. It
// is loaded first, so a failure ends the run before the progress bar appears or any file is
// touched.
Tinfo_dz_frame::wynik_eksportu Tinfo_dz_frame::eksport_ciagly(const std::vector<int64_t>& ids,
                                                              const std::filesystem::path& plik, format_ciagly format,
                                                              bool z_dokumentami) {
  auto t = kit::report::report_template::load(szablon_ciagly(dir_dane, z_dokumentami));
  if (!t) return wynik_eksportu::blad_wypisu;
  auto z = zadanie_wypisow_dzialek(ids);
  // Replaces the pointer to m_szablon set by zadanie_wypisow_dzialek. The local template t has to
  // live until the export below returns.
  z.szablon = &*t;
  const bieg_paska bieg;
  return eksportuj_druk_ciagly(kontekst_wypisu(), z, plik, format, [&](int n, int wszystkie) { return bieg(n, wszystkie); });
}

void Tinfo_dz_frame::mnu_exp_pdf1Click() {
  const auto ids = dzialki_do_wypisow();
  if (ids.empty()) return;
  const auto katalog = wybierz_katalog();
  if (katalog.empty()) return;
  pokaz_wynik_plikow(eksport_plikow_pdf(ids, katalog), katalog);
}

void Tinfo_dz_frame::jr_do_pdf(bool zaz_dz) {
  const auto jednostki = jednostki_do_wypisow(zaz_dz);
  if (jednostki.empty()) return;
  const QString plik = plik_do_zapisu(this, "Zapisz wypisy jako PDF", "Wypisy_JR.pdf", "Pliki PDF (*.pdf)");
  if (plik.isEmpty()) return;
  pokaz_wynik(eksport_jednostek_pdf(jednostki, plik.toStdString()), plik.toStdString());
}

// Always limited to units of the selected parcels, and asks for a folder instead of a file name,
// since each unit gets its own PDF.
void Tinfo_dz_frame::mnu_jr_pdf1Click() {
  const auto jednostki = jednostki_do_wypisow(true);
  if (jednostki.empty()) return;
  const auto katalog = wybierz_katalog();
  if (katalog.empty()) return;
  pokaz_wynik_plikow(eksport_jednostek_plikow(jednostki, katalog), katalog);
}

pliki_wypisow Tinfo_dz_frame::eksport_plikow_pdf(const std::vector<int64_t>& ids, const std::filesystem::path& katalog) {
  const auto z = zadanie_wypisow_dzialek(ids);
  const bieg_paska bieg;
  return eksportuj_wypisy_pliki(kontekst_wypisu(), z, katalog, {.title = "Informacja z EGiB"},
                                [&](int n, int wszystkie) { return bieg(n, wszystkie); });
}

// The request is started with no parcels and then filled with the units by ustaw_jednostki. The
// template is the one in m_szablon; jednostki_do_wypisow has checked that it is of the unit kind,
// so a direct caller has to see to that.
Tinfo_dz_frame::wynik_eksportu Tinfo_dz_frame::eksport_jednostek_pdf(const std::vector<jednostka_wypisu>& jednostki,
                                                                     const std::filesystem::path& plik) {
  auto z = zadanie_wypisow_dzialek({});
  ustaw_jednostki(z, jednostki);
  const bieg_paska bieg;
  return eksportuj_wypisy_pdf(kontekst_wypisu(), z, plik, {.title = "Wypis dla jednostki rejestrowej"},
                              [&](int n, int wszystkie) { return bieg(n, wszystkie); });
}

pliki_wypisow Tinfo_dz_frame::eksport_jednostek_plikow(const std::vector<jednostka_wypisu>& jednostki,
                                                       const std::filesystem::path& katalog) {
  auto z = zadanie_wypisow_dzialek({});
  ustaw_jednostki(z, jednostki);
  const bieg_paska bieg;
  return eksportuj_wypisy_pliki(kontekst_wypisu(), z, katalog, {.title = "Wypis dla jednostki rejestrowej"},
                                [&](int n, int wszystkie) { return bieg(n, wszystkie); });
}

// With 3 files written out of 10, a stopped or failed run says "3 z 10" and a finished one gives
// just the number written. For a failed write the file that could not be saved is named as well.
std::string Tinfo_dz_frame::msg_plikow(const pliki_wypisow& w, const std::filesystem::path& katalog) {
  const std::string ile = std::to_string(w.zapisane.size());
  const std::string z = ile + " z " + std::to_string(w.wszystkie);
  const std::string folder = " w folderze \"" + katalog.string() + "\".";
  switch (w.wynik) {
    case wynik_eksportu::zapisany: return "Eksport zakończony. Zapisano plików PDF: " + ile + folder;
    case wynik_eksportu::przerwany: return "Eksport wypisów przerwano. Zapisano plików PDF: " + z + folder;
    case wynik_eksportu::blad_wypisu:
      return "Nie udało się przygotować wypisu. Zapisano plików PDF: " + z + folder;
    case wynik_eksportu::blad_zapisu:
      return "Nie mogę zapisać pliku \"" + w.niezapisany.string() + "\". Zapisano plików PDF: " + z + folder;
  }
  return {};
}

// For runs that end in a single file. Unlike msg_plikow it gives no count, since a stopped run is
// reported as leaving no file at all.
std::string Tinfo_dz_frame::msg_eksportu_wypisow(wynik_eksportu w, const std::filesystem::path& plik) {
  const std::string nazwa = "\"" + plik.string() + "\"";
  switch (w) {
    case wynik_eksportu::zapisany: return "Eksport zakończony.";
    case wynik_eksportu::przerwany: return "Eksport wypisów przerwano; plik " + nazwa + " nie został zapisany.";
    case wynik_eksportu::blad_wypisu:
      return "Nie udało się przygotować wypisu; plik " + nazwa + " nie został zapisany.";
    case wynik_eksportu::blad_zapisu: return "Nie mogę zapisać pliku " + nazwa + ".";
  }
  return {};
}

Tinfo_dz_frame::wynik_eksportu Tinfo_dz_frame::eksport_wypisow_pdf(const std::vector<int64_t>& ids,
                                                                   const std::filesystem::path& plik) {
  const auto z = zadanie_wypisow_dzialek(ids);
  const bieg_paska bieg;
  return eksportuj_wypisy_pdf(kontekst_wypisu(), z, plik, {.title = "Informacja z EGiB"},
                              [&](int n, int wszystkie) { return bieg(n, wszystkie); });
}

// Writes the pages now held, without gathering again. With no pages it returns false and the
// exporter is not called.
bool Tinfo_dz_frame::zapisz_pdf(const std::filesystem::path& plik) const {
  return m_doc.page_count() > 0 && kit::report::export_pdf(m_doc, plik, {.title = "Informacja z EGiB"});
}

void Tinfo_dz_frame::zapisz_jako_pdf() {
  if (m_doc.page_count() == 0) return;
  const QString plik = plik_do_zapisu(this, "Zapisz jako PDF", "Informacja_z_EGiB.pdf",
                                                    "Pliki PDF (*.pdf)");
  if (plik.isEmpty()) return;
  if (!zapisz_pdf(plik.toStdString())) QMessageBox::warning(this, "DIRA.k5", "Nie mogę zapisać pliku " + plik);
}

// The two formats go through different exporters: XLS through the office export, XLSX through its
// own function. An empty document gives false for both.
bool Tinfo_dz_frame::zapisz_arkusz(const std::filesystem::path& plik, bool xls) const {
  if (m_doc.page_count() == 0) return false;
  return xls ? kit::report::export_office(m_doc, plik, kit::report::office_format::xls)
             : kit::report::export_xlsx(m_doc, plik);
}

void Tinfo_dz_frame::zapisz_jako_arkusz(bool xls) {
  if (m_doc.page_count() == 0) return;
  const QString plik = xls ? plik_do_zapisu(this, "Zapisz jako XLS", "Informacja_z_EGiB.xls", "Pliki XLS (*.xls)")
                           : plik_do_zapisu(this, "Zapisz jako XLSX", "Informacja_z_EGiB.xlsx", "Pliki XLSX (*.xlsx)");
  if (plik.isEmpty()) return;
  if (!zapisz_arkusz(plik.toStdString(), xls)) QMessageBox::warning(this, "DIRA.k5", "Nie mogę zapisać pliku " + plik);
}

// The operat takes a file, so the extract is first saved under a fixed name in the user's tmp
// folder; each call writes over the last one.
void Tinfo_dz_frame::zapisz_do_operatu() {
  if (m_doc.page_count() == 0 || !m_db) return;
  const auto plik = std::filesystem::path(dir_user) / "tmp" / "Informacja_z_EGiB.pdf";
  std::error_code ec;
  // The error code only keeps this from throwing. If the folder cannot be made, the save just
  // below fails and the user gets the warning there.
  std::filesystem::create_directories(plik.parent_path(), ec);
  if (!zapisz_pdf(plik)) {
    QMessageBox::warning(this, "DIRA.k5", q("Nie mogę zapisać pliku " + plik.string()));
    return;
  }
  // The parcel identifier goes into the document's title. When the data has no object in o, the
  // title ends without one.
  const std::string idd = m_dane->o ? wartosc_wypisu(kontekst_wypisu(), *m_dane, opcje(), "g5idd") : std::string();
  zapewnij_uslugi_operatu(this, m_db);
  if (plik_do_operatu(session(), plik.string(), "Wypis z rejestru gruntów dla działki " + idd) > 0)
    toast("Wypis zapisano w operacie.");
}

// For each sheet of the atlas it finds the parcel, gathers its data, renders the first page to a
// picture and stores that with the sheet. It works in the panel's own m_dane, which is why the
// panel has to be rendered again at the end. Skipped sheets, errors and saved ones are counted
// apart, and a bad sheet does not stop the others.
Tinfo_dz_frame::wynik_atlasu Tinfo_dz_frame::zapisz_do_atlasu(const std::string& atlas) {
  wynik_atlasu w;
  if (!m_db || atlas.empty()) return w;
  // One extract per sheet: the sheet's frames share its parcel and its documents.
  std::vector<std::pair<int64_t, std::string>> arkusze;
  for (const auto& r : ramki_atlasu(*m_db, atlas))
    if (std::ranges::find(arkusze, r.id_mapy, &std::pair<int64_t, std::string>::first) == arkusze.end())
      arkusze.emplace_back(r.id_mapy, r.idd);
  const auto png = std::filesystem::path(dir_user) / "tmp" / "rap_tmp.png";
  std::error_code ec;
  std::filesystem::create_directories(png.parent_path(), ec);
  wczytaj_szablon();
  const auto k = kontekst_wypisu();
  const auto rodzaj = rodzaj_z_opisu(m_szablon.description.toStdString());
  const bieg_paska bieg;
  int n = 0;
  for (const auto& [id_mapy, idd] : arkusze) {
    // Reported before the work on a sheet, so three sheets report 0, 1 and 2 of 3. A stop keeps
    // the sheets already stored.
    if (!bieg(n++, static_cast<int64_t>(arkusze.size()))) {
      w.przerwano = true;
      break;
    }
    // A sheet with no parcel identifier gets 0 without a search and lands in the skipped list as
    // an empty text, which the menu command shows as "(bez działki)".
    const int id = idd.empty() ? 0 : dz_id_z_idd(k, idd);
    if (id <= 0) {
      w.pominiete.push_back(idd);
      continue;
    }
    const auto z = zbierz_wypis(k, id, rodzaj, *m_dane, opcje_graficzne_wypisu());
    if (z != wynik_wypisu::dzialka && z != wynik_wypisu::obiekt) {
      w.pominiete.push_back(idd);
      continue;
    }
    kit::report::prepared_document doc;
    przygotuj_wypis(k, *m_dane, opcje(), m_szablon, m_mapa, doc, false);
    // All sheets share one picture file. Removing the old one first means a failed export cannot
    // leave the previous parcel's picture to be stored with this sheet.
    std::filesystem::remove(png, ec);
    if (kit::report::export_images(doc, png, {.pages = "1", .dpi = 300, .crop_to_content = true, .separate_files = false})
            .empty()) {
      w.blad = true;
      continue;
    }
    std::ifstream in(png, std::ios::binary);
    // The extra parentheses around the first iterator keep C++ from reading this line as the
    // declaration of a function.
    const std::string bajty((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (zapisz_dokument_arkusza(*m_db, id_mapy, dokument_arkusza::wypis, bajty, idd, idd, !k.lokalnie) > 0)
      ++w.zapisane;
    else
      w.blad = true;
  }
  // The panel shows its own parcel again, not the last sheet's.
  m_pokazany = -1;
  if (last_id_dz > 0) ustaw_dzialke(last_id_dz, true);
  return w;
}

// Asks for the atlas, runs the save and reports. The list of atlases comes from the map panel and
// is empty without it.
void Tinfo_dz_frame::mnu_save_atlasClick() {
  auto* mapa = ramki ? ramki->znajdz<usluga_mapy>("fgis") : nullptr;
  const auto atlasy = mapa ? atlasy_lista(*mapa) : std::vector<QString>{};
  QString atlas;
  // When this hook is set it answers in place of the dialog; an empty name from either one ends
  // the command.
  if (wybor_atlasu) {
    atlas = wybor_atlasu(atlasy);
  } else {
    Tatlas_pytaj_dlg d(atlasy, {}, this);
    d.exec();
    if (d.ok) atlas = d.atlas;
  }
  if (atlas.isEmpty()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto w = zapisz_do_atlasu(atlas.toStdString());
  // Restored before the messages, so the user does not answer them under an hour-glass.
  QApplication::restoreOverrideCursor();
  // The three reports do not exclude each other: of five sheets with one failed, one without a
  // parcel and three saved, the user gets a warning, a list of one and a note saying 3.
  if (w.blad) QMessageBox::warning(this, "DIRA.k5", QString::fromUtf8("Błąd przy próbie zapisu dokumentu!"));
  if (!w.pominiete.empty()) {
    QString lista;
    for (const auto& p : w.pominiete) lista += "\n" + (p.empty() ? QString::fromUtf8("(bez działki)") : q(p));
    QMessageBox::information(this, "DIRA.k5",
                             QString::fromUtf8("Nie zapisano wypisu dla map, których działki nie ma w projekcie:") + lista);
  }
  if (w.zapisane > 0) toast("Zapisano wypisy do atlasu: " + std::to_string(w.zapisane));
}

// Finds a parcel through its register unit. The ids are checked after the dialog closes, so "OK"
// with no parcel chosen does nothing.
void Tinfo_dz_frame::mnu_find_jrClick() {
  if (!m_db) return;
  Tjr_wyb_dlg d(kontekst_wypisu(), this);
  d.exec();
  const int64_t id = d.wybrana_dzialka();
  if (!d.ok || id <= 0) return;
  // A parcel the list shows becomes its row and the program's current object, as the list's own
  // row change makes it: the data panels, the map and this extract show it. Else the extract.
  if (auto* dz = ramki ? ramki->znajdz<Tdzialki_frame>("fdzialki") : nullptr; dz && dz->pokaz_dzialke(id)) return;
  ustaw_dzialke(static_cast<int32_t>(id), true);
}

// Builds the panel and ties it to the registry's events. The map is looked up once, here, so it
// must be registered before this panel; otherwise the extracts are made without it.
void dodaj_panel_wypisu(rejestr_ramek& ramki) {
  // The extract's map picture is the main map's, when it is registered.
  auto* mapa = ramki.znajdz<usluga_mapy>("fgis");
  auto* f = new Tinfo_dz_frame(nullptr);
  f->init();
  f->ramki = &ramki;
  const bool dodana = ramki.dodaj({.nazwa = "finfo_dz",
                                   .panel = "pnl_info_dz",
                                   .widget = f,
                                   .init =
                                       [f, mapa](kit::db::store& projekt) {
                                         // The map is set before init2, so it is in place by the
                                         // time the project is opened and an extract can be asked
                                         // for.
                                         f->ustaw_mape(mapa);
                                         f->init2(&projekt);
                                       },
                                   .ustaw_dane =
                                       [f](int32_t id) {
                                         if (id > 0) f->ustaw_dzialke(id, true);
                                       },
                                   .zamykanie =
                                       [f] {
                                         f->init2(nullptr);
                                         // Cleared after the project is let go, so that showing
                                         // the panel later does not ask for a parcel of the closed
                                         // project.
                                         f->last_id_dz = -1;
                                       }});
  // The panel was made without a parent, so when the registry refuses it nobody else would free
  // it.
  if (!dodana) delete f;
}

}  // namespace dira
