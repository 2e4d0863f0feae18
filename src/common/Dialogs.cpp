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

}  // namespace ventara
