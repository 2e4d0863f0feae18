#include "devices/ImpressoraFiscal.h"

#include <algorithm>

namespace ventara {

QString nomeEstadoEcf(EstadoEcf estado) {
  switch (estado) {
    case EstadoEcf::NaoInicializada: return QStringLiteral("Não Inicializada");
    case EstadoEcf::Desconhecido: return QStringLiteral("Desconhecido");
    case EstadoEcf::Livre: return QStringLiteral("Livre");
    case EstadoEcf::Venda: return QStringLiteral("Venda");
    case EstadoEcf::Pagamento: return QStringLiteral("Pagamento");
    case EstadoEcf::Relatorio: return QStringLiteral("Relatório");
    case EstadoEcf::Bloqueada: return QStringLiteral("Bloqueada");
    case EstadoEcf::RequerZ: return QStringLiteral("Requer Z");
    case EstadoEcf::RequerX: return QStringLiteral("Requer X");
    case EstadoEcf::NaoFiscal: return QStringLiteral("Nao Fiscal");
  }
  return QStringLiteral("Desconhecido");
}

EstadoEcf estadoEcfDeCodigo(int codigo) {
  if (codigo < 0 || codigo > 9) return EstadoEcf::Desconhecido;
  return static_cast<EstadoEcf>(codigo);
}

QString legendaEstadoEcf(EstadoEcf estado) {
  const QString nome = nomeEstadoEcf(estado).toUpper();
  if (nome == QLatin1String("LIVRE")) return QString::fromLatin1(kLegendaCaixaLivre);
  return QStringLiteral("ECF BLOQUEADA - ") + nome;
}

QString textoEsperaEcf(const TextosEsperaEcf& t, qint64 msDesdePedido, qint64 msRestantes, bool trabalhando) {
  if (msDesdePedido < qint64(t.tempoInicioMsgSegundos) * 1000) return {};
  if (trabalhando) return t.msgTrabalhando;
  const qint64 segundos = (std::max<qint64>(0, msRestantes) + 999) / 1000;
  QString texto = t.msgAguarde;
  return texto.replace(QLatin1String("%d"), QString::number(segundos));
}

}  // namespace ventara
