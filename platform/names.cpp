#include "platform/names.h"

#include <algorithm>
#include <cstddef>

#include "platform/text_codec.h"

namespace {
// The bytes of a name as the comparison takes them, read from the first on.
class NameBytes {
public:
    explicit NameBytes(std::string_view name) : name_(name) {}
    unsigned char Next() {
        const std::size_t at = next_++;
        const auto c = static_cast<unsigned char>(name_[at]);
        if (trailNext_) {  // the second byte of a Big5 character, whatever it looks like
            trailNext_ = false;
            return c;
        }
        if (IsBig5PairAt(name_, at)) {
            trailNext_ = true;
            return c;
        }
        return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
    }

private:
    std::string_view name_;
    std::size_t next_ = 0;
    bool trailNext_ = false;
};
}  // namespace

int CompareNames(std::string_view a, std::string_view b) {
    NameBytes x(a), y(b);
    for (std::size_t i = 0, n = std::min(a.size(), b.size()); i < n; ++i) {
        const unsigned char p = x.Next(), q = y.Next();
        if (p != q) return p < q ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}
