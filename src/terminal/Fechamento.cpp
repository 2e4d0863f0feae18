#include "terminal/Fechamento.h"

#include "common/Format.h"
#include "common/Rounding.h"
#include "common/Paths.h"
#include "fiscal/FiscalSettings.h"
#include "fiscal/cfe/SatDevice.h"
#include "store/OperationLog.h"
#include "store/RecordDigest.h"
#include "store/dbf/Tb001.h"
#include "terminal/DispositivoFiscal.h"
#include "terminal/EntradaItem.h"
#include "terminal/Terminal.h"
#include "terminal/Venda.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <stdexcept>

namespace ventara {
namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

// Columns of a stored item's signature text, in order.
const QStringList& colunasAssinaturaItem() {
  static const QStringList c = {
      QStringLiteral("COD"),        QStringLiteral("VENDA"),         QStringLiteral("PRODUTO"),
      QStringLiteral("DATA"),       QStringLiteral("PRECO"),         QStringLiteral("LIQUIDO"),
      QStringLiteral("QUANTIDADE"), QStringLiteral("TOTALBRUTO"),    QStringLiteral("DESCONTO"),
      QStringLiteral("TOTAL"),      QStringLiteral("CANCELADA"),     QStringLiteral("ITEN"),
      QStringLiteral("ALICOTA"),    QStringLiteral("CALCELADO"),     QStringLiteral("SITUACAO"),
      QStringLiteral("ALIC"),       QStringLiteral("UND"),           QStringLiteral("PROMOCAO"),
      QStringLiteral("HORA"),       QStringLiteral("EMPRESA"),       QStringLiteral("ATACADO"),
      QStringLiteral("CUSTO"),      QStringLiteral("DAV_ST"),        QStringLiteral("TIPO_DOC"),
      QStringLiteral("VALOR_ALICOTA"), QStringLiteral("DAV_CANCELADO"), QStringLiteral("CX"),
      QStringLiteral("MESCLADO"),   QStringLiteral("CODGRADE")};
  return c;
}

// A CHAR(n) value as the database layer gives it back: cut to n, without the padding.
QString fixo(const QString& v, int n) {
  QString t = v.left(n);
  while (t.endsWith(u' ')) t.chop(1);
  return t;
}
// A NUMERIC(18,3) value as stored.
Decimal tres(Decimal v) { return roundHalfEven(v, 3); }

// The stored item row: the values written and, in the same order as the
// signature columns, the values the signature is made of (nulls included).
struct LinhaDetalhe {
  QString cod, venda, produto, cancelada, alic, und, promocao, atacado, tipoDoc, davCancelado, codGrade;
  QDate data;
  QTime hora;
  Decimal preco, liquido, quantidade, totalBruto, desconto, total, alicota, custo;
  int iten = 0;

  std::vector<fb::Value> assinatura() const {
    const fb::Value nulo = textValue(QString());
    return {textValue(fixo(cod, 8)),      textValue(fixo(venda, 8)),      textValue(fixo(produto, 14)),
            dateValue(data),              decimalValue(tres(preco)),      decimalValue(tres(liquido)),
            decimalValue(tres(quantidade)), decimalValue(tres(totalBruto)), decimalValue(tres(desconto)),
            decimalValue(tres(total)),    textValue(fixo(cancelada, 1)),  integerValue(iten),
            decimalValue(tres(alicota)),  nulo,                           nulo,
            textValue(alic.left(10)),     textValue(und.left(2)),         textValue(fixo(promocao, 1)),
            timeValue(hora),              nulo,                           textValue(fixo(atacado, 1)),
            decimalValue(tres(custo)),    nulo,                           textValue(fixo(tipoDoc, 1)),
            decimalValue(std::nullopt),   textValue(fixo(davCancelado, 1)), nulo,
            nulo,                         textValue(codGrade.left(8))};
  }
};

LinhaDetalhe linhaDetalhe(const ItemVenda& i, const QTime& hora) {
  LinhaDetalhe l;
  l.cod = QString::number(i.COD);
  l.venda = i.VENDA;
  l.produto = i.PRODUTO;
  l.data = i.DATA;
  l.preco = i.PRECO;
  l.liquido = i.LIQUIDO;
  l.quantidade = i.QUANTIDADE;
  l.totalBruto = i.TOTALBRUTO;
  l.desconto = i.DESCONTO;
  l.total = i.TOTAL;
  l.cancelada = i.CANCELADA.isEmpty() ? QStringLiteral("N") : i.CANCELADA;
  l.iten = i.ITEN;
  l.alicota = i.ALICOTA;
  l.alic = i.ALIC;
  l.und = i.UND;
  l.promocao = i.PROMOCAO;
  l.hora = hora;
  l.atacado = i.ATACADO;
  l.custo = i.CUSTO;
  l.tipoDoc = QStringLiteral("V");
  l.davCancelado = i.CANCEL.isEmpty() ? QStringLiteral("N") : i.CANCEL;
  l.codGrade = i.CODGRADE;
  return l;
}

// A waiter that does not wait (no waiter was given: tests, benchmarks).
class SemEspera final : public Waiter {
 public:
  void Aguardar(int) override {}
};

}  // namespace

