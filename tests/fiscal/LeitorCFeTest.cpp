// The CF-e reader on outside text: what it takes from a document and what it refuses
// (the whole documents of the device are read back in ExtratoCFeTest).
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "fiscal/EnvioCFe.h"
#include "fiscal/cfe/LeitorCFe.h"

using namespace ventara;

namespace {

// 44 digits, the only length the closing accepts as a key; left(43) gives the one-short case.
const QByteArray kChave = "35260111222333000181590000040190000010000012";

// Wraps an id and an optional body in CFe and infCFe, with no XML declaration.
QByteArray cfe(const QByteArray& id, const QByteArray& corpo = {}) {
  return "<CFe><infCFe Id=\"" + id + "\">" + corpo + "</infCFe></CFe>";
}

}  // namespace

// Surrounding spaces of nCFe are dropped, entities and CDATA come back as plain text, and an item
// without nItem takes its 1-based position, so the second item gets 2 even though the first says
// 3.
TEST(LeitorCFe, TextIsTakenAsWritten) {
  const auto d = lerDocumentoCFe(cfe("CFe" + kChave,
                                     "<ide><nCFe> 000123 </nCFe></ide><emit><xNome>LOJA &amp; CIA &lt;1&gt;</xNome>"
                                     "</emit><det nItem=\"3\"><prod><xProd><![CDATA[CAFÉ <500G>]]></xProd></prod></det>"
                                     "<det><prod><xProd>PÃO</xProd></prod></det>"));
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->chave, kChave);
  EXPECT_EQ(d->nCFe, "000123");
  EXPECT_EQ(d->emitente.xNome, "LOJA & CIA <1>");
  ASSERT_EQ(d->itens.size(), 2);
  EXPECT_EQ(d->itens[0].nItem, 3);
  EXPECT_EQ(d->itens[0].xProd, QStringLiteral("CAFÉ <500G>"));
  EXPECT_EQ(d->itens[1].nItem, 2);  // no number: its place
  EXPECT_EQ(d->itens[1].xProd, QStringLiteral("PÃO"));
}

TEST(LeitorCFe, OutsideTextThatCouldReachFurtherIsRefused) {
  struct Caso {
    const char* nome;
    QByteArray xml;
  };
  // Each case must fail both readers: lerDocumentoCFe with a non-empty error, and lerCamposCFe
  // with an empty key; in "too long" the filler alone is kTamanhoMaximoCFe bytes, so the whole
  // document is over that size.
  const Caso casos[] = {
      {"external DTD", "<!DOCTYPE CFe SYSTEM \"http://127.0.0.1:1/cfe.dtd\">" + cfe("CFe" + kChave)},
      {"external entity",
       "<!DOCTYPE CFe [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" + cfe("CFe" + kChave, "<ide><nCFe>&e;</nCFe></ide>")},
      {"entity expansion", "<!DOCTYPE CFe [<!ENTITY a \"xxxxxxxxxx\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>" +
                               cfe("CFe" + kChave, "<ide><nCFe>&b;</nCFe></ide>")},
      {"too long", cfe("CFe" + kChave, "<infAdic><infCpl>" + QByteArray(kTamanhoMaximoCFe, 'A') + "</infCpl></infAdic>")},
      {"two roots", cfe("CFe" + kChave) + cfe("CFe" + kChave)},
  };
  for (const Caso& c : casos) {
    QString erro;
    EXPECT_FALSE(lerDocumentoCFe(c.xml, &erro).has_value()) << c.nome;
    EXPECT_FALSE(erro.isEmpty()) << c.nome;
    EXPECT_TRUE(lerCamposCFe(c.xml).chave.isEmpty()) << c.nome;
  }
}

TEST(LeitorCFe, TheClosingTakesOnlyAValidKeyAndTheNumber) {
  struct Caso {
    QByteArray xml;
    QString chave, nCFe;
  };
  // A leading "CFe" is stripped and a bare key is accepted; the number is read whether or not the
  // key is valid, as the path-like id still gives "7", but a document cut short yields neither.
  const Caso casos[] = {
      {cfe("CFe" + kChave, "<ide><nCFe>000042</nCFe></ide>"), QString::fromLatin1(kChave), "000042"},
      {cfe(kChave), QString::fromLatin1(kChave), ""},
      // The key names the stored file: anything but 44 digits is not a key.
      {cfe("CFe../../../tmp/x", "<ide><nCFe>7</nCFe></ide>"), "", "7"},
      {cfe("CFe" + kChave.left(43)), "", ""},
      {"<CFe><infCFe Id=\"CFe" + kChave + "\"><ide><nCFe>1</nCFe></ide>", "", ""},  // cut short
      {"", "", ""},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(FecharVendaCFe::chaveCFe(c.xml), c.chave) << c.xml.left(80).constData();
    EXPECT_EQ(FecharVendaCFe::numeroCFe(c.xml), c.nCFe) << c.xml.left(80).constData();
  }
}

TEST(LeitorCFe, StoredFileIsReadAndAMissingOneExplained) {
  QTemporaryDir dir;
  const QString arquivo = dir.filePath(QStringLiteral("AD") + QString::fromLatin1(kChave) + QStringLiteral(".xml"));
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(cfe("CFe" + kChave));
  f.close();
  ASSERT_TRUE(lerDocumentoCFeArquivo(arquivo).has_value());
  QString erro;
  // A missing file fails with an error that names the file asked for.
  EXPECT_FALSE(lerDocumentoCFeArquivo(dir.filePath(QStringLiteral("nada.xml")), &erro).has_value());
  EXPECT_TRUE(erro.contains(QStringLiteral("nada.xml")));
}
