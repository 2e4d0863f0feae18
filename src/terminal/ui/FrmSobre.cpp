#include "terminal/ui/FrmSobre.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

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
}

}  // namespace ventara
