#include "fiscal/ui/PaginaMfe.h"

#include "common/Dialogs.h"
#include "fiscal/integrador/PagamentoIntegrador.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>

namespace ventara {

PaginaMfe::PaginaMfe(Paths paths, std::function<FiscalSettings()> config, Dialogs& dialogs, QWidget* parent)
    : QGroupBox(QStringLiteral("Testes do Integrador"), parent),
      verificacao_(std::move(paths), std::move(config)),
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

void PaginaMfe::mostrar(const integrador::RespostaVerificacao& r) { dialogs_.aviso(r.titulo, r.texto); }

void PaginaMfe::enviarPagamento() {
  const QString serial = dialogs_.inputBox(QStringLiteral("SerialPOS"), QStringLiteral("Informe o Serial do POS"),
                                           integrador::propostaSerialTeste(), QStringLiteral("SerialPOS"));
  if (serial.trimmed().isEmpty()) return;
  mostrar(verificacao_.enviarPagamento(serial));
}

void PaginaMfe::verificarStatus() { mostrar(verificacao_.verificarStatus()); }
void PaginaMfe::enviarStatusPagamento() { mostrar(verificacao_.enviarStatusPagamento()); }
void PaginaMfe::respostaFiscal() { mostrar(verificacao_.respostaFiscal()); }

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
