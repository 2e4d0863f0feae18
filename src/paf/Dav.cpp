#include "paf/Dav.h"

#include "common/Dialogs.h"
#include "common/Format.h"
#include "store/RecordDigest.h"

namespace ventara {
namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

const char* const kCabecalhoSql = "select * from TBVENDAS where COD = :COD and DOC_TIPO in ('P', 'D')";

}  // namespace

QString docTipo(TipoDocumento tipo) {
  return tipo == TipoDocumento::PreVenda ? QStringLiteral("P") : QStringLiteral("D");
}

// ---------------------------------------------------------------- digests

const QStringList& colunasDigestoCabecalho() {
  static const QStringList c = {
      QStringLiteral("COD"),         QStringLiteral("DATA"),           QStringLiteral("CLIENTE"),
      QStringLiteral("VALORLIQUIDO"), QStringLiteral("CANCELADA"),     QStringLiteral("NOME"),
      QStringLiteral("DAV_NUM"),     QStringLiteral("DAV_STATUS"),     QStringLiteral("DAV_ECF_MODELO"),
      QStringLiteral("DAV_ECF_MARCA"), QStringLiteral("DAV_ECF_COO"),  QStringLiteral("DAV_TIPO"),
      QStringLiteral("DOC_TIPO"),    QStringLiteral("DAV_IMPRESSO"),   QStringLiteral("DOC"),
      QStringLiteral("NUM_CCF"),     QStringLiteral("ECF"),            QStringLiteral("COO"),
      QStringLiteral("MESCLADO")};
  return c;
}

const QStringList& colunasDigestoItem() {
  static const QStringList c = {
      QStringLiteral("COD"),       QStringLiteral("VENDA"),     QStringLiteral("PRODUTO"),
      QStringLiteral("DATA"),      QStringLiteral("PRECO"),     QStringLiteral("LIQUIDO"),
      QStringLiteral("QUANTIDADE"), QStringLiteral("TOTALBRUTO"), QStringLiteral("DESCONTO"),
      QStringLiteral("TOTAL"),     QStringLiteral("CANCELADA"), QStringLiteral("ITEN"),
      QStringLiteral("ALICOTA"),   QStringLiteral("CALCELADO"), QStringLiteral("SITUACAO"),
      QStringLiteral("ALIC"),      QStringLiteral("UND"),       QStringLiteral("PROMOCAO"),
      QStringLiteral("HORA"),      QStringLiteral("EMPRESA"),   QStringLiteral("ATACADO"),
      QStringLiteral("CUSTO"),     QStringLiteral("DAV_ST"),    QStringLiteral("TIPO_DOC"),
      QStringLiteral("VALOR_ALICOTA"), QStringLiteral("CX"),    QStringLiteral("DAV_CANCELADO"),
      QStringLiteral("MESCLADO"),  QStringLiteral("DC_CANCEL")};
  return c;
}

QString digestoCabecalho(const fb::Row& cabecalho) {
  return md5Digest(ConcatenarCampos(cabecalho, colunasDigestoCabecalho()));
}

QString digestoItem(const fb::Row& item) {
  std::vector<fb::Value> valores;
  const QStringList& colunas = colunasDigestoItem();
  for (qsizetype i = 0; i + 1 < colunas.size(); ++i) {
    const int k = item.indexOf(colunas[i]);
    if (k >= 0) valores.push_back(item.at(k));
  }
  const bool cancelado = item.text(QStringLiteral("DAV_CANCELADO")).trimmed() == QLatin1String("S");
  // Empty when not cancelled, which the concatenation writes as "NULL".
  valores.push_back(textValue(cancelado ? QString::fromLatin1(kCancelado) : QString()));
  return md5Digest(ConcatenarCampos(valores));
}

void atualizarDigestoCabecalho(fb::Transaction& tx, const QString& cod) {
  fb::Statement sel(tx, QStringLiteral("select * from TBVENDAS where COD = :COD"));
  const std::optional<fb::Row> r = sel.set(QStringLiteral("COD"), cod).first();
  sel.close();
  if (!r) return;
  fb::Statement(tx, QStringLiteral("update TBVENDAS set MD5 = :MD5 where COD = :COD"))
      .set(QStringLiteral("MD5"), digestoCabecalho(*r))
      .set(QStringLiteral("COD"), cod)
      .execute();
}

