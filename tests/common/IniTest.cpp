#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/Ini.h"
#include "support/Valores.h"

using namespace ventara;

namespace {
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
void writeAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}
using ventara::test::D;
}  // namespace

TEST(Ini, ReadsDelphiConventions) {
  IniFile ini(QStringLiteral("/nonexistent/x.ini"));
  ini.setText(QStringLiteral(
      "; comentario\n"
      "[SAT]\n"
      "Modelo=3\n"
      "  NomeDLL = C:\\SAT\\SAT.DLL  \n"
      "FormatarXML=1\n"
      "RetirarAcentos=0\n"
      "UTF8=-1\n"
      "SalvarCFe=2\n"
      "SalvarEnvio=sim\n"
      "SepararPorCNPJ=\n"
      "versaoDadosEnt=0,07\n"
      "outraVersao=0.08\n"
      "ruim=abc\n"
      "hex=$1F\n"
      "grande=99999999999\n"
      "aspas=\"  com espaco  \"\n"
      "linha sem igual\n"
      "Modelo=9\n"
      "[nfce]\n"
      "Habilitar=1\n"));
  const QString sat = QStringLiteral("sat");  // sections and keys case-insensitive
  EXPECT_EQ(ini.readInteger(sat, QStringLiteral("MODELO"), 0), 3);  // first occurrence wins
  EXPECT_EQ(ini.readString(sat, QStringLiteral("nomedll"), {}), QStringLiteral("C:\\SAT\\SAT.DLL"));
  EXPECT_TRUE(ini.readBool(sat, QStringLiteral("FormatarXML"), false));
  EXPECT_FALSE(ini.readBool(sat, QStringLiteral("RetirarAcentos"), true));
  EXPECT_TRUE(ini.readBool(sat, QStringLiteral("UTF8"), false));         // any non-zero
  EXPECT_TRUE(ini.readBool(sat, QStringLiteral("SalvarCFe"), false));
  EXPECT_FALSE(ini.readBool(sat, QStringLiteral("SalvarEnvio"), false));  // not an integer: default
  EXPECT_TRUE(ini.readBool(sat, QStringLiteral("SalvarEnvio"), true));
  EXPECT_TRUE(ini.readBool(sat, QStringLiteral("SepararPorCNPJ"), true));  // empty: default
  EXPECT_TRUE(ini.readBool(sat, QStringLiteral("missing"), true));
  EXPECT_EQ(ini.readString(sat, QStringLiteral("SepararPorCNPJ"), QStringLiteral("d")), QString());
  EXPECT_EQ(ini.readString(sat, QStringLiteral("missing"), QStringLiteral("d")), QStringLiteral("d"));
  EXPECT_EQ(ini.readFloat(sat, QStringLiteral("versaoDadosEnt"), D("1")), D("0,07"));
  EXPECT_EQ(ini.readFloat(sat, QStringLiteral("outraVersao"), D("1")), D("0,08"));
  EXPECT_EQ(ini.readFloat(sat, QStringLiteral("ruim"), D("0,07")), D("0,07"));  // EXPECT_EQ(ini.readInteger(sat, QStringLiteral("ruim"), 7), 7);
  EXPECT_EQ(ini.readInteger(sat, QStringLiteral("hex"), 0), 31);
  EXPECT_EQ(ini.readInteger(sat, QStringLiteral("grande"), -1), -1);  // out of range
  EXPECT_EQ(ini.readString(sat, QStringLiteral("aspas"), {}), QStringLiteral("  com espaco  "));
  EXPECT_TRUE(ini.readBool(QStringLiteral("NFCE"), QStringLiteral("habilitar"), false));
  EXPECT_TRUE(ini.sectionExists(QStringLiteral("Nfce")));
  EXPECT_FALSE(ini.sectionExists(QStringLiteral("ECF")));
  EXPECT_TRUE(ini.valueExists(sat, QStringLiteral("versaodadosent")));
  EXPECT_EQ(ini.readSections(), (QStringList{"SAT", "nfce"}));
  EXPECT_EQ(ini.readSection(sat).size(), 14);  // "Modelo" once
}

