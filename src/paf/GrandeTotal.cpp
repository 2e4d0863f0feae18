#include "paf/GrandeTotal.h"

#include "common/Dialogs.h"
#include "common/Ini.h"
#include "devices/ImpressoraFiscal.h"

#include <stdexcept>

namespace ventara {

QString Criptografia(const QString& texto, const QString& chave) {
  if (chave.isEmpty()) return texto;
  QString r = texto;
  for (qsizetype i = 0; i < texto.size(); ++i) {
    const QChar k = chave.at(i % chave.size());
    const QChar t = texto.at(i);
    if (t != k) r[i] = QChar(char16_t(t.unicode() ^ k.unicode()));
  }
  return r;
}

QString digitosGrandeTotal(Decimal grandeTotal) {
  // The default number text: decimal comma, no thousands separator, no trailing zeros.
  QString texto = grandeTotal.toString(Decimal::kScale);
  if (texto.contains(u'.')) {
    while (texto.endsWith(u'0')) texto.chop(1);
    if (texto.endsWith(u'.')) texto.chop(1);
  }
  QString digitos;
  for (QChar ch : texto.trimmed())
    if (ch >= u'0' && ch <= u'9') digitos += ch;
  return digitos;
}

bool AtualizaGT(const QString& arquivo, const QString& chave, const std::function<Decimal()>& grandeTotal,
                Dialogs& dialogs) {
  try {
    IniFile ini(arquivo);
    const Decimal gt = grandeTotal ? grandeTotal() : Decimal();
    ini.writeString(QStringLiteral("ECF"), QStringLiteral("GT"), Criptografia(digitosGrandeTotal(gt), chave));
    if (!ini.save()) throw std::runtime_error("not written");
  } catch (const std::exception&) {
    dialogs.aviso(QStringLiteral("Erro ao Atualizar o GT!"));
    return false;
  }
  return true;
}

bool AtualizaGT(const QString& arquivo, const QString& chave, ImpressoraFiscal& ecf, Dialogs& dialogs) {
  return AtualizaGT(arquivo, chave, [&ecf] { return ecf.GrandeTotal(); }, dialogs);
}

}  // namespace ventara
