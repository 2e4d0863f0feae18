// The fiscal menu's files (P, E, R, D layouts) from the small shop: the record
// formats, each file written whole and signed (checked by openssl), the totals
// records recounted here, altered rows marked, and failures that leave no file.
#include "SpedSintegraLoja.h"
#include "ConfereEad.h"

#include "paf/ArquivosPaf.h"
#include "paf/Dav.h"

#include <QProcess>
#include <QRegularExpression>
#include <gmock/gmock.h>

namespace ventara {
namespace {

using namespace test;

QString S(const char* s) { return QString::fromUtf8(s); }
Decimal dec(const char* s) { return *Decimal::parse(QString::fromLatin1(s)); }

// The lines of a file by record type (the EAD line left out), each checked
// against its width in the table.
QMap<QString, QStringList> porTipo(const QStringList& linhas, LeiautePaf leiaute) {
  QMap<QString, QStringList> m;
  for (const QString& l : linhas) {
    if (l.startsWith(QLatin1String("EAD"))) continue;
    const QString tipo = l.startsWith(u'R') ? l.left(3) : l.left(2);
    const RegistroPaf* r = registroPaf(leiaute, tipo);
    EXPECT_NE(r, nullptr) << l.toStdString();
    if (r) {
      EXPECT_EQ(l.size(), r->largura()) << l.toStdString();
    }
    m[tipo] << l;
  }
  return m;
}

TEST(ArquivosPaf, FormatoDosCampos) {
  const RegistroPaf* p2 = registroPaf(LeiautePaf::Produtos, u"P2");
  ASSERT_NE(p2, nullptr);
  EXPECT_EQ(p2->largura(), 105);
  EXPECT_EQ(registroPaf(LeiautePaf::Estoque, u"E2")->largura(), 96);
  EXPECT_EQ(registroPaf(LeiautePaf::Dav, u"D3")->largura(), 2 + 13 + 8 + 3 + 14 + 100 + 7 + 3 + 8 + 8 + 8 + 14 + 7 + 1 + 2);
  const ValorCampo v[] = {S("11.222.333/0001-81"), S("7891234567895"), S("AÇÚCAR CRISTAL ") + QString(60, u'X'),
                          S("KG"), S("A"), S("T"), S("T"), dec("18"), dec("4.5")};
  const QString linha = EscritorPaf::formatar(*p2, v);
  EXPECT_EQ(linha, S("P2") + S("11222333000181") + S("7891234567895 ") + (S("ACUCAR CRISTAL ") + QString(35, u'X')) +
                       S("KG    ") + S("ATT") + S("1800") + S("000000000450"));
  // A number that does not fit stops the file; a negative one too.
  ValorCampo grande[] = {S("11222333000181"), S("1"), S("X"), S("UN"), S("A"), S("T"), S("T"),
                         dec("100"), Decimal()};
  EXPECT_THROW(EscritorPaf::formatar(*p2, grande), ErroArquivoPaf);
  grande[7] = dec("-1");
  EXPECT_THROW(EscritorPaf::formatar(*p2, grande), ErroArquivoPaf);
  // Dates and times.
  const RegistroPaf* e1 = registroPaf(LeiautePaf::Estoque, u"E1");
  const ValorCampo c[] = {S("11222333000181"), S("061234567"), QString(), S("LOJA"), S("BE09"), QString(), S("ECF-IF"),
                          S("DARUMA"), S("FS700"), QDate(2024, 3, 2), S("093005")};
  EXPECT_TRUE(EscritorPaf::formatar(*e1, c).endsWith(S("FS700               20240302093005")));
  EXPECT_EQ(nomeArquivoPaf(ArquivoPaf::DavEmitidos, QDateTime(QDate(2012, 2, 3), QTime(9, 5, 7))),
            S("PAF_DAV_20120203090507.txt"));
}

// The small shop with digests right on its printer, its DAV and its items.
void assinarLinhas(fb::Database& db) {
  fb::Transaction tx(db);
  executar(tx, "update TBVENDAS set DAV_NUM = '0000000001', DAV_TIPO = 'PEDIDO', DAV_ECF_MARCA = 'DARUMA', "
               "DAV_ECF_MODELO = 'FS700', DAV_ECF_COO = '123' where COD = 'D0000001'");
  atualizarDigestoCabecalho(tx, S("D0000001"));
  atualizarDigestoItem(tx, 6);
  fb::Statement q(tx, S("select * from TB_SPED_ECF where ID = 1"));
  const QString md5 = digestoEcf(*q.first());
  fb::Statement(tx, S("update TB_SPED_ECF set MD5 = :M where ID = 1")).set(S("M"), md5).execute();
  tx.commit();
}

struct Casa : CasaDeTeste {
  Casa() { assinarLinhas(*db); }
  QString gerar(ArquivoPaf a) {
    PedidoArquivoPaf p;
    p.arquivo = a;
    p.data = kDia2;
    p.di = kDia1;
    p.df = kDia2;
    p.ecf = S("BE091010100011200001");
    return gerarArquivoPaf(ctx, p);
  }
};

TEST(ArquivosPaf, CadaArquivoEscritoEAssinado) {
  Casa casa;
  struct Caso {
    ArquivoPaf arquivo;
    LeiautePaf leiaute;
  };
  for (const Caso& c : {Caso{ArquivoPaf::TabelaProdutos, LeiautePaf::Produtos}, Caso{ArquivoPaf::Estoque, LeiautePaf::Estoque},
                        Caso{ArquivoPaf::EstoqueParcial, LeiautePaf::Estoque},
                        Caso{ArquivoPaf::MovimentoEcf, LeiautePaf::MovimentoEcf},
                        Caso{ArquivoPaf::DavEmitidos, LeiautePaf::Dav}}) {
    SCOPED_TRACE(prefixoArquivoPaf(c.arquivo).toStdString());
    casa.clock.advance(1000);
    const QString caminho = casa.gerar(c.arquivo);
    ASSERT_FALSE(caminho.isEmpty()) << casa.dialogs.last()->text().toStdString();
    EXPECT_EQ(QFileInfo(caminho).fileName(), nomeArquivoPaf(c.arquivo, casa.clock.now()));
    EXPECT_EQ(casa.dialogs.last()->text(),
              S("Sucesso!|Arquivo gerado e assinado|") + QDir::toNativeSeparators(caminho));
    EXPECT_EQ(verificarComOpenssl(caminho, chavesDeTeste().publica), QLatin1String("Verified OK"));
    const QStringList linhas = linhasArquivo(caminho);
    EXPECT_TRUE(linhas.last().startsWith(QLatin1String("EAD")));
    const auto m = porTipo(linhas, c.leiaute);
    // The totals records recounted.
    if (c.leiaute == LeiautePaf::Produtos) {
      ASSERT_EQ(m.value(S("P9")).size(), 1);
      EXPECT_EQ(m[S("P9")][0].mid(30, 6).toInt(), m.value(S("P2")).size());
      EXPECT_EQ(m.value(S("P2")).size(), 3);
      EXPECT_EQ(m[S("P1")][0], S("P111222333000181061234567                   MERCEARIA SAO JOSE LTDA") + QString(27, u' '));
    } else if (c.leiaute == LeiautePaf::Estoque) {
      ASSERT_EQ(m.value(S("E9")).size(), 1);
      EXPECT_EQ(m[S("E9")][0].mid(30, 6).toInt(), m.value(S("E2")).size());
    } else if (c.leiaute == LeiautePaf::Dav) {
      ASSERT_EQ(m.value(S("D9")).size(), 1);
      EXPECT_EQ(m[S("D9")][0].mid(30, 6).toInt(), m.value(S("D2")).size());
      EXPECT_EQ(m[S("D9")][0].mid(36, 6).toInt(), m.value(S("D3")).size());
      EXPECT_EQ(linhas.indexOf(m[S("D2")].last()) < linhas.indexOf(m[S("D3")].first()), true);
    }
  }
}

TEST(ArquivosPaf, ConteudoDoEstoqueEDosDavs) {
  Casa casa;
  const QStringList estoque = linhasArquivo(casa.gerar(ArquivoPaf::Estoque));
  const auto e = porTipo(estoque, LeiautePaf::Estoque);
  // Stock at the end of 2 March: 50 - 2, 10 - 1 (a cancelled item and a cancelled sale do not count), 5 - 1,5.
  ASSERT_EQ(e.value(S("E2")).size(), 3);
  EXPECT_TRUE(e[S("E2")][0].startsWith(S("E2112223330001817891234567895 ARROZ TIPO 1")));
  EXPECT_TRUE(e[S("E2")][0].endsWith(S("UN    +000048000")));
  EXPECT_TRUE(e[S("E2")][1].endsWith(S("PC    +000009000")));
  EXPECT_TRUE(e[S("E2")][2].startsWith(S("E21122233300018100000003      FEIJAO A GRANEL")));
  EXPECT_TRUE(e[S("E2")][2].endsWith(S("KG    +000003500")));
  // The printer header is intact: its serial, type, brand and model.
  EXPECT_EQ(e[S("E1")][0].mid(94, 68), S("BE091010100011200001 ECF-IF DARUMA") + QString(14, u' ') + S("MP-4000 TH FI       "));

  const auto d = porTipo(linhasArquivo(casa.gerar(ArquivoPaf::DavEmitidos)), LeiautePaf::Dav);
  ASSERT_EQ(d.value(S("D2")).size(), 1);
  const QString d2 = d[S("D2")][0];
  EXPECT_EQ(d2.mid(16, 20), S("BE091010100011200001"));
  EXPECT_EQ(d2.mid(84, 9), S("000000123"));                                 // COO of the DAV
  EXPECT_EQ(d2.mid(93, 13), S("0000000001   "));                           // DAV number
  EXPECT_EQ(d2.mid(106, 8), S("20240301"));
  EXPECT_EQ(d2.mid(114, 30).trimmed(), S("PEDIDO"));
  EXPECT_EQ(d2.mid(144, 8), S("00000700"));
  EXPECT_EQ(d2.mid(164, 40).trimmed(), S("VENDA A CLIENTE NAO CADASTRADO"));
  ASSERT_EQ(d.value(S("D3")).size(), 1);
  EXPECT_EQ(d[S("D3")][0].mid(2, 13 + 8 + 3), S("0000000001   20240301001"));
  EXPECT_EQ(d[S("D3")][0].mid(40, 15), S("FEIJAO A GRANEL"));
}

TEST(ArquivosPaf, LinhasAlteradasMarcadas) {
  Casa casa;
  {
    fb::Transaction tx(*casa.db);
    // Changed outside the program: the stored digests no longer match.
    executar(tx, "update TBVENDASDET set QUANTIDADE = 9 where ID = 6");
    executar(tx, "update TBVENDAS set VALORLIQUIDO = 1 where COD = 'D0000001'");
    executar(tx, "update TB_SPED_ECF set ECF_MODELO = 'OUTRO' where ID = 1");
    tx.commit();
  }
  const auto d = porTipo(linhasArquivo(casa.gerar(ArquivoPaf::DavEmitidos)), LeiautePaf::Dav);
  EXPECT_EQ(d[S("D2")][0].mid(16, 20), QString(20, u'?'));
  EXPECT_EQ(d[S("D3")][0].mid(40, 100), QString(100, u'?'));
  EXPECT_EQ(d[S("D3")][0].mid(140, 7), S("0000900"));  // the data themselves are written as they are
  const auto e = porTipo(linhasArquivo(casa.gerar(ArquivoPaf::Estoque)), LeiautePaf::Estoque);
  EXPECT_EQ(e[S("E1")][0].mid(94, 20), QString(20, u'?'));
}

TEST(ArquivosPaf, MovimentoDoEcf) {
  Casa casa;
  const auto r = porTipo(linhasArquivo(casa.gerar(ArquivoPaf::MovimentoEcf)), LeiautePaf::MovimentoEcf);
  ASSERT_EQ(r.value(S("R01")).size(), 1);
  EXPECT_EQ(r.value(S("R02")).size(), 2);  // the Z readings of 1 and 2 March, not February's
  EXPECT_EQ(r.value(S("R03")).size(), 2);
  EXPECT_EQ(r.value(S("R04")).size(), 2);  // the two coupons (one cancelled), not the DAV
  EXPECT_EQ(r.value(S("R05")).size(), 5);
  EXPECT_TRUE(r[S("R04")][1].contains(S("000000100")));
}

TEST(ArquivosPaf, FalhaNaoDeixaArquivo) {
  {
    Casa casa;
    fb::Transaction tx(*casa.db);
    executar(tx, "delete from TB_SPEDF_EMPRESA");
    tx.commit();
    EXPECT_TRUE(casa.gerar(ArquivoPaf::TabelaProdutos).isEmpty());
    EXPECT_EQ(casa.dialogs.last()->linha1, S("Faltam os dados da empresa"));
    EXPECT_TRUE(casa.arquivos().isEmpty());
  }
  {
    Casa casa;
    casa.ctx.config.chavePrivada = casa.pasta.filePath(S("nao-existe.pem"));
    EXPECT_TRUE(casa.gerar(ArquivoPaf::DavEmitidos).isEmpty());
    EXPECT_EQ(casa.dialogs.last()->linha1, S("Não foi possível assinar o arquivo"));
    EXPECT_TRUE(casa.arquivos().isEmpty());
  }
  {
    Casa casa;
    PedidoArquivoPaf p;
    p.arquivo = ArquivoPaf::MovimentoEcf;
    p.di = kDia1;
    p.df = kDia2;
    p.ecf = S("NAOEXISTE");
    EXPECT_TRUE(gerarArquivoPaf(casa.ctx, p).isEmpty());
    EXPECT_EQ(casa.dialogs.last()->linha1, S("ECF não encontrado"));
    EXPECT_TRUE(casa.arquivos().isEmpty());
  }
}

}  // namespace
}  // namespace ventara
