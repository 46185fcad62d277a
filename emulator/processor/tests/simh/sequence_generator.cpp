#include "sequence_generator.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

namespace simhcheck {

// ---- The fixed part of memory ---------------------------------------------------------------
//
//   000400  HALT                      vector 004
//   000404  HALT                      vector 010
//   000410  HALT                      vector 244
//   000414  RTI                       vector 100 (the 11/03 line clock; never due at priority 6-7)
//   000420  INC @#2500, BIS #1,2(SP), RTI     EMT: counts, sets C in the returned PSW
//   000440  INC @#2502, BIC #17,2(SP), RTI    TRAP: counts, clears the returned condition codes
//   000460  INC @#2504, RTI                   IOT
//   000470  INC @#2506, RTT                   BPT and the trace trap (RTT, so that a traced
//                                             program makes progress)
std::map<uint16_t, uint16_t> fixedMemory() {
  std::map<uint16_t, uint16_t> m;
  auto put = [&m](uint16_t address, std::initializer_list<uint16_t> words) {
    for (uint16_t w : words) {
      m[address] = w;
      address = uint16_t(address + 2);
    }
  };
  for (uint16_t a = 0; a < 0400; a += 2) m[a] = 0;
  put(0004, {0400, 0340});
  put(0010, {0404, 0340});
  put(0014, {0470, 0340});
  put(0020, {0460, 0340});
  put(0030, {0420, 0340});
  put(0034, {0440, 0340});
  put(0100, {0414, 0340});
  put(0244, {0410, 0340});
  put(0400, {0, 0, 0, 0, 0, 0, 0002, 0});
  put(0420, {005237, 002500, 052766, 000001, 000002, 000002, 0, 0});
  put(0440, {005237, 002502, 042766, 000017, 000002, 000002, 0, 0});
  put(0460, {005237, 002504, 000002, 0});
  put(0470, {005237, 002506, 000006, 0});
  return m;
}

namespace {

// splitmix64: small, fast and the same on every platform (unlike the distributions of
// <random>, whose results the standard leaves to the library).
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  unsigned below(unsigned n) { return unsigned(next() % n); }
  bool percent(unsigned p) { return below(100) < p; }
  uint16_t word() { return uint16_t(next()); }

  // Operand values: mostly random, often one of the values where the flags turn.
  uint16_t interestingWord() {
    static constexpr uint16_t kEdges[] = {0,      1,      2,      0177777, 0177776, 0100000,
                                          077777, 0100001, 077776, 0200,   0177,    0377,
                                          0177600, 0177400, 0400,  0125252, 052525,  0177577};
    if (percent(35)) return kEdges[below(sizeof kEdges / sizeof kEdges[0])];
    return word();
  }

 private:
  uint64_t state_;
};

std::string octal(unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%06o", value & 0177777);
  return buffer;
}

std::string shortOctal(unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%o", value & 0177777);
  return buffer;
}

const char* const kRegisterNames[8] = {"R0", "R1", "R2", "R3", "R4", "R5", "SP", "PC"};

enum class Role : uint8_t {
  data,           // any value; may be written by data instructions
  dataPointer,    // points into D; changes only by auto-increment and auto-decrement
  tablePointer,   // points (even) into T; the same
  link,           // holds a return address inside a subroutine; left alone
};

enum class Access : uint8_t {
  read,     // a source operand
  write,    // a destination that is only stored (MOV, CLR, SXT, MFPS)
  modify,   // a read-modify-write destination
  test,     // a destination that is only read (CMP, BIT, TST)
};

struct Operand {
  uint8_t field = 0;
  bool hasWord = false;
  uint16_t word = 0;
  std::string text;
};

// Which instruction forms a data instruction may use.
struct Limits {
  bool simple = false;       // no register changes except a data register destination
  int keepRegister = -1;     // a register that must not be written (a loop count, a link)
  bool traced = false;       // the instruction runs with the T bit set
};

class Builder {
 public:
  Builder(Rng& rng, TestCase& tc) : rng_(rng), tc_(tc) {}

  // ---- Initial state ----
  void setUp(int pointerCount) {
    for (uint16_t a = kDataStart; a < kDataEnd; a += 2) tc_.words[a] = rng_.interestingWord();
    for (uint16_t a = kTableStart; a < kTableEnd; a += 2)
      tc_.words[a] = uint16_t(kDataStart + rng_.below(kDataEnd - kDataStart));
    for (uint16_t a = kJumpStart; a < kJumpEnd; a += 2) tc_.words[a] = kCodeStart;
    for (uint16_t a = kStackStart; a < kStackEnd; a += 2) tc_.words[a] = rng_.interestingWord();
    for (uint16_t a = kCounterStart; a < kCounterEnd; a += 2) tc_.words[a] = 0;
    for (int r = 0; r < 6; ++r) {
      role_[r] = Role::data;
      tc_.registers[r] = rng_.interestingWord();
    }
    for (int i = 0; i < pointerCount; ++i) {
      int r = int(rng_.below(6));
      if (role_[r] != Role::data) continue;
      if (rng_.percent(60)) {
        role_[r] = Role::dataPointer;
        value_[r] = uint16_t(kDataStart + 040 + rng_.below(0100));
      } else {
        role_[r] = Role::tablePointer;
        value_[r] = uint16_t(kTableStart + 010 + 2 * rng_.below(8));
      }
      tc_.registers[r] = value_[r];
    }
    sp_ = kStackTop;
    tc_.registers[6] = sp_;
    tc_.psw = uint16_t((rng_.percent(50) ? 0340 : 0300) | rng_.below(16));
  }

  // ---- Code emission ----
  uint16_t pc() const { return inSubroutine_ ? subPc_ : mainPc_; }

  // The listing is rendered by finish(), after the words of forward jumps and branches have
  // been patched.
  struct ListingLine {
    uint16_t at;
    unsigned words;
    std::string text;
  };

  void emit(const std::vector<uint16_t>& words, const std::string& text) {
    uint16_t& at = inSubroutine_ ? subPc_ : mainPc_;
    lines_.push_back({at, unsigned(words.size()), text});
    for (uint16_t w : words) {
      tc_.words[at] = w;
      at = uint16_t(at + 2);
    }
  }

  void renderListing() {
    for (const ListingLine& l : lines_) {
      std::string line = octal(l.at) + " ";
      for (unsigned i = 0; i < l.words; ++i) {
        line += ' ';
        line += octal(tc_.words.at(uint16_t(l.at + 2 * i)));
      }
      while (line.size() < 30) line += ' ';
      tc_.listing.push_back(line + "  " + l.text);
    }
  }

  // An instruction word followed by the index or immediate words of its operands.
  void emitWith(uint16_t opcode, const std::string& text, std::initializer_list<const Operand*> operands) {
    std::vector<uint16_t> words{opcode};
    for (const Operand* op : operands)
      if (op != nullptr && op->hasWord) words.push_back(op->word);
    emit(words, text);
  }

  void emitInstruction(uint16_t opcode, const std::string& mnemonic, const Operand* src,
                       const Operand* dst) {
    std::vector<uint16_t> words{opcode};
    std::string text = mnemonic;
    if (src != nullptr) {
      if (src->hasWord) words.push_back(src->word);
      text += " " + src->text;
    }
    if (dst != nullptr) {
      if (dst->hasWord) words.push_back(dst->word);
      text += (src != nullptr ? "," : " ") + dst->text;
    }
    emit(words, text);
  }

