/*
 * Builds a sample NFC-e sale, reads produced XML into a small tree for field lookups, and checks
 * notes with xmllint and xmlsec1 run as separate processes. pastaTeste gives one temporary folder
 * for the whole test process. pastaCertificados generates the certificates there on its first
 * call, and certificadoTeste, conferirComXmlsec1 and Simulador then reuse them. Simulador starts
 * sefaz-sim with those certificates, reads its port from the first output line, and config points
 * the transport at it.
 */
#pragma once
// The sample NFC-e pieces the NFC-e tests share, and the checks by the tools outside
// the program (xmllint, xmlsec1) that every note the tests make goes through.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QXmlStreamReader>
#include <memory>
#include <vector>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "fiscal/nfce/AssinaturaNFCe.h"
#include "fiscal/nfce/NFCeBuilder.h"
#include "fiscal/nfce/TransporteNFCe.h"
#include "fiscal/nfce/ValidacaoNFCe.h"
#include "fiscal/CFeAmostra.h"

namespace ventara::test {

// Items get product codes 00000101, 00000102 and so on; the single cash payment is the sum of
// price times quantity, so it matches the item total for any item count.
inline nfce::NFCeVenda vendaNFCe(int itens = 1) {
  nfce::NFCeVenda v;
  v.codVenda = QStringLiteral("000123");
  v.config.homologacao = true;
  v.config.idCSC = QStringLiteral("000001");
  v.config.CSC = QStringLiteral("0123456789");
  v.config.serie = 1;
  v.config.verProc = QStringLiteral("Ventara 0.1.0");
  nfce::Emitente& e = v.emitente;
  e.CNPJ = QStringLiteral("11222333000181");
  e.xNome = QStringLiteral("MERCADINHO VENTARA LTDA");
  e.xFant = QStringLiteral("MERCADINHO VENTARA");
  e.IE = QStringLiteral("061234567");
  e.xLgr = QStringLiteral("AV. BEZERRA DE MENEZES");
  e.nro = QStringLiteral("1500");
  e.xCpl = QStringLiteral("LOJA 01");
  e.xBairro = QStringLiteral("SAO GERARDO");
  e.cMun = 2304400;
  e.xMun = QStringLiteral("FORTALEZA");
  e.UF = QStringLiteral("CE");
  e.CEP = QStringLiteral("60325002");
  e.fone = QStringLiteral("8532123456");
  e.nfe = 0;
  Decimal total;
  for (int i = 0; i < itens; ++i) {
    CFeItem it = itemAmostra();
    it.PRODUTO = QString::number(101 + i).rightJustified(8, u'0');
    v.itens.push_back({it, Decimal()});
    total += it.PRECO * it.QUANTIDADE;
  }
  v.pagamentos.push_back({QStringLiteral("DINHEIRO"), total, {}, {}, {}});
  v.cNF = 4321;
  v.nNF = 1;
  // -3 * 3600 is -10800 seconds, a fixed UTC-3 offset, so the emission time does not depend on the
  // machine's time zone.
  v.dhEmi = QDateTime(QDate(2026, 12, 14), QTime(10, 30, 0), Qt::OffsetFromUTC, -3 * 3600);
  return v;
}

// A small read-only tree of an XML document, enough for the tests to look at fields.
struct No {
  QString nome, texto;
  QXmlStreamAttributes atributos;
  std::vector<std::shared_ptr<No>> filhos;
  QString attribute(const QString& n) const { return atributos.value(n).toString(); }
  // Every element `n` below this one, in document order.
  void todos(const QString& n, std::vector<const No*>& out) const {
    for (const auto& f : filhos) {
      if (f->nome == n) out.push_back(f.get());
      f->todos(n, out);
    }
  }
  std::vector<const No*> elementos(const QString& n) const {
    std::vector<const No*> out;
    todos(n, out);
    return out;
  }
  // The text of the first element `n` below; empty when none.
  QString campo(const QString& n) const {
    auto v = elementos(n);
    return v.empty() ? QString() : v.front()->texto;
  }
  int quantos(const QString& n) const { return int(elementos(n).size()); }
};

// The root is an empty node whose children are the top-level elements; pilha holds the open
// elements, and character chunks are appended to the innermost one, so split text is joined. On a
// parse error the test is marked failed and the partial tree is still returned.
inline std::shared_ptr<No> lerXml(const QByteArray& xml) {
  auto raiz = std::make_shared<No>();
  std::vector<No*> pilha{raiz.get()};
  QXmlStreamReader r(xml);
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement()) {
      auto n = std::make_shared<No>();
      n->nome = r.name().toString();
      n->atributos = r.attributes();
      pilha.back()->filhos.push_back(n);
      pilha.push_back(n.get());
    } else if (r.isEndElement()) {
      pilha.pop_back();
    } else if (r.isCharacters()) {
      pilha.back()->texto += r.text();
    }
  }
  EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
  return raiz;
}