QString arquivoFechamentoEmCurso(const Paths& paths) {
  return QDir(paths.dataDir()).filePath(QStringLiteral("FechamentoEmCurso.txt"));
}

FechamentoVenda::FechamentoVenda(Terminal& terminal) : terminal_(terminal), guarda_(terminal.clock()) {}
FechamentoVenda::~FechamentoVenda() = default;

JanelasFechamento& FechamentoVenda::janelas() {
  if (!janelas_) throw std::logic_error("the closing has no windows");
  return *janelas_;
}

// ---- the marker of a closing under way ----

void FechamentoVenda::marcar(const QString& codVenda) {
  const QString arquivo = arquivoFechamentoEmCurso(terminal_.dados().paths());
  QDir().mkpath(QFileInfo(arquivo).absolutePath());
  QSaveFile f(arquivo);
  if (f.open(QIODevice::WriteOnly)) {
    f.write(codVenda.toUtf8());
    f.commit();
  }
}

void FechamentoVenda::desmarcar() { QFile::remove(arquivoFechamentoEmCurso(terminal_.dados().paths())); }

bool FechamentoVenda::excluirDadosVenda(const QString& codVenda) {
  try {
    ExcluirDadosVenda(terminal_.dados().bdGerente(), codVenda);
  } catch (const std::exception& e) {
    terminal_.dados().erros().captureSilently(QStringLiteral("PC_EXCLUIR_DADOS_VENDA"), QString::fromUtf8(e.what()));
    return false;
  }
  terminal_.caixa().formaVenda = QStringLiteral("EXCLUIDA");
  return true;
}

QString FechamentoVenda::recuperarFechamento() {
  const Paths& paths = terminal_.dados().paths();
  QString limpa;
  auto temCabecalho = [this](const QString& cod) {
    fb::Transaction tx(terminal_.dados().bdGerente());
    fb::Statement q(tx, QStringLiteral("select COD from TBVENDAS where COD = :COD"));
    q.set(QStringLiteral("COD"), cod);
    return q.first().has_value();
  };
  QFile f(arquivoFechamentoEmCurso(paths));
  if (f.open(QIODevice::ReadOnly)) {
    const QString cod = QString::fromUtf8(f.readAll()).trimmed().left(8);
    f.close();
    try {
      if (!cod.isEmpty() && !temCabecalho(cod)) {
        // The closing stopped before the sale was committed: nothing of it stays.
        if (excluirDadosVenda(cod)) {
          terminal_.caixa().formaVenda.clear();
          limpa = cod;
          terminal_.addLog(QStringLiteral("DESIST. DA VENDA ") + cod, Decimal(), Decimal());
        } else {
          return {};  // the marker stays for the next start
        }
      }
      desmarcar();
    } catch (const std::exception& e) {
      terminal_.dados().erros().captureSilently(QStringLiteral("Recuperar fechamento"), QString::fromUtf8(e.what()));
      return {};
    }
  }
  // A document record whose sale was committed is not pending any more.
  if (std::optional<PendenciaCFe> p = verificarPendencia(paths)) {
    try {
      if (!p->codVenda.isEmpty() && temCabecalho(p->codVenda)) removerPendencia(paths);
    } catch (const std::exception& e) {
      // The record stays and is checked again at the next start.
      terminal_.dados().erros().captureSilently(QStringLiteral("Recuperar fechamento"), QString::fromUtf8(e.what()));
    }
  }
  return limpa;
}

// ---- the finishing sequence ----

