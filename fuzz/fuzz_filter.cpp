// The filter grammar of the memory tables: a condition is parsed in both dialects over a small
// table and, when it parses, evaluated on every row and used as the table's filter.
#include "fuzz/wejscie.h"
#include "kit/memtable/condition.h"
#include "kit/memtable/table.h"

int main() {
  const std::string tekst = dira::fuzz::wejscie();
  using kit::mem::ftype;
  kit::mem::table t;
  t.define({{"id", ftype::int32}, {"nazwa", ftype::text, 20}, {"pow", ftype::float64}, {"del", ftype::boolean},
            {"opis", ftype::memo}, {"data", ftype::date}});
  t.create();
  const std::vector<std::vector<kit::value>> wiersze = {
      {int64_t{1}, std::string("Łąka"), 1.5, true, std::string("a'b"), kit::value{}},
      {int64_t{2}, kit::value{}, -3.25, false, std::string(""), kit::value{}},
      {int64_t{3}, std::string("02*"), 0.0, kit::value{}, kit::value{}, kit::value{}},
  };
  for (const auto& w : wiersze) {
    t.append();
    for (size_t i = 0; i < w.size(); ++i) t.set(t.fields()[i].name, w[i]);
    t.post();
  }
  for (auto d : {kit::mem::dialect::filter, kit::mem::dialect::sql})
    if (auto c = kit::mem::condition::parse(tekst, t.fields(), d))
      for (const auto& w : wiersze) (void)c->matches(w);
  if (t.set_filter(tekst)) {
    t.set_filtered(true);
    (void)t.record_count();
  }
  return 0;
}
