// The keys of a headless run: the bytes of zq's standard input turned into the codes the
// guest reads from the keyboard, as a KOI-7 terminal would send them.
//
//   input (UTF-8)        codes for the guest
//   "DIR\n"              D I R 015             LF is the Return key (CR); CR LF is one Return
//   "дир\n"              016 D I R 015         a Cyrillic letter is its KOI-7 code, after SO
//                                              when the keyboard is in Latin
//   "д X"                016 D 040 017 X       a Latin letter (0100-0176) after SI when the
//                                              keyboard is in Cyrillic; digits, blanks and
//                                              control codes need no shift
//   "€", bad UTF-8       ?                     a character KOI-7 lacks
//
// Ё and ё, which KOI-7 lacks, are sent as Е and е.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace zq {

class BatchKeys {
 public:
  // More bytes of the input (a character may be split between two calls).
  void feed(std::string_view bytes);
  // The input has ended: an unfinished character becomes '?'.
  void finish();

  bool empty() const { return codes_.empty(); }
  size_t size() const { return codes_.size(); }
  // The next code for the guest; only when !empty().
  uint8_t take();

 private:
  void push(uint8_t code) { codes_.push_back(code); }
  void character(char32_t cp);

  std::deque<uint8_t> codes_;
  std::string partial_;         // the start of a UTF-8 character
  bool cyrillic_ = false;       // the keyboard's shift: SO sent and no SI since
  bool afterCarriageReturn_ = false;
};

}  // namespace zq