  void finish() {
    emit({0}, "HALT");
    renderListing();
    tc_.compared.push_back({kCodeStart, mainPc_});
    if (subPc_ != kSubroutineStart) tc_.compared.push_back({kSubroutineStart, subPc_});
    tc_.compared.push_back({kDataStart, kJumpEnd});
    tc_.compared.push_back({kStackStart, kStackEnd});
    tc_.compared.push_back({kCounterStart, kCounterEnd});
  }

  // ---- Registers ----
  std::vector<int> registersWith(Role role) const {
    std::vector<int> out;
    for (int r = 0; r < 6; ++r)
      if (role_[r] == role && r != limits_.keepRegister) out.push_back(r);
    return out;
  }
  int pick(const std::vector<int>& from) { return from[rng_.below(unsigned(from.size()))]; }
  bool atTopLevel() const { return frames_ == 0; }

  // ---- Operands ----

  // A target address in D for a byte or word.
  uint16_t dataTarget() { return uint16_t(kDataStart + rng_.below(kDataEnd - kDataStart)); }
  uint16_t tableTarget() { return uint16_t(kTableStart + 2 * rng_.below((kTableEnd - kTableStart) / 2)); }

  bool dataPointerFits(int r, int delta) const {
    int v = int(value_[r]) + delta;
    return v >= kDataStart + 2 && v < kDataEnd - 2;
  }

  // Builds one operand. `wordAt` is where its index or immediate word would go.
  std::optional<Operand> tryOperand(unsigned mode, Access access, bool byte, uint16_t wordAt) {
    const bool writes = access == Access::write || access == Access::modify;
    const bool simple = limits_.simple;
    Operand op;
    switch (mode) {
      case 0: {
        std::vector<int> candidates = writes ? registersWith(Role::data) : readableRegisters();
        if (candidates.empty()) return std::nullopt;
        int r = pick(candidates);
        if (!writes && rng_.percent(4)) r = rng_.percent(50) ? 6 : 7;
        op.field = uint8_t(r);
        op.text = kRegisterNames[r];
        return op;
      }
      case 1: {
        auto pointers = registersWith(Role::dataPointer);
        if (!pointers.empty() && rng_.percent(80)) {
          int r = pick(pointers);
          op.field = uint8_t(010 | r);
          op.text = std::string("(") + kRegisterNames[r] + ")";
          return op;
        }
        if (writes && !atTopLevel()) return std::nullopt;
        op.field = 016;
        op.text = "(SP)";
        return op;
      }
      case 2: {
        if (rng_.percent(30) && (!writes || rng_.percent(25))) {
          op.field = 027;
          op.hasWord = true;
          op.word = rng_.interestingWord();
          op.text = "#" + shortOctal(byte ? op.word & 0377 : op.word);
          return op;
        }
        if (simple) return std::nullopt;
        auto pointers = registersWith(Role::dataPointer);
        if (!pointers.empty() && rng_.percent(85)) {
          int r = pick(pointers);
          int step = byte ? 1 : 2;
          if (!dataPointerFits(r, step)) return std::nullopt;
          op.field = uint8_t(020 | r);
          value_[r] = uint16_t(value_[r] + step);
          op.text = std::string("(") + kRegisterNames[r] + ")+";
          return op;
        }
        if (!atTopLevel() || sp_ + 2 >= kStackEnd - 2) return std::nullopt;
        op.field = 026;
        sp_ = uint16_t(sp_ + 2);
        op.text = "(SP)+";
        return op;
      }
      case 3: {
        auto pointers = registersWith(Role::tablePointer);
        if (!simple && !pointers.empty() && rng_.percent(70)) {
          int r = pick(pointers);
          if (value_[r] + 2 >= kTableEnd) return std::nullopt;
          op.field = uint8_t(030 | r);
          value_[r] = uint16_t(value_[r] + 2);
          op.text = std::string("@(") + kRegisterNames[r] + ")+";
          return op;
        }
        op.field = 037;
        op.hasWord = true;
        op.word = dataTarget();
        op.text = "@#" + shortOctal(op.word);
        return op;
      }
      case 4: {
        if (simple) return std::nullopt;
        auto pointers = registersWith(Role::dataPointer);
        if (!pointers.empty() && rng_.percent(85)) {
          int r = pick(pointers);
          int step = byte ? 1 : 2;
          if (!dataPointerFits(r, -step)) return std::nullopt;
          value_[r] = uint16_t(value_[r] - step);
          op.field = uint8_t(040 | r);
          op.text = std::string("-(") + kRegisterNames[r] + ")";
          return op;
        }
        if (!atTopLevel() || sp_ - 2 < kStackStart + 16) return std::nullopt;
        sp_ = uint16_t(sp_ - 2);
        op.field = 046;
        op.text = "-(SP)";
        return op;
      }
      case 5: {
        if (simple) return std::nullopt;
        auto pointers = registersWith(Role::tablePointer);
        if (pointers.empty()) return std::nullopt;
        int r = pick(pointers);
        if (value_[r] - 2 < kTableStart) return std::nullopt;
        value_[r] = uint16_t(value_[r] - 2);
        op.field = uint8_t(050 | r);
        op.text = std::string("@-(") + kRegisterNames[r] + ")";
        return op;
      }
      case 6:
      case 7: {
        const bool deferred = mode == 7;
        // The base: a pointer register, SP (mode 6 only) or PC.
        std::vector<int> bases = registersWith(Role::dataPointer);
        for (int r : registersWith(Role::tablePointer)) bases.push_back(r);
        unsigned choice = rng_.below(10);
        int base;
        if (choice < 4 || bases.empty()) {
          base = 7;
        } else if (choice < 6 && !deferred && (!writes || atTopLevel())) {
          base = 6;
        } else if (!bases.empty()) {
          base = pick(bases);
        } else {
          base = 7;
        }
        uint16_t baseValue = base == 7 ? uint16_t(wordAt + 2) : base == 6 ? sp_ : value_[base];
        uint16_t target;
        if (deferred) {
          target = tableTarget();
        } else if (base == 6) {
          target = uint16_t(sp_ + 2 * rng_.below((kStackEnd - sp_) / 2));
        } else {
          target = dataTarget();
        }
        op.field = uint8_t((mode << 3) | base);
        op.hasWord = true;
        op.word = uint16_t(target - baseValue);
        if (base == 7) {
          op.text = (deferred ? "@" : "") + shortOctal(target);
        } else {
          op.text = (deferred ? "@" : "") + shortOctal(op.word) + "(" + kRegisterNames[base] + ")";
        }
        return op;
      }
    }
    return std::nullopt;
  }

  std::vector<int> readableRegisters() const {
    std::vector<int> out;
    for (int r = 0; r < 6; ++r)
      if (role_[r] != Role::link) out.push_back(r);
    return out;
  }

  Operand operand(Access access, bool byte, uint16_t wordAt) {
    static constexpr unsigned kModeWeights[8] = {30, 12, 12, 10, 10, 6, 12, 8};
    for (int attempt = 0; attempt < 30; ++attempt) {
      unsigned roll = rng_.below(100), mode = 0;
      while (roll >= kModeWeights[mode]) roll -= kModeWeights[mode++];
      if (auto op = tryOperand(mode, access, byte, wordAt)) return *op;
    }
    // Absolute addressing always fits.
    Operand op;
    op.field = 037;
    op.hasWord = true;
    op.word = dataTarget();
    op.text = "@#" + shortOctal(op.word);
    return op;
  }

