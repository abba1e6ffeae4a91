#pragma once
// The entry point every fuzz target defines: one input, checked for crashes, hangs and
// sanitizer reports. Built with libFuzzer under clang (BRAKKON_FUZZ=ON), or with
// replay_main.cpp, which feeds it every file of the corpus folders it is given.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
