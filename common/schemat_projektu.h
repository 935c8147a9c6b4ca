#pragma once
// The register schema a project follows, as the context carries it (kontekst::schemat). What
// differs between the two schema generations - class and member names, code lists, the
// fallbacks of older data, the templates and style sets by schema - is model/'s knowledge: its
// codec (model/rekordy.h, `kodek_obj`, the one implementation) answers it, and logic reaches the
// codec by `kodek(k)`. common/ only carries the object and names nothing of it.

namespace dira {

class schemat_projektu {
 public:
  virtual ~schemat_projektu() = default;

 protected:
  schemat_projektu() = default;
  schemat_projektu(const schemat_projektu&) = default;
  schemat_projektu& operator=(const schemat_projektu&) = default;
};

}  // namespace dira
