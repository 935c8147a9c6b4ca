#include "official_schemas.h"

#include "model/xsd_schema.h"
#include "support/test_support.h"

const kit::mem::table& official_txsd() {
  static const kit::mem::table txsd = [] {
    kit::mem::table t;
    dira::test::temp_dir user;
    dira::wczytaj_all_xsd(t, user.path(), dira::test::shared_data("datafolder"));
    return t;
  }();
  return txsd;
}
