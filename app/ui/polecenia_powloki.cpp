/*
 * Builds the shell's own menus and carries out their commands: saving under another name, GML
 * import, project information, options, panels and password change. The actions read the project
 * and session when triggered, and those working on the project first check that its database is
 * open. Files are copied and imported by functions outside the window code, which get dialogs and
 * refreshes as callbacks. Dialogs that change settings are followed by a comparison of old and new
 * values, so that only the affected parts of the window are updated.
 */
#include "app/ui/polecenia_powloki.h"

#include <QAction>
#include <QDockWidget>

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>

#include "app/import_gml.h"
#include "app/import_plikow.h"
#include "app/informacje_projektu.h"
#include "app/teryt_baza.h"
#include "app/ui/informacje_dlg.h"
#include "app/ui/mapa_glowna.h"
#include "app/ui/opcje_dlg.h"
#include "app/ui/otworz_gml.h"
#include "app/ui/o_programie_dlg.h"
#include "app/ui/mpzp_ui.h"
#include "app/ui/tmainfrm.h"
#include "app/uklad_okien.h"
#include "app/ui/zmiana_hasla_dlg.h"
#include "app/ustawienia.h"
#include "app/zapisz_jako.h"
#include "common/filtry_plikow.h"
#include "common/katalogi.h"
#include "common/konwersje.h"
#include "common/session.h"
#include "kit/db/store.h"
#include "kit/io/ini.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "model/xsd_schema.h"
#include "common/ui/dialog_zapisu.h"
#include "price_register/ui/panele_rejestru_cen.h"

namespace dira {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

std::filesystem::path teryt_dat() { return std::filesystem::path(dir_common) / "teryt.dat"; }

/// The survey works tab first (checked) or last.
void przesun_prace(Tmainfrm& okno, bool pierwsza) {
  QTabWidget* pg = okno.pg1();
  for (int i = 0; i < pg->count(); ++i)
    if (pg->widget(i)->objectName() == "tab_prace") {
      // Moving a tab shifts the indexes, so the loop ends right after it. Of five tabs, the works
      // tab goes to index 0 or 4; if there is no such tab nothing happens.
      pg->tabBar()->moveTab(i, pierwsza ? 0 : pg->count() - 1);
      return;
    }
}
}  // namespace

// Trailing slashes and blanks are cut first, so exactly one slash precedes the added word. A bare
// scheme with no host loses its slashes and then fails the prefix test. An empty result means
// there is no page, and dodaj_pomoc disables its entry by it.
std::string adres_nowosci(const std::string& strona) {
  std::string s = strona;
  while (!s.empty() && (s.back() == '/' || s.back() == ' ')) s.pop_back();
  if (!s.starts_with("https://") && !s.starts_with("http://")) return {};
  return s + "/nowosci";
}

// Returns true only if the copy was made and then opened as the project; refusal, an occupied
// target and a failed copy return false with the current project still open. Callbacks missing
// from `ui` are replaced by message boxes, so the same steps can run with or without them.
bool zapisz_jako(Tmainfrm& okno, const std::filesystem::path& cel, const interfejs_zapisu& ui) {
  const auto potwierdz = ui.potwierdz ? ui.potwierdz : [&okno](const std::string& pytanie) {
    return QMessageBox::question(&okno, okno.windowTitle(), q(pytanie)) == QMessageBox::Yes;
  };
  const auto ostrzez = ui.ostrzez ? ui.ostrzez : [&okno](const std::string& tekst) {
    QMessageBox::warning(&okno, okno.windowTitle(), q(tekst));
  };
  auto* db = okno.proj().Database();
  if (!db) {
    // With no project the caller's own warning is preferred, but the fallback is the window's
    // standard message rather than the general warning box.
    if (ui.ostrzez) ui.ostrzez(msg_brak_projektu);
    else okno.msg_brak_proj();
    return false;
  }
  // With an error code the file tests return false instead of throwing, which matters for a new
  // name, where the target does not exist yet.
  std::error_code ec;
  // The open project is held by this program: it is in use like a file another one holds.
  if (std::filesystem::equivalent(okno.proj().plik(), cel, ec) || !plik_dostepny(cel)) {
    ostrzez(msg_brak_dostepu_do_pliku(cel));
    return false;
  }
  // Asked only once the target is known to be available, so the user does not agree to an
  // overwrite that cannot take place.
  if (std::filesystem::exists(cel, ec) &&
      !potwierdz("Plik \"" + cel.filename().string() + "\" już istnieje. Czy chcesz go nadpisać?"))
    return false;
  // The old file is replaced only by a copy that passed its check.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto w = zapisz_kopie_projektu(*db, cel);
  // Restored before the outcome is examined, so a warning does not appear under the wait cursor.
  QApplication::restoreOverrideCursor();
  if (w != wynik_kopii::zrobiona) {
    ostrzez(komunikat_kopii(w, cel));
    return false;
  }
  // From here the window works on the copy, and the former file keeps its state.
  return okno.db_open(cel, true);
}

