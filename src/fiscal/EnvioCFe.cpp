#include "fiscal/EnvioCFe.h"

#include "fiscal/cfe/Chave.h"
#include "fiscal/cfe/LeitorCFe.h"

#include <QDir>
#include <QFile>
#include <exception>

#include "common/ArquivoInteiro.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Format.h"
#include "common/Ini.h"
#include "common/Paths.h"
#include "fiscal/FiscalSettings.h"
#include "fiscal/cfe/CFeBuilder.h"
#include "fiscal/cfe/SatDevice.h"
#include "store/dbf/Tb001.h"
#include "store/firebird/Firebird.h"

namespace ventara {

namespace {

const QString kSecaoMfe = QStringLiteral("MFE");
const QString kSavepoint = QStringLiteral("CFE_FECHAR_VENDA");
const QString kTimeout = QStringLiteral("Timeout: M");

QString horario(const QDateTime& t) { return t.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")); }

QString segundos(const QString& padrao, int64_t ms) {
  return formatFloat(padrao, Decimal::fromRaw(ms * 10));  // ms -> seconds with 4 places
}

}  // namespace

// ---------------------------------------------------------------------------
// Session numbers

SessaoCFe::SessaoCFe(IniFile& ini, QString opcaoCX) : ini_(ini), opcaoCX_(std::move(opcaoCX)) {
  sessaoVenda_ = ini_.readInteger(kSecaoMfe, QStringLiteral("Sesvenda"), 0);
  sessaoSequencia_ = ini_.readInteger(kSecaoMfe, QStringLiteral("Sessao"), 0);
}

int SessaoCFe::GetNumeroSessao() {
  if (NumeroGerenciadoPelaAplicacao() >= 1) {
    numeroAtual_ = sessaoVenda_;
    return numeroAtual_;
  }
  ++sessaoSequencia_;
  if (sessaoSequencia_ > kSequenciaMaxima || sessaoSequencia_ < 0) sessaoSequencia_ = 0;
  gravar(&FiscalSettings::salvarSessaoSequencia, sessaoSequencia_);
  const int base = (opcaoCX_.trimmed() + QStringLiteral("00000")).toInt();
  numeroAtual_ = base + sessaoSequencia_;
  return numeroAtual_;
}

bool SessaoCFe::SalvarSessaoVenda() { return gravar(&FiscalSettings::salvarSessaoVenda, sessaoVenda_); }

bool SessaoCFe::gravar(void (*escrever)(IniFile&, int), int valor) {
  escrever(ini_, valor);
  if (ini_.path().isEmpty()) return false;
  IniFile atual(ini_.path());
  escrever(atual, valor);
  // The file holds that value already (a session to reuse cleared again): nothing to write.
  if (!atual.isDirty() && QFile::exists(ini_.path())) return true;
  return atual.save();
}

// ---------------------------------------------------------------------------
// Command log

LogSat::LogSat(QString pasta, const Clock& clock) : pasta_(std::move(pasta)), clock_(clock) {}

QString LogSat::arquivo() const {
  if (pasta_.isEmpty()) return {};
  return QDir(pasta_).filePath(FiscalSettings::NomeArqLogSAT(clock_.today()));
}

void LogSat::registrar(const QStringList& linhas) {
  linhas_ << linhas;
  if (aoRegistrar_) aoRegistrar_(linhas);
  const QString nome = arquivo();
  if (nome.isEmpty()) return;
  QFile f(nome);
  if (!f.open(QIODevice::Append | QIODevice::Text) &&
      !(QDir().mkpath(pasta_) && f.open(QIODevice::Append | QIODevice::Text)))
    return;  // the log never stops a sale
  for (const QString& l : linhas) f.write((l + u'\n').toUtf8());
}

void registrarRetornoSat(LogSat& log, Dialogs& dialogs, const QString& comando, int sessao, const SatRetorno& r) {
  QStringList linhas{comando + QStringLiteral(" - Sessão: ") + QString::number(sessao),
                     r.bruto.isEmpty() ? r.erro : r.bruto};
  if (!r.valido && !r.erro.isEmpty() && !r.bruto.isEmpty()) linhas << r.erro;
  log.registrar(linhas);
  if (!r.mensagemSefaz.trimmed().isEmpty()) dialogs.aviso(r.codigoSefaz + QStringLiteral(" - ") + r.mensagemSefaz);
}

// ---------------------------------------------------------------------------
// Sending

EnviadorCFe::EnviadorCFe(SatDevice& sat, SessaoCFe& sessao, QString codigoAtivacao, const Clock& clock,
                         Waiter& waiter, ProgressoCFe& progresso, Dialogs& dialogs, LogSat& log)
    : sat_(sat),
      sessao_(sessao),
      codigoAtivacao_(std::move(codigoAtivacao)),
      clock_(clock),
      waiter_(waiter),
      progresso_(progresso),
      dialogs_(dialogs),
      log_(log) {}

bool EnviadorCFe::VerificarSATEmOperacao(bool nfceHabilitada) {
  if (nfceHabilitada) return true;
  const int sessao = sessao_.GetNumeroSessao();
  ultimo_ = sat_.ConsultarSAT(sessao);
  registrarRetornoSat(log_, dialogs_, QStringLiteral("ConsultarSAT"), sessao, ultimo_);
  return ultimo_.codigo == 8000;
}

void EnviadorCFe::contagem(int de, const QString& prefixo, const QString& sufixo, int ms, bool substituir) {
  for (int n = de; n >= 1; --n) {
    const QString linha = prefixo + QString::number(n) + sufixo;
    if (substituir || n != de) progresso_.substituirUltima(linha);
    else progresso_.adicionar(linha);
    waiter_.Aguardar(ms);
  }
}

bool EnviadorCFe::EnviarCFe(const QByteArray& xml) {
  envios_ = 0;
  incerto_ = false;
  int repeticoes6099 = 0;
  venda_ = SatRetorno();
  const QString tracos(48, u'-');
  for (;;) {
    sessaoEnvio_ = sessao_.GetNumeroSessao();
    ++envios_;
    if (antesDeEnviar_) antesDeEnviar_(sessaoEnvio_);
    const QDateTime inicio = clock_.now();
    const uint32_t tick0 = clock_.tickCount();
    envio_ = sat_.EnviarDadosVenda(sessaoEnvio_, codigoAtivacao_, xml);
    ultimo_ = envio_;
    const uint32_t decorrido = clock_.tickCount() - tick0;
    const QDateTime fim = clock_.now();
    registrarRetornoSat(log_, dialogs_, QStringLiteral("EnviarDadosVenda"), sessaoEnvio_, envio_);
    log_.registrar({tracos, QStringLiteral("Iniciado em: ") + horario(inicio),
                    QStringLiteral("Finalizado em: ") + horario(fim), QString(),
                    QStringLiteral("Tempo de Envio e Recebimento: ") + segundos(QStringLiteral("##0.00"), decorrido) +
                        QStringLiteral(" segundos"),
                    tracos});

    // Issued only on a complete answer; a 6000 whose document cannot be read is an
    // unknown outcome, resolved by consulting the session like a lost answer.
    if (envio_.codigo == 6000 && envio_.valido) {
      venda_ = envio_;
      return true;
    }
    const bool ilegivel = envio_.codigo == 6000;
    if (envio_.codigo == 0) contagem(15, QStringLiteral("Aguardando resposta do MFE..."), QStringLiteral("s"), 998, true);

    const int consultada = sessao_.numeroAtual();
    const int sessaoConsulta = sessao_.GetNumeroSessao();
    const SatRetorno consulta = sat_.ConsultarNumeroSessao(sessaoConsulta, codigoAtivacao_, consultada);
    ultimo_ = consulta;
    registrarRetornoSat(log_, dialogs_, QStringLiteral("ConsultarNumeroSessao"), sessaoConsulta, consulta);
    contagem(3, QStringLiteral("Aguardando confirmação..."), QStringLiteral("s"), 998, false);
    if (consulta.codigo == 6000 && consulta.valido) {
      venda_ = consulta;
      return true;
    }
    if (ilegivel) {
      // The unit said it issued the document: sending again could issue a second one.
      incerto_ = true;
      return false;
    }

    const int codigo = envio_.codigo;
    const QString naoFoi = QStringLiteral("Não foi possivel enviar a venda. Retorno: ") + QString::number(codigo);
    if (codigo == 6099 && repeticoes6099++ < kRepeticoes6099Maximas) {
      sessao_.setSessaoVenda(0);
      sessao_.SalvarSessaoVenda();
      progresso_.adicionar(naoFoi);
      progresso_.adicionar(QStringLiteral("."));
      contagem(3, QStringLiteral("Tentando novamente em "), QStringLiteral("segundos"), 1000, false);
      progresso_.substituirUltima(QStringLiteral("Tentando novamente..."));
      continue;
    }
    if (codigo != 6099 && envios_ < kEnviosMaximos) {
      progresso_.adicionar(naoFoi);
      progresso_.adicionar(QStringLiteral("."));
      if (codigo == 6098) {
        contagem(3, QStringLiteral("Tentando novamente em "), QStringLiteral("segundos"), 1000, false);
        progresso_.adicionar(QStringLiteral("Tentando enviar a venda novamente"));
      } else {
        contagem(3, QStringLiteral("Tentando novamente em "), QStringLiteral(" segundos"), 1000, false);
        progresso_.adicionar(QStringLiteral("Enviando novamente: ") + QString::number(envios_) +
                             QStringLiteral("ª tentativa"));
      }
      continue;
    }
    dialogs_.aviso(QStringLiteral("Cód. do erro: ") + QString::number(consulta.codigo),
                   QStringLiteral("Erro ao enviar venda: ") + envio_.mensagem);
    return false;
  }
}

// ---------------------------------------------------------------------------
// Pending document

QStringList PendenciaCFe::aviso() const {
  QString doc = QStringLiteral("Confira no MFE a sessão ") + QString::number(sessao);
  if (!nCFe.isEmpty()) doc += QStringLiteral(" - CF-e nº ") + nCFe;
  return {QStringLiteral("A venda ") + codVenda + QStringLiteral(" pode não ter sido gravada"), doc,
          chave.isEmpty() ? QStringLiteral("Iniciada em: ") + horario(inicio)
                          : QStringLiteral("Chave: ") + chave};
}

QString arquivoPendencia(const Paths& paths) { return QDir(paths.dataDir()).filePath(QStringLiteral("CFePendente.ini")); }

bool gravarPendencia(const Paths& paths, const PendenciaCFe& p) {
  IniFile ini(arquivoPendencia(paths));
  ini.eraseSection(QStringLiteral("Pendente"));
  const QString s = QStringLiteral("Pendente");
  ini.writeString(s, QStringLiteral("Venda"), p.codVenda);
  ini.writeInteger(s, QStringLiteral("Sessao"), p.sessao);
  ini.writeString(s, QStringLiteral("Inicio"), p.inicio.toString(Qt::ISODate));
  ini.writeString(s, QStringLiteral("Chave"), p.chave);
  ini.writeString(s, QStringLiteral("nCFe"), p.nCFe);
  return ini.save();
}

std::optional<PendenciaCFe> verificarPendencia(const Paths& paths) {
  const QString nome = arquivoPendencia(paths);
  if (!QFile::exists(nome)) return std::nullopt;
  IniFile ini(nome);
  const QString s = QStringLiteral("Pendente");
  PendenciaCFe p;
  p.codVenda = ini.readString(s, QStringLiteral("Venda"), {});
  p.sessao = ini.readInteger(s, QStringLiteral("Sessao"), 0);
  p.inicio = QDateTime::fromString(ini.readString(s, QStringLiteral("Inicio"), {}), Qt::ISODate);
  p.chave = ini.readString(s, QStringLiteral("Chave"), {});
  p.nCFe = ini.readString(s, QStringLiteral("nCFe"), {});
  if (p.codVenda.isEmpty() && p.sessao == 0) return std::nullopt;  // an empty or foreign file
  return p;
}

void removerPendencia(const Paths& paths) { QFile::remove(arquivoPendencia(paths)); }

// ---------------------------------------------------------------------------
// The fiscal branch of the closing

FecharVendaCFe::FecharVendaCFe(AmbienteCFe ambiente) : a_(std::move(ambiente)) {}

QString FecharVendaCFe::numeroCFe(const QByteArray& xml) { return lerCamposCFe(xml).nCFe; }
QString FecharVendaCFe::chaveCFe(const QByteArray& xml) { return lerCamposCFe(xml).chave; }

void FecharVendaCFe::abandonar(fb::Transaction& tx, bool savepoint) {
  if (!savepoint) return;
  try {
    tx.executeImmediate(QStringLiteral("ROLLBACK TO SAVEPOINT ") + kSavepoint);
  } catch (const std::exception&) {
    // The caller rolls the whole sale back in any case.
  }
}

ResultadoFecharVenda FecharVendaCFe::FecharVenda(fb::Transaction& tx, const QString& codVenda,
                                                 const std::vector<ItemVenda>& itens, const CFeContexto& contexto) {
  using S = ResultadoFecharVenda::Situacao;
  ResultadoFecharVenda res;
  const FiscalSettings& cfg = a_.settings;
  fb::Preparados locais(tx);
  const fb::Preparador preparar = a_.preparar ? a_.preparar : locais.preparador();

  // 1. The fiscal columns of a CF-e sale, before the document is made.
  bool savepoint = false;
  try {
    tx.executeImmediate(QStringLiteral("SAVEPOINT ") + kSavepoint);
    savepoint = true;
    fb::Statement& st = preparar(QStringLiteral(
                             "UPDATE TBVENDAS SET CUPON = 'MFE', DAV_ECF_MODELO = 'MFE', DAV_ECF_MARCA = 'MFE', "
                             "DAV_ECF_COO = 'MFE', COO = 'MFE', CCF = 'MFE', MD5 = 'MFE', ECF = :ECF, "
                             "DOC_TIPO = 'V' WHERE COD = :COD"));
    st.set(QStringLiteral("ECF"), cfg.sat.SerieMFE).set(QStringLiteral("COD"), codVenda);
    st.execute();
    if (st.affectedRows() != 1) throw std::runtime_error("sale row not found");
  } catch (const std::exception&) {
    abandonar(tx, savepoint);
    a_.dialogs.aviso(QStringLiteral("Erro"), QStringLiteral("Informe o código abaixo ao suporte"),
                     QStringLiteral("ERRO N°: 0003"));
    res.situacao = S::ErroGravacao;
    return res;
  }

  // 2-3. Readiness and the build.
  a_.progresso.mostrar();
  a_.progresso.adicionar(QStringLiteral("Gerando a venda, Aguarde..."));
  EnviadorCFe enviador(a_.sat, a_.sessao, cfg.sat.CodigoAtivacao, a_.clock, a_.waiter, a_.progresso, a_.dialogs,
                       a_.log);
  bool gerada = false;
  try {
    if (enviador.VerificarSATEmOperacao(cfg.nfce.Habilitar)) {
      const CFeMontado m = CFeBuilder::MontarCFe(loadCFeSale(preparar, codVenda, itens, cfg, contexto));
      if (m.ok) {
        xmlGerado_ = m.xml;
        a_.log.registrar(QStringLiteral("Venda Gerada"));
        gerada = true;
      } else {
        a_.dialogs.aviso(m.erroLinha1, m.erroLinha2);
      }
    }
  } catch (const std::exception&) {
    a_.dialogs.aviso(QStringLiteral("Erro ao gerar a venda"));
  }
  const QString erroNaVenda = QStringLiteral("Erro na venda");
  const QString cancelada = QStringLiteral("A venda foi cancelada e precisará ser realizada novamente");
  auto suporte = [](const SatRetorno& r) {
    return QStringLiteral("Informe ao suporte: Cód. do erro: ") + QString::number(r.codigo) + QStringLiteral(" - ") +
           r.mensagem;
  };
  if (!gerada) {
    // 9. The document was not made.
    res.retorno = enviador.ultimoRetorno();
    a_.progresso.fechar();
    abandonar(tx, savepoint);
    a_.dialogs.aviso(erroNaVenda, cancelada, suporte(res.retorno));
    res.situacao = S::NaoGerada;
    return res;
  }

  // 4. Sending, with the pending record written first.
  res.xmlEnviado = xmlGerado_.toUtf8();
  a_.progresso.adicionar(QStringLiteral("Venda gerada!"));
  a_.progresso.adicionar(QStringLiteral("Enviando a venda, Aguarde..."));
  PendenciaCFe pend{codVenda, 0, a_.clock.now(), {}, {}};
  enviador.setAntesDeEnviar([&](int sessao) {
    pend.sessao = sessao;
    gravarPendencia(a_.paths, pend);
  });
  bool enviada = false;
  try {
    enviada = enviador.EnviarCFe(res.xmlEnviado);
  } catch (const std::exception&) {
    // A device outcome: a send that throws did not happen; the answer kept by
    // the sender (retornoEnvio) is what the operator is told below.
    enviada = false;
  }
  res.sessao = enviador.sessaoEnvio();
  res.envios = enviador.envios();
  res.retorno = enviada ? enviador.retornoVenda() : enviador.retornoEnvio();

  // 5. Sending failed. An issued document whose answer could not be read is not a
  // failure to undo: the pending record stays and the operator checks that session.
  if (!enviada && enviador.incerto()) {
    a_.progresso.fechar();
    abandonar(tx, savepoint);
    a_.log.registrar(QStringLiteral("Resposta 6000 ilegível na sessão ") + QString::number(res.sessao) +
                     QStringLiteral(": ") + res.retorno.erro);
    a_.dialogs.aviso(QStringLiteral("O MFE emitiu a venda, mas a resposta veio incompleta"),
                     QStringLiteral("Confira no MFE a sessão ") + QString::number(res.sessao),
                     QStringLiteral("antes de finalizar a venda novamente"));
    res.situacao = S::EmitidaSemGravar;
    return res;
  }
  if (!enviada) {
    removerPendencia(a_.paths);
    a_.progresso.fechar();
    abandonar(tx, savepoint);
    if (res.retorno.mensagem.contains(kTimeout)) {
      a_.dialogs.aviso(QStringLiteral("O Módulo não respondeu"), QStringLiteral("Tente Finalizar a venda novamente"));
      res.situacao = S::SemResposta;
    } else {
      a_.sessao.setSessaoVenda(res.sessao);
      a_.sessao.SalvarSessaoVenda();
      a_.dialogs.aviso(erroNaVenda, cancelada, suporte(res.retorno));
      res.situacao = S::Recusada;
    }
    return res;
  }

  // 6. Accepted.
  res.xml = res.retorno.documento;
  const CamposCFe campos = lerCamposCFe(res.xml);
  res.chave = campos.chave.isEmpty() ? chaveSemPrefixo(res.retorno.chaveConsulta()) : campos.chave;
  res.nCFe = campos.nCFe;
  pend.sessao = res.sessao;
  pend.chave = res.chave;
  pend.nCFe = res.nCFe;
  gravarPendencia(a_.paths, pend);
  a_.sessao.setSessaoVenda(0);
  a_.sessao.SalvarSessaoVenda();
  a_.progresso.adicionar(QStringLiteral("Imprimindo cupom..."));
  if (a_.imprimirExtrato) {
    const QDateTime inicio = a_.clock.now();
    const uint32_t tick0 = a_.clock.tickCount();
    try {
      a_.imprimirExtrato(res.retorno);
    } catch (const std::exception&) {
      // The document is issued: a printing failure does not undo the sale.
    }
    const uint32_t ms = a_.clock.tickCount() - tick0;
    a_.log.registrar({QStringLiteral("Inciado em: ") + horario(inicio),
                      QStringLiteral("Finalizado em: ") + horario(a_.clock.now()),
                      QStringLiteral("Diferença: ") + segundos(QStringLiteral("###.##"), ms) +
                          QStringLiteral(" segundos")});
  }

  // 7. The document columns and the file.
  const QString pasta = a_.paths.vendasDir();
  res.arquivoXml = QDir(pasta).filePath(QStringLiteral("AD") + res.chave + QStringLiteral(".xml"));
  a_.log.registrar(QStringLiteral("O Path para o CNPJ: ") + cfg.emitente.CNPJ + QStringLiteral(" Data: ") +
                   a_.clock.today().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" é: ") +
                   QDir::toNativeSeparators(pasta));
  try {
    fb::Statement& st = preparar(QStringLiteral(
                             "UPDATE TBVENDAS SET XML_PATH = :XML_PATH, XML = :XML, NUMDOC = :NUMDOC, "
                             "CHAVE_DOC = :CHAVE_DOC, MODELO = '59' WHERE COD = :COD"));
    st.set(QStringLiteral("XML_PATH"), res.arquivoXml)
        .set(QStringLiteral("XML"), QString::fromUtf8(res.xml))
        .set(QStringLiteral("NUMDOC"), res.nCFe)
        .set(QStringLiteral("CHAVE_DOC"), res.chave)
        .set(QStringLiteral("COD"), codVenda);
    st.execute();
    if (st.affectedRows() != 1) throw std::runtime_error("sale row not found");
  } catch (const std::exception&) {
    // The device issued the document but the sale cannot hold it: the pending record
    // stays so that the operator is told which document to check.
    a_.progresso.fechar();
    abandonar(tx, savepoint);
    a_.dialogs.aviso(QStringLiteral("Erro"), QStringLiteral("Informe o código abaixo ao suporte"),
                     QStringLiteral("ERRO N°: 0003"));
    res.situacao = S::EmitidaSemGravar;
    return res;
  }
  a_.progresso.adicionar(QStringLiteral("XML do cupom: ") + res.arquivoXml);
  if (!QFile::exists(res.arquivoXml)) substituirArquivo(res.arquivoXml, res.xml);
  try {
    tx.executeImmediate(QStringLiteral("RELEASE SAVEPOINT ") + kSavepoint);
  } catch (const std::exception&) {
    // Kept until the commit: harmless.
  }
  a_.progresso.fechar();
  res.situacao = S::Emitida;
  return res;
}

}  // namespace ventara