bool FechamentoVenda::pesquisarvendedor() {
  const std::optional<VendedorEscolhido> v = janelas().escolherVendedor();
  if (!v) return false;
  Caixa& c = terminal_.caixa();
  c.vendedorVenda = v->cod;
  c.nomeVendedor = v->nome;
  return true;
}

void FechamentoVenda::FinalizarVenda() {
  Caixa& c = terminal_.caixa();
  if (c.lbProd != QLatin1String("PRODUTO")) return;
  Dialogs& d = terminal_.dialogs();
  Venda& venda = terminal_.venda();
  SemEspera semEspera;
  Waiter& espera = venda.espera() ? *venda.espera() : static_cast<Waiter&>(semEspera);

  // 1. The device must be in operation (CF-e only).
  if (!terminal_.fiscal().configuracao().nfce.Habilitar) {
    d.waitShow(QStringLiteral("Verificando MFE..."));
    const bool pronto = terminal_.fiscal().emOperacao();
    if (!pronto) {
      d.waitClose();
      d.aviso(s("Não foi possível a comunicação com o MFE"), QStringLiteral("Verifique se o monitor MFE está verde"),
              QStringLiteral("Os itens da venda poderam ser recupedos"));
      if (terminal_.tabelaItens().count() > 0) venda.GravarEmAndamento();
      espera.Aguardar(40);
      return;
    }
    espera.Aguardar(40);
    d.waitClose();
  }

  // 2. Nothing to close.
  if (terminal_.tabelaItens().count() == 0) return;

  // 3. The displayed total and the computed one agree within 3 %.
  const Decimal T = parseDisplayed(c.totalg).value_or(Decimal());
  const Decimal C = c.totalCalculado;
  const Decimal margem = T * Decimal::fromRaw(300);  // 3 % of T
  if (T > C + margem || T + margem < C) {
    d.aviso(QStringLiteral("Erro no calculo dos produtos"));
    return;
  }

  // 4. The unregistered buyer of 200 or more is identified.
  if (T >= Decimal::fromInt(200) && c.painelNaoCadastrado) {
    if (c.naoCadastrado.nome().trimmed().isEmpty()) {
      d.aviso(QStringLiteral("Informe o nome do comprador"));
      return;
    }
    const QString doc = ClienteNaoCadastrado::somenteDigitos(c.naoCadastrado.documento());
    if (doc.isEmpty() || !ClienteNaoCadastrado::documentoValido(doc)) {
      d.aviso(s("Numéro do documento inválido"));
      return;
    }
  }

  // 5. The customer of the sale.
  clienteDados_ = DadosClienteVenda{};
  if (c.painelCliente) {
    const PainelCliente& p = c.painelDadosCliente;
    if (p.vip.trimmed() == QLatin1String("N") && p.limiteDisponivel < T) c.acimaLimite = QStringLiteral("S");
    clienteDados_.tipo = p.tipo;
    clienteDados_.codigo = p.cod;
    clienteDados_.nome = p.nome;
    clienteDados_.endereco = p.endereco;
  }

  // 6. The seller.
  if (terminal_.opcoesGerais().text(QStringLiteral("COMISSAO")).trimmed() != QLatin1String("S")) {
    c.vendedorVenda = QString::fromLatin1(kSemVendedor);
  } else if (!pesquisarvendedor()) {
    return;
  }

  // 7. A parked copy, so the items survive whatever happens next.
  venda.GravarEmAndamento();
  etapa(kEtapaAntesDoPagamento);

  // 8. Payment and recording.
  if (!Fechamento()) {
    QString texto = QStringLiteral("DESIST. DA VENDA ") + c.codVenda;
    if (c.painelCliente) texto += QStringLiteral(" CLI ") + c.painelDadosCliente.cod;
    terminal_.addLog(texto, T, Decimal());
    return;
  }

  // 9-10.
  c.acimaLimite = QStringLiteral("N");
  if (emitida_ && c.formaVenda == QLatin1String("CREDIARIO")) janelas().imprimirCrediario(codVendaEmitida_);
  c.publicar();
}