void atualizarDigestoItem(fb::Transaction& tx, int64_t id) {
  fb::Statement sel(tx, QStringLiteral("select * from TBVENDASDET where ID = :ID"));
  const std::optional<fb::Row> r = sel.set(QStringLiteral("ID"), id).first();
  sel.close();
  if (!r) return;
  fb::Statement(tx, QStringLiteral("update TBVENDASDET set MD5 = :MD5 where ID = :ID"))
      .set(QStringLiteral("MD5"), digestoItem(*r))
      .set(QStringLiteral("ID"), id)
      .execute();
}

// ---------------------------------------------------------------- rows

bool CabecalhoDocumento::temCliente() const {
  const QString c = cliente.trimmed();
  return !c.isEmpty() && c != QLatin1String(kSemCliente);
}

CabecalhoDocumento CabecalhoDocumento::de(const fb::Row& r) {
  CabecalhoDocumento c;
  c.cod = r.text(QStringLiteral("COD"));
  c.davNum = r.text(QStringLiteral("DAV_NUM")).trimmed();
  c.cliente = r.text(QStringLiteral("CLIENTE")).trimmed();
  c.nome = r.text(QStringLiteral("NOME"));
  c.status = r.text(QStringLiteral("DAV_STATUS"));
  c.docTipo = r.text(QStringLiteral("DOC_TIPO"));
  c.impresso = r.text(QStringLiteral("DAV_IMPRESSO")).trimmed();
  c.vendedor = r.text(QStringLiteral("VENDEDOR")).trimmed();
  c.data = r.date(QStringLiteral("DATA"));
  c.hora = r.time(QStringLiteral("HORA"));
  c.valorBruto = r.decimal(QStringLiteral("VALORBRUTO"));
  c.valorLiquido = r.decimal(QStringLiteral("VALORLIQUIDO"));
  return c;
}

std::optional<CabecalhoDocumento> lerDocumento(fb::Transaction& tx, const QString& cod) {
  fb::Statement st(tx, QString::fromLatin1(kCabecalhoSql));
  const std::optional<fb::Row> r = st.set(QStringLiteral("COD"), cod).first();
  if (!r) return std::nullopt;
  return CabecalhoDocumento::de(*r);
}

namespace {

// The items of the document `cod` with their products' descriptions, in ID
// order; `condicao` (SQL text of this file, never typed input) narrows them.
std::vector<ItemDocumento> itensDoDocumento(fb::Transaction& tx, const QString& cod, const char* condicao) {
  fb::Statement st(tx, QStringLiteral("select d.ID, d.PRODUTO, d.CODGRADE, d.UND, d.QUANTIDADE, d.PRECO, d.LIQUIDO, "
                                      "d.TOTALBRUTO, d.TOTAL, d.DAV_CANCELADO, p.DESCRICAO from TBVENDASDET d "
                                      "left join TBPRODUTOS p on p.COD = trim(d.PRODUTO) where d.VENDA = :VENDA") +
                           QString::fromLatin1(condicao) + QStringLiteral(" order by d.ID"));
  std::vector<ItemDocumento> itens;
  for (const fb::Row& r : st.set(QStringLiteral("VENDA"), cod).all()) {
    ItemDocumento i;
    i.id = r.integer(QStringLiteral("ID"));
    i.produto = r.text(QStringLiteral("PRODUTO")).trimmed();
    i.codGrade = r.text(QStringLiteral("CODGRADE")).trimmed();
    i.und = r.text(QStringLiteral("UND")).trimmed();
    i.quantidade = r.decimal(QStringLiteral("QUANTIDADE"));
    i.preco = r.decimal(QStringLiteral("PRECO"));
    i.liquido = r.decimal(QStringLiteral("LIQUIDO"));
    i.totalBruto = r.decimal(QStringLiteral("TOTALBRUTO"));
    i.total = r.decimal(QStringLiteral("TOTAL"));
    i.davCancelado = r.text(QStringLiteral("DAV_CANCELADO")).trimmed();
    i.descricao = r.text(QStringLiteral("DESCRICAO"));
    itens.push_back(std::move(i));
  }
  return itens;
}

}  // namespace

