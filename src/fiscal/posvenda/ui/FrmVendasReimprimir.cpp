/*
 * Builds the reprint window on the shared list frame. It adds a date row above the grid and a
 * reprint button, and lists the sales from the chosen date on through ReimpressaoVendas::listar.
 */
#include "fiscal/posvenda/ui/FrmVendasReimprimir.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/Dialogs.h"

namespace ventara {

FrmVendasReimprimir::FrmVendasReimprimir(ReimpressaoVendas& reimpressao, const QDate& hoje, fb::Database& db,
                                         Dialogs& dialogs, QWidget* parent)
    : JanelaVendas(db, dialogs, parent, QStringLiteral("frmVendasReimprimir"),
                   QStringLiteral("Dorvali - Reimpressão de vendas")),
      reimpressao_(reimpressao) {
  auto* topo = new QHBoxLayout();
  auto* rotulo = new QLabel(QStringLiteral("Vendas do dia"), this);
  data_ = new QDateEdit(hoje, this);
  data_->setObjectName(QStringLiteral("edData"));
  data_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  data_->setCalendarPopup(true);
  rotulo->setBuddy(data_);
  listar_ = new QPushButton(QStringLiteral("Listar"), this);
  listar_->setObjectName(QStringLiteral("btnListar"));
  listar_->setAutoDefault(false);
  topo->addWidget(rotulo);
  topo->addWidget(data_);
  topo->addWidget(listar_);
  topo->addStretch(1);
  // Inserted at 0 so the date row sits above the grid.
  corpo()->insertLayout(0, topo);
  data_->installEventFilter(this);

  reimprimir_ = new QPushButton(QStringLiteral("&Reimprimir Cupom"), this);
  reimprimir_->setObjectName(QStringLiteral("btnReimprimir"));
  reimprimir_->setAutoDefault(false);
  // Index 1 puts the button after the stretch and before "Detalhes &Venda".
  botoes()->insertWidget(1, reimprimir_);
  connect(listar_, &QPushButton::clicked, this, [this] { listar(); });
  connect(reimprimir_, &QPushButton::clicked, this, [this] { reimprimirCupom(); });
  // The first listing uses the date passed in as today.
  listar();
}

void FrmVendasReimprimir::listar() {
  // A read error empties the grid and is shown; the window stays open.
  try {
    mostrar(reimpressao_.listar(data_->date()));
  } catch (const std::exception& e) {
    mostrar({});
    dialogs_.aviso(QString::fromUtf8(e.what()));
  }
}

// Return is consumed here so the dialog's default button, "Detalhes &Venda", is not pressed as
// well. Other events go to the frame's filter, which handles the grid.
bool FrmVendasReimprimir::eventFilter(QObject* o, QEvent* e) {
  if (o == data_ && e->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(e)->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      listar();
      return true;
    }
  }
  return JanelaVendas::eventFilter(o, e);
}

void FrmVendasReimprimir::reimprimirCupom() {
  // A null selection is passed on, and reimprimir answers its own message for it. An empty answer
  // means the document printed, so nothing is shown.
  const QString msg = reimpressao_.reimprimir(selecionada());
  if (!msg.isEmpty()) dialogs_.aviso(msg);
  voltarAGrade();
}

}  // namespace ventara