bool FechamentoVenda::Fechamento() {
  Caixa& c = terminal_.caixa();
  Venda& venda = terminal_.venda();
  const Decimal T = parseDisplayed(c.totalg).value_or(Decimal());
  emitida_ = false;
  reconstruida_ = false;
  resultado_.reset();

  // 1-2. The payment window's values.
  EntradaPagamento e;
  e.codVenda = c.codVenda;
  e.caixa = c.caixaAtual;
  e.letraCaixa = terminal_.opcoes().text(QStringLiteral("CX")).trimmed();
  e.vendedor = c.vendedorVenda;
  e.nomeVendedor = c.nomeVendedor;
  e.bruto = T;
  Decimal descontoCliente;
  try {
    fb::Statement q(terminal_.dados().transacao(), QStringLiteral("select DESCONTO from TBCLIENTES where COD = :COD"));
    q.set(QStringLiteral("COD"), c.clienteVenda);
    if (std::optional<fb::Row> r = q.first()) descontoCliente = r->decimal(QStringLiteral("DESCONTO"));
  } catch (const std::exception&) {
    descontoCliente = Decimal();
  }
  e.desconto = roundHalfEven(descontoCliente * T / Decimal::fromInt(100), 2);
  e.cliente = c.clienteVenda;
  if (c.clienteVenda != QLatin1String(kClienteAvulso)) {
    if (c.painelCliente && !c.painelDadosCliente.nome.isEmpty()) {
      e.nomeCliente = c.painelDadosCliente.nome;
      e.vip = c.painelDadosCliente.vip;
      e.limite = c.painelDadosCliente.limiteDisponivel;
      e.tipoCliente = c.painelDadosCliente.tipo;
    } else {
      c.clienteVenda = QString::fromLatin1(kClienteAvulso);
      e.cliente = c.clienteVenda;
    }
  }

  // 3. The payment window.
  ValoresPagamento valores;
  valores.vendedorVenda = c.vendedorVenda;
  valores.nomeVendedor = c.nomeVendedor;
  valores.clienteVenda = c.clienteVenda;
  marcar(c.codVenda);
  const bool pago = janelas().pagamento(e, valores);
  c.descontoVenda = valores.descontoVenda;
  c.entradaVenda = valores.entradaVenda;
  c.trocoVenda = valores.trocoVenda;
  c.formaVenda = valores.formaVenda;
  c.ultimaFormaRecebida = valores.ultimaFormaRecebida;
  c.vendedorVenda = valores.vendedorVenda;
  c.nomeVendedor = valores.nomeVendedor;
  c.clienteVenda = valores.clienteVenda;
  if (!pago) {
    // A sale cancelled from the window is off the screen already.
    if (excluirDadosVenda(e.codVenda)) desmarcar();
    c.clienteVenda = QString::fromLatin1(kClienteAvulso);
    c.publicar();
    return false;
  }

  // 5. esperaMs.
  if (Waiter* w = venda.espera(); w && c.esperaMs > 0) w->Aguardar(c.esperaMs);

  // 6-7. The fiscal document.
  const bool ok = FecharVenda(T);
  if (!reconstruida_) c.totalg = QStringLiteral("0,00");

  if (ok) {
    // The summary starts from the balance shown before the panels are hidden.
    const Decimal saldoAntes = c.saldoAntes;
    // 8.1
    c.numeroPrevenda = QStringLiteral("00");
    c.numeroDAV = QStringLiteral("00");
    limparTela();
    // 8.2-8.3
    reconectar();
    // 8.4 The account summary of a registered customer.
    terminal_.relerOpcoes();
    if (c.clienteVenda != QLatin1String(kClienteAvulso)) {
      if (std::optional<FigurasResumo> r = resumoAposVenda(terminal_.dados().bdGerente(), terminal_.opcoesGerais(),
                                                           terminal_.opcoes(), c.clienteVenda, saldoAntes)) {
        c.resumo = r->textos();
        c.mostrarResumo();
      }
    }
    c.clienteVenda = QString::fromLatin1(kClienteAvulso);
    c.saldosAbertos = false;
    c.publicar();
  } else if (!reconstruida_) {
    // 9. The sale could not be rebuilt: the screen is reset and the items stay
    // in the table for F11.
    limparTela();
    reconectar();
    c.publicar();
  }
  return true;
}

// Resets the totals and the entry values of the screen after a closing.
void FechamentoVenda::limparTela() {
  Caixa& c = terminal_.caixa();
  c.totalCalculado = Decimal();
  c.totalg = QStringLiteral("0,00");
  c.valor = QStringLiteral("0,00");
  c.legendaLivre();
  c.codigo.clear();
  c.limiteLiberado = false;
  c.status2[Caixa::kPainelCredito].clear();
  if (c.modoAtacado) c.status2[Caixa::kPainelAtacado] = QStringLiteral("F10 - Autorizar Limite");
  c.modoAtacado = false;
}

