#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "store/dbf/DbfTable.h"

using namespace ventara;

namespace {

Decimal dec(const char* s) { return *Decimal::parse(QString::fromLatin1(s)); }

DbfLayout sampleLayout() {
  return DbfLayout{{"NOME", DbfType::Character, 10},  {"VALOR", DbfType::Numeric, 6, 2},
                   {"COD", DbfType::Numeric, 11, 0},  {"PESO", DbfType::Float, 20, 4},
                   {"DIA", DbfType::Date, 8},         {"ATIVO", DbfType::Logical, 1}};
}

class DbfTableTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path() const { return dir.filePath("T.DBF"); }
  QByteArray fileBytes() const {
    QFile f(path());
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }
  DbfRecord rec(DbfTable& t, const QString& nome, const char* valor, int64_t cod) {
    DbfRecord r = t.newRecord();
    r.setText(u"NOME", nome);
    r.setNumber(u"VALOR", dec(valor));
    r.setInteger(u"COD", cod);
    return r;
  }
  static std::vector<int64_t> cods(const std::vector<DbfRecord>& rows) {
    std::vector<int64_t> out;
    for (const DbfRecord& r : rows) out.push_back(r.number(u"COD").integerPart());
    return out;
  }
};

TEST_F(DbfTableTest, EveryFieldKindSurvivesAReopen) {
  struct Case {
    QString nome, nomeLido;
    const char* valor;
    const char* peso;
    QDate dia;
    std::optional<bool> ativo;
  };
  const Case cases[] = {
      {"Açúcar €", "Açúcar €", "-99.99", "-99999999999999.9999", QDate(2024, 2, 29), true},
      {"Pão de queijo mineiro", "Pão de que", "999.99", "99999999999999.9999", QDate(1900, 1, 1), false},
      {"Œuvre 日本", "Œuvre ??", "0", "0.0001", QDate(), std::nullopt},
      {"  lead", "  lead", "0.01", "-0.0001", QDate(9999, 12, 31), true},
  };
  {
    DbfTable t(path(), sampleLayout());
    EXPECT_EQ(t.openResult(), DbfTable::OpenResult::Created);
    int64_t cod = 99999999999 - 3;
    for (const Case& c : cases) {
      DbfRecord r = rec(t, c.nome, c.valor, cod++);
      r.setNumber(u"PESO", dec(c.peso));
      r.setDate(u"DIA", c.dia);
      if (c.ativo) r.setLogical(u"ATIVO", *c.ativo);
      t.append(r);
    }
  }
  DbfTable t(path(), sampleLayout());
  ASSERT_EQ(t.openResult(), DbfTable::OpenResult::Opened);
  std::vector<DbfRecord> rows = t.rows();
  ASSERT_EQ(rows.size(), std::size(cases));
  for (size_t i = 0; i < rows.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.nome.toStdString());
    EXPECT_EQ(rows[i].row(), int(i));
    EXPECT_EQ(rows[i].text(u"NOME"), c.nomeLido);
    EXPECT_EQ(rows[i].number(u"VALOR"), dec(c.valor));
    EXPECT_EQ(rows[i].number(u"COD"), Decimal::fromInt(99999999999 - 3 + int64_t(i)));
    EXPECT_EQ(rows[i].number(u"PESO"), dec(c.peso));
    EXPECT_EQ(rows[i].date(u"DIA"), c.dia);
    EXPECT_EQ(rows[i].isNull(u"ATIVO"), !c.ativo.has_value());
    EXPECT_EQ(rows[i].logical(u"ATIVO"), c.ativo.value_or(false));
  }
  // Text is WIN1252 in the file: ç = E7, € = 80, Œ = 8C.
  QByteArray bytes = fileBytes();
  EXPECT_TRUE(bytes.contains("A\xE7\xFA" "car \x80"));
  EXPECT_TRUE(bytes.contains("\x8Cuvre ??"));
  // Header: dBase III/IV without memo, ANSI language driver, end-of-file mark.
  EXPECT_EQ(uint8_t(bytes[0]), 0x03);
  EXPECT_EQ(uint8_t(bytes[29]), 0x57);
  EXPECT_EQ(bytes.back(), '\x1A');
}