  // ---- Data instructions ----

  struct DataForm {
    uint16_t opcode;
    const char* name;
    bool byte;
    Access destination;
  };

  void dataInstruction(Limits limits = {}) {
    Limits saved = limits_;
    limits_ = limits;
    unsigned roll = rng_.below(100);
    if (roll < 3 && atTopLevel() && !limits_.simple) {
      stackAdjustment();
    } else if (roll < 40) {
      doubleOperand();
    } else if (roll < 75) {
      singleOperand();
    } else if (roll < 81) {
      exclusiveOr();
    } else if (roll < 89) {
      extendedInMix();
    } else if (roll < 94) {
      processorStatus();
    } else {
      conditionCodeOperator();
    }
    limits_ = saved;
  }

  void doubleOperand() {
    static constexpr DataForm kForms[] = {
        {0010000, "MOV", false, Access::write},
        {0020000, "CMP", false, Access::test},
        {0030000, "BIT", false, Access::test},
        {0040000, "BIC", false, Access::modify},
        {0050000, "BIS", false, Access::modify},
        {0060000, "ADD", false, Access::modify},
        {0160000, "SUB", false, Access::modify},
        {0110000, "MOVB", true, Access::write},
        {0120000, "CMPB", true, Access::test},
        {0130000, "BITB", true, Access::test},
        {0140000, "BICB", true, Access::modify},
        {0150000, "BISB", true, Access::modify},
    };
    const DataForm& f = kForms[rng_.below(sizeof kForms / sizeof kForms[0])];
    if (rng_.percent(10) && sameRegisterBothOperands(f)) return;
    uint16_t at = uint16_t(pc() + 2);
    Operand src = operand(Access::read, f.byte, at);
    if (src.hasWord) at = uint16_t(at + 2);
    Operand dst = operand(f.destination, f.byte, at);
    emitInstruction(uint16_t(f.opcode | src.field << 6 | dst.field), f.name, &src, &dst);
  }

  // OP R,(R)+ and OP R,-(R), and the same with SP and PC (MOV SP,-(SP), MOV PC,(SP)): the
  // source register is read before the destination's register changes.
  bool sameRegisterBothOperands(const DataForm& f) {
    if (limits_.simple) return false;
    auto pointers = registersWith(Role::dataPointer);
    bool increment = rng_.percent(50);
    if (!pointers.empty() && rng_.percent(75)) {
      int p = pick(pointers);
      int step = f.byte ? 1 : 2;
      if (!dataPointerFits(p, increment ? step : -step)) return false;
      Operand src = registerOperand(p);
      Operand dst;
      if (!increment) value_[p] = uint16_t(value_[p] - step);
      dst.field = uint8_t((increment ? 020 : 040) | p);
      dst.text = increment ? std::string("(") + kRegisterNames[p] + ")+" : std::string("-(") + kRegisterNames[p] + ")";
      if (increment) value_[p] = uint16_t(value_[p] + step);
      emitInstruction(uint16_t(f.opcode | src.field << 6 | dst.field), f.name, &src, &dst);
      return true;
    }
    if (!atTopLevel() || sp_ - 2 < kStackStart + 16) return false;
    Operand src = registerOperand(rng_.percent(50) ? 6 : 7);
    Operand dst;
    if (rng_.percent(50)) {
      sp_ = uint16_t(sp_ - 2);
      dst.field = 046;
      dst.text = "-(SP)";
    } else {
      dst.field = 016;
      dst.text = "(SP)";
    }
    emitInstruction(uint16_t(f.opcode | src.field << 6 | dst.field), f.name, &src, &dst);
    return true;
  }

  // ADD #n,SP or SUB #n,SP: SP as an ordinary destination, moved within the stack window.
  void stackAdjustment() {
    int delta = 2 * int(1 + rng_.below(4));
    bool add = rng_.percent(50);
    int moved = int(sp_) + (add ? delta : -delta);
    if (moved < kStackStart + 16 || moved > kStackEnd - 4) add = !add;
    sp_ = uint16_t(int(sp_) + (add ? delta : -delta));
    Operand imm = immediate(uint16_t(delta));
    emitWith(add ? 0062706 : 0162706, std::string(add ? "ADD " : "SUB ") + imm.text + ",SP", {&imm});
  }

  void singleOperand() {
    static constexpr DataForm kForms[] = {
        {0005000, "CLR", false, Access::write},
        {0005100, "COM", false, Access::modify},
        {0005200, "INC", false, Access::modify},
        {0005300, "DEC", false, Access::modify},
        {0005400, "NEG", false, Access::modify},
        {0005500, "ADC", false, Access::modify},
        {0005600, "SBC", false, Access::modify},
        {0005700, "TST", false, Access::test},
        {0006000, "ROR", false, Access::modify},
        {0006100, "ROL", false, Access::modify},
        {0006200, "ASR", false, Access::modify},
        {0006300, "ASL", false, Access::modify},
        {0000300, "SWAB", false, Access::modify},
        {0006700, "SXT", false, Access::write},
        {0105000, "CLRB", true, Access::write},
        {0105100, "COMB", true, Access::modify},
        {0105200, "INCB", true, Access::modify},
        {0105300, "DECB", true, Access::modify},
        {0105400, "NEGB", true, Access::modify},
        {0105500, "ADCB", true, Access::modify},
        {0105600, "SBCB", true, Access::modify},
        {0105700, "TSTB", true, Access::test},
        {0106000, "RORB", true, Access::modify},
        {0106100, "ROLB", true, Access::modify},
        {0106200, "ASRB", true, Access::modify},
        {0106300, "ASLB", true, Access::modify},
    };
    const DataForm& f = kForms[rng_.below(sizeof kForms / sizeof kForms[0])];
    Operand dst = operand(f.destination, f.byte, uint16_t(pc() + 2));
    emitInstruction(uint16_t(f.opcode | dst.field), f.name, nullptr, &dst);
  }

  void exclusiveOr() {
    int r = pick(readableRegisters());
    Operand dst = operand(Access::modify, false, uint16_t(pc() + 2));
    emitWith(uint16_t(0074000 | r << 6 | dst.field), std::string("XOR ") + kRegisterNames[r] + "," + dst.text,
             {&dst});
  }

  // MUL, DIV, ASH and ASHC inside a mixed sequence: registers as they come. ASH and ASHC take
  // an immediate count, ASHC also on an odd register; DIV a non-zero immediate divisor,
  // because division by zero sets Z on the 11/03 (the dedicated cases compare it with the
  // differing bits masked).
  void extendedInMix() {
    std::vector<int> data = registersWith(Role::data);
    if (data.empty()) return singleOperand();
    unsigned kind = rng_.below(4);
    int r = pick(data);
    bool pairFree = (r & 1) == 0 && role_[r + 1] == Role::data && r + 1 != limits_.keepRegister;
    if (kind == 1 && !pairFree) kind = 0;
    if (kind == 3 && (r & 1) == 0 && !pairFree) kind = 2;
    static const char* const kNames[] = {"MUL", "DIV", "ASH", "ASHC"};
    if (kind == 0 && (r & 1) == 0 && !pairFree) return singleOperand();
    Operand src;
    if (kind >= 2) {
      src = immediate(uint16_t(rng_.below(0100) | (rng_.word() & 0177700)));
    } else if (kind == 1) {
      // A dividend whose quotient fits, loaded just before (on overflow the 11/03 sets N).
      int32_t divisor = int16_t(rng_.interestingWord());
      if (divisor == 0) divisor = 7;
      int32_t magnitude = divisor < 0 ? -divisor : divisor;
      int64_t dividend = int64_t(int16_t(rng_.interestingWord())) * divisor;
      int32_t rem = int32_t(rng_.below(unsigned(magnitude)));
      dividend += dividend < 0 ? -rem : rem;
      Operand high = immediate(uint16_t(uint32_t(dividend) >> 16));
      Operand low = immediate(uint16_t(uint32_t(dividend)));
      Operand rh = registerOperand(r), rl = registerOperand(r + 1);
      emitInstruction(uint16_t(0012700 | r), "MOV", &high, &rh);
      emitInstruction(uint16_t(0012700 | (r + 1)), "MOV", &low, &rl);
      src = immediate(uint16_t(divisor));
    } else {
      src = operand(Access::read, false, uint16_t(pc() + 2));
    }
    emitWith(uint16_t(0070000 | kind << 9 | r << 6 | src.field),
             std::string(kNames[kind]) + " " + src.text + "," + kRegisterNames[r], {&src});
  }

