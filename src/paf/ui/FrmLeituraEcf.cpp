#include "paf/ui/FrmLeituraEcf.h"

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "paf/ContextoMenuFiscal.h"
#include "paf/LeiturasEcf.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ventara {

namespace {

QString S(const char* t) { return QString::fromUtf8(t); }

QDateEdit* novaData(const QDate& d, QWidget* parent) {
  auto* e = new QDateEdit(d, parent);
  e->setDisplayFormat(S("dd/MM/yyyy"));
  e->setCalendarPopup(true);
  return e;
}

QPushButton* botao(const QString& texto, QWidget* parent) {
  if (texto.isEmpty()) return nullptr;
  auto* b = new QPushButton(texto, parent);
  b->setAutoDefault(false);
  return b;
}

QWidget* aba(const QString& r1, QWidget* c1, const QString& r2, QWidget* c2, QPushButton* b1, QPushButton* b2,
             QWidget* parent) {
  auto* w = new QWidget(parent);
  auto* form = new QFormLayout;
  form->addRow(r1, c1);
  form->addRow(r2, c2);
  auto* bs = new QHBoxLayout;
  for (QPushButton* b : {b1, b2})
    if (b) bs->addWidget(b);
  auto* v = new QVBoxLayout(w);
  v->addLayout(form);
  v->addLayout(bs);
  v->addStretch();
  return w;
}

// The MFD and simplified-reading files: under the waiting window, then
// "Sucesso!" with the full path and "Arquivo gerado e assinado" in the order given.
QString arquivoComEspera(ContextoMenuFiscal& ctx, const QString& prefixo, bool caminhoPrimeiro,
                         const std::function<void(ImpressoraFiscal&, const QString&)>& escrever) {
  const QString caminho = caminhoArquivoEcf(ctx, prefixo);
  Dialogs& dlg = ctx.dialogs();
  dlg.waitShow(S("Gerando o arquivo, aguarde..."));
  const bool ok = gerarArquivoEcfAssinado(ctx, caminho, escrever);
  dlg.waitClose();
  if (!ok) return {};
  const QString mostrado = QDir::toNativeSeparators(caminho);
  const QString assinado = S("Arquivo gerado e assinado");
  dlg.aviso(S("Sucesso!"), caminhoPrimeiro ? mostrado : assinado, caminhoPrimeiro ? assinado : mostrado);
  return caminho;
}

}  // namespace

FrmLeituraEcf::FrmLeituraEcf(ContextoMenuFiscal& ctx, const Rotulos& r, std::function<void()> menuFiscal,
                             QWidget* parent)
    : QDialog(parent), ctx_(ctx), menuFiscal_(std::move(menuFiscal)) {
  setWindowTitle(r.titulo);
  const QDate hoje = ctx.clock().today();
  di_ = novaData(QDate(hoje.year(), hoje.month(), 1), this);
  df_ = novaData(hoje, this);
  ni_ = new QLineEdit(this);
  nf_ = new QLineEdit(this);
  bd1_ = botao(r.botaoData1, this);
  bd2_ = botao(r.botaoData2, this);
  bn1_ = botao(r.botaoNumero1, this);
  bn2_ = botao(r.botaoNumero2, this);
  fechar_ = botao(S("&Fechar"), this);

  abas_ = new QTabWidget(this);
  abas_->addTab(aba(S("Data Inicial"), di_, S("Data Final"), df_, bd1_, bd2_, abas_), r.abaData);
  abas_->addTab(aba(r.numeroInicial, ni_, r.numeroFinal, nf_, bn1_, bn2_, abas_), r.abaNumero);
  auto* onde = new QLabel(S("O Arquivo será gerado em: ") + QDir::toNativeSeparators(ctx.configuracaoArquivos().pasta),
                          this);
  onde->setWordWrap(true);
  auto* menu = new QLabel(S("F5 - MENU FISCAL"), this);
  auto* rodape = new QHBoxLayout;
  rodape->addWidget(menu);
  rodape->addStretch();
  rodape->addWidget(fechar_);
  auto* v = new QVBoxLayout(this);
  v->addWidget(abas_);
  v->addWidget(onde);
  v->addLayout(rodape);

  connect(fechar_, &QPushButton::clicked, this, &QDialog::reject);
  connect(abas_, &QTabWidget::currentChanged, this, [this](int i) { (i == 0 ? static_cast<QWidget*>(di_) : ni_)->setFocus(); });
  di_->setFocus();
}

