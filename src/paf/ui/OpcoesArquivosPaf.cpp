#include "paf/ui/OpcoesArquivosPaf.h"

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "paf/ArquivoAuxiliar.h"
#include "store/firebird/Firebird.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ventara {

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

QDateEdit* novaData(const QDate& d, QWidget* pai) {
  auto* e = new QDateEdit(d, pai);
  e->setDisplayFormat(S("dd/MM/yyyy"));
  e->setCalendarPopup(true);
  return e;
}

QPushButton* botao(const QString& texto, QWidget* pai) {
  auto* b = new QPushButton(texto, pai);
  b->setAutoDefault(false);
  return b;
}

ContextoVendasPeriodo contextoArquivos(ContextoMenuFiscal& ctx) {
  return {ctx.banco(), ctx.dialogs(), ctx.clock(), ctx.configuracaoArquivos()};
}

QString dataCurta(const QDate& d) { return d.toString(S("dd/MM/yyyy")); }

// A value as the shop reads it: decimal comma.
QString valor(const Decimal& v) { return v.toString(2).replace(u'.', u','); }

QTableWidget* novaTabela(const QStringList& colunas, QWidget* pai) {
  auto* t = new QTableWidget(0, int(colunas.size()), pai);
  t->setHorizontalHeaderLabels(colunas);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->horizontalHeader()->setStretchLastSection(true);
  return t;
}

void linhaTabela(QTableWidget* t, const QStringList& valores) {
  const int r = t->rowCount();
  t->insertRow(r);
  for (int c = 0; c < valores.size(); ++c) t->setItem(r, c, new QTableWidgetItem(valores[c]));
}

}  // namespace

// ---------------------------------------------------------------- base

JanelaArquivoPaf::JanelaArquivoPaf(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, const QString& titulo,
                                   QWidget* pai)
    : QDialog(pai), ctx_(ctx), menuFiscal_(std::move(menuFiscal)) {
  setWindowTitle(titulo);
  auto* v = new QVBoxLayout(this);
  corpo_ = new QVBoxLayout;
  v->addLayout(corpo_);
  auto* onde = new QLabel(S("O Arquivo será gerado em: ") + QDir::toNativeSeparators(ctx.configuracaoArquivos().pasta),
                          this);
  onde->setWordWrap(true);
  v->addWidget(onde);
  fechar_ = botao(S("&Fechar"), this);
  v->addWidget(fechar_);
  v->addWidget(new QLabel(S("F5 - MENU FISCAL"), this));
  connect(fechar_, &QPushButton::clicked, this, &QDialog::reject);
}

void JanelaArquivoPaf::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F5 && e->modifiers() == Qt::NoModifier) {
    if (menuFiscal_) menuFiscal_();
    return;
  }
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !qobject_cast<QPushButton*>(focusWidget())) {
    focusNextChild();
    return;
  }
  QDialog::keyPressEvent(e);
}

void JanelaArquivoPaf::gerar(const PedidoArquivoPaf& pedido, QWidget* voltar) {
  setEnabled(false);
  QProgressDialog barra(S("Gerando o arquivo, aguarde..."), QString(), 0, 100, this);
  barra.setWindowTitle(windowTitle());
  barra.setWindowModality(Qt::WindowModal);
  barra.setMinimumDuration(1000);
  barra.setAutoClose(false);
  barra.setAutoReset(false);
  barra.setValue(0);
  ContextoVendasPeriodo c = contextoArquivos(ctx_);
  ultimo_ = gerarArquivoPaf(c, pedido, [&barra](int p) {
    if (p != barra.value()) barra.setValue(p);
  });
  barra.close();
  setEnabled(true);
  activateWindow();
  if (voltar) voltar->setFocus();
}

void JanelaArquivoPaf::imprimir(const std::function<void()>& relatorio) {
  try {
    relatorio();
  } catch (const ErroImpressoraFiscal& e) {
    ctx_.dialogs().aviso(S("Erro na impressora fiscal"), e.mensagem(), S("O relatório não foi impresso"));
  } catch (const fb::Error& e) {
    ctx_.dialogs().aviso(S("Erro ao ler os dados do relatório"), e.message(), S("O relatório não foi impresso"));
  }
}

// ---------------------------------------------------------------- option 6

FrmPAFProdutos::FrmPAFProdutos(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, QWidget* pai)
    : JanelaArquivoPaf(ctx, std::move(menuFiscal), S("PAF- Tabela de Produtos"), pai) {
  gerar_ = botao(S("&Gerar Arquivo Tab. Produtos"), this);
  corpo()->addWidget(gerar_);
  connect(gerar_, &QPushButton::clicked, this, [this] {
    PedidoArquivoPaf p;
    p.arquivo = ArquivoPaf::TabelaProdutos;
    gerar(p, gerar_);
  });
  gerar_->setFocus();
}