// Commits what is open, connects the sale database again and hides the customer panels.
void FechamentoVenda::reconectar() {
  Caixa& c = terminal_.caixa();
  try {
    terminal_.venda().tsVendas().commit();
  } catch (const std::exception& e) {
    terminal_.dados().erros().captureSilently(QStringLiteral("Reconectar"), QString::fromUtf8(e.what()));
  }
  terminal_.dados().confirmar();
  try {
    terminal_.Reconectar();
  } catch (const std::exception& e) {
    terminal_.dados().erros().captureSilently(QStringLiteral("Reconectar"), QString::fromUtf8(e.what()));
  }
  terminal_.entrada().janelas().fecharCliente();
  c.painelCliente = false;
  c.painelNaoCadastrado = false;
}

// ---- recording ----

void FechamentoVenda::gravarItens(const std::vector<ItemVenda>& itens) {
  ErrorCapture& erros = terminal_.dados().erros();
  const QTime hora = QTime::fromMSecsSinceStartOfDay(terminal_.clock().now().time().msecsSinceStartOfDay() / 1000 * 1000);
  try {
    fb::Transaction tx(terminal_.dados().bdGerente());
    fb::Statement st(tx, QStringLiteral(
                             "insert into TBVENDASDET (COD, ITEN, VENDA, DESCONTO, PRODUTO, ALIC, ALICOTA, UND, DATA, "
                             "PRECO, LIQUIDO, QUANTIDADE, TOTALBRUTO, TOTAL, CANCELADA, PROMOCAO, ATACADO, CUSTO, "
                             "CODGRADE, DAV_CANCELADO, TIPO_DOC, HORA, MD5) values (:COD, :ITEN, :VENDA, :DESCONTO, "
                             ":PRODUTO, :ALIC, :ALICOTA, :UND, :DATA, :PRECO, :LIQUIDO, :QUANTIDADE, :TOTALBRUTO, "
                             ":TOTAL, :CANCELADA, :PROMOCAO, :ATACADO, :CUSTO, :CODGRADE, :DAV_CANCELADO, :TIPO_DOC, "
                             ":HORA, :MD5)"));
    for (const ItemVenda& i : itens) {
      const LinhaDetalhe l = linhaDetalhe(i, hora);
      try {
        st.set(QStringLiteral("COD"), l.cod.left(8))
            .set(QStringLiteral("ITEN"), l.iten)
            .set(QStringLiteral("VENDA"), l.venda.left(8))
            .set(QStringLiteral("DESCONTO"), l.desconto)
            .set(QStringLiteral("PRODUTO"), l.produto.left(14))
            .set(QStringLiteral("ALIC"), l.alic.left(10))
            .set(QStringLiteral("ALICOTA"), l.alicota)
            .set(QStringLiteral("UND"), l.und.left(2))
            .set(QStringLiteral("DATA"), l.data)
            .set(QStringLiteral("PRECO"), l.preco)
            .set(QStringLiteral("LIQUIDO"), l.liquido)
            .set(QStringLiteral("QUANTIDADE"), l.quantidade)
            .set(QStringLiteral("TOTALBRUTO"), l.totalBruto)
            .set(QStringLiteral("TOTAL"), l.total)
            .set(QStringLiteral("CANCELADA"), l.cancelada.left(1))
            .set(QStringLiteral("PROMOCAO"), l.promocao.left(1))
            .set(QStringLiteral("ATACADO"), l.atacado.left(1))
            .set(QStringLiteral("CUSTO"), l.custo)
            .set(QStringLiteral("CODGRADE"), l.codGrade.left(8))
            .set(QStringLiteral("DAV_CANCELADO"), l.davCancelado.left(1))
            .set(QStringLiteral("TIPO_DOC"), l.tipoDoc)
            .set(QStringLiteral("HORA"), l.hora)
            .set(QStringLiteral("MD5"), md5Digest(ConcatenarCampos(l.assinatura())));
        st.execute();
      } catch (const std::exception& e) {
        erros.captureSilently(QStringLiteral("Erro 005"),
                              QStringLiteral("frmPrincipal - Gravar tbitens2 em Detalhes() - ") + QString::fromUtf8(e.what()));
      }
    }
    tx.commit();
  } catch (const std::exception& e) {
    erros.captureSilently(QStringLiteral("Erro 005"),
                          QStringLiteral("frmPrincipal - Gravar tbitens2 em Detalhes() - ") + QString::fromUtf8(e.what()));
  }
}

