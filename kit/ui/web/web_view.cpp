#include "kit/ui/web/web_view.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace kit::ui {

namespace {
QString path_text(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }
}  // namespace

QString js_result_json(const QVariant& result) {
  if (!result.isValid() || result.isNull()) return QStringLiteral("null");
  // One value inside an array, written compactly; the brackets go.
  const QJsonValue v = QJsonValue::fromVariant(result);
  if (v.isUndefined() || v.isNull()) return QStringLiteral("null");
  const QByteArray text = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(text.mid(1, text.size() - 2));
}

web_view::web_view(const std::filesystem::path& folder, QWidget* parent) : QWidget(parent), m_folder(folder) {
  std::error_code ec;
  std::filesystem::create_directories(m_folder / "cache", ec);
  std::filesystem::create_directories(m_folder / "storage", ec);
  // A named profile keeps its data on disk in the view's own folder (an unnamed one would keep
  // the cache in memory only); the name is the folder's, so two views never share one.
  m_profile = new QWebEngineProfile(QString::fromStdString(m_folder.filename().string()), this);
  m_profile->setCachePath(path_text(m_folder / "cache"));
  m_profile->setPersistentStoragePath(path_text(m_folder / "storage"));
  m_profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
  m_page = new QWebEnginePage(m_profile, this);
  m_view = new QWebEngineView(this);
  m_view->setPage(m_page);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_view);
  connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) { Q_EMIT document_complete(ok); });
  connect(m_page, &QWebEnginePage::pdfPrintingFinished, this, [this](const QString&, bool ok) {
    if (auto done = std::exchange(m_pdf_done, {})) done(ok);
  });
}

web_view::~web_view() {
  // The page goes before its profile, then the folder with what the page left in it.
  delete m_view;
  m_view = nullptr;
  delete m_page;
  m_page = nullptr;
  delete m_profile;
  m_profile = nullptr;
  std::error_code ec;
  std::filesystem::remove_all(m_folder, ec);
  // The browser engine lets go of the profile's files a moment later and may write some more
  // before: the folder goes again then, and at the latest when the program ends.
  if (auto* app = QCoreApplication::instance()) {
    const auto folder = m_folder;
    auto usun = [folder] {
      std::error_code e;
      std::filesystem::remove_all(folder, e);
    };
    QTimer::singleShot(std::chrono::seconds(2), app, usun);
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, usun);
  }
}

void web_view::load(const QUrl& url) { m_page->load(url); }

QUrl web_view::url() const { return m_page->url(); }

std::optional<QString> web_view::run_js_sync(const QString& script, std::chrono::milliseconds timeout) {
  struct answer {
    bool done = false;
    QString json;
    QEventLoop loop;
  };
  auto a = std::make_shared<answer>();
  // The callback may come after this call gave up or after the view went: it only fills the
  // shared answer.
  m_page->runJavaScript(script, [a](const QVariant& result) {
    a->json = js_result_json(result);
    a->done = true;
    a->loop.quit();
  });
  if (!a->done) {
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &a->loop, &QEventLoop::quit);
    QObject::connect(this, &QObject::destroyed, &a->loop, &QEventLoop::quit);
    timer.start(timeout);
    a->loop.exec();
  }
  if (!a->done) return std::nullopt;
  return a->json;
}

void web_view::print_to_pdf(const std::filesystem::path& file, std::function<void(bool ok)> done) {
  m_pdf_done = std::move(done);
  m_page->printToPdf(path_text(file));
}

void web_view::back() { m_view->back(); }
void web_view::forward() { m_view->forward(); }
void web_view::reload() { m_view->reload(); }

void web_view::set_html(const QString& html) { m_page->setHtml(html); }

}  // namespace kit::ui
