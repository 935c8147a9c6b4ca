/*
 * Small helpers for saving and previewing reports: format descriptions, file names, number
 * formats, running a program and testing a map marker. They share no state, but nazwa_do_zapisu
 * may clear the name its caller passes in.
 */
#include "reports/eksport_raportu.h"

#include "common/katalogi.h"
#include "kit/io/process.h"

namespace dira {

const opis_formatu& opis(format_zapisu f) {
  // Indexed by the value of format_zapisu, so the entries must stay in the order of the enum.
  static const opis_formatu formaty[] = {
      {"pdf", "Pliki PDF (*.pdf)", "Plik PDF"},    {"docx", "Pliki DOCX (*.docx)", "Plik DOCX"},
      {"rtf", "Pliki RTF (*.rtf)", "Plik RTF"},    {"xlsx", "Pliki xlsx (*.xlsx)", "Plik XLSX"},
      {"xls", "Pliki xls (*.xls)", "Plik XLS"},    {"odt", "Pliki ODT (*.odt)", "Plik ODT"},
      {"csv", "Pliki CSV (*.csv)", "Plik CSV"},    {"png", "Pliki PNG (*.png)", "Plik PNG"},
      {"jpg", "Pliki JPG (*.jpg)", "Plik JPG"},    {"tif", "Pliki TIF (*.tif)", "Plik TIF"},
  };
  return formaty[static_cast<int>(f)];
}

std::string nazwa_do_zapisu(std::string& nazwa, format_zapisu f) {
  std::string w = nazwa.empty() ? std::string() : plik_nazwa_popraw(nazwa);
  if (f == format_zapisu::pdf || f == format_zapisu::docx || f == format_zapisu::rtf) nazwa.clear();
  return w;
}

format_liczby format_edycji(int dziesietne) {
  // A negative count is raised to 0 first; converted to size_t unclamped it would ask for an
  // enormous string.
  const std::string zera(static_cast<size_t>(std::max(0, dziesietne)), '0');
  const std::string wzor = dziesietne > 0 ? ",0." + zera : " 0";
  // The same pattern serves both halves, the negative one after ",-"; the editor's places are two
  // more than the decimals shown.
  return {wzor + ";,-" + wzor, std::max(0, dziesietne) + 2};
}

bool uruchom_czekaj(const std::filesystem::path& program, const std::vector<std::string>& argumenty,
                    std::chrono::seconds limit) {
  const auto r = kit::io::run(program, argumenty, std::chrono::duration_cast<std::chrono::milliseconds>(limit), true);
  return r.started && !r.timed_out && r.exit_code == 0;
}

bool obj_marker_etyk(const std::vector<double>& x, std::string_view etykieta, std::string_view typ,
                     const std::function<bool(std::string_view typ)>& warstwa_krzyzyki) {
  // The length is tested before x[1] is read, and the layer is asked last, only for a labelled
  // point.
  if (x.size() < 3 || x[1] != 0 || etykieta.empty()) return false;
  return warstwa_krzyzyki && warstwa_krzyzyki(typ);
}

}  // namespace dira
