#include "kit/gis/layer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <numeric>

#include "kit/gis/geos_glue.h"
#include "kit/utf8.h"

namespace kit::gis {

namespace {

// SQL LIKE with % and _, ASCII-case-insensitive; _ matches one byte of ASCII or one UTF-8 character.
bool like(std::string_view s, std::string_view p) {
  size_t si = 0, pi = 0, star_p = std::string_view::npos, star_s = 0;
  auto char_len = [&](size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    return std::min(n, s.size() - i);
  };
  while (si < s.size()) {
    if (pi < p.size() && p[pi] == '%') {
      star_p = pi++;
      star_s = si;
    } else if (pi < p.size() && p[pi] == '_') {
      si += char_len(si);
      ++pi;
    } else if (pi < p.size() && ascii_lower(p[pi]) == ascii_lower(s[si])) {
      ++si;
      ++pi;
    } else if (star_p != std::string_view::npos) {
      pi = star_p + 1;
      star_s += char_len(star_s);
      si = star_s;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '%') ++pi;
  return pi == p.size();
}

std::optional<double> parse_number(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  double v;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size() || t.empty()) return std::nullopt;
  return v;
}

std::optional<double> number_of(const value& v) {
  if (auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  if (auto* d = std::get_if<double>(&v)) return *d;
  if (auto* b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
  if (auto* t = std::get_if<date_time>(&v)) return t->days;
  if (auto* s = std::get_if<std::string>(&v)) return parse_number(*s);
  return std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------- layer

layer::~layer() = default;

extent layer::projected_bounds() {
  extent b = bounds();
  if (b.empty() || !m_target_cs || cs.epsg() == 0 || *m_target_cs == cs) return b;
  transformer t(cs, *m_target_cs);
  extent out;
  // corners and edge midpoints: enough for the bounds of a map view
  for (double fx : {0.0, 0.5, 1.0})
    for (double fy : {0.0, 0.5, 1.0})
      if (auto p = t.forward({b.xmin + fx * (b.xmax - b.xmin), b.ymin + fy * (b.ymax - b.ymin)})) out = out.united(*p);
  return out;
}

bool layer::fits_scale(double denominator) const {
  if (denominator <= 0) return true;
  double s = 1 / denominator;
  // The layer's own range and that of the style document it was given both hold.
  for (const auto& [lo, hi] : {std::pair{min_scale, max_scale}, std::pair{m_params.min_scale, m_params.max_scale}}) {
    if (lo > 0 && s < lo * (1 - 1e-9)) return false;
    if (hi > 0 && s > hi * (1 + 1e-9)) return false;
  }
  return true;
}

void layer::copy_base_to(layer& d, QString new_name) const {
  d.name = std::move(new_name);
  d.caption = caption;
  d.path = path;
  d.tag = tag;
  d.active = active;
  d.hide_from_legend = hide_from_legend;
  d.basemap = basemap;
  d.cached_paint = cached_paint;
  d.topmost = topmost;
  d.opacity = opacity;
  d.z_order = z_order;
  d.min_scale = min_scale;
  d.max_scale = max_scale;
  d.cs = cs;
  d.m_params = m_params;
  d.paint_shape = paint_shape;
  d.m_extent = m_extent;
}

std::unique_ptr<layer> layer::clone(QString new_name) const {
  auto l = std::make_unique<layer>();
  copy_base_to(*l, std::move(new_name));
  return l;
}

shape_filter shape_filter::of(std::initializer_list<shape_type> types) {
  shape_filter f;
  for (auto t : types) f.bits |= 1u << static_cast<unsigned>(t);
  return f;
}

// ---------------------------------------------------------------- filter

struct filter::node {
  enum class kind { and_, or_, not_, cmp, like } k = kind::cmp;
  std::shared_ptr<const node> a, b;
  std::string field;
  bool selected_pseudo = false;
  std::string op;  // = <> < > <= >=
  enum class lit { number, text, boolean } lt = lit::number;
  double num = 0;
  std::string text;  // text literal, or the number as written
  bool boolean = false;
  // field index per layer, cached for speed (objects stay on one thread)
  mutable const vector_layer* cached_layer = nullptr;
  mutable int cached_index = -1;
};

namespace {

struct token {
  enum class t { end, ident, number, text, op, lpar, rpar, error } type = t::end;
  std::string s;
};

struct lexer {
  std::string_view in;
  size_t i = 0;
  token next() {
    while (i < in.size() && (in[i] == ' ' || in[i] == '\t' || in[i] == '\r' || in[i] == '\n')) ++i;
    if (i >= in.size()) return {};
    char c = in[i];
    if (c == '(') return ++i, token{token::t::lpar, "("};
    if (c == ')') return ++i, token{token::t::rpar, ")"};
    if (c == '\'') {
      std::string s;
      ++i;
      while (true) {
        if (i >= in.size()) return {token::t::error, "unterminated text"};
        if (in[i] == '\'') {
          if (i + 1 < in.size() && in[i + 1] == '\'') {
            s += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        s += in[i++];
      }
      return {token::t::text, s};
    }
    if (c == '=' ) return ++i, token{token::t::op, "="};
    if (c == '<' || c == '>') {
      std::string op(1, c);
      ++i;
      if (i < in.size() && (in[i] == '=' || (c == '<' && in[i] == '>'))) op += in[i++];
      return {token::t::op, op};
    }
    if (c == '!' && i + 1 < in.size() && in[i + 1] == '=') return i += 2, token{token::t::op, "<>"};
    if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
      size_t start = i++;
      while (i < in.size() && (std::isdigit(static_cast<unsigned char>(in[i])) || in[i] == '.' || in[i] == 'e' ||
                               in[i] == 'E' || ((in[i] == '-' || in[i] == '+') && (in[i - 1] == 'e' || in[i - 1] == 'E'))))
        ++i;
      return {token::t::number, std::string(in.substr(start, i - start))};
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80) {
      size_t start = i;
      while (i < in.size() && (std::isalnum(static_cast<unsigned char>(in[i])) || in[i] == '_' ||
                               static_cast<unsigned char>(in[i]) >= 0x80))
        ++i;
      return {token::t::ident, std::string(in.substr(start, i - start))};
    }
    return {token::t::error, std::string("unexpected character '") + c + "'"};
  }
};

struct parser {
  lexer lx;
  token cur;
  std::string err;
  using node_ptr = std::shared_ptr<filter::node>;
  void advance() { cur = lx.next(); }
  bool is_word(std::string_view w) const { return cur.type == token::t::ident && same_name(cur.s, w); }
  node_ptr fail(std::string e) {
    if (err.empty()) err = std::move(e);
    return nullptr;
  }
  node_ptr where() {
    node_ptr left = conj();
    while (left && is_word("or")) {
      advance();
      node_ptr right = conj();
      if (!right) return nullptr;
      auto n = std::make_shared<filter::node>();
      n->k = filter::node::kind::or_;
      n->a = left;
      n->b = right;
      left = n;
    }
    return left;
  }
  node_ptr conj() {
    node_ptr left = term();
    while (left && is_word("and")) {
      advance();
      node_ptr right = term();
      if (!right) return nullptr;
      auto n = std::make_shared<filter::node>();
      n->k = filter::node::kind::and_;
      n->a = left;
      n->b = right;
      left = n;
    }
    return left;
  }
  node_ptr term() {
    if (is_word("not")) {
      advance();
      node_ptr inner = term();
      if (!inner) return nullptr;
      auto n = std::make_shared<filter::node>();
      n->k = filter::node::kind::not_;
      n->a = inner;
      return n;
    }
    if (cur.type == token::t::lpar) {
      advance();
      node_ptr inner = where();
      if (!inner) return nullptr;
      if (cur.type != token::t::rpar) return fail("')' expected");
      advance();
      return inner;
    }
    return cmp();
  }
  node_ptr cmp() {
    if (cur.type != token::t::ident) return fail(cur.type == token::t::error ? cur.s : "field name expected");
    auto n = std::make_shared<filter::node>();
    n->field = cur.s;
    n->selected_pseudo = same_name(cur.s, "GIS_SELECTED");
    advance();
    if (is_word("like")) {
      advance();
      if (cur.type != token::t::text) return fail("pattern expected after like");
      n->k = filter::node::kind::like;
      n->lt = filter::node::lit::text;
      n->text = cur.s;
      advance();
      return n;
    }
    if (cur.type != token::t::op) return fail("operator expected after " + n->field);
    n->op = cur.s;
    advance();
    if (cur.type == token::t::number) {
      auto v = parse_number(cur.s);
      if (!v) return fail("bad number " + cur.s);
      n->lt = filter::node::lit::number;
      n->num = *v;
      n->text = cur.s;
    } else if (cur.type == token::t::text) {
      n->lt = filter::node::lit::text;
      n->text = cur.s;
    } else if (is_word("true") || is_word("false")) {
      n->lt = filter::node::lit::boolean;
      n->boolean = is_word("true");
      n->num = n->boolean ? 1 : 0;
      n->text = n->boolean ? "True" : "False";
    } else {
      return fail("value expected after " + n->op);
    }
    advance();
    return n;
  }
};

template <class T>
bool compare(const std::string& op, const T& a, const T& b) {
  if (op == "=") return a == b;
  if (op == "<>") return a != b;
  if (op == "<") return a < b;
  if (op == ">") return a > b;
  if (op == "<=") return a <= b;
  return a >= b;
}

bool eval(const filter::node& n, const shape& s) {
  using k = filter::node::kind;
  switch (n.k) {
    case k::and_: return eval(*n.a, s) && eval(*n.b, s);
    case k::or_: return eval(*n.a, s) || eval(*n.b, s);
    case k::not_: return !eval(*n.a, s);
    default: break;
  }
  value v;
  const field_info* info = nullptr;
  if (n.selected_pseudo) {
    v = s.selected();
  } else if (const vector_layer* l = s.layer()) {
    if (n.cached_layer != l || n.cached_index < 0 || static_cast<size_t>(n.cached_index) >= l->fields().size() ||
        !same_name(l->fields()[n.cached_index].name, n.field)) {
      n.cached_layer = l;
      n.cached_index = l->find_field(n.field);
    }
    if (n.cached_index < 0) return false;
    info = &l->fields()[n.cached_index];
    v = s.get_field(n.cached_index);
  } else {
    v = s.get_field(n.field);
  }
  if (is_null(v)) {
    // an empty value compares as 0 or '' (so "del<>1" keeps rows whose del was never set)
    if (info && info->type != field_type::text)
      v = 0.0;
    else
      v = std::string();
  }
  if (n.k == k::like) return like(to_text(v), n.text);
  bool text_field = info ? info->type == field_type::text : std::holds_alternative<std::string>(v);
  if (text_field) {
    const std::string* sv = std::get_if<std::string>(&v);
    std::string own = sv ? std::string() : to_text(v);
    const std::string& txt = sv ? *sv : own;
    if (n.lt == filter::node::lit::text) return compare(n.op, txt, n.text);
    // a number against a text field: numerically when the text is a number
    if (auto d = parse_number(txt)) return compare(n.op, *d, n.num);
    return compare(n.op, txt, n.text);
  }
  auto d = number_of(v);
  if (!d) return false;
  if (n.lt == filter::node::lit::text) {
    auto lit = parse_number(n.text);
    if (!lit) {
      if (std::holds_alternative<bool>(v)) {
        if (same_name(n.text, "true")) return compare(n.op, *d, 1.0);
        if (same_name(n.text, "false")) return compare(n.op, *d, 0.0);
      }
      return false;
    }
    return compare(n.op, *d, *lit);
  }
  return compare(n.op, *d, n.num);
}

}  // namespace

result<filter> filter::parse(std::string_view where) {
  filter f;
  parser p{lexer{where}, {}, {}};
  p.advance();
  if (p.cur.type == token::t::end) return f;
  auto root = p.where();
  if (root && p.cur.type != token::t::end) root = p.fail("unexpected '" + p.cur.s + "'");
  if (!root) return std::unexpected(error{p.err.empty() ? "bad filter" : p.err, 1});
  f.m_root = root;
  return f;
}

bool filter::matches(const shape& s) const { return !m_root || eval(*m_root, s); }

// ---------------------------------------------------------------- spatial index

// A packed R-tree (sort-tile-recursive, 16 entries a node) built on demand. Shapes added, moved or
// reshaped after the build are kept in a pending list and checked directly until the next rebuild.
struct vector_layer::index {
  static constexpr size_t fan = 16;
  bool built = false;
  std::vector<std::vector<extent>> levels;  // levels[0]: entry boxes; above: node boxes
  std::vector<int64_t> uids;                // entry uids in level-0 order
  std::vector<int64_t> pending;
  std::vector<char> is_pending;             // by uid
  // The viewer draws on its own thread while the main thread asks the same layer (a pick, a
  // sheet's picture): the first question of each builds the tree, so the build and the search
  // go one at a time (two builds at once lost a level's buffer).
  std::mutex guard;

  void mark(int64_t uid) {
    std::lock_guard g(guard);
    if (!built) return;
    if (is_pending.size() <= static_cast<size_t>(uid)) is_pending.resize(uid + 1 + uid / 2, 0);
    if (!is_pending[uid]) {
      is_pending[uid] = 1;
      pending.push_back(uid);
    }
  }

  void build(const std::vector<std::unique_ptr<shape>>& shapes) {
    struct entry {
      extent e;
      int64_t uid;
    };
    std::vector<entry> es;
    es.reserve(shapes.size());
    for (auto& s : shapes)
      if (s) {
        extent b = s->bounds();
        if (!b.empty()) es.push_back({b, s->uid()});
      }
    // sort-tile-recursive: slices by x, then y within each slice
    size_t n = es.size();
    size_t leaves = (n + fan - 1) / fan;
    size_t slices = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(leaves))));
    size_t per_slice = slices ? ((n + slices - 1) / slices) : n;
    auto cx = [](const entry& a) { return a.e.xmin + a.e.xmax; };
    auto cy = [](const entry& a) { return a.e.ymin + a.e.ymax; };
    std::sort(es.begin(), es.end(), [&](const entry& a, const entry& b) { return cx(a) < cx(b); });
    for (size_t s = 0; s < n; s += per_slice) {
      auto end = es.begin() + std::min(n, s + per_slice);
      std::sort(es.begin() + s, end, [&](const entry& a, const entry& b) { return cy(a) < cy(b); });
    }
    levels.clear();
    levels.emplace_back();
    uids.clear();
    levels[0].reserve(n);
    uids.reserve(n);
    for (auto& e : es) levels[0].push_back(e.e), uids.push_back(e.uid);
    while (levels.back().size() > fan) {
      const auto& below = levels.back();
      std::vector<extent> up;
      up.reserve(below.size() / fan + 1);
      for (size_t i = 0; i < below.size(); i += fan) {
        extent u;
        for (size_t j = i; j < std::min(below.size(), i + fan); ++j) u = u.united(below[j]);
        up.push_back(u);
      }
      levels.push_back(std::move(up));
    }
    pending.clear();
    is_pending.assign(shapes.size() + 2, 0);
    built = true;
  }

  void search(const extent& box, std::vector<int64_t>& out) const {
    if (levels.empty() || levels[0].empty()) return;
    visit(levels.size() - 1, 0, levels.back().size(), box, out);
  }

  void visit(size_t level, size_t from, size_t to, const extent& box, std::vector<int64_t>& out) const {
    const auto& boxes = levels[level];
    for (size_t i = from; i < to && i < boxes.size(); ++i) {
      if (!boxes[i].meets(box)) continue;
      if (level == 0)
        out.push_back(uids[i]);
      else
        visit(level - 1, i * fan, (i + 1) * fan, box, out);
    }
  }
};

struct vector_layer::snapshot {
  std::vector<field_info> fields;
  std::vector<std::unique_ptr<shape>> shapes;
};

// Transformed copies of the shapes for a layer drawn in another system; `stale` holds the uids changed
// since the copies were made, `all` asks for a fresh start.
struct vector_layer::projection {
  int from = 0, to = 0;
  std::unique_ptr<transformer> t;
  std::unique_ptr<vector_layer> copies;
  std::vector<int64_t> stale;
  bool all = true;
};

// ---------------------------------------------------------------- vector layer

vector_layer::vector_layer() : m_index(std::make_unique<index>()) {}
vector_layer::~vector_layer() {
  // shapes must not call back into a half-destroyed layer
  for (auto& s : m_shapes)
    if (s) s->m_layer = nullptr;
}

int vector_layer::add_field(std::string name, field_type type, int width, int decimals) {
  int i = find_field(name);
  if (i >= 0) return i;
  m_fields.push_back({std::move(name), type, width, decimals});
  return static_cast<int>(m_fields.size() - 1);
}

int vector_layer::find_field(std::string_view name) const {
  for (size_t i = 0; i < m_fields.size(); ++i)
    if (same_name(m_fields[i].name, name)) return static_cast<int>(i);
  return -1;
}

bool vector_layer::delete_field(std::string_view name) {
  int i = find_field(name);
  if (i < 0) return false;
  m_fields.erase(m_fields.begin() + i);
  for (auto& s : m_shapes)
    if (s && static_cast<size_t>(i) < s->m_values.size()) s->m_values.erase(s->m_values.begin() + i);
  return true;
}

bool vector_layer::rename_field(std::string_view from, std::string to, int width) {
  int i = find_field(from);
  if (i < 0) return false;
  int other = find_field(to);
  if (other >= 0 && other != i) return false;
  m_fields[i].name = std::move(to);
  if (width > 0) m_fields[i].width = width;
  return true;
}

void vector_layer::import_structure(const vector_layer& src) {
  for (auto& f : src.m_fields) add_field(f.name, f.type, f.width, f.decimals);
}

shape* vector_layer::adopt(std::unique_ptr<shape> s, int64_t uid) {
  s->m_uid = uid;
  s->m_layer = this;
  s->m_values.resize(m_fields.size());
  if (m_shapes.size() < static_cast<size_t>(uid)) m_shapes.resize(uid);
  m_shapes[uid - 1] = std::move(s);
  m_next_uid = std::max(m_next_uid, uid + 1);
  ++m_count;
  m_extent_stale = true;
  m_index->mark(uid);
  mark_projected(uid);
  return m_shapes[uid - 1].get();
}

std::unique_ptr<shape> vector_layer::raw_copy(const shape& src) const {
  auto s = std::make_unique<shape>(src.type());
  s->m_points = src.m_points;
  s->m_part_start = src.m_part_start;
  s->m_has_z = src.m_has_z;
  s->m_has_m = src.m_has_m;
  s->m_status = src.m_status;
  s->m_selected = src.m_selected;
  s->m_hidden = src.m_hidden;
  s->m_values = src.m_values;
  if (src.m_own) s->m_own = std::make_unique<section>(*src.m_own);
  return s;
}

shape* vector_layer::add_shape(const shape& src, bool copy_fields) {
  auto s = raw_copy(src);
  s->m_values.clear();
  if (copy_fields) {
    auto take = [&](const std::string& name, const field_info* info, const value& v) {
      int i = find_field(name);
      if (i < 0) {
        field_type t = field_type::text;
        if (info)
          t = info->type;
        else if (std::holds_alternative<int64_t>(v))
          t = field_type::number;
        else if (std::holds_alternative<double>(v))
          t = field_type::floating;
        else if (std::holds_alternative<bool>(v))
          t = field_type::boolean;
        else if (std::holds_alternative<date_time>(v))
          t = field_type::date;
        i = add_field(name, t, info ? info->width : 0, info ? info->decimals : 0);
      }
      if (s->m_values.size() < m_fields.size()) s->m_values.resize(m_fields.size());
      s->m_values[i] = v;
    };
    if (const vector_layer* l = src.m_layer) {
      for (size_t i = 0; i < l->m_fields.size(); ++i)
        take(l->m_fields[i].name, &l->m_fields[i], i < src.m_values.size() ? src.m_values[i] : value{});
    } else {
      for (size_t i = 0; i < src.m_own_names.size(); ++i)
        take(src.m_own_names[i], nullptr, i < src.m_values.size() ? src.m_values[i] : value{});
    }
  }
  return adopt(std::move(s), m_next_uid);
}

shape* vector_layer::create_shape(shape_type t) {
  return adopt(std::make_unique<shape>(t), m_next_uid);
}

shape* vector_layer::get_shape(int64_t uid) {
  if (uid < 1 || static_cast<size_t>(uid) > m_shapes.size()) return nullptr;
  return m_shapes[uid - 1].get();
}

const shape* vector_layer::get_shape(int64_t uid) const {
  if (uid < 1 || static_cast<size_t>(uid) > m_shapes.size()) return nullptr;
  return m_shapes[uid - 1].get();
}

bool vector_layer::delete_shape(int64_t uid) {
  shape* s = get_shape(uid);
  if (!s) return false;
  s->m_layer = nullptr;
  m_shapes[uid - 1].reset();
  --m_count;
  m_extent_stale = true;
  // the cursor may hold it
  std::erase(m_cursor, s);
  if (m_cursor_pos > m_cursor.size()) m_cursor_pos = m_cursor.size();
  mark_projected(uid);
  return true;
}

void vector_layer::clear_shapes() {
  for (auto& s : m_shapes)
    if (s) s->m_layer = nullptr;
  m_shapes.clear();
  m_count = 0;
  m_next_uid = 1;
  m_cursor.clear();
  m_cursor_pos = 0;
  m_index = std::make_unique<index>();
  m_committed.reset();
  if (m_proj) m_proj->all = true;
  m_extent_stale = true;
}

void vector_layer::shape_changed(const shape& s) {
  m_extent_stale = true;
  m_index->mark(s.uid());
  mark_projected(s.uid());
}

// ---------------------------------------------------------------- reprojection

bool vector_layer::reprojected() const {
  const auto& t = target_cs();
  return t && t->epsg() != 0 && cs.epsg() != 0 && !(*t == cs);
}

void vector_layer::mark_projected(int64_t uid) {
  if (m_proj && !m_proj->all) m_proj->stale.push_back(uid);
}

vector_layer* vector_layer::projected() {
  if (!reprojected()) {
    m_proj.reset();
    return nullptr;
  }
  if (!m_proj || m_proj->from != cs.epsg() || m_proj->to != target_cs()->epsg()) {
    m_proj = std::make_unique<projection>();
    m_proj->from = cs.epsg();
    m_proj->to = target_cs()->epsg();
    m_proj->t = std::make_unique<transformer>(cs, *target_cs());
  }
  projection& pr = *m_proj;
  // geometry only: the copies answer where a shape lies, the shape itself keeps fields and state
  auto put = [&](int64_t uid) {
    const shape* s = get_shape(uid);
    if (!s || !pr.t->valid()) return;
    auto c = std::make_unique<shape>(s->type());
    c->m_points = s->m_points;
    c->m_part_start = s->m_part_start;
    c->m_has_z = s->m_has_z;
    c->m_has_m = s->m_has_m;
    if (pr.t->forward(*c)) pr.copies->adopt(std::move(c), uid);
  };
  if (pr.all) {
    pr.copies = std::make_unique<vector_layer>();
    pr.copies->cs = *target_cs();
    for (size_t i = 0; i < m_shapes.size(); ++i)
      if (m_shapes[i]) put(static_cast<int64_t>(i) + 1);
    pr.stale.clear();
    pr.all = false;
  } else if (!pr.stale.empty()) {
    std::sort(pr.stale.begin(), pr.stale.end());
    pr.stale.erase(std::unique(pr.stale.begin(), pr.stale.end()), pr.stale.end());
    for (int64_t uid : pr.stale) {
      pr.copies->delete_shape(uid);
      put(uid);
    }
    pr.stale.clear();
  }
  return pr.copies.get();
}

const shape* vector_layer::map_geometry(const shape& s) {
  vector_layer* p = projected();
  return p ? p->get_shape(s.uid()) : &s;
}

void vector_layer::candidates(const extent& box, std::vector<int64_t>& out) {
  index& ix = *m_index;
  std::lock_guard g(ix.guard);
  if (!ix.built || ix.pending.size() > 1024 + m_count / 8) ix.build(m_shapes);
  size_t first = out.size();
  ix.search(box, out);
  // entries whose shape changed since the build are checked by their current bounds below
  size_t w = first;
  for (size_t r = first; r < out.size(); ++r) {
    int64_t uid = out[r];
    if (static_cast<size_t>(uid) < ix.is_pending.size() && ix.is_pending[uid]) continue;
    if (!get_shape(uid)) continue;
    out[w++] = uid;
  }
  out.resize(w);
  for (int64_t uid : ix.pending) {
    const shape* s = get_shape(uid);
    if (s && s->bounds().meets(box)) out.push_back(uid);
  }
}

namespace {

// The pattern demands that the shapes share a point, so their boxes must meet.
bool needs_contact(const std::string& p) {
  for (size_t i : {0u, 1u, 3u, 4u})
    if (i < p.size() && (p[i] == 'T' || p[i] == 't' || p[i] == '0' || p[i] == '1' || p[i] == '2')) return true;
  return false;
}

}  // namespace

std::vector<shape*> vector_layer::query(const shape_query& q) {
  std::vector<shape*> out;
  auto f = filter::parse(q.where);
  if (!f) return out;
  std::string pattern = q.pattern;
  if (pattern.size() < 9) pattern.append(9 - pattern.size(), '*');
  std::optional<extent> box = q.box;
  // A shape that must share a point with the relation shape meets its box too. The two boxes are not
  // intersected: a shape can meet both without meeting their common part (it touches at the edge).
  std::optional<extent> contact;
  if (q.relation_shape && needs_contact(pattern)) {
    contact = q.relation_shape->bounds();
    if (contact->empty()) return out;
    if (!box) box = contact;
  }
  vector_layer* proj = projected();
  std::vector<int64_t> uids;
  if (box) {
    (proj ? proj : this)->candidates(*box, uids);
    std::sort(uids.begin(), uids.end());
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
  }
  // the relation through GEOS, prepared once
  auto ctx = detail::geos();
  detail::geom_ptr rel;
  const GEOSPreparedGeometry* prep = nullptr;
  if (q.relation_shape) {
    rel = detail::to_geos(*q.relation_shape);
    if (!rel) return out;
    if (pattern == "T********") prep = GEOSPrepare_r(ctx, rel.get());
  }
  auto accept = [&](shape* s) {
    if (!f->matches(*s)) return false;
    if (rel) {
      const shape* geom = proj ? proj->get_shape(s->uid()) : s;
      if (!geom) return false;
      if (contact && !geom->bounds().meets(*contact)) return false;
      detail::geom_ptr g = detail::to_geos(*geom);
      if (!g) return false;
      // relate(relation_shape, pattern): the relation shape is the first operand. "T" asks that the
      // interiors meet, which is "intersects and does not touch": a neighbour sharing only a border is out.
      if (prep)
        return GEOSPreparedIntersects_r(ctx, prep, g.get()) == 1 && GEOSPreparedTouches_r(ctx, prep, g.get()) != 1;
      return GEOSRelatePattern_r(ctx, rel.get(), g.get(), pattern.c_str()) == 1;
    }
    return true;
  };
  if (box) {
    for (int64_t uid : uids)
      if (shape* s = get_shape(uid); s && accept(s)) out.push_back(s);
  } else {
    for (auto& s : m_shapes)
      if (s && accept(s.get())) out.push_back(s.get());
  }
  if (prep) GEOSPreparedGeom_destroy_r(ctx, prep);
  return out;
}

shape* vector_layer::find_first(const shape_query& q) {
  m_cursor = query(q);
  m_cursor_pos = 0;
  return find_next();
}

shape* vector_layer::find_next() {
  if (m_cursor_pos >= m_cursor.size()) return nullptr;
  return m_cursor[m_cursor_pos++];
}

shape* vector_layer::locate(point p, double tolerance) {
  if (vector_layer* proj = projected()) {
    shape* s = proj->locate(p, tolerance);
    return s ? get_shape(s->uid()) : nullptr;
  }
  std::vector<int64_t> uids;
  candidates(extent{p.x, p.y, p.x, p.y}.grown(tolerance), uids);
  std::sort(uids.begin(), uids.end());
  shape* best = nullptr;
  double best_d = 0;
  for (int64_t uid : uids) {
    shape* s = get_shape(uid);
    if (!s) continue;
    double d = s->distance_to(p);
    if (d <= tolerance && (!best || d < best_d)) best = s, best_d = d;
  }
  return best;
}

void vector_layer::deselect_all() {
  for (auto& s : m_shapes)
    if (s) s->m_selected = false;
}

std::vector<int64_t> vector_layer::selected_uids() const {
  std::vector<int64_t> out;
  for (auto& s : m_shapes)
    if (s && s->m_selected) out.push_back(s->uid());
  return out;
}

void vector_layer::commit() {
  auto snap = std::make_unique<snapshot>();
  snap->fields = m_fields;
  snap->shapes.reserve(m_shapes.size());
  for (auto& s : m_shapes) snap->shapes.push_back(s ? raw_copy(*s) : nullptr);
  m_committed = std::move(snap);
}

void vector_layer::revert_shapes() {
  if (!m_committed) return;
  for (auto& s : m_shapes)
    if (s) s->m_layer = nullptr;
  m_shapes.clear();
  m_count = 0;
  m_cursor.clear();
  m_cursor_pos = 0;
  m_fields = m_committed->fields;
  m_index = std::make_unique<index>();
  if (m_proj) m_proj->all = true;
  // uids given out after the commit stay used: m_next_uid is kept
  for (size_t i = 0; i < m_committed->shapes.size(); ++i)
    if (auto& s = m_committed->shapes[i]) adopt(raw_copy(*s), static_cast<int64_t>(i) + 1);
  m_extent_stale = true;
}

bool vector_layer::import_layer(const layer& src_layer, const extent& box, shape_filter types, std::string_view where) {
  auto* src = dynamic_cast<const vector_layer*>(&src_layer);
  if (!src) return false;
  auto f = filter::parse(where);
  if (!f) return false;
  import_structure(*src);
  for (auto& s : src->m_shapes) {
    if (!s || !types.accepts(s->type())) continue;
    if (!box.empty() && !s->bounds().meets(box)) continue;
    if (!f->matches(*s)) continue;
    add_shape(*s, true);
  }
  return true;
}

extent vector_layer::bounds() {
  if (m_extent_stale) recalc_extent();
  return m_extent;
}

void vector_layer::recalc_extent() {
  extent e;
  for (auto& s : m_shapes)
    if (s) e = e.united(s->bounds());
  m_extent = e;
  m_extent_stale = false;
}

std::unique_ptr<layer> vector_layer::clone(QString new_name) const {
  auto l = std::make_unique<vector_layer>();
  copy_base_to(*l, std::move(new_name));
  l->m_fields = m_fields;
  l->code_page = code_page;
  for (size_t i = 0; i < m_shapes.size(); ++i)
    if (m_shapes[i]) l->adopt(raw_copy(*m_shapes[i]), static_cast<int64_t>(i) + 1);
  if (l->m_shapes.size() < m_shapes.size()) l->m_shapes.resize(m_shapes.size());
  l->m_next_uid = m_next_uid;
  l->m_extent_stale = true;
  return l;
}

drawn_params vector_layer::params_as_drawn(const shape& s, double denominator) const {
  drawn_params out;
  const section* sec = s.own_params_if_any();
  if (!sec) {
    for (size_t i = 0; i < m_params.count(); ++i) {
      const section& c = m_params.at(i);
      if (!c.visible || !c.fits_scale(denominator)) continue;
      if (!c.query.empty()) {
        auto f = filter::parse(c.query);
        if (!f || !f->matches(s)) continue;
      }
      sec = &c;
    }
  }
  if (!sec) return out;
  // twips are device-independent: resolve at 1440 dpi so that a pixel is one twip
  size_ctx twips{1440, 96, denominator > 0 ? denominator : 500};
  auto tw = [&](const prop& p) { return p.resolve_px(&s, twips).value_or(0); };
  out.area_color = sec->area.color.resolve_color(&s);
  out.area_outline_color = sec->area.outline_color.resolve_color(&s);
  out.line_color = sec->line.color.resolve_color(&s);
  out.marker_color = sec->marker.color.resolve_color(&s);
  out.marker_outline_color = sec->marker.outline_color.resolve_color(&s);
  out.font_color = sec->labels.font_color.resolve_color(&s);
  out.area_outline_width_twips = tw(sec->area.outline_width);
  out.line_width_twips = tw(sec->line.width);
  out.marker_size_twips = tw(sec->marker.size);
  // label height on the ground: paper metres times the scale
  out.label_height = tw(sec->labels.font_size) / 1440 * 0.0254 * twips.scale_denominator;
  out.area_pattern = sec->area.pattern.stock();
  out.marker_style = sec->marker.style.stock();
  out.line_style = sec->line.style.text();
  out.line_width = sec->line.width.text();
  out.area_outline_style = sec->area.outline_style.text();
  out.area_outline_width = sec->area.outline_width.text();
  return out;
}

}  // namespace kit::gis
