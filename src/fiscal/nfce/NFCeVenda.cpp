#include "fiscal/nfce/NFCeVenda.h"

#include "common/Text.h"
#include "fiscal/FiscalSettings.h"
#include "store/firebird/Firebird.h"

namespace ventara::nfce {

namespace {

// One column of the issuer row: a column the row does not have, or cannot be read,
// leaves its field empty.
QString coluna(const fb::Row& r, const char* nome) {
  try {
    return r.text(QLatin1String(nome)).trimmed();
  } catch (const fb::Error&) {
    return {};
  }
}

int inteiro(const QString& s) {
  bool ok = false;
  const int v = s.toInt(&ok);
  return ok ? v : 0;
}

// The IBGE code of a city of Ceará; 0 when not found or on error.
int codigoCidadeCE(fb::Transaction& tx, const QString& cidade) {
  try {
    fb::Statement st(tx, QStringLiteral(
        "select COD_MUN_IBGE from IBGE_MUNICIPIOS where  UPPER(MUNICIPIO) = :MUN AND COD_UF_IBGE = :UF"));
    st.set(QStringLiteral("MUN"), upperCase(cidade.trimmed()));
    st.set(QStringLiteral("UF"), 23);
    if (auto r = st.first()) return int(r->integer(QStringLiteral("COD_MUN_IBGE")));
  } catch (const fb::Error&) {
  }
  return 0;
}

}  // namespace

QString CNPJCredenciadora(fb::Transaction& tx, const QString& adquirente) {
  try {
    fb::Statement st(tx, QStringLiteral("select DESCRICAO, CNPJ from TBCARTOES where upper(DESCRICAO) like :NOME"));
    st.set(QStringLiteral("NOME"), u'%' + upperCase(adquirente.trimmed()) + u'%');
    if (auto r = st.first()) return r->text(QStringLiteral("CNPJ")).trimmed();
  } catch (const fb::Error&) {
  }
  return {};
}

Emitente lerEmitente(fb::Transaction& tx) {
  Emitente e;
  fb::Statement st(tx, QStringLiteral("select * from TB_SPEDF_EMPRESA"));
  auto r = st.first();
  if (!r) return e;
  e.CNPJ = coluna(*r, "CNPJ");
  e.xNome = coluna(*r, "NOME_EMPRESA");
  e.xFant = coluna(*r, "FANTASIA");
  e.IE = coluna(*r, "IE");
  e.xLgr = coluna(*r, "ENDERECO");
  e.nro = coluna(*r, "NUMERO");
  e.xCpl = coluna(*r, "COMPLEMENTO");
  e.xBairro = coluna(*r, "BAIRRO");
  e.cMun = inteiro(coluna(*r, "COD_MUNICIPIO"));
  e.xMun = coluna(*r, "NOME_CIDADE");
  e.UF = coluna(*r, "UF");
  e.CEP = coluna(*r, "CEP");
  e.fone = coluna(*r, "FONE");
  const QString nfe = coluna(*r, "NFE");
  bool ok = false;
  const int n = nfe.toInt(&ok);
  if (ok) e.nfe = n;
  return e;
}

NFCeConfig configDe(const FiscalSettings& s) {
  NFCeConfig c;
  const QStringList amb = FiscalSettings::ambientes();
  const QString ambiente = s.sat.Ambiente >= 0 && s.sat.Ambiente < amb.size() ? amb[s.sat.Ambiente] : QString();
  c.homologacao = ambiente == u"taHomologacao";
  if (c.homologacao) {
    c.idCSC = QStringLiteral("000001");
    c.CSC = cscHomologacao(s);
  } else {
    c.idCSC = s.nfce.IDCSC.trimmed().rightJustified(6, u'0');
    c.CSC = s.nfce.CSC;
  }
  bool ok = false;
  c.serie = s.nfce.Serie.trimmed().toInt(&ok);
  if (!ok) c.serie = 1;
  return c;
}

QString cscHomologacao(const FiscalSettings&) {
  // The fixed ten-digit test CSC of the homologation environment (id 000001); the
  // shop's own CSC is used in production only.
  return QStringLiteral("0123456789");
}

NFCeVenda carregarNFCeVenda(fb::Transaction& tx, const QString& codVenda, const std::vector<ItemVenda>& items,
                            const FiscalSettings& settings, const CFeContexto& contexto) {
  const CFeSale base = loadCFeSale(tx, codVenda, items, settings, contexto);
  NFCeVenda v;
  v.codVenda = codVenda;
  v.config = configDe(settings);
  v.descontoVenda = contexto.descontoVenda;
  v.emitente = lerEmitente(tx);

  // loadCFeSale keeps the rows that are not cancelled, in order: the shares follow them.
  std::size_t i = 0;
  for (const ItemVenda& iv : items) {
    if (iv.cancelado()) continue;
    if (i >= base.itens.size()) break;
    v.itens.push_back({base.itens[i++], iv.DESCRAT});
  }

  fb::Statement st(tx, QStringLiteral(
      "SELECT FORMA, VALOR, SAT_BANDEIRA, SAT_AUTORIZACAO, SAT_ADQUERENTE FROM TBVENDASPAG "
      "WHERE VENDA = :VENDA ORDER BY ID"));
  st.set(QStringLiteral("VENDA"), codVenda);
  for (const fb::Row& r : st.all()) {
    NFCePagamento p;
    p.FORMA = r.text(QStringLiteral("FORMA"));
    p.VALOR = r.decimal(QStringLiteral("VALOR"));
    const QString tPag = CFeBuilder::codigoMeioPagamento(p.FORMA);
    if (tPag == u"03" || tPag == u"04") {
      p.bandeira = r.text(QStringLiteral("SAT_BANDEIRA")).trimmed();
      p.autorizacao = r.text(QStringLiteral("SAT_AUTORIZACAO")).trimmed();
      p.cnpjCredenciadora = CNPJCredenciadora(tx, r.text(QStringLiteral("SAT_ADQUERENTE")));
    }
    v.pagamentos.push_back(p);
  }

  if (base.destinatario) {
    NFCeDestinatario d{base.destinatario->documento, base.destinatario->nome, std::nullopt};
    if (base.entrega && base.entrega->cidade) {
      const int cMun = codigoCidadeCE(tx, *base.entrega->cidade);
      if (cMun > 0)
        d.endereco = EnderecoDestinatario{base.entrega->endereco.value_or(QStringLiteral("Nao Informado")),
                                          base.entrega->bairro.value_or(QStringLiteral("Nao Informado")),
                                          *base.entrega->cidade, cMun};
    }
    v.destinatario = d;
  }
  return v;
}

}  // namespace ventara::nfce
