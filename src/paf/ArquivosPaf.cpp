#include "paf/ArquivosPaf.h"

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/Text.h"
#include "paf/AssinaturaEad.h"
#include "paf/Dav.h"
#include "store/RecordDigest.h"
#include "store/firebird/Firebird.h"

#include <QDir>
#include <stdexcept>

namespace ventara {

namespace {
using T = TipoCampoFixo;
CampoPaf N(const char* n, int w, int d = 0) { return {n, T::Numero, w, d}; }
CampoPaf X(const char* n, int w) { return {n, T::Texto, w, 0}; }
CampoPaf D(const char* n) { return {n, T::Data, 8, 0}; }
CampoPaf H(const char* n) { return {n, T::Hora, 6, 0}; }

// The fiscal printer's identification that opens several records.
std::vector<CampoPaf> comEcf(std::vector<CampoPaf> resto, bool comTipoMarca = false) {
  std::vector<CampoPaf> c = {X("NUMERO_FABRICACAO", 20), X("MF_ADICIONAL", 1)};
  if (comTipoMarca) {
    c.push_back(X("TIPO_ECF", 7));
    c.push_back(X("MARCA_ECF", 20));
  }
  c.push_back(X("MODELO_ECF", 20));
  c.insert(c.end(), resto.begin(), resto.end());
  return c;
}
}  // namespace

int RegistroPaf::largura() const {
  int w = int(qstrlen(tipo));
  for (const CampoPaf& c : campos) w += c.largura;
  return w;
}

const std::vector<RegistroPaf>& leiautePaf(LeiautePaf leiaute) {
  static const std::vector<RegistroPaf> p = {
      {"P1", {N("CNPJ", 14), X("IE", 14), X("IM", 14), X("RAZAO_SOCIAL", 50)}},
      {"P2", {N("CNPJ", 14), X("CODIGO", 14), X("DESCRICAO", 50), X("UNIDADE", 6), X("IAT", 1), X("IPPT", 1),
              X("SITUACAO_TRIBUTARIA", 1), N("ALIQUOTA", 4, 2), N("VALOR_UNITARIO", 12, 2)}},
      {"P9", {N("CNPJ", 14), X("IE", 14), N("TOTAL_P2", 6)}},
  };
  static const std::vector<RegistroPaf> e = {
      {"E1", {N("CNPJ", 14), X("IE", 14), X("IM", 14), X("RAZAO_SOCIAL", 50), X("NUMERO_FABRICACAO", 20),
              X("MF_ADICIONAL", 1), X("TIPO_ECF", 7), X("MARCA_ECF", 20), X("MODELO_ECF", 20), D("DATA_ESTOQUE"),
              H("HORA_ESTOQUE")}},
      {"E2", {N("CNPJ", 14), X("CODIGO", 14), X("DESCRICAO", 50), X("UNIDADE", 6), X("MENSURACAO", 1),
              N("QUANTIDADE", 9, 3)}},
      {"E9", {N("CNPJ", 14), X("IE", 14), N("TOTAL_E2", 6)}},
  };
  static const std::vector<RegistroPaf> r = {
      {"R01", comEcf({X("VERSAO_SB", 10), D("DATA_SB"), H("HORA_SB"), N("NUMERO_ECF", 3), N("CNPJ_USUARIO", 14),
                      X("IE_USUARIO", 14), N("CNPJ_SH", 14), X("IE_SH", 14), X("IM_SH", 14), X("NOME_SH", 40),
                      X("NOME_PAF", 40), X("VERSAO_PAF", 10), X("MD5_PAF", 32), D("DATA_INICIAL"), D("DATA_FINAL"),
                      X("VERSAO_ER", 4)},
                     true)},
      {"R02", comEcf({N("NUMERO_USUARIO", 2), N("CRZ", 6), N("COO", 9), N("CRO", 6), D("DATA_MOVIMENTO"),
                      D("DATA_EMISSAO"), H("HORA_EMISSAO"), N("VENDA_BRUTA", 14, 2), X("DESCONTO_ISSQN", 1)})},
      {"R03", comEcf({N("NUMERO_USUARIO", 2), N("CRZ", 6), X("TOTALIZADOR", 7), N("VALOR", 13, 2)})},
      {"R04", comEcf({N("NUMERO_USUARIO", 2), N("CCF", 9), N("COO", 9), D("DATA_INICIO"), N("SUBTOTAL", 14, 2),
                      N("DESCONTO", 13, 2), X("TIPO_DESCONTO", 1), N("ACRESCIMO", 13, 2), X("TIPO_ACRESCIMO", 1),
                      N("VALOR_LIQUIDO", 14, 2), X("CANCELADO", 1), N("CANCELAMENTO_ACRESCIMO", 13, 2),
                      X("ORDEM_DESCONTO_ACRESCIMO", 1), X("NOME_ADQUIRENTE", 40), N("CPF_CNPJ_ADQUIRENTE", 14)})},
      {"R05", comEcf({N("NUMERO_USUARIO", 2), N("COO", 9), N("CCF", 9), N("NUMERO_ITEM", 3), X("CODIGO", 14),
                      X("DESCRICAO", 100), N("QUANTIDADE", 7, 2), X("UNIDADE", 3), N("VALOR_UNITARIO", 8, 2),
                      N("DESCONTO", 8, 2), N("ACRESCIMO", 8, 2), N("VALOR_TOTAL", 14, 2), X("TOTALIZADOR", 7),
                      X("CANCELADO", 1), N("QUANTIDADE_CANCELADA", 7, 2), N("VALOR_CANCELADO", 13, 2),
                      N("CANCELAMENTO_ACRESCIMO", 13, 2), X("IAT", 1), X("IPPT", 1), N("DECIMAIS_QUANTIDADE", 1),
                      N("DECIMAIS_VALOR", 1)})},
      {"R06", comEcf({N("NUMERO_USUARIO", 2), N("COO", 9), N("GNF", 6), N("GRG", 6), N("CDC", 4),
                      X("DENOMINACAO", 2), D("DATA"), H("HORA")})},
      {"R07", comEcf({N("NUMERO_USUARIO", 2), N("COO", 9), N("CCF", 9), N("GNF", 6), X("MEIO_PAGAMENTO", 15),
                      N("VALOR", 13, 2), X("ESTORNO", 1), N("VALOR_ESTORNADO", 13, 2)})},
  };
  static const std::vector<RegistroPaf> d = {
      {"D1", {N("CNPJ", 14), X("IE", 14), X("IM", 14), X("RAZAO_SOCIAL", 50)}},
      {"D2", {N("CNPJ", 14), X("NUMERO_FABRICACAO", 20), X("MF_ADICIONAL", 1), X("TIPO_ECF", 7), X("MARCA_ECF", 20),
              X("MODELO_ECF", 20), N("COO", 9), X("NUMERO_DAV", 13), D("DATA"), X("TITULO", 30), N("VALOR", 8, 2),
              N("COO_DOCUMENTO_FISCAL", 9), N("NUMERO_ECF", 3), X("NOME_CLIENTE", 40), N("CPF_CNPJ_CLIENTE", 14)}},
      {"D3", {X("NUMERO_DAV", 13), D("DATA_INCLUSAO"), N("NUMERO_ITEM", 3), X("CODIGO", 14), X("DESCRICAO", 100),
              N("QUANTIDADE", 7, 2), X("UNIDADE", 3), N("VALOR_UNITARIO", 8, 2), N("DESCONTO", 8, 2),
              N("ACRESCIMO", 8, 2), N("VALOR_TOTAL", 14, 2), X("TOTALIZADOR", 7), X("CANCELADO", 1),
              N("DECIMAIS_QUANTIDADE", 1), N("DECIMAIS_VALOR", 1)}},
      {"D9", {N("CNPJ", 14), X("IE", 14), N("TOTAL_D2", 6), N("TOTAL_D3", 6)}},
  };
  switch (leiaute) {
    case LeiautePaf::Produtos:
      return p;
    case LeiautePaf::Estoque:
      return e;
    case LeiautePaf::MovimentoEcf:
      return r;
    case LeiautePaf::Dav:
      break;
  }
  return d;
}

const RegistroPaf* registroPaf(LeiautePaf leiaute, QStringView tipo) {
  for (const RegistroPaf& r : leiautePaf(leiaute))
    if (tipo == QLatin1String(r.tipo)) return &r;
  return nullptr;
}

QString marcaAlterado(int largura) { return QString(largura, u'?'); }

void EscritorPaf::formatar(QByteArray& out, const RegistroPaf& r, std::span<const ValorCampo> valores) {
  if (valores.size() != r.campos.size())
    throw std::logic_error(std::string("registro ") + r.tipo + ": quantidade de campos errada");
  out += r.tipo;
  for (size_t i = 0; i < valores.size(); ++i)
    acrescentarCampoFixo(out, r.tipo, r.campos[i], valores[i], TextoFixo::QuebrasEmBranco);
}

QString EscritorPaf::formatar(const RegistroPaf& r, std::span<const ValorCampo> valores) {
  QByteArray b;
  formatar(b, r, valores);
  return fromWin1252(b);
}

void EscritorPaf::registro(const RegistroPaf& r, std::span<const ValorCampo> valores) {
  saida_.linhaNoLugar([&](QByteArray& out) { formatar(out, r, valores); });
  ++contagem_[QString::fromLatin1(r.tipo)];
}

void EscritorPaf::registro(const char* tipo, std::initializer_list<ValorCampo> valores) {
  const RegistroPaf* r = registroPaf(leiaute_, QString::fromLatin1(tipo));
  if (!r) throw std::logic_error(std::string("registro desconhecido ") + tipo);
  registro(*r, std::span<const ValorCampo>(valores.begin(), valores.size()));
}

QString prefixoArquivoPaf(ArquivoPaf arquivo) {
  switch (arquivo) {
    case ArquivoPaf::TabelaProdutos:
      return QStringLiteral("PAF_PRODUTOS_");
    case ArquivoPaf::Estoque:
      return QStringLiteral("PAF_ESTOQUE_");
    case ArquivoPaf::EstoqueParcial:
      return QStringLiteral("PAF_ESTOQUE_PARCIAL_");
    case ArquivoPaf::MovimentoEcf:
      return QStringLiteral("PAF_MOVECF_");
    case ArquivoPaf::DavEmitidos:
      break;
  }
  return QStringLiteral("PAF_DAV_");
}

QString nomeArquivoPaf(ArquivoPaf arquivo, const QDateTime& agora) {
  return prefixoArquivoPaf(arquivo) + agora.toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral(".txt");
}

QString digestoEcf(const fb::Row& row) {
  static const QStringList colunas = {
      QStringLiteral("ECF_MODELO"), QStringLiteral("ECF_NFAB"), QStringLiteral("ECF_CX"),
      QStringLiteral("COD_MODELO"), QStringLiteral("CNIEE"),    QStringLiteral("SH_NOME"),
      QStringLiteral("SH_CNPJ"),    QStringLiteral("SH_IE"),    QStringLiteral("VERSAO_PAF"),
      QStringLiteral("DT_ESTOQUE")};
  return md5Digest(ConcatenarCampos(row, colunas));
}

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

struct Empresa {
  QString cnpj, ie, im, nome;
};

Empresa empresa(fb::Transaction& tx) {
  fb::Statement q(tx, S("select first 1 CNPJ, IE, NOME_EMPRESA from TB_SPEDF_EMPRESA order by ID"));
  const auto r = q.first();
  if (!r)
    throw ErroArquivoPaf(S("Faltam os dados da empresa"), S("Cadastre a empresa (TB_SPEDF_EMPRESA)"),
                         S("Arquivo não gerado"));
  return {r->text(S("CNPJ")).trimmed(), r->text(S("IE")).trimmed(), QString(), r->text(S("NOME_EMPRESA")).trimmed()};
}

// Rows of the whole catalogue, for the progress of the product and stock files.
qint64 totalProdutos(fb::Transaction& tx) {
  fb::Statement q(tx, S("select count(*) from TBPRODUTOS"));
  const auto r = q.first();
  return r ? r->integer(S("COUNT")) : 0;
}

class Progresso {
 public:
  Progresso(const ProgressoArquivoPaf& p, qint64 total) : p_(p), total_(total) {}
  void passo() {
    if (!p_ || total_ <= 0) return;
    const int v = int(qMin<qint64>(99, ++feito_ * 100 / total_));
    if (v != ultimo_) p_(ultimo_ = v);
  }
  void fim() {
    if (p_) p_(100);
  }

