#pragma once
// The sample CF-e pieces the builder and extract tests share: an item of a
// Simples Nacional issuer (CSOSN 102, PIS/COFINS CST 01, approximate-tax rates
// 0 / 18 / 4.2 from the table) and the issuer of the emulator's taxpayer.
#include <QString>

#include "common/Decimal.h"
#include "fiscal/FiscalSettings.h"
#include "fiscal/cfe/CFeSale.h"

namespace ventara::test {

inline Decimal decimal(const char* s) { return *Decimal::parse(QString::fromLatin1(s)); }

inline CFeItem itemAmostra(const char* produto = "00000101", const char* descricao = "ARROZ TIPO 1",
                           const char* preco = "10.00", const char* qtd = "1", const char* barras = "7891000315507") {
  CFeItem i;
  i.PRODUTO = QString::fromUtf8(produto);
  i.DESCRICAO = QString::fromUtf8(descricao);
  i.BARRAS = QString::fromUtf8(barras);
  i.UND = QStringLiteral("UN");
  i.QUANTIDADE = decimal(qtd);
  i.PRECO = decimal(preco);
  i.NCM = QStringLiteral("10063021");
  i.CFOP = QStringLiteral("5102");
  i.CSON = QStringLiteral("0102");
  i.CSTPIS = QStringLiteral("01");
  i.PIS = decimal("0.65");
  i.CSTCOFINS = QStringLiteral("01");
  i.CONFINS = decimal("3.00");
  i.ibpt.origem = CFeAliquotasIbpt::Origem::Tabela;
  i.ibpt.MUNICIPA = decimal("0");
  i.ibpt.ESTADUAL = decimal("18");
  i.ibpt.FEDERAL = decimal("4.2");
  return i;
}

// The emulator's taxpayer (satemu.ini defaults) with the software house `cnpjSwH`
// and the built-in test signature.
inline CFeConfig configAmostra(const QString& cnpjSwH = FiscalSettings::cnpjSwHTeste()) {
  CFeConfig c;
  c.cnpjSwH = cnpjSwH;
  c.signAC = FiscalSettings::assinaturaTeste();
  c.CNPJ = QStringLiteral("11222333000181");
  c.IE = QStringLiteral("061234567");
  c.IM = QStringLiteral("1234567");
  return c;
}

}  // namespace ventara::test