void FrmLeituraEcf::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F5 && e->modifiers() == Qt::NoModifier) {
    if (menuFiscal_) menuFiscal_();
    return;
  }
  // Enter moves on (a focused button is pressed by its own key handling).
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !qobject_cast<QPushButton*>(focusWidget())) {
    focusNextChild();
    return;
  }
  QDialog::keyPressEvent(e);
}

void FrmLeituraEcf::ligar(QPushButton* b, std::function<void()> acao) {
  if (!b) return;
  connect(b, &QPushButton::clicked, this, [this, b, acao = std::move(acao)] {
    abas_->setEnabled(false);
    acao();
    abas_->setEnabled(true);
    activateWindow();
    if (focarInicial_) ni_->setFocus();
    else b->setFocus();
    focarInicial_ = false;
  });
}

bool FrmLeituraEcf::faixaImpressa(int* inicial, int* final) {
  ErroFaixaEcf erro{};
  const std::optional<FaixaEcf> f = checarFaixaZ(ni_->text(), nf_->text(), ctx_.dialogs(), &erro);
  if (!f) {
    focarInicial_ = erro == ErroFaixaEcf::NaoNumerica;
    return false;
  }
  ni_->setText(QString::number(f->inicial));
  nf_->setText(QString::number(f->final));
  *inicial = f->inicial;
  *final = f->final;
  return true;
}

// ---- option 2 ----

FrmRelMemoFiscal::FrmRelMemoFiscal(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, QWidget* parent)
    : FrmLeituraEcf(ctx,
                    {S("Relatório de Memória Fiscal"), S("Por Periodos"), S("Por redução Z"), S("Redução Z Inicial:"),
                     S("Redução Z Final:"), S("&Imprimir LMFC"), S("&Gerar Arquivo LMFC"), S("&Imprimir LMFC"),
                     S("&Gerar Arquivo LMFC")},
                    std::move(menuFiscal), parent) {
  setObjectName(QStringLiteral("frmRelMemoFiscal"));
  cotepe_ = new QCheckBox(S("Formato do ato Cotepe 17/04 "), this);
  static_cast<QVBoxLayout*>(layout())->insertWidget(1, cotepe_);
  auto formato = [this] {
    return cotepe_->isChecked() ? FormatoArquivoEcf::AtoCotepe1704 : FormatoArquivoEcf::Espelho;
  };
  ligar(bd1_, [this] {
    const QDate di = di_->date(), df = df_->date();
    comandoEcf(ctx_, [&](ImpressoraFiscal& e) { e.LeituraMemoriaFiscal(di, df, false); });
  });
  ligar(bd2_, [this, formato] {
    const QDate di = di_->date(), df = df_->date();
    const FormatoArquivoEcf f = formato();
    const QString caminho = caminhoArquivoEcf(ctx_, QString::fromLatin1(kPrefixoLmfc));
    ultimo_.clear();
    if (!gerarArquivoEcfAssinado(ctx_, caminho, [&](ImpressoraFiscal& e, const QString& arq) {
          e.LeituraMemoriaFiscalArquivo(di, df, false, f, arq);
        }))
      return;
    ultimo_ = caminho;
    ctx_.dialogs().aviso(S("Arquivo gerado com sucesso!"), QFileInfo(caminho).fileName(), S("Gerado e Assinado"));
  });
  ligar(bn1_, [this] {
    int a = 0, b = 0;
    if (!faixaImpressa(&a, &b)) return;
    comandoEcf(ctx_, [&](ImpressoraFiscal& e) { e.LeituraMemoriaFiscal(a, b, false); });
  });
  ligar(bn2_, [this, formato] {
    const std::optional<FaixaEcf> faixa = converterFaixa(ctx_, ni_->text(), nf_->text());
    if (!faixa) return;
    const FormatoArquivoEcf f = formato();
    const QString caminho = QDir(ctx_.configuracaoArquivos().pasta).filePath(QString::fromLatin1(kArquivoLmfPorZ));
    ultimo_.clear();
    if (!gerarArquivoEcfAssinado(ctx_, caminho, [&](ImpressoraFiscal& e, const QString& arq) {
          e.LeituraMemoriaFiscalArquivo(faixa->inicial, faixa->final, false, f, arq);
        }))
      return;
    ultimo_ = caminho;
    ctx_.dialogs().aviso(S("Arquivo gerado com sucesso em:"),
                         S(" \"") + QDir::toNativeSeparators(caminho) + S("\""));
  });
}

// ---- option 3 ----

