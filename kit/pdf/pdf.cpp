#include "kit/pdf/pdf.h"

#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <system_error>
#include <vector>

namespace kit::pdf {

namespace {

// qpdf reports problems by exceptions and warnings; the kit answers by results.
std::unique_ptr<QPDF> open(const fs::path& file) {
  auto pdf = std::make_unique<QPDF>();
  pdf->setSuppressWarnings(true);
  pdf->processFile(file.string().c_str());
  return pdf;
}

// Writes through a temporary beside the target, so a failed write leaves the target as it was
// and the target may be one of the inputs.
bool write_to(QPDF& pdf, const fs::path& out) {
  fs::path tmp = out;
  tmp += ".tmp~";
  const std::string name = tmp.string();  // the writer keeps the pointer until it is done
  {
    QPDFWriter w(pdf, name.c_str());
    w.setStaticID(false);
    w.setObjectStreamMode(qpdf_o_generate);
    w.write();
  }
  std::error_code ec;
  fs::rename(tmp, out, ec);
  if (ec) fs::remove(tmp, ec);
  return !ec;
}

void set_entry(QPDFObjectHandle& info, const char* key, const QString& v) {
  if (!v.isEmpty()) info.replaceKey(key, QPDFObjectHandle::newUnicodeString(v.toStdString()));
}

QString entry(QPDFObjectHandle& info, const char* key) {
  if (!info.hasKey(key)) return {};
  auto v = info.getKey(key);
  return v.isString() ? QString::fromStdString(v.getUTF8Value()) : QString();
}

// Content parsing that only wants to know whether every token reads.
class null_parser : public QPDFObjectHandle::ParserCallbacks {
 public:
  void handleObject(QPDFObjectHandle) override {}
  void handleEOF() override {}
};

}  // namespace

bool merge(std::span<const fs::path> inputs, const fs::path& out) {
  if (inputs.empty()) return false;
  try {
    std::vector<std::unique_ptr<QPDF>> sources;  // the pages refer to them until the write
    QPDF result;
    result.emptyPDF();
    QPDFPageDocumentHelper target(result);
    for (const auto& in : inputs) {
      sources.push_back(open(in));
      for (auto& page : QPDFPageDocumentHelper(*sources.back()).getAllPages()) target.addPage(page, false);
    }
    return write_to(result, out);
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<int> page_count(const fs::path& file) {
  try {
    auto pdf = open(file);
    return static_cast<int>(QPDFPageDocumentHelper(*pdf).getAllPages().size());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool set_info(const fs::path& in, const fs::path& out, const doc_info& info) {
  try {
    auto pdf = open(in);
    auto trailer = pdf->getTrailer();
    auto dict = trailer.getKey("/Info");
    if (!dict.isDictionary()) {
      dict = pdf->makeIndirectObject(QPDFObjectHandle::newDictionary());
      trailer.replaceKey("/Info", dict);
    }
    set_entry(dict, "/Author", info.author);
    set_entry(dict, "/Creator", info.creator);
    set_entry(dict, "/Producer", info.producer);
    set_entry(dict, "/Title", info.title);
    return write_to(*pdf, out);
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<doc_info> get_info(const fs::path& file) {
  try {
    auto pdf = open(file);
    auto dict = pdf->getTrailer().getKey("/Info");
    doc_info d;
    if (dict.isDictionary()) {
      d.author = entry(dict, "/Author");
      d.creator = entry(dict, "/Creator");
      d.producer = entry(dict, "/Producer");
      d.title = entry(dict, "/Title");
    }
    return d;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool check(const fs::path& file) {
  try {
    auto pdf = open(file);
    // Writing to nowhere reads every object and stream, as the check does.
    {
      QPDFWriter w(*pdf);
      Pl_Discard discard;
      w.setOutputPipeline(&discard);
      w.write();
    }
    null_parser parser;
    for (auto& page : QPDFPageDocumentHelper(*pdf).getAllPages()) page.parseContents(&parser);
    return !pdf->anyWarnings();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace kit::pdf
