// Every wrapper module as scripts see it, dumped as text and compared with
// tests/golden/wrappers.txt: functions in registration order with their
// parse formats, each class with the parent of its attribute chain, its
// attributes with conversion and flags (events with their kind), and its
// methods with their signatures. A changed row, order or text shows up in
// review as a diff of that file.
//
// After an intended change, regenerate the file:
//   PYHOST_UPDATE_GOLDEN=1 ctest --preset default -R Golden

#include "tests/golden/GoldenFile.h"
#include "wrappers/Python_Classes.h"
#include "wrappers/Python_Controls.h"
#include "wrappers/Python_ExtCtrls.h"
#include "wrappers/Python_Forms.h"
#include "wrappers/Python_Graphics.h"
#include "wrappers/Python_Menus.h"
#include "wrappers/Python_StdCtrls.h"
#include "wrappers/Python_System.h"
#include "wrappers/internal/WrapIndex.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>

namespace {

using namespace pyhost;

void DumpModule(std::ostream& out, const char* name, std::span<const TWrapClass* const> classes) {
    out << "module " << name << "\n";
    for (const TWrapClass* w : classes) {
        for (const TWrapCreator& c : w->Creators)
            out << "  function " << c.Constructor << w->Name << " \"" << c.Format() << "\"\n";
        out << "  function " << w->Name << "_GetAttr \"Os\"\n";
        out << "  function " << w->Name << "_SetAttr \"OsO\"\n";
    }
    for (const TWrapClass* w : classes) {
        out << "  class " << w->Class()->Name << " (" << w->Wrapped->Name << ")";
        if (w->Parent) out << " : " << w->Parent->Class()->Name;
        out << (w->ClassTest ? "" : " [no class test]") << "\n";
        for (vcl::TClass table : OwnTables(*w)) {
            for (const vcl::TPropInfo& row : table->Props)
                out << "    " << row.Name << ": " << DescribeRow(row) << "\n";
            for (const vcl::TMethodInfo& m : table->Methods)
                out << "    method " << m.Name << vcl::MethodSignature(m) << "\n";
        }
    }
}

// Every wrapper module, in the order the standard wrappers make them.
const std::pair<const char*, std::span<const TWrapClass* const>> kModules[] = {
    {"_System", Python_System::ClassRecords()},     {"_Classes", Python_Classes::ClassRecords()},
    {"_Graphics", Python_Graphics::ClassRecords()}, {"_Menus", Python_Menus::ClassRecords()},
    {"_Controls", Python_Controls::ClassRecords()}, {"_Forms", Python_Forms::ClassRecords()},
    {"_StdCtrls", Python_StdCtrls::ClassRecords()}, {"_ExtCtrls", Python_ExtCtrls::ClassRecords()},
};

std::string Dump() {
    std::ostringstream out;
    for (const auto& [name, classes] : kModules)
        DumpModule(out, name, classes);
    return out.str();
}

TEST(Golden, WrapperModulesMatchTheCheckedInDump) {
    pyhost::testing::ExpectGoldenFile("wrappers.txt", Dump(), "the wrapper modules");
}

// Rows of one name are told apart by how many arguments a call gives: two
// that accept the same count would leave the second unreachable.
TEST(Golden, OverloadsOfOneNameTakeDistinctArgumentCounts) {
    for (const auto& [name, classes] : kModules)
        for (const TWrapClass* w : classes)
            for (const auto& rows : w->Index().OwnMethodSets())
                for (std::size_t i = 0; i < rows.size(); ++i)
                    for (std::size_t j = i + 1; j < rows.size(); ++j)
                        EXPECT_TRUE(rows[i]->MaxArgs < rows[j]->MinArgs ||
                                    rows[j]->MaxArgs < rows[i]->MinArgs)
                            << w->Class()->Name << "." << rows[i]->Name;
}

} // namespace
