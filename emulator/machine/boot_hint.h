// The start-up hint for a DEC volume given as ZQ unit 0: zqboot.sav would start its DEC boot
// block, which halts on zq's disk without a word. An image of a DEC device's size whose block
// 0 holds a boot program that is not zq's gets one line naming the option that boots it on
// DEC's controller, and zqsys, which makes it a ZQ volume.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zq {

// The hint for the image at `path` of `imageBytes` bytes whose first block is `block`
// (`size` bytes, at most 512), or "" when none is due: zq's boot block (it addresses the
// unit register 177134), no boot program (all its words equal), or another size.
std::string decVolumeHint(const std::string& path, uint64_t imageBytes, const uint8_t* block,
                          size_t size);

}  // namespace zq
