#pragma once
// The benches' price-register transactions: the i-th of a generated file, two properties of two
// parcels each, with its codes, price, date and place, alike from run to run.
#include <cstdint>
#include <string>

#include "kit/db/store.h"

namespace bench_rcn {

inline kit::db::record transakcja(kit::db::store& baza, int64_t i) {
  auto r = baza.new_record("ObjRCN");
  const std::string obreb = "1412" + std::string(i % 2 ? "01_1." : "05_2.") + std::to_string(1000 + i % 50).substr(0, 4);
  r["TId"] = "1412/2023/" + std::to_string(i);
  r["GML_id"] = "T" + std::to_string(i);
  r["Teryt"] = obreb;
  r["Data"] = kit::date_time{44927.0 + static_cast<double>(i % 700)};
  r["X"] = 500000.0 + static_cast<double>(i % 997) * 10;
  r["Y"] = 600000.0 + static_cast<double>(i % 991) * 10;
  std::string n;
  for (int k = 0; k < 2; ++k)
    n += std::string(k ? "," : "") + R"({"ro":"1","pp":1200,"d":[{"id":")" + obreb + "." + std::to_string(i) + "/" +
         std::to_string(k) + R"("},{"id":")" + obreb + "." + std::to_string(i) + "/" + std::to_string(k + 2) +
         R"("}],"b":[],"l":[]})";
  r["Attr"] = R"({"d":[{"oz":"Rep. A )" + std::to_string(i) + R"(","tw":"Notariusz","da":"2023-01-01"}],"n":[)" + n +
              R"(],"rt":"1","rr":"2","ss":"3","sk":"4","ce":"350000.5","va":"0"})";
  return r;
}

}  // namespace bench_rcn