std::vector<ItemDocumento> lerItens(fb::Transaction& tx, const QString& cod) { return itensDoDocumento(tx, cod, ""); }

std::vector<CabecalhoDocumento> listarPendentes(fb::Transaction& tx, TipoDocumento tipo, const QString& padrao,
                                                const QDate& desde) {
  const bool comData = tipo == TipoDocumento::PreVenda;
  QString sql = QStringLiteral("select * from TBVENDAS where DOC_TIPO = :TIPO and DAV_STATUS = 'P' "
                               "and DAV_NUM like :NUM");
  if (comData) sql += QStringLiteral(" and DATA > :DT");
  sql += QStringLiteral(" order by DAV_NUM, COD");
  fb::Statement st(tx, sql);
  st.set(QStringLiteral("TIPO"), docTipo(tipo)).set(QStringLiteral("NUM"), padrao);
  if (comData) st.set(QStringLiteral("DT"), desde);
  std::vector<CabecalhoDocumento> out;
  for (const fb::Row& r : st.all()) out.push_back(CabecalhoDocumento::de(r));
  return out;
}

// ---------------------------------------------------------------- maintenance

void marcarImpresso(fb::Transaction& tx, const QString& cod, const QString& valor) {
  try {
    fb::Statement up(tx, QStringLiteral("update TBVENDAS set DAV_IMPRESSO = :V where COD = :COD and DOC_TIPO = 'D' "
                                        "and DAV_STATUS = 'P'"));
    up.set(QStringLiteral("V"), valor.left(1)).set(QStringLiteral("COD"), cod).execute();
    if (up.affectedRows() == 0) throw DocumentoIndisponivel(s("Este DAV não está mais pendente"));
    atualizarDigestoCabecalho(tx, cod);
    tx.commitRetaining();
  } catch (const fb::Error& e) {
    tx.rollbackNoThrow();
    if (e.isLockConflict()) throw DocumentoIndisponivel(s("Este DAV está em uso em outro caixa"));
    throw;
  } catch (...) {
    tx.rollbackNoThrow();
    throw;
  }
}

bool cancelarItemDav(fb::Transaction& tx, int64_t itemId, bool abaterDoCabecalho) {
  try {
    fb::Statement sel(tx, QStringLiteral("select d.VENDA, d.TOTALBRUTO, d.DAV_CANCELADO from TBVENDASDET d "
                                         "join TBVENDAS v on v.COD = d.VENDA where d.ID = :ID "
                                         "and v.DOC_TIPO = 'D' and v.DAV_STATUS = 'P'"));
    const std::optional<fb::Row> r = sel.set(QStringLiteral("ID"), itemId).first();
    sel.close();
    if (!r) throw DocumentoIndisponivel(s("Este DAV não está mais pendente"));
    const QString venda = r->text(QStringLiteral("VENDA"));
    const Decimal totalBruto = r->decimal(QStringLiteral("TOTALBRUTO"));
    const bool jaCancelado = r->text(QStringLiteral("DAV_CANCELADO")).trimmed() == QLatin1String("S");
    if (abaterDoCabecalho && jaCancelado) return false;
    fb::Statement(tx, QStringLiteral("update TBVENDASDET set DAV_CANCELADO = 'S' where ID = :ID"))
        .set(QStringLiteral("ID"), itemId)
        .execute();
    atualizarDigestoItem(tx, itemId);
    if (abaterDoCabecalho) {
      fb::Statement(tx, QStringLiteral("update TBVENDAS set VALORBRUTO = coalesce(VALORBRUTO, 0) - :T where COD = :COD"))
          .set(QStringLiteral("T"), totalBruto)
          .set(QStringLiteral("COD"), venda)
          .execute();
      atualizarDigestoCabecalho(tx, venda);
    }
    tx.commitRetaining();
    return true;
  } catch (const fb::Error& e) {
    tx.rollbackNoThrow();
    if (e.isLockConflict()) throw DocumentoIndisponivel(s("Este DAV está em uso em outro caixa"));
    throw;
  } catch (...) {
    tx.rollbackNoThrow();
    throw;
  }
}

// ---------------------------------------------------------------- list windows

ListaDocumentos::ListaDocumentos(fb::Database& db, JanelaDocumentos janela, const Clock& clock)
    : db_(db), janela_(janela), clock_(clock), tx_(db) {}

