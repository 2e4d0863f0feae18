#include "terminal/Caixa.h"

namespace ventara {

Caixa::Caixa(QObject* parent) : QObject(parent) {
  status1[kPainelOperador] = QStringLiteral("OPERADOR: ");
  status1[kPainelData] = QStringLiteral("DATA: ");
  status1[kPainelEstado] = estadoCaixa;
  status2[0] = QStringLiteral("F3 - LOC. CLIENTE");
  status2[1] = QStringLiteral("F5 - Menu Fiscal");
  status2[2] = QStringLiteral("F10 - Autorizar Limite");
}

bool Caixa::vendendo() const {
  return estadoCaixa.compare(QLatin1String(kVendendo), Qt::CaseInsensitive) == 0;
}

void Caixa::mostrarTroco(const QString& legenda) {
  descricao = legenda;
  publicar();
  emit iniciarTimerTroco();
}

void Caixa::fimTroco() {
  if (descricao.contains(QLatin1String("T R O C O"))) {
    descricao = QString::fromLatin1(kLegendaLivre);
    publicar();
  }
}

void Caixa::mostrarResumo() {
  painelResumo = true;
  publicar();
  emit iniciarTimerResumo();
}

void Caixa::fimResumo() {
  painelResumo = false;
  publicar();
}

void Caixa::aplicarCliente(const ResultadoAnexo& r) {
  clienteVenda = r.clienteVenda;
  painelCliente = r.painelVisivel;
  clienteVIP = r.anexado ? r.painel.vip.trimmed() : QString();
  clienteLimite = r.painel.limiteDisponivel;
  painelDadosCliente = r.anexado ? r.painel : PainelCliente{};
  resumo = r.anexado ? r.resumo : ResumoConta{};
  saldoAntes = r.anexado ? r.saldoAntes : Decimal();
  saldosAbertos = r.anexado;
  publicar();
}

void Caixa::legendaLivre() {
  if (!descricao.contains(QLatin1String("T R O C O"))) descricao = QString::fromLatin1(kLegendaLivre);
}

QColor corWindows(int64_t numero) {
  if (numero < 0 || numero > 0xFFFFFF) return {};
  return QColor(int(numero & 0xFF), int((numero >> 8) & 0xFF), int((numero >> 16) & 0xFF));
}

}  // namespace ventara
