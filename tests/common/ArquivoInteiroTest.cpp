#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "common/ArquivoInteiro.h"

using namespace ventara;

namespace {

QByteArray ler(const QString& caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// What a writer puts in the file: its mark repeated, so a mix of two writers shows.
QByteArray conteudo(char marca, int tamanho) { return QByteArray(tamanho, marca); }

bool inteiro(const QByteArray& b) { return !b.isEmpty() && b.count(b.front()) == b.size(); }

}  // namespace

TEST(ArquivoInteiro, WritesReplacesAndShrinksKeepingPermissionsAndFolderClean) {
  QTemporaryDir tmp;
  const QString arquivo = tmp.path() + QStringLiteral("/nova/pasta/f.ini");
  ASSERT_TRUE(substituirArquivo(arquivo, "primeiro conteudo, o mais longo"));
  EXPECT_EQ(ler(arquivo), QByteArray("primeiro conteudo, o mais longo"));

  ASSERT_TRUE(QFile::setPermissions(arquivo, QFile::ReadOwner | QFile::WriteOwner));
  for (const QByteArray& dados : {QByteArray("curto"), QByteArray(), QByteArray(70000, 'x'), QByteArray("fim")}) {
    ASSERT_TRUE(substituirArquivo(arquivo, dados));
    EXPECT_EQ(ler(arquivo), dados);
    EXPECT_EQ(QFileInfo(arquivo).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
  }
  // Nothing but the file is seen in its folder, and nothing at all once it is removed for good.
  const QDir pasta(tmp.path() + QStringLiteral("/nova/pasta"));
  EXPECT_EQ(pasta.entryList(QDir::Files), QStringList{QStringLiteral("f.ini")});
  EXPECT_TRUE(removerArquivo(arquivo));
  EXPECT_EQ(pasta.entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST(ArquivoInteiro, WhatIsNotAPlainFileIsLeftAloneOrWrittenThrough) {
  QTemporaryDir tmp;
  // A folder where the file should be: refused, the folder intact.
  const QString pasta = tmp.path() + QStringLiteral("/pasta");
  ASSERT_TRUE(QDir().mkpath(pasta + QStringLiteral("/dentro")));
  EXPECT_FALSE(substituirArquivo(pasta, "x"));
  EXPECT_TRUE(QFileInfo(pasta + QStringLiteral("/dentro")).isDir());

  // A file where the folder should be: refused.
  const QString bloqueio = tmp.path() + QStringLiteral("/bloqueio");
  ASSERT_TRUE(substituirArquivo(bloqueio, "x"));
  EXPECT_FALSE(substituirArquivo(bloqueio + QStringLiteral("/f.ini"), "y"));
  EXPECT_EQ(ler(bloqueio), QByteArray("x"));

  // A link: the file it points at is written, the link stays a link.
  const QString alvo = tmp.path() + QStringLiteral("/alvo.ini");
  const QString link = tmp.path() + QStringLiteral("/link.ini");
  ASSERT_TRUE(substituirArquivo(alvo, "antes"));
  ASSERT_TRUE(QFile::link(alvo, link));
  ASSERT_TRUE(substituirArquivo(link, "depois"));
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(ler(alvo), QByteArray("depois"));
}

// Several writers of one file and a reader: the reader only ever sees one writer's
// whole content, and the last save is what stays.
TEST(ArquivoInteiro, ConcurrentWritersNeverMixTheirBytes) {
  QTemporaryDir tmp;
  const QString arquivo = tmp.path() + QStringLiteral("/f.ini");
  ASSERT_TRUE(substituirArquivo(arquivo, conteudo('0', 5000)));
  std::atomic<bool> fim{false};
  std::atomic<int> falhas{0}, misturas{0};
  std::thread leitor([&] {
    while (!fim) {
      const QByteArray b = ler(arquivo);
      if (!inteiro(b)) ++misturas;
    }
  });
  std::vector<std::thread> escritores;
  for (int w = 0; w < 4; ++w)
    escritores.emplace_back([&, w] {
      for (int i = 0; i < 150; ++i)
        if (!substituirArquivo(arquivo, conteudo(char('A' + w), 3000 + 997 * ((i + w) % 5)))) ++falhas;
    });
  for (std::thread& e : escritores) e.join();
  fim = true;
  leitor.join();
  EXPECT_EQ(falhas, 0);
  EXPECT_EQ(misturas, 0);
  const QByteArray final = ler(arquivo);
  EXPECT_TRUE(inteiro(final));
  EXPECT_TRUE(std::set<char>({'A', 'B', 'C', 'D'}).count(final.front()));
}
