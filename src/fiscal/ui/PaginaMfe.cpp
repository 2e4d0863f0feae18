#include "fiscal/ui/PaginaMfe.h"

#include "common/Dialogs.h"
#include "common/Ini.h"
#include "fiscal/integrador/PagamentoIntegrador.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>

namespace ventara {

using namespace integrador;

namespace {

struct Teste {
  std::unique_ptr<Cliente> cliente;
  std::unique_ptr<PagamentoIntegrador> pag;
  QString chaveRequisicao;
};

Teste preparar(const Paths& paths, const FiscalSettings& cfg) {
  const IniFile ini(paths.fiscalIni());
  const QString validador = ini.readString(QStringLiteral("MFE"), QStringLiteral("ChaveValidadorTeste"),
                                           QString::fromLatin1(kChaveValidadorTeste));
  Teste t;
  t.chaveRequisicao = ini.readString(QStringLiteral("MFE"), QStringLiteral("ChaveRequisicaoTeste"),
                                     QString::fromLatin1(kChaveRequisicaoTeste));
  t.cliente = std::make_unique<Cliente>(cfg.pastaEntradaIntegrador(paths), cfg.pastaSaidaIntegrador(paths),
                                        cfg.mfe.Timeout);
  t.pag = std::make_unique<PagamentoIntegrador>(*t.cliente, validador, cfg.emitente.CNPJ);
  return t;
}

// The answer as the Integrador gave it: its code and message, then the method's fields.
QString bruta(const Resposta& r) {
  if (!r.recebida) return r.erro;
  QStringList l{r.codigo + QStringLiteral(" - ") + r.mensagem};
  for (const auto& [nome, valor] : r.campos) l << nome + QStringLiteral(": ") + valor;
  for (const auto& [codigo, valor] : r.erros) l << codigo + QStringLiteral(" - ") + valor;
  if (!r.texto.isEmpty() && r.campos.isEmpty()) l << r.texto;
  return l.join(u'\n');
}

}  // namespace

PaginaMfe::PaginaMfe(Paths paths, std::function<FiscalSettings()> config, Dialogs& dialogs, QWidget* parent)
    : QGroupBox(QStringLiteral("Testes do Integrador"), parent),
      paths_(std::move(paths)),
      config_(std::move(config)),
      dialogs_(dialogs) {
  setObjectName(QStringLiteral("gbTestesMfe"));
  auto* l = new QVBoxLayout(this);
  auto botao = [&](const char* texto, const char* nome, void (PaginaMfe::*f)()) {
    auto* b = new QPushButton(QString::fromUtf8(texto), this);
    b->setObjectName(QLatin1String(nome));
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, f] { (this->*f)(); });
    l->addWidget(b);
    return b;
  };
  pagamento_ = botao("MFE Enviar Pagamento", "btMfeEnviarPagamento", &PaginaMfe::enviarPagamento);
  status_ = botao("Verificar Status Validador", "btVerificarStatusValidador", &PaginaMfe::verificarStatus);
  statusPagamento_ =
      botao("Enviar Status Pagamento", "btEnviarStatusPagamento", &PaginaMfe::enviarStatusPagamento);
  resposta_ = botao("Resposta Fiscal", "btRespostaFiscal", &PaginaMfe::respostaFiscal);
}

void PaginaMfe::enviarPagamento() {
  const QString serial = dialogs_.inputBox(QStringLiteral("SerialPOS"), QStringLiteral("Informe o Serial do POS"),
                                           propostaSerialTeste(), QStringLiteral("SerialPOS"));
  if (serial.trimmed().isEmpty()) return;
  Teste t = preparar(paths_, config_());
  Requisicao r = t.pag->requisicao("EnviarPagamento");
  r.param(QStringLiteral("ChaveRequisicao"), t.chaveRequisicao, false, true)
      .param(QStringLiteral("Estabelecimento"), QStringLiteral("10"))
      .param(QStringLiteral("SerialPos"), serial.trimmed())
      .param(QStringLiteral("Cnpj"), config_().emitente.CNPJ)
      .param(QStringLiteral("IcmsBase"), QStringLiteral("3.04"))
      .param(QStringLiteral("ValorTotalVenda"), QStringLiteral("3.04"))
      .param(QStringLiteral("HabilitarMultiplosPagamentos"), booleano(true))
      .param(QStringLiteral("HabilitarControleAntiFraude"), booleano(false))
      .param(QStringLiteral("CodigoMoeda"), QStringLiteral("BRL"))
      .param(QStringLiteral("EmitirCupomNFCE"), booleano(false))
      .param(QStringLiteral("OrigemPagamento"), QStringLiteral("Mesa 1234"));
  const Resposta a = t.pag->enviar(r);
  const QString id = a.campo(QStringLiteral("IdPagamento")).trimmed();
  if (a.aprovada() && !id.isEmpty()) idPagamento_ = id;
  dialogs_.aviso(QStringLiteral("MFE Enviar Pagamento"), bruta(a));
}

