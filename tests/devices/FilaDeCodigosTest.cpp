#include <gtest/gtest.h>

#include <QStringList>
#include <stdexcept>

#include "devices/FilaDeCodigos.h"

using namespace ventara;

namespace {

// The queue with a pause timer the test fires by hand.
struct Fila {
  FilaDeCodigos f;
  QStringList entregues;
  QList<int> pausas;
  Fila() {
    f.setEntregar([this](const QString& c) { entregues << c; });
    f.setArmarPausa([this](int ms) { pausas << ms; });
  }
};

}  // namespace

TEST(FilaDeCodigos, CodigoNaPausaEntraDepoisDelaNaOrdem) {
  Fila t;
  t.f.chegou(QStringLiteral("111"));
  EXPECT_EQ(t.entregues, QStringList{QStringLiteral("111")});
  EXPECT_EQ(t.pausas, QList<int>{750});
  // 500 ms later, inside the pause: kept, not lost.
  t.f.chegou(QStringLiteral("222"));
  t.f.chegou(QStringLiteral("333"));
  EXPECT_EQ(t.entregues.size(), 1);
  EXPECT_EQ(t.f.pendentes(), 2);
  t.f.fimDaPausa();
  EXPECT_EQ(t.entregues, (QStringList{QStringLiteral("111"), QStringLiteral("222")}));
  t.f.fimDaPausa();
  EXPECT_EQ(t.entregues, (QStringList{QStringLiteral("111"), QStringLiteral("222"), QStringLiteral("333")}));
  EXPECT_EQ(t.pausas.size(), 3);
  t.f.fimDaPausa();
  t.f.chegou(QStringLiteral("444"));  // after the pause: at once
  EXPECT_EQ(t.entregues.last(), QStringLiteral("444"));
}

TEST(FilaDeCodigos, NadaEntraDentroDaMensagemDoCodigoAnterior) {
  // The first code opens a message; the pause ends while it is open (its event
  // loop runs the timer): the second code waits until the message closes.
  Fila t;
  bool dentro = false;
  QStringList vistosDentro;
  t.f.setEntregar([&](const QString& c) {
    if (dentro) vistosDentro << c;
    t.entregues << c;
    if (c == QLatin1String("111")) {
      dentro = true;
      t.f.chegou(QStringLiteral("222"));
      t.f.fimDaPausa();
      dentro = false;
    }
  });
  t.f.chegou(QStringLiteral("111"));
  EXPECT_TRUE(vistosDentro.isEmpty());
  EXPECT_EQ(t.entregues, (QStringList{QStringLiteral("111"), QStringLiteral("222")}));
}

TEST(FilaDeCodigos, SeguradoGuardaOsCodigosAteSoltar) {
  Fila t;
  t.f.segurar();
  t.f.chegou(QStringLiteral("111"));
  t.f.chegou(QStringLiteral("222"));
  EXPECT_TRUE(t.entregues.isEmpty());
  t.f.soltar();
  EXPECT_EQ(t.entregues, QStringList{QStringLiteral("111")});
  t.f.segurar();
  t.f.fimDaPausa();
  EXPECT_EQ(t.entregues.size(), 1);
  t.f.soltar();
  EXPECT_EQ(t.entregues, (QStringList{QStringLiteral("111"), QStringLiteral("222")}));
}

TEST(FilaDeCodigos, SemPausaEntregaCadaUmNaHora) {
  FilaDeCodigos f(0);
  QStringList e;
  f.setEntregar([&](const QString& c) { e << c; });
  f.setArmarPausa([](int) { ADD_FAILURE() << "no pause without a pause time"; });
  f.chegou(QStringLiteral("1"));
  f.chegou(QStringLiteral("2"));
  EXPECT_EQ(e, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

TEST(FilaDeCodigos, LeitorQueInundaAPortaNaoCresceSemFim) {
  Fila t;
  for (int i = 0; i < FilaDeCodigos::kMaximoPendentes + 11; ++i) t.f.chegou(QString::number(i));
  EXPECT_EQ(t.f.pendentes(), FilaDeCodigos::kMaximoPendentes);
  EXPECT_EQ(t.f.descartados(), 10);
}

TEST(FilaDeCodigos, EsperaAJanelaPorCimaDaVendaFechar) {
  Fila t;
  bool janelaAberta = true;
  t.f.setPodeEntregar([&] { return !janelaAberta; });
  t.f.chegou(QStringLiteral("111"));
  t.f.chegou(QStringLiteral("222"));
  EXPECT_TRUE(t.entregues.isEmpty());
  EXPECT_EQ(t.pausas, QList<int>{FilaDeCodigos::kEsperaOcupadoMs});
  t.f.fimDaPausa();  // still open: asked again later
  EXPECT_TRUE(t.entregues.isEmpty());
  janelaAberta = false;
  t.f.fimDaPausa();
  EXPECT_EQ(t.entregues, QStringList{QStringLiteral("111")});
  t.f.fimDaPausa();
  EXPECT_EQ(t.entregues, (QStringList{QStringLiteral("111"), QStringLiteral("222")}));
}

TEST(FilaDeCodigos, FalhaAoTratarUmCodigoNaoTravaOLeitor) {
  Fila t;
  t.f.setEntregar([&](const QString& c) {
    t.entregues << c;
    if (c == QLatin1String("111")) throw std::runtime_error("falha");
  });
  EXPECT_THROW(t.f.chegou(QStringLiteral("111")), std::runtime_error);
  t.f.chegou(QStringLiteral("222"));
  t.f.fimDaPausa();
  EXPECT_EQ(t.entregues, (QStringList{QStringLiteral("111"), QStringLiteral("222")}));
}
