#include "kit/memtable/condition.h"

#include <algorithm>

#include "kit/memtable/cells.h"

namespace kit::mem {

namespace {

bool ident_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
bool ident_char(char c) { return ident_start(c) || (c >= '0' && c <= '9') || c == '.'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

enum class tri : char { no, yes, unknown };

}  // namespace

std::vector<token> tokenize(std::string_view s) {
  std::vector<token> out;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else if (ident_start(c)) {
      size_t j = i;
      while (j < s.size() && ident_char(s[j])) ++j;
      out.push_back({token::ident, std::string(s.substr(i, j - i))});
      i = j;
    } else if (digit(c) || (c == '.' && i + 1 < s.size() && digit(s[i + 1]))) {
      size_t j = i;
      while (j < s.size() && (digit(s[j]) || s[j] == '.')) ++j;
      if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        if (k < s.size() && digit(s[k])) {
          j = k;
          while (j < s.size() && digit(s[j])) ++j;
        }
      }
      out.push_back({token::number, std::string(s.substr(i, j - i))});
      i = j;
    } else if (c == '\'') {
      std::string text;
      bool closed = false;
      for (++i; i < s.size(); ++i) {
        if (s[i] == '\'') {
          if (i + 1 < s.size() && s[i + 1] == '\'') {
            text += '\'';
            ++i;
          } else {
            closed = true;
            ++i;
            break;
          }
        } else {
          text += s[i];
        }
      }
      out.push_back({closed ? token::text : token::bad, std::move(text)});
    } else if (c == '[' || c == '"') {
      const char close = c == '[' ? ']' : '"';
      const size_t j = s.find(close, i + 1);
      if (j == std::string_view::npos) {
        out.push_back({token::bad, {}});
        break;
      }
      out.push_back({token::ident, std::string(s.substr(i + 1, j - i - 1))});
      i = j + 1;
    } else if (c == '(' || c == ')' || c == ',') {
      out.push_back({c == '(' ? token::lparen : c == ')' ? token::rparen : token::comma, std::string(1, c)});
      ++i;
    } else if (c == '<' || c == '>' || c == '!' || c == '=') {
      std::string op(1, c);
      if (i + 1 < s.size() && (s[i + 1] == '=' || (c == '<' && s[i + 1] == '>'))) op += s[i + 1];
      if (op == "!") {
        out.push_back({token::bad, op});
      } else {
        out.push_back({token::op, op == "!=" ? "<>" : op == "==" ? "=" : op});
      }
      i += op.size();
    } else if (c == '-' || c == '+' || c == '*' || c == ';') {
      out.push_back({token::op, std::string(1, c)});
      ++i;
    } else {
      out.push_back({token::bad, std::string(1, c)});
      ++i;
    }
  }
  out.push_back({token::end, {}});
  return out;
}

struct condition::node {
  enum kind { op_and, op_or, op_not, cmp, null_test } k = cmp;
  // "and" and "or" hold their whole chain, so that a long chain is a loop and not a deep
  // tree; only parentheses and "not" nest, and the parser limits that.
  std::vector<std::unique_ptr<node>> kids;
  dialect d = dialect::filter;
  int field = -1;
  ftype type = ftype::text;
  std::string op;          // = <> < > <= >= like
  value lit;               // converted to the field's type
  bool lit_is_null = false;
  bool never = false;      // the literal does not convert to the field's type
  bool prefix = false;     // filter form 'abc*'
  bool negate = false;     // "is not null", "not like"
  std::string pattern;     // like

  tri eval(const std::vector<value>& cells) const {
    switch (k) {
      case op_and: {
        bool unknown = false;
        for (const auto& c : kids) {
          const tri x = c->eval(cells);
          if (x == tri::no) return tri::no;
          unknown |= x == tri::unknown;
        }
        return unknown ? tri::unknown : tri::yes;
      }
      case op_or: {
        bool unknown = false;
        for (const auto& c : kids) {
          const tri x = c->eval(cells);
          if (x == tri::yes) return tri::yes;
          unknown |= x == tri::unknown;
        }
        return unknown ? tri::unknown : tri::no;
      }
      case op_not: {
        const tri x = kids.front()->eval(cells);
        return x == tri::unknown ? x : (x == tri::yes ? tri::no : tri::yes);
      }
      case null_test: return (kit::is_null(cells[field]) != negate) ? tri::yes : tri::no;
      case cmp: return compare(cells[field]);
    }
    return tri::no;
  }