TEST(Ini, WritesKeepEverythingElseAndSaveAtomically) {
  QTemporaryDir tmp;
  const QString path = tmp.path() + "/sub/ventara.ini";
  {
    IniFile ini(path);  // missing file: empty, no error
    EXPECT_TRUE(ini.readSections().isEmpty());
    ini.writeBool("SAT", "FormatarXML", true);
    ini.writeBool("SAT", "UTF8", false);
    ini.writeInteger("SAT", "Modelo", 3);
    ini.writeFloat("SAT", "versaoDadosEnt", D("0,07"));
    ini.writeString("NFCE", "Habilitar", "0");
    EXPECT_TRUE(ini.isDirty());
    ASSERT_TRUE(ini.save());  // creates the folder
    EXPECT_FALSE(ini.isDirty());
  }
  EXPECT_EQ(readAll(path), QByteArray("[SAT]\nFormatarXML=1\nUTF8=0\nModelo=3\nversaoDadosEnt=0,07\n\n[NFCE]\nHabilitar=0\n"));

  // A Delphi file: CRLF, comments, unknown keys, WIN1252 text.
  writeAll(path, "; gerado pelo Delphi\r\n[SAT]\r\nModelo=1\r\nDesconhecida=x\r\n\r\n[Emitente]\r\nNome=Pre\xE7o Bom\r\n");
  IniFile ini(path);
  EXPECT_TRUE(ini.readAsWin1252());
  EXPECT_EQ(ini.readString("Emitente", "Nome", {}), QStringLiteral("Preço Bom"));
  ini.writeInteger("sat", "MODELO", 3);          // existing key: same line, its spelling kept
  ini.writeString("SAT", "Nova", "  lado  ");    // new key after the last key of its section
  ini.writeString("Emitente", "Nome", QStringLiteral("Ação\nLtda"));
  ini.writeString("Novo", "k", "v");
  ASSERT_TRUE(ini.save());
  EXPECT_EQ(readAll(path), QByteArray("; gerado pelo Delphi\r\n[SAT]\r\nModelo=3\r\nDesconhecida=x\r\nNova=\"  lado  \"\r\n\r\n"
                                      "[Emitente]\r\nNome=A\xC3\xA7\xC3\xA3o Ltda\r\n\r\n[Novo]\r\nk=v\r\n"));
  IniFile again(path);
  EXPECT_FALSE(again.readAsWin1252());
  EXPECT_EQ(again.readString("sat", "nova", {}), QStringLiteral("  lado  "));
  EXPECT_EQ(again.readString("EMITENTE", "nome", {}), QStringLiteral("Ação Ltda"));

  again.deleteKey("SAT", "Desconhecida");
  again.eraseSection("Novo");
  EXPECT_FALSE(again.valueExists("SAT", "Desconhecida"));
  EXPECT_FALSE(again.sectionExists("Novo"));
  // unsaved writes are dropped by load()
  ASSERT_TRUE(again.load());
  EXPECT_TRUE(again.valueExists("SAT", "Desconhecida"));
}

TEST(Ini, SaveFailureLeavesFileAlone) {
  QTemporaryDir tmp;
  writeAll(tmp.path() + "/blocker", "x");
  IniFile ini(tmp.path() + "/blocker/f.ini");  // parent is a file
  ini.writeString("A", "b", "c");
  EXPECT_FALSE(ini.save());
  EXPECT_TRUE(ini.isDirty());
}

TEST(Ini, FloatText) {
  const std::pair<const char*, const char*> cases[] = {
      {"0,07", "0,07"}, {"2", "2"}, {"1,5", "1,5"}, {"-3,25", "-3,25"}, {"0", "0"}, {"1234,0001", "1234,0001"}};
  for (const auto& [v, e] : cases) EXPECT_EQ(IniFile::floatText(D(v)), QString::fromLatin1(e)) << v;
  EXPECT_EQ(IniFile::parseInteger(" 12 "), 12);
  EXPECT_EQ(IniFile::parseInteger("-0x10"), -16);
  EXPECT_FALSE(IniFile::parseInteger("1.5").has_value());
  EXPECT_FALSE(IniFile::parseInteger("").has_value());
  EXPECT_FALSE(IniFile::parseInteger("2147483648").has_value());
  EXPECT_EQ(IniFile::parseInteger("-2147483648"), INT32_MIN);
}
