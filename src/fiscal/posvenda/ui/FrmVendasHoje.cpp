/*
 * Runs the cancellation window. It lists through CancelamentoVenda::listar. On the button it
 * collects and checks an NFC-e justification, calls cancelar behind a wait notice, shows the
 * outcome and lists again.
 */
#include "fiscal/posvenda/ui/FrmVendasHoje.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "common/Dialogs.h"

namespace ventara {

FrmVendasHoje::FrmVendasHoje(CancelamentoVenda& cancelamento, fb::Database& db, Dialogs& dialogs, QWidget* parent)
    : JanelaVendas(db, dialogs, parent, QStringLiteral("frmVendasHoje"),
                   QStringLiteral("Dorvali - Lista de Vendas em prazo de cancelamento")),
      cancelamento_(cancelamento) {
  cancelar_ = new QPushButton(QStringLiteral("&Cancelar a venda"), this);
  cancelar_->setObjectName(QStringLiteral("btnCancelar"));
  cancelar_->setAutoDefault(false);
  // Index 0 of the button row is its stretch, so this button sits before "Detalhes &Venda".
  botoes()->insertWidget(1, cancelar_);
  connect(cancelar_, &QPushButton::clicked, this, [this] { cancelarVenda(); });
  listar();
}

void FrmVendasHoje::listar() {
  // A failing read leaves the grid empty and shows the error; the window stays open.
  try {
    mostrar(cancelamento_.listar());
  } catch (const std::exception& e) {
    mostrar({});
    dialogs_.aviso(QString::fromUtf8(e.what()));
  }
}

void FrmVendasHoje::cancelarVenda() {
  const VendaListada* sel = selecionada();
  if (!sel) {
    voltarAGrade();
    return;
  }
  // This is a copy because sel points into the grid's list, which listar() replaces.
  const VendaListada v = *sel;
  QString justificativa;
  if (CancelamentoVenda::pedeJustificativa(v)) {
    justificativa = dialogs_.inputBox(QStringLiteral("Cancelamento de NFC-e"),
                                      QStringLiteral("Justificativa do cancelamento (15 a 255 caracteres):"),
                                      QString(), QStringLiteral("Cancelamento de NFC-e"));
    // Blank text or only spaces counts as giving up, and no message is shown.
    if (justificativa.trimmed().isEmpty()) {  // given up
      voltarAGrade();
      return;
    }
    const QString erro = CancelamentoVenda::validarJustificativa(justificativa);
    if (!erro.isEmpty()) {
      dialogs_.aviso(erro);
      voltarAGrade();
      return;
    }
  }
  CancelamentoVenda::Resultado r = CancelamentoVenda::Resultado::Invalida;
  QString erro;
  dialogs_.waitShow(QStringLiteral("Aguarde..."));
  // Any exception is caught here so waitClose always runs before a message appears.
  try {
    r = cancelamento_.cancelar(v, justificativa);
  } catch (const std::exception& e) {
    erro = QString::fromUtf8(e.what());
  }
  dialogs_.waitClose();
  if (!erro.isEmpty()) {
    dialogs_.aviso(erro);
  } else if (r == CancelamentoVenda::Resultado::Cancelada) {
    // The list is refreshed before the notice, so the cancelled sale is already gone from the grid
    // behind it.
    listar();
    dialogs_.aviso(QStringLiteral("Venda cancelada"));
  } else {
    dialogs_.aviso(cancelamento_.mensagem());
    listar();
  }
  voltarAGrade();
}

}  // namespace ventara