  tri compare(const value& cell) const {
    const bool is_null = kit::is_null(cell);
    if (lit_is_null) {
      if (d == dialect::sql) return tri::unknown;
      if (op == "=") return is_null ? tri::yes : tri::no;
      if (op == "<>") return is_null ? tri::no : tri::yes;
      return tri::no;
    }
    if (is_null) {
      if (d == dialect::sql) return tri::unknown;
      return op == "<>" ? tri::yes : tri::no;
    }
    if (never) return op == "<>" ? tri::yes : tri::no;
    auto answer = [this](bool b) { return b != negate ? tri::yes : tri::no; };
    if (op == "like") {
      const std::string t = cells::text(cell, type);
      if (prefix) return answer(t.starts_with(pattern));
      return answer(cells::like(t, pattern, d == dialect::sql, d == dialect::sql));
    }
    if (prefix) return cells::text(cell, type).starts_with(pattern) ? tri::yes : tri::no;
    const int c = cells::compare(cell, lit);
    bool r = false;
    if (op == "=") r = c == 0;
    else if (op == "<>") r = c != 0;
    else if (op == "<") r = c < 0;
    else if (op == ">") r = c > 0;
    else if (op == "<=") r = c <= 0;
    else if (op == ">=") r = c >= 0;
    return r ? tri::yes : tri::no;
  }
};

namespace {

class parser {
 public:
  parser(std::vector<token> t, const std::vector<field_def>& f, dialect d) : m_t(std::move(t)), m_fields(f), m_d(d) {}

  std::unique_ptr<condition::node> parse_all() {
    auto n = parse_or();
    if (!n || peek().type != token::end) return nullptr;
    return n;
  }

 private:
  using node_ptr = std::unique_ptr<condition::node>;

  const token& peek() const { return m_t[m_i]; }
  bool keyword(std::string_view w) const { return peek().type == token::ident && cells::same_name(peek().s, w); }

  // One chain "a <word> b <word> c ..." as one node; a single operand stays as it is.
  template <class Operand>
  node_ptr chain(std::string_view word, condition::node::kind k, Operand operand) {
    auto first = operand();
    if (!first || !keyword(word)) return first;
    auto n = std::make_unique<condition::node>();
    n->k = k;
    n->kids.push_back(std::move(first));
    while (keyword(word)) {
      ++m_i;
      auto next = operand();
      if (!next) return nullptr;
      n->kids.push_back(std::move(next));
    }
    return n;
  }

  node_ptr parse_or() {
    return chain("or", condition::node::op_or, [this] { return parse_and(); });
  }

  node_ptr parse_and() {
    return chain("and", condition::node::op_and, [this] { return parse_unary(); });
  }

  node_ptr parse_unary() {
    if (keyword("not") || peek().type == token::lparen) {
      if (m_depth == max_condition_depth) return nullptr;
      ++m_depth;
      auto inner = keyword("not") ? parse_not() : parse_parenthesis();
      --m_depth;
      return inner;
    }
    return parse_cmp();
  }

  node_ptr parse_not() {
    ++m_i;
    auto inner = parse_unary();
    if (!inner) return nullptr;
    auto n = std::make_unique<condition::node>();
    n->k = condition::node::op_not;
    n->kids.push_back(std::move(inner));
    return n;
  }

  node_ptr parse_parenthesis() {
    ++m_i;
    auto inner = parse_or();
    if (!inner || peek().type != token::rparen) return nullptr;
    ++m_i;
    return inner;
  }

  int field_index(std::string_view name) const {
    for (size_t i = 0; i < m_fields.size(); ++i)
      if (cells::same_name(m_fields[i].name, name)) return static_cast<int>(i);
    return -1;
  }

