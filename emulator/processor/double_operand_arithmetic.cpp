// Instantiations of the double-operand handlers (see double_operand_tables.h).
#include "double_operand_tables.h"

namespace zq::detail {

template Handler pickDouble<DoubleOp::bis, false>(uint16_t);
template Handler pickDouble<DoubleOp::add, false>(uint16_t);
template Handler pickDouble<DoubleOp::sub, false>(uint16_t);

}  // namespace zq::detail