inline QString pastaTeste() {
  // Static, so one folder serves every call in the process and is removed at exit.
  static QTemporaryDir d;
  return d.path();
}

// The certificates of the simulator's script, made once per test run (CA, server,
// client; cliente.pfx protected by senhaPfx()).
inline QString senhaPfx() { return QStringLiteral("teste1234"); }
inline QString pastaCertificados() {
  // The lambda runs once; later calls return the same path even if the script failed, whose
  // failure is reported only on that first call.
  static const QString pasta = [] {
    const QString d = pastaTeste() + QStringLiteral("/certificados");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(VENTARA_SOURCE_DIR "/tools/sefaz-sim/gerar-certificados.sh"), {d});
    p.waitForFinished(120000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    return d;
  }();
  return pasta;
}
inline nfce::CertificadoA1 certificadoTeste() {
  return nfce::CertificadoA1::carregar(pastaCertificados() + QStringLiteral("/cliente.pfx"), senhaPfx());
}

// xmlsec1 --verify of the signature of infNFe with the shop's certificate, outside the program.
inline void conferirComXmlsec1(const QByteArray& xml) {
  // The counter gives each call its own file, so earlier notes are not overwritten.
  static int n = 0;
  const QString arq = pastaTeste() + QStringLiteral("/assinada-%1.xml").arg(n++);
  QFile f(arq);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(xml);
  f.close();
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--id-attr:Id"), QStringLiteral("infNFe"),
                                      QStringLiteral("--pubkey-cert-pem"), pastaCertificados() + QStringLiteral("/cliente.pem"),
                                      arq});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
}

// xmllint --schema of the published schema, outside the program.
inline void conferirComXmllint(const QByteArray& xml, const QString& schema = QStringLiteral("nfe_v4.00.xsd")) {
  static int n = 0;
  const QString arq = pastaTeste() + QStringLiteral("/nota-%1.xml").arg(n++);
  QFile f(arq);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // For the default schema the note is first passed through comModeloDeAssinatura; any other
  // schema gets the bytes as they are.
  f.write(schema == u"nfe_v4.00.xsd" ? nfce::comModeloDeAssinatura(xml) : xml);
  f.close();
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  // --nonet keeps xmllint from fetching anything over the network while loading the schema.
  p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"),
                                      QDir(nfce::pastaSchemas()).absoluteFilePath(schema), arq});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
}

// The simulator running for one test; ends with it.
class Simulador {
 public:
  // The fault defaults to "nenhuma", and --estado is passed only when a state folder is given.
  explicit Simulador(const QString& falha = QStringLiteral("nenhuma"), const QString& estado = {},
                     const QStringList& extras = {}) {
    QStringList args{QStringLiteral("--certificados"), pastaCertificados(), QStringLiteral("--falha"), falha};
    args << extras;
    if (!estado.isEmpty()) args << QStringLiteral("--estado") << estado;
    p_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/sefaz-sim"), args);
    // The simulator's first line must be "PORTA n"; mid(6) skips those six characters, so "PORTA
    // 8443" gives 8443, and any other line leaves a port that fails the check.
    EXPECT_TRUE(p_.waitForReadyRead(20000)) << p_.readAllStandardError().toStdString();
    const QByteArray linha = p_.readLine().trimmed();
    porta_ = linha.mid(6).toInt();
    EXPECT_TRUE(linha.startsWith("PORTA ") && porta_ > 0) << linha.toStdString();
  }
  // Kills the process and waits, so the simulator ends with the test that started it.
  ~Simulador() {
    p_.kill();
    p_.waitForFinished(5000);
  }
  nfce::ConfigTransporte config(int timeoutMs = 5000) const {
    nfce::ConfigTransporte c;
    // All three service addresses share this base, built from the port the simulator reported.
    const QString base = QStringLiteral("https://localhost:%1/ws/").arg(porta_);
    c.enderecos = {base + QStringLiteral("NFeAutorizacao4"), base + QStringLiteral("NFeStatusServico4"),
                   base + QStringLiteral("NFeRecepcaoEvento4")};
    c.certificadoPfx = pastaCertificados() + QStringLiteral("/cliente.pfx");
    c.senha = senhaPfx();
    c.caBundle = pastaCertificados() + QStringLiteral("/ca.pem");
    c.timeoutMs = timeoutMs;
    return c;
  }

 private:
  QProcess p_;
  int porta_ = 0;
};

}  // namespace ventara::test
