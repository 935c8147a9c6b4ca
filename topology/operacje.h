#pragma once
// Operations on two objects of the map (trimming one by the other, joining them) and on two
// layers (their common parts, one layer cut by the other), and writing their results into the
// project. Every write is one operation: one transaction with its undo group kept row for row,
// a changed object archived and given a new version, new objects with identities of their own.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/gis/layer.h"
#include "kit/gis/shape.h"

namespace dira {

struct kontekst;

/// Single-part shapes of `s`: a line or points part by part, a polygon one shape per outer ring
/// with every hole that lies in it, wherever the hole stands in the part order.
std::vector<std::unique_ptr<kit::gis::shape>> na_czesci(const kit::gis::shape& s);

/// A trimmed by B: split along B when B is a line, else A minus B; as single-part pieces, none
/// when nothing of A is left.
std::vector<std::unique_ptr<kit::gis::shape>> przytnij(const kit::gis::shape& a, const kit::gis::shape& b);

/// A and B joined into one shape (several parts stay one shape); `rozlaczne` when they neither
/// touch nor overlap, and then no shape.
struct wynik_laczenia {
  std::unique_ptr<kit::gis::shape> ksztalt;
  bool rozlaczne = false;
};
wynik_laczenia polacz(const kit::gis::shape& a, const kit::gis::shape& b);

/// A piece of a layer operation and the object of layer A it came from.
struct kawalek {
  std::unique_ptr<kit::gis::shape> ksztalt;
  int64_t id_obj = 0;
};

/// For every object b of B in layer order, the common parts of b with the polygons of A whose
/// boxes meet b's, in A's order; single-part polygons only.
std::vector<kawalek> czesci_wspolne(kit::gis::vector_layer& a, const kit::gis::vector_layer& b);

/// A cut by B: for every object b of B in layer order, the objects of A whose boxes meet b's
/// split along b when b is a line (an object b does not divide gives nothing), else their parts
/// inside b; single-part pieces.
std::vector<kawalek> przeciecie_warstw(kit::gis::vector_layer& a, const kit::gis::vector_layer& b);

/// The ways of writing a two-object result back, in the order the dialogs list them.
enum class tryb_zapisu {
  w_miejsce_a = 0,
  w_miejsce_b = 1,
  nowy = 2,
  w_miejsce_a_usun_b = 3,
  w_miejsce_b_usun_a = 4,
  nowy_usun_oba = 5,
};
inline constexpr int liczba_trybow = 6;
const char* tekst_trybu(int tryb);

/// What a write of a result came to.
struct wynik_operacji_topo {
  bool zapisano = false;     ///< the project took every write
  bool brak_wyboru = false;  ///< several pieces for an in-place write and none picked: nothing written
  bool brak_obiektu = false; ///< the object to write into is not in the project: nothing written
  int64_t zmieniony = 0;     ///< the object that got the result in place
  std::vector<int64_t> nowe;      ///< new objects, in the order of the pieces
  std::vector<int64_t> usuniete;  ///< deleted inputs
  std::vector<int64_t> etykiety;  ///< label rows written
  std::string warstwy;  ///< "class|" of every class that lost rows (rebuild these layers)
  std::string raport;   ///< vertices of new parcels without a boundary point
  std::string grupa;    ///< the undo group's key
};

/// How a result is written.
struct zapis_wyniku {
  int64_t id_a = 0, id_b = 0;  ///< the objects A and B (their "id_obj")
  tryb_zapisu tryb = tryb_zapisu::w_miejsce_a;
  int wybrany = -1;            ///< the picked piece (in-place modes with several pieces)
  bool etykiety = false;       ///< write the labels of the objects written
  std::string epsg;            ///< the project's grid, for parcel areas
};

/// The name of the undo group of a written result.
inline constexpr const char* nazwa_grupy_operacji = "Operacje topologiczne";

/// Writes the pieces as the mode says, all in one operation. In place: the target keeps its
/// identity and attributes, is archived and gets the picked piece as a new version; the other
/// pieces become new objects. New objects take A's class and descriptive attributes with an
/// identity of their own (GML_Id, lokalnyId, versions) and no end of life. A parcel written
/// either way gets its land-use classes and area from its new shape, and its links to boundary
/// points anew. Deleted inputs go with their redaction and labels. Nothing is written when the
/// list is empty.
wynik_operacji_topo zapisz_wynik(const kontekst& k, const std::vector<const kit::gis::shape*>& wynik, const zapis_wyniku& z);

/// A parcel number that the write would give to more than one live parcel.
struct powtorzony_numer {
  std::string id_dzialki;  ///< idDzialki as stored ("143204_2.0033.215")
  int ile = 0;             ///< live parcels bearing it after the write
};
/// The parcel number A's pieces would share with other parcels once the `kawalki` pieces are
/// written as `z` says (new pieces take A's number; an input deleted counts no more); none when
/// A is no parcel, has no number, or the number stays single.
std::optional<powtorzony_numer> powtorzone_numery(const kontekst& k, size_t kawalki, const zapis_wyniku& z);
/// The question asked before such a write.
std::string msg_powtorzony_numer(const powtorzony_numer& p);

/// The title of a window's frame over one input: "Obiekt A: działka 215 (143204_2.0033.215)" for
/// a parcel, "Obiekt A: <class> (id <id>)" for another object, the caption alone for none.
std::string tytul_wejscia(const std::string& podpis, const kontekst& k, int64_t id);

/// What a write of layer pieces came to.
struct wynik_zapisu_warstwy {
  bool zapisano = false;
  int zapisane = 0;               ///< rows actually added
  std::vector<int64_t> nowe;
  std::string grupa;
};

/// Every piece as a new object built from its layer-A object (the piece's id_obj): that
/// object's descriptive attributes with an identity of its own, of class `typ` (that object's
/// class when empty). Pieces whose object is not in the project are passed over. One operation.
wynik_zapisu_warstwy zapisz_kawalki(const kontekst& k, const std::vector<kawalek>& kawalki, const std::string& typ,
                                    const std::string& epsg);

/// The report of vertices without boundary points as the warning shows it: cut to 512
/// characters and " ..." when longer.
std::string raport_punktow(const std::string& raport);

}  // namespace dira