void PaginaMfe::verificarStatus() {
  Teste t = preparar(paths_, config_());
  Requisicao r = t.pag->requisicao("VerificarStatusValidador");
  r.param(QStringLiteral("idFila"), QString::number(idFila(idPagamento_)))
      .param(QStringLiteral("cnpj"), config_().emitente.CNPJ);
  const Resposta a = t.pag->enviar(r);
  dialogs_.aviso(a.aprovada() ? QStringLiteral("ok") : QStringLiteral("Verificar Status Validador"), bruta(a));
}

void PaginaMfe::enviarStatusPagamento() {
  Teste t = preparar(paths_, config_());
  Requisicao r = t.pag->requisicao("EnviarStatusPagamento");
  r.param(QStringLiteral("CodigoAutorizacao"), QStringLiteral("20551"))
      .param(QStringLiteral("Bin"), QStringLiteral("123456"))
      .param(QStringLiteral("DonoCartao"), QStringLiteral("TESTE"))
      .param(QStringLiteral("DataExpiracao"), QStringLiteral("01/01"))
      .param(QStringLiteral("InstituicaoFinanceira"), QStringLiteral("STONE"))
      .param(QStringLiteral("Parcelas"), QStringLiteral("1"))
      .param(QStringLiteral("CodigoPagamento"), QStringLiteral("12846"))
      .param(QStringLiteral("ValorPagamento"), QStringLiteral("3.04"))
      .param(QStringLiteral("IdFila"), QString::number(idFila(idPagamento_)))
      .param(QStringLiteral("Tipo"), QStringLiteral("1"))
      .param(QStringLiteral("UltimosQuatroDigitos"), QStringLiteral("1234"));
  dialogs_.aviso(QStringLiteral("Enviar Status Pagamento"), bruta(t.pag->enviar(r)));
}

void PaginaMfe::respostaFiscal() {
  Teste t = preparar(paths_, config_());
  Requisicao r = t.pag->requisicao("RespostaFiscal");
  r.param(QStringLiteral("idFila"), QString::number(idFila(idPagamento_)))
      .param(QStringLiteral("ChaveAcesso"), QStringLiteral("35170408723218000186599000113100000279731880"))
      .param(QStringLiteral("Nsu"), QStringLiteral("123456"))
      .param(QStringLiteral("NumerodeAprovacao"), QStringLiteral("20551"))
      .param(QStringLiteral("Bandeira"), QStringLiteral("VISA"))
      .param(QStringLiteral("Adquirente"), QStringLiteral("STONE"))
      .param(QStringLiteral("ImpressaoFiscal"), QStringLiteral("ImpressaoFiscal"))
      .param(QStringLiteral("NumeroDocumento"), QStringLiteral("1234"))
      .param(QStringLiteral("CNPJ"), config_().emitente.CNPJ);
  dialogs_.aviso(QStringLiteral("Resposta Fiscal"), bruta(t.pag->enviar(r)));
}

PaginaMfe* montarPaginaMfe(QTabWidget* paginas, const Paths& paths, std::function<FiscalSettings()> config,
                           Dialogs& dialogs) {
  for (int i = 0; i < paginas->count(); ++i) {
    if (paginas->tabText(i) != QLatin1String("MFE")) continue;
    auto* area = qobject_cast<QScrollArea*>(paginas->widget(i));
    QWidget* w = area ? area->widget() : paginas->widget(i);
    auto* l = qobject_cast<QVBoxLayout*>(w ? w->layout() : nullptr);
    if (!l) return nullptr;
    auto* p = new PaginaMfe(paths, std::move(config), dialogs, w);
    l->insertWidget(qMax(0, l->count() - 1), p);  // before the page's closing stretch
    return p;
  }
  return nullptr;
}

}  // namespace ventara