 private:
  const ProgressoArquivoPaf& p_;
  qint64 total_, feito_ = 0;
  int ultimo_ = -1;
};

void produtos(fb::Transaction& tx, SaidaArquivoPaf& saida, const ProgressoArquivoPaf& progresso) {
  const Empresa emp = empresa(tx);
  EscritorPaf w(saida, LeiautePaf::Produtos);
  w.registro("P1", {emp.cnpj, emp.ie, emp.im, emp.nome});
  Progresso prog(progresso, totalProdutos(tx));
  fb::Statement q(tx, S("select GTIM, DESCRICAO, UND, IAT, IPPT, ST, ALICOTA, PRECO, MD5, ESTOQUE "
                        "from PC_PAF_MERCADORIAS"));
  q.execute();
  while (q.fetch()) {
    prog.passo();
    const fb::Row& r = q.row();
    if (r.decimal(S("ESTOQUE")) < Decimal()) continue;
    const bool valido = r.text(S("MD5")).trimmed() != QLatin1String("1");
    w.registro("P2", {emp.cnpj, r.text(S("GTIM")).trimmed(),
                      valido ? r.text(S("DESCRICAO")).trimmed() : marcaAlterado(50), r.text(S("UND")).trimmed(),
                      r.text(S("IAT")), r.text(S("IPPT")), r.text(S("ST")).trimmed().left(1), r.decimal(S("ALICOTA")),
                      r.decimal(S("PRECO"))});
  }
  w.registro("P9", {emp.cnpj, emp.ie, w.quantidade("P2")});
  prog.fim();
}

// The first printer row for a stock header: its data and whether it is intact.
struct EcfEstoque {
  QString serie, modelo;
  QDateTime dataEstoque;
  bool valido = true;
};

EcfEstoque ecfEstoque(fb::Transaction& tx, const QDateTime& agora) {
  EcfEstoque e;
  fb::Statement q(tx, S("select first 1 * from TB_SPED_ECF order by ID"));
  const auto r = q.first();
  e.dataEstoque = agora;
  if (!r) return e;
  e.serie = r->text(S("ECF_NFAB")).trimmed();
  e.modelo = r->text(S("ECF_MODELO")).trimmed();
  if (!r->isNull(S("DT_ESTOQUE"))) e.dataEstoque = r->timestamp(S("DT_ESTOQUE"));
  e.valido = r->text(S("MD5")).trimmed().compare(digestoEcf(*r), Qt::CaseInsensitive) == 0;
  return e;
}

void cabecalhoEstoque(EscritorPaf& w, const Empresa& emp, const QString& serie, bool valido, const QString& marca,
                      const QString& modelo, const QDateTime& quando) {
  w.registro("E1", {emp.cnpj, emp.ie, emp.im, emp.nome, valido ? serie : marcaAlterado(20), QString(),
                    S("ECF-IF"), marca, modelo, quando.date(), quando.time().toString(S("hhmmss"))});
}

void itemEstoque(EscritorPaf& w, const Empresa& emp, const QString& codigo, const QString& descricao,
                 const QString& und, const Decimal& quantidade, bool valido) {
  const bool negativo = quantidade < Decimal();
  w.registro("E2", {emp.cnpj, codigo, valido ? descricao : marcaAlterado(50), und,
                    negativo ? S("-") : S("+"), negativo ? Decimal() - quantidade : quantidade});
}

void estoque(fb::Transaction& tx, SaidaArquivoPaf& saida, const QDate& data, const QDateTime& agora,
             const ProgressoArquivoPaf& progresso) {
  const Empresa emp = empresa(tx);
  const EcfEstoque ecf = ecfEstoque(tx, agora);
  EscritorPaf w(saida, LeiautePaf::Estoque);
  cabecalhoEstoque(w, emp, ecf.serie, ecf.valido, S("DARUMA"), ecf.modelo, ecf.dataEstoque);
  Progresso prog(progresso, totalProdutos(tx));
  fb::Statement q(tx, S("select COD, BARRAS, DESCRICAO, UND, ESTOQUE, MD5 from PC_ESTOQUES_DATA(:DT)"));
  q.set(S("DT"), data);
  q.execute();
  while (q.fetch()) {
    prog.passo();
    const fb::Row& r = q.row();
    const Decimal e = r.decimal(S("ESTOQUE"));
    if (e < Decimal()) continue;
    QString codigo = r.text(S("BARRAS")).trimmed();
    if (codigo.isEmpty()) codigo = r.text(S("COD")).trimmed();
    itemEstoque(w, emp, codigo, r.text(S("DESCRICAO")).trimmed(), r.text(S("UND")).trimmed(), e,
                r.text(S("MD5")).trimmed() != QLatin1String("1"));
  }
  w.registro("E9", {emp.cnpj, emp.ie, w.quantidade("E2")});
  prog.fim();
}

void estoqueParcial(fb::Transaction& tx, SaidaArquivoPaf& saida, const QDateTime& agora) {
  const Empresa emp = empresa(tx);
  EscritorPaf w(saida, LeiautePaf::Estoque);
  // The partial list names no printer of its own: the fixed identification.
  cabecalhoEstoque(w, emp, S("DR0912BR000000000001"), true, S("DARUMA"), S("FS700 H"), agora);
  fb::Statement q(tx, S("select PRODUTO, BARRAS, DESCRICAO, UND, ESTOQUE from TB_PAT_EST_PARCIAL order by ID"));
  q.execute();
  while (q.fetch()) {
    const fb::Row& r = q.row();
    QString codigo = r.text(S("BARRAS")).trimmed();
    if (codigo.isEmpty()) codigo = r.text(S("PRODUTO")).trimmed();
    itemEstoque(w, emp, codigo, r.text(S("DESCRICAO")).trimmed(), r.text(S("UND")).trimmed(),
                r.decimal(S("ESTOQUE")), true);
  }
  w.registro("E9", {emp.cnpj, emp.ie, w.quantidade("E2")});
}

qint64 inteiro(const QString& t) {
  bool ok = false;
  const qint64 n = somenteDigitos(t).toLongLong(&ok);
  return ok ? n : 0;
}

void davs(fb::Transaction& tx, SaidaArquivoPaf& saida, const QDate& di, const QDate& df,
          const ProgressoArquivoPaf& progresso) {
  const Empresa emp = empresa(tx);
  EscritorPaf w(saida, LeiautePaf::Dav);
  w.registro("D1", {emp.cnpj, emp.ie, emp.im, emp.nome});
  // The headers first (a cursor per DAV for its items would hold two open at once).
  std::vector<fb::Row> cabecalhos;
  {
    fb::Statement q(tx, S("select * from PC_VENDAS_PAF(:DI, :DF) where DOC_TIPO = 'D' order by DATA, COD"));
    q.set(S("DI"), di).set(S("DF"), df);
    q.execute();
    while (q.fetch()) cabecalhos.push_back(q.row());
  }
  fb::Statement cliente(tx, S("select NOME, CPF, CNPJ from TBCLIENTES where COD = :COD"));
  fb::Statement itens(tx, S("select D.*, P.DESCRICAO as DESCRICAO_PRODUTO from PC_VENDASDET_PAF(:DOC) D "
                            "left join TBPRODUTOS P on P.COD = D.PRODUTO"));
  fb::Statement ecf(tx, S("select first 1 ECF_CX from TB_SPED_ECF where ECF_NFAB = :S order by ID"));
  Progresso prog(progresso, qint64(cabecalhos.size()));
  std::vector<std::vector<ValorCampo>> linhasD3;
  for (const fb::Row& c : cabecalhos) {
    prog.passo();
    const QString numero = c.text(S("DAV_NUM")).trimmed();
    const bool valido = c.text(S("MD5")).trimmed().compare(digestoCabecalho(c), Qt::CaseInsensitive) == 0;
    const QString codCliente = c.text(S("CLIENTE")).trimmed();
    QString nome = S("VENDA A CLIENTE NAO CADASTRADO"), doc;
    if (codCliente != QLatin1String("00000001") && !codCliente.isEmpty()) {
      cliente.set(S("COD"), codCliente);
      if (const auto cl = cliente.first()) {
        nome = cl->text(S("NOME")).trimmed();
        doc = cl->text(S("CPF")).trimmed();
        if (somenteDigitos(doc).isEmpty()) doc = cl->text(S("CNPJ")).trimmed();
      }
    }
    const QString serie = c.text(S("ECF")).trimmed();
    qint64 numeroEcf = 0;
    if (!serie.isEmpty()) {
      ecf.set(S("S"), serie);
      if (const auto e = ecf.first()) numeroEcf = inteiro(e->text(S("ECF_CX")));
    }
    QString titulo = c.text(S("DAV_TIPO")).trimmed();
    if (titulo.isEmpty()) titulo = S("ORCAMENTO");
    w.registro("D2", {emp.cnpj, valido ? serie : marcaAlterado(20), QString(), S("ECF-IF"),
                      c.text(S("DAV_ECF_MARCA")).trimmed(), c.text(S("DAV_ECF_MODELO")).trimmed(),
                      inteiro(c.text(S("DAV_ECF_COO"))), numero, c.date(S("DATA")), titulo,
                      c.decimal(S("VALORBRUTO")), qint64(0), numeroEcf, nome, somenteDigitos(doc)});
    itens.set(S("DOC"), c.text(S("COD")).trimmed());
    itens.execute();
    while (itens.fetch()) {
      const fb::Row& i = itens.row();
      const bool itemValido = i.text(S("MD5")).trimmed().compare(digestoItem(i), Qt::CaseInsensitive) == 0;
      const QString alic = i.text(S("ALIC")).trimmed();
      const Decimal q = i.decimal(S("QUANTIDADE"));
      const Decimal total = i.decimal(S("TOTAL"));
      Decimal desconto = i.decimal(S("DESCONTO"));
      if (desconto < Decimal()) desconto = Decimal();
      linhasD3.push_back({numero, i.date(S("DATA")), i.integer(S("ITEN")), i.text(S("PRODUTO")).trimmed(),
                          itemValido ? i.text(S("DESCRICAO_PRODUTO")).trimmed() : marcaAlterado(100), q,
                          i.text(S("UND")).trimmed(), i.decimal(S("PRECO")), desconto, Decimal(),
                          total < Decimal() ? Decimal() : total, alic.left(1),
                          i.text(S("DAV_CANCELADO")).trimmed() == QLatin1String("S") ? S("S") : S("N"), qint64(2),
                          qint64(2)});
    }
  }
  // D3 after every D2, as the layout orders the records.
  const RegistroPaf* d3 = registroPaf(LeiautePaf::Dav, u"D3");
  for (const auto& v : linhasD3) w.registro(*d3, v);
  w.registro("D9", {emp.cnpj, emp.ie, w.quantidade("D2"), w.quantidade("D3")});
  prog.fim();
}

void movimentoEcf(fb::Transaction& tx, SaidaArquivoPaf& saida, const QString& serie, const QDate& di,
                  const QDate& df) {
  const Empresa emp = empresa(tx);
  fb::Statement qe(tx, S("select first 1 * from TB_SPED_ECF where ECF_NFAB = :S order by ID"));
  qe.set(S("S"), serie);
  const auto ecf = qe.first();
  if (!ecf)
    throw ErroArquivoPaf(S("ECF não encontrado"), S("Número de série: %1").arg(serie), S("Arquivo não gerado"));
  const qint64 idEcf = ecf->integer(S("ID"));
  const QString modelo = ecf->text(S("ECF_MODELO")).trimmed();
  const qint64 numeroEcf = inteiro(ecf->text(S("ECF_CX")));
  EscritorPaf w(saida, LeiautePaf::MovimentoEcf);
  w.registro("R01", {serie, QString(), S("ECF-IF"), S("DARUMA"), modelo, QString(), QDate(), QString(), numeroEcf,
                     emp.cnpj, emp.ie, ecf->text(S("SH_CNPJ")).trimmed(), ecf->text(S("SH_IE")).trimmed(), QString(),
                     ecf->text(S("SH_NOME")).trimmed(), S("VENTARA"), ecf->text(S("VERSAO_PAF")).trimmed(), QString(),
                     di, df, QString()});
  // Z reductions and their partial totals.
  struct Reducao {
    qint64 id, crz;
  };
  std::vector<Reducao> reducoes;
  {
    fb::Statement q(tx, S("select ID, CRZ, COO, CRO, DATA, DATAEMISSAO, HORAEMISSAO, VL_BRUTA, PARAMISQN "
                          "from TB_SPED_ECF_RZ where ECF = :E and DATA between :DI and :DF order by DATA, CRZ"));
    q.set(S("E"), idEcf).set(S("DI"), di).set(S("DF"), df);
    q.execute();
    while (q.fetch()) {
      const fb::Row& r = q.row();
      const QDate emissao = r.isNull(S("DATAEMISSAO")) ? r.date(S("DATA")) : r.date(S("DATAEMISSAO"));
      w.registro("R02", {serie, QString(), modelo, qint64(1), r.integer(S("CRZ")), r.integer(S("COO")),
                         r.integer(S("CRO")), r.date(S("DATA")), emissao, r.time(S("HORAEMISSAO")).toString(S("hhmmss")),
                         r.decimal(S("VL_BRUTA")), r.text(S("PARAMISQN")).trimmed() == QLatin1String("S") ? S("S") : S("N")});
      reducoes.push_back({r.integer(S("ID")), r.integer(S("CRZ"))});
    }
  }
  {
    fb::Statement q(tx, S("select TOTPARCIAL, VALOR from TB_PAF_TOTPARCIAIS_RZ where RZ = :RZ order by ID"));
    for (const Reducao& z : reducoes) {
      q.set(S("RZ"), z.id);
      q.execute();
      while (q.fetch())
        w.registro("R03", {serie, QString(), modelo, qint64(1), z.crz, q.row().text(S("TOTPARCIAL")).trimmed(),
                           q.row().decimal(S("VALOR"))});
    }
  }
  // Coupons of the printer in the period, then their items and payments.
  struct Cupom {
    QString cod;
    qint64 coo, ccf;
  };
  std::vector<Cupom> cupons;
  {
    fb::Statement q(tx, S("select V.COD, V.COO, V.CCF, V.DATA, V.VALORBRUTO, V.DESCONTO, V.VALORLIQUIDO, "
                          "V.CANCELADA, V.CLIENTE, C.NOME, C.CPF, C.CNPJ from TBVENDAS V "
                          "left join TBCLIENTES C on C.COD = V.CLIENTE "
                          "where V.ECF = :S and V.DATA between :DI and :DF and coalesce(V.DOC_TIPO, 'V') = 'V' "
                          "order by V.DATA, V.COO"));
    q.set(S("S"), serie).set(S("DI"), di).set(S("DF"), df);
    q.execute();
    while (q.fetch()) {
      const fb::Row& r = q.row();
      const bool identificado = r.text(S("CLIENTE")).trimmed() != QLatin1String("00000001");
      QString doc = identificado ? r.text(S("CPF")).trimmed() : QString();
      if (identificado && somenteDigitos(doc).isEmpty()) doc = r.text(S("CNPJ")).trimmed();
      Decimal desconto = r.decimal(S("DESCONTO"));
      if (desconto < Decimal()) desconto = Decimal();
      const Decimal bruto = r.decimal(S("VALORBRUTO"));
      const Decimal liquido = r.isNull(S("VALORLIQUIDO")) ? bruto - desconto : r.decimal(S("VALORLIQUIDO"));
      const qint64 coo = inteiro(r.text(S("COO"))), ccf = r.integer(S("CCF"));
      w.registro("R04", {serie, QString(), modelo, qint64(1), ccf, coo, r.date(S("DATA")), bruto, desconto,
                         desconto > Decimal() ? S("V") : QString(), Decimal(), QString(), liquido,
                         r.text(S("CANCELADA")).trimmed() == QLatin1String("S") ? S("S") : S("N"), Decimal(), QString(),
                         identificado ? r.text(S("NOME")).trimmed() : QString(), somenteDigitos(doc)});
      cupons.push_back({r.text(S("COD")).trimmed(), coo, ccf});
    }
  }
  {
    fb::Statement q(tx, S("select D.ITEN, D.PRODUTO, P.DESCRICAO, P.TRUNCA_ARREDONDA, P.PRODUCAO, D.QUANTIDADE, "
                          "D.UND, D.PRECO, D.DESCONTO, D.TOTAL, D.ALIC, D.CANCELADA from TBVENDASDET D "
                          "left join TBPRODUTOS P on P.COD = D.PRODUTO where D.VENDA = :V order by D.ITEN, D.ID"));
    for (const Cupom& c : cupons) {
      q.set(S("V"), c.cod);
      q.execute();
      while (q.fetch()) {
        const fb::Row& r = q.row();
        const bool cancelado = r.text(S("CANCELADA")).trimmed() == QLatin1String("S");
        Decimal desconto = r.decimal(S("DESCONTO"));
        if (desconto < Decimal()) desconto = Decimal();
        const Decimal qtd = r.decimal(S("QUANTIDADE"));
        const Decimal total = r.decimal(S("TOTAL"));
        w.registro("R05", {serie, QString(), modelo, qint64(1), c.coo, c.ccf, r.integer(S("ITEN")),
                           r.text(S("PRODUTO")).trimmed(), r.text(S("DESCRICAO")).trimmed(), qtd,
                           r.text(S("UND")).trimmed(), r.decimal(S("PRECO")), desconto, Decimal(), total,
                           r.text(S("ALIC")).trimmed(), cancelado ? S("S") : S("N"), cancelado ? qtd : Decimal(),
                           cancelado ? total : Decimal(), Decimal(),
                           r.text(S("TRUNCA_ARREDONDA")).trimmed() == QLatin1String("T") ? S("T") : S("A"),
                           r.text(S("PRODUCAO")).trimmed() == QLatin1String("S") ? S("P") : S("T"), qint64(2),
                           qint64(2)});
      }
    }
  }
  {
    fb::Statement q(tx, S("select COO, GNF, CRG, CDC, DENOMINACAO, DATA, HORA from TB_PAF_DOCS_ECF "
                          "where ECF = :E and DATA between :DI and :DF order by DATA, COO"));
    q.set(S("E"), idEcf).set(S("DI"), di).set(S("DF"), df);
    q.execute();
    while (q.fetch()) {
      const fb::Row& r = q.row();
      w.registro("R06", {serie, QString(), modelo, qint64(1), r.integer(S("COO")), r.integer(S("GNF")),
                         r.integer(S("CRG")), r.integer(S("CDC")), r.text(S("DENOMINACAO")), r.date(S("DATA")),
                         r.time(S("HORA")).toString(S("hhmmss"))});
    }
  }
  {
    fb::Statement q(tx, S("select FORMA, VALOR, CANCELADA, GNF from TBVENDASPAG where VENDA = :V order by ID"));
    for (const Cupom& c : cupons) {
      q.set(S("V"), c.cod);
      q.execute();
      while (q.fetch()) {
        const fb::Row& r = q.row();
        const bool estorno = r.text(S("CANCELADA")).trimmed() == QLatin1String("S");
        w.registro("R07", {serie, QString(), modelo, qint64(1), c.coo, c.ccf, r.integer(S("GNF")),
                           r.text(S("FORMA")).trimmed(), r.decimal(S("VALOR")), estorno ? S("S") : S("N"),
                           estorno ? r.decimal(S("VALOR")) : Decimal()});
      }
    }
  }
}

}  // namespace

