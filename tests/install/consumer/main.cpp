// Uses both libraries through their installed headers.
#include "engine/Version.h"
#include "vcl/Classes.h"

#include <cstdio>

int main() {
    vcl::TComponent owner(nullptr);
    // No delete follows, because owner destroys the components it owns when it goes out of scope.
    auto* child = new vcl::TComponent(&owner);
    child->SetName("child");
    std::printf("pyhost %s, %d component(s), interpreter %s\n", pyhost::Version(),
                owner.ComponentCount(), pyhost::DefaultPythonDll());
    // Exit status 0 requires the lookup to return this same pointer.
    return owner.FindComponent("child") == child ? 0 : 1;
}