// ---------------------------------------------------------------- option 7

FrmPAFEstoques::FrmPAFEstoques(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, QWidget* pai)
    : JanelaArquivoPaf(ctx, std::move(menuFiscal), S("PAF- Arquivo do Estoque"), pai) {
  data_ = novaData(ctx.clock().today(), this);
  auto* form = new QFormLayout;
  form->addRow(S("Data do estoque:"), data_);
  corpo()->addLayout(form);
  estoque_ = botao(S("&Gerar Arquivo de Estoque"), this);
  lista_ = botao(S("Criar lista de produtos - Estoque parcial"), this);
  parcial_ = botao(S("&Gerar Arquivo de Estoque Parcial"), this);
  for (QPushButton* b : {estoque_, lista_, parcial_}) corpo()->addWidget(b);
  connect(estoque_, &QPushButton::clicked, this, [this] {
    PedidoArquivoPaf p;
    p.arquivo = ArquivoPaf::Estoque;
    p.data = data_->date();
    gerar(p, estoque_);
  });
  connect(parcial_, &QPushButton::clicked, this, [this] {
    PedidoArquivoPaf p;
    p.arquivo = ArquivoPaf::EstoqueParcial;
    gerar(p, parcial_);
  });
  connect(lista_, &QPushButton::clicked, this, [this] {
    FrmProdEstParcial w(ctx_, this);
    w.exec();
    activateWindow();
    lista_->setFocus();
  });
  data_->setFocus();
}

FrmProdEstParcial::FrmProdEstParcial(ContextoMenuFiscal& ctx, QWidget* pai) : QDialog(pai), ctx_(ctx) {
  setWindowTitle(S("Ventara - Produtos para estoque parcial"));
  auto* v = new QVBoxLayout(this);
  data_ = novaData(ctx.clock().today(), this);
  auto* form = new QFormLayout;
  form->addRow(S("Estoque inicial do dia:"), data_);
  v->addLayout(form);
  lista_ = novaTabela({S("Código"), S("Barras"), S("Descrição"), S("Und"), S("Estoque")}, this);
  v->addWidget(lista_);
  adicionar_ = botao(S("Adicionar produtos [F3]"), this);
  limpar_ = botao(S("Limpar lista"), this);
  auto* fechar = botao(S("&Fechar"), this);
  for (QPushButton* b : {adicionar_, limpar_, fechar}) v->addWidget(b);
  connect(adicionar_, &QPushButton::clicked, this, &FrmProdEstParcial::adicionar);
  connect(limpar_, &QPushButton::clicked, this, &FrmProdEstParcial::limpar);
  connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
  recarregar();
  adicionar_->setFocus();
}

void FrmProdEstParcial::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F3) {
    adicionar();
    return;
  }
  QDialog::keyPressEvent(e);
}

void FrmProdEstParcial::recarregar() {
  lista_->setRowCount(0);
  try {
    fb::Transaction tx(ctx_.banco());
    fb::Statement q(tx, S("select PRODUTO, BARRAS, DESCRICAO, UND, ESTOQUE from TB_PAT_EST_PARCIAL order by ID"));
    q.execute();
    while (q.fetch()) {
      const fb::Row& r = q.row();
      linhaTabela(lista_, {r.text(S("PRODUTO")), r.text(S("BARRAS")), r.text(S("DESCRICAO")), r.text(S("UND")),
                           valor(r.decimal(S("ESTOQUE")))});
    }
    tx.commit();
  } catch (const fb::Error& e) {
    ctx_.dialogs().aviso(S("Erro ao ler a lista"), e.message());
  }
}

void FrmProdEstParcial::adicionar() {
  const std::optional<QString> produto = ctx_.pesquisarProduto(this);
  activateWindow();
  adicionar_->setFocus();
  if (!produto || produto->trimmed().isEmpty()) return;
  try {
    fb::Transaction tx(ctx_.banco());
    fb::Statement(tx, S("execute procedure PC_ESTOQUES_DATA_PROD(:PROD, :DT)"))
        .set(S("PROD"), produto->trimmed())
        .set(S("DT"), data_->date())
        .execute();
    tx.commit();
  } catch (const fb::Error& e) {
    ctx_.dialogs().aviso(S("Erro ao incluir o produto"), e.message());
  }
  recarregar();
}

void FrmProdEstParcial::limpar() {
  if (ctx_.dialogs().pergunta(S("Limpar lista?"))) {
    try {
      fb::Transaction tx(ctx_.banco());
      fb::Statement(tx, S("delete from TB_PAT_EST_PARCIAL")).execute();
      tx.commit();
    } catch (const fb::Error& e) {
      ctx_.dialogs().aviso(S("Erro ao limpar a lista"), e.message());
    }
    recarregar();
  }
  activateWindow();
  limpar_->setFocus();
}

