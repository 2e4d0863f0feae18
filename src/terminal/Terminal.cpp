#include "terminal/Terminal.h"

#include "fiscal/posvenda/CancelamentoVenda.h"

#include "paf/PreVenda.h"
#include "terminal/EntradaDocumentos.h"

#include "fiscal/EnvioCFe.h"
#include "terminal/Fechamento.h"

#include "common/Ini.h"
#include "devices/ImpressoraFiscalProtocolo.h"
#include "fiscal/FiscalSettings.h"
#include "payment/Seguranca.h"
#include "terminal/DispositivoFiscal.h"
#include "terminal/EntradaItem.h"
#include "terminal/Venda.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace ventara {
namespace {

// Runs one step of the end; a failure does not stop the next ones.
void passo(const std::function<void()>& fn) noexcept {
  if (!fn) return;
  try {
    fn();
  } catch (const std::exception& e) {
    // The program is ending and the error file may be gone with the databases:
    // the failure goes to the standard error.
    qWarning("Ventara: falha ao encerrar: %s", e.what());
  } catch (...) {
    qWarning("Ventara: falha ao encerrar");
  }
}

}  // namespace

Terminal::Terminal(TerminalDeps d)
    : dados_(d.dados),
      caixa_(d.caixa),
      dialogs_(d.dialogs),
      processos_(d.processos),
      programas_(d.programas),
      balanca_(d.balanca),
      leitor_(d.leitor),
      clock_(d.clock),
      encerrar_([](int codigo) { QCoreApplication::exit(codigo); }) {}

Terminal::~Terminal() = default;

// The sale parts, each given the others it uses; built together on first use.
struct Terminal::PartesVenda {
  PartesVenda(PecasVenda pecas, DispositivoFiscal& fiscal)
      : venda(pecas, entrada),
        entrada(pecas, venda, fechamento),
        fechamento(pecas, venda, fiscal, &captura),
        documentos(pecas, venda, entrada),
        captura(ContextoCaptura{pecas.dados.bdGerente(), pecas.dialogs, documentos, &pecas.dados.erros()}) {}
  Venda venda;
  EntradaItem entrada;
  FechamentoVenda fechamento;
  EntradaDocumentos documentos;
  CapturaDocumento captura;
};

Terminal::PartesVenda& Terminal::partes() {
  if (!partes_) {
    partes_ = std::make_unique<PartesVenda>(PecasVenda{dados_, caixa_, dialogs_, clock_, *this}, fiscal());
    partes_->entrada.setDispositivos(&pesagem_, &gaveta_);
  }
  return *partes_;
}

Venda& Terminal::venda() { return partes().venda; }
EntradaItem& Terminal::entrada() { return partes().entrada; }
FechamentoVenda& Terminal::fechamento() { return partes().fechamento; }
CapturaDocumento& Terminal::captura() { return partes().captura; }

void Terminal::pausarLeitor() {
  if (!caixa_.leitorFixo || !leitorLigado_ || leitorPausado_) return;
  leitor_.desligar();
  leitorLigado_ = false;
  leitorPausado_ = true;
}

void Terminal::retomarLeitor() {
  if (!leitorPausado_) return;
  leitorPausado_ = false;
  leitorLigado_ = leitor_.ligar(portaLeitor_);
}

Tb001& Terminal::tabelaItens() {
  if (!itens_) itens_ = std::make_unique<Tb001>(dados_.paths().dataDir());
  return *itens_;
}

QString Terminal::configuracao(const QString& secao, const QString& chave, const QString& padrao) const {
  IniFile ini(dados_.paths().fiscalIni());
  return ini.readString(secao, chave, padrao).trimmed();
}

bool Terminal::usaIntegrador() {
  if (configuracao(QStringLiteral("SAT"), QStringLiteral("Modelo"), QStringLiteral("0")).toInt() == 3) return true;
  try {
    fb::Transaction tx(dados_.bdGerente());
    return fb::Statement(tx, QStringLiteral("select first 1 ID from TB_MFE_POS")).first().has_value();
  } catch (const std::exception&) {
    return true;  // unreadable: look for it as before
  }
}

bool Terminal::LocalizarIntegrador() {
  QString integrador = configuracao(QStringLiteral("Integrador"), QStringLiteral("Processo"),
                                    QString::fromLatin1(kProcessoIntegradorPadrao));
  if (integrador.isEmpty()) integrador = QString::fromLatin1(kProcessoIntegradorPadrao);
  return processos_.ProcessoEmExecucao(integrador);
}

QString Terminal::versao() { return QStringLiteral(VENTARA_VERSION); }

