/*
 * Converts the step boxes to the saved process-mode text and back; restoring reads letters from
 * the second character on, so the leading "+" of BuildProcessMode's output is skipped.
 */
#include "ui/process_mode.h"

namespace {
constexpr std::size_t kSavedLength = 15;
}

std::string BuildProcessMode(const StepBoxes& boxes) {
    std::string text;
    if (boxes.erase) text += "+E";
    if (boxes.check) text += "+C";
    if (boxes.program) text += "+P";
    if (boxes.verify) text += "+V";
    if (boxes.security) text += "+S";
    if (boxes.extra) text += "+T";
    return text;
}

StepBoxes ApplyProcessMode(const std::string& text, StepBoxes current) {
    const std::string saved = text.substr(0, kSavedLength);
    // For "+E+P" (size 4) the five step boxes are cleared, then erase and program are ticked; ""
    // or "0" returns current unchanged.
    if (saved.size() <= 1) return current;
    current.erase = current.check = current.program = current.verify = current.security = false;
    for (std::size_t i = 1; i < saved.size(); ++i) {
        switch (saved[i]) {
        case 'E': current.erase = true; break;
        case 'C': current.check = true; break;
        case 'P': current.program = true; break;
        case 'V': current.verify = true; break;
        case 'S': current.security = true; break;
        default: break;  // '+', 'T' and anything else
        }
    }
    return current;
}
