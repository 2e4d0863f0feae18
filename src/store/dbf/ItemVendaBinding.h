#pragma once
// Member-to-field map of ItemVenda, shared by Tb001 and Tb002 (internal).
#include <vector>

#include "store/dbf/DbfBinding.h"
#include "store/dbf/Tb001.h"

namespace ventara {

const std::vector<DbfBinding<ItemVenda>::Entry>& itemVendaEntries();

}  // namespace ventara