  static Operand immediate(uint16_t value) {
    Operand op;
    op.field = 027;
    op.hasWord = true;
    op.word = value;
    op.text = '#';
    op.text += shortOctal(value);
    return op;
  }

  static Operand registerOperand(int r) {
    Operand op;
    op.field = uint8_t(r);
    op.text = kRegisterNames[r];
    return op;
  }

  // MFPS to any destination; MTPS from an immediate or a register loaded just before. The
  // new priority is always 6 or 7: at a lower one the 11/03's line clock would interrupt.
  // Under the T bit MTPS is left out: the 11/03 keeps T, this processor clears it.
  void processorStatus() {
    if (limits_.traced) return conditionCodeOperator();
    if (rng_.percent(50)) {
      Operand dst = operand(Access::write, true, uint16_t(pc() + 2));
      emitInstruction(uint16_t(0106700 | dst.field), "MFPS", nullptr, &dst);
      return;
    }
    uint16_t value = uint16_t((rng_.percent(50) ? 0340 : 0300) | rng_.below(040) |
                              (rng_.word() & 0177400));
    auto data = registersWith(Role::data);
    Operand imm = immediate(value);
    imm.text = "#" + shortOctal(value & 0377);
    if (!data.empty() && rng_.percent(30) && !limits_.simple) {
      int r = pick(data);
      Operand reg = registerOperand(r);
      emitInstruction(uint16_t(0112700 | r), "MOVB", &imm, &reg);
      emitInstruction(uint16_t(0106400 | r), "MTPS", &reg, nullptr);
      return;
    }
    if (rng_.percent(30)) {
      // From memory, through the path that reads without device side effects.
      Operand cell;
      cell.field = 037;
      cell.hasWord = true;
      cell.word = dataTarget();
      cell.text = "@#" + shortOctal(cell.word);
      emitInstruction(0112737, "MOVB", &imm, &cell);
      emitInstruction(0106437, "MTPS", &cell, nullptr);
      return;
    }
    emitInstruction(0106427, "MTPS", &imm, nullptr);
  }

  void conditionCodeOperator() {
    uint16_t opcode = uint16_t(0000240 | rng_.below(040));
    static const char* const kFlags = "CVZN";
    std::string text;
    unsigned mask = opcode & 017;
    if (mask == 0) {
      text = "NOP";
    } else {
      for (int bit = 0; bit < 4; ++bit)
        if (mask & (1u << bit)) {
          if (!text.empty()) text += "!";
          text += std::string(opcode & 020 ? "SE" : "CL") + kFlags[bit];
        }
    }
    emit({opcode}, text);
  }

  // ---- Program control ----

  // Bxx forward over filler, or backward into filler that then branches out.
  void branch() {
    static constexpr struct {
      uint16_t opcode;
      const char* name;
    } kBranches[] = {{0000400, "BR"},  {0001000, "BNE"}, {0001400, "BEQ"}, {0002000, "BGE"},
                     {0002400, "BLT"}, {0003000, "BGT"}, {0003400, "BLE"}, {0100000, "BPL"},
                     {0100400, "BMI"}, {0101000, "BHI"}, {0101400, "BLOS"}, {0102000, "BVC"},
                     {0102400, "BVS"}, {0103000, "BCC"}, {0103400, "BCS"}};
    const auto& b = kBranches[rng_.below(sizeof kBranches / sizeof kBranches[0])];
    Limits simple{true, -1};
    // Set the flags first: a data instruction or a condition-code operator.
    if (rng_.percent(70)) {
      dataInstruction(simple);
    } else {
      conditionCodeOperator();
    }
    if (rng_.percent(70)) {
      // Forward: Bxx 1$ ; filler ; 1$:
      unsigned filler = rng_.below(4);
      uint16_t branchAt = pc();
      emit({b.opcode}, "");   // patched below
      uint16_t fillerStart = pc();
      for (unsigned i = 0; i < filler; ++i) fillerInstruction();
      unsigned offset = (pc() - fillerStart) / 2;
      patchBranch(branchAt, b.opcode, b.name, offset);
    } else {
      // Backward: BR 2$ ; 1$: filler ; BR 3$ ; 2$: Bxx 1$ ; 3$:
      uint16_t brAt = pc();
      emit({0000400}, "");
      uint16_t target = pc();
      unsigned filler = 1 + rng_.below(3);
      for (unsigned i = 0; i < filler; ++i) fillerInstruction();
      uint16_t exitAt = pc();
      emit({0000401}, "");
      uint16_t bxxAt = pc();
      patchBranch(brAt, 0000400, "BR", (bxxAt - brAt - 2) / 2);
      emit({b.opcode}, "");
      patchBranch(bxxAt, b.opcode, b.name, unsigned(int(target) - int(bxxAt) - 2) / 2);
      patchBranch(exitAt, 0000400, "BR", (pc() - exitAt - 2) / 2);
    }
  }

  void patchBranch(uint16_t at, uint16_t opcode, const char* name, unsigned offset) {
    uint16_t word = uint16_t(opcode | (offset & 0377));
    tc_.words[at] = word;
    uint16_t target = uint16_t(at + 2 + 2 * int8_t(offset & 0377));
    for (ListingLine& line : lines_)
      if (line.at == at) line.text = std::string(name) + " " + shortOctal(target);
  }

  // One word, one instruction that changes no pointer: INC, DEC, COM, NEG, ADC, SBC, TST,
  // ROL... on a data register, or a condition-code operator.
  void fillerInstruction() {
    auto data = registersWith(Role::data);
    if (data.empty() || rng_.percent(25)) return conditionCodeOperator();
    static constexpr struct {
      uint16_t opcode;
      const char* name;
    } kOps[] = {{0005200, "INC"}, {0005300, "DEC"}, {0005100, "COM"}, {0005400, "NEG"},
                {0005500, "ADC"}, {0005600, "SBC"}, {0006100, "ROL"}, {0006200, "ASR"},
                {0105200, "INCB"}, {0000300, "SWAB"}};
    const auto& op = kOps[rng_.below(sizeof kOps / sizeof kOps[0])];
    int r = pick(data);
    emit({uint16_t(op.opcode | r)}, std::string(op.name) + " " + kRegisterNames[r]);
  }