TEST_F(DbfTableTest, NumbersRoundToTheFieldAndRefuseToOverflow) {
  DbfTable t(path(), sampleLayout());
  struct Case {
    const char* in;
    const char* stored;  // nullptr: does not fit
  };
  // N(6,2): the width counts the sign and the point.
  const Case cases[] = {{"999.99", "999.99"}, {"-99.99", "-99.99"}, {"1.005", "1.01"},  {"-1.005", "-1.01"},
                        {"999.994", "999.99"}, {"1000", nullptr},   {"-100", nullptr}, {"999.995", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    DbfRecord r = rec(t, "x", c.in, 1);
    int before = t.count();
    if (!c.stored) {
      try {
        t.append(r);
        ADD_FAILURE() << "no error";
      } catch (const DbfError& e) {
        EXPECT_NE(std::string(e.what()).find("VALOR"), std::string::npos) << e.what();
      }
      EXPECT_EQ(t.count(), before);
      continue;
    }
    int row = t.append(r);
    EXPECT_EQ(t.read(row).number(u"VALOR"), dec(c.stored));
  }
  // An update that does not fit leaves the row as it was.
  DbfRecord big = rec(t, "y", "1.5", 2);
  int row = t.append(big);
  big.setNumber(u"VALOR", dec("1234"));
  EXPECT_THROW(t.update(row, big), DbfError);
  EXPECT_EQ(t.read(row).number(u"VALOR"), dec("1.5"));
  // A field asked for the wrong kind of value is a clear error too.
  EXPECT_THROW(big.setText(u"VALOR", "1"), DbfError);
  EXPECT_THROW(big.number(u"NADA"), DbfError);
}

TEST_F(DbfTableTest, OrdersFindAndCountSkipDeletedRows) {
  DbfTable t(path(), sampleLayout());
  // (cod, valor): two equal values keep their physical order.
  const std::pair<int64_t, const char*> data[] = {{30, "5"}, {10, "-2"}, {40, "5"}, {20, "1"}, {50, "0.5"}};
  for (auto [cod, valor] : data) t.append(rec(t, QString::number(cod), valor, cod));
  t.remove(3);  // cod 20
  EXPECT_EQ(t.count(), 4);
  EXPECT_EQ(t.physicalCount(), 5);
  EXPECT_EQ(cods(t.rowsOrderedBy(u"COD")), (std::vector<int64_t>{10, 30, 40, 50}));
  EXPECT_EQ(cods(t.rowsOrderedBy(u"valor")), (std::vector<int64_t>{10, 50, 30, 40}));
  EXPECT_EQ(cods(t.rowsOrderedBy(u"NOME")), (std::vector<int64_t>{10, 30, 40, 50}));
  EXPECT_FALSE(t.find(u"COD", Decimal::fromInt(20)).has_value());
  auto found = t.find(u"NOME", QStringLiteral("40  "));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->row(), 2);
  EXPECT_THROW(t.read(3), DbfError);
  EXPECT_THROW(t.update(3, rec(t, "z", "1", 1)), DbfError);
  EXPECT_THROW(t.remove(3), DbfError);
  EXPECT_THROW(t.read(5), DbfError);

  t.pack();
  EXPECT_EQ(t.physicalCount(), 4);
  EXPECT_EQ(cods(t.rows()), (std::vector<int64_t>{30, 10, 40, 50}));

  t.empty();
  EXPECT_EQ(t.count(), 0);
  EXPECT_EQ(fileBytes().size(), 32 + 6 * 32 + 1 + 1);  // header, fields, terminator, end-of-file mark
  EXPECT_EQ(t.append(rec(t, "novo", "1", 1)), 0);
}

TEST_F(DbfTableTest, AnOldOrDamagedFileIsMadeAnew) {
  auto writeValid = [&](const DbfLayout& layout, int rows) {
    QFile::remove(path());
    DbfTable t(path(), layout);
    for (int i = 0; i < rows; ++i) {
      DbfRecord r = t.newRecord();
      t.append(r);
    }
  };
  auto otherLayout = [](int width) {
    return DbfLayout{{"NOME", DbfType::Character, width}, {"VALOR", DbfType::Numeric, 6, 2},
                     {"COD", DbfType::Numeric, 11, 0},    {"PESO", DbfType::Float, 20, 4},
                     {"DIA", DbfType::Date, 8},           {"ATIVO", DbfType::Logical, 1}};
  };
  struct Case {
    const char* name;
    std::function<void()> prepare;
  };
  const Case cases[] = {
      {"field of another width", [&] { writeValid(otherLayout(12), 2); }},
      {"field missing", [&] { writeValid(DbfLayout{{"NOME", DbfType::Character, 10}}, 2); }},
      {"field of another type",
       [&] {
         writeValid(DbfLayout{{"NOME", DbfType::Character, 10}, {"VALOR", DbfType::Float, 6, 2},
                              {"COD", DbfType::Numeric, 11, 0}, {"PESO", DbfType::Float, 20, 4},
                              {"DIA", DbfType::Date, 8}, {"ATIVO", DbfType::Logical, 1}},
                    1);
       }},
      {"not a dBase file",
       [&] {
         QFile f(path());
         f.open(QIODevice::WriteOnly);
         f.write(QByteArray(700, 'x'));
       }},
      {"empty file", [&] { QFile f(path()); f.open(QIODevice::WriteOnly); }},
      {"cut short after its header",
       [&] {
         writeValid(sampleLayout(), 3);
         QFile f(path());
         f.resize(f.size() - 30);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    {
      DbfTable t(path(), sampleLayout());
      EXPECT_EQ(t.openResult(), DbfTable::OpenResult::Recreated);
      EXPECT_FALSE(t.recreateReason().isEmpty());
      EXPECT_EQ(t.count(), 0);
      t.append(rec(t, "ok", "1", 7));
    }
    DbfTable again(path(), sampleLayout());
    EXPECT_EQ(again.openResult(), DbfTable::OpenResult::Opened);
    ASSERT_EQ(again.count(), 1);
    EXPECT_EQ(again.read(0).text(u"NOME"), "ok");
  }
}

TEST_F(DbfTableTest, AnUnreadableNumberIsAnErrorNotAZero) {
  {
    DbfTable t(path(), sampleLayout());
    t.append(rec(t, "a", "12.5", 1));
  }
  QByteArray bytes = fileBytes();
  qsizetype at = bytes.indexOf("12.50");
  ASSERT_GT(at, 0);
  bytes.replace(at, 5, "1x.50");
  QFile f(path());
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  f.close();
  DbfTable t(path(), sampleLayout());
  EXPECT_THROW(t.rows(), DbfError);
}

// Each change reaches the file when the call returns: a child process that
// writes and dies without closing anything leaves the rows behind.
TEST_F(DbfTableTest, ChangesSurviveAProcessThatDiesAfterWriting) {
  {
    DbfTable t(path(), sampleLayout());
    t.append(rec(t, "antes", "1", 1));
    t.append(rec(t, "apagar", "2", 2));
  }
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto* t = new DbfTable(path(), sampleLayout());  // never closed
    DbfRecord r = t->read(0);
    r.setText(u"NOME", "alterado");
    t->update(0, r);
    t->remove(1);
    t->append(rec(*t, "depois", "3", 3));  // last: nothing after it flushes for it
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  DbfTable t(path(), sampleLayout());
  EXPECT_EQ(t.openResult(), DbfTable::OpenResult::Opened);
  std::vector<DbfRecord> rows = t.rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].text(u"NOME"), "alterado");
  EXPECT_EQ(rows[1].text(u"NOME"), "depois");
  EXPECT_EQ(rows[1].number(u"VALOR"), dec("3"));
}