Terminal::Inicio Terminal::iniciar() {
  // The fiscal Integrador must be running (one look) when the terminal uses it.
  QString integrador = configuracao(QStringLiteral("Integrador"), QStringLiteral("Processo"),
                                    QString::fromLatin1(kProcessoIntegradorPadrao));
  if (integrador.isEmpty()) integrador = QString::fromLatin1(kProcessoIntegradorPadrao);
  if (usaIntegrador() && !processos_.ProcessoEmExecucao(integrador)) {
    dialogs_.aviso(QStringLiteral("Não foi possivel encontrar o Integrador Fiscal"),
                   QStringLiteral("Esse aplicativo deve ser iniciado pelo integrador fiscal"),
                   QStringLiteral("Processo esperado: %1 ([Integrador] Processo)").arg(integrador));
    return Inicio::Encerrar;
  }
  if (!dados_.ConectarServidor()) return Inicio::Encerrar;

  caixa_.setSessao(Caixa::kPainelVersao, versao());
  dados_.erros().setFormAtual(QStringLiteral("FrmPrincipal"));

  // The terminal identifier as Config.dat says now.
  if (auto rec = readPathFile(dados_.paths().configDat()))
    caixa_.caixaAtual = rec->caixa;
  else
    caixa_.caixaAtual = dados_.caixa();
  relerOpcoes();
  caixa_.vendedorVenda = QString::fromLatin1(kSemVendedor);

  caixa_.setCorLista(corWindows(opcoes_.integer(QStringLiteral("COR_LISTAITENS"), -1)));
  caixa_.letraCaixa = opcoes_.text(QStringLiteral("CX")).trimmed().left(1);

  // The drawer hangs on the receipt printer of the settings.
  const FiscalSettings::PosPrinter pos = FiscalSettings::fromFiles(dados_.paths()).posPrinter;
  gaveta_.setRecibo(gavetaDaImpressora(pos.Porta, pos.ParamsString, pos.Modelo, &dados_.paths()));

  if (opcoes_.text(QStringLiteral("BALANCA")).trimmed() == QLatin1String("S")) {
    balancaLigada_ = balanca_.ligar(opcoes_.text(QStringLiteral("MODELO")).trimmed(),
                                    opcoes_.text(QStringLiteral("PORTA")).trimmed());
    if (!balancaLigada_)
      dialogs_.aviso(QStringLiteral("Não foi possível iniciar a balança"), QString(),
                     QStringLiteral("verifique as configurações da balança"));
  }
  caixa_.esperaMs = int(opcoes_.integer(QStringLiteral("TM"), 0));

  caixa_.cargaAtiva = opcoesGerais_.text(QStringLiteral("CARGA")).trimmed().toUpper() == QLatin1String("S");
  caixa_.usaDescAbrev = opcoesGerais_.on(QStringLiteral("USADESCABREV"));

  caixa_.leitorFixo = opcoes_.text(QStringLiteral("LEITORFIXO")).trimmed() == QLatin1String("S");
  if (caixa_.leitorFixo) {
    portaLeitor_ = opcoes_.text(QStringLiteral("PORTALIETOR")).trimmed();
    leitorLigado_ = leitor_.ligar(portaLeitor_);
    if (!leitorLigado_)
      dialogs_.aviso(QStringLiteral("Erro ao iniciar o Leitor"), QStringLiteral("Verifique-o antes de continuar"));
  }

  // Items left by an earlier run are discarded: a sale survives only parked.
  const QString pasta = dados_.paths().dataDir();
  itens_ = std::make_unique<Tb001>(pasta);
  restauracao_ = std::make_unique<Tb002>(pasta);
  itens_->clear();
  restauracao_->clear();
  // The fiscal settings and device (a device that cannot be reached is not fatal,
  // but a library that does not load is said now, as for the other devices,
  // not first at the sale's F).
  fiscal().iniciar();
  impressoraFiscal();
  avisarBibliotecaSat();
  // A closing interrupted by the end of the program leaves nothing half-recorded:
  // a document the device issued gets its sale recorded, the operator is told
  // what cannot be settled (once).
  fechamento().recuperarFechamento();
  // A cancellation the device accepted ends recorded on its sale.
  recuperarCancelamento(dados_.bdGerente(), dados_.paths(), clock_, dialogs_, fiscal().sat(), fiscal().sessao(),
                        fiscal().configuracao().sat.CodigoAtivacao);
  return Inicio::Continuar;
}