// ---------------------------------------------------------------- option 8

FrmMovPorECF::FrmMovPorECF(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, QWidget* pai)
    : JanelaArquivoPaf(ctx, std::move(menuFiscal), S("PAF - Movimento pot ECF"), pai) {
  const QDate hoje = ctx.clock().today();
  di_ = novaData(QDate(hoje.year(), hoje.month(), 1), this);
  df_ = novaData(hoje, this);
  ecf_ = new QComboBox(this);
  auto* form = new QFormLayout;
  form->addRow(S("Data Inicial"), di_);
  form->addRow(S("Data Final"), df_);
  form->addRow(S("ECF"), ecf_);
  corpo()->addLayout(form);
  reducoes_ = novaTabela({S("Data"), S("CRZ"), S("COO"), S("Venda bruta")}, this);
  corpo()->addWidget(reducoes_);
  gerar_ = botao(S("&Gerar Arquivo de Movimento por ECF"), this);
  corpo()->addWidget(gerar_);
  try {
    fb::Transaction tx(ctx.banco());
    fb::Statement q(tx, S("select ECF_NFAB from TB_SPED_ECF order by ID"));
    q.execute();
    while (q.fetch()) ecf_->addItem(q.row().text(S("ECF_NFAB")).trimmed());
    tx.commit();
  } catch (const fb::Error& e) {
    ctx.dialogs().aviso(S("Erro ao ler os ECFs"), e.message());
  }
  recarregar();
  connect(ecf_, &QComboBox::currentIndexChanged, this, [this] { recarregar(); });
  connect(di_, &QDateEdit::dateChanged, this, [this] { recarregar(); });
  connect(df_, &QDateEdit::dateChanged, this, [this] { recarregar(); });
  connect(gerar_, &QPushButton::clicked, this, [this] {
    PedidoArquivoPaf p;
    p.arquivo = ArquivoPaf::MovimentoEcf;
    p.di = di_->date();
    p.df = df_->date();
    p.ecf = ecf_->currentText();
    gerar(p, gerar_);
  });
  di_->setFocus();
}

void FrmMovPorECF::recarregar() {
  reducoes_->setRowCount(0);
  if (ecf_->currentText().isEmpty()) return;
  try {
    fb::Transaction tx(ctx_.banco());
    fb::Statement q(tx, S("select R.DATA, R.CRZ, R.COO, R.VL_BRUTA from TB_SPED_ECF_RZ R join TB_SPED_ECF E "
                          "on E.ID = R.ECF where E.ECF_NFAB = :S and R.DATA between :DI and :DF order by R.DATA, R.CRZ"));
    q.set(S("S"), ecf_->currentText()).set(S("DI"), di_->date()).set(S("DF"), df_->date());
    q.execute();
    while (q.fetch()) {
      const fb::Row& r = q.row();
      linhaTabela(reducoes_, {dataCurta(r.date(S("DATA"))), r.text(S("CRZ")), r.text(S("COO")),
                              valor(r.decimal(S("VL_BRUTA")))});
    }
    tx.commit();
  } catch (const fb::Error& e) {
    ctx_.dialogs().aviso(S("Erro ao ler as reduções Z"), e.message());
  }
}

// ---------------------------------------------------------------- option 14

FrmDAVEmitidos::FrmDAVEmitidos(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, QWidget* pai)
    : JanelaArquivoPaf(ctx, std::move(menuFiscal), S("Relatório de DAV emitidos"), pai) {
  const QDate hoje = ctx.clock().today();
  di_ = novaData(QDate(hoje.year(), hoje.month(), 1), this);
  df_ = novaData(hoje, this);
  auto* form = new QFormLayout;
  form->addRow(S("Data Inicial"), di_);
  form->addRow(S("Data Final"), df_);
  corpo()->addLayout(form);
  imprimir_ = botao(S("&Imprimir Relatório"), this);
  arquivo_ = botao(S("&Gerar Arquivo"), this);
  status_ = new QLabel(this);
  for (QWidget* w : {static_cast<QWidget*>(imprimir_), static_cast<QWidget*>(arquivo_), static_cast<QWidget*>(status_)})
    corpo()->addWidget(w);
  connect(imprimir_, &QPushButton::clicked, this, [this] {
    imprimir([this] {
      const QString titulo = S("REFERENCIA:") + dataCurta(di_->date()) + S(" A ") + dataCurta(df_->date());
      ctx_.impressora().RelatorioDavEmitidos(entradas(), titulo, 0);
    });
    activateWindow();
    imprimir_->setFocus();
  });
  connect(arquivo_, &QPushButton::clicked, this, [this] {
    status_->setText(S("Gerando arquivo, aguarde..."));
    PedidoArquivoPaf p;
    p.arquivo = ArquivoPaf::DavEmitidos;
    p.di = di_->date();
    p.df = df_->date();
    gerar(p, arquivo_);
    status_->clear();
  });
  di_->setFocus();
}