// The rows are served from memory: after every kind of change, what the table
// answers is what a fresh open of the file (as another process, or the next
// run after a crash, would see it) answers.
TEST_F(DbfTableTest, WhatTheTableAnswersIsWhatTheFileHolds) {
  DbfTable t(path(), sampleLayout());
  auto onDisk = [&] {
    QTemporaryDir other;
    const QString copy = other.filePath("T.DBF");
    EXPECT_TRUE(QFile::copy(path(), copy));
    DbfTable fresh(copy, sampleLayout());
    EXPECT_EQ(fresh.openResult(), DbfTable::OpenResult::Opened);
    std::vector<std::pair<int, QString>> out;
    for (const DbfRecord& r : fresh.rows()) out.emplace_back(r.row(), r.text(u"NOME") + "|" + r.number(u"VALOR").toString(2));
    return out;
  };
  auto inMemory = [&] {
    std::vector<std::pair<int, QString>> out;
    for (const DbfRecord& r : t.rows()) out.emplace_back(r.row(), r.text(u"NOME") + "|" + r.number(u"VALOR").toString(2));
    return out;
  };
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"append", [&] { t.append(rec(t, "um", "1", 1)); t.append(rec(t, "dois", "2", 2)); t.append(rec(t, "tres", "3", 3)); }},
      {"read before update", [&] { EXPECT_EQ(t.read(1).text(u"NOME"), "dois"); }},
      {"update", [&] { t.update(1, rec(t, "DOIS", "22.5", 2)); }},
      {"remove", [&] { t.remove(0); }},
      {"update refused", [&] { EXPECT_THROW(t.update(2, rec(t, "x", "1000", 3)), DbfError); }},
      {"append after remove", [&] { t.append(rec(t, "quatro", "4", 4)); }},
      {"pack", [&] { t.pack(); }},
      {"replaceAll", [&] { t.replaceAll({rec(t, "so", "9", 9)}); }},
      {"empty", [&] { t.empty(); }},
      {"append after empty", [&] { t.append(rec(t, "cinco", "5", 5)); }},
  };
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    step();
    const auto disk = onDisk();
    EXPECT_EQ(inMemory(), disk);
    EXPECT_EQ(t.count(), int(disk.size()));
  }
  EXPECT_EQ(t.find(u"COD", Decimal::fromInt(5))->text(u"NOME"), "cinco");
}

TEST_F(DbfTableTest, KeepsTheExactFileNameAndOneOwner) {
  QString p = dir.filePath("data/Tb009.DBF");
  {
    DbfTable t(p, sampleLayout());
    // A second object on the same file would write back a stale record count.
    EXPECT_THROW(DbfTable(dir.filePath("data/../data/Tb009.DBF"), sampleLayout()), DbfError);
    DbfTable moved = std::move(t);
    EXPECT_THROW(DbfTable(p, sampleLayout()), DbfError);
  }
  EXPECT_TRUE(QFile::exists(p));
  EXPECT_FALSE(QFile::exists(dir.filePath("data/Tb009.dbf")));
  DbfTable t(p, sampleLayout());
  EXPECT_EQ(t.openResult(), DbfTable::OpenResult::Opened);
}

}  // namespace
