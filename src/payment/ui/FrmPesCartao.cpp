#include "payment/ui/FrmPesCartao.h"

#include <QLabel>
#include <QStatusBar>

namespace ventara {

FrmPesCartao::FrmPesCartao(fb::Transaction& tx, Dialogs& dialogs, QWidget* parent)
    : JanelaLista(tx, dialogs, parent, QStringLiteral("frmPesCartao"),
                  QStringLiteral("Dorvali - Selecione o POS utilizado"),
                  {QStringLiteral("DESCRIÇÃO"), QStringLiteral("SERIAL")}, 480,
                  [](QTableWidget* grade, int i, const PosCartao& p) {
                    grade->setItem(i, 0, new QTableWidgetItem(p.descricao));
                    grade->setItem(i, 1, new QTableWidgetItem(p.serial));
                  }) {
  auto* barra = new QStatusBar(this);
  barra->setSizeGripEnabled(false);
  for (const char* t : {"Digite a informação desejada para pesquisar", "ENTER - CONFIRMAR", "ESC - CANCELAR"})
    barra->addWidget(new QLabel(QString::fromUtf8(t), barra));
  layout()->addWidget(barra);
}

std::optional<EscolhaPos> escolherPos(fb::Transaction& tx, Dialogs& dialogs, QWidget* parent) {
  const std::optional<PosCartao> p = FrmPesCartao(tx, dialogs, parent).escolher();
  if (!p) return std::nullopt;
  return confirmarPos(*p, dialogs);
}

}  // namespace ventara
