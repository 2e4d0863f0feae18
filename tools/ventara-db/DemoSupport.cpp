#include "DemoSupport.h"

#include "common/Documents.h"
#include "store/Schema.h"

#include <QFile>

namespace ventara::demo {

uint64_t Rng::next() {
  uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int64_t Rng::range(int64_t lo, int64_t hi) {
  if (hi <= lo) return lo;
  const uint64_t span = uint64_t(hi - lo) + 1;
  return lo + int64_t(next() % span);
}

QString ean13(const QString& twelveDigits) {
  int sum = 0;
  // Weights 3,1,3,... from the rightmost data digit.
  for (int i = 0; i < 12; ++i) {
    const int d = twelveDigits.at(11 - i).digitValue();
    sum += (i % 2 == 0) ? d * 3 : d;
  }
  const int check = (10 - sum % 10) % 10;
  return twelveDigits + QString::number(check);
}

namespace {
QString randomDigits(Rng& rng, int n) {
  QString s;
  s.reserve(n);
  for (int i = 0; i < n; ++i) s += QChar(u'0' + int(rng.range(0, 9)));
  return s;
}

int mod11Digit(const QString& digits, int maxWeight) {
  int sum = 0, w = 2;
  for (qsizetype i = digits.size() - 1; i >= 0; --i) {
    sum += digits.at(i).digitValue() * w;
    w = w == maxWeight ? 2 : w + 1;
  }
  const int r = 11 - sum % 11;
  return r >= 10 ? 0 : r;
}
}  // namespace

QString randomCpf(Rng& rng) {
  QString base;
  do base = randomDigits(rng, 9);
  while (digitosRepetidos(base));
  return base + digitosCPF(base);
}

QString randomCnpj(Rng& rng) {
  QString base;
  do base = randomDigits(rng, 8);
  while (digitosRepetidos(base));
  base += QStringLiteral("0001");
  return base + digitosCNPJ(base);
}

QString inscricaoCeara(const QString& eightDigits) {
  return eightDigits + QString::number(mod11Digit(eightDigits, 9));
}

QString chaveCFe(const QDate& data, const QString& cnpj, const QString& serie, int numero, int codigo) {
  QString k = QStringLiteral("23") + data.toString(QStringLiteral("yyMM")) + cnpj.rightJustified(14, u'0') +
              QStringLiteral("59") + serie.rightJustified(9, u'0').right(9) +
              QString::number(numero % 1000000).rightJustified(6, u'0') +
              QString::number(codigo % 1000000).rightJustified(6, u'0');
  return k + QString::number(mod11Digit(k, 9));
}

QString resourceText(const QString& name) {
  QFile f(QStringLiteral(":/demo/") + name);
  if (!f.open(QIODevice::ReadOnly)) throw fb::Error(QStringLiteral("Recurso da demonstração ausente: %1").arg(name));
  return QString::fromUtf8(f.readAll());
}

std::vector<QStringList> csvResource(const QString& name) {
  std::vector<QStringList> rows;
  const QStringList lines = resourceText(name).split(u'\n');
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    if (line.isEmpty()) continue;
    rows.push_back(line.split(u';'));
  }
  return rows;
}

void runSqlResource(fb::Transaction& tx, const QString& name) {
  for (const QString& sql : splitSqlScript(resourceText(name))) tx.executeImmediate(sql);
}

QHash<QString, Decimal> tributosPorNcm() {
  QHash<QString, Decimal> m;
  for (const QStringList& r : csvResource(QStringLiteral("ncm.csv"))) {
    if (r.size() < 6) continue;
    m.insert(r[0], Decimal::parse(r[2]).value_or(Decimal()) + Decimal::parse(r[4]).value_or(Decimal()) +
                       Decimal::parse(r[5]).value_or(Decimal()));
  }
  return m;
}

qint64 counterValue(fb::Transaction& tx, const QString& name) {
  fb::Statement st(tx, QStringLiteral("select COD from TBCODIGOS2 where TABELA = :T"));
  st.set(QStringLiteral("T"), name.toUpper());
  auto r = st.first();
  return r ? r->integer(QStringLiteral("COD")) : 0;
}

void raiseCounter(fb::Transaction& tx, const QString& name, qint64 value) {
  fb::Statement up(tx, QStringLiteral("update TBCODIGOS2 set COD = :C where TABELA = :T and (COD is null or COD < :C)"));
  up.set(QStringLiteral("T"), name.toUpper()).set(QStringLiteral("C"), QString::number(value));
  up.execute();
  if (up.affectedRows() > 0) return;
  fb::Statement ins(tx, QStringLiteral("insert into TBCODIGOS2 (TABELA, COD) select cast(:T as varchar(20)), "
                                       "cast(:C as integer) from RDB$DATABASE where not exists "
                                       "(select 1 from TBCODIGOS2 where TABELA = :T)"));
  ins.set(QStringLiteral("T"), name.toUpper()).set(QStringLiteral("C"), QString::number(value));
  ins.execute();
}

bool addTerminal(fb::Transaction& tx, const QString& caixa, const QString& letra) {
  {
    fb::Statement q(tx, QStringLiteral("select 1 from TBOPCOES where CAIXA = :CAIXA"));
    q.set(QStringLiteral("CAIXA"), caixa);
    if (q.first()) return false;
  }
  // Column, value (SQL literal; :CAIXA, :CX and :DESCRICAO are parameters).
  static const char* const opcoes[][2] = {
      {"CAIXA", ":CAIXA"},
      {"CX", ":CX"},
      {"DESCRICAO", ":DESCRICAO"},
      {"LOJA", "'MERCADINHO VENTARA'"},
      {"CAB1", "'MERCADINHO VENTARA LTDA'"},
      {"CAB2", "'AV. BEZERRA DE MENEZES, 1500 - SAO GERARDO'"},
      {"CAB3", "'FORTALEZA - CE  (85) 3212-3456'"},
      {"CAB4", "'CNPJ 11.222.333/0001-81'"},
      {"RDP1", "'OBRIGADO PELA PREFERENCIA'"},
      {"RDP2", "'VOLTE SEMPRE!'"},
      {"FISCAL", "'N'"},
      {"NAOFISCAL", "'N'"},
      {"LEITORFIXO", "'N'"},
      {"PORTALIETOR", "'COM2'"},
      {"IMPGRAFICA", "'N'"},
      {"SIMILTANEA", "'N'"},
      {"TIPOCREDIARIO", "'CREDIARIO'"},
      {"IMPRIMEVENDA", "'N'"},
      {"BALANCA", "'N'"},
      {"PORTA", "'COM1'"},
      {"MODELO", "'TOLEDO'"},
      {"LINHAS", "48"},
      {"TM", "0"},
      {"RCARGA", "'N'"},
      {"FOLHA", "0"},
      {"FLUTUANTE", "'N'"},
      {"CADCHEQUE", "'N'"},
      {"ATACADO", "'N'"},
      {"PERGUNTARECIBO", "'NAO'"},
      {"TRUCAR", "'S'"},
      {"OFF", "'N'"},
      {"ORCAMENTO", "'S'"},
      {"PERMITIR", "'S'"},
      {"EXCLUIRITEN", "'S'"},
      {"PONTOSERVICO", "'N'"},
      {"PESAR_AUTOMATICO", "'N'"},
      {"LERORC_CONF_QTD", "'N'"},
      {"PORTA_IMP_BARRAS", "'LPT1'"},
      {"MODELO_COD_BARRAS", "1"},
      {"EXCUIR_ORCAMENTO", "30"},
      {"CLIENTE_AVULSO_ORCAMENTO", "'S'"},
      {"PADRAO_ORCAMENTO", "'N'"},
      {"VERIFICAR_ESTOQUE", "'S'"},
      {"MODO_CARACTER", "'N'"},
      {"ZEBRADO", "'S'"},
      {"ECF_PAPEL", "'N'"},
      {"SOLICITACAO", "0"},
      {"PAF", "'N'"},
      {"EMAIL_RECIBO", "'N'"},
      {"SALVAR_RECIBO", "'N'"},
      {"TEMPERATURA", "0"},
      {"COR_LISTAITENS", "15794175"},
  };
  QStringList cols, vals;
  for (const auto& c : opcoes) {
    cols << QString::fromLatin1(c[0]);
    vals << QString::fromLatin1(c[1]);
  }
  fb::Statement op(tx, QStringLiteral("insert into TBOPCOES (%1) values (%2)")
                           .arg(cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", "))));
  op.set(QStringLiteral("CAIXA"), caixa)
      .set(QStringLiteral("CX"), letra)
      .set(QStringLiteral("DESCRICAO"), QStringLiteral("CAIXA %1").arg(caixa));
  op.execute();

  // The payment forms the payment window looks up by description, plus the
  // card forms (which need no row but are listed on the fiscal reports).
  struct Forma {
    const char* descricao;
    int trocoMaximo;
    const char* tef;
  };
  static const Forma formas[] = {{"DINHEIRO", 9999, "N"},      {"CARTAO CREDITO", 0, "S"}, {"CARTAO DEBITO", 0, "S"},
                                 {"CHEQUE", 50, "N"},          {"CREDIARIO", 0, "N"},      {"TROCA", 0, "N"}};
  fb::Statement fin(tx, QStringLiteral("insert into TBFINALIZADORA (COD, DESCRICAO, TROCOMAXIMO, POSICAOECF, TEF, "
                                       "POSICAO, CAIXA) values (:COD, :DESCRICAO, :TROCO, :POS, :TEF, :POSICAO, :CAIXA)"));
  int pos = 0;
  for (const Forma& f : formas) {
    ++pos;
    fin.set(QStringLiteral("COD"), (caixa.right(2).rightJustified(2, u'0') + QString::number(pos).rightJustified(6, u'0')))
        .set(QStringLiteral("DESCRICAO"), QString::fromLatin1(f.descricao))
        .set(QStringLiteral("TROCO"), Decimal::fromInt(f.trocoMaximo))
        .set(QStringLiteral("POS"), Decimal::fromInt(pos))
        .set(QStringLiteral("TEF"), QString::fromLatin1(f.tef))
        .set(QStringLiteral("POSICAO"), QString::number(pos).rightJustified(2, u'0'))
        .set(QStringLiteral("CAIXA"), caixa);
    fin.execute();
  }
  return true;
}

qint64 maxCode(fb::Transaction& tx, const QString& table, const QString& column) {
  // Table and column names come from this program, never from outside input.
  fb::Statement st(tx, QStringLiteral("select max(%2) as M from %1 where %2 similar to '[0-9]{8}'").arg(table, column));
  auto r = st.first();
  return r ? r->text(QStringLiteral("M")).toLongLong() : 0;
}

}  // namespace ventara::demo
