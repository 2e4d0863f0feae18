#pragma once
// The demo shop and the large generated data sets of ventara-db.
#include "store/firebird/Firebird.h"

#include <QString>
#include <functional>

namespace ventara {

struct DemoStats {
  qint64 products = 0;
  qint64 customers = 0;
  qint64 sales = 0;
  qint64 items = 0;
};

// Loads a demo shop a person can sell from into a database with the schema applied.
DemoStats loadDemoShop(fb::Database& db);

// Fills a deterministic large data set: `products` products and `sales` sales
// spread over days and terminals. Progress lines go to `progress`.
DemoStats generateData(fb::Database& db, qint64 products, qint64 sales,
                       const std::function<void(const QString&)>& progress = {});

}  // namespace ventara