void Terminal::avisarBibliotecaSat() {
  DispositivoFiscal& f = fiscal();
  const FiscalSettings& cfg = f.configuracao();
  const QString biblioteca = cfg.sat.NomeDLL.trimmed();
  const bool configurada = (cfg.sat.Modelo == 1 || cfg.sat.Modelo == 2) && !biblioteca.isEmpty();
  if (!configurada || f.sat()) {
    caixa_.setIndicador(Caixa::kPainelDispositivo, QString());
    return;
  }
  const QString arquivo = QFileInfo(biblioteca).fileName();
  caixa_.setIndicador(Caixa::kPainelDispositivo, QStringLiteral("SAT NÃO CARREGADO"));
  dados_.erros().captureSilently(QStringLiteral("FrmPrincipal - Iniciar o SAT"),
                                 f.erro().isEmpty() ? QStringLiteral("Biblioteca do SAT não carregada: ") + biblioteca
                                                    : f.erro() + QStringLiteral(" (") + biblioteca + u')');
  dados_.erros().setFormAtual(QStringLiteral("FrmPrincipal"));
  dialogs_.aviso(QStringLiteral("Não foi possível carregar a biblioteca do SAT"), arquivo,
                 QStringLiteral("verifique as configurações do SAT"));
}

ImpressoraFiscal* Terminal::impressoraFiscal() {
  if (!ecf_)
    ecf_ = criarImpressoraFiscal(ConfiguracaoEcf::deConfiguracao(IniFile(dados_.paths().fiscalIni())), &dialogs_);
  return ecf_.get();
}

DispositivoFiscal& Terminal::fiscal() {
  if (!fiscal_) fiscal_ = std::make_unique<DispositivoFiscal>(*this);
  return *fiscal_;
}

void Terminal::relerOpcoes() {
  fb::Transaction& tx = dados_.transacao();
  opcoes_ = loadTerminalOptions(tx, caixa_.caixaAtual);
  opcoesGerais_ = loadGeneralOptions(tx);
  pesagem_.setConfiguracao(opcoes_.text(QStringLiteral("MODELO")).trimmed(),
                           opcoes_.text(QStringLiteral("PORTA")).trimmed());
  if (opcoesGerais_.text(QStringLiteral("CARGA")).trimmed().toUpper() == QLatin1String("S")) {
    caixa_.setIndicador(Caixa::kPainelCarga, opcoes_.text(QStringLiteral("RCARGA")).trimmed() == QLatin1String("S")
                                                  ? QStringLiteral("CARGA PENDENTE")
                                                  : QString());
  }
}

Operadores& Terminal::operadores() {
  if (!operadores_) {
    IniFile ini(dados_.paths().fiscalIni());
    operadores_ = std::make_unique<Operadores>(dados_.bdGerente(), clock_, lerSeguranca(ini));
  }
  return *operadores_;
}

void Terminal::aplicarLogin(const OperadorLogado& op) {
  caixa_.operadorAtual = op.nome;
  caixa_.operadorSalvo.clear();
  caixa_.nivelOperador = op.nivel;
  caixa_.podeCancelar = op.podeCancelar;
  const QDateTime agora = clock_.now();
  caixa_.setSessao(Caixa::kPainelOperador, QStringLiteral("OPERADOR: ") + op.nome);
  caixa_.setSessao(Caixa::kPainelData, agora.date().toString(QStringLiteral("dd/MM/yyyy")));
  caixa_.setSessao(Caixa::kPainelHora, agora.time().toString(QStringLiteral("HH:mm:ss")));
  caixa_.setSessao(Caixa::kPainelAcesso, QStringLiteral("ACESSO: ") + QString::number(op.nivel));
}

void Terminal::aposPrimeiroLogin() {
  QString programa = configuracao(QStringLiteral("SwH"), QStringLiteral("EnviarXmls"));
  if (programa.isEmpty()) return;
  QString arquivo = dados_.paths().mapWindowsPath(programa);
  if (QFileInfo(arquivo).isFile()) programas_.iniciar(arquivo);
}

ResultadoAutorizacao Terminal::Autorizar(const QString& titulo) {
  caixa_.operadorSalvo = caixa_.operadorAtual;
  if (!autorizador_) return {};
  ResultadoAutorizacao r = autorizador_->Autorizar(titulo);
  if (r.autorizado && !r.supervisor.isEmpty()) {
    caixa_.operadorAtual = r.supervisor;
  }
  return r;
}

void Terminal::restaurarOperador() {
  if (caixa_.operadorSalvo.isEmpty()) return;
  caixa_.operadorAtual = caixa_.operadorSalvo;
  caixa_.operadorSalvo.clear();
}

bool Terminal::addLog(const QString& descricao, Decimal ax1, Decimal ax2) {
  OperationLog& log = dados_.log();
  log.setOperador(caixa_.operadorAtual);
  return log.addLog(descricao, ax1, ax2);
}

void Terminal::fecharComandos() noexcept {
  if (!partes_) return;
  partes_->venda.fecharComandos();
  partes_->entrada.fecharComandos();
}

void Terminal::Reconectar() {
  fecharComandos();
  dados_.Reconectar();
  relerOpcoes();
}

