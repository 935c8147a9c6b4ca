/*
 * Connects the archive change lists with the report frame: a run asks for the options, passes them
 * to wzde_archiwum with a set of callbacks, and shows what drukuj_wykazy puts into the frame's
 * document. The cursor, the progress and the PDF output are reached through those callbacks, which
 * work on the frame and on locals of the run. A failure, returned or thrown as a standard
 * exception, ends in one message after the cursor and the progress are put back.
 */
#include "reports/ui/wzde_archiwum_ui.h"

#include <QMessageBox>
#include <exception>

#include "common/katalogi.h"
#include "common/ui/klepsydra.h"
#include "kit/gis/layer.h"
#include "kit/gis/map.h"
#include "kit/report/engine.h"
#include "kit/report/export.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "reports/ui/trap_frame.h"
#include "reports/ui/trap_wzde_arch_dlg.h"
#include "reports/wzde_archiwum.h"
#include "reports/wzde_grupy.h"
#include "map_service/usluga_mapy.h"

namespace dira {

namespace {

constexpr const char* tytul = "DIRA.k5";

/// Whether the main map's boundary-point layer holds a shape in the box around a vertex
/// (map easting from the stored y, northing from x); empty without that layer.
punkt_obecny_fn punkty_mapy(usluga_mapy* m) {
  if (!m) return {};
  auto* l = m->wektorowa(u"EGB_PunktGraniczny");
  if (!l) return {};
  // The lambda holds a plain pointer, which does not keep the layer alive, so it may be called
  // only while the layer exists.
  return [l](double x, double y) {
    kit::gis::shape_query z;
    // The box reaches 0.005 to each side: x = 100 and y = 200 give 199.995 to 200.005 east and
    // 99.995 to 100.005 north.
    z.box = kit::gis::extent{y - 0.005, x - 0.005, y + 0.005, x + 0.005};
    return l->find_first(z) != nullptr;
  };
}

}  // namespace

std::filesystem::path szablon_wzde_archiwum() { return dir_dane + "raporty/zestawienia/wzde_archiwum.rpt.xml"; }

void dodaj_wzde_archiwum(Trap_frame& f) {
  f.dodaj_rodzaj(rodzaj_raportu::wzde_archiwum,
                 [](Trap_frame& ramka, const wywolanie_raportu& w) { rap_wzde_archiwum(ramka, w.wersja); });
}

void test_wzde_archiwum(Trap_frame& f) {
  f.start_rap(0, "Wykaz zmian danych ewidencyjnych z archiwum", szablon_wzde_archiwum());
}

void rap_wzde_archiwum(Trap_frame& f, int wersja) {
  opcje_wzde_arch o;
  {
    Trap_wzde_arch_dlg dlg(&f);
    dlg.exec();
    if (!dlg.ok) return;
    o = dlg.opcje();
  }
  kontekst& k = f.kontekst_biegu();
  stan_raportu& s = f.stan();
  usluga_mapy* m = f.mapa ? f.mapa() : nullptr;
  // Done after the dialog, so a cancelled run leaves the map as it was.
  if (m) m->usun_warstwe(QStringLiteral("_dz_stan_dot_"));

  opcje_powiazan p;
  p.czulosc = o.czulosc;
  p.przejsc = o.przejsc;
  p.przejsc1m = o.przejsc1m;
  p.wykaz.kw_dok_wl = o.kw_dok_wl;
  p.wykaz.idd2 = o.idd2;
  p.epsg = opcje_sesji().czytaj(opc::epsg);

  klepsydra_przelaczana kursor;
  kroki_wzde_arch kroki;
  // These callbacks capture locals by reference and must not be kept beyond this function.
  kroki.szukaj_powiazan = [&] { szukaj_powiazan(k, s.trap, s.trap2, p); };
  kroki.przed_drukiem = [&] { kursor.wylacz(); };
  kroki.drukuj = [&] {
    druk_wykazow d;
    d.wersja = wersja;
    // Only the presence of "dodi" in the template is passed on, not what was found.
    d.mapa_w_szablonie = const_cast<kit::report::report_template&>(f.szablon()).find(u"dodi") != nullptr;
    d.katalog_pdf = katalog_pdf_wykazow(o);
    d.przygotuj = [&f](kit::report::prepared_document& doc) { return f.przygotuj(doc); };
    // The report's name is read when a PDF is written, so a name set during printing becomes its
    // title.
    d.zapisz_pdf = [&s](const kit::report::prepared_document& doc, const std::filesystem::path& plik) {
      return kit::report::export_pdf(doc, plik, {.title = QString::fromStdString(s.nazwa_raportu)});
    };
    d.postep_start = [&f](const std::string& t, int max, bool stop) {
      f.postep_start(QString::fromStdString(t), max, stop);
    };
    d.postep_krok = [&f](const std::string& t) {
      f.postep_opis(QString::fromStdString(t));
      f.postep_krok();
    };
    d.postep_koniec = [&f] { f.postep_koniec(); };
    d.przerwano = [&f] { return f.przerwano(); };
    drukuj_wykazy(k, s, d, f.dokument_raportu());
    f.pokaz_dokument();
  };
  kursor.wlacz();
  QString blad;
  try {
    if (auto w = wzde_archiwum(k, s, o, punkty_mapy(m), kroki); !w) blad = QString::fromStdString(w.error().text);
  } catch (const std::exception& e) {
    blad = QString::fromUtf8(e.what());
  }
  // Reached after success and after a caught failure alike. The cursor may be off already, if
  // przed_drukiem has run; an exception before that leaves it to this line.
  kursor.wylacz();
  f.postep_koniec();
  if (!blad.isEmpty())
    QMessageBox::warning(&f, tytul, "Nie udało się przygotować wykazów zmian danych ewidencyjnych.\n\n" + blad);
}

}  // namespace dira
