#include <gtest/gtest.h>

#include "devices/ProtocoloBalanca.h"

using namespace ventara;
using T = QuadroBalanca::Tipo;

namespace {

struct Caso {
  ModeloBalanca modelo;
  QByteArray bytes;
  T tipo;
  int64_t gramas;  // when Peso
  qsizetype consumidos;
};

QByteArray q(const char* corpo) { return QByteArray("\x02") + corpo + "\x03"; }

}  // namespace

TEST(ProtocoloBalanca, QuadrosDeCadaModelo) {
  const ModeloBalanca tol = ModeloBalanca::balToledo, fil = ModeloBalanca::balFilizola, ura = ModeloBalanca::balUrano;
  const Caso casos[] = {
      {tol, q("01250"), T::Peso, 1250, 7},
      {tol, q("00000"), T::Peso, 0, 7},
      {tol, q("IIIII"), T::Instavel, 0, 7},
      {tol, q("NNNNN"), T::Negativo, 0, 7},
      {tol, q("SSSSS"), T::Sobrepeso, 0, 7},
      {tol, "\x15\xff" + q("00500"), T::Peso, 500, 9},  // noise before the frame
      {tol, q("0125"), T::Invalido, 0, 6},
      {tol, q("01A50"), T::Invalido, 0, 7},
      {tol, q("IINNS"), T::Invalido, 0, 7},
      {tol, QByteArray("\x02" "012"), T::Incompleto, 0, 0},
      {tol, QByteArray(40, 'x'), T::Invalido, 0, 40},  // garbage without a frame
      {tol, "\x02" + QByteArray(40, '1'), T::Invalido, 0, 41},
      {fil, q("001250"), T::Peso, 1250, 8},
      {fil, q("12345"), T::Peso, 12345, 7},
      {fil, q("IIIIII"), T::Instavel, 0, 8},
      {fil, q("SSSSS"), T::Sobrepeso, 0, 7},
      {ura, q("  1,250"), T::Peso, 1250, 9},
      {ura, q(" 12,005"), T::Peso, 12005, 9},
      {ura, q("  0,000"), T::Peso, 0, 9},
      {ura, q(" -0,400"), T::Negativo, 0, 9},
      {ura, q("IIIIIII"), T::Instavel, 0, 9},
      {ura, q("SSSSSSS"), T::Sobrepeso, 0, 9},
      {ura, q("  1,25"), T::Invalido, 0, 8},
      {ura, q("  1.250"), T::Invalido, 0, 9},
      {ura, q("01250"), T::Invalido, 0, 7},  // a Toledo answer is not an Urano one
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(nomeModeloBalanca(c.modelo).toStdString() + " " + c.bytes.toHex().toStdString());
    const QuadroBalanca r = lerQuadroBalanca(c.modelo, c.bytes);
    EXPECT_EQ(r.tipo, c.tipo);
    EXPECT_EQ(r.consumidos, c.consumidos);
    if (c.tipo == T::Peso) {
      EXPECT_EQ(r.peso, Decimal::fromScaled(c.gramas, 3));
    }
  }
}

TEST(ProtocoloBalanca, ModelosDaOpcao) {
  EXPECT_EQ(modeloBalanca(QStringLiteral("TOLEDO")), ModeloBalanca::balToledo);
  EXPECT_EQ(modeloBalanca(QStringLiteral(" URANO ")), ModeloBalanca::balUrano);
  EXPECT_EQ(modeloBalanca(QStringLiteral("FILIZOLA")), ModeloBalanca::balFilizola);
  EXPECT_FALSE(modeloBalanca(QStringLiteral("MAGNA")));
  EXPECT_FALSE(modeloBalanca(QString()));
  EXPECT_EQ(pedidoDePeso(ModeloBalanca::balUrano), QByteArray("\x05"));
}
