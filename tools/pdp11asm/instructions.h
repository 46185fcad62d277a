// The PDP-11 instruction set as the assembler knows it: each mnemonic with its base opcode
// and the form of its operands.
//
//   15      12 11     6 5      0
//  +----------+--------+--------+
//  |  opcode  |   SS   |   DD   |   double operand   (MOV SS,DD)
//  +----------+--------+--------+
//  |     opcode        |   DD   |   single operand   (CLR DD), JMP, SWAB, MTPS SS
//  +-------------+-----+--------+
//  |   opcode    |  R  | SS/DD  |   JSR R,DD; XOR R,DD; MUL SS,R (EIS)
//  +-------------+-----+--------+
//  |   opcode     | offset (8)  |   branches: target = PC + 2 * offset
//  +-------------+-----+--------+
//  |   opcode    |  R  | NN (6) |   SOB R,label: target = PC - 2 * NN
//  +-------------+-----+--------+
//  A six-bit operand field is mode (3 bits) then register (3 bits).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace pdp11asm {

enum class OperandForm {
  None,         // HALT
  Single,       // CLR DD
  Double,       // MOV SS,DD
  RegisterDst,  // JSR R,DD   XOR R,DD
  SourceReg,    // MUL SS,R   (the register is the second operand)
  Register,     // RTS R      FADD R
  Branch,       // BR label
  Sob,          // SOB R,label
  Number6,      // MARK NN
  Number3,      // SPL N
  Number8,      // EMT [N]    TRAP [N]
};

struct Instruction {
  std::string_view mnemonic;
  uint16_t opcode;
  OperandForm form;
};

// The instruction of an upper-case mnemonic, or nullptr.
const Instruction* findInstruction(std::string_view mnemonic);

// Calls `visit` with every instruction of the table, in table order (an alias after the
// name it shares an opcode with: BCC before BHIS).
void forEachInstruction(const std::function<void(const Instruction&)>& visit);

}  // namespace pdp11asm
