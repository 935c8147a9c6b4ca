#include "kit/io/dbf.h"

#include <shapefil.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "kit/civil.h"
#include "kit/io/files.h"
#include "kit/utf8.h"

namespace kit::io {

namespace {

DBFHandle h(void* p) { return static_cast<DBFHandle>(p); }

std::filesystem::path cpg_of(const std::filesystem::path& file) {
  auto p = file;
  p.replace_extension(".cpg");
  return p;
}

// Text in the table's page, cut to width characters (UTF-8: whole characters within width bytes);
// cut tells whether anything was left out.
std::string encoded(std::string text, int width, codepage cp, bool& cut) {
  if (cp == codepage::utf8 || cp == codepage::utf8_bom) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
      const size_t start = i;
      kit::utf8_next(text, i);
      if (static_cast<int>(i) > width) break;
      out.append(text, start, i - start);
    }
    cut = out.size() < text.size();
    return out;
  }
  const size_t whole = text.size();
  kit::utf8_cut(text, width);
  cut = text.size() < whole;
  const auto bytes = from_utf8(text, cp);
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::optional<double> number_of(const kit::value& v) {
  if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
  if (const auto* s = std::get_if<std::string>(&v)) {
    const auto t = kit::trim(*s);
    if (t.empty()) return std::nullopt;
    char* end = nullptr;
    const std::string copy(t);
    const double d = std::strtod(copy.c_str(), &end);
    if (end && *end == '\0') return d;
  }
  return std::nullopt;
}

// Right-aligned fixed notation; nullopt when it does not fit the width.
std::optional<std::string> number_text(double d, const dbf_field& f) {
  if (!std::isfinite(d)) return std::nullopt;
  char buf[64];
  const int n = std::snprintf(buf, sizeof buf, "%*.*f", f.width, f.decimals, d);
  if (n < 0 || n > f.width) return std::nullopt;
  return std::string(buf, static_cast<size_t>(n));
}

// shapelib writes every record with a seek and a write of its own, a system call per record
// (an eighth of a register export); the writes go through a buffer of ours instead, and the
// writer learns at its close whether any of them failed.
struct buffered_file {
  std::FILE* f = nullptr;
  std::string pending;  // bytes not yet written, from pending_at
  SAOffset pending_at = 0;
  SAOffset pos = 0;  // where the next read or write goes
  bool failed = false;
  bool owned = false;  // the writer deletes it after its close, having read `failed`

  bool flush() {
    if (pending.empty() || failed) return !failed;
    if (std::fseek(f, static_cast<long>(pending_at), SEEK_SET) != 0 ||
        std::fwrite(pending.data(), 1, pending.size(), f) != pending.size())
      failed = true;
    pending.clear();
    return !failed;
  }
};

constexpr size_t buffer_size = 1 << 20;

buffered_file* bf(SAFile f) { return reinterpret_cast<buffered_file*>(f); }

SAFile bf_open(const char* name, const char* access) {
  std::FILE* f = std::fopen(name, access);
  return f ? reinterpret_cast<SAFile>(new buffered_file{.f = f}) : nullptr;
}

SAOffset bf_read(void* p, SAOffset size, SAOffset n, SAFile file) {
  auto* x = bf(file);
  if (!x->flush() || std::fseek(x->f, static_cast<long>(x->pos), SEEK_SET) != 0) return 0;
  const size_t got = std::fread(p, size, n, x->f);
  const long at = std::ftell(x->f);
  if (at >= 0) x->pos = static_cast<SAOffset>(at);
  return got;
}

SAOffset bf_write(void* p, SAOffset size, SAOffset n, SAFile file) {
  auto* x = bf(file);
  const size_t bytes = size * n;
  if (x->failed) return 0;
  // A write that neither falls within the pending bytes nor follows them sends them first.
  if (!x->pending.empty() && (x->pos < x->pending_at || x->pos > x->pending_at + x->pending.size()) && !x->flush())
    return 0;
  if (x->pending.empty()) x->pending_at = x->pos;
  const size_t at = x->pos - x->pending_at;
  if (at + bytes > x->pending.size()) x->pending.resize(at + bytes);
  std::memcpy(x->pending.data() + at, p, bytes);
  x->pos += bytes;
  if (x->pending.size() >= buffer_size && !x->flush()) return 0;
  return n;
}

SAOffset bf_seek(SAFile file, SAOffset offset, int whence) {
  auto* x = bf(file);
  if (whence == SEEK_SET) {
    x->pos = offset;
  } else if (whence == SEEK_CUR) {
    x->pos += offset;
  } else {
    if (!x->flush() || std::fseek(x->f, 0, SEEK_END) != 0) return static_cast<SAOffset>(-1);
    x->pos = static_cast<SAOffset>(std::ftell(x->f)) + offset;
  }
  return 0;
}

SAOffset bf_tell(SAFile file) { return bf(file)->pos; }

int bf_flush(SAFile file) {
  auto* x = bf(file);
  return x->flush() && std::fflush(x->f) == 0 ? 0 : EOF;
}

int bf_close(SAFile file) {
  auto* x = bf(file);
  bool ok = x->flush();
  if (std::fclose(x->f) != 0) ok = false;
  x->f = nullptr;
  if (!ok) x->failed = true;
  if (!x->owned) delete x;
  return ok ? 0 : EOF;
}

SAHooks buffered_hooks() {
  SAHooks k;
  SASetupDefaultHooks(&k);
  k.FOpen = bf_open;
  k.FRead = bf_read;
  k.FWrite = bf_write;
  k.FSeek = bf_seek;
  k.FTell = bf_tell;
  k.FFlush = bf_flush;
  k.FClose = bf_close;
  return k;
}

}  // namespace