FrmRelMemoFiscalS::FrmRelMemoFiscalS(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, QWidget* parent)
    : FrmLeituraEcf(ctx,
                    {S("Relatório de Memória Fiscal Simplificada"), S("Por Período"), S("Por Redução Z"),
                     S("Redução Z Inicial:"), S("Redução Z Final:"), S("&Imprimir LMFS"), S("&Gerar Arquivo LMFS"),
                     S("&Imprimir LMFC"), S("&Gerar Arquivo LMFC")},
                    std::move(menuFiscal), parent) {
  setObjectName(QStringLiteral("frmRelMemoFiscalS"));
  ligar(bd1_, [this] {
    const QDate di = di_->date(), df = df_->date();
    comandoEcf(ctx_, [&](ImpressoraFiscal& e) { e.LeituraMemoriaFiscal(di, df, true); });
  });
  ligar(bd2_, [this] {
    const QDate di = di_->date(), df = df_->date();
    ultimo_ = arquivoComEspera(ctx_, QString::fromLatin1(kPrefixoLmfs), true, [&](ImpressoraFiscal& e, const QString& a) {
      e.LeituraMemoriaFiscalArquivo(di, df, true, FormatoArquivoEcf::Espelho, a);
    });
  });
  ligar(bn1_, [this] {
    int a = 0, b = 0;
    if (!faixaImpressa(&a, &b)) return;
    comandoEcf(ctx_, [&](ImpressoraFiscal& e) { e.LeituraMemoriaFiscal(a, b, true); });
  });
  ligar(bn2_, [this] {
    ultimo_.clear();
    const std::optional<FaixaEcf> f = converterFaixa(ctx_, ni_->text(), nf_->text());
    if (!f) return;
    ultimo_ = arquivoComEspera(ctx_, QString::fromLatin1(kPrefixoLmfs), false, [&](ImpressoraFiscal& e, const QString& a) {
      e.LeituraMemoriaFiscalArquivo(f->inicial, f->final, true, FormatoArquivoEcf::Espelho, a);
    });
  });
}

// ---- options 4 and 5 ----

namespace {

void ligarMfd(FrmLeituraEcf& w, ContextoMenuFiscal& ctx, FormatoArquivoEcf formato, const char* prefixo,
              QString& ultimo, const std::function<void(QPushButton*, std::function<void()>)>& ligar) {
  ligar(w.botaoData(0), [&w, &ctx, formato, prefixo, &ultimo] {
    const QDate di = w.dataInicial()->date(), df = w.dataFinal()->date();
    ultimo = arquivoComEspera(ctx, QString::fromLatin1(prefixo), true, [&](ImpressoraFiscal& e, const QString& a) {
      e.Mfd(di, df, formato, a);
    });
  });
  ligar(w.botaoNumero(0), [&w, &ctx, formato, prefixo, &ultimo] {
    ultimo.clear();
    const std::optional<FaixaEcf> f = converterFaixa(ctx, w.numeroInicial()->text(), w.numeroFinal()->text());
    if (!f) return;
    ultimo = arquivoComEspera(ctx, QString::fromLatin1(prefixo), true, [&](ImpressoraFiscal& e, const QString& a) {
      e.Mfd(f->inicial, f->final, formato, a);
    });
  });
}

}  // namespace

FrmEspelhoMDF::FrmEspelhoMDF(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, QWidget* parent)
    : FrmLeituraEcf(ctx,
                    {S("Espelho de MFD"), S("Por Periodos"), S("Por COO"), S("COO Inicial:"), S("COO Final:"),
                     S("&Gerar Espelho MFD"), QString(), S("&Gerar Espelho MFD"), QString()},
                    std::move(menuFiscal), parent) {
  setObjectName(QStringLiteral("frmEspelhoMDF"));
  ligarMfd(*this, ctx_, FormatoArquivoEcf::Espelho, kPrefixoEspelhoMfd, ultimo_,
           [this](QPushButton* b, std::function<void()> a) { ligar(b, std::move(a)); });
}

FrmRelMDF::FrmRelMDF(ContextoMenuFiscal& ctx, std::function<void()> menuFiscal, QWidget* parent)
    : FrmLeituraEcf(ctx,
                    {S("Arquivo de MFD"), S("Por Periodos"), S("Por COO"), S("COO Inicial:"), S("COO Final:"),
                     S("&Gerar Arquivo MFD"), QString(), S("&Gerar Arquivo MFD"), QString()},
                    std::move(menuFiscal), parent) {
  setObjectName(QStringLiteral("frmRelMDF"));
  ligarMfd(*this, ctx_, FormatoArquivoEcf::AtoCotepe1704, kPrefixoArquivoMfd, ultimo_,
           [this](QPushButton* b, std::function<void()> a) { ligar(b, std::move(a)); });
}

}  // namespace ventara
