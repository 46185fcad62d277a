// Instantiations of the double-operand handlers (see double_operand_tables.h).
#include "double_operand_tables.h"

namespace zq::detail {

template Handler pickDouble<DoubleOp::mov, true>(uint16_t);
template Handler pickDouble<DoubleOp::cmp, true>(uint16_t);
template Handler pickDouble<DoubleOp::bit, true>(uint16_t);
template Handler pickDouble<DoubleOp::bic, true>(uint16_t);
template Handler pickDouble<DoubleOp::bis, true>(uint16_t);

}  // namespace zq::detail