ListaDocumentos::~ListaDocumentos() { tx_.rollbackNoThrow(); }

TipoDocumento ListaDocumentos::tipo() const {
  return janela_ == JanelaDocumentos::AbrirPrevenda ? TipoDocumento::PreVenda : TipoDocumento::DAV;
}

void ListaDocumentos::abrir() {
  tx_.rollbackNoThrow();
  padrao_ = QString::fromLatin1(kPadraoInicial);
  desde_ = clock_.today().addDays(-5);
  cabecalhos_ = listarPendentes(tx_, tipo(), padrao_, desde_);
  atual_ = cabecalhos_.empty() ? -1 : 0;
  lerItensDoAtual();
  podeAbrir_ = !itens_.empty();
}

void ListaDocumentos::listar() {
  const QString cod = selecionado() ? selecionado()->cod : QString();
  cabecalhos_ = listarPendentes(tx_, tipo(), padrao_, desde_);
  atual_ = cabecalhos_.empty() ? -1 : 0;
  for (int i = 0; i < int(cabecalhos_.size()); ++i)
    if (cabecalhos_[size_t(i)].cod == cod) atual_ = i;
  lerItensDoAtual();
  if (janela_ != JanelaDocumentos::AbrirPrevenda) podeAbrir_ = !itens_.empty();
}

bool ListaDocumentos::procurar(const QString& texto) {
  padrao_ = QStringLiteral("%") + texto.trimmed();
  cabecalhos_ = listarPendentes(tx_, tipo(), padrao_, desde_);
  atual_ = int(cabecalhos_.size()) - 1;
  lerItensDoAtual();
  if (janela_ != JanelaDocumentos::AbrirPrevenda) podeAbrir_ = !itens_.empty();
  return !cabecalhos_.empty();
}

void ListaDocumentos::definirDesde(const QDate& desde) {
  desde_ = desde;
  listar();
  podeAbrir_ = !itens_.empty();
}

void ListaDocumentos::setAtual(int linha) {
  if (linha < 0 || linha >= int(cabecalhos_.size()) || linha == atual_) return;
  atual_ = linha;
  lerItensDoAtual();
  if (janela_ != JanelaDocumentos::AbrirPrevenda) podeAbrir_ = !itens_.empty();
}

const CabecalhoDocumento* ListaDocumentos::selecionado() const {
  return atual_ >= 0 && atual_ < int(cabecalhos_.size()) ? &cabecalhos_[size_t(atual_)] : nullptr;
}

void ListaDocumentos::lerItensDoAtual() {
  itens_ = selecionado() ? lerItens(tx_, selecionado()->cod) : std::vector<ItemDocumento>();
  itemAtual_ = itens_.empty() ? -1 : 0;
}

bool ListaDocumentos::podeAlterar() const {
  if (janela_ == JanelaDocumentos::ListarDAV) return true;
  if (janela_ != JanelaDocumentos::AbrirDAV) return false;
  const CabecalhoDocumento* c = selecionado();
  return c && c->impresso != QLatin1String("S");
}

std::optional<ReportDefinition> ListaDocumentos::imprimir(Dialogs& dialogs, const QString& caixa) {
  const CabecalhoDocumento* c = selecionado();
  if (!c || !podeAlterar()) return std::nullopt;
  const bool captura = janela_ == JanelaDocumentos::AbrirDAV;
  const bool sim = captura ? dialogs.pergunta(s("Imprimir o DAV?"), s("Depois de impresso, não poderá ser alterado"))
                           : dialogs.pergunta(s("Imprimir o DAV?"));
  if (!sim) return std::nullopt;
  const QString cod = c->cod;
  std::optional<DadosImpressaoDav> dados = lerImpressaoDav(tx_, cod, caixa);
  if (!dados) return std::nullopt;
  try {
    marcarImpresso(tx_, cod, captura ? QStringLiteral("S") : QStringLiteral("N"));
  } catch (const DocumentoIndisponivel&) {
    listar();
    throw;
  }
  dados->cabecalho.impresso = captura ? QStringLiteral("S") : QStringLiteral("N");
  listar();
  return relatorioDav(*dados);
}