void escreverArquivoPaf(fb::Transaction& tx, SaidaArquivoPaf& saida, const PedidoArquivoPaf& pedido,
                        const QDateTime& agora, const ProgressoArquivoPaf& progresso) {
  switch (pedido.arquivo) {
    case ArquivoPaf::TabelaProdutos:
      produtos(tx, saida, progresso);
      return;
    case ArquivoPaf::Estoque:
      estoque(tx, saida, pedido.data, agora, progresso);
      return;
    case ArquivoPaf::EstoqueParcial:
      estoqueParcial(tx, saida, agora);
      return;
    case ArquivoPaf::MovimentoEcf:
      movimentoEcf(tx, saida, pedido.ecf, pedido.di, pedido.df);
      return;
    case ArquivoPaf::DavEmitidos:
      davs(tx, saida, pedido.di, pedido.df, progresso);
      return;
  }
}

QString gerarArquivoPaf(ContextoVendasPeriodo& ctx, const PedidoArquivoPaf& pedido,
                        const ProgressoArquivoPaf& progresso) {
  Dialogs& dlg = ctx.dialogs;
  const bool periodo = pedido.arquivo == ArquivoPaf::MovimentoEcf || pedido.arquivo == ArquivoPaf::DavEmitidos;
  if (periodo && (!pedido.di.isValid() || !pedido.df.isValid() || pedido.di > pedido.df)) {
    dlg.aviso(S("Período inválido"), S("A data inicial deve ser anterior ou igual à final"), S("Arquivo não gerado"));
    return {};
  }
  if (pedido.arquivo == ArquivoPaf::Estoque && !pedido.data.isValid()) {
    dlg.aviso(S("Data inválida"), S("Informe a data do estoque"), S("Arquivo não gerado"));
    return {};
  }
  if (pedido.arquivo == ArquivoPaf::MovimentoEcf && pedido.ecf.trimmed().isEmpty()) {
    dlg.aviso(S("Escolha o ECF"), S("Nenhum ECF foi escolhido"), S("Arquivo não gerado"));
    return {};
  }
  const QDateTime agora = ctx.clock.now();
  const QString caminho = QDir(ctx.config.pasta).filePath(nomeArquivoPaf(pedido.arquivo, agora));
  QString erroChave;
  const auto assinatura = AssinaturaEad::carregar(ctx.config.chavePrivada, &erroChave);
  if (!assinatura) {
    dlg.aviso(S("Não foi possível assinar o arquivo"), erroChave, S("Arquivo não gerado"));
    return {};
  }
  if (pedido.arquivo == ArquivoPaf::TabelaProdutos || pedido.arquivo == ArquivoPaf::Estoque)
    dobrarSaldoPendente(ctx.db);
  try {
    fb::TxParams leitura;
    leitura.isolation = fb::TxParams::Isolation::Snapshot;
    leitura.readOnly = true;
    fb::Transaction tx(ctx.db, leitura);
    SaidaArquivoPaf saida(caminho, assinatura.get());
    escreverArquivoPaf(tx, saida, pedido, agora, progresso);
    saida.concluir();
    tx.commit();
  } catch (const ErroArquivoPaf& e) {
    dlg.aviso(e.linha1, e.linha2, e.linha3);
    return {};
  } catch (const fb::Error& e) {
    dlg.aviso(S("Erro ao ler os dados do arquivo"), e.message(), S("Arquivo não gerado"));
    return {};
  } catch (const std::exception& e) {
    dlg.aviso(S("Erro ao gerar o arquivo"), QString::fromUtf8(e.what()), S("Arquivo não gerado"));
    return {};
  }
  dlg.aviso(S("Sucesso!"), S("Arquivo gerado e assinado"), QDir::toNativeSeparators(caminho));
  return caminho;
}

void dobrarSaldoPendente(fb::Database& db) {
  try {
    fb::TxParams foto;
    foto.isolation = fb::TxParams::Isolation::Snapshot;
    fb::Transaction tx(db, foto);
    if (!fb::Statement(tx, S("select first 1 1 from TBESTSALDO_PEND")).first()) return;
    fb::Statement(tx, S("execute procedure PC_ESTSALDO_REFAZER")).execute();
    tx.commit();
  } catch (const fb::Error&) {
    // Lines left marked are counted from their movements by the readers.
  }
}

}  // namespace ventara