dbf_writer::dbf_writer() = default;

dbf_writer::~dbf_writer() { close(); }

dbf_writer::dbf_writer(dbf_writer&& o) noexcept
    : m_handle(std::exchange(o.m_handle, nullptr)),
      m_fields(std::move(o.m_fields)),
      m_cut(std::move(o.m_cut)),
      m_cp(o.m_cp),
      m_records(o.m_records),
      m_error(std::move(o.m_error)) {}

dbf_writer& dbf_writer::operator=(dbf_writer&& o) noexcept {
  if (this != &o) {
    close();
    m_handle = std::exchange(o.m_handle, nullptr);
    m_fields = std::move(o.m_fields);
    m_cut = std::move(o.m_cut);
    m_cp = o.m_cp;
    m_records = o.m_records;
    m_error = std::move(o.m_error);
  }
  return *this;
}

bool dbf_writer::create(const std::filesystem::path& file, std::vector<dbf_field> fields, uint8_t language_driver,
                        codepage cp) {
  close();
  m_error.clear();
  m_records = 0;
  m_cp = cp;
  std::error_code ec;
  std::filesystem::remove(file, ec);
  std::filesystem::remove(cpg_of(file), ec);
  const bool utf8 = cp == codepage::utf8 || cp == codepage::utf8_bom;
  std::string page;
  if (language_driver != 0) page = "LDID/" + std::to_string(language_driver);
  else if (utf8) page = "UTF-8";
  SAHooks hooks = buffered_hooks();
  // "LDID/87" is what shapelib's own create writes when given no page.
  DBFHandle d = DBFCreateLL(file.c_str(), page.empty() ? "LDID/87" : page.c_str(), &hooks);
  if (!d) {
    m_error = "cannot create " + file.string();
    return false;
  }
  for (const auto& f : fields) {
    DBFFieldType t = FTString;
    switch (f.type) {
      case 'N': t = f.decimals > 0 ? FTDouble : FTInteger; break;
      case 'L': t = FTLogical; break;
      case 'D': t = FTDate; break;
      default: t = FTString; break;
    }
    const int width = f.type == 'L' ? 1 : f.type == 'D' ? 8 : f.width;
    if (DBFAddField(d, f.name.c_str(), t, width, f.type == 'N' ? f.decimals : 0) < 0) {
      m_error = "cannot add the field " + f.name;
      DBFClose(d);
      std::filesystem::remove(file, ec);
      return false;
    }
  }
  // shapelib would stamp its own fixed day into the header.
  const std::time_t now = std::time(nullptr);
  std::tm day{};
  localtime_r(&now, &day);
  DBFSetLastModifiedDate(d, day.tm_year, day.tm_mon + 1, day.tm_mday);
  m_handle = d;
  m_fields = std::move(fields);
  m_cut.assign(m_fields.size(), 0);
  for (auto& f : m_fields) {
    if (f.type == 'L') f.width = 1;
    if (f.type == 'D') f.width = 8;
  }
  return true;
}

