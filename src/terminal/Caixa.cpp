#include "terminal/Caixa.h"

namespace ventara {

Caixa::Caixa(QObject* parent) : QObject(parent) {
  sessao_[kPainelOperador] = QStringLiteral("OPERADOR: ");
  sessao_[kPainelData] = QStringLiteral("DATA: ");
  indicadores_[0] = QStringLiteral("F3 - LOC. CLIENTE");
  indicadores_[1] = QStringLiteral("F5 - Menu Fiscal");
  indicadores_[2] = QStringLiteral("F10 - Autorizar Limite");
}

void Caixa::setQuantidade(Decimal q, bool digitada) {
  if (quantidade_ == q && quantidadeDigitada_ == digitada) return;
  quantidade_ = q;
  quantidadeDigitada_ = digitada;
  emit alterado();
}

void Caixa::zerarItem() {
  setQuantidade(Decimal::fromInt(1));
  setPrecoItem(Decimal());
  setTotalItem(Decimal());
}

void Caixa::acrescentarLinha(const QString& linha) {
  linhasItens_ << linha;
  emit alterado();
}

void Caixa::setResumo(const ResumoConta& r) {
  resumo_ = r;
  emit alterado();
}

void Caixa::mostrarTroco(const QString& legenda) {
  setDescricao(legenda);
  emit iniciarTimerTroco();
}

void Caixa::fimTroco() {
  if (descricao_.contains(QLatin1String("T R O C O"))) setDescricao(QString::fromLatin1(kLegendaLivre));
}

void Caixa::mostrarResumo() {
  mudar(painelResumo_, true);
  emit iniciarTimerResumo();
}

void Caixa::fimResumo() { mudar(painelResumo_, false); }

void Caixa::aplicarCliente(const ResultadoAnexo& r) {
  clienteVIP = r.anexado ? r.painel.vip.trimmed() : QString();
  clienteLimite = r.painel.limiteDisponivel;
  resumo_ = r.anexado ? r.resumo : ResumoConta{};
  saldoAntes = r.anexado ? r.saldoAntes : Decimal();
  saldosAbertos = r.anexado;
  painelDadosCliente_ = r.anexado ? r.painel : PainelCliente{};
  clienteVenda_ = r.clienteVenda;
  painelCliente_ = r.painelVisivel;
  emit alterado();
}

void Caixa::fecharCliente() {
  painelCliente_ = false;
  painelNaoCadastrado_ = false;
  clienteVIP.clear();
  clienteLimite = Decimal();
  painelDadosCliente_ = PainelCliente{};
  saldosAbertos = false;
  saldoAntes = Decimal();
  naoCadastrado.limpar();
  emit alterado();
}

void Caixa::legendaLivre() {
  if (!descricao_.contains(QLatin1String("T R O C O"))) setDescricao(QString::fromLatin1(kLegendaLivre));
}

QColor corWindows(int64_t numero) {
  if (numero < 0 || numero > 0xFFFFFF) return {};
  return QColor(int(numero & 0xFF), int((numero >> 8) & 0xFF), int((numero >> 16) & 0xFF));
}

}  // namespace ventara
