#include "paf/ui/FrmDocumentos.h"

#include "common/Dialogs.h"
#include "common/Format.h"
#include "reports/BandReport.h"
#include "store/ErrorCapture.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ventara {
namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

// Background of the rows with an even number.
const QColor kCorLinhaPar(0xE9, 0xE7, 0xBF);

QTableWidget* novaGrade(QWidget* pai, const QString& nome, const QStringList& colunas) {
  auto* g = new QTableWidget(0, int(colunas.size()), pai);
  g->setObjectName(nome);
  g->setHorizontalHeaderLabels(colunas);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->verticalHeader()->hide();
  g->horizontalHeader()->setStretchLastSection(true);
  g->setTabKeyNavigation(false);
  return g;
}

void celula(QTableWidget* g, int linha, int coluna, const QString& texto, bool direita = false) {
  auto* it = new QTableWidgetItem(texto);
  if (direita) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (linha % 2 == 0) it->setBackground(kCorLinhaPar);
  g->setItem(linha, coluna, it);
}

}  // namespace

FrmDocumentos::FrmDocumentos(JanelaDocumentos janela, const ContextoJanelasDocumentos& ctx, QWidget* parent)
    : QDialog(parent), janela_(janela), ctx_(ctx),
      lista_(std::make_unique<ListaDocumentos>(ctx.banco, janela, ctx.clock)) {
  const bool preVenda = janela == JanelaDocumentos::AbrirPrevenda;
  const bool listaDav = janela == JanelaDocumentos::ListarDAV;
  setModal(true);
  setObjectName(preVenda ? QStringLiteral("frmAbrirPrevenda")
                         : listaDav ? QStringLiteral("frmListarDAV") : QStringLiteral("frmAbrirDAV"));
  setWindowTitle(preVenda ? s("Ventara - Abrir Pré-venda")
                          : listaDav ? s("Ventara - Listar DAV") : s("Ventara - Abrir DAV"));
  auto* corpo = new QVBoxLayout(this);
  if (!listaDav) {
    auto* menu = new QLabel(s("F5 - MENU FISCAL"), this);
    menu->setObjectName(QStringLiteral("menuFiscal"));
    corpo->addWidget(menu);
  }
  if (preVenda) {
    auto* linha = new QHBoxLayout();
    auto* rotulo = new QLabel(s("Mostrar apartir de"), this);
    data_ = new QDateEdit(this);
    data_->setObjectName(QStringLiteral("data"));
    data_->setCalendarPopup(true);
    data_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    rotulo->setBuddy(data_);
    listar_ = new QPushButton(s("Listar"), this);
    listar_->setAutoDefault(false);
    linha->addWidget(rotulo);
    linha->addWidget(data_);
    linha->addWidget(listar_);
    linha->addStretch(1);
    corpo->addLayout(linha);
    connect(listar_, &QPushButton::clicked, this, [this] { aceitarData(); });
  }
  corpo->addWidget(new QLabel(preVenda ? s("Lista de Pré-Vendas pendentes") : s("Lista de DAV's pendentes"), this));
  cabecalhos_ = novaGrade(this, QStringLiteral("cabecalhos"),
                          {s("Número"), s("Data"), s("Cliente"), s("Nome"), s("Valor"), s("Impresso")});
  corpo->addWidget(cabecalhos_, 2);
  corpo->addWidget(new QLabel(preVenda ? s("Itens da prevenda") : s("Itens do DAV"), this));
  itens_ = novaGrade(this, QStringLiteral("itens"),
                     {s("Produto"), s("Descrição"), s("Qtde"), s("Preço"), s("Total"), s("Situação")});
  corpo->addWidget(itens_, 1);

  auto* busca = new QHBoxLayout();
  auto* rotuloNumero = new QLabel(s("&Número"), this);
  numero_ = new QLineEdit(this);
  numero_->setObjectName(QStringLiteral("numero"));
  numero_->setMaxLength(10);
  rotuloNumero->setBuddy(numero_);
  okBusca_ = new QPushButton(s("O&k"), this);
  okBusca_->setAutoDefault(false);
  busca->addWidget(rotuloNumero);
  busca->addWidget(numero_);
  busca->addWidget(okBusca_);
  busca->addStretch(1);
  corpo->addLayout(busca);

  auto* botoes = new QHBoxLayout();
  if (!listaDav) {
    abrir_ = new QPushButton(preVenda ? s("&Abrir pré-venda") : s("&Abrir DAV"), this);
    abrir_->setObjectName(QStringLiteral("abrir"));
    abrir_->setAutoDefault(false);
    botoes->addWidget(abrir_);
    connect(abrir_, &QPushButton::clicked, this, [this] { abrirDocumento(); });
  }
  if (!preVenda) {
    imprimir_ = new QPushButton(s("&Imprimir"), this);
    excluir_ = new QPushButton(s("&Excluir item"), this);
    imprimir_->setObjectName(QStringLiteral("imprimir"));
    excluir_->setObjectName(QStringLiteral("excluir"));
    imprimir_->setAutoDefault(false);
    excluir_->setAutoDefault(false);
    botoes->addWidget(imprimir_);
    botoes->addWidget(excluir_);
    connect(imprimir_, &QPushButton::clicked, this, [this] { imprimirDocumento(); });
    connect(excluir_, &QPushButton::clicked, this, [this] { excluirItem(); });
  }
  botoes->addStretch(1);
  fechar_ = new QPushButton(s("&Fechar [ESC]"), this);
  fechar_->setObjectName(QStringLiteral("fechar"));
  fechar_->setAutoDefault(false);
  botoes->addWidget(fechar_);
  corpo->addLayout(botoes);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("status"));
  corpo->addWidget(status_);

  connect(okBusca_, &QPushButton::clicked, this, [this] { ok(); });
  connect(fechar_, &QPushButton::clicked, this, &QDialog::reject);
  connect(cabecalhos_, &QTableWidget::currentCellChanged, this, [this](int l, int, int, int) {
    if (mostrando_) return;
    lista_->setAtual(l);
    mostrarItens();
  });
  connect(itens_, &QTableWidget::currentCellChanged, this, [this](int l, int, int, int) {
    if (!mostrando_) lista_->setItemAtual(l);
  });
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  resize(760, 520);

  try {
    lista_->abrir();
  } catch (const std::exception& e) {
    falha(e);
  }
  if (data_) {
    const QSignalBlocker b(data_);
    data_->setDate(lista_->desde());
  }
  mostrar();
  numero_->setFocus();
}