  node_ptr parse_cmp() {
    if (peek().type != token::ident) return nullptr;
    auto n = std::make_unique<condition::node>();
    n->d = m_d;
    n->field = field_index(peek().s);
    if (n->field < 0) return nullptr;
    n->type = m_fields[n->field].type;
    ++m_i;
    if (m_d == dialect::sql && keyword("is")) {
      ++m_i;
      n->k = condition::node::null_test;
      if (keyword("not")) {
        n->negate = true;
        ++m_i;
      }
      if (!keyword("null")) return nullptr;
      ++m_i;
      return n;
    }
    if (m_d == dialect::sql && keyword("not")) {
      n->negate = true;
      ++m_i;
      if (!keyword("like")) return nullptr;
    }
    if (keyword("like")) {
      n->op = "like";
    } else if (peek().type == token::op && peek().s != "-" && peek().s != "+" && peek().s != "*" && peek().s != ";") {
      n->op = peek().s;
    } else {
      return nullptr;
    }
    ++m_i;
    return parse_literal(std::move(n));
  }

  node_ptr parse_literal(node_ptr n) {
    value lit;
    bool quoted = false;
    const token& t = peek();
    std::string raw = t.s;
    if (t.type == token::op && (t.s == "-" || t.s == "+") && m_t[m_i + 1].type == token::number) {
      raw = (t.s == "-" ? "-" : "") + m_t[m_i + 1].s;
      lit = number_value(raw);
      m_i += 2;
    } else if (t.type == token::number) {
      lit = number_value(t.s);
      ++m_i;
    } else if (t.type == token::text) {
      lit = t.s;
      quoted = true;
      ++m_i;
    } else if (t.type == token::ident && (cells::same_name(t.s, "true") || cells::same_name(t.s, "false"))) {
      lit = cells::same_name(t.s, "true");
      ++m_i;
    } else if (t.type == token::ident && cells::same_name(t.s, "null")) {
      n->lit_is_null = true;
      ++m_i;
      return n;
    } else {
      return nullptr;
    }
    const bool text_field = n->type == ftype::text || n->type == ftype::memo;
    if (n->op == "like") {
      n->pattern = std::holds_alternative<bool>(lit) ? kit::to_text(lit) : raw;
      if (quoted && m_d == dialect::filter) filter_pattern(*n);
      return n;
    }
    if (quoted && m_d == dialect::filter && n->op == "=" && text_field) {
      const auto& s = std::get<std::string>(lit);
      if (s.ends_with('*')) {
        n->prefix = true;
        n->pattern = s.substr(0, s.size() - 1);
        return n;
      }
    }
    if (text_field && !quoted && !std::holds_alternative<bool>(lit)) lit = raw;  // numbers as written
    n->lit = cells::convert(lit, n->type);
    n->never = kit::is_null(n->lit);
    return n;
  }

  // 'ab*' is "starts with"; other stars and percents match any run.
  static void filter_pattern(condition::node& n) {
    std::string& p = n.pattern;
    if (p.ends_with('*') && std::count(p.begin(), p.end(), '*') == 1 && p.find('%') == std::string::npos) {
      p.pop_back();
      n.prefix = true;
      return;
    }
    std::replace(p.begin(), p.end(), '*', '%');
  }

  static value number_value(const std::string& s) {
    if (s.find_first_of(".eE") == std::string::npos)
      if (auto i = cells::parse_int(s)) return *i;
    if (auto d = cells::parse_double(s)) return *d;
    return {};
  }

  std::vector<token> m_t;
  const std::vector<field_def>& m_fields;
  dialect m_d;
  size_t m_i = 0;
  unsigned m_depth = 0;  // open parentheses and "not"s
};

}  // namespace

condition::condition() = default;
condition::condition(condition&&) noexcept = default;
condition& condition::operator=(condition&&) noexcept = default;
condition::~condition() = default;

std::optional<condition> condition::parse(std::string_view text, const std::vector<field_def>& fields, dialect d) {
  auto tokens = tokenize(text);
  if (std::any_of(tokens.begin(), tokens.end(), [](const token& t) { return t.type == token::bad; }))
    return std::nullopt;
  parser p(std::move(tokens), fields, d);
  auto root = p.parse_all();
  if (!root) return std::nullopt;
  condition c;
  c.m_root = std::move(root);
  return c;
}

bool condition::matches(const std::vector<value>& cells) const { return m_root->eval(cells) == tri::yes; }

}  // namespace kit::mem
