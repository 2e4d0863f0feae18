// The field values the SPED, Sintegra and PAF-ECF writers put straight into the
// bytes of a line: numbers and dates formatted by hand, and the fixed-width field
// that the Sintegra and PAF-ECF records share (its overflow error included).
#include "paf/SpedSintegraComum.h"

#include <gtest/gtest.h>

#include <limits>

namespace ventara {
namespace {

Decimal dec(const char* t) { return *Decimal::parse(QString::fromLatin1(t)); }

TEST(SpedSintegraComum, NumerosEDatasEscritosAMao) {
  struct Caso {
    Decimal valor;
    int casas;
    const char* esperado;
  };
  const Caso casos[] = {
      {dec("0"), 2, "0,00"},
      {dec("1234567.891"), 2, "1234567,89"},
      {dec("1.005"), 2, "1,01"},      // half away from zero
      {dec("-1.005"), 2, "-1,01"},
      {dec("-0.004"), 2, "0,00"},      // rounds to zero: no sign
      {dec("-12.5"), 0, "-13"},
      {dec("2.5"), 6, "2,500000"},     // places beyond the four held are zeros
      {dec("0.0001"), 4, "0,0001"},
      {Decimal::fromRaw(std::numeric_limits<int64_t>::min()), 4, "-922337203685477,5808"},
  };
  for (const Caso& c : casos) {
    QByteArray out("x");
    acrescentarDecimal(out, c.valor, c.casas, ',');
    EXPECT_EQ(out, QByteArray("x") + c.esperado) << c.esperado;
  }
  for (qint64 n : {qint64(0), qint64(-7), qint64(1234567890123), std::numeric_limits<qint64>::min()}) {
    QByteArray out;
    acrescentarInteiro(out, n);
    EXPECT_EQ(out, QByteArray::number(n));
  }
  QByteArray datas;
  acrescentarData(datas, QDate(2024, 3, 9), false);
  datas += '|';
  acrescentarData(datas, QDate(987, 12, 31), true);
  datas += '|';
  acrescentarData(datas, QDate(), true);
  EXPECT_EQ(datas, QByteArray("09032024|09871231|"));
}

TEST(SpedSintegraComum, CampoFixoDosDoisLeiautes) {
  using T = TipoCampoFixo;
  struct Caso {
    CampoFixo campo;
    ValorCampo valor;
    TextoFixo texto;
    QByteArray esperado;
  };
  const Caso casos[] = {
      {{"VALOR", T::Numero, 8, 2}, dec("12.345"), TextoFixo::AsciiAparado, "00001235"},
      {{"QTD", T::Numero, 5, 3}, qint64(12), TextoFixo::AsciiAparado, "12000"},
      {{"CNPJ", T::Numero, 14}, QStringLiteral("11.222.333/0001-81"), TextoFixo::AsciiAparado, "11222333000181"},
      {{"FAX", T::Numero, 6}, std::monostate{}, TextoFixo::AsciiAparado, "000000"},
      {{"DATA", T::Data, 8}, QDate(2025, 1, 31), TextoFixo::AsciiAparado, "20250131"},
      {{"DATA", T::Data, 8}, std::monostate{}, TextoFixo::AsciiAparado, "00000000"},
      {{"HORA", T::Hora, 6}, QStringLiteral("9:30"), TextoFixo::QuebrasEmBranco, "930000"},
      {{"HORA", T::Hora, 6}, QStringLiteral("09:30:05.123"), TextoFixo::QuebrasEmBranco, "093005"},
      // Sintegra: trimmed, accents removed, anything else outside printable ASCII a blank.
      {{"NOME", T::Texto, 10}, QStringLiteral("  Açaí\t€ 1  "), TextoFixo::AsciiAparado, "Acai   1  "},
      {{"NOME", T::Texto, 4}, QStringLiteral("ABCDEF"), TextoFixo::AsciiAparado, "ABCD"},
      // PAF-ECF: not trimmed, accents removed, line breaks blanked, the rest in WIN1252.
      {{"NOME", T::Texto, 10}, QStringLiteral(" Açaí\r\n€"), TextoFixo::QuebrasEmBranco, " Acai  \x80  "},
      {{"NOME", T::Texto, 6}, dec("1.5"), TextoFixo::QuebrasEmBranco, "1.5000"},
  };
  for (const Caso& c : casos) {
    QByteArray out;
    acrescentarCampoFixo(out, "R1", c.campo, c.valor, c.texto);
    EXPECT_EQ(out, c.esperado) << c.campo.nome;
    EXPECT_EQ(out.size(), c.campo.largura) << c.campo.nome;
  }
}

TEST(SpedSintegraComum, NumeroQueNaoCabeParaOArquivo) {
  struct Caso {
    ValorCampo valor;
    const char* linha1;
    const char* linha2;
  };
  const Caso casos[] = {
      {dec("1000"), "Registro 60M: o campo VALOR não cabe no arquivo", "Valor: 100000"},
      {dec("-0.01"), "Registro 60M: o campo VALOR não cabe no arquivo", "Valor: -1"},
      {qint64(-5), "Registro 60M: o campo VALOR não cabe no arquivo", "Valor: -500"},
      {QStringLiteral("12.345-67"), "Registro 60M: o campo VALOR não cabe em 5 dígitos", "Valor: 12.345-67"},
  };
  const CampoFixo valor{"VALOR", TipoCampoFixo::Numero, 5, 2};
  for (const Caso& c : casos) {
    QByteArray out;
    try {
      acrescentarCampoFixo(out, "60M", valor, c.valor, TextoFixo::AsciiAparado);
      ADD_FAILURE() << "no error for " << c.linha2;
    } catch (const ErroArquivoPaf& e) {
      EXPECT_EQ(e.linha1, QString::fromUtf8(c.linha1));
      EXPECT_EQ(e.linha2, QString::fromUtf8(c.linha2));
      EXPECT_EQ(e.linha3, QStringLiteral("Arquivo não gerado"));
    }
  }
}

}  // namespace
}  // namespace ventara