QList<EntradaDavEmitido> FrmDAVEmitidos::entradas() const {
  QList<EntradaDavEmitido> l;
  fb::Transaction tx(ctx_.banco());
  fb::Statement q(tx, S("select DAV_NUM, DAV_ECF_COO, DAV_TIPO, DATA, VALORBRUTO from PC_VENDAS_PAF(:DI, :DF) "
                        "where DOC_TIPO = 'D' order by DATA, COD"));
  q.set(S("DI"), di_->date()).set(S("DF"), df_->date());
  q.execute();
  while (q.fetch()) {
    const fb::Row& r = q.row();
    EntradaDavEmitido e;
    e.numero = r.text(S("DAV_NUM")).trimmed();
    bool ok = false;
    e.coo = r.text(S("DAV_ECF_COO")).trimmed().toInt(&ok);
    if (!ok) e.coo = 0;
    e.titulo = r.text(S("DAV_TIPO")).trimmed();
    if (e.titulo.isEmpty()) e.titulo = S("ORCAMENTO");
    e.data = r.isNull(S("DATA")) ? di_->date() : r.date(S("DATA"));
    e.valor = r.decimal(S("VALORBRUTO"));
    l << e;
  }
  tx.commit();
  return l;
}

// ---------------------------------------------------------------- entry points

void exibirPAFProdutos(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, QWidget* pai) {
  FrmPAFProdutos w(ctx, std::move(menuFiscal), pai);
  w.exec();
}
void exibirPAFEstoques(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, QWidget* pai) {
  FrmPAFEstoques w(ctx, std::move(menuFiscal), pai);
  w.exec();
}
void exibirMovPorECF(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, QWidget* pai) {
  FrmMovPorECF w(ctx, std::move(menuFiscal), pai);
  w.exec();
}
void exibirDAVEmitidos(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, QWidget* pai) {
  FrmDAVEmitidos w(ctx, std::move(menuFiscal), pai);
  w.exec();
}

void relatorioIdentificacaoPaf(ContextoMenuFiscal& ctx, QWidget*) {
  const ConfiguracaoVendasPeriodo c = ctx.configuracaoArquivos();
  QString erro;
  const auto aux = lerArquivoAuxiliar(c.arquivoAuxiliar, c.chaveAuxiliar, &erro);
  if (!aux) {
    ctx.dialogs().aviso(S("Não foi possível ler o arquivo auxiliar"), erro, S("O relatório não foi impresso"));
    return;
  }
  try {
    ctx.impressora().RelatorioGerencial(aux->linhasIdentificacao(), 0);
  } catch (const ErroImpressoraFiscal& e) {
    ctx.dialogs().aviso(S("Erro na impressora fiscal"), e.mensagem(), S("O relatório não foi impresso"));
  }
}

void relatorioIndiceTecnico(ContextoMenuFiscal& ctx, QWidget*) {
  ctx.dialogs().aviso(S("Atenção"),
                      S("Este PAF-ECF não executa funções de baixa de estoque com base em índices técnicos de "
                        "produção, não podendo ser utilizando por estabelecimento que necessite deste recurso"));
}

QStringList linhasParametrosPaf() {
  return {S("PARÂMETROS DE CONFIGURAÇÃO"),
          S("Funcionamento: Stand-alone"),
          S("Desenvolvimento: Comercializável"),
          S("Integração do PAF-ECF: com sistema de retaguarda"),
          S("Realiza registros de pré-venda: NÃO"),
          S("Realiza registros de DAV: NÃO"),
          S("Realiza registro de lançamento de mesa ou conta de cliente: NÃO"),
          S("Emite DAV impresso em impressora não fiscal: NÃO"),
          S("Emite DAV por impressora fiscal: NÃO"),
          S("Abastecimento de combustível: NÃO"),
          S("Farmácia de manipulação: NÃO"),
          S("Transporte de passageiros: NÃO"),
          S("Baixa de estoque por índices técnicos de produção: NÃO")};
}

void relatorioParametrosPaf(ContextoMenuFiscal& ctx, QWidget*) {
  try {
    ctx.impressora().RelatorioGerencial(linhasParametrosPaf(), 1);
  } catch (const ErroImpressoraFiscal& e) {
    ctx.dialogs().aviso(S("Erro na impressora fiscal"), e.mensagem(), S("O relatório não foi impresso"));
  }
}

}  // namespace ventara
