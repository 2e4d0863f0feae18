#include "Valor.h"

namespace satemu {
namespace {
int64_t potencia10(int n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}
}  // namespace

std::optional<Valor> Valor::ler(const QString& texto, int casas) {
  const QString t = texto.trimmed();
  if (t.isEmpty() || t.size() > 20) return std::nullopt;
  int64_t inteiro = 0, fracao = 0;
  int digitosFracao = 0, digitosInteiro = 0;
  bool ponto = false;
  for (QChar c : t) {
    if (c == u'.') {
      if (ponto) return std::nullopt;
      ponto = true;
      continue;
    }
    if (c < u'0' || c > u'9') return std::nullopt;
    const int d = c.unicode() - u'0';
    if (ponto) {
      if (++digitosFracao > casas) return std::nullopt;
      fracao = fracao * 10 + d;
    } else {
      if (++digitosInteiro > 11) return std::nullopt;
      inteiro = inteiro * 10 + d;
    }
  }
  if (digitosInteiro == 0 || (ponto && digitosFracao == 0)) return std::nullopt;
  return bruto(inteiro * kEscala + fracao * potencia10(8 - digitosFracao));
}

Valor Valor::vezes(Valor o) const {
  const __int128 p = static_cast<__int128>(v_) * o.v_;
  return bruto(static_cast<int64_t>(p / kEscala));
}

Valor Valor::proporcao(Valor num, Valor den) const {
  if (den.v_ == 0) return Valor();
  const __int128 p = static_cast<__int128>(v_) * num.v_;
  return bruto(static_cast<int64_t>(p / den.v_));
}

Valor Valor::truncado(int casas) const {
  const int64_t u = potencia10(8 - casas);
  return bruto(v_ / u * u);
}

Valor Valor::arredondado(int casas) const {
  const int64_t u = potencia10(8 - casas);
  const bool negativo = v_ < 0;
  const int64_t a = negativo ? -v_ : v_;
  int64_t q = a / u;
  const int64_t resto = a % u;
  const int64_t meio = u / 2;
  if (resto > meio || (resto == meio && (q % 2) == 1)) ++q;
  return bruto((negativo ? -q : q) * u);
}

QString Valor::texto(int casas) const {
  const Valor r = arredondado(casas);
  const bool negativo = r.v_ < 0;
  const int64_t a = negativo ? -r.v_ : r.v_;
  QString s = QString::number(a / kEscala);
  if (casas > 0) {
    const int64_t f = (a % kEscala) / potencia10(8 - casas);
    s += u'.' + QString::number(f).rightJustified(casas, u'0');
  }
  return negativo ? u'-' + s : s;
}

}  // namespace satemu
