/*
 * Keeps named pages, each with its list of classes, in one process-wide registry. Registration
 * appends under the mutex, and both getters take the same mutex and return copies, so a caller can
 * walk a result while another thread registers.
 */
#include "vcl/Palette.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace vcl {

namespace {
struct Registry {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::vector<TClass>>> pages;
};
// Built on first use: registrations may run during static initialisation.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// The page named `page` (exact name), or pages.end(). Call with the mutex held.
auto FindPage(Registry& r, const std::string& page) {
    return std::find_if(r.pages.begin(), r.pages.end(),
                        [&](const auto& p) { return p.first == page; });
}
} // namespace

void RegisterComponents(const std::string& page, std::initializer_list<TClass> classes) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = FindPage(r, page);
    // insert returns an iterator to the new page, valid even if the vector reallocated. The page
    // is created even when the class list is empty.
    if (it == r.pages.end()) it = r.pages.insert(r.pages.end(), {page, {}});
    // Null classes are skipped. Duplicates are looked for on this page only, so a class may appear
    // on several pages.
    for (TClass cls : classes)
        if (cls && std::find(it->second.begin(), it->second.end(), cls) == it->second.end())
            it->second.push_back(cls);
}

std::vector<TClass> GetPaletteClasses(const std::string& page) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = FindPage(r, page);
    return it == r.pages.end() ? std::vector<TClass>{} : it->second;
}

std::vector<std::string> GetPalettePages() {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    for (const auto& p : r.pages)
        names.push_back(p.first);
    return names;
}

} // namespace vcl