// A maximized window saves its normal size and position, with -1 in place of the left edge as the
// mark. The order is left, top, height, width: a maximized window whose normal frame is 1200 wide
// and 800 high at 50, 40 gives -1, 40, 800, 1200.
bool zapisz_pozycje(Tmainfrm& okno) {
  const bool max = okno.isMaximized();
  const QRect g = max ? okno.normalGeometry() : okno.geometry();
  return zapisz_pozycje_okna(okno.dir_user(), {max ? -1 : g.left(), g.top(), g.height(), g.width()});
}

void importuj_plik_gml(Tmainfrm& okno, const std::filesystem::path& plik, const interfejs_importu& ui) {
  // The price register keeps its transactions in a working file of its own: its objects in a
  // project are links to nothing there and are never shown.
  if (!session().wersja_rcn && plik_rejestru_cen(plik)) {
    // The message appears only if the transactions were read, but the function returns either way,
    // so a price register file does not go on into the project.
    if (importuj_do_rejestru_cen(okno.ramki(), plik))
      toast("Plik " + plik.filename().string() + " jest plikiem rejestru cen: jego transakcje wczytano na zakładkę "
            "\"Rejestr cen\", projekt pozostał bez zmian.");
    return;
  }
  wczytaj_gml(okno.proj(), {plik, false, false, false, false}, ui);
}

void dodaj_import_gml(Tmainfrm& okno, QMenu* plik) {
  plik->addAction("Importuj GML (EGiB, BDOT, GESUT, PZP)", &okno, [&okno] {
        if (!okno.proj().Database()) {
          okno.msg_brak_proj();
          return;
        }
        // An empty choice leaves the list empty: no series is started and no summary is shown.
        std::vector<std::filesystem::path> pliki;
        for (const QString& p : wybierz_pliki_gml(&okno)) pliki.emplace_back(p.toStdString());
        interfejs_importu ui;
        ui.potwierdz = [&okno](const std::string& pytanie) {
          return QMessageBox::question(&okno, okno.windowTitle(), q(pytanie)) == QMessageBox::Yes;
        };
        // The map is brought up to date with the imported data first, then the window's panels are
        // set up again.
        ui.po_imporcie = [&okno] {
          mapa_po_imporcie(okno.fgis(), okno.proj().Database(), false);
          okno.init_framy();
        };
        ui.po_imporcie_planu = [&okno](int64_t a, int64_t b) { pobierz_mpzp(okno, false, a, b); };
        kroki_importu_plikow k;
        // Refers to `ui` on this handler's stack, so `k` must not be kept beyond the handler.
        k.importuj = [&](const std::filesystem::path& p) { importuj_plik_gml(okno, p, ui); };
        // Asks for the file's availability and warns by itself, so a false answer needs no further
        // message.
        k.dostepny = [&okno](const std::filesystem::path& p) {
          if (plik_dostepny(p)) return true;
          QMessageBox::warning(&okno, okno.windowTitle(), q(msg_brak_dostepu_do_pliku(p)));
          return false;
        };
        k.toast = [](const std::string& t) { toast(t); };
        // Several files: one window of outcomes with one "Zamknij", not one per file.
        if (pliki.size() > 1) okno.zacznij_serie_importu();
        importuj_pliki(pliki, k);
        // Called for a single file too, although no series was started for it; the size test below
        // keeps the summary for two files or more.
        const auto wyniki = okno.zakoncz_serie_importu();
        if (pliki.size() > 1 && !wyniki.empty()) {
          QMessageBox m(QMessageBox::Information, okno.windowTitle(), q(podsumowanie_importu(wyniki)), QMessageBox::NoButton,
                        &okno);
          m.setObjectName("podsumowanie_importu");
          m.addButton("Zamknij", QMessageBox::AcceptRole);
          m.exec();
        }
        // Done whatever the outcome of the import.
        okno.ustaw_caption_programu();
      })
      ->setObjectName("mnu_import_gml");
}