bool dbf_writer::append(std::span<const kit::value> values) {
  if (!m_handle) return false;
  const int rec = m_records;
  bool ok = true;
  for (size_t i = 0; i < m_fields.size(); ++i) {
    const auto& f = m_fields[i];
    const int fi = static_cast<int>(i);
    const kit::value empty;
    const kit::value& v = i < values.size() ? values[i] : empty;
    std::string raw;  // the field's bytes; blanks when empty
    if (!kit::is_null(v)) {
      switch (f.type) {
        case 'N':
          if (auto d = number_of(v))
            if (auto t = number_text(*d, f)) raw = *t;
          break;
        case 'L':
          if (auto d = number_of(v)) raw = *d != 0 ? "T" : "F";
          else if (const auto* s = std::get_if<std::string>(&v)) raw = (*s == "true" || *s == "T") ? "T" : "F";
          break;
        case 'D':
          if (const auto* dt = std::get_if<kit::date_time>(&v); dt && dt->days >= 100) {
            const auto c = kit::to_civil(*dt);
            char buf[16];
            std::snprintf(buf, sizeof buf, "%04d%02d%02d", static_cast<int>(c.year), c.month, c.day);
            raw = buf;
          }
          break;
        default: {
          bool cut = false;
          raw = encoded(kit::to_text(v), f.width, m_cp, cut);
          if (cut) ++m_cut[i];
          break;
        }
      }
    }
    // Written directly: shapelib would fill an empty number with asterisks, which not every
    // reader takes for "no value"; blanks are the dBase form.
    if (!DBFWriteAttributeDirectly(h(m_handle), rec, fi, raw.data())) ok = false;
  }
  if (!ok) {
    m_error = "cannot write record " + std::to_string(rec + 1);
    return false;
  }
  ++m_records;
  return true;
}

bool dbf_writer::close() {
  if (!m_handle) return m_error.empty();
  // The last record and the header are written by the close; its hooks keep the file's state.
  auto* file = bf(h(m_handle)->fp);
  file->owned = true;
  DBFClose(h(m_handle));
  m_handle = nullptr;
  if (file->failed && m_error.empty()) m_error = "cannot write the table";
  delete file;
  return m_error.empty();
}

codepage codepage_of_ldid(uint8_t ldid) {
  switch (ldid) {
    case ldid_cp852:
    case 0x64: return codepage::cp852;
    case ldid_mac_ce: return codepage::mac_ce;
    case ldid_mazovia: return codepage::mazovia;
    default: return codepage::cp1250;
  }
}

std::optional<dbf_table> dbf_read(const std::filesystem::path& file, codepage cp) {
  DBFHandle d = DBFOpen(file.c_str(), "rb");
  if (!d) return std::nullopt;
  dbf_table t;
  t.language_driver = static_cast<uint8_t>(d->iLanguageDriver);
  if (auto cpg = read_file_bytes(cpg_of(file))) t.cpg = std::string(kit::trim(*cpg, " \t\r\n"));
  const int nf = DBFGetFieldCount(d);
  for (int i = 0; i < nf; ++i) {
    char name[XBASE_FLDNAME_LEN_READ + 1] = {};
    int width = 0, decimals = 0;
    DBFGetFieldInfo(d, i, name, &width, &decimals);
    t.fields.push_back({name, DBFGetNativeFieldType(d, i), width, decimals});
  }
  const int nr = DBFGetRecordCount(d);
  for (int r = 0; r < nr; ++r) {
    std::vector<kit::value> row;
    for (int i = 0; i < nf; ++i) {
      if (DBFIsAttributeNULL(d, r, i)) {
        row.emplace_back();
        continue;
      }
      const char type = t.fields[static_cast<size_t>(i)].type;
      if (type == 'N' || type == 'F') {
        row.emplace_back(DBFReadDoubleAttribute(d, r, i));
      } else {
        const char* s = DBFReadStringAttribute(d, r, i);
        row.emplace_back(to_utf8(std::string_view(s ? s : ""), cp));
      }
    }
    t.rows.push_back(std::move(row));
  }
  DBFClose(d);
  return t;
}

}  // namespace kit::io
