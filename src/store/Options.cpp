#include "store/Options.h"

namespace ventara {

bool OptionsRow::on(const QString& column) const {
  return text(column).trimmed().toUpper() == QLatin1String("S");
}

QString OptionsRow::text(const QString& column, const QString& def) const {
  if (!row_ || row_->indexOf(column) < 0) return def;
  return row_->text(column, def);
}

int64_t OptionsRow::integer(const QString& column, int64_t def) const {
  if (!row_ || row_->indexOf(column) < 0) return def;
  const fb::Value& v = (*row_)[column];
  if (v.null) return def;
  if (v.kind == fb::ColumnKind::Text || v.kind == fb::ColumnKind::Blob) {
    bool ok = false;
    qlonglong n = v.text.trimmed().toLongLong(&ok);
    return ok ? n : def;
  }
  return row_->integer(column, def);
}

Decimal OptionsRow::decimal(const QString& column, Decimal def) const {
  if (!row_ || row_->indexOf(column) < 0) return def;
  return row_->decimal(column, def);
}

OptionsRow loadTerminalOptions(fb::Transaction& tx, const QString& caixa) {
  fb::Statement st(tx, QStringLiteral("select * from TBOPCOES where CAIXA = :caixa"));
  st.set(QStringLiteral("caixa"), caixa);
  return OptionsRow(st.first());
}

OptionsRow loadGeneralOptions(fb::Transaction& tx) {
  fb::Statement st(tx, QStringLiteral("select * from TBOPCOESGERAIS"));
  return OptionsRow(st.first());
}

}  // namespace ventara