  // MOV #n,Rc ; 1$: body ; SOB Rc,1$   (n = 0 runs the body 65536 times)
  void sobLoop() {
    auto data = registersWith(Role::data);
    if (data.empty()) return dataInstruction();
    int counter = pick(data);
    static constexpr uint16_t kCounts[] = {1, 2, 3, 5, 7, 1, 2, 0};
    uint16_t count = kCounts[rng_.below(8)];
    Operand imm = immediate(count);
    Operand reg = registerOperand(counter);
    emitInstruction(uint16_t(0012700 | counter), "MOV", &imm, &reg);
    uint16_t top = pc();
    unsigned body = count == 0 ? 1 : 1 + rng_.below(2);
    for (unsigned i = 0; i < body; ++i) {
      if (count == 0 || rng_.percent(50)) {
        auto others = registersWith(Role::data);
        std::erase(others, counter);
        if (others.empty()) {
          conditionCodeOperator();
        } else {
          int r = pick(others);
          emit({uint16_t(0005200 | r)}, std::string("INC ") + kRegisterNames[r]);
        }
      } else {
        dataInstruction(Limits{true, counter});
      }
    }
    unsigned back = (pc() + 2 - top) / 2;
    emit({uint16_t(0077000 | counter << 6 | back)},
         std::string("SOB ") + kRegisterNames[counter] + "," + shortOctal(top));
  }

  // A J-table word holding `address`; returns its address.
  uint16_t jumpTableWord(uint16_t address) {
    uint16_t at = uint16_t(kJumpStart + 2 * (jumpsUsed_++ % ((kJumpEnd - kJumpStart) / 2)));
    tc_.words[at] = address;
    return at;
  }

  // A destination for JMP or JSR whose target is set later through the returned patch (the
  // target is usually ahead). Modes: relative, absolute, relative deferred through J, X(R)
  // with a pointer register, and (R), (R)+, -(R), @(R)+, @-(R) with a data register that a
  // MOV emitted here loads first (never `avoid`, the link register of a JSR).
  struct JumpOperand {
    Operand op;
    std::function<void(uint16_t)> patch;   // sets the target once it is known
  };

  JumpOperand jumpOperand(int avoid) {
    JumpOperand j;
    unsigned choice = rng_.below(10);
    auto pointers = registersWith(Role::dataPointer);
    auto data = registersWith(Role::data);
    std::erase(data, avoid);
    if (choice == 4 && pointers.empty()) choice = 0;
    if (choice >= 5 && data.empty()) choice = 1;
    if (choice >= 5) return deferredJumpOperand(choice, pick(data));
    const uint16_t wordAt = uint16_t(pc() + 2);
    switch (choice) {
      case 0:
        j.op.field = 067;
        j.op.hasWord = true;
        j.patch = [this, wordAt](uint16_t target) {
          tc_.words[wordAt] = uint16_t(target - (wordAt + 2));
          retext(wordAt, shortOctal(target));
        };
        j.op.text = "?";
        break;
      case 1:
        j.op.field = 037;
        j.op.hasWord = true;
        j.patch = [this, wordAt](uint16_t target) {
          tc_.words[wordAt] = target;
          retext(wordAt, "@#" + shortOctal(target));
        };
        j.op.text = "?";
        break;
      case 2:
      case 3: {
        uint16_t slot = jumpTableWord(kCodeStart);
        j.op.field = 077;
        j.op.hasWord = true;
        j.op.word = uint16_t(slot - (wordAt + 2));
        j.op.text = "@" + shortOctal(slot);
        j.patch = [this, slot](uint16_t target) { tc_.words[slot] = target; };
        break;
      }
      case 4: {
        int r = pick(pointers);
        uint16_t base = value_[r];
        j.op.field = uint8_t(060 | r);
        j.op.hasWord = true;
        j.patch = [this, wordAt, base, r](uint16_t target) {
          tc_.words[wordAt] = uint16_t(target - base);
          retext(wordAt, shortOctal(uint16_t(target - base)) + "(" + kRegisterNames[r] + ")");
        };
        j.op.text = "?";
        break;
      }
    }
    return j;
  }

  // MOV #x,Rd and then a jump operand through Rd: x is the target, or a J slot that holds it.
  JumpOperand deferredJumpOperand(unsigned choice, int d) {
    JumpOperand j;
    const uint16_t movAt = pc();
    const char* const kForms[] = {"(%s)", "(%s)+", "-(%s)", "@(%s)+", "@-(%s)"};
    static constexpr uint8_t kModes[] = {010, 020, 040, 030, 050};
    unsigned form = choice - 5;
    char text[16];
    std::snprintf(text, sizeof text, kForms[form], kRegisterNames[d]);
    j.op.field = uint8_t(kModes[form] | d);
    j.op.text = text;
    if (form <= 2) {
      // The register holds the target (plus 2 for -(Rd)).
      emit({uint16_t(0012700 | d), 0}, std::string("MOV #?,") + kRegisterNames[d]);
      uint16_t bias = form == 2 ? 2 : 0;
      j.patch = [this, movAt, bias](uint16_t target) {
        tc_.words[uint16_t(movAt + 2)] = uint16_t(target + bias);
        retext(uint16_t(movAt + 2), shortOctal(uint16_t(target + bias)));
      };
    } else {
      uint16_t slot = jumpTableWord(kCodeStart);
      uint16_t loaded = form == 4 ? uint16_t(slot + 2) : slot;
      Operand imm = immediate(loaded);
      emitWith(uint16_t(0012700 | d), "MOV " + imm.text + "," + kRegisterNames[d], {&imm});
      j.patch = [this, slot](uint16_t target) { tc_.words[slot] = target; };
    }
    return j;
  }

  // Replaces the "?" of the listing line holding the word at `wordAt`.
  void retext(uint16_t wordAt, const std::string& text) {
    for (ListingLine& line : lines_) {
      if (line.at < wordAt && wordAt < line.at + 2 * line.words) {
        size_t q = line.text.rfind('?');
        if (q != std::string::npos) line.text.replace(q, 1, text);
        return;
      }
    }
  }

  // JMP forward over filler; or MOV #label,PC and ADD #offset,PC.
  void jump() {
    if (rng_.percent(20)) {
      bool add = rng_.percent(50);
      uint16_t at = pc();
      emit({uint16_t(add ? 0062707 : 0012707), 0}, add ? "ADD #?,PC" : "MOV #?,PC");
      unsigned filler = rng_.below(3);
      for (unsigned i = 0; i < filler; ++i) fillerInstruction();
      uint16_t value = add ? uint16_t(pc() - (at + 4)) : pc();
      tc_.words[uint16_t(at + 2)] = value;
      retext(uint16_t(at + 2), shortOctal(value));
      return;
    }
    JumpOperand j = jumpOperand(-1);
    emitInstruction(uint16_t(0000100 | j.op.field), "JMP", nullptr, &j.op);
    unsigned filler = rng_.below(3);
    for (unsigned i = 0; i < filler; ++i) fillerInstruction();
    j.patch(pc());
  }

