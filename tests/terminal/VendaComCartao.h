#pragma once
// The card-sale set-up of the whole-sale tests: the whole-sale home
// (VendaNoEmulador) pointed at an Integrador simulator's folders, the NFC-e
// switched on with the shop's test certificate, the card paid through the first
// POS of the payment window, and the sale database read back.
#include "VendaNoEmulador.h"
#include "payment/ui/FrmAguardapag.h"
#include "support/IntegradorSimulado.h"
#include "support/NFCeLigada.h"
#include "support/QuandoJanela.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace ventara::test {

class VendaComCartao : public VendaNoEmulador {
 protected:
  // The card payments go to `sim` ([MFE] Input, Output, Timeout 10 s) with the
  // demo validator key ([Emit] CA).
  void usarIntegrador(const IntegradorSimulado& sim) {
    casa.ajuste(QStringLiteral("MFE"), QStringLiteral("Input"), sim.entrada());
    casa.ajuste(QStringLiteral("MFE"), QStringLiteral("Output"), sim.saida());
    casa.ajuste(QStringLiteral("MFE"), QStringLiteral("Timeout"), QStringLiteral("10"));
    casa.ajuste(QStringLiteral("Emit"), QStringLiteral("CA"), QStringLiteral("chave-validador-demo"));
  }

  // The NFC-e on for this home (see test::ligarNFCe).
  void ligarNFCe(const nfce::ConfigTransporte& t, const char* ambiente, bool enderecos, bool csc) {
    test::ligarNFCe(casa.home(), t, ambiente, enderecos, csc);
  }

  // In the payment window: "CARTAO CREDITO" through the first POS ("POS BALCAO 1",
  // acquirer 5), approved by the simulated POS for the exact amount (F5), the
  // waiting window checked by `naEspera` and recorded (F10). Returns with the
  // payment typed; "Receber" is the caller's.
  static void cartaoNoPos(FrmFechaVenda& j, std::function<void(FrmAguardapag&)> naEspera = {}) {
    quandoJanela(QStringLiteral("frmPesCartao"), [naEspera](QWidget* lista) {
      lista->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(lista));
      quandoJanela(QStringLiteral("frmAguardapag"), [naEspera](QWidget* w) {
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        tecla(w, Qt::Key_F5);
        if (naEspera) naEspera(*static_cast<FrmAguardapag*>(w));
        tecla(w, Qt::Key_F10);
      });
      tecla(lista, Qt::Key_Return);
    });
    digitar(&j, QStringLiteral("CARTAO CREDITO"));
    tecla(&j, Qt::Key_Return);
    if (j.focusWidget() == j.ceValor()) tecla(&j, Qt::Key_Return);
  }
  // "Receber" by the key when it has the focus, else by the button.
  static void receber(FrmFechaVenda& j) {
    if (j.focusWidget() == j.btReceber())
      tecla(&j, Qt::Key_Return);
    else
      j.btReceber()->click();
  }

  // The rows of `sql` with :V = `venda`, read from the sale database.
  std::vector<fb::Row> consulta(const QString& sql, const QString& venda) {
    fb::Database db;
    db.attach(casa.venda());
    fb::Transaction tx(db);
    fb::Statement st(tx, sql);
    st.set(QStringLiteral("V"), venda);
    std::vector<fb::Row> r = st.all();
    st.close();
    tx.commit();
    return r;
  }
};

}  // namespace ventara::test