void dodaj_pomoc(Tmainfrm& okno, QMenuBar* pasek) {
  auto* pomoc = pasek->addMenu("Pomoc");
  pomoc->setObjectName("mnu_pomoc");
  // Copied when the menu is built: a site changed in the settings later does not reach this entry.
  const std::string strona = okno.ustawienia().strona;
  auto* a = pomoc->addAction("Informacje o aktualizacjach", &okno, [strona] {
    QDesktopServices::openUrl(QUrl(q(adres_nowosci(strona))));
  });
  a->setObjectName("mnu_info_o_akt");
  // Without the maker's site in the settings there is no page to open.
  a->setEnabled(!adres_nowosci(strona).empty());
}

void dodaj_zapisz_jako(Tmainfrm& okno, QMenu* plik) {
  plik->addAction("Zapisz jako ...", &okno, [&okno] {
        if (!okno.proj().Database()) {
          okno.msg_brak_proj();
          return;
        }
        QString start = q(okno.proj().plik().string());
        // The file dialog must not ask about overwriting, because zapisz_jako asks, and because
        // the name can still change below. An answer given here could concern another file.
        const QString wybrany =
            plik_do_zapisu(&okno, "Zapisz jako", start, filtr_projektu, QFileDialog::DontConfirmOverwrite);
        if (wybrany.isEmpty()) return;
        std::filesystem::path cel = wybrany.toStdString();
        // The extension is added, not exchanged: "plan" becomes "plan.kk5" and "plan.gml" becomes
        // "plan.gml.kk5".
        if (cel.extension() != ".kk5") cel += ".kk5";
        zapisz_jako(okno, cel);
      })
      ->setObjectName("mnu_save_as");
}

// Gives the panel a menu entry with a title of its own, kept in step with the dock's built-in
// action. The panel owns the action, so it is deleted along with it.
QAction* przelacznik_panelu(QDockWidget* panel, const QString& tytul) {
  auto* a = new QAction(tytul, panel);
  a->setCheckable(true);
  // isHidden is used because a panel of a window not yet shown is not visible either, though
  // nobody has hidden it.
  a->setChecked(!panel->isHidden());
  QObject::connect(panel->toggleViewAction(), &QAction::toggled, a, &QAction::setChecked);
  // Connected to triggered, which a click emits and setChecked does not, so the two connections
  // cannot call each other in a circle. Raising brings the panel to the front when it shares its
  // place with others as tabs.
  QObject::connect(a, &QAction::triggered, panel, [panel](bool widoczny) {
    panel->setVisible(widoczny);
    if (widoczny) panel->raise();
  });
  return a;
}

void dodaj_polecenia_widoku(Tmainfrm& okno, QMenu* widok) {
  widok->addAction("Przywróć domyślne ustawienie okien", &okno, [&okno] {
    std::error_code ec;
    // Without a saved layout there is nothing to undo, and the user is not asked to close the
    // program.
    if (!std::filesystem::exists(okno.dir_user() / "layout.ini", ec)) return;
    // The saved layout goes first, then the default one is applied. Answering no leaves the
    // program running with the default layout.
    usun_uklad(okno.dir_user());
    okno.ustaw_uklad_domyslny();
    if (QMessageBox::question(&okno, QString::fromStdString(okno.tytul()),
                              "Aby dokończyć wymagane jest ponowne uruchomienie programu. Czy chcesz teraz zamknąć "
                              "program?") == QMessageBox::Yes)
      okno.close();
  });
  widok->addAction("Zapamiętaj rozmiar i pozycję okna programu", &okno, [&okno] { zapisz_pozycje(okno); })
      ->setObjectName("mnu_save_pos");
}

// Has to run after the sign-in, when the server connection and akt_user_id are set; without a
// connection it leaves main_user_id as it was. The dialog opens only if wymus_zmiane_hasla calls
// back, and its `ok` tells that function whether the password was changed.
void wymus_zmiane_hasla_przy_starcie(QWidget* okno) {
  auto& s = session();
  if (!s.db_srv) return;
  const auto konto = wymus_zmiane_hasla(*s.db_srv, [okno, &s] {
    Tzmiana_hasla_dlg dlg(*s.db_srv, false, okno);
    dlg.exec();
    return dlg.ok;
  });
  s.main_user_id = konto_glowne(konto.konto, s.akt_user_id);
}

