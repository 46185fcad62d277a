// Instantiations of the double-operand handlers (see double_operand_tables.h).
#include "double_operand_tables.h"

namespace zq::detail {

template Handler pickDouble<DoubleOp::mov, false>(uint16_t);
template Handler pickDouble<DoubleOp::cmp, false>(uint16_t);
template Handler pickDouble<DoubleOp::bit, false>(uint16_t);
template Handler pickDouble<DoubleOp::bic, false>(uint16_t);

}  // namespace zq::detail