  // JSR to a subroutine in the subroutine area that runs a data instruction (with the link
  // register left alone) and returns with RTS. Link PC, or a register; with R5 (or another
  // register) an inline argument word that the subroutine picks up with MOV (Rl)+,Rd.
  void call() {
    if (inSubroutine_) return dataInstruction();
    int link = 7;
    auto data = registersWith(Role::data);
    if (rng_.percent(40)) {
      std::vector<int> candidates = data;
      for (int r : registersWith(Role::dataPointer)) candidates.push_back(r);
      for (int r : registersWith(Role::tablePointer)) candidates.push_back(r);
      if (!candidates.empty()) link = pick(candidates);
    }
    bool coroutine = link == 7 && rng_.percent(20);
    uint16_t subAt = subPc_;
    if (coroutine) {
      // MOV #sub,-(SP) ; JSR PC,@(SP)+
      Operand imm = immediate(subAt);
      emitWith(0012746, "MOV " + imm.text + ",-(SP)", {&imm});
      emit({0004736}, "JSR PC,@(SP)+");
    } else {
      JumpOperand j = jumpOperand(link);
      emitWith(uint16_t(0004000 | link << 6 | j.op.field),
               std::string("JSR ") + kRegisterNames[link] + "," + j.op.text, {&j.op});
      j.patch(subAt);
    }
    bool argument = link != 7 && !data.empty() && rng_.percent(60);
    uint16_t argumentWord = rng_.interestingWord();
    if (argument) emit({argumentWord}, ".WORD " + shortOctal(argumentWord));

    // The subroutine.
    Role savedRole = link < 6 ? role_[link] : Role::data;
    uint16_t savedValue = link < 6 ? value_[link] : 0;
    if (link < 6) role_[link] = Role::link;
    inSubroutine_ = true;
    ++frames_;
    sp_ = uint16_t(sp_ - 2);
    if (argument) {
      auto targets = registersWith(Role::data);
      int d = pick(targets);
      emit({uint16_t(0012000 | link << 6 | d)},
           std::string("MOV (") + kRegisterNames[link] + ")+," + kRegisterNames[d]);
    }
    dataInstruction(Limits{false, link});
    emit({uint16_t(0000200 | link)}, std::string("RTS ") + kRegisterNames[link]);
    sp_ = uint16_t(sp_ + 2);
    --frames_;
    inSubroutine_ = false;
    if (link < 6) {
      role_[link] = savedRole;
      value_[link] = savedValue;
    }
  }

  // The calling sequence that MARK was made for:
  //   MOV R5,-(SP) ; MOV #a,-(SP) ... ; MOV #MARK+n,-(SP) ; MOV SP,R5 ; JSR PC,sub
  //   sub: data instruction ; RTS R5        (R5 -> the MARK on the stack, which unwinds)
  void markSequence() {
    if (inSubroutine_ || sp_ < kStackStart + 24) return dataInstruction();
    unsigned n = rng_.below(4);
    emit({0010546}, "MOV R5,-(SP)");
    for (unsigned i = 0; i < n; ++i) {
      Operand imm = immediate(rng_.interestingWord());
      emitWith(0012746, "MOV " + imm.text + ",-(SP)", {&imm});
    }
    Operand mark = immediate(uint16_t(0006400 | n));
    emitWith(0012746, "MOV #MARK+" + shortOctal(n) + ",-(SP)", {&mark});
    emit({0010605}, "MOV SP,R5");
    uint16_t subAt = subPc_;
    uint16_t at = pc();
    emit({0004767, uint16_t(subAt - (at + 4))}, "JSR PC," + shortOctal(subAt));
    Role savedRole = role_[5];
    uint16_t savedValue = value_[5];
    role_[5] = Role::link;
    inSubroutine_ = true;
    frames_ += 2;
    uint16_t spBefore = sp_;
    sp_ = uint16_t(sp_ - 2 * (n + 3));
    dataInstruction(Limits{false, 5});
    emit({0000205}, "RTS R5");
    sp_ = spBefore;
    frames_ -= 2;
    inSubroutine_ = false;
    role_[5] = savedRole;
    value_[5] = savedValue;
  }

  // EMT, TRAP, BPT or IOT; the handlers return with RTI (BPT with RTT).
  void trapInstruction() {
    unsigned kind = rng_.below(4);
    unsigned code = rng_.below(0400);
    switch (kind) {
      case 0: emit({uint16_t(0104000 | code)}, "EMT " + shortOctal(code)); break;
      case 1: emit({uint16_t(0104400 | code)}, "TRAP " + shortOctal(code)); break;
      case 2: emit({0000003}, "BPT"); break;
      default: emit({0000004}, "IOT"); break;
    }
  }

  // MOV #psw,-(SP) ; MOV #next,-(SP) ; RTI or RTT: a new PSW from the stack.
  void returnFromInterrupt(bool trace) {
    if (inSubroutine_) return dataInstruction();
    uint16_t newPsw = uint16_t((rng_.percent(50) ? 0340 : 0300) | rng_.below(020) | (trace ? 020 : 0));
    bool rtt = rng_.percent(50);
    Operand imm = immediate(newPsw);
    emitWith(0012746, "MOV " + imm.text + ",-(SP)", {&imm});
    Operand target = immediate(uint16_t(pc() + 6));
    emitWith(0012746, "MOV " + target.text + ",-(SP)", {&target});
    emit({uint16_t(rtt ? 0000006 : 0000002)}, rtt ? "RTT" : "RTI");
  }

  // Ends the case with a trap through 004 or 010 (the handlers halt).
  void trappingEnd() {
    unsigned kind = rng_.below(3);
    if (kind == 0) {
      // SIMH reads the operands at R of 075040-075777 before it traps through 010 (and traps
      // through 004 when R points into the I/O page), so those name PC, which points at code.
      static constexpr uint16_t kReserved[] = {0000007, 0000012, 0000077, 0000210, 0000227, 0007000,
                                               0007777, 0006500, 0006522, 0006677, 0106500,
                                               0106624, 0075047, 0075437, 0075777, 0076000,
                                               0076777, 0107000, 0107777, 0170000, 0177777,
                                               0172345};
      uint16_t opcode = kReserved[rng_.below(sizeof kReserved / sizeof kReserved[0])];
      emit({opcode}, "reserved " + octal(opcode));
    } else if (kind == 1) {
      auto readable = readableRegisters();
      int r = pick(readable);
      emit({uint16_t(0000100 | r)}, std::string("JMP ") + kRegisterNames[r]);
    } else {
      auto readable = readableRegisters();
      int r = pick(readable);
      int link = rng_.percent(50) ? 7 : pick(readable);
      emit({uint16_t(0004000 | link << 6 | r)},
           std::string("JSR ") + kRegisterNames[link] + "," + kRegisterNames[r]);
    }
  }

