/*
 * Calls pyhost::Register once and compares the full list of class names on the "Python" palette
 * page, so a missing, extra or reordered component fails.
 */
#include "extension/Register.h"

#include "vcl/Palette.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Register, PutsTheEngineComponentsOnThePythonPageInOrder) {
    pyhost::Register();
    std::vector<std::string> names;
    for (vcl::TClass cls : vcl::GetPaletteClasses("Python"))
        names.push_back(cls->Name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"TPythonInterface", "TPythonEngine", "TPythonInputOutput",
                                        "TPythonType", "TPythonModule", "TPythonHostVar"}));
}
