#include "fiscal/OperacoesSAT.h"

#include <cxxabi.h>

#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cstdlib>
#include <typeinfo>

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Format.h"
#include "common/Ini.h"
#include "common/Paths.h"
#include "fiscal/EnvioCFe.h"
#include "fiscal/ExtratoCFe.h"
#include "fiscal/ValidacaoXml.h"
#include "fiscal/cfe/CFeBuilder.h"
#include "fiscal/cfe/CFeSale.h"
#include "fiscal/cfe/SatDevice.h"

namespace ventara {

namespace {

Decimal dec(const char* t) { return *Decimal::parse(QString::fromLatin1(t)); }

const QString kSeparador = QString(48, u'-');

QString segundos(const QDateTime& inicio, const QDateTime& fim, const char* padrao) {
  const qint64 ms = inicio.msecsTo(fim);
  return formatFloat(QString::fromLatin1(padrao), Decimal::fromScaled(ms, 3));
}

QString dataHora(const QDateTime& dt) { return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }

// The sample sale: groups of these three items.
struct ItemAmostra {
  const char* descricao;
  const char* barras;
  const char* und;
  const char* qtd;
  const char* preco;
  const char* ncm;
  const char* cfop;
  const char* csosn;
  const char* cst;
};
constexpr ItemAmostra kGrupoAmostra[] = {
    {"ARROZ TIPO 1 5KG", "7891000315507", "UN", "1", "22.90", "10063021", "5102", "0102", "01"},
    {"PAO FRANCES", "", "KG", "0.350", "12.99", "19059090", "5405", "0500", "04"},
    {"DETERGENTE 500ML", "7891024134702", "UN", "2", "2.49", "34022000", "5102", "0102", "49"},
};

}  // namespace

OperacoesSAT::OperacoesSAT(const Paths& paths, SatDevice* sat, SessaoCFe& sessao, Dialogs& dialogs,
                           const Clock& clock, LogSat& log, std::function<FiscalSettings()> configuracao)
    : paths_(paths),
      sat_(sat),
      sessao_(sessao),
      dialogs_(dialogs),
      clock_(clock),
      log_(log),
      configuracao_(std::move(configuracao)) {}

// ---------------------------------------------------------------------------
// Plumbing

void OperacoesSAT::log(const QStringList& linhas) { log_.registrar(linhas); }

void OperacoesSAT::aviso(const QString& texto) { dialogs_.aviso(texto); }

void OperacoesSAT::pagina(Pagina p) {
  if (vista_.pagina) vista_.pagina(p);
}

void OperacoesSAT::mudarXmlGerado(const QString& xml) {
  xmlGerado_ = xml;
  if (vista_.xmlGerado) vista_.xmlGerado(xmlGerado_);
}

void OperacoesSAT::mudarCfe(const QByteArray& cfe) {
  cfe_ = cfe;
  if (vista_.cfeAtual) vista_.cfeAtual(cfe_);
}

void OperacoesSAT::registrarErro(const std::exception& e) {
  const QString msg = QString::fromUtf8(e.what()).trimmed();
  int st = 0;
  char* nome = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &st);
  log(QString::fromLatin1(st == 0 && nome ? nome : typeid(e).name()) + QStringLiteral(" - ") + msg);
  std::free(nome);
  aviso(msg);
}

QString OperacoesSAT::NomeArqLogSAT() const {
  QDir().mkpath(paths_.logDir());
  return FiscalSettings::NomeArqLogSAT(clock_.today());
}

QString OperacoesSAT::caminhoLogSAT() const {
  return QDir::toNativeSeparators(QDir(paths_.logDir()).filePath(NomeArqLogSAT()));
}

bool OperacoesSAT::dispositivo() {
  if (sat_) return true;
  log(QStringLiteral("Dispositivo SAT não configurado"));
  return false;
}

