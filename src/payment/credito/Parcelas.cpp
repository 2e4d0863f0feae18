#include "payment/credito/Parcelas.h"

namespace ventara {

namespace {

using i128 = __int128;

// num / den raw units (10^-4) truncated to cents by the installment rule:
// the integer part of x × 100 + 0.0009, over 100. Exact: no intermediate rounding.
Decimal truncarRacional(i128 num, i128 den) {
  if (den < 0) {
    num = -num;
    den = -den;
  }
  const i128 n = num * 100 + 9 * den;
  const i128 d = den * Decimal::kOne;
  i128 centavos = n / d;
  if (n % d != 0 && n < 0) --centavos;  // floor
  return Decimal::fromRaw(int64_t(centavos * 100));
}

Decimal soma(const std::vector<Decimal>& v) {
  Decimal s;
  for (Decimal x : v) s += x;
  return s;
}

}  // namespace

std::vector<Decimal> valoresParcelas(Decimal valor, int n) {
  if (n < 1 || valor <= Decimal()) return {};
  const i128 v = valor.raw();
  // q = V / n; p = q truncated; r = (q − p) × n; the first is q + r truncated when r > 0.
  const Decimal p = truncarRacional(v, n);
  const i128 r = v - i128(n) * p.raw();
  std::vector<Decimal> out(size_t(n), p);
  if (r > 0) out[0] = truncarRacional(v + i128(n) * r, n);
  // The rule above can leave the sum a cent off when the quotient is within a
  // thousandth of a cent of the next cent; the last installment settles it.
  out.back() += valor - soma(out);
  return out;
}

std::optional<std::vector<Decimal>> redistribuirValores(const std::vector<Decimal>& valores, int editada,
                                                        Decimal novo, Decimal total) {
  const int n = int(valores.size());
  if (n < 2 || editada < 0 || editada >= n) return std::nullopt;
  if (novo <= Decimal() || novo >= total) return std::nullopt;
  const Decimal cada = truncarRacional(i128((total - novo).raw()), n - 1);
  if (cada < Decimal::fromRaw(100)) return std::nullopt;
  std::vector<Decimal> out(size_t(n), cada);
  out[size_t(editada)] = novo;
  const int ultima = editada == n - 1 ? n - 2 : n - 1;
  out[size_t(ultima)] += total - soma(out);
  return out;
}

std::vector<QDate> moverVencimentos(const std::vector<QDate>& vencimentos, const QDate& primeira, int periodo) {
  std::vector<QDate> out = vencimentos;
  if (out.empty()) return out;
  out[0] = primeira;
  for (size_t k = 1; k < out.size(); ++k) out[k] = primeira.addDays(qint64(k) * periodo);
  return out;
}

QString historicoParcela(const QString& historico, int k, int n) {
  return historico + u' ' + QString::number(k).rightJustified(2, u'0') + u'/' +
         QString::number(n).rightJustified(2, u'0');
}

QString codigoParcela(const QString& base, int k) { return base + QString::number(k).rightJustified(2, u'0'); }

QStringList validarParcelamento(int parcelas, int periodo) {
  if (periodo < 1 || periodo > 90) return {QStringLiteral("O Periodo das parcelas deve ser entre 1 e 90 dias")};
  if (parcelas < 1) return {QStringLiteral("O Numero de parcelas deve ser maior que Zero")};
  if (periodo < 7) return {QStringLiteral("O Intervalo entre as parcelas"), QStringLiteral("Deve ser maior que 7 dias")};
  if (parcelas > kMaxParcelas)
    return {QStringLiteral("O Numero de parcelas deve ser no máximo %1").arg(kMaxParcelas)};
  return {};
}

}  // namespace ventara
