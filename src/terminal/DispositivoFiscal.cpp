#include "terminal/DispositivoFiscal.h"

#include "fiscal/EnvioCFe.h"
#include "fiscal/cfe/SatClient.h"
#include "fiscal/integrador/IntegradorCliente.h"
#include "fiscal/integrador/MfeIntegrador.h"
#include "terminal/Terminal.h"

#include <QFileInfo>

namespace ventara {

DispositivoFiscal::DispositivoFiscal(Terminal& terminal) : terminal_(terminal) {}
DispositivoFiscal::~DispositivoFiscal() = default;

QString DispositivoFiscal::crtDoRegime(int regTributario) {
  return QString::fromLatin1(regTributario == 1 ? kCrtRegimeNormal : kCrtSimplesNacional);
}

void DispositivoFiscal::iniciar() {
  reler();
  lerEmpresa();
}

void DispositivoFiscal::lerEmpresa() {
  Caixa& c = terminal_.caixa();
  QString regime;
  try {
    fb::Statement q(terminal_.dados().transacao(),
                    QStringLiteral("select first 1 CNPJ, NOME_EMPRESA, REGIME from TB_SPEDF_EMPRESA order by ID"));
    if (std::optional<fb::Row> r = q.first()) {
      c.setIndicador(Caixa::kPainelEmpresa, r->text(QStringLiteral("CNPJ")).trimmed() + QStringLiteral(" - ") +
                                                r->text(QStringLiteral("NOME_EMPRESA")).trimmed());
      regime = r->text(QStringLiteral("REGIME")).trimmed();
    }
  } catch (const std::exception&) {
    // The shop's row is optional here: the panel stays as it was.
  }
  c.crtEmitente = regime.isEmpty() ? crtDoRegime(config_.emitente.RegTributario) : regime;
}

void DispositivoFiscal::reler() {
  const Paths& paths = terminal_.dados().paths();
  config_ = FiscalSettings::fromFiles(paths);
  ini_ = std::make_unique<IniFile>(paths.fiscalIni());
  sessao_ = std::make_unique<SessaoCFe>(*ini_, opcaoCX());
  carregar();
}

void DispositivoFiscal::carregar() {
  const int modelo = config_.sat.Modelo;
  const Paths& paths = terminal_.dados().paths();
  mfe_.reset();
  integrador_ = std::make_unique<integrador::Cliente>(
      config_.pastaEntradaIntegrador(paths), config_.pastaSaidaIntegrador(paths), config_.mfe.Timeout,
      relogioIntegrador_ ? *relogioIntegrador_ : systemClock(), esperaIntegrador_);
  if (modelo == 3) {
    sat_.reset();
    bibliotecaCarregada_.clear();
    mfe_ = std::make_unique<MfeIntegrador>(*integrador_);
    erro_.clear();
    return;
  }
  const QString biblioteca = config_.bibliotecaSat(paths);
  if (modelo != 1 && modelo != 2) {
    sat_.reset();
    bibliotecaCarregada_.clear();
    erro_ = QStringLiteral("Dispositivo SAT não configurado");
    return;
  }
  if (sat_ && biblioteca == bibliotecaCarregada_) return;
  sat_.reset();
  bibliotecaCarregada_.clear();
  if (biblioteca.isEmpty()) {
    erro_ = QStringLiteral("Dispositivo SAT não configurado");
    return;
  }
  auto cliente = std::make_unique<SatClient>(biblioteca);
  if (!cliente->carregada()) {
    erro_ = QStringLiteral("Biblioteca do SAT não carregada: ") + QFileInfo(biblioteca).fileName();
    return;
  }
  erro_.clear();
  bibliotecaCarregada_ = biblioteca;
  sat_ = std::move(cliente);
}

SatDevice* DispositivoFiscal::sat() {
  if (intermediario_) return intermediario_;
  if (mfe_) return mfe_.get();
  return sat_.get();
}

integrador::Cliente* DispositivoFiscal::integrador() {
  if (!integrador_) reler();
  return integrador_.get();
}

void DispositivoFiscal::setRelogioIntegrador(const Clock* relogio, Waiter* espera) {
  relogioIntegrador_ = relogio;
  esperaIntegrador_ = espera;
  if (integrador_) carregar();
}

QString DispositivoFiscal::opcaoCX() const { return terminal_.opcoes().text(QStringLiteral("CX")).trimmed(); }

SessaoCFe& DispositivoFiscal::sessao() {
  if (!sessao_) reler();
  return *sessao_;
}

int DispositivoFiscal::proximaSessao() { return sessao().GetNumeroSessao(); }

bool DispositivoFiscal::emOperacao() {
  if (config_.nfce.Habilitar) return true;
  SatDevice* d = sat();
  if (!d) return false;
  try {
    return d->ConsultarSAT(proximaSessao()).codigo == 8000;
  } catch (const std::exception&) {
    return false;  // a device outcome: one that does not answer is not in operation
  }
}

QString DispositivoFiscal::ConsultarSAT() {
  SatDevice* d = sat_ ? static_cast<SatDevice*>(sat_.get()) : static_cast<SatDevice*>(mfe_.get());
  if (!d) return erro_;
  const SatRetorno r = d->ConsultarSAT(proximaSessao());
  if (r.codigo == 0 && !r.valido) return r.erro.isEmpty() ? r.bruto : r.erro;
  return QString::number(r.codigo) + QStringLiteral(" - ") + r.mensagem;
}

}  // namespace ventara
