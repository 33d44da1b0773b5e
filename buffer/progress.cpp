/*
 * Provides the shared do-nothing progress and the scope that resets, captions and shows a window.
 */
#include "buffer/progress.h"

Progress& NoProgress() {
    static NullProgress none;
    return none;
}

ProgressScope::ProgressScope(Progress& progress, const std::string& caption, uint64_t max) : progress_(progress) {
    progress_.SetMax(max);
    progress_.SetCaption(caption);
    progress_.SetPosition(0);
    progress_.Show();
}