bool ListaDocumentos::excluirItem() {
  const CabecalhoDocumento* c = selecionado();
  if (!c || !podeAlterar() || itemAtual_ < 0 || itemAtual_ >= int(itens_.size())) return false;
  const bool lista = janela_ == JanelaDocumentos::ListarDAV;
  const ItemDocumento& item = itens_[size_t(itemAtual_)];
  if (lista && item.cancelado()) return false;
  const int linha = itemAtual_;
  bool mudou = false;
  try {
    mudou = cancelarItemDav(tx_, item.id, lista);
  } catch (const DocumentoIndisponivel&) {
    listar();
    throw;
  }
  if (lista) {
    listar();
  } else {
    lerItensDoAtual();
  }
  if (linha < int(itens_.size())) itemAtual_ = linha;
  return mudou;
}

// ---------------------------------------------------------------- printed DAV

std::optional<DadosImpressaoDav> lerImpressaoDav(fb::Transaction& tx, const QString& cod, const QString& caixa) {
  fb::Statement cab(tx, QStringLiteral("select * from TBVENDAS where COD = :COD"));
  const std::optional<fb::Row> r = cab.set(QStringLiteral("COD"), cod).first();
  cab.close();
  if (!r) return std::nullopt;
  DadosImpressaoDav d;
  d.cabecalho = CabecalhoDocumento::de(*r);
  {
    fb::Statement cli(tx, QStringLiteral("select NOME, ENDERECO from TBCLIENTES where COD = :COD"));
    if (auto c = cli.set(QStringLiteral("COD"), d.cabecalho.cliente).first()) {
      d.nomeCliente = c->text(QStringLiteral("NOME"));
      d.enderecoCliente = c->text(QStringLiteral("ENDERECO"));
    }
  }
  {
    fb::Statement ven(tx, QStringLiteral("select NOME from TBVENDEDORES where COD = :COD"));
    if (auto v = ven.set(QStringLiteral("COD"), d.cabecalho.vendedor).first()) d.nomeVendedor = v->text(QStringLiteral("NOME"));
  }
  // The report's item condition: an item whose flag holds no value is left out too.
  d.itens = itensDoDocumento(tx, cod, " and d.DAV_CANCELADO <> 'S'");
  try {
    const OptionsRow op = loadTerminalOptions(tx, caixa);
    if (op.exists()) {
      d.opcoesLidas = true;
      d.loja = op.text(QStringLiteral("LOJA")).trimmed();
      d.cab1 = op.text(QStringLiteral("CAB1")).trimmed();
      d.cab2 = op.text(QStringLiteral("CAB2")).trimmed();
      d.portaNaoFiscal = op.text(QStringLiteral("PORTANAOFISCAL")).trimmed();
      d.flutuante = op.text(QStringLiteral("FLUTUANTE")).trimmed();
      if (op.row()->indexOf(QStringLiteral("FOLHA")) >= 0 && !op.row()->isNull(QStringLiteral("FOLHA")))
        d.folha = op.decimal(QStringLiteral("FOLHA"));
    }
  } catch (const fb::Error&) {
    d.opcoesLidas = false;  // printed with the standard page
  }
  return d;
}

namespace {

QFont fonte(int pt, bool negrito = false) {
  QFont f = ReportDefinition::defaultFont();
  f.setPointSize(pt);
  f.setBold(negrito);
  return f;
}

QVariant dec(Decimal d) { return QVariant::fromValue(d); }

}  // namespace