  Rng& rng_;
  TestCase& tc_;
  Role role_[6]{};
  uint16_t value_[6]{};
  uint16_t sp_ = kStackTop;
  int frames_ = 0;
  bool inSubroutine_ = false;
  uint16_t mainPc_ = kCodeStart, subPc_ = kSubroutineStart;
  int jumpsUsed_ = 0;
  Limits limits_{};
  std::vector<ListingLine> lines_;
};

// ---- Cases of one instruction with chosen operands ------------------------------------------

// MUL, DIV, ASH, ASHC with operands aimed at their edges: products that do and do not fit,
// quotients that fit, overflow and division by zero, every shift count.
void extendedCase(Rng& rng, TestCase& tc) {
  Builder builder(rng, tc);
  builder.setUp(0);
  unsigned kind = rng.below(4);
  static const char* const kNames[] = {"MUL", "DIV", "ASH", "ASHC"};
  tc.group = std::string("EIS ") + kNames[kind];
  // The register: even for DIV (an odd one does not trap on the 11/03), either for the
  // others.
  int r = int(rng.below(6));
  if (kind == 1 || rng.percent(60)) r &= ~1;

  uint16_t source = 0;
  uint16_t& high = tc.registers[r];
  uint16_t& low = tc.registers[r | 1];
  switch (kind) {
    case 0:
      source = rng.interestingWord();
      if (rng.percent(30)) source = uint16_t(int16_t(rng.below(01000)) - 0400);
      if (rng.percent(30)) high = uint16_t(int16_t(rng.below(01000)) - 0400);
      break;
    case 1: {
      unsigned shape = rng.below(6);
      source = rng.interestingWord();
      if (shape <= 2) {
        // A quotient that fits: dividend = q * d + rem with |rem| < |d|, rem of the
        // dividend's sign.
        int32_t d = int16_t(source);
        if (d == 0) d = 3;
        source = uint16_t(d);
        int32_t q = int16_t(shape == 0 ? rng.interestingWord() : uint16_t(rng.below(0200) - 0100));
        int64_t dividend = int64_t(q) * d;
        int32_t magnitude = d < 0 ? -d : d;
        int32_t rem = int32_t(rng.below(unsigned(magnitude)));
        dividend += dividend < 0 ? -rem : rem;
        high = uint16_t(uint32_t(dividend) >> 16);
        low = uint16_t(uint32_t(dividend));
      } else if (shape == 3) {
        source = 0;
      }
      int64_t dividend = int32_t(uint32_t(high) << 16 | low);
      int64_t quotient = source == 0 ? 0 : dividend / int16_t(source);
      if (source == 0) {
        tc.pswMask = uint16_t(~014);
        tc.pswMaskReason = "DIV by zero: the 11/03 also sets Z; this processor clears N and Z";
      } else if (quotient < -32768 || quotient > 32767) {
        tc.pswMask = uint16_t(~014);
        tc.pswMaskReason =
            "DIV overflow: N and Z are unspecified; the 11/03 sets N to the quotient's sign, this "
            "processor clears N and Z";
      }
      break;
    }
    default: {
      unsigned count = rng.below(0100);
      source = uint16_t(count | (rng.word() & 0177700));
      break;
    }
  }
  // The source operand: any addressing mode, with the chosen value planted where it reads.
  Operand src;
  unsigned mode = rng.below(8);
  if (mode == 0) {
    // A register source: one other than the pair, so that the planted value survives.
    int s = int(rng.below(6));
    if (s == r || s == (r | 1)) s = (r + 2) % 6;
    tc.registers[s] = source;
    src.field = uint8_t(s);
    src.text = kRegisterNames[s];
  } else if (mode == 1) {
    src.field = 027;
    src.hasWord = true;
    src.word = source;
    src.text = "#" + shortOctal(source);
  } else {
    uint16_t target = uint16_t(kDataStart + 2 * rng.below((kDataEnd - kDataStart) / 2));
    tc.words[target] = source;
    src.field = 037;
    src.hasWord = true;
    src.word = target;
    src.text = "@#" + shortOctal(target);
    if (mode >= 5) {
      // Through a pointer register: (Rp), (Rp)+, -(Rp), X(Rp) or @X(PC) via T.
      int p = int(rng.below(6));
      if (p == r || p == (r | 1)) p = (r + 2) % 6;
      uint16_t x = uint16_t(2 * rng.below(8));
      switch (rng.below(4)) {
        case 0:
          tc.registers[p] = target;
          src.field = uint8_t(010 | p);
          src.hasWord = false;
          src.text = std::string("(") + kRegisterNames[p] + ")";
          break;
        case 1:
          tc.registers[p] = target;
          src.field = uint8_t(020 | p);
          src.hasWord = false;
          src.text = std::string("(") + kRegisterNames[p] + ")+";
          break;
        case 2:
          tc.registers[p] = uint16_t(target + 2);
          src.field = uint8_t(040 | p);
          src.hasWord = false;
          src.text = std::string("-(") + kRegisterNames[p] + ")";
          break;
        default:
          tc.registers[p] = uint16_t(target - x);
          src.field = uint8_t(060 | p);
          src.word = x;
          src.text = shortOctal(x) + "(" + kRegisterNames[p] + ")";
          break;
      }
    }
  }
  builder.emitWith(uint16_t(0070000 | kind << 9 | r << 6 | src.field),
                   std::string(kNames[kind]) + " " + src.text + "," + kRegisterNames[r], {&src});
  builder.finish();
}

// ---- Floating cases -------------------------------------------------------------------------

// The value of a two-word PDP-11 single (the IEEE pattern's value divided by four), exact.
long double floatingValue(uint16_t high, uint16_t lowWord) {
  unsigned exponent = (high >> 7) & 0377;
  if (exponent == 0) return 0;
  uint32_t fraction = (uint32_t(high & 0177) << 16 | lowWord) | 0x800000;
  long double v = std::ldexp((long double)fraction, int(exponent) - 128 - 24);
  return high & 0100000 ? -v : v;
}

// An operand: an exponent in a middle band (or near an end, for overflow), a fraction with
// few significant bits (exact results) or with all of them.
void floatingOperand(Rng& rng, uint16_t& high, uint16_t& lowWord, bool allowZero) {
  if (allowZero && rng.percent(8)) {
    high = lowWord = 0;
    return;
  }
  unsigned exponent;
  unsigned band = rng.below(10);
  if (band < 7) {
    exponent = 0150 + rng.below(060);     // 2^-24 .. 2^24 or so
  } else if (band < 8) {
    exponent = 0100 + rng.below(0200);
  } else {
    exponent = rng.percent(50) ? 0340 + rng.below(037) : 1 + rng.below(030);
  }
  uint32_t fraction = uint32_t(rng.next()) & 0x7FFFFF;
  if (rng.percent(60)) {
    unsigned bits = rng.below(12);
    fraction &= ~((1u << (23 - bits)) - 1);
  }
  bool negative = rng.percent(50);
  high = uint16_t((negative ? 0100000 : 0) | exponent << 7 | fraction >> 16);
  lowWord = uint16_t(fraction);
}

void floatingCase(Rng& rng, TestCase& tc) {
  Builder b(rng, tc);
  b.setUp(0);
  static const char* const kNames[] = {"FADD", "FSUB", "FMUL", "FDIV"};
  unsigned kind = rng.below(4);
  tc.group = std::string("FIS ") + kNames[kind];
  int r = int(rng.below(6));
  uint16_t bAt = uint16_t(kDataStart + 4 * rng.below((kDataEnd - kDataStart) / 4 - 1));
  tc.registers[r] = bAt;
  uint16_t bh, bl, ah, al;
  floatingOperand(rng, bh, bl, true);
  floatingOperand(rng, ah, al, true);
  if (kind <= 1 && rng.percent(30) && (bh & 077600) != 0) {
    // Operands of like size, so that sums cancel and carry.
    ah = uint16_t((ah & 0100177) | (bh & 077600));
  }
  tc.words[bAt] = bh;
  tc.words[uint16_t(bAt + 2)] = bl;
  tc.words[uint16_t(bAt + 4)] = ah;
  tc.words[uint16_t(bAt + 6)] = al;
  b.emit({uint16_t(0075000 | kind << 3 | r)}, std::string(kNames[kind]) + " " + kRegisterNames[r]);
  b.finish();
  tc.listing.push_back("        ; B at " + octal(bAt) + ": " + octal(bh) + " " + octal(bl) + ", A at " +
                       octal(uint16_t(bAt + 4)) + ": " + octal(ah) + " " + octal(al));

  long double a = floatingValue(ah, al), bv = floatingValue(bh, bl);
  std::string reason;
  bool error = false;
  if (kind == 3 && bv == 0) {
    if (a == 0)
      reason = "0/0: the 11/03 reports a division by zero, this processor an invalid operation";
    error = true;
  } else {
    long double result = kind == 0 ? a + bv : kind == 1 ? a - bv : kind == 2 ? a * bv : a / bv;
    if (result != 0) {
      int e = 0;
      long double m = std::frexp(std::fabs(result), &e);
      int exponent = e + 128;
      long double scaled = std::ldexp(m, 25);
      if (exponent > 255) {
        error = true;
      } else if (exponent == 255) {
        reason = "result exponent 255: an IEEE infinity on this processor, a number on the 11/03";
      } else if (exponent < 1) {
        reason = "underflow: the 11/03 traps, this processor stores a gradual-underflow value";
      } else if (scaled == std::floor(scaled) && std::fmod(scaled, 2.0L) != 0) {
        reason = "an exact halfway result: the 11/03 rounds it away from zero, this processor "
                 "to even";
      }
    }
  }
  auto exponentOf = [](uint16_t high) { return (high >> 7) & 0377; };
  if (exponentOf(ah) == 0377 || exponentOf(bh) == 0377)
    reason = "operand exponent 255: an IEEE infinity or NaN on this processor";
  if ((exponentOf(ah) == 0 && (ah != 0 || al != 0)) || (exponentOf(bh) == 0 && (bh != 0 || bl != 0)))
    reason = "operand exponent 0 with a fraction or sign: 0 on the 11/03, an IEEE denormal here";
  if (!reason.empty()) {
    tc.group = "left out: " + reason;
    return;
  }
  if (error) {
    // The trap leaves R advanced by 4 here and unchanged on the 11/03; what FADD, FSUB and
    // FMUL leave in the result words is left open (the 11/03 keeps A).
    tc.ignoredRegisters = uint8_t(1u << r);
    tc.ignoredRegistersReason = "R after a floating error trap: advanced here, unchanged on the 11/03";
    if (kind != 3) {
      tc.ignoredWords = {uint16_t(bAt + 4), uint16_t(bAt + 6)};
      tc.ignoredReason = "the result words after a floating error are left open (the 11/03 keeps A)";
    }
  }
  if (ah & 0100000) {
    tc.mirror.active = true;
    tc.mirror.operandB = bAt;
    tc.mirror.simhWords[uint16_t(bAt + 4)] = uint16_t(ah ^ 0100000);
    if (kind <= 1 && (bh != 0 || bl != 0)) tc.mirror.simhWords[bAt] = uint16_t(bh ^ 0100000);
  }
}

// ---- Mixed sequences ------------------------------------------------------------------------

void mixedCase(Rng& rng, TestCase& tc) {
  Builder b(rng, tc);
  b.setUp(int(rng.below(4)));
  unsigned items = 1 + rng.below(6);
  tc.group = "mixed";
  bool traced = false;
  for (unsigned i = 0; i < items; ++i) {
    unsigned roll = rng.below(100);
    bool last = i + 1 == items;
    if (traced) {
      b.dataInstruction(Limits{false, -1, true});
      continue;
    }
    if (roll < 50) {
      b.dataInstruction();
    } else if (roll < 60) {
      b.branch();
    } else if (roll < 65) {
      b.sobLoop();
    } else if (roll < 71) {
      b.call();
    } else if (roll < 75) {
      b.jump();
    } else if (roll < 78) {
      b.markSequence();
    } else if (roll < 86) {
      b.trapInstruction();
    } else if (roll < 91) {
      b.returnFromInterrupt(false);
    } else if (roll < 95 && last) {
      b.trappingEnd();
      break;
    } else if (roll >= 95) {
      // From here on every instruction is traced (no MTPS, no floating instructions and no
      // traps under T: the 11/03 treats those differently).
      b.returnFromInterrupt(true);
      traced = true;
      if (last) b.dataInstruction(Limits{false, -1, true});
    } else {
      b.dataInstruction();
    }
  }
  b.finish();
  if (traced) tc.group = "traced";
}

}  // namespace