void dodaj_konto(Tmainfrm& okno, QMenuBar* pasek) {
  auto* konto = pasek->addMenu("Moje konto");
  konto->setObjectName("mnu_konto2");
  QAction* zmiana = konto->addAction("Zmiana hasła", &okno, [&okno] {
    if (!session().db_srv) return;
    Tzmiana_hasla_dlg dlg(*session().db_srv, true, &okno);
    dlg.exec();
  });
  // Decided at each opening of the menu, because main_user_id is filled in by the start-up check
  // and may not be known when the menu is built.
  QObject::connect(konto, &QMenu::aboutToShow, zmiana, [zmiana] {
    // A main account changes its password here; a sub-account's password is its main
    // account's to set.
    zmiana->setVisible(zmiana_hasla_widoczna(session().main_user_id, session().akt_user_id));
  });
}

// The order of the calls is the order on the menu bar, with "Zamknij" last.
void dodaj_menu_powloki(Tmainfrm& okno, QMenuBar* pasek) {
  dodaj_informacje_i_opcje(okno, pasek);
  dodaj_pomoc(okno, pasek);
  dodaj_o_programie(okno, pasek);
  dodaj_konto(okno, pasek);
  pasek->addAction("Zamknij", &okno, [&okno] { okno.close(); });
}

void dodaj_informacje_i_opcje(Tmainfrm& okno, QMenuBar* pasek) {
  pasek->addAction("Informacje", &okno, [&okno] { mnu_info_o_proj(okno); })->setObjectName("mnu_info_o_proj");
  pasek->addAction("Opcje", &okno, [&okno] { mnu_opcje(okno); })->setObjectName("mnu_opcje");
}

void mnu_info_o_proj(Tmainfrm& okno) {
  auto* db = okno.proj().Database();
  if (!db) {
    okno.msg_brak_proj();
    return;
  }
  // Kept for the comparison after the dialog, which can change the project's coordinate system.
  const std::string epsg_przed = opcje_sesji().czytaj(opc::epsg);
  auto& s = session();
  kontekst_informacji k;
  k.db = db;
  k.srv = s.db_srv;
  k.main_user_id = s.main_user_id;
  k.teryt_dat = teryt_dat();
  k.dir_user = okno.dir_user();
  // Captures the number read before the dialog, since the map stays in that system until the
  // dialog has closed.
  k.obreb_mapy = [&okno, epsg = txt_int(epsg_przed)] { return obreb_pod_srodkiem_mapy(okno.fgis(), epsg); };
  // Lets the window reload the user's information as soon as the dialog has saved values, without
  // waiting for it to close.
  k.po_zapisie_wartosci = [&okno] { okno.zaladuj_informacje_usera(); };
  {
    Tinformacje_dlg dlg(std::move(k), &okno);
    dlg.exec();
  }
  const std::string epsg_po = opcje_sesji().czytaj(opc::epsg);
  // The map is switched only for a changed code whose number is at least 1: going from 2178 to
  // 2180 switches it, while an unchanged code costs nothing.
  if (const int e = txt_int(epsg_po); e >= 1 && epsg_po != epsg_przed) mapa_uklad_projektu(okno.fgis(), e);
}

void mnu_opcje(Tmainfrm& okno) {
  kontekst_opcji k;
  k.dir_user = okno.dir_user();
  k.user_id = session().akt_user_id;
  k.teryt_dat = teryt_dat();
  k.adres_teryt = adres_archiwum_teryt(okno.ustawienia().serwer_pobierania);
  k.zastosuj_palete = [&okno](const std::string& paleta) { okno.zastosuj_skorke(paleta); };
  Topcje_dlg dlg(std::move(k), &okno);
  dlg.exec();
  // A dialog closed without acceptance ends here, before any of the comparisons.
  if (!dlg.ok) return;
  const auto& przed = dlg.przed();
  const auto& po = dlg.opcje;
  // Schemas, map style and tab order are redone only if their own option differs from the value
  // before the dialog, which spares needless reloading.
  if (po.xsd != przed.xsd) wczytaj_all_xsd(okno.txsd, okno.dir_user(), foldery_xsd());
  if (po.dodi_obr_pob != przed.dodi_obr_pob || po.dodi_jew_pob != przed.dodi_jew_pob) mapa_styl_dira(okno.fgis());
  if (po.prace_start != przed.prace_start) przesun_prace(okno, po.prace_start);
  // An unset value means the dialog gave no tab choice, and the present tabs stay.
  if (po.zakladki) okno.ustaw_zakladki(*po.zakladki);
  // Runs last and without a condition, so the look is applied again after the tabs have been moved
  // or replaced.
  okno.zastosuj_skorke();
}

}  // namespace dira
