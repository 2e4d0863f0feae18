#include "store/ErrorCapture.h"

#include <QFile>
#include <QMutexLocker>

namespace ventara {

ErrorCapture::ErrorCapture(QString errorLog, const Clock& clock, Dialogs* dialogs)
    : errorLog_(std::move(errorLog)), clock_(clock), dialogs_(dialogs) {}

QString ErrorCapture::ErrorLog() const {
  QMutexLocker l(&mutex_);
  return errorLog_;
}
void ErrorCapture::setErrorLog(const QString& file) {
  QMutexLocker l(&mutex_);
  if (file != errorLog_) errorLog_ = file;
}
QString ErrorCapture::UserName() const {
  QMutexLocker l(&mutex_);
  return userName_;
}
void ErrorCapture::setUserName(const QString& name) {
  QMutexLocker l(&mutex_);
  if (name != userName_) userName_ = name;
}
QString ErrorCapture::FormAtual() const {
  QMutexLocker l(&mutex_);
  return formAtual_;
}
void ErrorCapture::setFormAtual(const QString& place) {
  QMutexLocker l(&mutex_);
  if (place != formAtual_) formAtual_ = place;
}
bool ErrorCapture::ShowExcep() const {
  QMutexLocker l(&mutex_);
  return showExcep_;
}
void ErrorCapture::setShowExcep(bool show) {
  QMutexLocker l(&mutex_);
  showExcep_ = show;
}
void ErrorCapture::setDialogs(Dialogs* dialogs) {
  QMutexLocker l(&mutex_);
  dialogs_ = dialogs;
}

QString ErrorCapture::entryText(const QString& message, const QDateTime& when) const {
  QString form, user;
  {
    QMutexLocker l(&mutex_);
    form = formAtual_;
    user = userName_;
  }
  QString e;
  if (!form.isEmpty()) e += QStringLiteral("Janela Ativa: ") + form + QLatin1String("\r\n");
  if (!user.isEmpty()) e += QStringLiteral("Usuário: ") + user + QLatin1String("\r\n");
  e += QStringLiteral("Data e Hora: ") + when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QLatin1String("\r\n");
  e += QStringLiteral("Mensagem: ") + message + QLatin1String("\r\n");
  e += QString(32, u'*') + QLatin1String("\r\n");
  e += QLatin1String("\r\n");
  return e;
}

void ErrorCapture::append(const QString& message) noexcept {
  try {
    QString file = ErrorLog();
    QString entry = entryText(message, clock_.now());
    QMutexLocker l(&mutex_);
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
      f.write(entry.toUtf8());
      f.close();
    } else {
      qWarning("Ventara: arquivo de erros %s indisponível: %s", qPrintable(file), qPrintable(message));
    }
  } catch (...) {
    // The capture itself never throws: the standard error is all that is left.
    qWarning("Ventara: falha ao registrar erro");
  }
}

void ErrorCapture::handle(const QString& message) noexcept {
  append(message);
  Dialogs* d = nullptr;
  bool show = false;
  {
    QMutexLocker l(&mutex_);
    d = dialogs_;
    show = showExcep_;
  }
  if (show && d) {
    try {
      d->aviso(message);
    } catch (...) {
      // The entry is written already; a message window that fails has nothing else to show.
    }
  }
}

void ErrorCapture::handle(const std::exception& e) noexcept { handle(QString::fromUtf8(e.what())); }

void ErrorCapture::captureSilently(const QString& place, const QString& message) noexcept {
  bool before;
  {
    QMutexLocker l(&mutex_);
    before = showExcep_;
    showExcep_ = false;
    formAtual_ = place;
  }
  handle(message);
  setShowExcep(before);
}

bool ErrorCapture::runSilently(const QString& place, const std::function<void()>& fn) noexcept {
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    captureSilently(place, QString::fromUtf8(e.what()));
  } catch (...) {
    captureSilently(place, QStringLiteral("Erro desconhecido"));
  }
  return false;
}

QString placeText(const QString& window, const QString& context) { return window + context; }

}  // namespace ventara
