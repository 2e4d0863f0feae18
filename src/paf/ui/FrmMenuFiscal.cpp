#include "paf/ui/FrmMenuFiscal.h"

#include "common/Dialogs.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <exception>

namespace ventara {

namespace {
bool g_aberto = false;
}

FrmMenuFiscal::FrmMenuFiscal(Dialogs& dialogs, AcoesMenuFiscal acoes, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), acoes_(std::move(acoes)) {
  setObjectName(QStringLiteral("frmMenuFiscal"));
  setWindowTitle(QString::fromUtf8(kTituloMenuFiscal));
  auto* titulo = new QLabel(QStringLiteral("Digite a opção (01 a 14) e tecle Enter"), this);
  opcao_ = new QLineEdit(this);
  opcao_->setMaxLength(2);
  opcao_->setFixedWidth(60);
  legenda_ = new QLabel(this);
  legenda_->setMinimumWidth(360);
  auto* rodape = new QLabel(QStringLiteral("Esc / F5 - Fechar"), this);
  auto* v = new QVBoxLayout(this);
  v->addWidget(titulo);
  v->addWidget(opcao_);
  v->addWidget(legenda_);
  v->addWidget(rodape);
  opcao_->installEventFilter(this);
  mostrar({});
  opcao_->setFocus();
}

void FrmMenuFiscal::mostrar(const LegendaMenuFiscal& l) {
  erro_ = l.erro;
  legenda_->setText(l.texto);
  legenda_->setStyleSheet(l.erro ? QStringLiteral("color: red; font-weight: bold;")
                                 : QStringLiteral("color: black; font-weight: bold;"));
}

bool FrmMenuFiscal::eventFilter(QObject* o, QEvent* e) {
  if (o != opcao_) return QDialog::eventFilter(o, e);
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_F5 || k->key() == Qt::Key_Escape) {
      reject();
      return true;
    }
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      executar();
      return true;
    }
    // Navigation keys inside the field are harmless; everything else but digits is dropped.
    if (k->key() == Qt::Key_Left || k->key() == Qt::Key_Right || k->key() == Qt::Key_Home ||
        k->key() == Qt::Key_End || k->key() == Qt::Key_Delete || k->key() == Qt::Key_Tab)
      return QDialog::eventFilter(o, e);
    if (!teclaAceitaMenuFiscal(k->key(), k->text())) return true;
    return QDialog::eventFilter(o, e);
  }
  if (e->type() == QEvent::KeyRelease) {
    // Enter has already set the caption (a wrong number leaves it red over the emptied field).
    const int k = static_cast<QKeyEvent*>(e)->key();
    if (k != Qt::Key_Return && k != Qt::Key_Enter && k != Qt::Key_Escape && k != Qt::Key_F5)
      mostrar(legendaMenuFiscal(opcao_->text()));
  }
  return QDialog::eventFilter(o, e);
}

void FrmMenuFiscal::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F5 || e->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  // Enter never presses a default button here: the field handles it.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(e);
}

void FrmMenuFiscal::executar() {
  const EnterMenuFiscal r = enterMenuFiscal(opcao_->text());
  mostrar(r.legenda);
  if (r.limparCampo) opcao_->clear();
  if (!r.aviso.isEmpty()) dialogs_.aviso(QString::fromUtf8(kTituloMenuFiscal), r.aviso);
  if (r.opcao > 0) {
    const auto& acao = acoes_[size_t(r.opcao - 1)];
    if (!acao) {
      dialogs_.aviso(QString::fromUtf8(kTituloMenuFiscal), opcaoIndisponivel(r.opcao));
    } else {
      try {
        acao();
      } catch (const std::exception& ex) {
        // A failing option never takes the menu down: one message, the menu stays.
        dialogs_.aviso(rotuloOpcaoMenuFiscal(r.opcao), QString::fromUtf8(ex.what()),
                       QStringLiteral("A operação não foi concluída"));
      }
    }
    opcao_->selectAll();
  }
  activateWindow();
  opcao_->setFocus();
}

void exibirMenuFiscal(Dialogs& dialogs, AcoesMenuFiscal acoes, QWidget* parent) {
  if (g_aberto) return;
  g_aberto = true;
  struct Fecha {
    ~Fecha() { g_aberto = false; }
  } fecha;
  FrmMenuFiscal w(dialogs, std::move(acoes), parent);
  w.exec();
}

bool menuFiscalAberto() { return g_aberto; }

}  // namespace ventara