ReportDefinition relatorioDav(const DadosImpressaoDav& dados) {
  const CabecalhoDocumento& c = dados.cabecalho;
  ReportDefinition d;
  d.name = QStringLiteral("DAV ") + c.davNum;
  // Page settings: the half page (140 mm) unless FOLHA says otherwise or the
  // non-fiscal port is "SIMX"; the standard page when the options are unknown.
  double altura = 297, margemInferior = 167;
  if (dados.opcoesLidas && dados.folha && *dados.folha == Decimal::fromInt(140) &&
      dados.portaNaoFiscal.trimmed() != QLatin1String("SIMX")) {
    altura = 140;
    margemInferior = 10;
  }
  d.pageSize = ReportDefinition::customSize(210, altura);
  d.margins = QMarginsF(10, 7, 10, margemInferior);
  d.zebra = false;
  const QFont titulo = fonte(10, true), cab = fonte(8, true), texto = fonte(8);
  const double w = 190;

  ReportBand& t = d.title;
  double y = 0;
  const auto linha = [&](const QString& txt, const QFont& f, Qt::Alignment a = Qt::AlignHCenter | Qt::AlignVCenter) {
    t.text(QRectF(0, y, w, 4.5), txt, a, f);
    y += 4.5;
  };
  linha(s("DOCUMENTO AUXILIAR DE VENDA - ORÇAMENTO"), titulo);
  linha(s("NÃO COMPROVA PAGAMENTO"), cab);
  linha(s("NÃO É VÁLIDO COMO RECIBO E COMO GARANTIA DE MERCADORIA"), cab);
  linha(s("N Ã O   É   D O C U M E N T O   F I S C A L "), cab);
  linha(dados.loja, cab);
  linha(dados.cab1, texto);
  linha(dados.cab2, texto);
  y += 1;
  t.line(QPointF(0, y), QPointF(w, y));
  y += 1;
  const Qt::Alignment esq = Qt::AlignLeft | Qt::AlignVCenter;
  linha(s("Num. Doc: ") + c.davNum, cab, esq);
  linha(s("NOME: ") + c.cliente + u' ' + dados.nomeCliente, texto, esq);
  linha(s("END.:") + dados.enderecoCliente, texto, esq);
  linha(s("CPF/CNPJ: ") + c.cliente, texto, esq);
  linha(s("Num. Doc. Fiscal: ____________"), texto, esq);
  t.height = y + 1;

  d.columns = {ReportColumn(QStringLiteral("PRODUTO"), 26), ReportColumn(QStringLiteral("DESCRICAO"), 82),
               ReportColumn(QStringLiteral("QNT"), 18, Qt::AlignRight, QStringLiteral("0.00")),
               ReportColumn(QStringLiteral("UND"), 12),
               ReportColumn(QStringLiteral("VALOR"), 24, Qt::AlignRight, QStringLiteral("0.00")),
               ReportColumn(QStringLiteral("TOTAL"), 28, Qt::AlignRight, QStringLiteral("0.00"))};
  for (const ItemDocumento& i : dados.itens)
    d.rows << QVariantList{i.produto, i.descricao, dec(i.quantidade), i.und, dec(i.preco), dec(i.total)};

  ReportBand& soma = d.summary;
  soma.line(QPointF(0, 0.5), QPointF(w, 0.5));
  soma.text(QRectF(0, 1, 40, 5), s("Valor total:"), esq, cab);
  soma.text(QRectF(40, 1, 50, 5), s("R$ ") + formatFloat(u"0.00", c.valorBruto), esq, cab);
  soma.text(QRectF(100, 1, 45, 5), s("DATA: ") + c.data.toString(QStringLiteral("dd/MM/yyyy")), esq, texto);
  soma.text(QRectF(145, 1, 45, 5), s("HORA: ") + c.hora.toString(QStringLiteral("hh:mm:ss")), esq, texto);
  soma.height = 7;

  ReportBand fecho;
  fecho.text(QRectF(0, 0, w, 4), s("Até aqui, nos ajudou o senhor!"), Qt::AlignHCenter | Qt::AlignVCenter, texto);
  fecho.text(QRectF(0, 4, 120, 4), s("VENDEDOR: ") + dados.nomeVendedor, esq, texto);
  fecho.text(QRectF(150, 4, 20, 4), s("PAG.: {PAGE}"), Qt::AlignRight | Qt::AlignVCenter, texto);
  fecho.text(QRectF(170, 4, 20, 4), s("DE {PAGES}"), Qt::AlignRight | Qt::AlignVCenter, texto);
  fecho.text(QRectF(0, 8, w, 4), s("É vedada a autenticação deste documento"), Qt::AlignHCenter | Qt::AlignVCenter,
             texto);
  fecho.height = 12;
  if (dados.flutuante == QLatin1String("S")) {
    for (ReportElement e : fecho.elements) {
      e.rect.translate(0, soma.height);
      soma.elements << e;
    }
    soma.height += fecho.height;
  } else {
    d.summaryAtBottom = true;
    d.pageFooter = fecho;
  }
  return d;
}

}  // namespace ventara