bool FechamentoVenda::gravarCabecalho(Decimal total) {
  Caixa& c = terminal_.caixa();
  Venda& venda = terminal_.venda();
  const OptionsRow& g = terminal_.opcoesGerais();
  Decimal comissao;
  if (g.text(QStringLiteral("COMISSAO")).trimmed() == QLatin1String("S"))
    comissao = g.decimal(c.ultimaFormaRecebida != QLatin1String("DINHEIRO") ? QStringLiteral("COMISSAOAPRAZO")
                                                                            : QStringLiteral("COMISSAOAVISTA"));
  CabecalhoVenda h = venda.cabecalho().value_or(CabecalhoVenda{});
  if (h.COD.isEmpty()) {
    h.COD = c.codVenda;
    const QDateTime agora = terminal_.clock().now();
    h.DATA = agora.date();
    h.HORA = agora.time();
    h.CAIXA = terminal_.opcoes().text(QStringLiteral("CAIXA"), c.caixaAtual).trimmed();
  }
  try {
    fb::Statement st(venda.tsVendas(), QStringLiteral(
        "insert into TBVENDAS (COD, DATA, HORA, CLIENTE, VENDEDOR, TIPO, VALORBRUTO, DESCONTO, COMISSAO, ENTRADA, "
        "VALORLIQUIDO, CANCELADA, COMISSAOPAGA, CONTACORRENTE, VENCIDA, CAIXA, DT) values (:COD, :DATA, :HORA, "
        ":CLIENTE, :VENDEDOR, :TIPO, :VALORBRUTO, :DESCONTO, :COMISSAO, :ENTRADA, :VALORLIQUIDO, :CANCELADA, "
        ":COMISSAOPAGA, :CONTACORRENTE, :VENCIDA, :CAIXA, 'S')"));
    st.set(QStringLiteral("COD"), h.COD)
        .set(QStringLiteral("DATA"), h.DATA)
        .set(QStringLiteral("HORA"), h.HORA)
        .set(QStringLiteral("CLIENTE"), c.clienteVenda.left(8))
        .set(QStringLiteral("VENDEDOR"), c.vendedorVenda.left(8))
        .set(QStringLiteral("TIPO"), c.ultimaFormaRecebida.left(15))
        .set(QStringLiteral("VALORBRUTO"), total)
        .set(QStringLiteral("DESCONTO"), c.descontoVenda)
        .set(QStringLiteral("COMISSAO"), comissao)
        .set(QStringLiteral("ENTRADA"), c.entradaVenda)
        .set(QStringLiteral("VALORLIQUIDO"), total - c.descontoVenda)
        .set(QStringLiteral("CANCELADA"), h.CANCELADA)
        .set(QStringLiteral("COMISSAOPAGA"), h.COMISSAOPAGA)
        .set(QStringLiteral("CONTACORRENTE"), h.CONTACORRENTE)
        .set(QStringLiteral("VENCIDA"), h.VENCIDA)
        .set(QStringLiteral("CAIXA"), h.CAIXA.left(8));
    st.execute();
  } catch (const std::exception& e) {
    terminal_.dados().erros().captureSilently(QStringLiteral("Erro 0003"), QString::fromUtf8(e.what()));
    terminal_.dialogs().aviso(QStringLiteral("Erro"), QStringLiteral("Informe o código abaixo ao suporte"),
                              s("ERRO N°: 0003"));
    return false;
  }
  return true;
}

