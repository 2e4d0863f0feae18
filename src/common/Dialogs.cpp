#include "common/Dialogs.h"

#include <algorithm>

namespace ventara {

bool mensagemKindValid(QStringView kind) { return kind == u"!" || kind == u"?"; }

int Dialogs::Mensagem(const QString& linha1, const QString& linha2, const QString& linha3,
                      const QString& padrao, const QString& tipo) {
  if (!mensagemKindValid(tipo)) return kMrNone;
  return showMessage(linha1, linha2, linha3, padrao, tipo[0]);
}

QString Dialogs::inputBox(const QString& heading, const QString& prompt, const QString& initial,
                          const QString& title) {
  int max = inputMaxLength(heading);
  QString typed = showInputBox(heading, prompt, initial, title, max);
  if (typed.isNull()) return QString();
  return inputBoxResult(typed, max);
}

int mensagemHeight(QStringView kind, QStringView linha3, int screenHeight) {
  qsizetype len = linha3.size();
  int cap = screenHeight - 50;
  auto capped = [&](int base, int computed) { return std::max(base, std::min(computed, cap)); };
  if (kind == u"!") return len <= 180 ? 183 : capped(183, int(len / 60) * 14 + 155);
  if (kind == u"?") return len <= 120 ? 173 : capped(173, int(len / 80) * 14 + 159);
  return 0;
}

QString mensagemHeading(QStringView kind, const QString& appTitle) {
  if (kind == u"!") return QStringLiteral("Dorvali - Atenção ");
  if (kind == u"?") return appTitle + QStringLiteral(" - Atenção");
  return {};
}

int inputMaxLength(QStringView heading) {
  return heading.toString().toUpper().contains(u"BARRAS") ? 13 : 0;
}

QString inputBoxResult(const QString& typed, int maxLength) {
  QString t = typed.toUpper();
  if (maxLength > 0 && t.size() > maxLength) t.truncate(maxLength);
  return t;
}

// ---- ScriptedDialogs ----

QStringList ScriptedDialogs::firstLines() const {
  QStringList out;
  for (const auto& m : messages_) out << m.linha1;
  return out;
}

void ScriptedDialogs::clear() {
  msgAnswers_.clear();
  inputAnswers_.clear();
  messages_.clear();
  inputs_.clear();
  waitEvents_.clear();
  waitOpen_ = false;
}

void ScriptedDialogs::waitShow(const QString& text) {
  waitEvents_ << text;
  waitOpen_ = true;
}

void ScriptedDialogs::waitClose() {
  waitEvents_ << QStringLiteral("<close>");
  waitOpen_ = false;
}

int ScriptedDialogs::showMessage(const QString& l1, const QString& l2, const QString& l3,
                                 const QString& padrao, QChar kind) {
  messages_.push_back({l1, l2, l3, padrao, QString(kind)});
  if (!msgAnswers_.empty()) {
    int r = msgAnswers_.front();
    msgAnswers_.pop_front();
    return r;
  }
  if (kind == u'?') return mensagemFocusYes(padrao) ? kMrYes : kMrNo;
  return kMrOk;
}

QString ScriptedDialogs::showInputBox(const QString& heading, const QString& prompt,
                                      const QString& initial, const QString& title, int maxLength) {
  inputs_.push_back({heading, prompt, initial, title, maxLength});
  if (!inputAnswers_.empty()) {
    QString r = inputAnswers_.front();
    inputAnswers_.pop_front();
    return r;
  }
  return initial.isNull() ? QStringLiteral("") : initial;
}

}  // namespace ventara
