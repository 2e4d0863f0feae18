#pragma once
// The error capture (TratarErros): every unexpected error is appended to the
// error file with the place where it happened, and shown unless the caller
// captures it silently.
#include "common/Clock.h"
#include "common/Dialogs.h"

#include <QMutex>
#include <QString>
#include <exception>
#include <functional>

namespace ventara {

class ErrorCapture {
 public:
  ErrorCapture(QString errorLog, const Clock& clock, Dialogs* dialogs);

  // Properties. A setter that receives the current value changes nothing.
  QString ErrorLog() const;
  void setErrorLog(const QString& file);
  QString UserName() const;
  void setUserName(const QString& name);
  QString FormAtual() const;
  void setFormAtual(const QString& place);
  bool ShowExcep() const;
  void setShowExcep(bool show);
  void setDialogs(Dialogs* dialogs);

  // Handler entry: appends an entry for `message` and, when ShowExcep is on,
  // shows it. Never throws.
  void handle(const QString& message) noexcept;
  void handle(const std::exception& e) noexcept;

  // Silent capture: FormAtual := place, the entry is written without a window,
  // ShowExcep is restored.
  void captureSilently(const QString& place, const QString& message) noexcept;
  // Runs `fn`; an exception it throws is captured silently under `place`.
  // Answers whether `fn` finished without an exception.
  bool runSilently(const QString& place, const std::function<void()>& fn) noexcept;

  // The entry text for a message at a time (lines ending with "\r\n").
  QString entryText(const QString& message, const QDateTime& when) const;

 private:
  void append(const QString& message) noexcept;

  mutable QMutex mutex_;  // place texts are also set by the worker thread of the closing
  QString errorLog_;
  QString userName_;
  QString formAtual_;
  bool showExcep_ = true;
  const Clock& clock_;
  Dialogs* dialogs_;
};

// Place texts set before the steps that store data.
QString placeText(const QString& window, const QString& context);

}  // namespace ventara
