#include "common/session.h"

namespace dira {

session_state& session() {
  static session_state state;
  return state;
}

void toast(std::string_view text) {
  if (auto& t = session().toast) t(text);
}

}  // namespace dira