int OperacoesSAT::proximaSessao() {
  ultimaSessao_ = sessao_.GetNumeroSessao();
  if (vista_.sessao) vista_.sessao(ultimaSessao_);
  return ultimaSessao_;
}

void OperacoesSAT::registrarRetorno(const QString& comando, const SatRetorno& r) {
  if (vista_.codigo) vista_.codigo(r.codigo);
  registrarRetornoSat(log_, dialogs_, comando, ultimaSessao_, r);
}

void OperacoesSAT::linhasTempo(const QDateTime& inicio, const QDateTime& fim) {
  log(QStringList{QStringLiteral("Inciado em: ") + dataHora(inicio), QStringLiteral("Finalizado em: ") + dataHora(fim),
                  QStringLiteral("Diferença: ") + segundos(inicio, fim, "###.##") + QStringLiteral(" segundos")});
}

// ---------------------------------------------------------------------------
// "Venda"

bool OperacoesSAT::GerarVenda() {
  pagina(Pagina::XmlGerado);
  if (vista_.ajustarSAT) vista_.ajustarSAT();
  const FiscalSettings s = configuracao_();
  CFeSale venda;
  venda.codVenda = QStringLiteral("TESTE");
  venda.config = CFeConfig::from(s);
  venda.destinatario = CFeDestinatario{QStringLiteral("52998224725"), QStringLiteral("CONSUMIDOR DE TESTE")};
  venda.entrega = CFeEntrega{QStringLiteral("RUA DE TESTE, 100"), QStringLiteral("CENTRO"), QStringLiteral("SOBRAL")};
  venda.linhaOperador = QStringLiteral("OPERADOR: TESTE");
  Decimal total;
  const int grupos = qBound(3, itensAVender_, 999) / 3;
  for (int g = 0; g < grupos; ++g) {
    for (int i = 0; i < 3; ++i) {
      const ItemAmostra& m = kGrupoAmostra[i];
      CFeItem it;
      it.PRODUTO = QStringLiteral("%1").arg(g * 3 + i + 1, 6, 10, QLatin1Char('0'));
      it.DESCRICAO = QString::fromLatin1(m.descricao);
      it.BARRAS = QString::fromLatin1(m.barras);
      it.UND = QString::fromLatin1(m.und);
      it.QUANTIDADE = dec(m.qtd);
      it.PRECO = dec(m.preco);
      it.NCM = QString::fromLatin1(m.ncm);
      it.CFOP = QString::fromLatin1(m.cfop);
      it.CSON = QString::fromLatin1(m.csosn);
      it.CSTPIS = it.CSTCOFINS = QString::fromLatin1(m.cst);
      it.PIS = dec("0.65");
      it.CONFINS = dec("3.00");
      it.ibpt.origem = CFeAliquotasIbpt::Origem::Tabela;
      it.ibpt.ESTADUAL = dec("18");
      it.ibpt.FEDERAL = dec("4.2");
      total += CFeBuilder::valorItem(it.QUANTIDADE, it.PRECO);
      venda.itens.push_back(it);
    }
  }
  venda.pagamentos = {{QStringLiteral("DINHEIRO"), total}};
  const CFeMontado m = CFeBuilder::MontarCFe(venda);
  if (!m.ok) {
    log(QStringList{m.erroLinha1, m.erroLinha2});
    mudarXmlGerado(QString());
    return false;
  }
  mudarXmlGerado(m.xml);
  return true;
}