std::vector<TestCase> shiftTableCases() {
  static constexpr uint16_t kWords[] = {0,      1,       040000,  0137777, 0100001, 030000,
                                        0177777, 052525, 0125252, 077777,  0100000, 0140000};
  static constexpr uint16_t kPairs[][2] = {{0, 0100000},      {0100000, 0},     {0177777, 0140000},
                                           {077777, 0177777}, {052525, 0125252}, {1, 0},
                                           {0, 1},            {030000, 0}};
  static constexpr uint16_t kOdd[] = {1, 0100001, 040001, 0177777, 052525, 0100000, 0};
  std::vector<TestCase> cases;
  auto add = [&cases](bool combined, int r, uint16_t high, uint16_t low, unsigned count) {
    TestCase tc;
    tc.number = int(cases.size());
    tc.group = combined ? ((r & 1) ? "shift table ASHC, odd register" : "shift table ASHC")
                        : "shift table ASH";
    const unsigned n = unsigned(cases.size());
    for (int i = 0; i < 6; ++i) tc.registers[size_t(i)] = uint16_t(0111 * unsigned(i + 1));
    tc.registers[6] = kStackTop;
    tc.registers[size_t(r)] = high;
    if (combined && !(r & 1)) tc.registers[size_t(r + 1)] = low;
    tc.psw = uint16_t(0340 | (n & 017));  // the condition codes before vary
    // Every other case sets bits above the six of the count, which must be ignored.
    const uint16_t source = uint16_t(count | (n & 1 ? 0177700 : 0));
    const uint16_t opcode = uint16_t((combined ? 0073027 : 0072027) | r << 6);
    tc.words = {{kCodeStart, opcode}, {uint16_t(kCodeStart + 2), source}, {uint16_t(kCodeStart + 4), 0}};
    tc.listing = {octal(kCodeStart) + "  " + octal(opcode) + " " + octal(source) + "  " +
                      (combined ? "ASHC #" : "ASH #") + shortOctal(source) + "," + kRegisterNames[r],
                  octal(uint16_t(kCodeStart + 4)) + "  000000         HALT"};
    tc.compared = {{kCodeStart, uint16_t(kCodeStart + 6)}};
    cases.push_back(std::move(tc));
  };
  for (unsigned count = 0; count < 0100; ++count) {
    int r = 0;
    for (uint16_t w : kWords) add(false, r++ % 6, w, 0, count);
    r = 0;
    for (const auto& p : kPairs) add(true, 2 * (r++ % 3), p[0], p[1], count);
    r = 0;
    for (uint16_t w : kOdd) add(true, 1 + 2 * (r++ % 3), w, 0, count);
  }
  return cases;
}

std::vector<TestCase> generateCases(uint64_t seed, int count) {
  Rng rng(seed);
  std::vector<TestCase> cases;
  cases.reserve(size_t(count));
  for (int n = 0; n < count; ++n) {
    TestCase tc;
    tc.number = n;
    unsigned roll = rng.below(100);
    if (roll < 12) {
      extendedCase(rng, tc);
    } else if (roll < 22) {
      floatingCase(rng, tc);
    } else {
      mixedCase(rng, tc);
    }
    tc.number = n;
    cases.push_back(std::move(tc));
  }
  return cases;
}

}  // namespace simhcheck
