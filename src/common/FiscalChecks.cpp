#include "common/FiscalChecks.h"

#include <QStringList>

#include "common/Dialogs.h"

namespace ventara {

bool ValidarCSOSNCFOP(const QString& cfop, const QString& csosn, const QString& crt,
                      Dialogs& dialogs) {
  if (crt != u"crtSimplesNacional") return true;
  auto refuse = [&](const char* l1, const char* l3) {
    dialogs.Mensagem(QString::fromUtf8(l1), QString(), QString::fromUtf8(l3),
                     QStringLiteral("1"), QStringLiteral("!"));
    return false;
  };
  auto in = [](const QString& v, std::initializer_list<const char16_t*> set) {
    for (auto s : set)
      if (v == QStringView(s)) return true;
    return false;
  };
  if (!in(csosn, {u"0102", u"0101", u"0500"}))
    return refuse("Defina um CSOSN válido para simples nacional",
                  "Use 0102 para mercadorias tributadas ou 0500 para mercadorias sujeitas ao "
                  "regime de substituição tributária");
  if (!in(cfop, {u"5101", u"5102", u"5656", u"5405"}))
    return refuse("Defina um CFOP válido para simples nacional",
                  "Use 5102 para mercadorias tributadas ou 5405 para mercadorias sujeitas ao "
                  "regime de substituição tributária");
  if (csosn == u"0102" && !in(cfop, {u"5102", u"5101", u"5103"}))
    return refuse("Combinaçãod de CSOSN e CFOP inválida, para simples nacional", "Use 0102 e 5102");
  if (csosn == u"0101" && !in(cfop, {u"5102", u"5101", u"5103"}))
    return refuse("Combinaçãod de CSISN e CFOP inválida, para simples nacional", "Use 0102 e 5102");
  if (csosn == u"0500" && !in(cfop, {u"5405", u"5656", u"5403"}))
    return refuse("Combinaçãod de CSOSN e CFOP inválida para simples nacional", "Use 0500 e 5405");
  return true;
}

}  // namespace ventara