SatRetorno OperacoesSAT::EnviarVenda() {
  if (xmlGerado_.trimmed().isEmpty()) GerarVenda();
  pagina(Pagina::LogComandos);
  if (!dispositivo()) return {};
  const int sessao = proximaSessao();
  const QDateTime inicio = clock_.now();
  const SatRetorno r = sat_->EnviarDadosVenda(sessao, configuracao_().sat.CodigoAtivacao, xmlGerado_.toUtf8());
  const QDateTime fim = clock_.now();
  registrarRetorno(QStringLiteral("EnviarDadosVenda"), r);
  log(QStringList{kSeparador, QStringLiteral("Iniciado em: ") + dataHora(inicio),
                  QStringLiteral("Finalizado em: ") + dataHora(fim), QString(),
                  QStringLiteral("Tempo de Envio e Recebimento: ") + segundos(inicio, fim, "##0.00") +
                      QStringLiteral(" segundos"),
                  kSeparador});
  if (r.codigo == 6000) {
    mudarCfe(r.documento);
    pagina(Pagina::XmlRecebido);
  }
  return r;
}

bool OperacoesSAT::imprimir(bool resumido, QWidget* parent) {
  QString erro;
  const auto cfe = lerDocumentoCFe(cfe_, &erro);
  if (!cfe) {
    log(QStringLiteral("Nenhum CF-e para imprimir: ") + erro);
    return false;
  }
  // PrepararImpressao: the printing settings in force now.
  ExtratoConfig cfg = ExtratoConfig::from(configuracao_(), &paths_);
  cfg.arquivoPdf = arquivoPdf_;
  const ExtratoCFe extrato(cfg, &paths_);
  const ResultadoExtrato r =
      resumido ? extrato.ImprimirExtratoResumido(*cfe, parent) : extrato.ImprimirExtrato(*cfe, parent);
  if (!r) log(r.erro);
  return r.ok;
}

bool OperacoesSAT::ImprimirExtratoVenda(QWidget* parent) {
  const QDateTime inicio = clock_.now();
  const bool ok = imprimir(false, parent);
  linhasTempo(inicio, clock_.now());
  return ok;
}

bool OperacoesSAT::ImprimirExtratoVendaResumido(QWidget* parent) { return imprimir(true, parent); }

bool OperacoesSAT::GerarTextoExtrato() {
  const QDateTime inicio = clock_.now();
  QString erro;
  const auto cfe = lerDocumentoCFe(cfe_, &erro);
  if (!cfe) {
    log(QStringLiteral("Nenhum CF-e para imprimir: ") + erro);
    return false;
  }
  const ExtratoConfig cfg = ExtratoConfig::from(configuracao_(), &paths_);
  log(ExtratoCFe(cfg, &paths_).texto(*cfe));
  linhasTempo(inicio, clock_.now());
  return true;
}

bool OperacoesSAT::validar(const QByteArray& xml, const QString& schema, const QString& ok, const QString& erro) {
  const ResultadoValidacaoXml r = validarXml(xml, schema);
  if (r) {
    log(ok);
    return true;
  }
  log(QStringList{erro, r.erro});
  return false;
}

bool OperacoesSAT::ValidarXmlGerado() {
  return validar(xmlGerado_.toUtf8(), configuracao_().schemaVendaAPL(paths_),
                 QStringLiteral("XML Gerado pela aplicação, validado com sucesso"),
                 QStringLiteral("Erro na Validação do XML Gerado pela aplicação."));
}

bool OperacoesSAT::ValidarXmlRecebido() {
  return validar(cfe_, configuracao_().schemaVendaSAT(paths_), QStringLiteral("XML Recebido do SAT, validado com sucesso"),
                 QStringLiteral("Erro na Validação do XML Recebido do SAT."));
}

bool OperacoesSAT::CarregarXML(const QString& arquivo) {
  QFile f(arquivo);
  if (!f.open(QIODevice::ReadOnly)) {
    log(QStringLiteral("Não foi possível abrir ") + arquivo);
    return false;
  }
  const QByteArray xml = f.readAll();
  if (xml.contains("<Signature")) {
    mudarCfe(xml);
    pagina(Pagina::XmlRecebido);
  } else {
    mudarXmlGerado(QString::fromUtf8(xml));
    pagina(Pagina::XmlGerado);
  }
  return true;
}

// ---------------------------------------------------------------------------
// "Consultas"

