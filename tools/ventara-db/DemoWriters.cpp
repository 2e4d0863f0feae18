#include "DemoWriters.h"

#include "DemoSupport.h"

namespace ventara::demo {

namespace {
const QString S = QStringLiteral("S");
const QString N = QStringLiteral("N");

// "18" for 18.00, "2.5" for 2.50: the rate as the terminal writes it in ALIC.
QString rateText(const Decimal& d) {
  QString t = d.toString(2);
  while (t.contains(u'.') && (t.endsWith(u'0') || t.endsWith(u'.'))) t.chop(1);
  return t;
}
}  // namespace

QString Produto::alic() const {
  switch (tributo) {
    case Tributo::Servico:
      return rateText(icms.isZero() ? Decimal::fromInt(5) : icms) + QStringLiteral("S");
    case Tributo::Substituicao:
      return QStringLiteral("FF");
    case Tributo::Isento:
      return QStringLiteral("II");
    case Tributo::Tributado:
      return icms.isZero() ? QStringLiteral("FF") : rateText(icms);
  }
  return {};
}

Decimal Produto::alicota() const { return icms; }

Decimal Venda::bruto() const {
  Decimal t;
  for (const ItemVenda& i : itens) t += i.total;
  return t;
}

// ---------------------------------------------------------------------------

CodeBook::CodeBook(fb::Transaction& tx) : tx_(tx) {}

qint64& CodeBook::slot(const QString& counter) {
  const QString name = counter.toUpper();
  for (auto& [n, v] : values_)
    if (n == name) return v;
  values_.emplace_back(name, counterValue(tx_, name));
  return values_.back().second;
}

qint64 CodeBook::next(const QString& counter) { return ++slot(counter); }

qint64 CodeBook::current(const QString& counter) const {
  const QString name = counter.toUpper();
  for (const auto& [n, v] : values_)
    if (n == name) return v;
  return counterValue(tx_, name);
}

void CodeBook::save(fb::Transaction& tx) const {
  for (const auto& [n, v] : values_) raiseCounter(tx, n, v);
}

// ---------------------------------------------------------------------------

ProdutoWriter::ProdutoWriter(fb::Transaction& tx)
    : st_(std::make_unique<fb::Statement>(
          tx, QStringLiteral(
                  "insert into TBPRODUTOS (COD, DESCRICAO, BARRAS, REFERENCIA, NUMFAB, GRUPO, APLICACAO, DESCABREV, "
                  "UNIDADE, CUSTO, CUSTOMEDIO, PRECO, ESTOQUE, ESTOQUEMIN, ESTOQUEIDEAL, PROMOCAO, COMISSAO, VALIPROM, "
                  "QUANTPROMO, DESCONTO, PRECOPOM, ICMS, IPI, RELACAO, CUSTO_C, CUSCOMEDIO_C, PRECO_C, MARGEM_C, "
                  "UNIDADE_C, MARGEM, SIT_TRIBUTARIA, USUARIO, COMPOSTO, UND, UNDC, CODESTOQUE, MARCA, CODBALANCA, "
                  "ULT_ATLZ, CURVA, ATIVO, LOCAL, PESAVEL, SERVICO, CFOP, ISSQN, TRUNCA_ARREDONDA, PRODUCAO, PIS, "
                  "CONFINS, NCM, CSON, TRIBUTOS, MATPRIMA, ITEMCONSUMO, IMOBILIZADO, GRADE, CSTPIS, CSTCOFINS) values "
                  "(:COD, :DESCRICAO, :BARRAS, :REFERENCIA, :NUMFAB, :GRUPO, :APLICACAO, :DESCABREV, :UNIDADE, :CUSTO, "
                  ":CUSTO, :PRECO, :ESTOQUE, :ESTOQUEMIN, :ESTOQUEIDEAL, :PROMOCAO, 0, :VALIPROM, 0, 0, :PRECOPOM, "
                  ":ICMS, 0, 1, :CUSTO, :CUSTO, :PRECO_C, :MARGEM_C, :UNIDADE, :MARGEM, :SIT, '000001', 'NAO', :UND, "
                  ":UND, :COD, :MARCA, :CODBALANCA, :ULT_ATLZ, :CURVA, :ATIVO, :LOCAL, :PESAVEL, :SERVICO, :CFOP, "
                  ":ISSQN, 'T', :PRODUCAO, 0, 0, :NCM, :CSON, :TRIBUTOS, 'N', 'N', 'N', :GRADE, '49', '49')"))) {}

ProdutoWriter::~ProdutoWriter() = default;

void ProdutoWriter::write(const Produto& p, const QDateTime& atualizado) {
  fb::Statement& st = *st_;
  const Decimal cem = Decimal::fromInt(100);
  const Decimal margem = p.custo.isZero() ? Decimal() : ((p.preco - p.custo) * cem / p.custo).rounded(2);
  const Decimal precoAtacado = (p.preco * Decimal::fromScaled(95, 2)).truncated(2);
  const Decimal margemAtacado =
      p.custo.isZero() ? Decimal() : ((precoAtacado - p.custo) * cem / p.custo).rounded(2);
  QString sit, cson = QStringLiteral("0102"), cfop = QStringLiteral("5102");
  switch (p.tributo) {
    case Tributo::Tributado: sit = QStringLiteral("000"); break;
    case Tributo::Substituicao:
      sit = QStringLiteral("060");
      cson = QStringLiteral("0500");
      cfop = QStringLiteral("5405");
      break;
    case Tributo::Isento: sit = QStringLiteral("040"); break;
    case Tributo::Servico: sit = QStringLiteral("041"); break;
  }
  st.set(QStringLiteral("COD"), p.cod)
      .set(QStringLiteral("DESCRICAO"), p.descricao)
      .set(QStringLiteral("BARRAS"), p.barras)
      .set(QStringLiteral("REFERENCIA"), p.referencia)
      .set(QStringLiteral("NUMFAB"), p.numfab)
      .set(QStringLiteral("GRUPO"), p.grupo)
      .set(QStringLiteral("APLICACAO"), p.aplicacao)
      .set(QStringLiteral("DESCABREV"), p.descricao.left(30))
      .set(QStringLiteral("UNIDADE"), p.unidade)
      .set(QStringLiteral("CUSTO"), p.custo)
      .set(QStringLiteral("PRECO"), p.preco)
      .set(QStringLiteral("ESTOQUE"), p.estoque)
      .set(QStringLiteral("ESTOQUEMIN"), Decimal::fromInt(p.servico() ? 0 : 5))
      .set(QStringLiteral("ESTOQUEIDEAL"), Decimal::fromInt(p.servico() ? 0 : 50))
      .set(QStringLiteral("PROMOCAO"), p.promocao ? S : N)
      .set(QStringLiteral("PRECO_C"), precoAtacado)
      .set(QStringLiteral("MARGEM_C"), margemAtacado)
      .set(QStringLiteral("MARGEM"), margem)
      .set(QStringLiteral("SIT"), sit)
      .set(QStringLiteral("UND"), p.und)
      .set(QStringLiteral("MARCA"), p.marca)
      .set(QStringLiteral("ULT_ATLZ"), atualizado)
      .set(QStringLiteral("CURVA"), p.curva)
      .set(QStringLiteral("ATIVO"), p.ativo ? S : N)
      .set(QStringLiteral("LOCAL"), p.local)
      .set(QStringLiteral("PESAVEL"), p.pesavel ? S : N)
      .set(QStringLiteral("SERVICO"), p.servico() ? S : N)
      .set(QStringLiteral("CFOP"), cfop)
      .set(QStringLiteral("PRODUCAO"), p.producao ? S : N)
      .set(QStringLiteral("NCM"), p.ncm)
      .set(QStringLiteral("CSON"), cson)
      .set(QStringLiteral("TRIBUTOS"), p.tributos)
      .set(QStringLiteral("GRADE"), p.grade ? S : N);
  if (p.servico()) {
    st.set(QStringLiteral("ICMS"), Decimal()).set(QStringLiteral("ISSQN"), p.icms);
  } else {
    st.set(QStringLiteral("ICMS"), p.icms).set(QStringLiteral("ISSQN"), Decimal());
  }
  if (p.promocao) {
    st.set(QStringLiteral("VALIPROM"), p.valiprom).set(QStringLiteral("PRECOPOM"), p.precoPromo);
  } else {
    st.setNull(QStringLiteral("VALIPROM")).set(QStringLiteral("PRECOPOM"), Decimal());
  }
  if (p.codbalanca.isEmpty()) st.setNull(QStringLiteral("CODBALANCA"));
  else st.set(QStringLiteral("CODBALANCA"), p.codbalanca);
  st.execute();
}

// ---------------------------------------------------------------------------

GradeWriter::GradeWriter(fb::Transaction& tx)
    : st_(std::make_unique<fb::Statement>(
          tx, QStringLiteral("insert into TBPRODGRADE (COD, PRODUTO, DESCRICAO, BARRAS, REFERENCIA, TAMANHO, COR, "
                             "PRECO, ATIVO) values (:COD, :PRODUTO, :DESCRICAO, :BARRAS, :REFERENCIA, :TAMANHO, "
                             ":COR, :PRECO, 'S')"))) {}

GradeWriter::~GradeWriter() = default;

void GradeWriter::write(const GradeItem& g, const Decimal& preco) {
  st_->set(QStringLiteral("COD"), g.cod)
      .set(QStringLiteral("PRODUTO"), g.produto)
      .set(QStringLiteral("DESCRICAO"), g.descricao)
      .set(QStringLiteral("BARRAS"), g.barras)
      .set(QStringLiteral("REFERENCIA"), g.referencia)
      .set(QStringLiteral("TAMANHO"), g.tamanho)
      .set(QStringLiteral("COR"), g.cor)
      .set(QStringLiteral("PRECO"), preco);
  st_->execute();
}

// ---------------------------------------------------------------------------

MovimentoWriter::MovimentoWriter(fb::Transaction& tx)
    : st_(std::make_unique<fb::Statement>(
          tx, QStringLiteral("insert into TBESTOQUESDET (ESTOQUE, PRODUTO, DATA, HORA, CODGRADE, TIPO, QUANT, "
                             "DOCUMENTO, HISTORICO) values (:ESTOQUE, :PRODUTO, :DATA, :HORA, :CODGRADE, :TIPO, "
                             ":QUANT, :DOCUMENTO, :HISTORICO)"))) {}

MovimentoWriter::~MovimentoWriter() = default;

void MovimentoWriter::write(const QString& produto, const QString& codgrade, const QDate& data, const QTime& hora,
                            const QString& tipo, const Decimal& quant, const Decimal& estoque,
                            const QString& historico) {
  fb::Statement& st = *st_;
  st.set(QStringLiteral("ESTOQUE"), estoque)
      .set(QStringLiteral("PRODUTO"), produto)
      .set(QStringLiteral("DATA"), data)
      .set(QStringLiteral("HORA"), hora)
      .set(QStringLiteral("TIPO"), tipo)
      .set(QStringLiteral("QUANT"), quant)
      .set(QStringLiteral("DOCUMENTO"), QStringLiteral("DEMO"))
      .set(QStringLiteral("HISTORICO"), historico);
  if (codgrade.isEmpty()) st.setNull(QStringLiteral("CODGRADE"));
  else st.set(QStringLiteral("CODGRADE"), codgrade);
  st.execute();
}

// ---------------------------------------------------------------------------

VendaWriter::VendaWriter(fb::Transaction& tx, CodeBook& codes, const QString& cnpjEmitente, const QString& serieMfe,
                         const QString& operador)
    : codes_(codes), cnpj_(cnpjEmitente), serie_(serieMfe), operador_(operador) {
  venda_ = std::make_unique<fb::Statement>(
      tx, QStringLiteral(
              "insert into TBVENDAS (COD, DATA, HORA, CLIENTE, VENDEDOR, TIPO, VALORBRUTO, DESCONTO, COMISSAO, "
              "ENTRADA, VALORLIQUIDO, CANCELADA, COMISSAOPAGA, CONTACORRENTE, VENCIDA, CUPON, CAIXA, NOME, DT, "
              "DAV_ECF_MODELO, DAV_ECF_MARCA, DAV_ECF_COO, DOC_TIPO, ECF, COO, MODELO, MD5, CCF, CHAVE_DOC, NUMDOC) "
              "values (:COD, :DATA, :HORA, :CLIENTE, :VENDEDOR, :TIPO, :BRUTO, :DESCONTO, 0, :ENTRADA, :LIQUIDO, "
              "'N', 'N', 'S', 'N', 'MFE', :CAIXA, :NOME, 'S', 'MFE', 'MFE', 'MFE', 'V', :ECF, 'MFE', '59', 'MFE', "
              "'MFE', :CHAVE, :NUMDOC)"));
  item_ = std::make_unique<fb::Statement>(
      tx, QStringLiteral(
              "insert into TBVENDASDET (COD, VENDA, PRODUTO, DATA, PRECO, LIQUIDO, QUANTIDADE, TOTALBRUTO, DESCONTO, "
              "TOTAL, CANCELADA, ITEN, ALICOTA, ALIC, UND, PROMOCAO, HORA, ATACADO, CUSTO, TIPO_DOC, CX, "
              "DAV_CANCELADO, CODGRADE) values (:COD, :VENDA, :PRODUTO, :DATA, :PRECO, :PRECO, :QUANTIDADE, :TOTAL, "
              "0, :TOTAL, 'N', :ITEN, :ALICOTA, :ALIC, :UND, :PROMOCAO, :HORA, 'N', :CUSTO, 'V', :CX, 'N', "
              ":CODGRADE)"));
  pag_ = std::make_unique<fb::Statement>(
      tx, QStringLiteral("insert into TBVENDASPAG (FORMA, DATA, VENDA, COD, VALOR, CX, HORA, CODCAIXA, CANCELADA, "
                         "VENDEDOR, COMISSAO, SAT_IDPAG, SAT_BIN, SAT_AUTORIZACAO, SAT_VALOR, SAT_PARCELAS, "
                         "SAT_BANDEIRA, SAT_ADQUERENTE, SAT_RESP_FISCAL, SAT_PAG_LOCAL) values (:FORMA, :DATA, "
                         ":VENDA, :COD, :VALOR, :CX, :HORA, :CODCAIXA, 'N', :VENDEDOR, 0, :IDPAG, :BIN, :AUT, "
                         ":SATVALOR, :PARCELAS, :BANDEIRA, :ADQ, :RESP, :LOCAL)"));
  log_ = std::make_unique<fb::Statement>(
      tx, QStringLiteral("insert into TBLOGPDV (COD, DATA, HORA, DESCRICAO, USR, AX1, AX2) values (:COD, :DATA, "
                         ":HORA, :DESCRICAO, :USR, :AX1, :AX2)"));
}

VendaWriter::~VendaWriter() = default;

int VendaWriter::write(const Venda& v) {
  const Decimal bruto = v.bruto();
  const Decimal liquido = bruto - v.desconto;
  Decimal entrada;
  QString tipo = QStringLiteral("DINHEIRO");
  for (const Pagamento& p : v.pagamentos) {
    if (p.forma == QLatin1String("DINHEIRO") && p.valor < liquido) entrada += p.valor;
    tipo = p.forma;
  }
  const QTime fim = v.hora.addSecs(30 + 10 * int(v.itens.size()));

  auto log = [&](const QString& texto, const Decimal& ax1, const Decimal& ax2, const QTime& hora) {
    log_->set(QStringLiteral("COD"), QString::number(codes_.next(QStringLiteral("LOGPDV"))).rightJustified(8, u'0'))
        .set(QStringLiteral("DATA"), v.data)
        .set(QStringLiteral("HORA"), hora)
        .set(QStringLiteral("DESCRICAO"), texto)
        .set(QStringLiteral("USR"), operador_)
        .set(QStringLiteral("AX1"), ax1)
        .set(QStringLiteral("AX2"), ax2);
    log_->execute();
  };
  log(QStringLiteral("VENDA INICIADA ") + v.cod, Decimal(), Decimal(), v.hora);

  venda_->set(QStringLiteral("COD"), v.cod)
      .set(QStringLiteral("DATA"), v.data)
      .set(QStringLiteral("HORA"), v.hora)
      .set(QStringLiteral("CLIENTE"), v.cliente)
      .set(QStringLiteral("VENDEDOR"), v.vendedor)
      .set(QStringLiteral("TIPO"), tipo)
      .set(QStringLiteral("BRUTO"), bruto)
      .set(QStringLiteral("DESCONTO"), v.desconto)
      .set(QStringLiteral("ENTRADA"), entrada)
      .set(QStringLiteral("LIQUIDO"), liquido)
      .set(QStringLiteral("CAIXA"), v.caixa)
      .set(QStringLiteral("NOME"), v.nomeCliente)
      .set(QStringLiteral("ECF"), serie_)
      .set(QStringLiteral("CHAVE"), chaveCFe(v.data, cnpj_, serie_, v.numeroCFe, int((qint64(v.numeroCFe) * 104729 + 17) % 1000000)))
      .set(QStringLiteral("NUMDOC"), QString::number(v.numeroCFe % 1000000).rightJustified(6, u'0'));
  venda_->execute();

  int n = 0;
  for (const ItemVenda& i : v.itens) {
    ++n;
    const Produto& p = *i.produto;
    item_->set(QStringLiteral("COD"), QString::number(codes_.next(QStringLiteral("VENDASDET"))))
        .set(QStringLiteral("VENDA"), v.cod)
        .set(QStringLiteral("PRODUTO"), p.cod)
        .set(QStringLiteral("DATA"), v.data)
        .set(QStringLiteral("PRECO"), i.preco)
        .set(QStringLiteral("QUANTIDADE"), i.quantidade)
        .set(QStringLiteral("TOTAL"), i.total)
        .set(QStringLiteral("ITEN"), QString::number(n))
        .set(QStringLiteral("ALICOTA"), p.alicota())
        .set(QStringLiteral("ALIC"), p.alic())
        .set(QStringLiteral("UND"), p.und)
        .set(QStringLiteral("PROMOCAO"), p.promocao ? S : N)
        .set(QStringLiteral("HORA"), fim)
        .set(QStringLiteral("CUSTO"), p.custo)
        .set(QStringLiteral("CX"), v.letra);
    if (i.codgrade.isEmpty()) item_->setNull(QStringLiteral("CODGRADE"));
    else item_->set(QStringLiteral("CODGRADE"), i.codgrade);
    item_->execute();
  }

  static const QString bandeiras[] = {QStringLiteral("VISA"), QStringLiteral("MASTERCARD"), QStringLiteral("ELO")};
  for (const Pagamento& p : v.pagamentos) {
    const qint64 cod = codes_.next(QStringLiteral("FPAG"));
    pag_->set(QStringLiteral("FORMA"), p.forma)
        .set(QStringLiteral("DATA"), v.data)
        .set(QStringLiteral("VENDA"), v.cod)
        .set(QStringLiteral("COD"), QString::number(cod).rightJustified(8, u'0'))
        .set(QStringLiteral("VALOR"), p.valor)
        .set(QStringLiteral("CX"), v.caixa)
        .set(QStringLiteral("HORA"), fim)
        .set(QStringLiteral("CODCAIXA"),
             QString::number(codes_.next(QStringLiteral("CAIXAS"))).rightJustified(8, u'0'))
        .set(QStringLiteral("VENDEDOR"), v.vendedor);
    if (p.forma.startsWith(QLatin1String("CARTAO"))) {
      pag_->set(QStringLiteral("IDPAG"), QString::number(500000 + cod))
          .set(QStringLiteral("BIN"), QStringLiteral("498408"))
          .set(QStringLiteral("AUT"), QString::number(cod * 7919 % 1000000).rightJustified(6, u'0'))
          .set(QStringLiteral("SATVALOR"), p.valor)
          .set(QStringLiteral("PARCELAS"), QStringLiteral("1"))
          .set(QStringLiteral("BANDEIRA"), bandeiras[cod % 3])
          .set(QStringLiteral("ADQ"), cod % 2 ? QStringLiteral("STONE") : QStringLiteral("CIELO"))
          .set(QStringLiteral("RESP"), QString::number(700000 + cod))
          .set(QStringLiteral("LOCAL"), N);
    } else {
      for (const char* c : {"IDPAG", "BIN", "AUT", "SATVALOR", "PARCELAS", "BANDEIRA", "ADQ", "RESP", "LOCAL"})
        pag_->setNull(QString::fromLatin1(c));
    }
    pag_->execute();
  }

  log(QStringLiteral("VENDA FINALIZADA ") + v.cod, bruto, liquido, fim);
  return n;
}

}  // namespace ventara::demo
