#pragma once
// Coordinate systems defined by parameter files (*.trf, *.lok in the program's "bin/trf"
// folder): a national projection followed by a fitted complex-polynomial transformation into a
// local system, an optional height polynomial and an optional Hausbrandt correction table
// (the parameter file's name + ".tkh"). Layouts in data/README.md.
//
// *.trf, after comments and blank lines are dropped, lines from 0: caption; "WGS-84" or
// "KRASOW"; B0 (degrees, >= 1e19 for Gauss-Krüger); L0 (degrees); m0; x0; y0; 1965 correction
// zone 0-5; block local->projection: norm, centre-in x, y, centre-out x, y, count c1, then c1
// pairs (real, imaginary) one number per line; block projection->local the same; optionally
// the height block: norm, centre x, y, order n, n(n+1)/2 coefficients.
// *.lok: caption; 1965 zone; degree d; 1965 centre "x y"; local centre "x y"; forward norm;
// d + 1 lines "re im"; inverse norm; d + 1 lines "re im".

#include "uklady.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace dira {

/// One fitted transformation: w = Σ tab[k]·((p − pier)·norm)^k + wtor over complex numbers.
struct Ttransf_uklad_l_param {
  std::vector<TPoint_d> tab;  // complex coefficients (x real, y imaginary), lowest power first
  double norm = 1;
  TPoint_d normZ{1, 0};
  TPoint_d pier{0, 0};  // centre of the input
  TPoint_d wtor{0, 0};  // centre of the output
};

/// Local height polynomial: Σ over i = 0..n-1, k = 0..i of tab·X^(i−k)·Y^k.
struct Ttransf_uklad_l_param_h {
  int n = 0;
  std::vector<double> tab;
  double norm = 0;
  TPoint_d pier{0, 0};
};

TPoint_d transf_param(TPoint_d p, const Ttransf_uklad_l_param& prm);

/// Post-transformation correction table: each query point is moved by the inverse-square
/// distance weighted mean of the corrections of the table's points.
class TkorHausbrandta {
 public:
  struct punkt {
    double x0, y0, dx, dy;
  };
  TkorHausbrandta() = default;
  explicit TkorHausbrandta(std::vector<punkt> korekty) : m_korekty(std::move(korekty)) {}
  /// Reads a correction file; nullptr when it is missing or malformed.
  static std::unique_ptr<TkorHausbrandta> wczytaj(const std::filesystem::path& plik);

  /// The correction at (x, y): added, or subtracted when odw.
  TPoint_d korekta(TPoint_d p, bool odw);
  int count_k() const { return static_cast<int>(m_korekty.size()); }
  double last_dl() const { return m_last_dl; }

 private:
  std::vector<punkt> m_korekty;
  double m_last_dl = brak_wartosci;
};

class Ttransf_uklad_l : public TPrzeliczenia {
 public:
  /// A system whose fitted transformations are the identity, without tables.
  Ttransf_uklad_l(double x, double y, double B, double L, double m, bool WGS84, bool w_st,
                  int test, bool h_geoidy);
  /// Reads a *.trf file; nullptr when it is missing or malformed.
  static std::unique_ptr<Ttransf_uklad_l> wczytaj_trf(const std::filesystem::path& plik);
  /// Reads a *.lok file; nullptr when it is missing or malformed.
  static std::unique_ptr<Ttransf_uklad_l> wczytaj_lok(const std::filesystem::path& plik);

  /// The 1965 zone (1-5) of which this system is a local variant, or 0.
  int Empiryczny_65_Strefa() const;

  double z() const override;
  void set_z(double v) override;
  void set_kor_65(bool) override {}  // fixed by the file
  double dl() const override;
  bool test_range(double x, double y, double z, bool tylko_pl) const override;
  TPoint_d_3D koryguj_range(TPoint_d_3D p, bool tylko_pl) const override;
  nazwy nazwa(strona_przeliczenia) const override { return {}; }

  const std::string& Caption() const { return m_caption; }
  const TkorHausbrandta* korH() const { return m_korH.get(); }
  void ustaw_korH(std::unique_ptr<TkorHausbrandta> k) { m_korH = std::move(k); }
  Ttransf_uklad_l_param par;    // local -> projection
  Ttransf_uklad_l_param par_o;  // projection -> local
  Ttransf_uklad_l_param_h par_h;

 protected:
  void gau_na_end() override;
  void qua_na_end() override;
  void end_na_qua() override;
  void end_na_gau() override;

 private:
  TPoint_d lok_z_pl(TPoint_d p);
  TPoint_d pl_z_lok(TPoint_d p);
  TPoint_d plaskie_na_lokalne(TPoint_d p);
  TPoint_d lokalne_na_plaskie();
  double wys_lok() const;

  std::unique_ptr<TkorHausbrandta> m_korH;
  std::string m_caption;
};

/// The parameter-file systems of a folder: list 0 the general systems, list k (1-5) the local
/// variants of the 1965 zone k, starting with the entry "---" without a system.
class rejestr_ukladow_l {
 public:
  struct wpis {
    std::string Caption;
    std::shared_ptr<Ttransf_uklad_l> uklad;  // null for "---"
  };
  void rejestruj_uklad_l(std::shared_ptr<Ttransf_uklad_l> u);
  /// The list of that index (empty when nothing was registered there).
  const std::vector<wpis>& lista(int indeks) const;

 private:
  std::vector<wpis> m_listy[6];
};

/// Reads every "*.trf" and then every "*.lok" file of the folder (files that give no system
/// are skipped); an empty registry when the folder does not exist.
rejestr_ukladow_l wczytaj_uklady_l(const std::filesystem::path& folder_trf);

}  // namespace dira
