#pragma once
// A small shop whose sales-of-the-period files are checked by hand (fixtures
// sped-loja-pequena.txt and sintegra-loja-pequena.txt), its key pair, and an
// independent reader of the written files.
#include "common/Dialogs.h"
#include "paf/AssinaturaEad.h"
#include "paf/SpedSintegraPeriodo.h"
#include "store/firebird/Firebird.h"
#include "support/ScriptedDialogs.h"
#include "support/TestClock.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ventara::test {

// Period of the small shop: 1 and 2 March 2024.
inline const QDate kDia1(2024, 3, 1);
inline const QDate kDia2(2024, 3, 2);

inline void executar(fb::Transaction& tx, const char* sql) { fb::Statement(tx, QString::fromUtf8(sql)).execute(); }

inline void preencherLojaPequena(fb::Database& db) {
  fb::Transaction tx(db);
  const char* const linhas[] = {
      "insert into TB_SPEDF_EMPRESA (ID, NOME_EMPRESA, FANTASIA, ENDERECO, NUMERO, BAIRRO, CEP, COD_MUNICIPIO, UF, "
      "CNPJ, CPF, IE, FONE, EMAIL, NOME_CIDADE) values (1, 'MERCEARIA SÃO JOSÉ LTDA', 'MERCEARIA SAO JOSE', "
      "'RUA DAS FLORES', '123', 'CENTRO', '60000000', 2304400, 'CE', '11222333000181', '12345678909', '061234567', "
      "'8532221100', 'loja@exemplo.com', 'FORTALEZA')",
      "insert into TB_SPEDF_CONT (ID, NOME, CPF, CRC, CEP, ENDERECO, NUM, COMPLEMENTO, BAIRRO, FONE, COD_MUNICIPIO) "
      "values (1, 'MARIA CONTADORA', '98765432100', 'CE1234', '60100000', 'AV CENTRAL', '45', 'SALA 2', 'ALDEOTA', "
      "'8533334444', 2304400)",
      "insert into TBPRODUTOS (COD, DESCRICAO, BARRAS, UND, ICMS, SIT_TRIBUTARIA, CUSTO, PRECO) values "
      "('00000001', 'ARROZ TIPO 1 ', '7891234567895', 'UN', 18, '000', 3.333, 5)",
      "insert into TBPRODUTOS (COD, DESCRICAO, BARRAS, UND, ICMS, SIT_TRIBUTARIA, CUSTO, PRECO) values "
      "('00000002', 'REFRIGERANTE 2L', '7890000000010', 'PC', 0, '060', 2.5, 5)",
      "insert into TBPRODUTOS (COD, DESCRICAO, BARRAS, UND, ICMS, SIT_TRIBUTARIA, CUSTO, PRECO) values "
      "('00000003', 'FEIJAO A GRANEL', null, 'KG', 0, '040', 4, 7)",
      "insert into TBESTOQUESDET (ID, PRODUTO, DATA, HORA, TIPO, QUANT, ESTOQUE) values (1, '00000001', "
      "'2024-02-01', '06:00:00', 'B', 50, 50)",
      "insert into TBESTOQUESDET (ID, PRODUTO, DATA, HORA, TIPO, QUANT, ESTOQUE) values (2, '00000002', "
      "'2024-02-01', '06:00:00', 'B', 10, 10)",
      "insert into TBESTOQUESDET (ID, PRODUTO, DATA, HORA, TIPO, QUANT, ESTOQUE) values (3, '00000003', "
      "'2024-02-01', '06:00:00', 'B', 5, 5)",
      "insert into TBCLIENTES (COD, NOME, CNPJ, CPF, ENDERECO, COMPLEMENTO, BAIRRO) values ('00000010', "
      "' JOSE DA SILVA ', '11444777000161', null, 'RUA A, 10', null, 'CENTRO')",
      "insert into TBCLIENTES (COD, NOME, CNPJ, CPF, ENDERECO, COMPLEMENTO, BAIRRO) values ('00000011', "
      "'ANA SOUZA', '12345678000100', '52998224725', 'RUA B', 'CASA 2', 'MEIRELES')",
      // The printer, its Z readings (one before the period) and registers.
      "insert into TB_SPED_ECF (ID, COD_MODELO, ECF_MODELO, ECF_NFAB, ECF_CX) values (1, '2D', 'MP-4000 TH FI', "
      "'BE091010100011200001', '001')",
      "insert into TB_SPED_ECF_RZ (ID, ECF, DATA, CRO, CRZ, NUM_COO_FIN, COO, GT, VL_BRUTA) values "
      "(1, 1, '2024-03-01', 1, 10, 100, 101, 1025.5, 25.5)",
      "insert into TB_SPED_ECF_RZ (ID, ECF, DATA, CRO, CRZ, NUM_COO_FIN, COO, GT, VL_BRUTA) values "
      "(2, 1, '2024-03-02', 1, 11, 102, 103, 1025.5, 0)",
      "insert into TB_SPED_ECF_RZ (ID, ECF, DATA, CRO, CRZ, NUM_COO_FIN, COO, GT, VL_BRUTA) values "
      "(3, 1, '2024-02-29', 1, 9, 90, 91, 1000, 40)",
      "insert into TB_PAF_ALIC_ECF (ID, ECF, ALICOTA, INDICE) values (1, 1, '1800', '01T1800')",
      "insert into TB_PAF_ALIC_ECF (ID, ECF, ALICOTA, INDICE) values (2, 1, 'F', 'F1')",
      "insert into TB_PAF_TOTPARCIAIS_RZ (ID, RZ, TOTPARCIAL, VALOR, DATA, ECF) values (1, 1, '01T1800', 20.5, "
      "'2024-03-01', 1)",
      "insert into TB_PAF_TOTPARCIAIS_RZ (ID, RZ, TOTPARCIAL, VALOR, DATA, ECF) values (2, 1, 'F1', 5, "
      "'2024-03-01', 1)",
      // Sales of 1 March: one sale (with a cancelled item), one cancelled sale, one DAV.
      "insert into TBVENDAS (COD, DATA, HORA, CLIENTE, VALORBRUTO, CANCELADA, DOC_TIPO, ECF, COO) values "
      "('A0000001', '2024-03-01', '10:00:00', '00000010', 25.5, 'N', 'V', 'BE091010100011200001', '000099')",
      "insert into TBVENDAS (COD, DATA, HORA, CLIENTE, VALORBRUTO, CANCELADA, DOC_TIPO, ECF, COO) values "
      "('A0000002', '2024-03-01', '10:05:00', '00000001', 5, 'S', 'V', 'BE091010100011200001', '000100')",
      "insert into TBVENDAS (COD, DATA, HORA, CLIENTE, VALORBRUTO, CANCELADA, DOC_TIPO, ECF, COO) values "
      "('D0000001', '2024-03-01', '11:00:00', '00000001', 7, 'N', 'D', 'BE091010100011200001', null)",
      "insert into TBVENDASDET (ID, COD, VENDA, PRODUTO, DATA, HORA, PRECO, QUANTIDADE, TOTALBRUTO, TOTAL, "
      "CANCELADA, ITEN, TIPO_DOC) values (1, '00000001', 'A0000001', '00000001', '2024-03-01', '10:00:00', 5, 2, "
      "10, 10, 'N', 1, 'V')",
      "insert into TBVENDASDET (ID, COD, VENDA, PRODUTO, DATA, HORA, PRECO, QUANTIDADE, TOTALBRUTO, TOTAL, "
      "CANCELADA, ITEN, TIPO_DOC) values (2, '00000002', 'A0000001', '00000003', '2024-03-01', '10:00:00', 7, 1.5, "
      "10.5, 10.5, 'N', 2, 'V')",
      "insert into TBVENDASDET (ID, COD, VENDA, PRODUTO, DATA, HORA, PRECO, QUANTIDADE, TOTALBRUTO, TOTAL, "
      "CANCELADA, ITEN, TIPO_DOC) values (3, '00000003', 'A0000001', '00000002', '2024-03-01', '10:00:00', 5, 1, "
      "5, 5, 'N', 3, 'V')",
      "insert into TBVENDASDET (ID, COD, VENDA, PRODUTO, DATA, HORA, PRECO, QUANTIDADE, TOTALBRUTO, TOTAL, "
      "CANCELADA, ITEN, TIPO_DOC) values (4, '00000004', 'A0000001', '00000002', '2024-03-01', '10:00:00', 5, 1, "
      "5, 5, 'S', 4, 'V')",
      "insert into TBVENDASDET (ID, COD, VENDA, PRODUTO, DATA, HORA, PRECO, QUANTIDADE, TOTALBRUTO, TOTAL, "
      "CANCELADA, ITEN, TIPO_DOC) values (5, '00000005', 'A0000002', '00000002', '2024-03-01', '10:05:00', 5, 1, "
      "5, 5, 'N', 1, 'V')",
      "insert into TBVENDASDET (ID, COD, VENDA, PRODUTO, DATA, HORA, PRECO, QUANTIDADE, TOTALBRUTO, TOTAL, "
      "CANCELADA, ITEN, TIPO_DOC) values (6, '00000006', 'D0000001', '00000003', '2024-03-01', '11:00:00', 7, 1, "
      "7, 7, 'N', 1, 'D')",
      // A note of model 55 with three items (and an NFC-e, left out).
      "insert into TBNFE (ID, NUMERO, SERIE, DATAEMISSAO, CLIENTE, CPFCNPJ, IERG, UF, MODELO, VL_TOTAL_NOTA, BC_ICMS, "
      "VL_ICMS, VL_ISENTAS, VL_DESPESAS) values (1, 1234567, 1, '2024-03-02', '00000011', '12345678000100', 12345, "
      "23, '55', 58, 20, 3.6, 0, 1)",
      "insert into TBNFEDETS (ID, IDNFE, PRODUTO, QNT, ST, CFOP, VL_UNT, VL_TOTAL, BC_ICMS, VL_IPI, AL_ICMS, ITEM) "
      "values (1, 1, '00000001', 2, '000', '5102', 10, 20, 20, 0, 18, 1)",
      "insert into TBNFEDETS (ID, IDNFE, PRODUTO, QNT, ST, CFOP, VL_UNT, VL_TOTAL, BC_ICMS, VL_IPI, AL_ICMS, ITEM) "
      "values (2, 1, '00000002', 1, '060', '5405', 10, 10, 0, 0, 0, 2)",
      "insert into TBNFEDETS (ID, IDNFE, PRODUTO, QNT, ST, CFOP, VL_UNT, VL_TOTAL, BC_ICMS, VL_IPI, AL_ICMS, ITEM) "
      "values (3, 1, '00000003', 3.5, '040', '5102', 8, 28, 0, 0, 0, 3)",
      "insert into TBNFE (ID, NUMERO, SERIE, DATAEMISSAO, CLIENTE, CPFCNPJ, MODELO, VL_TOTAL_NOTA) values "
      "(2, 77, 1, '2024-03-02', '00000001', null, '65', 10)",
      "insert into TBNFEDETS (ID, IDNFE, PRODUTO, QNT, ST, CFOP, VL_UNT, VL_TOTAL, BC_ICMS, VL_IPI, AL_ICMS, ITEM) "
      "values (4, 2, '00000001', 1, '000', '5102', 10, 10, 10, 0, 18, 1)",
  };
  for (const char* l : linhas) executar(tx, l);
  tx.commit();
}

