#pragma once
// The AutoRun step selection as saved between runs: "+E+C+P+V+S+T" pieces for the ticked boxes.
#include <optional>
#include <string>

struct StepBoxes {
    bool erase = false, check = false, program = false, verify = false, security = false, extra = false;
    bool operator==(const StepBoxes&) const = default;
};

// The saved text for the ticked boxes, in the fixed order E, C, P, V, S, T.
std::string BuildProcessMode(const StepBoxes& boxes);

// The boxes after restoring `text` over `current`: a text of one character (the default "0") leaves
// them as they are; a longer one unticks the five step boxes and ticks those it names from its second
// character on (only the first 15 characters count). The extra box is never touched.
StepBoxes ApplyProcessMode(const std::string& text, StepBoxes current);
