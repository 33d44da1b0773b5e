/*
 * Holds the current desktop service and falls back to a stub that opens nothing when nullptr is
 * set.
 */
#include "platform/desktop.h"

namespace {
class NoDesktop : public DesktopService {
public:
    bool OpenLocalFile(const std::filesystem::path&) override { return false; }
};
NoDesktop g_noDesktop;
DesktopService* g_desktop = &g_noDesktop;
}  // namespace

DesktopService& Desktop() { return *g_desktop; }
void SetDesktopService(DesktopService* service) { g_desktop = service ? service : &g_noDesktop; }
