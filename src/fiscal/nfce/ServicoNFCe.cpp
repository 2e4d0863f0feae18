#include "fiscal/nfce/ServicoNFCe.h"

#include "common/Clock.h"

namespace ventara::nfce {

QStringList linhasCertificado(const PreparoNFCe& p, const QDateTime& agora) {
  QStringList linhas;
  if (p.certificado) {
    const QDateTime ate = p.certificado->validoAte();
    linhas << QStringLiteral("Certificado: ") + p.certificado->titular()
           << QStringLiteral("Válido até ") + ate.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
    if (ate < agora) linhas << QStringLiteral("O certificado digital está vencido");
  } else {
    linhas << p.erroCertificado;
  }
  if (p.aviso) linhas << p.aviso->linha1 << p.aviso->linha2;
  linhas.removeAll(QString());
  return linhas;
}

ServicoNFCe::ServicoNFCe(FabricaTransporte fabrica) : fabrica_(std::move(fabrica)) {
  if (!fabrica_) fabrica_ = [](const ConfigTransporte& c) { return std::make_unique<TransporteCurl>(c); };
}

ConferenciaCertificado ServicoNFCe::conferirCertificado(const Paths& paths, const FiscalSettings& settings,
                                                        const Clock& clock) const {
  ConferenciaCertificado c;
  c.preparo = ConfigurarNFCe(paths, settings, clock.today());
  c.linhas = linhasCertificado(c.preparo, clock.now());
  return c;
}

QStringList ServicoNFCe::status(const ConfigTransporte& config, ProgressoCFe& progresso) const {
  const std::unique_ptr<TransporteNFCe> t = fabrica_(config);
  return ConsultarStatusNFCe(*t, progresso);
}

}  // namespace ventara::nfce
