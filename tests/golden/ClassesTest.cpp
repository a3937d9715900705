// The class-info records of every exposed class, dumped as text and compared
// with tests/golden/classes.txt: a changed property row, parent, unit or
// palette page shows up in review as a diff of that file.
//
// After an intended change, regenerate the file:
//   PYHOST_UPDATE_GOLDEN=1 ctest --preset default -R Golden

#include "vcl/Classes.h"
#include "bridge/PyHostAssoc.h"
#include "bridge/PyRecords.h"
#include "bridge/PyVarArg.h"
#include "console/PythonGUIInputOutput.h"
#include "engine/PythonEngine.h"
#include "engine/PythonInputOutput.h"
#include "extension/ModuleErrors.h"
#include "extension/PythonHostVar.h"
#include "extension/PythonModule.h"
#include "extension/PythonType.h"
#include "extension/Register.h"
#include "tests/golden/GoldenFile.h"
#include "vcl/RichEdit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vcl;

// Every class a host or a script can reach, parents before children.
const std::vector<TClass>& ExposedClasses() {
    static const std::vector<TClass> classes = {
        TObject::StaticClass(),
        TPersistent::StaticClass(),
        TComponent::StaticClass(),
        TList::StaticClass(),
        TThreadList::StaticClass(),
        TBits::StaticClass(),
        TStrings::StaticClass(),
        TStringList::StaticClass(),
        TCollectionItem::StaticClass(),
        TCollection::StaticClass(),
        TOwnedCollection::StaticClass(),
        TRichEdit::StaticClass(),
        pyhost::TDynamicDll::StaticClass(),
        pyhost::TPythonInterface::StaticClass(),
        pyhost::TPythonEngine::StaticClass(),
        pyhost::TPythonInputOutput::StaticClass(),
        pyhost::TEngineClient::StaticClass(),
        pyhost::TMethodsContainer::StaticClass(),
        pyhost::TPythonModule::StaticClass(),
        pyhost::TPythonHostVar::StaticClass(),
        pyhost::TTypeServices::StaticClass(),
        pyhost::TPythonType::StaticClass(),
        pyhost::TParentClassError::StaticClass(),
        pyhost::TError::StaticClass(),
        pyhost::TErrors::StaticClass(),
        pyhost::TPythonGUIInputOutput::StaticClass(),
        pyhost::TPyPointType::StaticClass(),
        pyhost::TPyRectType::StaticClass(),
        pyhost::THostAssocType::StaticClass(),
        pyhost::TPyVarArgType::StaticClass(),
    };
    return classes;
}

const char* KindName(TTypeKind kind) {
    static const char* const names[] = {
        "tkUnknown", "tkInteger", "tkChar",   "tkEnumeration", "tkFloat",   "tkString",
        "tkSet",     "tkClass",   "tkMethod", "tkWChar",       "tkLString", "tkWString",
        "tkVariant", "tkArray",   "tkRecord", "tkInterface",   "tkInt64"};
    auto i = static_cast<std::size_t>(kind);
    return i < std::size(names) ? names[i] : "?";
}

bool Writable(const TPropInfo& p) {
    return p.Writable();
}

std::string Names(std::span<const char* const> names) {
    std::string text;
    for (const char* n : names)
        text += (text.empty() ? "" : ",") + std::string(n);
    return text;
}

std::string Dump() {
    std::ostringstream out;
    for (TClass cls : ExposedClasses()) {
        out << cls->Name << " (" << cls->UnitName << ")";
        if (cls->Parent) out << " : " << cls->Parent->Name;
        if (cls->Create) out << " [creatable]";
        out << "\n";
        if (!HasPropInfo(cls)) {
            out << "  no published properties\n";
            continue;
        }
        // The class's own rows; a script also sees those of the ancestors
        // listed above it.
        for (const TPropInfo& row : cls->Props) {
            if (!row.Published)
                continue; // public rows are the script wrappers' (tests/golden/wrappers.txt)
            const TPropInfo* p = &row;
            out << "  " << p->Name << ": " << p->TypeName << " " << KindName(p->Kind);
            if (!Writable(*p)) out << " read-only";
            if (p->HasDefault) out << " default " << p->Default;
            if (!p->EnumNames.empty()) out << " {" << Names(p->EnumNames) << "}";
            if (p->PropClass) out << " class " << p->PropClass->Name;
            out << "\n";
        }
    }
    pyhost::Register();
    pyhost::TPythonGUIInputOutput::Register();
    for (const std::string& page : GetPalettePages()) {
        out << "palette " << page << ":";
        for (TClass cls : GetPaletteClasses(page))
            out << " " << cls->Name;
        out << "\n";
    }
    return out.str();
}

TEST(Golden, ClassTablesMatchTheCheckedInDump) {
    pyhost::testing::ExpectGoldenFile("classes.txt", Dump(), "the class tables");
}

// A component on the palette (or a parent) that the dump does not list would
// be invisible in review: the list above must grow with them.
TEST(Golden, EveryPaletteClassAndParentIsInTheDump) {
    pyhost::Register();
    pyhost::TPythonGUIInputOutput::Register();
    const auto& listed = ExposedClasses();
    for (auto it = listed.begin(); it != listed.end(); ++it)
        if (TClass parent = (*it)->Parent) {
            EXPECT_NE(std::find(listed.begin(), it, parent), it)
                << (*it)->Name << " is listed before (or without) its parent " << parent->Name;
        }
    for (const std::string& page : GetPalettePages()) {
        for (TClass cls : GetPaletteClasses(page)) {
            EXPECT_NE(std::find(listed.begin(), listed.end(), cls), listed.end())
                << cls->Name << " (palette page " << page << ") is missing from ExposedClasses()";
        }
    }
}

} // namespace