SatRetorno OperacoesSAT::ConsultarStatusOperacional() {
  pagina(Pagina::LogComandos);
  if (!dispositivo()) return {};
  const SatRetorno r = sat_->ConsultarStatusOperacional(proximaSessao(), configuracao_().sat.CodigoAtivacao);
  registrarRetorno(QStringLiteral("ConsultarStatusOperacional"), r);
  log(linhasStatusOperacional(r, std::nullopt, true));
  if (const auto st = parseStatusOperacional(r); st && vista_.rede) vista_.rede(*st);
  return r;
}

SatRetorno OperacoesSAT::ConsultarSAT() {
  pagina(Pagina::LogComandos);
  if (!dispositivo()) return {};
  const SatRetorno r = sat_->ConsultarSAT(proximaSessao());
  registrarRetorno(QStringLiteral("ConsultarSAT"), r);
  return r;
}

std::optional<SatRetorno> OperacoesSAT::ConsultarNumeroSessao() {
  if (!perguntar_) return std::nullopt;
  const auto texto = perguntar_(QStringLiteral("Consultar Número de Sessão"),
                                QStringLiteral("Entre com o Número de Sessão a ser consultada:"), QString());
  if (!texto) return std::nullopt;
  const auto n = IniFile::parseInteger(texto->trimmed());
  if (!n || *n < 1) {
    registrarErro(std::invalid_argument("Numero de sessão informado é inválido"));
    return std::nullopt;
  }
  pagina(Pagina::LogComandos);
  if (!dispositivo()) return std::nullopt;
  const SatRetorno r = sat_->ConsultarNumeroSessao(proximaSessao(), configuracao_().sat.CodigoAtivacao, *n);
  registrarRetorno(QStringLiteral("ConsultarNumeroSessao"), r);
  return r;
}

// ---------------------------------------------------------------------------
// "Diversos"

SatRetorno OperacoesSAT::TesteFimAFim() {
  if (xmlGerado_.trimmed().isEmpty()) GerarVenda();
  pagina(Pagina::LogComandos);
  if (!dispositivo()) return {};
  const SatRetorno r =
      sat_->TesteFimAFim(proximaSessao(), configuracao_().sat.CodigoAtivacao, xmlGerado_.toUtf8());
  registrarRetorno(QStringLiteral("TesteFimAFim"), r);
  if (r.codigo == 9000) {
    // The test document is shown; it is not a sale and does not replace the CF-e held.
    if (vista_.cfeAtual) vista_.cfeAtual(r.documento);
    pagina(Pagina::XmlRecebido);
  }
  return r;
}

std::optional<SatRetorno> OperacoesSAT::ExtrairLogs() {
  if (!perguntar_) return std::nullopt;
  const auto arquivo =
      perguntar_(QStringLiteral("ExtrairLogs"), QStringLiteral("Informe o nome para criação do Arquivo de Log:"),
                 QDir(paths_.home()).filePath(QStringLiteral("SAT.LOG")));
  if (!arquivo || arquivo->trimmed().isEmpty()) return std::nullopt;
  pagina(Pagina::LogComandos);
  if (!dispositivo()) return std::nullopt;
  const SatRetorno r = sat_->ExtrairLogs(proximaSessao(), configuracao_().sat.CodigoAtivacao);
  // The answer line carries the whole log in base64: only its head is logged.
  SatRetorno curto = r;
  curto.bruto = r.bruto.section(u'|', 0, 5);
  registrarRetorno(QStringLiteral("ExtrairLogs"), curto);
  if (r.sucesso()) {
    QSaveFile f(*arquivo);
    if (f.open(QIODevice::WriteOnly) && f.write(r.documento) == r.documento.size() && f.commit())
      log(QStringLiteral("Log gravado em ") + *arquivo);
    else
      log(QStringLiteral("Não foi possível gravar ") + *arquivo);
  }
  return r;
}

}  // namespace ventara