FrmDocumentos::~FrmDocumentos() = default;

void FrmDocumentos::falha(const std::exception& e) {
  if (auto* d = dynamic_cast<const DocumentoIndisponivel*>(&e)) {
    ctx_.dialogs.aviso(d->mensagem(), s("A lista foi atualizada"));
  } else if (ctx_.erros) {
    ctx_.erros->handle(e);
  } else {
    ctx_.dialogs.aviso(s("Erro"), QString::fromUtf8(e.what()));
  }
}

void FrmDocumentos::mostrar() {
  mostrando_ = true;
  const auto& cab = lista_->cabecalhos();
  cabecalhos_->clearContents();
  cabecalhos_->setRowCount(int(cab.size()));
  for (int i = 0; i < int(cab.size()); ++i) {
    const CabecalhoDocumento& c = cab[size_t(i)];
    celula(cabecalhos_, i, 0, c.davNum);
    celula(cabecalhos_, i, 1, c.data.toString(QStringLiteral("dd/MM/yyyy")));
    celula(cabecalhos_, i, 2, c.cliente);
    celula(cabecalhos_, i, 3, c.nome);
    celula(cabecalhos_, i, 4, formatMoney(c.valorBruto), true);
    celula(cabecalhos_, i, 5, c.impresso);
  }
  if (lista_->atual() >= 0) cabecalhos_->setCurrentCell(lista_->atual(), 0);
  mostrando_ = false;
  mostrarItens();
}

void FrmDocumentos::mostrarItens() {
  mostrando_ = true;
  const auto& it = lista_->itens();
  itens_->clearContents();
  itens_->setRowCount(int(it.size()));
  for (int i = 0; i < int(it.size()); ++i) {
    const ItemDocumento& d = it[size_t(i)];
    celula(itens_, i, 0, d.produto);
    celula(itens_, i, 1, d.descricao);
    celula(itens_, i, 2, formatQty(d.quantidade), true);
    celula(itens_, i, 3, formatMoney(d.liquido), true);
    celula(itens_, i, 4, formatMoney(d.total), true);
    celula(itens_, i, 5, d.dcCancel());
  }
  if (lista_->itemAtual() >= 0) itens_->setCurrentCell(lista_->itemAtual(), 0);
  mostrando_ = false;
  if (abrir_) abrir_->setEnabled(lista_->podeAbrir());
  if (imprimir_) imprimir_->setEnabled(lista_->podeAlterar());
  if (excluir_) excluir_->setEnabled(lista_->podeAlterar());
}

void FrmDocumentos::ok() {
  try {
    const bool achou = lista_->procurar(numero_->text());
    mostrar();
    if (achou && abrir_ && abrir_->isEnabled()) abrir_->setFocus();
  } catch (const std::exception& e) {
    falha(e);
  }
}