void Terminal::renovarConexao() {
  if (!dados_.conexaoViva()) {
    Reconectar();
    return;
  }
  bool mudaram = true;
  try {
    mudaram = dados_.opcoesMudaram(caixa_.caixaAtual);
  } catch (const fb::Error&) {
    Reconectar();  // lost between the check and the read
    return;
  }
  if (mudaram) relerOpcoes();
}

void Terminal::Atualizar() {
  // The update ends the program: never over an open sale, and never without an updater to run.
  if (caixa_.vendendo() || (itens_ && itens_->count() > 0)) {
    dialogs_.aviso(QStringLiteral("Existe uma venda em andamento"),
                   QStringLiteral("Finalize ou cancele a venda antes de atualizar o PDV"));
    return;
  }
  const QString atualizador = dados_.paths().renovix();
  if (!QFileInfo(atualizador).isFile()) {
    dialogs_.aviso(QStringLiteral("Atualizador não encontrado"), atualizador,
                   QStringLiteral("O PDV continua aberto"));
    return;
  }
  if (!dialogs_.pergunta(QStringLiteral("O PDV será finalizado para a atualização"),
                         QStringLiteral("Deseja realmente fazer isso agora?"), QString(), false))
    return;
  if (!programas_.iniciar(atualizador, {QStringLiteral("up"), QStringLiteral("5")})) {
    dialogs_.aviso(QStringLiteral("Não foi possível iniciar o atualizador"), atualizador,
                   QStringLiteral("O PDV continua aberto"));
    return;
  }
  FinalizarOSistema();
}

void Terminal::IniciarSuporteRemoto() {
  QString programa = configuracao(QStringLiteral("SwH"), QStringLiteral("Suporte"));
  if (programa.isEmpty()) {
    dialogs_.aviso(QStringLiteral("Suporte remoto não está configurado"));
    return;
  }
  QString arquivo = dados_.paths().mapWindowsPath(programa);
  if (!QFileInfo(arquivo).isFile()) {
    dialogs_.aviso(QStringLiteral("Suporte remoto não encontrado"));
    return;
  }
  programas_.iniciar(arquivo);
}

void Terminal::relogio() {
  caixa_.setSessao(Caixa::kPainelHora, clock_.now().time().toString(QStringLiteral("HH:mm:ss")));
}

void Terminal::pedirFinalizacao() {
  if (finalizado_) return;
  if (itens_ && itens_->count() == 0) caixa_.setEstado(EstadoCaixa::Livre);
  if (caixa_.vendendo()) return;
  if (dialogs_.pergunta(QStringLiteral("FINALIZANDO O SISTEMA..."), QStringLiteral("Sair do Ventara?")))
    FinalizarOSistema();
}

void Terminal::teclaQ() {
  if (finalizado_) return;
  if (dialogs_.pergunta(QStringLiteral("Finalizar o sistema?"))) FinalizarOSistema();
}

void Terminal::FinalizarOSistema() {
  if (finalizado_) return;
  finalizado_ = true;
  passo(passos_.liberarJanelas);
  passo([this] {
    fecharComandos();
  });
  passo([this] { dados_.confirmar(); });
  passo([this] { dados_.desconectar(); });
  passo([this] {
    operadores_.reset();
    itens_.reset();
    restauracao_.reset();
  });
  passo([this] {
    // A scale configured again by a weighing after the start-up is switched off too.
    if (leitorLigado_) leitor_.desligar();
    if (balancaLigada_ || balanca_.ligada()) balanca_.desligar();
  });
  passo(passos_.pararTimers);
  passo(passos_.soltarCaptura);
  if (encerrar_) encerrar_(0);
}

void Terminal::encerrarPorSinal() {
  if (finalizado_) return;
  ErrorCapture& erros = dados_.erros();
  erros.captureSilently(QStringLiteral("FrmPrincipal - Fim pedido pelo sistema"),
                        QStringLiteral("SIGTERM: o Ventara será finalizado") +
                            (caixa_.vendendo() ? QStringLiteral("; a venda ") + caixa_.codVenda +
                                                     QStringLiteral(" fica guardada")
                                               : QString()));
  // A failure while parking is filed, not shown: nobody is there to answer.
  const bool mostrava = erros.ShowExcep();
  erros.setShowExcep(false);
  if (caixa_.vendendo() && caixa_.totalCalculado > Decimal() && partes_) {
    try {
      partes_->venda.Guardar();
    } catch (const std::exception& e) {
      erros.captureSilently(QStringLiteral("FrmPrincipal - Guardar a venda no fim"), QString::fromUtf8(e.what()));
    }
  }
  erros.setShowExcep(mostrava);
  FinalizarOSistema();
}

void Terminal::encerrarProcesso() {
  if (finalizado_) return;
  finalizado_ = true;
  if (encerrar_) encerrar_(0);
}

}  // namespace ventara