bool FechamentoVenda::FecharVenda(Decimal total) {
  Caixa& c = terminal_.caixa();
  Venda& venda = terminal_.venda();
  Dialogs& d = terminal_.dialogs();
  const Paths& paths = terminal_.dados().paths();
  const QString cod = c.codVenda;
  ResultadoFecharVenda r;

  if (terminal_.fiscal().configuracao().nfce.Habilitar) {
    // The NFC-e is not issued by this terminal yet: the sale is kept for a CF-e.
    d.aviso(QStringLiteral("Erro na venda"), s("A emissão de NFC-e não está disponível neste terminal"),
            s("Desative a NFC-e nas configurações para emitir CF-e"));
    r.situacao = ResultadoFecharVenda::Situacao::NaoGerada;
    depoisDaFalha(r);
    return false;
  }

  terminal_.addLog(QStringLiteral("VENDA FINALIZADA ") + cod, total, total - c.descontoVenda);
  c.estadoCaixa = QString::fromLatin1(kCaixaLivre);
  const std::vector<ItemVenda> itens = terminal_.tabelaItens().itemsByCod();
  gravarItens(itens);
  etapa(kEtapaItensGravados);

  if (!gravarCabecalho(total)) {
    r.situacao = ResultadoFecharVenda::Situacao::ErroGravacao;
    depoisDaFalha(r);
    return false;
  }

  DispositivoFiscal& fiscal = terminal_.fiscal();
  SatDevice* sat = fiscal.sat();
  if (!sat) {
    d.aviso(QStringLiteral("Erro na venda"), QStringLiteral("A venda foi cancelada e precisará ser realizada novamente"),
            QStringLiteral("Informe ao suporte: ") + fiscal.erro());
    r.situacao = ResultadoFecharVenda::Situacao::NaoGerada;
    depoisDaFalha(r);
    return false;
  }

  SemEspera semEspera;
  Waiter& espera = venda.espera() ? *venda.espera() : static_cast<Waiter&>(semEspera);
  LogSat log(paths.logDir(), terminal_.clock());
  AmbienteCFe ambiente{paths,
                       fiscal.configuracao(),
                       *sat,
                       fiscal.sessao(),
                       terminal_.clock(),
                       espera,
                       janelas().progresso(),
                       d,
                       log,
                       [this](const SatRetorno& v) { janelas().imprimirExtrato(v); }};
  CFeContexto contexto;
  contexto.descontoVenda = c.descontoVenda;
  contexto.trocoVenda = c.trocoVenda;
  contexto.linhaOperador = c.status1[Caixa::kPainelOperador];
  contexto.avulsoVisivel = c.painelNaoCadastrado;
  contexto.documentoDigitado = c.naoCadastrado.documento();
  contexto.nomeDigitado = c.naoCadastrado.nome();
  contexto.cadastradoVisivel = c.painelCliente;
  contexto.clienteCadastrado = c.painelCliente ? c.painelDadosCliente.cod : QString();

  etapa(kEtapaAntesDoEnvio);
  FecharVendaCFe cfe(ambiente);
  r = cfe.FecharVenda(venda.tsVendas(), cod, itens, contexto);
  resultado_ = r;
  if (!r.ok()) {
    depoisDaFalha(r);
    return false;
  }
  etapa(kEtapaEmitida);
  try {
    venda.tsVendas().commit();
  } catch (const std::exception& e) {
    // The device issued the document and the sale cannot be recorded: the
    // pending record stays so that the operator is told which one to check.
    terminal_.dados().erros().captureSilently(QStringLiteral("Erro 0003"), QString::fromUtf8(e.what()));
    d.aviso(QStringLiteral("Erro"), QStringLiteral("Informe o código abaixo ao suporte"), s("ERRO N°: 0003"));
    r.situacao = ResultadoFecharVenda::Situacao::EmitidaSemGravar;
    resultado_ = r;
    depoisDaFalha(r);
    return false;
  }
  removerPendencia(paths);
  desmarcar();
  etapa(kEtapaConfirmada);
  emitida_ = true;
  codVendaEmitida_ = cod;
  venda.encerrarVenda();
  return true;
}

// The document was not issued (or not recorded): nothing of the sale stays in
// the database, and the items are entered again as a new sale, so that the
// table, the list and the totals agree and F can issue it.
void FechamentoVenda::depoisDaFalha(const ResultadoFecharVenda& r) {
  Caixa& c = terminal_.caixa();
  Venda& venda = terminal_.venda();
  const QString cod = c.codVenda;
  try {
    venda.tsVendas().rollback();
  } catch (const std::exception& e) {
    // The sale's records are deleted next in any case.
    terminal_.dados().erros().captureSilently(QStringLiteral("Desfazer venda"), QString::fromUtf8(e.what()));
  }
  if (excluirDadosVenda(cod)) desmarcar();
  (void)r;
  if (terminal_.tabelaItens().count() > 0) {
    reconstruida_ = venda.restauraritens2();
  } else {
    venda.encerrarVenda();
  }
  c.publicar();
}

}  // namespace ventara
