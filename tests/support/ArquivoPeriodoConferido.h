#pragma once
// The sales-of-the-period files (SPED, Sintegra) of the small shop read back and
// compared with their hand-checked fixtures.
#include "paf/SpedSintegraLoja.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

namespace ventara::test {

// The lines of a period file without its signature line (EAD), if any.
inline QStringList semEad(QStringList linhas) {
  if (!linhas.isEmpty() && linhas.last().startsWith(QLatin1String("EAD"))) linhas.removeLast();
  return linhas;
}

// The file of `leiaute` for the shop's two days, generated: line by line equal to
// the fixture `conferido`. `caminho`: the file; `obtido`: its lines without EAD.
inline void gerarIgualAoConferido(CasaDeTeste& casa, LeiautePeriodo leiaute, const QString& conferido,
                                  QString& caminho, QStringList& obtido) {
  caminho = gerarArquivoPeriodo(casa.ctx, leiaute, kDia1, kDia2);
  ASSERT_FALSE(caminho.isEmpty()) << casa.dialogs.last()->text().toStdString();
  const QStringList esperado = linhasArquivo(fixture(conferido));
  obtido = semEad(linhasArquivo(caminho));
  ASSERT_FALSE(esperado.isEmpty());
  for (qsizetype i = 0; i < std::max(esperado.size(), obtido.size()); ++i)
    EXPECT_EQ(obtido.value(i).toStdString(), esperado.value(i).toStdString()) << "linha " << i + 1;
}

}  // namespace ventara::test