void FrmDocumentos::aceitarData() {
  if (!data_) return;
  try {
    lista_->definirDesde(data_->date());
    mostrar();
  } catch (const std::exception& e) {
    falha(e);
  }
}

void FrmDocumentos::abrirDocumento() {
  if (!abrir_ || !abrir_->isEnabled() || !lista_->selecionado()) return;
  escolhido_ = lista_->selecionado()->cod;
  accept();
}

void FrmDocumentos::imprimirDocumento() {
  if (!imprimir_ || !imprimir_->isEnabled() || lista_->cabecalhos().empty()) return;
  try {
    const std::optional<ReportDefinition> def = lista_->imprimir(ctx_.dialogs, ctx_.caixa);
    mostrar();
    if (def) {
      BandReport relatorio(*def);
      relatorio.preview(this);
    }
  } catch (const std::exception& e) {
    mostrar();
    falha(e);
  }
  cabecalhos_->setFocus();
}

void FrmDocumentos::excluirItem() {
  if (!excluir_ || !excluir_->isEnabled() || lista_->itens().empty()) return;
  try {
    lista_->excluirItem();
  } catch (const std::exception& e) {
    falha(e);
  }
  mostrar();
  itens_->setFocus();
}

bool FrmDocumentos::tecla(QObject* obj, QKeyEvent* e) {
  const bool listaDav = janela_ == JanelaDocumentos::ListarDAV;
  switch (e->key()) {
    case Qt::Key_Escape:
      fechar_->click();
      return true;
    case Qt::Key_F5:
      if (ctx_.menuFiscal) ctx_.menuFiscal();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (obj == numero_) {
        if (!numero_->text().trimmed().isEmpty()) {
          ok();
        } else if (abrir_ && abrir_->isEnabled()) {
          abrir_->setFocus();
        }
        return true;
      }
      if (obj == cabecalhos_) {
        if (!listaDav && abrir_ && abrir_->isEnabled()) abrir_->click();
        return true;
      }
      if (data_ && (obj == data_ || data_->isAncestorOf(qobject_cast<QWidget*>(obj)))) {
        aceitarData();
        return true;
      }
      if (auto* b = qobject_cast<QPushButton*>(obj)) {
        b->click();
        return true;
      }
      return false;
    case Qt::Key_Up:
    case Qt::Key_Down:
      if (obj == numero_) {
        const int n = cabecalhos_->rowCount();
        if (n > 0) {
          const int atual = std::max(0, cabecalhos_->currentRow());
          cabecalhos_->setCurrentCell(std::clamp(atual + (e->key() == Qt::Key_Up ? -1 : 1), 0, n - 1), 0);
        }
        return true;
      }
      return false;
    default:
      return false;
  }
}

bool FrmDocumentos::eventFilter(QObject* obj, QEvent* e) {
  if (e->type() == QEvent::KeyPress && tecla(obj, static_cast<QKeyEvent*>(e))) return true;
  if (obj == cabecalhos_ && e->type() == QEvent::FocusIn)
    status_->setText(s("Selecione o Orçamento desejado e pressione ENTER..."));
  if (obj == cabecalhos_ && e->type() == QEvent::FocusOut) status_->clear();
  return QDialog::eventFilter(obj, e);
}

void FrmDocumentos::keyPressEvent(QKeyEvent* e) {
  if (tecla(this, e)) return;
  QDialog::keyPressEvent(e);
}

// ---------------------------------------------------------------- entry points

namespace {

CapturaDocumento::Escolha escolha(QWidget* parent, JanelaDocumentos janela, const ContextoJanelasDocumentos& ctx) {
  return [parent, janela, &ctx]() -> std::optional<QString> {
    FrmDocumentos janelaDoc(janela, ctx, parent);
    if (janelaDoc.exec() != QDialog::Accepted) return std::nullopt;
    return janelaDoc.escolhido();
  };
}

}  // namespace

ResultadoCaptura abrirPrevenda(QWidget* parent, CapturaDocumento& captura, const ContextoJanelasDocumentos& ctx) {
  return captura.AbrirPrvenda1Click(escolha(parent, JanelaDocumentos::AbrirPrevenda, ctx));
}

ResultadoCaptura abrirDAV(QWidget* parent, CapturaDocumento& captura, const ContextoJanelasDocumentos& ctx) {
  return captura.AbrirDAV1Click(escolha(parent, JanelaDocumentos::AbrirDAV, ctx));
}

void listarDAVsPendentes(QWidget* parent, const ContextoJanelasDocumentos& ctx) {
  FrmDocumentos janela(JanelaDocumentos::ListarDAV, ctx, parent);
  janela.exec();
}

}  // namespace ventara
