#include "devices/ProtocoloBalanca.h"

namespace ventara {
namespace {

constexpr qsizetype kMaiorQuadro = 32;  // no answer of these scales is longer

bool todos(const QByteArray& s, char c) {
  if (s.isEmpty()) return false;
  for (char x : s)
    if (x != c) return false;
  return true;
}

bool soDigitos(const QByteArray& s) {
  if (s.isEmpty()) return false;
  for (char x : s)
    if (x < '0' || x > '9') return false;
  return true;
}

QuadroBalanca::Tipo corpoPrix(const QByteArray& corpo, Decimal& peso) {
  using T = QuadroBalanca::Tipo;
  if (corpo.size() != 5 && corpo.size() != 6) return T::Invalido;
  if (todos(corpo, 'I')) return T::Instavel;
  if (todos(corpo, 'N')) return T::Negativo;
  if (todos(corpo, 'S')) return T::Sobrepeso;
  if (!soDigitos(corpo)) return T::Invalido;
  peso = Decimal::fromScaled(corpo.toLongLong(), 3);
  return T::Peso;
}

QuadroBalanca::Tipo corpoUrano(const QByteArray& bruto, Decimal& peso) {
  using T = QuadroBalanca::Tipo;
  const QByteArray corpo = bruto.trimmed();
  if (corpo.isEmpty() || bruto.size() > 9) return T::Invalido;
  if (todos(corpo, 'I')) return T::Instavel;
  if (todos(corpo, 'S')) return T::Sobrepeso;
  QByteArray numero = corpo;
  const bool negativo = numero.startsWith('-');
  if (negativo) numero = numero.mid(1).trimmed();
  // digits, one decimal comma, three decimals
  const qsizetype virgula = numero.indexOf(',');
  if (virgula <= 0 || numero.size() - virgula - 1 != 3) return T::Invalido;
  const QByteArray inteiro = numero.left(virgula), fracao = numero.mid(virgula + 1);
  if (!soDigitos(inteiro) || !soDigitos(fracao)) return T::Invalido;
  if (negativo) return T::Negativo;
  peso = Decimal::fromScaled(inteiro.toLongLong() * 1000 + fracao.toLongLong(), 3);
  return T::Peso;
}

}  // namespace

std::optional<ModeloBalanca> modeloBalanca(const QString& opcao) {
  const QString t = opcao.trimmed();
  if (t == QLatin1String("TOLEDO")) return ModeloBalanca::balToledo;
  if (t == QLatin1String("URANO")) return ModeloBalanca::balUrano;
  if (t == QLatin1String("FILIZOLA")) return ModeloBalanca::balFilizola;
  return std::nullopt;
}

QString nomeModeloBalanca(ModeloBalanca m) {
  switch (m) {
    case ModeloBalanca::balToledo: return QStringLiteral("TOLEDO");
    case ModeloBalanca::balUrano: return QStringLiteral("URANO");
    case ModeloBalanca::balFilizola: return QStringLiteral("FILIZOLA");
  }
  return {};
}

QByteArray pedidoDePeso(ModeloBalanca) { return QByteArray(1, kENQ); }

QuadroBalanca lerQuadroBalanca(ModeloBalanca m, const QByteArray& buffer) {
  QuadroBalanca q;
  const qsizetype inicio = buffer.indexOf(kSTX);
  if (inicio < 0) {
    if (buffer.size() > kMaiorQuadro) {
      q.tipo = QuadroBalanca::Tipo::Invalido;
      q.consumidos = buffer.size();
    }
    return q;
  }
  const qsizetype fim = buffer.indexOf(kETX, inicio + 1);
  if (fim < 0) {
    if (buffer.size() - inicio > kMaiorQuadro) {
      q.tipo = QuadroBalanca::Tipo::Invalido;
      q.consumidos = buffer.size();
    }
    return q;
  }
  q.consumidos = fim + 1;
  const QByteArray corpo = buffer.mid(inicio + 1, fim - inicio - 1);
  q.tipo = m == ModeloBalanca::balUrano ? corpoUrano(corpo, q.peso) : corpoPrix(corpo, q.peso);
  return q;
}

}  // namespace ventara
