/*
 * Moves data between the address list and files: meeting terms come in from a text file, and the
 * list goes out as CSV, DBF or XLS. The menu entries added by dodaj_wymiane_adr call the import or
 * export function, which asks for a file name and hands the work on under an hourglass. CSV gets
 * the texts as displayed, DBF the data set with the grid's fields and sort order, XLS the data set
 * alone. An empty file name ends the operation silently, while a failed read or write is told in a
 * message.
 */
#include "correspondence/ui/adr_wymiana.h"

#include <QApplication>
#include <QCursor>
#include <filesystem>

#include "common/session.h"
#include "common/ui/kontekst_panelu.h"
#include "correspondence/ui/adr_osoby_frame.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/table_model.h"

namespace dira {

namespace fs = std::filesystem;

namespace {

const QString msg_brak_proj = "Brak projektu - załóż projekt (Plik->Nowy) lub otwórz projekt istniejący.";

// The hourglass while it lives.
struct klepsydra {
  klepsydra() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~klepsydra() { QApplication::restoreOverrideCursor(); }
  // Qt keeps override cursors on a stack, so a copy would pop one that it never pushed.
  klepsydra(const klepsydra&) = delete;
  klepsydra& operator=(const klepsydra&) = delete;
};

fs::path sciezka(const QString& s) { return fs::path(s.toStdString()); }

}  // namespace

kolumny_siatki kolumny_listy(Tadr_osoby_frame& fa) {
  kolumny_siatki k;
  auto* m = fa.model();
  for (int c = 0; c < m->columnCount(); ++c) {
    const int f = m->field_of(c);
    // A negative index marks a column with no field behind it. Skipping it before both push_backs
    // keeps naglowki and pola equally long, so one index fits both.
    if (f < 0) continue;
    const std::string pole = fa.tadr.field(f).name;
    QString t = m->headerData(c, Qt::Horizontal).toString();
    k.naglowki.push_back(t.isEmpty() ? pole : t.toStdString());
    k.pola.push_back(pole);
  }
  return k;
}

// Each row gets one text per entry of k.pola in the same order, so the texts line up with
// k.naglowki.
std::vector<std::vector<std::string>> wiersze_listy(Tadr_osoby_frame& fa, const kolumny_siatki& k) {
  std::vector<std::vector<std::string>> w;
  for (const int row : fa.cx_view_adr->display_order_rows()) {
    auto& r = w.emplace_back();
    for (const auto& p : k.pola) r.push_back(fa.cx_view_adr->display_text(row, QString::fromStdString(p)).toStdString());
  }
  return w;
}

void importuj_terminy_z_pliku(Tadr_osoby_frame& fa, kontekst_panelu& k, const opcje_importu_fn& opcje) {
  if (!k.db) {
    k.informacja(msg_brak_proj);
    return;
  }
  if (!fa.tadr.active() || fa.tadr.record_count() == 0) return;
  const QString plik = k.plik_odczytu("Pliki tekstowe|*.txt;*.csv|Wszystkie pliki|*.*", "txt");
  if (plik.isEmpty() || !fs::exists(sciezka(plik))) return;
  opcje_importu_terminow o;
  // Without a callback the default options stand; a callback that returns nothing ends the import
  // before the file is read.
  if (opcje) {
    const auto w = opcje(&fa);
    if (!w) return;
    o = *w;
  }
  kontekst kk = session();
  kk.Database = k.db;
  wynik_importu_terminow w;
  {
    // The inner block ends the hourglass before a message can appear.
    klepsydra kl;
    w = importuj_terminy(kk, fa.tadr, sciezka(plik), o);
  }
  if (!w.odczytany) k.informacja("Nie mogę odczytać pliku " + plik);
  else if (!w.nieznane.empty())
    k.toast(QString("Działki z pliku bez osób na liście: %1").arg(QString::fromStdString([&] {
      std::string s;
      for (const auto& n : w.nieznane) s += (s.empty() ? "" : ", ") + n;
      return s;
    }())));
}

void eksportuj_csv(Tadr_osoby_frame& fa, kontekst_panelu& k) {
  const QString plik = k.plik_zapisu("Plik CSV|*.csv", "csv");
  if (plik.isEmpty()) return;
  klepsydra kl;
  const auto kol = kolumny_listy(fa);
  if (!eksport_csv_adr(sciezka(plik), kol.naglowki, wiersze_listy(fa, kol)))
    k.informacja("Nie mogę zapisać pliku " + plik);
}

void eksportuj_dbf(Tadr_osoby_frame& fa, kontekst_panelu& k) {
  const QString plik = k.plik_zapisu("Plik DBF|*.dbf", "dbf");
  if (plik.isEmpty()) return;
  klepsydra kl;
  // The export works on the list's own data set, so the current record is remembered here and
  // restored even when the export fails.
  const auto bm = fa.tadr.get_bookmark();
  const bool ok = eksport_dbf_adr(sciezka(plik), fa.tadr, kolumny_listy(fa).pola, fa.sort_order(0, false));
  fa.tadr.go_to(bm);
  if (!ok) k.informacja("Nie mogę zapisać pliku " + plik);
}

void eksportuj_xls(Tadr_osoby_frame& fa, kontekst_panelu& k) {
  const QString plik = k.plik_zapisu("Plik XLS|*.xls", "xls");
  if (plik.isEmpty()) return;
  klepsydra kl;
  if (!eksport_xls_adr(sciezka(plik), fa.tadr))
    k.informacja("Nie mogę zapisać pliku " + plik + " (plik XLS zapisuje LibreOffice).");
}

// The entries hold the frame by plain pointer, so it must outlive them, while the captured
// shared_ptr keeps the panel context alive.
void dodaj_wymiane_adr(Tadr_osoby_frame& fa, std::shared_ptr<kontekst_panelu> k, opcje_importu_fn opcje) {
  Tadr_osoby_frame* f = &fa;
  fa.dodaj({.menu = "Menu",
            .tytul = "Importuj datę, godzinę i miejsce spotkania z pliku tekstowego "
                     "(id_dzialki;dd.mm.rrrr;gg:mm;miejsce_spotkania)",
            .nazwa = "btn_import_data_txt",
            .wykonaj = [f, k, opcje] { importuj_terminy_z_pliku(*f, *k, opcje); }});
  fa.dodaj({.menu = "Menu", .tytul = "Eksportuj widoczny zakres do pliku CSV", .nazwa = "mnu_exp_csv",
            .wykonaj = [f, k] { eksportuj_csv(*f, *k); }});
  fa.dodaj({.menu = "Menu", .tytul = "Eksportuj widoczny zakres do pliku DBF", .nazwa = "mnu_exp_dbf",
            .wykonaj = [f, k] { eksportuj_dbf(*f, *k); }});
  fa.dodaj({.menu = "Menu", .tytul = "Eksportuj widoczny zakres do pliku XLS", .nazwa = "mnu_exp_xls",
            .wykonaj = [f, k] { eksportuj_xls(*f, *k); }});
}

}  // namespace dira
