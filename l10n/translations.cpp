// SPDX-License-Identifier: GPL-3.0-or-later
#include "l10n/translations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

#include "l10n/language.h"

namespace sieve::l10n {
namespace {

// Keeps one process-wide pair of translators and answers text lookups from it. load() replaces the
// pair, and install() gives it to the application object, at once or later when that object is
// created after loading. The lookups ask the program's own translator directly, so they work
// without an application object, and fall back to the English source. Engine messages are looked
// up as patterns first and get their values afterwards.
struct Loaded {
  std::unique_ptr<QTranslator> own;  // the program's texts
  std::unique_ptr<QTranslator> qt;   // Qt's own: the dialogs' and the buttons'
  bool installed = false;
};

Loaded& loaded() {
  static Loaded l;
  return l;
}

}  // namespace

bool load(const std::string& language, const QString& folder) {
  Loaded& l = loaded();
  if (l.installed && QCoreApplication::instance() != nullptr) {
    QCoreApplication::removeTranslator(l.own.get());
    QCoreApplication::removeTranslator(l.qt.get());
  }
  // Emptied before anything is loaded, so a failure below leaves English rather than the previous
  // language, and the cleared flag lets install() run again.
  l = Loaded();
  if (language.empty()) return true;
  const QString code = QString::fromStdString(language);
  auto own = std::make_unique<QTranslator>();
  // Stored only after it has loaded: a non-null `own` tells the lookups that a translation is
  // there.
  if (!own->load(QStringLiteral("sieveline_") + code, folder)) return false;
  l.own = std::move(own);
  auto qt = std::make_unique<QTranslator>();
  // Qt's catalogue is optional: without it the result is still true and `qt` stays null.
  if (qt->load(QStringLiteral("qtbase_") + code,
               QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    l.qt = std::move(qt);
  }
  install();
  return true;
}

bool loadForLocale() { return load(messageLanguage(), installedFolder()); }

void install() {
  Loaded& l = loaded();
  // Without an application object the flag stays false, so a later call can still install; once it
  // is set, a repeated call does nothing.
  if (l.installed || QCoreApplication::instance() == nullptr) return;
  for (QTranslator* t : {l.own.get(), l.qt.get()}) {
    if (t != nullptr) QCoreApplication::installTranslator(t);
  }
  l.installed = true;
}

QString installedFolder() {
  // The program's own path, without an application object to ask.
  const QString programFolder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
  // The macro must be a string literal, as it is joined to "/" at compile time. Whether the folder
  // exists is not checked here; load() returns false if the translation cannot be read from it.
  return QFileInfo(programFolder + QStringLiteral("/" SIEVELINE_TRANSLATIONS_RELATIVE))
      .absoluteFilePath();
}

QString translate(const char* context, const char* source) {
  if (const QTranslator* own = loaded().own.get()) {
    QString text = own->translate(context, source);
    // QTranslator gives an empty string for a text it does not know.
    if (!text.isEmpty()) return text;
  }
  return QString::fromUtf8(source);
}

std::string translateUtf8(const char* context, std::string_view source) {
  // Only the engine's own texts have translations; any other, a typed text
  // included, stays byte for byte as it is.
  const QTranslator* own = loaded().own.get();
  if (own == nullptr) return std::string(source);
  // A string_view need not end in a null, which translate() needs; the temporary copy lives until
  // the call is done.
  const QString text = own->translate(context, std::string(source).c_str());
  return text.isEmpty() ? std::string(source) : text.toStdString();
}

std::string engineWording(std::string_view english) {
  return translateUtf8(kEngineContext, english);
}

std::string errorMessage(const Error& error) {
  if (loaded().own == nullptr) return error.message();
  // The pattern is looked up before it is filled: "I/O error %1" is a key, while "I/O error 5"
  // would match no entry.
  return fillIn(engineWording(error.wording()), error.values());
}

std::string shownBytes(const ShownText& text,
                       const std::function<std::string(const std::string&)>& fileName) {
  // With a `fileName` given, even English text is put together anew below, since its file names
  // may change.
  if (loaded().own == nullptr && !fileName) return text.raw();
  std::vector<std::string> values;
  for (const ShownText::Piece& p : text.pieces()) {
    // The fixed words come from wording(); only the values are gathered, in the order of their
    // pieces.
    if (p.kind == ShownText::Kind::kWording) continue;
    values.push_back(p.isFileName() && fileName ? fileName(p.bytes) : p.bytes);
  }
  return fillIn(engineWording(text.wording()), values);
}

}  // namespace sieve::l10n
