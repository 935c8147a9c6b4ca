#pragma once
// The embedded web view (Qt WebEngine). Each view has a profile of its own whose cache and
// storage live in a folder of their own, removed with the view, so pages of two views share
// no cookies and a closed view leaves nothing behind.

#include <QUrl>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

class QWebEngineProfile;
class QWebEnginePage;
class QWebEngineView;

namespace kit::ui {

class web_view : public QWidget {
  Q_OBJECT

 public:
  /// `folder`: the profile's own folder (created; removed by the destructor).
  explicit web_view(const std::filesystem::path& folder, QWidget* parent = nullptr);
  ~web_view() override;

  /// Starts loading; document_complete follows.
  void load(const QUrl& url);
  QUrl url() const;
  /// Runs a script in the shown page and waits for its result in a local event loop (timers
  /// and the window's events keep running, so the caller must bear re-entry). The result as
  /// JSON text: a string in double quotes, a number as its digits, undefined as "null".
  /// nullopt when the page gives no answer within `timeout` or the view goes away meanwhile.
  std::optional<QString> run_js_sync(const QString& script,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(5));
  /// Prints the shown page to a PDF file; `done` gets whether the file was written.
  void print_to_pdf(const std::filesystem::path& file, std::function<void(bool ok)> done);
  void back();
  void forward();
  void reload();
  /// Shows a document of the caller's own (document_complete follows, as for a load).
  void set_html(const QString& html);
  /// The folder of the view's profile.
  const std::filesystem::path& folder() const { return m_folder; }

 Q_SIGNALS:
  /// A document finished loading (ok false: the load failed or was stopped).
  void document_complete(bool ok);

 private:
  std::filesystem::path m_folder;
  QWebEngineProfile* m_profile = nullptr;
  QWebEnginePage* m_page = nullptr;
  QWebEngineView* m_view = nullptr;
  std::function<void(bool)> m_pdf_done;
};

/// A script result as JSON text, as run_js_sync gives it.
QString js_result_json(const QVariant& result);

}  // namespace kit::ui
