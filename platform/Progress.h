#pragma once
// Progress of long work without a window: the engine reports the fraction done (0.0 to
// 1.0) after each block; a non-zero answer stops it at its next block.

namespace plat {

using ProgressCallback = int (*)(double fractionDone);

}  // namespace plat