inline QString lojaPequena() { return templateDatabase(QStringLiteral("paf-loja-pequena"), preencherLojaPequena); }

// One key pair per test program (making RSA keys takes a moment).
struct ParDeChaves {
  QString privada, publica;
};
inline const ParDeChaves& chavesDeTeste() {
  static QTemporaryDir dir;
  static ParDeChaves par = [] {
    ParDeChaves p{dir.filePath(QStringLiteral("privada.pem")), dir.filePath(QStringLiteral("publica.pem"))};
    QString erro;
    if (!gerarParDeChavesEad(p.privada, p.publica, 1024, &erro)) ADD_FAILURE() << erro.toStdString();
    return p;
  }();
  return par;
}

// The fixtures beside this file (a relative source name is relative to the build
// folder, the parent of the programs' bin/).
inline QString fixture(const QString& nome) {
  QString fonte = QString::fromUtf8(__FILE__);
  if (QFileInfo(fonte).isRelative())
    fonte = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).filePath(fonte);
  return QFileInfo(fonte).dir().filePath(QStringLiteral("fixtures/") + nome);
}

// The lines of a file (CR LF ends), WIN1252.
inline QStringList linhasArquivo(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QString t = QString::fromLatin1(f.readAll());
  if (t.endsWith(QStringLiteral("\r\n"))) t.chop(2);
  return t.split(QStringLiteral("\r\n"));
}

// The small shop opened as the terminal opens it: texts in WIN1252.
inline std::unique_ptr<fb::Database> lojaPequenaComoNoTerminal() {
  std::unique_ptr<fb::Database> db = freshDatabase(lojaPequena());
  const QString caminho = db->path();
  fb::ConnectParams p;
  p.characterSet = fb::CharacterSet::Win1252;
  db->attach(caminho, p);
  return db;
}

// A home with the small shop, its settings and a fixed clock.
struct CasaDeTeste {
  QTemporaryDir pasta;
  std::unique_ptr<fb::Database> db = lojaPequenaComoNoTerminal();
  ScriptedDialogs dialogs;
  TestClock clock{QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7))};
  ContextoVendasPeriodo ctx{*db, dialogs, clock, {pasta.path(), QStringLiteral("ABC123"), chavesDeTeste().privada}};
  QStringList arquivos() const { return QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden); }
};

}  // namespace ventara::test
