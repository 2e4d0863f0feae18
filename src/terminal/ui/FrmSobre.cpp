#include "terminal/ui/FrmSobre.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ventara {

FrmSobre::FrmSobre(const QString& versao, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSobre"));
  setWindowTitle(QStringLiteral("Sobre"));
  auto* l = new QVBoxLayout(this);
  auto* nome = new QLabel(QStringLiteral("Ventara"), this);
  QFont f = nome->font();
  f.setPointSize(18);
  f.setBold(true);
  nome->setFont(f);
  nome->setAlignment(Qt::AlignCenter);
  l->addWidget(nome);
  auto* v = new QLabel(QStringLiteral("Versão ") + versao, this);
  v->setObjectName(QStringLiteral("versao"));
  v->setAlignment(Qt::AlignCenter);
  l->addWidget(v);
  auto* ok = new QPushButton(QStringLiteral("&OK"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  l->addWidget(ok);
  setMinimumWidth(larguraMinima(windowTitle(), font()));
}

int FrmSobre::larguraMinima(const QString& titulo, const QFont& fonte) {
  // A window manager's title bar holds the icon and three buttons beside the
  // title; a window as narrow as its labels would cut the title.
  QFont negrito = fonte;
  negrito.setBold(true);
  return std::max(320, QFontMetrics(negrito).horizontalAdvance(titulo) + kBotoesDaBarra);
}

}  // namespace ventara
